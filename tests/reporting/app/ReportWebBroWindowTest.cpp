// The report window on reports of generated days: the end of a run shows the report there (the
// per-minute report page by page), the table is read for the chart, templates set the choices,
// and the shown page prints through the print preview.
#include "DayLogGen.h"
#include "platform/Prompt.h"
#include "reporting/app/ufReportWebBro.h"
#include "reporting/app/ufWebBroView.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportRun.h"
#include "reporting/reports/uReportWriters.h"
#include "tests/reporting/app/AppTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextBrowser>
#include <QUrl>

using apptest::MainWindowTest;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Keeps the last refresh for the test: refreshed is 3 or 2 by the chart's kind, and 0 as long as
// none has come. Only Refresh is overridden; other calls keep the interface's own behaviour.
struct TFakeCharts : IReportCharts {
    void Refresh(bool threeD, const TReportChartInput& in) override {
        refreshed = threeD ? 3 : 2;
        input = in;
    }
    int refreshed = 0;
    TReportChartInput input;
};

// Fixture with three generated days and the filter window open on them. runReport() drives a whole
// run from the filter window, after which the tests read the report window through r() and the
// chart requests through charts_.
class ReportWebBroWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Tests change these two globals, so their values are kept here and put back in
        // TearDown().
        savedMaxLi_ = ReportBroMaxLi;
        savedAfterHours_ = ReportBasicAfterHours;
        daylog::TGenOptions o;
        o.workplaces = 2;
        o.firstHour = 5, o.lastHour = 15;
        f_ = openFilterOn({"Log240313.tvkd", "Log240314.tvkd", "Log240315.tvkd"}, o);
        // Points into the main window that openFilterOn() has opened; the fixture does not own it,
        // and it is valid only as long as win_ lives.
        rep_ = &win_->ReportWebBro();
        // Over the main window's own chart windows.
        InstallReportCharts(&charts_);
    }
    void TearDown() override {
        // charts_ is a member of this fixture, so it must not stay registered once the fixture is
        // gone.
        InstallReportCharts(nullptr);
        ReportBroMaxLi = savedMaxLi_;
        ReportBasicAfterHours = savedAfterHours_;
        MainWindowTest::TearDown();
    }
    // A report run from the filter window's start button to the end of the run.
    void runReport(const char* type, const char* from, const char* to) {
        // The order matters: type and both ends of the period are chosen first, then the change is
        // announced and the filter window refreshed, and only then is the start button clicked, so
        // the run sees the new choice.
        DaySet.ReportType = type;
        lstDayListOd.Select(from);
        lstDayListDo.Select(to);
        FtrDayListChange(TFtrSender::DayListDo);
        f_->Refresh();
        f_->findChild<QPushButton*>("btnFilterStart")->click();
        QApplication::processEvents();
        // A run moves on with the ticks. The loop ends as soon as it is done and stops after 20
        // ticks, so a run that never finishes fails at the check below and does not hang.
        for (int i = 0; i < 20 && ReportRunning(); ++i) tick();
        ASSERT_FALSE(ReportRunning());
        QApplication::processEvents();
    }
    // Looks a widget up in the report window, where names such as cbb1 also exist in the main
    // window's browser panel. A missing one is reported and returned as null.
    template <typename T>
    T* r(const char* name) {
        T* c = rep_->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QString shownUrl() { return rep_->View().Url(); }
    TfMonFiltr* f_ = nullptr;
    TfReportWebBro* rep_ = nullptr;
    TFakeCharts charts_;
    int savedMaxLi_ = 0;
    bool savedAfterHours_ = false;
};

TEST_F(ReportWebBroWindowTest, TheEndOfARunShowsTheReportInTheReportWindowAndItsTableMakesTheChart) {
    // Set to the main window on purpose, so that the check after the run proves the run itself
    // switched the target.
    WebBroSetTarget(WebBroMain);
    ReportBasicAfterHours = false;
    runReport("ReportBasic", "Log240313.tvkd", "Log240315.tvkd");
    EXPECT_EQ(WebBroTarget(), WebBroReport) << "the run chose the report window";
    ASSERT_TRUE(rep_->isVisible());
    EXPECT_EQ(rep_->windowTitle(), u8("Sestava"));
    EXPECT_FALSE(r<QWidget>("pnl4")->isVisible()) << "one document, no pages";
    EXPECT_TRUE(win_->WebBro().Browser()->toPlainText().isEmpty()) << "the main window's browser keeps its page";
    ASSERT_NE(rep_->View().Shown(), nullptr);
    EXPECT_FALSE(r<QTextBrowser>("wbOdDo")->toPlainText().isEmpty());
    EXPECT_EQ(r<QLabel>("lbl14")->text(), u8("Základní univerzální sestava"));
    EXPECT_EQ(r<QLabel>("lbl16")->text(), u8("Datum 13.3.2024..15.3.2024    Čas  od 0:00 do 23:59 hh:mm"));
    EXPECT_TRUE(r<QRadioButton>("rb3D")->isChecked()) << "three days";
    EXPECT_FALSE(r<QPushButton>("btnCreGraf")->isEnabled());

    r<QPushButton>("btnPrepData")->click();
    const TReportTab& tab = rep_->Model().S.Tab;
    const TReportRows& rows = rep_->View().Shown()->Rows;
    // The report's rows include empty ones, which the table leaves out. Only rows with cells are
    // counted, and the heading is one of them.
    size_t withCells = 0;
    for (const auto& row : rows) withCells += row.empty() ? 0 : 1;
    ASSERT_GT(withCells, 3u);
    EXPECT_EQ(tab.Cell(0, 0), "No.");
    EXPECT_EQ(tab.Cell(0, 1), rows[0][0]);
    EXPECT_EQ(tab.Cell(int(withCells) - 1, 0), QString::number(withCells - 1));
    EXPECT_TRUE(r<QPushButton>("btnCreGraf")->isEnabled());
    auto* vy = r<QComboBox>("cbbVY");
    // Column 7 is preselected for Y without any click; the chart request further down has to carry
    // the same 7.
    EXPECT_EQ(vy->currentIndex(), 7);
    EXPECT_EQ(vy->count(), tab.UsedCols);
    EXPECT_TRUE(r<QComboBox>("cbbVZa")->isEnabled());
    testsupport::SaveShot(*rep_, "report_webbro_basic");

    r<QPushButton>("btnShowData")->click();
    TfReportTab& view = rep_->Tab();
    ASSERT_TRUE(view.isVisible());
    EXPECT_EQ(view.windowTitle(), u8("Sestava - Data v tabulce"));
    EXPECT_EQ(view.Grid()->model()->rowCount(), int(tab.Lines.size()));
    // Row 0 of the view is the heading line, so the first numbered line is row 1.
    EXPECT_EQ(view.Grid()->model()->index(1, 0).data().toString(), "1");
    view.resize(820, 300);
    testsupport::SaveShot(view, "report_webbro_table");

    // The option is ticked after the data were prepared. It travels as a flag with the next chart
    // request, while the table handed over still has all its lines.
    r<QCheckBox>("chkYPlusOnly")->click();
    r<QPushButton>("btnCreGraf")->click();
    EXPECT_EQ(charts_.refreshed, 3);
    EXPECT_EQ(charts_.input.Y, 7);
    EXPECT_TRUE(charts_.input.YPlusOnly) << "the option reaches the next refresh";
    EXPECT_EQ(charts_.input.Table.size(), tab.Lines.size());

    // A 2D chart has no third axis, so both choices for it are locked.
    r<QRadioButton>("rb2D")->click();
    EXPECT_FALSE(r<QComboBox>("cbbVZa")->isEnabled());
    EXPECT_FALSE(r<QCheckBox>("chkVZb")->isEnabled());
}

TEST_F(ReportWebBroWindowTest, ThePerMinuteReportIsPagedWithThePageChoiceAndTheUpDown) {
    // A low limit of rows per page makes one generated day spread over at least three pages,
    // enough for a first, a middle and a last one.
    ReportBroMaxLi = 100;
    runReport("ReportByMinutes", "Log240315.tvkd", "Log240315.tvkd");
    ASSERT_TRUE(rep_->isVisible());
    ASSERT_GE(PageBrowserCnt, 3);
    auto* cbb1 = r<QComboBox>("cbb1");
    EXPECT_TRUE(r<QWidget>("pnl4")->isVisible());
    EXPECT_EQ(r<QLabel>("lbl8")->text(), QString::number(TotalReportCnt));
    EXPECT_EQ(r<QLabel>("lbl12")->text(), QString::number(PageBrowserCnt));
    EXPECT_GT(r<QLabel>("lbl10")->text().toInt(), 0) << "the rows of page 1";
    EXPECT_EQ(cbb1->count(), PageBrowserCnt);
    EXPECT_EQ(cbb1->currentIndex(), 0);
    // Page files count from 1 with six digits, while the list counts from 0: index 0 shows
    // 000001.xml.
    EXPECT_TRUE(shownUrl().endsWith("ReportByMinutes/000001.xml"));
    EXPECT_FALSE(r<QTextBrowser>("wbOdDo")->toPlainText().isEmpty());
    testsupport::SaveShot(*rep_, "report_webbro_minutes");

    // The steps run against the index: up (+1) goes to the page before, down (-1) to the page
    // after. At either end the page stays as it is.
    auto* ud1 = r<TUpDown>("ud1");
    ud1->stepBy(1);  // up on the first page
    EXPECT_EQ(cbb1->currentIndex(), 0);
    EXPECT_TRUE(shownUrl().endsWith("000001.xml"));
    ud1->stepBy(-1);
    EXPECT_EQ(cbb1->currentIndex(), 1);
    EXPECT_TRUE(shownUrl().endsWith("000002.xml"));
    const int last = PageBrowserCnt - 1;
    cbb1->setCurrentIndex(last);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex(), so the
    // test sends it itself.
    emit cbb1->activated(last);
    // The last page's number equals the count: with three pages the name is 000003.xml.
    EXPECT_TRUE(shownUrl().endsWith(QString("%1.xml").arg(PageBrowserCnt, 6, 10, QChar('0'))));
    const QString lastRows = r<QLabel>("lbl10")->text();
    EXPECT_GT(lastRows.toInt(), 0);
    ud1->stepBy(-1);  // down on the last page
    EXPECT_EQ(cbb1->currentIndex(), last);
    // One step up leads straight to the page before the last, so the refused step down was not
    // stored anywhere.
    ud1->stepBy(1);
    EXPECT_EQ(cbb1->currentIndex(), last - 1);

    // The page information goes to the panel of the current target. With the main window as target
    // its list is filled, and later emptied by a count of 0, while the report window's list keeps
    // its pages.
    WebBroSetTarget(WebBroMain);
    WebBroPageInfoSet();
    auto* mainCbb1 = win_->WebBro().findChild<QComboBox*>("cbb1");
    EXPECT_EQ(mainCbb1->count(), PageBrowserCnt) << "the main window's panel, the report window's untouched";
    PageBrowserCnt = 0;
    WebBroPageInfoSet();
    EXPECT_EQ(mainCbb1->count(), 0);
    EXPECT_EQ(mainCbb1->currentIndex(), -1);
    EXPECT_EQ(cbb1->count(), last + 1);
}

TEST_F(ReportWebBroWindowTest, AChartTemplateOfTheListSetsTheChoices) {
    testsupport::writeBytes(cfgDirLo() + "Template_Smeny.ini",
                            testsupport::iniBytes("[Glob]\nSelDayMode=1\n[ChartSet]\nGrXD=2\nHedLine=0\nNdxXa=1\nNdxY=3\nYMinAsHod=1\n"));
    // This template has no [ChartSet] section and must not be offered, so the list holds one
    // entry. The entry's text is the file name without "Template_" and ".ini".
    testsupport::writeBytes(cfgDirLo() + "Template_Filtr.ini", testsupport::iniBytes("[Glob]\nSelDayMode=1\n"));
    ReportBasicAfterHours = false;
    runReport("ReportBasic", "Log240313.tvkd", "Log240315.tvkd");
    auto* sablony = r<QComboBox>("cbbSablony");
    ASSERT_EQ(sablony->count(), 1);
    EXPECT_EQ(sablony->itemText(0), "Smeny");
    r<QPushButton>("btnPrepData")->click();
    // Sent by hand, as a user's choice would be, and only after the data are prepared, since the
    // template picks columns by index from the lists filled there.
    emit sablony->activated(0);
    // GrXD=2 overrides the 3D choice that a three-day report starts with. Keys the template lacks
    // fall back: no index for Za gives -1, and no XZTextOnly leaves its box unticked.
    EXPECT_TRUE(r<QRadioButton>("rb2D")->isChecked());
    EXPECT_EQ(r<QComboBox>("cbbVXa")->currentIndex(), 1);
    EXPECT_EQ(r<QComboBox>("cbbVY")->currentIndex(), 3);
    EXPECT_EQ(r<QComboBox>("cbbVZa")->currentIndex(), -1);
    EXPECT_TRUE(r<QCheckBox>("chkYMinAsHod")->isChecked());
    EXPECT_FALSE(r<QCheckBox>("chkXZTextOnly")->isChecked());
}

TEST_F(ReportWebBroWindowTest, AReadThatFailsIsShownAsAnErrorBox) {
    // Emptying the report first leaves the button nothing to read, which brings about the failure.
    rep_->ReportClear();
    plat::RecordingPrompt prompt;
    // Collects the questions of this test apart from those of the fixture, so exactly one is
    // expected.
    plat::ScopedPrompt scoped(prompt);
    r<QPushButton>("btnPrepData")->click();
    const auto asked = prompt.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].icon, plat::PromptIcon::Error);
    EXPECT_EQ(asked[0].caption, "Tarvex");
    EXPECT_TRUE(asked[0].text.startsWith(u8("Chyba přístupu do tabulky "))) << asked[0].text.toStdString();
    EXPECT_FALSE(r<QPushButton>("btnShowData")->isEnabled());
}

TEST_F(ReportWebBroWindowTest, TheShownReportPrintsThroughThePreview) {
    ReportBasicAfterHours = false;
    runReport("ReportBasic", "Log240315.tvkd", "Log240315.tvkd");
    // The same command pair, 7 with option 2, that the main window's print item sends. The preview
    // opens without blocking, so it is looked up by name afterwards.
    WebBroExecCmd(7, 2);
    QApplication::processEvents();
    auto* preview = rep_->findChild<QPrintPreviewDialog*>("PrintPreview");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    preview->close();
    // A closed preview is removed by a deferred deletion, which processEvents() does not carry out
    // here. Without this call the old dialog could still be found below and be taken for a new
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WebBroExecCmd(6, 2);  // another command opens nothing
    QApplication::processEvents();
    EXPECT_EQ(rep_->findChild<QPrintPreviewDialog*>("PrintPreview"), nullptr);

    const QString dir = QString(VELKARO_BINARY_DIR) + "/screenshots/";
    QDir().mkpath(dir);
    const QString pdf = dir + "report_webbro_print.pdf";
    {
        // The printer lives in a block of its own, so it is finished and the file complete before
        // its size is read.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        rep_->View().Print(&printer);
    }
    ASSERT_GT(QFileInfo(pdf).size(), 1000);
    // Only page 1 is rendered. Without -singlefile pdftoppm adds the page number to the name,
    // hence "-1.png"; a document of ten or more pages would get a padded number.
    ASSERT_EQ(QProcess::execute("/usr/bin/pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", pdf, dir + "report_webbro_print"}), 0);
    QImage page(dir + "report_webbro_print-1.png");
    ASSERT_FALSE(page.isNull());
    // Counts clearly dark pixels, so a blank page or a faint background alone does not pass as
    // printed text.
    EXPECT_GT(testsupport::PixelsIn(page, page.rect(), [](QColor c) { return c.lightness() < 100; }), 300) << "text printed";
}

}  // namespace
