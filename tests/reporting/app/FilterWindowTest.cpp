// The filter window offscreen over two generated days: the "Filtr" button opens it with the
// day lists, a shift button and an unticked workplace change what the main window's grids show,
// the day buttons and the relative periods choose days, and hiding it keeps the filter.
#include "DayLogGen.h"
#include "reporting/app/ufExportSet.h"
#include "reporting/app/ufMainGrids.h"
#include "reporting/app/ufMonFiltr.h"
#include "reporting/app/ufTemplate.h"
#include "reporting/reports/uTemplate.h"
#include "reporting/views/uMainGrids.h"
#include "tests/reporting/app/AppTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QCheckBox>

using apptest::MainWindowTest;

namespace {

// Every test starts with the main window and the filter window open over the same two day logs.
// The tests click the filter's controls, let the main window reload with tick(), and compare the
// grids, the filter globals and the ini file. The export and template windows are opened over the
// same main window and act on the same shared settings. Where a check depends on freshly loaded
// data, tick() has to come between the click and the check.
class FilterWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        daylog::TGenOptions o;
        // The seed is fixed so that the generated days do not vary by choice of the test, and the
        // five workplaces are the five rows expected later.
        o.seed = 31;
        o.workplaces = 5;
        o.firstHour = 5, o.lastHour = 15;
        f_ = openFilterOn({"Log240314.tvkd", "Log240315.tvkd"}, o);
    }
    // Looks a control up inside the filter window, as a button unless another type is given. A
    // wrong name is reported but still returns null, so a direct use of the result would then
    // crash.
    template <typename T = QAbstractButton>
    T* in(const char* name) {
        T* c = f_->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    int rows() const { return win_->HourGrid()->GridModel()->rowCount(); }
    TfMonFiltr* f_ = nullptr;
};

TEST_F(FilterWindowTest, TheFilterDrivesTheGridsOfTheMainWindow) {
    ASSERT_TRUE(f_->isVisible());
    EXPECT_EQ(OnLineMode, 0) << "the filter takes the main window off-line";
    auto* days = in<QListWidget>("lstDayList1");
    ASSERT_EQ(days->count(), 2);
    // The newest day stands first: row 0 is 15 March and row 1 is 14 March. The row checks below
    // count on this order.
    EXPECT_TRUE(days->item(0)->text().startsWith("15.3.2024"));
    EXPECT_EQ(days->currentRow(), 0);
    auto* places = in<QListWidget>("chklSelTvk");
    ASSERT_EQ(places->count(), 5);
    ASSERT_EQ(rows(), 5);
    testsupport::SaveShot(*f_, "tarvex-filter");

    in<QRadioButton>("rbShift1")->click();
    tick();
    // The filter keeps minutes from midnight while the shift start is in whole hours, so a start
    // at 6 would give 360.
    EXPECT_EQ(FtrMinFrom, DaySet.Shift1From * 60);
    EXPECT_EQ(child<QLineEdit>("edtOd")->text(), MinToHodMinStr(DaySet.Shift1From * 60));

    places->item(1)->setCheckState(Qt::Unchecked);
    // No tick() here: the row must vanish from the data already loaded. The tick() that follows
    // then proves that a reload does not bring it back.
    QApplication::processEvents();
    EXPECT_EQ(rows(), 4) << "an unticked workplace leaves the grids";
    tick();
    EXPECT_EQ(rows(), 4) << "and stays out after the next load";
    EXPECT_EQ(in<QLabel>("lblSelModeTvk")->text(), QString::fromUtf8("Vybráno jednotlivě"));

    in<QPushButton>("btnVcera")->click();
    tick();
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.tvkd");
    EXPECT_EQ(days->currentRow(), 1);
    EXPECT_EQ(child<QLineEdit>("edtDatum")->text(), "14.3.2024");
    // Changing the day also drops the shift chosen above and returns to the whole day.
    EXPECT_TRUE(in<QRadioButton>("rb24Hour")->isChecked());

    in<QPushButton>("btnCalendar")->click();
    auto* cal = f_->findChild<TfCalendar*>("fCalendar");
    ASSERT_NE(cal, nullptr);
    EXPECT_TRUE(cal->isVisible());
    cal->Pick(QDate(2024, 3, 15));
    EXPECT_EQ(days->currentRow(), 0) << "the calendar's day is chosen in the list";
    // No log was generated for 1 March, so this pick serves just the picture. The pick of 14 March
    // after it sets the day that the ini check expects.
    cal->Pick(QDate(2024, 3, 1));
    testsupport::SaveShot(*cal, "tarvex-calendar");
    cal->Pick(QDate(2024, 3, 14));

    // Hiding the window is what writes the filter, so the file is read after this call.
    f_->hide();
    const std::string ini = tarvexIniBytes();
    EXPECT_NE(ini.find("SelestedDay=Log240314.tvkd"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[fMonFiltr]"), std::string::npos);
}

TEST_F(FilterWindowTest, ARelativePeriodShowsTheFromToPageAndTheStartButton) {
    auto* rel = in<QComboBox>("cbbOdDoDen");
    auto* start = in<QPushButton>("btnFilterStart");
    EXPECT_FALSE(start->isVisible()) << "one day: nothing to start";
    rel->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated, which Qt sends for a choice made by the user, so
    // it is emitted by hand.
    emit rel->activated(2);  // "tento týden"
    EXPECT_EQ(in<QTabWidget>("pgcDay")->currentIndex(), 1);
    EXPECT_EQ(FtrDayMode, 2);
    EXPECT_TRUE(start->isVisible());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(in<QLabel>("lbl3x")->text(), QString::fromUtf8("Vybráno pracovních dnů : 2"));
    testsupport::SaveShot(*f_, "tarvex-filter-odDo");

    in<QListWidget>("lstDayListOd")->setCurrentRow(0);
    // Selecting a row in code does not emit itemClicked either. Row 0 as the start and row 1 as
    // the end give 15 March to 14 March, a reversed span that must disable the start button and
    // turn the label red.
    emit in<QListWidget>("lstDayListOd")->itemClicked(in<QListWidget>("lstDayListOd")->item(0));
    in<QListWidget>("lstDayListDo")->setCurrentRow(1);
    emit in<QListWidget>("lstDayListDo")->itemClicked(in<QListWidget>("lstDayListDo")->item(1));
    EXPECT_FALSE(start->isEnabled()) << "to before from";
    EXPECT_NE(in<QLabel>("lblFrom")->styleSheet().indexOf("red"), -1);
}

TEST_F(FilterWindowTest, TheReportTypeIsInForceAtOnceAndSavedOnlyByUlozit) {
    const std::string before = tarvexIniBytes();
    // The unknown type is set in memory after the file was read for comparison, so it plays no
    // part in the byte check below.
    DaySet.ReportType = "ReportOld";
    {
        // The inner block destroys this dialog before the second one is created, so the two are
        // not alive together.
        TfExportSet d(win_.get());
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(d.findChild<QRadioButton*>("rb1")->isChecked()) << "an unknown type shows the basic one";
        EXPECT_EQ(d.findChild<QStackedWidget*>("pgc1")->currentIndex(), 0) << "and the page without options";
        EXPECT_FALSE(d.findChild<QPushButton*>("btnSave")->isEnabled());
        d.findChild<QRadioButton*>("rb8")->click();
        // The click alone changes the type in force, before any saving. Closing then leaves the
        // file as it was but does not restore the old type.
        EXPECT_EQ(DaySet.ReportType, "ReportByIdentAndBreak");
        EXPECT_EQ(d.findChild<QStackedWidget*>("pgc1")->currentIndex(), 2);
        EXPECT_TRUE(d.findChild<QPushButton*>("btnSave")->isEnabled());
        testsupport::SaveShot(d, "tarvex-export-set");
        d.findChild<QPushButton*>("btnClose")->click();
    }
    EXPECT_EQ(tarvexIniBytes(), before) << "Zrušit writes nothing";
    EXPECT_EQ(DaySet.ReportType, "ReportByIdentAndBreak") << "the type stays for this run";

    TfExportSet d(win_.get());
    d.show();
    d.findChild<QRadioButton*>("rb3")->click();
    EXPECT_TRUE(d.findChild<QWidget*>("ts2")->isEnabled());
    d.findChild<QPushButton*>("btnSave")->click();
    EXPECT_NE(tarvexIniBytes().find("ReportType=ReportByMinutes"), std::string::npos);
}

TEST_F(FilterWindowTest, TheTemplateWindowSavesTheFilterUnderAValidName) {
    TfTemplate t(win_.get());
    t.show();
    auto* nameBox = t.findChild<QComboBox*>("cbbTempIni");
    auto* save = t.findChild<QPushButton*>("btnTemplSave");
    // A slash would act as a path separator in a file name, so the name is refused, the label
    // appears and saving is locked. A space and accented letters are accepted.
    nameBox->setEditText("a/b");
    EXPECT_TRUE(t.findChild<QLabel*>("lbl4")->isVisible());
    EXPECT_FALSE(save->isEnabled());
    nameBox->setEditText(QString::fromUtf8("Ranní 2"));
    EXPECT_FALSE(t.findChild<QLabel*>("lbl4")->isVisible());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(t.findChild<QLabel*>("lbl13")->text(), QString::fromUtf8("Vytvořit nový soubor"));
    t.findChild<QCheckBox*>("chk1denRelat")->click();
    EXPECT_FALSE(t.findChild<QCheckBox*>("chk1denDate")->isChecked()) << "the day switches exclude each other";
    // Entry 1 of the relative days is stored as the word Yesterday instead of a log name, so the
    // template follows the calendar.
    t.findChild<QComboBox*>("cbb1DenRelat")->setCurrentIndex(1);
    testsupport::SaveShot(t, "tarvex-template");
    save->click();
    const std::string file = testsupport::readBytes(TemplatePath(QString::fromUtf8("Ranní 2")));
    EXPECT_NE(file.find("SelestedDay=Yesterday"), std::string::npos) << file;
    EXPECT_FALSE(t.isVisible());
    bool told = false;
    // The whole list of prompts is searched, so the confirmation need not be the last one.
    for (const auto& r : prompt_.asked()) told = told || r.text == QString::fromUtf8("Šablona uložena");
    EXPECT_TRUE(told);

    // A second window reads the saved template back, which shows that the stored Yesterday is
    // turned into its Czech wording for display.
    TfTemplate view(win_.get());
    view.show();
    view.findChild<QComboBox*>("cbbTempIni")->setEditText(QString::fromUtf8("Ranní 2"));
    view.findChild<QComboBox*>("cbb1")->setCurrentIndex(0);
    auto* grid = view.findChild<QTableWidget*>("sg1");
    // The row count is checked fatally because item() returns null for a cell outside the table.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 1)->text(), QString::fromUtf8("včera"));
    testsupport::SaveShot(view, "tarvex-template-view");
}

}  // namespace
