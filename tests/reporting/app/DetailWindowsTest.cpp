// The detail windows on a generated busy day, offscreen: the hour detail of a workplace with its
// minute detail and bar codes and its notes (also against a collector that refuses, garbles or
// keeps silent), the summary detail with its chart by hours, the properties; the activity view
// with its hour, summary, properties and period details; the running activities and the
// activity list. Each shows what the logic computed and is kept as a picture to look at.
#include "DayLogGen.h"
#include "common/uAnsiCompat.h"
#include "reporting/app/ufActivityMon.h"
#include "reporting/app/ufDetailWindows.h"
#include "reporting/app/ufFiEvents.h"
#include "reporting/app/ufGraf.h"
#include "reporting/app/ufHodFok.h"
#include "reporting/app/ufMinFok.h"
#include "reporting/app/ufMonActRun.h"
#include "reporting/app/ufSumFok.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uWebThread.h"
#include "reporting/views/uActivityMon.h"
#include "reporting/views/uHodFok.h"
#include "reporting/views/uMainGrids.h"
#include "reporting/views/uMonActRun.h"
#include "tests/reporting/app/AppTestSupport.h"
#include "tools/scripted-http/ScriptedHttp.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTableWidget>

#include <thread>

using apptest::MainWindowTest;

namespace {

class DetailWindowsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        clock_.set(EncodeDateTime(2024, 3, 15, 15, 40, 12, 0));
        QDir().mkpath(cfgDirLo() + "LocalData");
        daylog::TGenOptions o;
        o.seed = 29;
        o.workplaces = 6;
        o.firstHour = 5, o.lastHour = 15;
        ASSERT_TRUE(daylog::WriteDayLog(cfgDirLo() + "LocalData/Log240315.tvkd", o, &truth_));
        ASSERT_TRUE(open());
        tick();
        StartLoadGuard = false;
    }
    QString label(QWidget& w, const char* name) {
        auto* l = w.findChild<QLabel*>(name);
        EXPECT_NE(l, nullptr) << name;
        return l ? l->text() : QString();
    }
    // The first grid row and hour with bar codes of the workplace (row from 1, hour column from 1).
    std::pair<int, int> busyHour(bool barCodes) {
        for (int row = 1; row <= static_cast<int>(aTvk_RowNdx.size()); ++row)
            for (int col = 7; col <= 16; ++col) {
                THodFokTexts t;
                if (HodFokFill(col, row, t) && t.TvkY >= 0 && (!barCodes || (t.BarCodes && !t.Activities.isEmpty())))
                    return {col, row};
            }
        return {0, 0};
    }
    // Ends the fetch under way (the start-up's settings fetch) and leaves nothing wanted, so that
    // the next fetch is the note's, to srv; the regular fetch comes round in half a minute.
    void fetchOnlyTo(const scripted::HttpServer& srv) {
        WebThreadTerminate.store(true);
        waitFetchThread();
        WebThreadTerminate.store(false);
        for (auto& k : AnyFeState) k.store(feIdle);
        FetchDoneDue.store(false);
        FetchNote = tFetchNote{};
        FetchStartWanted = false;
        FetchReArmTime = Now() + 30000.0 * OneMillisecond;
        FetchEnabled.store(true);
        CmdLiToCore = QString::fromStdString(srv.base());
    }
    // Waits for the fetch thread to end. Its attempts are a second apart on the clock, which
    // moves on 100 ms for every 10 ms waited: far less than the minute a note's answer may take.
    void waitFetchThread() {
        QElapsedTimer guard;
        guard.start();
        while (WebThreadRun.load(std::memory_order_acquire) && guard.elapsed() < 30000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            clock_.advanceMs(100);
        }
        ASSERT_FALSE(WebThreadRun.load()) << "the fetch thread did not end";
    }
    daylog::TDayLogTruth truth_;
};

TEST_F(DetailWindowsTest, TheHourDetailOfAWorkplaceWithItsMinutesAndBarCodes) {
    // With the activity view shown the day is loaded with its activities.
    win_->findChild<QAction*>("mniAktivity")->trigger();
    tick();
    win_->ActivityMon().hide();
    const auto [col, row] = busyHour(true);
    ASSERT_GT(row, 0) << "the generated day has an hour with bar codes";
    THodFokTexts expected;
    HodFokFill(col, row, expected);
    HodFokShow(col, row);  // as the double click does
    TfHodFok& d = win_->Details().HodFok();
    ASSERT_TRUE(d.isVisible());
    for (const auto& [name, text] : {std::pair{"lbl11", expected.lbl11}, {"lbl10a", expected.lbl10a},
                                     {"lbl13a", expected.lbl13a}, {"lbl14", expected.lbl14}, {"lbl20a", expected.lbl20a}})
        EXPECT_EQ(label(d, name), text) << name;
    EXPECT_EQ(label(d, "lbl10c"), "60");
    EXPECT_TRUE(d.findChild<QPushButton*>("btn2")->isVisibleTo(&d));
    testsupport::SaveShot(d, "tarvex-hour-detail");

    testsupport::OnModal<TfBarFok> bars([](TfBarFok& b) {
        auto* g = b.findChild<QTableWidget*>("sgBar");
        EXPECT_GT(g->rowCount(), 0);
        EXPECT_EQ(g->horizontalHeaderItem(2)->text(), QString::fromUtf8("Kódy"));
        testsupport::SaveShot(b, "tarvex-hour-barcodes");
        b.accept();
    });
    d.findChild<QPushButton*>("btn2")->click();
    EXPECT_EQ(bars.met, 1);

    testsupport::OnModal<TfMinFok> minutes([&](TfMinFok& m) {
        const TMinFokOut& out = m.Shown();
        EXPECT_EQ(out.Title, expected.lbl11 + "   " + expected.lbl10);
        double sum = 0;
        for (const double b : out.Bars) sum += b;
        EXPECT_EQ(Wi(AnFloatToStr(sum)), expected.lbl13a) << "the bars add up to the hour's count";
        testsupport::SaveShot(m, "tarvex-minute-detail");
        m.accept();
    });
    d.findChild<QPushButton*>("btn1")->click();
    EXPECT_EQ(minutes.met, 1);
}

TEST_F(DetailWindowsTest, ANoteWaitsForTheCollectorAndASecondIsRefused) {
    const auto [col, row] = busyHour(false);
    ASSERT_GT(row, 0);
    HodFokShow(col, row);
    TfHodFok& d = win_->Details().HodFok();
    auto* text = d.findChild<QComboBox*>("cbbNote");
    auto* send = d.findChild<QPushButton*>("btn4");
    text->setEditText(QString::fromUtf8("Porucha - výměna nože"));
    send->click();
    EXPECT_EQ(label(d, "lblNoteStt"), QString::fromUtf8("odesílá se"));
    auto* notes = d.findChild<QTableWidget*>("sgNote");
    send->click();
    EXPECT_EQ(label(d, "lblNoteStt"), QString::fromUtf8("Poznámku nelze odeslat"));
    HodFokShow(col, row);
    EXPECT_EQ(notes->item(0, 1)->text(), QString::fromUtf8("Porucha - výměna nože")) << "the newest note first";
    EXPECT_TRUE(notes->item(0, 2)->text().isEmpty()) << "not stored yet";
    testsupport::SaveShot(d, "tarvex-hour-detail-note");
    FetchNote = tFetchNote{};
    AnyFeState[5].store(feIdle);
    FetchStartWanted = false;
}

// A note that does not get through: the state label says so at once, the note stays in the list
// without a time of storing, the events window tells why, and once the answer's time is over a
// new note may be written.
TEST_F(DetailWindowsTest, ANoteTheCollectorRefusesGarblesOrLeavesUnansweredIsToldAndMayBeWrittenAgain) {
    struct Case {
        const char* what;
        scripted::Reply reply;
        const char* stateAfter;  // once the answer's time is over
        const char* event;
    } cases[] = {
        {"refused", {200, "2024-03-15 15:40:12Err", 0, false}, "", "Server hlásí chybu \"2024-03-15 15:40:12Err\""},
        {"garbled", {200, "<html><body>?</body></html>", 0, false}, "Server nereaguje",
         "Vypršel timeout pro HTTP Get : \"Log240315.tvkd , "},
        {"silent", {200, "2024-03-15 15:40:12OK", 60000, false}, "Server nereaguje",
         "Vypršel timeout pro HTTP Get : \"Log240315.tvkd , "},
    };
    const auto [col, row] = busyHour(false);
    ASSERT_GT(row, 0);
    struct TotalTimeout {
        long saved = InetTotalTimeout.exchange(300);  // the silent collector is given up on soon
        ~TotalTimeout() { InetTotalTimeout.store(saved); }
    } shortWait;
    scripted::HttpServer srv;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        srv.setHandler([&c](const std::string& target) {
            return target.rfind("/note.xml", 0) == 0 ? c.reply : scripted::Reply{404, "", 0, false};
        });
        fetchOnlyTo(srv);
        HodFokShow(col, row);
        TfHodFok& d = win_->Details().HodFok();
        const QString note = QString("Porucha %1").arg(c.what);
        d.findChild<QComboBox*>("cbbNote")->setEditText(note);
        auto* send = d.findChild<QPushButton*>("btn4");
        send->click();
        ASSERT_EQ(label(d, "lblNoteStt"), QString::fromUtf8("odesílá se"));
        tick();  // the note goes out
        waitFetchThread();
        // A fetch that failed waits for the regular fetch to come round before it is taken over.
        clock_.set(std::max(Now(), FetchReArmTime) + OneMillisecond);
        tick();
        EXPECT_EQ(label(d, "lblNoteStt"), QString::fromUtf8("Chyba při odeslání poznámky"));
        testsupport::SaveShot(d, QString("tarvex-hour-detail-note-") + c.what);
        HodFokShow(col, row);
        auto* notes = d.findChild<QTableWidget*>("sgNote");
        EXPECT_EQ(notes->item(0, 1)->text(), note);
        EXPECT_TRUE(notes->item(0, 2)->text().isEmpty()) << "not stored";

        clock_.advanceMs(5001);
        tick();
        EXPECT_EQ(label(d, "lblNoteStt"), QString::fromUtf8(c.stateAfter));
        tick();  // the alerts of a tick reach the events window with the next one
        const QString events = win_->Events().Lines().join('\n');
        EXPECT_TRUE(events.contains(QString::fromUtf8(c.event))) << events.toStdString();
        if (*c.stateAfter) {
            EXPECT_TRUE(events.contains(note + "\"")) << "the time-out names the note";
        }

        d.findChild<QComboBox*>("cbbNote")->setEditText(note + " znovu");
        send->click();
        EXPECT_EQ(label(d, "lblNoteStt"), QString::fromUtf8("odesílá se")) << "a new note is taken";
    }
    const std::vector<std::string> targets = srv.targets();
    const auto notes = std::count_if(targets.begin(), targets.end(),
                                     [](const std::string& t) { return t.rfind("/note.xml", 0) == 0; });
    EXPECT_EQ(notes, 1 + 3 + 3) << "a refusal is taken at once, the others are tried three times";
    fetchOnlyTo(srv);
}

TEST_F(DetailWindowsTest, TheSummaryDetailItsChartAndTheProperties) {
    const int row = 1;
    SumFokShow(row);
    TfSumFok& s = win_->Details().SumFok();
    ASSERT_TRUE(s.isVisible());
    TSumFokTexts expected;
    SumFokFill(row, expected);
    EXPECT_EQ(label(s, "lbl11x"), expected.lbl11x);
    EXPECT_EQ(label(s, "lbl13b"), expected.lbl13b);
    EXPECT_EQ(label(s, "lbl10a"), "15.3.2024 0:00");
    testsupport::SaveShot(s, "tarvex-summary-detail");

    testsupport::OnModal<TfGraf> chart([&](TfGraf& g) {
        const std::vector<double> minutes = g.SeriesValues(1), counts = g.SeriesValues(2);
        EXPECT_EQ(minutes.size(), 25u) << "the hours of the day and the hour its last minute reaches into";
        if (minutes.size() != 25u) return g.reject();
        const AnsiString name = An(expected.lbl11x);
        for (int h = 0; h < 25; ++h) {
            const int k = LastByName(aTvk_Hod[h], &TTvk_H_ourSumRec::H_TvkName, name);
            EXPECT_EQ(minutes[static_cast<size_t>(h)], k < 0 ? 0 : aTvk_Hod[h][static_cast<size_t>(k)].H_In2StatMinSum);
            EXPECT_EQ(counts[static_cast<size_t>(h)], k < 0 ? 0 : aTvk_Hod[h][static_cast<size_t>(k)].H_In1CntSumR);
        }
        EXPECT_EQ(g.Labels().value(23), "23");
        EXPECT_EQ(g.Labels().value(24), "0");
        testsupport::SaveShot(g, "tarvex-chart-by-hours");
        g.findChild<QComboBox*>("cbb1")->setCurrentIndex(1);
        EXPECT_DOUBLE_EQ(g.SeriesValues(2)[10], counts[10] / 60) << "per minute";
        g.accept();
    });
    s.findChild<QPushButton*>("btn1")->click();
    EXPECT_EQ(chart.met, 1);

    HodFokShow(0, row);
    TfPracFok& p = win_->Details().PracFok();
    ASSERT_TRUE(p.isVisible());
    EXPECT_EQ(label(p, "lbl11"), expected.lbl11x);
    testsupport::SaveShot(p, "tarvex-workplace-properties");
}

TEST_F(DetailWindowsTest, TheActivityViewAndItsDetails) {
    win_->findChild<QAction*>("mniAktivity")->trigger();
    tick();
    TfActivityMon& v = win_->ActivityMon();
    ASSERT_TRUE(v.isVisible());
    v.resize(1100, 420);
    tick();
    ASSERT_FALSE(aAct_RowNdx.empty()) << "the day's activities are rows";
    ASSERT_GE(v.HourGrid()->model()->rowCount(), static_cast<int>(aAct_RowNdx.size()) + 1);
    testsupport::SaveShot(v, "tarvex-activity-view");

    // An hour cell of the first activity in which it ran.
    int col = 0;
    TActHodFokTexts t;
    for (int c = 1; c <= 24 && !col; ++c)
        if (ActHodFokFill(c, 1, 30, 60, t)) col = c;
    ASSERT_GT(col, 0);
    ActHodFokShow(col, 1, 30, 60);
    ASSERT_TRUE(v.HodFok().isVisible());
    EXPECT_EQ(label(v.HodFok(), "lbl11"), t.lbl11);
    TActEvalCaptions c;
    CapEvalSet(0, c);
    EXPECT_EQ(label(v.HodFok(), "lbl13a"), c.lbl13a);
    testsupport::SaveShot(v.HodFok(), "tarvex-activity-hour-detail");

    ActSumFokShow(1);
    ASSERT_TRUE(v.SumFok().isVisible());
    testsupport::SaveShot(v.SumFok(), "tarvex-activity-summary-detail");
    ActHodFokShow(0, 1, 0, 60);
    ASSERT_TRUE(v.PracFok().isVisible());
    testsupport::SaveShot(v.PracFok(), "tarvex-activity-properties");

    ASSERT_FALSE(aActToTvk.empty()) << "the day has runs";
    v.OdDoFok().ShowRun(0);
    ASSERT_TRUE(v.OdDoFok().isVisible());
    EXPECT_EQ(label(v.OdDoFok(), "lbl4"), Wi(aActToTvk[0].C_TvkName));
    testsupport::SaveShot(v.OdDoFok(), "tarvex-activity-period-detail");
}

TEST_F(DetailWindowsTest, RunningActivitiesAndTheActivityList) {
    TAct_M_MinSttRec a;
    a.M_ActID = 12, a.M_ActName = AnU8("Seřízení"), a.M_TvkName = "Lis 1";
    a.M_FirstTime = Now() - 0.01, a.M_LastTime = Now() - 30 * OneSecond;
    aAct_MStt.push_back(a);
    win_->findChild<QAction*>("mniMonActRun")->trigger();
    TfMonActRun& r = win_->MonActRun();
    ASSERT_TRUE(r.isVisible());
    auto* g = r.findChild<QTableWidget*>("sg2");
    ASSERT_EQ(g->rowCount(), static_cast<int>(MonActRunRows(Now()).size()) - 1);
    const int last = g->rowCount() - 1;
    EXPECT_EQ(g->item(last, 2)->text(), QString::fromUtf8("Seřízení"));
    EXPECT_EQ(g->item(last, 6)->text(), "On");
    testsupport::SaveShot(r, "tarvex-running-activities");

    win_->findChild<QAction*>("mniAktivityOdDo")->trigger();
    TfActivityList& l = win_->ActivityList();
    ASSERT_TRUE(l.isVisible());
    l.findChild<QPushButton*>("btnBeginThMo")->click();
    EXPECT_EQ(l.findChild<QDateTimeEdit*>("dtpBeginAct")->date(), QDate(2024, 3, 1));
    l.findChild<QPushButton*>("btnUpdate")->click();
    auto* list = l.findChild<QTableWidget*>("SGact");
    int begun = 0;
    for (const auto& [name, runs] : truth_.runsPerActivity) begun += runs;
    EXPECT_EQ(list->rowCount(), begun) << "one row per run begun";
    EXPECT_FALSE(l.findChild<QPushButton*>("btnBreak")->isVisible()) << "the break is offered only while scanning";
    testsupport::SaveShot(l, "tarvex-activity-list");
}

}  // namespace
