// The main window offscreen on a generated busy day: the grids show every workplace with the
// counts and worked minutes of the day model, the buttons of the bottom panel move the period
// and the on-line mode, and the picture is kept to be looked at.
#include "DayLogGen.h"
#include "reporting/app/ufAppMonStart.h"
#include "reporting/app/ufMainGrids.h"
#include "reporting/app/ufMonCorePath.h"
#include "reporting/views/uMainGrids.h"
#include "tests/reporting/app/AppTestSupport.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using apptest::MainWindowTest;

namespace {

// Fixture of one generated day, Log240315.tvkd, with eight workplaces. The generator writes the
// log and fills truth_ with the same counts, so the tests compare the grids with truth_ and not
// with numbers typed in by hand.
class BusyDayTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The clock is set before the log is written and the window opens, because the
        // expectations hang on it: the date field must show 15.3.2024, the day in the log's name,
        // and 15:40 falls into the last generated hour.
        clock_.set(EncodeDateTime(2024, 3, 15, 15, 40, 12, 0));
        QDir().mkpath(cfgDirLo() + "LocalData");
        daylog::TGenOptions o;
        o.seed = 29;
        o.workplaces = 8;
        o.firstHour = 5, o.lastHour = 15;
        ASSERT_TRUE(daylog::WriteDayLog(cfgDirLo() + "LocalData/Log240315.tvkd", o, &truth_));
        ASSERT_TRUE(open());
        tick();
        StartLoadGuard = false;  // as the first fetch's refresh of the day lists does
    }
    daylog::TDayLogTruth truth_;
};

TEST_F(BusyDayTest, EveryWorkplaceIsShownWithItsHours) {
    TMainGridView* hod = win_->HourGrid();
    ASSERT_EQ(hod->objectName(), "dwgHod");
    ASSERT_EQ(win_->SumGrid()->objectName(), "dwgSum");
    TMainGridModel* m = hod->GridModel();
    ASSERT_EQ(m->rowCount(), 8);
    // Rows are matched to the truth by the name in the header, so the grid may sort the workplaces
    // in its own order. A name the generator did not write stops the test.
    for (int r = 0; r < m->rowCount(); ++r) {
        const AnsiString name = plat::WideToAnsi(m->headerData(r, Qt::Vertical, Qt::DisplayRole).toString());
        const daylog::TWorkplaceTruth* w = nullptr;
        for (const auto& t : truth_.workplaces)
            if (t.name == name) w = &t;
        ASSERT_NE(w, nullptr) << name;
        double pieces = 0;
        for (int h = 0; h < 24; ++h) {
            const double c = m->data(m->index(r, h), TMainGridModel::CountRole).toDouble();
            // A cell without a positive count adds nothing and is compared as 0, so an empty hour
            // matches a truth of 0 pieces. The counts are compared exactly, without a tolerance.
            if (c > 0) pieces += c;
            EXPECT_EQ(c > 0 ? c : 0.0, w->piecesPerHour[static_cast<size_t>(h)]) << name << " hour " << h;
        }
        EXPECT_EQ(pieces, w->pieces) << name;
        // The sum grid is read at the same row number r, so both grids must keep their workplaces
        // in the same order; its column 0 must equal the pieces of the whole day.
        EXPECT_EQ(win_->SumGrid()->GridModel()->data(win_->SumGrid()->GridModel()->index(r, 0),
                                                     TMainGridModel::CountRole)
                      .toDouble(),
                  w->pieces);
    }
    EXPECT_EQ(child<QLineEdit>("edtOd")->text(), "0:00");
    EXPECT_EQ(child<QLineEdit>("edtDo")->text(), "23:59");
    EXPECT_EQ(child<QLineEdit>("edtDatum")->text(), "15.3.2024");
    testsupport::SaveShot(*win_, "tarvex-main-day");
}

TEST_F(BusyDayTest, TheBottomPanelMovesThePeriodAndTheOnLineMode) {
    // At 15:40 the current shift starts at minute 480, shown as 8:00, and its last minute counts
    // in, hence 16:59 and not 17:00.
    click("btnActual");
    tick();
    EXPECT_EQ(OnLineMode, 1);
    EXPECT_TRUE(child<QRadioButton>("rbOnLine")->isChecked());
    EXPECT_EQ(child<QLabel>("lbl14")->text(), QString::fromUtf8("po směnách"));
    EXPECT_EQ(SelMinFrom, 8 * 60) << "15:40 lies in shift 2 of the default shifts";
    EXPECT_EQ(child<QLineEdit>("edtOd")->text(), "8:00");
    EXPECT_EQ(child<QLineEdit>("edtDo")->text(), "16:59");
    testsupport::SaveShot(*win_, "tarvex-main-shift");

    click("rbOffLine");
    EXPECT_EQ(OnLineMode, 0);
    click("btnDnes");
    EXPECT_EQ(OnLineMode, 2);
    EXPECT_EQ(child<QLabel>("lbl14")->text(), QString::fromUtf8("po dnech"));
    // One hour back from the whole day gives offset -1 and a start of -60 minutes from midnight,
    // which the field shows as 23:00.
    click("btnHoDec");
    tick();
    EXPECT_EQ(SelHourOfset, -1);
    EXPECT_EQ(SelMinFrom, -60);
    EXPECT_EQ(HourHeaderOf(1).Date, "14.3.2024") << "the first hour is the day before's";
    EXPECT_EQ(child<QLineEdit>("edtOd")->text(), "23:00");
    // Two steps lead from offset -1 over 0 to 1. The end is then minute 24 * 60 + 59 = 1499, which
    // is 0:59 of the next day.
    click("btnHoInc");
    click("btnHoInc");
    tick();
    EXPECT_EQ(SelHourOfset, 1);
    EXPECT_EQ(SelMinTo, 24 * 60 + 59);
    click("btnDecDay");
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd") << "no older day";
}

TEST_F(MainWindowTest, ANewInstallationAsksWhereTheDataAreAndShowsAnEmptyGrid) {
    // The answer has to be in place before open(), since the dialog comes up inside that call and
    // open() goes on only after btnClose is clicked.
    testsupport::OnModal<TfMonCorePath> dialog([](TfMonCorePath& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("edtCmdLiToCore")->text(), "http://127.0.0.1:8181/");
        EXPECT_TRUE(d.findChild<QRadioButton*>("rbCliMonReadFi")->isChecked());
        EXPECT_FALSE(d.findChild<QPushButton*>("btnSave")->isEnabled());
        testsupport::SaveShot(d, "tarvex-data-location");
        d.findChild<QPushButton*>("btnClose")->click();
    });
    ASSERT_TRUE(open());
    EXPECT_EQ(dialog.met, 1) << "the data location dialog of a first run";
    tick();
    EXPECT_EQ(win_->HourGrid()->GridModel()->rowCount(), 1) << "one empty row";
    // The texts are set by hand for the picture; no log of that name is written in this test.
    win_->StartWindow().Texts("Initialize ...", QString::fromUtf8("Čtení souboru Log240315.tvkd ..."));
    win_->StartWindow().ShowCentred();
    testsupport::SaveShot(win_->StartWindow(), "tarvex-start");
    testsupport::SaveShot(*win_, "tarvex-main-empty");
}

}  // namespace
