// The main grids without widgets: row heights, hour headers around the selected day, the shift
// routines, the period texts, group texts, the band texts, and the fixed cells drawn on a
// QImage at the places the rules give.
#include "common/uTvgGlob.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uMainGrids.h"
#include "reporting/views/uPeriod.h"
#include "reporting/views/uTarvexIni.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

using testsupport::cp;

namespace {

class GridsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DayModelReset();
        saved_ = DaySet;
        DaySet = TDaySettings();
    }
    void TearDown() override {
        DayModelReset();
        DaySet = saved_;
    }
    // A shown row of a workplace.
    static TTvk_E_valDayRec& row(const char* name) {
        TTvk_E_valDayRec e;
        e.E_TvkName = name;
        aTvk_Eval.push_back(e);
        aTvk_RowNdx.push_back(static_cast<int32_t>(aTvk_Eval.size() - 1));
        return aTvk_Eval.back();
    }
    static TTvk_H_ourSumRec& hour(int h, const char* name) {
        TTvk_H_ourSumRec r;
        r.H_TvkName = name;
        r.H_AnyLogLi = true;
        aTvk_Hod[h].push_back(r);
        return aTvk_Hod[h].back();
    }
    void shifts(int f1, int t1, int f2, int t2, int f3, int t3) {
        DaySet.Shift1From = f1, DaySet.Shift1To = t1, DaySet.Shift2From = f2, DaySet.Shift2To = t2;
        DaySet.Shift3From = f3, DaySet.Shift3To = t3;
    }
    TDaySettings saved_;
};

TEST_F(GridsTest, RowsGrowByTheirBands) {
    EXPECT_EQ(MainGridRowHeights(), (std::vector<int>{44, 44})) << "no workplace: the header and one empty row";
    row("A").E_Note = true;
    TTvk_E_valDayRec& b = row("B");
    b.E_Note = b.E_ActToMain = true;
    row("C").E_DbToMain = true;
    TTvk_E_valDayRec& d = row("D");
    d.E_DbToMain = d.E_Note = true;
    aTvk_RowNdx.push_back(99);  // an entry that names no row
    EXPECT_EQ(MainGridRowHeights(), (std::vector<int>{44, 56, 68, 56, 56, 44}));
}

TEST_F(GridsTest, HourHeadersAroundTheSelectedDay) {
    SelHourOfset = -2;
    PrevDayFiName = "Log240314.tvkd";
    const THourHeader before = HourHeaderOf(1);
    EXPECT_EQ(before.Hour, " 22:00 ");
    EXPECT_EQ(before.Date, "14.3.2024");
    EXPECT_EQ(HourHeaderOf(3).Hour, " 0:00 ");
    EXPECT_TRUE(HourHeaderOf(3).Date.isEmpty());
    EXPECT_TRUE(HourHeaderOf(3).ShiftStart) << "shift 1 starts at 0:00";
    EXPECT_FALSE(HourHeaderOf(4).ShiftStart);
}

TEST_F(GridsTest, TheShiftOfTheWindowAndOfAnHour) {
    struct Case {
        int shifts[6];
        int from, to, shift;
    };
    const Case cases[] = {
        {{6, 13, 14, 21, 22, 5}, 360, 839, 1},
        {{6, 13, 14, 21, 22, 5}, 360, 900, -1},
        {{6, 13, 14, 21, 22, 5}, 1320, 1799, 3},
        {{6, 13, 14, 21, 22, 5}, 840, 1319, 2},
        {{0, 7, 8, 16, 17, 23}, 1020, 1439, 3},
        {{0, 11, 12, 23, 24, 23}, 720, 1439, 2},
        {{0, 11, 12, 23, 24, 23}, 1440, 1500, -1},
    };
    for (const Case& c : cases) {
        shifts(c.shifts[0], c.shifts[1], c.shifts[2], c.shifts[3], c.shifts[4], c.shifts[5]);
        SelMinFrom = c.from, SelMinTo = c.to;
        EXPECT_EQ(MinOdDoShiftNo(), c.shift) << c.from << ".." << c.to;
    }
    shifts(6, 13, 14, 21, 22, 5);
    EXPECT_EQ(HodToShiftNo(3), 3) << "before shift 1";
    EXPECT_EQ(HodToShiftNo(6), 1);
    EXPECT_EQ(HodToShiftNo(21), 2);
    EXPECT_EQ(HodToShiftNo(23), 3) << "the night shift from its first hour on";
    shifts(0, 7, 8, 16, 17, 23);
    for (int h = 0; h < 24; ++h) EXPECT_NE(HodToShiftNo(h), -1) << h;
    shifts(6, 13, 14, 20, 22, 23);
    EXPECT_EQ(HodToShiftNo(21), -1);
}

TEST_F(GridsTest, PeriodTextsMarkTimesOfTheDayBeforeAndAfter) {
    SelMinFrom = -120, SelMinTo = 1439;
    TOdDoTexts t = OdDoTexts();
    EXPECT_EQ(t.Od, "22:00");
    EXPECT_TRUE(t.OdGrey);
    EXPECT_EQ(t.Do, "23:59");
    EXPECT_FALSE(t.DoGrey);
    EXPECT_EQ(t.Lbl4x, "od  -2:00  do  23:59");
    EXPECT_TRUE(t.Lbl1xVisible);
    EXPECT_EQ(t.Lbl1x, "od  22:00  do  23:59");
    SelMinFrom = 360, SelMinTo = 1500;
    t = OdDoTexts();
    EXPECT_EQ(t.Do, "1:00");
    EXPECT_TRUE(t.DoGrey);
    SelMinTo = 839;
    EXPECT_FALSE(OdDoTexts().Lbl1xVisible);
}

TEST_F(GridsTest, GroupTextsAndBands) {
    TTvk_S_etDayRec s;
    s.S_TvkName = "A";
    aTvk_Set.push_back(s);
    LoadGlobTexts();
    EXPECT_EQ(SetGroupsText(0, ""), QString::fromUtf8("Nezařazené"));
    aTvk_Set[0].S_GroupsNames = {"Lisovna", "Noc"};
    EXPECT_EQ(SetGroupsText(0, "Lisovna"), "Lisovna,Noc");

    row("A");
    TTvk_H_ourSumRec& r = hour(7, "A");
    r.H_NoteList = {{cp("první"), ""}, {cp("druhá"), ""}, {cp("třetí"), ""}};
    r.H_ActBarList = {{1, cp("Seřízení"), "", "Begin", 1, -1},
                      {2, cp("Výroba"), "", "Begin", 1, -1},
                      {3, cp("Seřízení"), "", "End", 1, -1}};
    THodBand band = HodBandOf(1, 8);
    EXPECT_EQ(band.Note, QString::fromUtf8("třetí"));
    EXPECT_EQ(band.NoteCount, "|+2");
    EXPECT_TRUE(band.Activities.isEmpty()) << "activity names only with ActToMain";
    DaySet.ActToMain = true;
    EXPECT_EQ(HodBandOf(1, 8).Activities, QString::fromUtf8("Seřízení,Výroba,"))
        << "each name once, the trailing comma kept";
    EXPECT_TRUE(HodBandOf(1, 9).Note.isEmpty()) << "no record in the hour";
}

TEST_F(GridsTest, FixedCellsAreDrawnWhereTheRulesSay) {
    QImage img(300, 70, QImage::Format_RGB32);
    img.fill(Qt::white);
    row("Lis 1");
    TTvk_Q_State q;
    q.Q_TvkName = "Lis 1";
    q.Q_In2State = 1;
    q.Q_In1Cnt = 12;
    aTvk_QStt.push_back(q);
    aTvk_Eval[0].E_Note = true;
    hour(7, "Lis 1").H_NoteList = {{cp("vadný nástroj"), ""}};
    {
        QPainter p(&img);
        DrawHodGridCell(p, 0, 0, QRect(0, 0, 155, 44));
        DrawHodGridCell(p, 0, 1, QRect(0, 0, 155, 56));
        DrawHodGridCell(p, 9, 1, QRect(160, 0, 65, 56));  // an hour without a note
    }
    EXPECT_EQ(img.pixelColor(2, 2), QColor(226, 226, 250));
    EXPECT_EQ(img.pixelColor(20, 56 - 8), QColor(0, 143, 0)) << "the working machine's line under its name";
    EXPECT_EQ(img.pixelColor(190, 50), QColor(240, 240, 240)) << "the note band";
    EXPECT_EQ(img.pixelColor(170, 55), QColor(Qt::black)) << "the band's lower frame";
    EXPECT_EQ(img.pixelColor(160 + 64, 50), QColor(192, 192, 192)) << "the band's right frame";
    EXPECT_EQ(img.pixelColor(190, 43), QColor(128, 128, 128)) << "the band's upper frame";
    EXPECT_EQ(HodBandOf(1, 8).Note, QString::fromUtf8("vadný nástroj"));
    EXPECT_EQ(NameCellOf(1).Rate, QString::fromUtf8("okamž.r. 12 ks/min"));

    aTvk_QStt[0].Q_In2State = 0;
    QPainter p(&img);
    DrawHodGridCell(p, 0, 1, QRect(0, 0, 155, 56));
    p.end();
    EXPECT_EQ(img.pixelColor(20, 56 - 8), QColor(231, 120, 68)) << "a standing machine";
}

}  // namespace
