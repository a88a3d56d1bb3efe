// A report run started from the filter window and ended by the main window's ticks, and the
// report window showing a report offscreen.
#include "DayLogGen.h"
#include "reporting/reports/uReportWriters.h"
#include "reporting/app/ufMonFiltr.h"
#include "reporting/app/ufReportWebBro.h"
#include "reporting/app/ufWebBroView.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportRun.h"
#include "tests/reporting/app/AppTestSupport.h"
#include "tests/reporting/views/ReportFixtures.h"

#include <QAction>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>

using apptest::MainWindowTest;

namespace {

// Drives report runs through the real widgets. The fixture opens the filter window on three
// generated day logs, a test chooses the range and presses the start button, and the main window's
// ticks then carry the run on until it ends or is stopped. Progress is read back from the widgets
// and from ReportRunning(). The last test needs no run: it writes a finished report to a temporary
// folder and opens it in a report window of its own.
class ReportWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        daylog::TGenOptions o;
        o.workplaces = 2;
        o.firstHour = 5, o.lastHour = 15;
        f_ = openFilterOn({"Log240313.tvkd", "Log240314.tvkd", "Log240315.tvkd"}, o);
    }
    // The basic report over the three days, chosen as the filter's from-to lists do.
    void chooseBasicRange() {
        DaySet.ReportType = "ReportBasic";
        lstDayListOd.Select("Log240313.tvkd");
        lstDayListDo.Select("Log240315.tvkd");
        // The day lists and DaySet are globals, so the change is reported by hand with the to-list
        // as its sender before the window is refreshed from them.
        FtrDayListChange(TFtrSender::DayListDo);
        f_->Refresh();
    }
    TfMonFiltr* f_ = nullptr;
};

TEST_F(ReportWindowTest, TheStartButtonRunsTheReportDayByDayAndComesBack) {
    chooseBasicRange();
    auto* start = f_->findChild<QPushButton*>("btnFilterStart");
    auto* stop = f_->findChild<QPushButton*>("btnFilterStop");
    auto* bar = f_->findChild<QProgressBar*>("pbOdDoFtr");
    auto* exportItem = win_->findChild<QAction*>("miExport");
    ASSERT_TRUE(start && stop && bar && exportItem);
    ASSERT_TRUE(start->isEnabled());
    // A count other than zero is planted so that the 0 expected after the click proves that
    // starting a run resets it.
    PageBrowserCnt = 4;  // pages of an earlier per-minute report
    start->click();
    QApplication::processEvents();
    EXPECT_EQ(PageBrowserCnt, 0);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(exportItem->isEnabled());
    tick();
    // One step per day: the range 13 to 15 March gives a maximum of 3, and the first tick brings
    // the bar to 1.
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(f_->findChild<QListWidget*>("lstDayList1")->currentItem()->text().left(9), "13.3.2024")
        << "the day being loaded is shown";
    testsupport::SaveShot(*f_, "report_run_filter");
    // Ten ticks are plenty for three days; the bound keeps a run that never ends from hanging the
    // test, and the check below then fails instead.
    for (int i = 0; i < 10 && ReportRunning(); ++i) tick();
    EXPECT_FALSE(ReportRunning());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isVisible());
    EXPECT_TRUE(exportItem->isEnabled()) << "the end of the run reached the main window";
}

TEST_F(ReportWindowTest, StopGivesTheStartButtonBack) {
    chooseBasicRange();
    f_->findChild<QPushButton*>("btnFilterStart")->click();
    tick();
    f_->findChild<QPushButton*>("btnFilterStop")->click();
    QApplication::processEvents();
    EXPECT_FALSE(ReportRunning());
    EXPECT_TRUE(f_->findChild<QPushButton*>("btnFilterStart")->isEnabled());
}

TEST_F(ReportWindowTest, TheReportWindowShowsTheTable) {
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/";
    reportfix::writeBasic(dir);
    TfReportWebBro view;
    view.Navigate(QUrl::fromLocalFile(dir + "DaySummary.xml").toString());
    EXPECT_NE(view.View().Shown(), nullptr);
    view.resize(760, 420);
    view.show();
    const QImage shot = testsupport::SaveShot(view, "report_view_basic");
    EXPECT_TRUE(view.findChild<QTextBrowser*>("wbOdDo")->toPlainText().contains(QString::fromUtf8("Řezačka")));
    // Counts dark pixels in the picture, since a widget can hold the right text and still paint
    // nothing.
    EXPECT_GT(testsupport::PixelsIn(shot, shot.rect(), [](QColor c) { return c.lightness() < 80; }), 500) << "text drawn";

    // The stylesheet is cut off inside its first tag and so is not well-formed XML. Opening the
    // same address again must read it anew, drop the table shown before and put the message in its
    // place.
    testsupport::writeBytes(dir + "DaySummary.xsl", "<xsl:stylesheet");
    view.Navigate(QUrl::fromLocalFile(dir + "DaySummary.xml").toString());
    EXPECT_EQ(view.View().Shown(), nullptr);
    EXPECT_TRUE(view.findChild<QTextBrowser*>("wbOdDo")->toPlainText().contains(QString::fromUtf8("nelze zobrazit")));
}

}  // namespace
