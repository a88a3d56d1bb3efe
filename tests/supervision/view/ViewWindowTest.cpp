// QuillonView's windows under the offscreen platform: the main window connected to a real
// QuillonServer that it started itself (summary counters, then the live screen log), with
// screenshots kept in build/screenshots; the settings, state, alert and log windows.
#include "tests/supervision/CollectorConfig.h"

#include "supervision/uCoreViewModel.h"
#include "supervision/view/QuillonView.h"
#include "supervision/view/uCoreStateWindows.h"
#include "supervision/view/uCoreViewAlert.h"
#include "supervision/view/uCoreViewDebug.h"
#include "supervision/view/uCoreViewSet.h"
#include "supervision/view/uMainCoreView.h"
#include "supervision/view/uServiceLog.h"
#include "supervision/view/uStateGrid.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>

using suptest::SupervisionTest;

namespace {


// Pixels of a child inside its window's picture that have the colour.
int pixelsIn(const QImage& img, QWidget* window, QWidget* child, const std::function<bool(QColor)>& match) {
    return testsupport::PixelsIn(img, QRect(child->mapTo(window, QPoint(0, 0)), child->size()), match);
}

std::string debugLines(const TQuillonView& view) {
    std::string out;
    for (int i = 0; i < view.debug->lst1->count(); ++i) out += view.debug->lst1->item(i)->text().toStdString() + "\n";
    return out;
}

class ViewWindowTest : public SupervisionTest {
protected:
    void SetUp() override {
        SupervisionTest::SetUp();
        QuillonViewIniFile = tmp_.path() + "QuillonView.ini";
    }
    void TearDown() override {
        QuillonViewIniFile.clear();
        SupervisionTest::TearDown();
    }
};

TEST_F(ViewWindowTest, MainWindowShowsTheCountersAndTheScreenLogOfTheCollectorItStarted) {
    suptest::CollectorConfig config(tmp_.path() + "q/");
    plat::SystemClock realTime;
    plat::ScopedClock scoped(realTime);
    ASSERT_TRUE(testsupport::writeBytes(
        QuillonViewIniFile, "[Glob]\r\nInspIpAdr=127.0.0.1\r\nInspPort=" + std::to_string(config.inspPort) +
                                "\r\nViewStartDesktop=0\r\nInspIfCoreNotRunThenRestart=1\r\nLaunchNamePath=" +
                                suptest::programCopy(suptest::quillonServerPath(), tmp_.path() + "bin").toStdString() +
                                "\r\n"));
    sock_.reset();  // the viewer makes its own link
    TQuillonView view;
    view.Show();
    TMainCoreView& w = *view.main;
    const pid_t pid = CoreProcessInfo.dwProcessId;
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(suptest::runUntil([&] { return Inspektor_TickOK; }, 30000))
        << view.serviceLog->Lines().join('\n').toStdString() << debugLines(view);
    EXPECT_EQ(w.lblCnSt->text(), U("připojen"));
    EXPECT_EQ(w.lblApNm->text(), "QuillonServer");
    EXPECT_FALSE(w.btnCon->isEnabled());
    EXPECT_TRUE(w.btnDcn->isEnabled());
    EXPECT_TRUE(w.windowTitle().startsWith(U("QuillonView - Sledování ukládání dat systému Tarvex v.")));
    EXPECT_TRUE(view.serviceLog->isVisible());
    EXPECT_FALSE(view.debug->isVisible());

    // The console collector works in detail mode: the viewer follows it and shows its
    // screen log as the collector mirrors it.
    ASSERT_TRUE(suptest::runUntil([&] { return w.ScreenLines() > 0 && ViewScrMode == 2; }, 30000)) << debugLines(view);
    EXPECT_TRUE(w.rbDetail->isChecked());
    EXPECT_EQ(w.pgc1->currentWidget(), w.ts2);
    const QImage detail = testsupport::SaveShot(w, "QuillonView-detail");
    ASSERT_FALSE(detail.isNull());
    auto green = [](QColor c) { return c.green() > 100 && c.red() < 60 && c.blue() < 60; };
    EXPECT_GT(pixelsIn(detail, &w, w.lblCnSt, green), 10) << "the connection state is green";
    EXPECT_GT(pixelsIn(detail, &w, w.reLog, [](QColor c) { return c.saturation() > 80 && c.lightness() < 200; }), 10)
        << "screen-log lines keep their colours";

    // Summary: the counters once a minute and after each change of the mode.
    w.rbSum->click();
    ASSERT_TRUE(suptest::runUntil([&] { return w.counters[2]->text() == "3"; }, 30000)) << debugLines(view);
    EXPECT_EQ(w.pgc1->currentWidget(), w.ts1);
    EXPECT_EQ(w.lbl25x->text(), U("Není spuštěn"));  // no QuillonService on this collector
    const QImage summary = testsupport::SaveShot(w, "QuillonView-summary");
    ASSERT_FALSE(summary.isNull());
    EXPECT_GT(pixelsIn(summary, &w, w.counters[2], [](QColor c) { return c.lightness() < 90; }), 5)
        << "the workplace count is drawn";
    testsupport::SaveShot(*view.serviceLog, "QuillonView-servicelog");

    // Stop: the collector is asked to close over the link.
    w.btnStop->click();
    EXPECT_TRUE(suptest::runUntil([&] { return !plat::ProcessRunning(pid); }, 20000));
    EXPECT_TRUE(view.serviceLog->Lines().join('\n').contains(U("Příkaz \"TcpXmlClose\" pro ukončení QuillonServer byl odeslán")));
}

// The windows without a collector: the settings window's rules, the state windows, the alert,
// the trimmed service log and the placements kept in QuillonView.ini.
class ViewWithoutCollectorTest : public ViewWindowTest {
protected:
    void SetUp() override {
        ViewWindowTest::SetUp();
        sock_.reset();
        view_ = std::make_unique<TQuillonView>();
        view_->timer->tmr1.stop();
    }
    void TearDown() override {
        view_.reset();
        ViewWindowTest::TearDown();
    }
    std::unique_ptr<TQuillonView> view_;
};

TEST_F(ViewWithoutCollectorTest, SettingsWindowKeepsTheRemoteCheckFromStartingAndRefusesABadTime) {
    const QString shared = QuillonServiceIniPath(Inspektor_CfgGlobDir);
    QDir().mkpath(Inspektor_CfgGlobDir);
    ASSERT_TRUE(testsupport::writeBytes(shared, "[Inspektor]\r\nInspPort=8182\r\nStartCoreTout=60\r\nSvcStartServer=1\r\n"
                                                "InspAutoRestartTime=190\r\n[Eml]\r\nEmlTo=spravce@example.test\r\n"));
    view_->Show();
    TfCoreViewSet& s = *view_->settings;
    s.show();
    EXPECT_TRUE(s.lbl54->isHidden());
    EXPECT_EQ(s.lbl3->text(), "60");
    EXPECT_EQ(s.edtInspAutoRestartHod->text(), "3");
    EXPECT_EQ(s.edtInspAutoRestartMin->text(), "10");
    // The path box follows the program chosen, in the folder it named.
    s.edt3->setText("/opt/tarvex/Quillon");
    s.rb2->click();
    EXPECT_EQ(s.edt3->text(), "/opt/tarvex/QuillonServer");
    s.rb1->click();
    EXPECT_EQ(s.edt3->text(), "/opt/tarvex/Quillon");
    s.chk04->setChecked(true);
    s.rb3->click();
    EXPECT_FALSE(s.chk04->isEnabled());
    EXPECT_FALSE(s.chk04->isChecked());
    EXPECT_FALSE(s.edt3->isEnabled());
    s.btn1->click();
    plat::IniFile own(QuillonViewIniFile);
    EXPECT_EQ(own.ReadInteger("Glob", "ViewStartDesktop", -1), 2);
    EXPECT_EQ(own.ReadInteger("Glob", "InspIfCoreNotRunThenRestart", -1), 0);

    s.pgc1->setCurrentWidget(s.ts4);
    s.edtInspAutoRestartHod->setText("24");
    s.edtInspAutoRestartHodChange();
    EXPECT_EQ(s.lbl63->text(), "???????");
    s.chkInspIdleCloseToAdminEml->setChecked(true);
    s.btn9->click();
    plat::IniFile svc(shared);
    EXPECT_EQ(svc.ReadInteger("Inspektor", "InspAutoRestartTime", -1), 190);
    EXPECT_EQ(svc.ReadInteger("Inspektor", "IdleCloseToAdminEml", -1), 1);
    EXPECT_TRUE(view_->serviceLog->Lines().join('\n').contains(U("Nastavení uloženo do : ") + shared));
    testsupport::SaveShot(s, "QuillonView-settings-service");
    s.pgc1->setCurrentWidget(s.ts2);
    testsupport::SaveShot(s, "QuillonView-settings-shared");
}

// A viewer started for the first time knows no collector address: it says so once, tries no
// connection, and connects as soon as an address is set.
TEST_F(ViewWithoutCollectorTest, WithoutAnAddressItSaysSoOnceAndConnectsOnceOneIsSet) {
    view_->Show();
    auto passes = [this](int n) {
        for (int i = 0; i < n; ++i) {
            clock_.advanceMs(300);
            InspTimerProc();
            QCoreApplication::processEvents();
        }
    };
    passes(30);  // several reconnect periods
    const QString said = U("Není zadána IP adresa sledovaného programu: zadejte ji v okně Nastavení, záložka "
                           "\"Vlastní (View)\"");
    const QString log = view_->serviceLog->Lines().join('\n');
    EXPECT_EQ(log.count(said), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("Socket error")) << log.toStdString();
    EXPECT_EQ(view_->main->stat1->currentMessage(), said);
    testsupport::SaveShot(*view_->main, "QuillonView-no-address");

    InspIpAdr = "127.0.0.1";
    InspCliPort = server_.port();
    EXPECT_TRUE(suptest::runUntil([&] {
        passes(1);
        return ConnectOkOn;
    }, 20000));
}

TEST_F(ViewWithoutCollectorTest, StateWindowsAlertAndServiceLog) {
    view_->Show();
    // A states answer fills both grids; the next one starts them anew.
    ASSERT_TRUE(Inspektor_InspCliSckParse("<answ> <sst lin=\"1|Lis 1|Porucha|12|1|0|0|07:02\" lin=\"1|Lis 2|Stav|0|0|0|0|06:55\" "
                                          "lin=\"2|Lis 1|Porucha|SMS|Off|2|OK|Mistr|07:02\" lin=\"3|x\" /> </answ>\r\n"));
    TfCoreEvtStt& st = *view_->evtStt;
    ASSERT_EQ(st.sg1->rowCount(), 3);
    EXPECT_EQ(st.sg1->item(1, 1)->text(), "Porucha");
    EXPECT_EQ(st.sg1->item(1, 3)->background().color(), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(st.sg1->item(2, 0)->foreground().color(), QColor(0xC0, 0xC0, 0xC0));
    ASSERT_EQ(st.sg2->rowCount(), 2);
    EXPECT_EQ(st.sg2->item(1, 0)->foreground().color(), QColor(0xC0, 0xC0, 0xC0));
    // Every header reads whole, and the window is as wide as its grids.
    for (TStateGrid* g : {st.sg1, st.sg2}) {
        QFont bold = g->font();
        bold.setBold(true);
        for (int c = 0; c < g->columnCount(); ++c)
            EXPECT_GE(g->columnWidth(c), QFontMetrics(bold).horizontalAdvance(g->item(0, c)->text()))
                << g->item(0, c)->text().toStdString();
        EXPECT_GE(st.width(), g->NeededWidth());
    }
    st.show();
    testsupport::SaveShot(st, "QuillonView-states");
    ASSERT_TRUE(Inspektor_InspCliSckParse("<answ> <sst lin=\"1|Lis 3|Prostoj|0|1|0|0|08:00\" /> </answ>\r\n"));
    EXPECT_EQ(st.sg1->rowCount(), 2);
    EXPECT_EQ(st.sg2->rowCount(), 2);
    EXPECT_EQ(st.sg2->item(1, 0)->text(), "");

    // QuillonService supervises the collector while this viewer would restart it: the alert,
    // whose button switches restarting off for good.
    InspIfCoreNotRunThenRestart = true;
    view_->settings->chk04->setChecked(true);
    Inspektor_ParseReadLine(iltState, "<state service=\"on\" />\r\n");
    InspTimerProc();
    EXPECT_EQ(view_->main->lbl25x->text(), "QuillonService");
    ASSERT_TRUE(view_->alert->isVisible());
    view_->alert->btn1->click();
    EXPECT_FALSE(InspIfCoreNotRunThenRestart);
    EXPECT_FALSE(view_->settings->chk04->isChecked());
    EXPECT_EQ(plat::IniFile(QuillonViewIniFile).ReadInteger("Glob", "InspIfCoreNotRunThenRestart", -1), 0);

    // The service log holds two lines fewer than it shows.
    TfServiceLog& log = *view_->serviceLog;
    log.show();
    const int visible = log.VisibleLines();
    ASSERT_GT(visible, 4);
    for (int i = 0; i < visible + 5; ++i) Inspektor_AddLiToLogFiOrView(QString("line %1").arg(i));
    for (int i = 0; i < 3; ++i) InspTimerProc();
    EXPECT_EQ(log.mmo1->document()->blockCount(), visible - 2);
    EXPECT_TRUE(log.Lines().last().endsWith(QString("line %1").arg(visible + 4)));
}

TEST_F(ViewWithoutCollectorTest, DetailModeKeepsAsManyScreenLogLinesAsItsViewShows) {
    view_->Show();
    TMainCoreView& w = *view_->main;
    QCoreApplication::processEvents();
    // The collector pushes detail mode; the screen log's page comes up only now.
    ViewScrMode = 2;
    w.ScrModePushed();
    QCoreApplication::processEvents();
    const int visible = VisibleLineCount(w.reLog->viewport()->height(), QFontMetrics(w.reLog->font()).height());
    ASSERT_GT(visible, 10);
    for (int i = 0; i < visible + 20; ++i) {
        View_text = "Lis 1 - vstup 2 - stav " + std::to_string(i);
        View_color = i % 2 ? 0x008000 : 0x0000FF;
        View_text_add = true;
        w.ReportLine();
        w.TrimStep();
    }
    EXPECT_EQ(w.ScreenLines(), visible - 2);
    EXPECT_TRUE(w.reLog->toPlainText().endsWith(QString("stav %1").arg(visible + 19)));
    testsupport::SaveShot(w, "QuillonView-detail-full");
}

TEST_F(ViewWithoutCollectorTest, PlacementsOfTheWindowsSurviveARestart) {
    view_->Show();
    view_->main->setGeometry(0, 20, 800, 560);
    const QSize mainSize = view_->main->geometry().size();
    view_->debug->show();
    view_->debug->setGeometry(60, 70, 480, 260);
    view_->serviceLog->hide();
    view_->main->close();
    view_.reset();

    view_ = std::make_unique<TQuillonView>();
    view_->Show();
    view_->main->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(view_->main->geometry().size(), mainSize);
    EXPECT_TRUE(view_->debug->isVisible());
    EXPECT_EQ(view_->debug->geometry(), QRect(60, 70, 480, 260));
    EXPECT_FALSE(view_->serviceLog->isVisible());
    view_->main->close();
    view_.reset();

    // Places from a monitor that is gone, and the service log's default right of the main
    // window, come up on the screen there is.
    plat::IniFile ini(QuillonViewIniFile);
    ASSERT_TRUE(ini.WriteInteger("fCoreViewDebug", "Left", 30000));
    ASSERT_TRUE(ini.WriteInteger("fCoreViewDebug", "Top", -30000));
    ASSERT_TRUE(ini.EraseSection("fServiceLog"));
    view_ = std::make_unique<TQuillonView>();
    view_->Show();
    view_->main->repaint();
    QCoreApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(view_->debug->geometry())) << view_->debug->geometry().x();
    EXPECT_TRUE(screen.contains(view_->serviceLog->geometry())) << view_->serviceLog->geometry().x();
}

}  // namespace
