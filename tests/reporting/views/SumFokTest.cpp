// The summary detail and the properties of a workplace on hand-made evaluations: targets and
// shares of one shift, rates, the texts of a window that is no shift, alarms, and the device and
// evaluation pages of the properties.
#include "common/uTvgGlob.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uSumFok.h"
#include "tests/reporting/views/CellTestSupport.h"

namespace {

// Puts evaluation, hour and settings records for one workplace into the global lists, sets the
// minute window and compares the texts that SumFokFill or PracFokFill make for its row. The window
// decides whether a shift and its target apply, the hour record supplies that target, and the
// evaluation supplies the amounts measured against it. The records are reached by reference, so a
// test can change one value and fill again to see its effect alone.
class SumFokTest : public celltest::CellTest {
protected:
    void SetUp() override {
        CellTest::SetUp();
        lstDayList1.Items = {"Log240315.tvkd"};
        lstDayList1.ItemIndex = 0;
        SelDayFiName = "Log240315.tvkd";
        row_ = showRow("Lis 1");
    }
    void TearDown() override {
        // The day list is global, so the entry made in SetUp must not reach the next test.
        lstDayList1 = TDayList{};
        CellTest::TearDown();
    }
    // Shift 2 (8:00..16:59) with an own evaluation.
    TTvk_H_ourSumRec& ownShift(bool counts, int target) {
        // The end minute 1019 is part of the window, which makes it 9:00 long.
        FtrMinFrom = 8 * 60, FtrMinTo = 17 * 60 - 1;
        TTvk_H_ourSumRec& r = hour(8, "Lis 1");
        // The target sits at index 2, the number of the shift. H_MinOrCycl chooses between a
        // target in counts (true) and one in minutes (false).
        r.H_ColorSw = 1, r.H_MinOrCycl = counts, r.H_Shift100perc = {0, 480, target, 480}, r.H_ShiftRedPerc = 50;
        return r;
    }
    TSumFokTexts fill() {
        // A new object for each fill, so a text left from an earlier call cannot pass for a new
        // one.
        TSumFokTexts t;
        EXPECT_TRUE(SumFokFill(row_, t));
        return t;
    }
    int row_ = 0;
};

TEST_F(SumFokTest, ACountTargetOfOneShift) {
    ownShift(true, 400);
    TTvk_E_valDayRec& e = evalOf(row_);
    e.E_In1CntSumR = 300, e.E_In2StatSum = 240, e.E_InXConOkSum = 480;
    const TSumFokTexts t = fill();
    EXPECT_EQ(t.lbl10a, "15.3.2024 8:00");
    EXPECT_EQ(t.lbl10b, "15.3.2024 16:59");
    EXPECT_EQ(t.lbl10c, "9:00");
    EXPECT_EQ(t.lbl10d, "8:00");
    EXPECT_EQ(t.lbl13a, "400");
    EXPECT_EQ(t.lbl13e, "75% z 400");
    EXPECT_EQ(t.lbl14a, "---") << "judged by counts, no time target";
    // Over the 9 hour window 300 pieces give 33.33 an hour, 0.556 a minute and 0.00926 a second;
    // over the 240 worked minutes they give 75, 1.25 and 0.02083.
    EXPECT_EQ(QStringList({t.lbl13c, t.lbl13d, t.lbl13h}), QStringList({"33,33", "0,556", "0,00926"}));
    EXPECT_EQ(QStringList({t.lbl13f, t.lbl13g, t.lbl13i}), QStringList({"75,00", "1,250", "0,02083"}));
    // 240 of 480 monitored minutes are 50 %, or 30 minutes in an hour. The red limit below is 50 %
    // of the target: 200 of 400.
    EXPECT_EQ(QStringList({t.lbl14b, t.lbl14c, t.lbl14d}), QStringList({"4:00", "30", "50%"}));
    EXPECT_EQ(t.lbl15b, QString::fromUtf8("Počet výrobků nebo cyklů ve směně"));
    EXPECT_EQ(t.lbl16, QString::fromUtf8("Pod 200 cyků za směnu (50%)"));
    EXPECT_EQ(t.lbl17, "2");
}

TEST_F(SumFokTest, ATimeTargetAndTargetsOfZero) {
    TTvk_H_ourSumRec& r = ownShift(false, 480);
    evalOf(row_).E_In2StatSum = 360;
    TSumFokTexts t = fill();
    EXPECT_EQ(t.lbl14a, "8:00");
    EXPECT_EQ(t.lbl14e, QString::fromUtf8("75% z 8:00 hod:min"));
    EXPECT_EQ(t.lbl16, QString::fromUtf8("Pod 4:00 hod:min za směnu (50%)"));
    // r is the stored record itself, so the zero reaches the next fill.
    r.H_Shift100perc[2] = 0;
    t = fill();
    EXPECT_EQ(t.lbl14e, "---") << "no division by a zero target";
    r.H_MinOrCycl = true;
    EXPECT_EQ(fill().lbl13e, "---");
}

TEST_F(SumFokTest, AWindowThatIsNoShiftAndNothingMonitored) {
    // The whole day matches no single shift, so there is no target although the hour record has
    // its colouring switched on. With no monitored minutes the shares and rates have no divisor
    // and show dashes.
    FtrMinFrom = 0, FtrMinTo = 1439;
    hour(8, "Lis 1").H_ColorSw = 1;
    const TSumFokTexts t = fill();
    EXPECT_EQ(t.lbl13a, "---");
    EXPECT_TRUE(t.lbl13e.isEmpty());
    EXPECT_EQ(t.lbl17, QString::fromUtf8("Vybraný časový úsek nepřísluší ke směně"));
    EXPECT_EQ(t.lbl16, QString::fromUtf8("Lze určit po vybrání směny"));
    EXPECT_EQ(QStringList({t.lbl14c, t.lbl14d, t.lbl13f}), QStringList({"---", "---", "---"}));
    EXPECT_EQ(t.lbl18bx, QString::fromUtf8("Nebyl vyvolán žádný alarm"));
    EXPECT_EQ(t.UnitHod, "??? /hod");
}

TEST_F(SumFokTest, PercentagesRoundHalvesToEven) {
    FtrMinFrom = 0, FtrMinTo = 1439;
    TTvk_E_valDayRec& e = evalOf(row_);
    // 1 of 8 minutes. Rounding halves up would give 13 %, cutting off would give 7 minutes;
    // rounding to even gives 12 and 8.
    e.E_InXConOkSum = 8, e.E_In2StatSum = 1;  // 12.5 %, 7.5 minutes an hour
    EXPECT_EQ(fill().lbl14d, "12%");
    EXPECT_EQ(fill().lbl14c, "8");
    e.E_In3AlarmCnt = 2, e.E_In3AlarmStt = 1, e.E_In3AlarmTime = {14, 5};
    EXPECT_EQ(fill().lbl18a, "2/1");
    EXPECT_EQ(fill().lbl18bx, QString::fromUtf8("14 hod. 5 min."));
}

TEST_F(SumFokTest, PropertiesOfTheDeviceAndItsEvaluation) {
    struct Case {
        int conMode, apiMode, productId, port;
        const char *ip, *lbl1, *lbl48, *lbl45;
    };
    HttpPort = 8181;
    const Case cases[] = {
        {0, 0, 683, 10001, "10.0.0.5", "10.0.0.5", "TarvoPlus", "683/77"},
        {0, 0, 999, 8181, "10.0.0.300", "10.0.0.300 - režim DEMO", "TarvexSWI", "999/77"},
        {0, 0, 999, 8080, "", "", "Nezjištěno", "999/77"},
        {2, 1, 0, 8080, "10.0.0.5", "10.0.0.5", "Sběrné", "-"},
        {1, 0, 0, 8080, "10.0.0.5", "10.0.0.5", "TarvexSWI", "-"},
    };
    for (const Case& c : cases) {
        // Leaves one settings record per round, so the row cannot pick up the previous case.
        aTvk_Set.clear();
        TTvk_S_etDayRec& s = settings("Lis 1");
        s.S_ConMode = c.conMode, s.S_ApiMode = c.apiMode, s.S_ProductID = c.productId, s.S_SerialNo = 77;
        s.S_EthPortx = c.port, s.S_IpAdresa = c.ip;
        TPracFokTexts t;
        ASSERT_TRUE(PracFokFill(row_, t));
        SCOPED_TRACE(c.lbl48);
        EXPECT_EQ(t.RealPage, 0);
        EXPECT_EQ(t.lbl1, QString::fromUtf8(c.lbl1));
        EXPECT_EQ(t.lbl48, QString::fromUtf8(c.lbl48));
        EXPECT_EQ(t.lbl45, c.lbl45);
    }
    // The last case's record is reused; the reference holds until the list is cleared below.
    TTvk_S_etDayRec& s = aTvk_Set.back();
    // Targets and red limits are indexed by shift: 480 minutes for shift 1 are 8:00, 450 for shift
    // 2 are 7:30, and the limit of shift 2 is 25.
    s.S_ColorSw = 1, s.S_MinOrCyclx = false, s.S_Shift100perc = {0, 480, 450, 0}, s.S_WrShiftNo = {0, 30, 25, 0};
    s.S_ShiftCrosSw = true, s.S_ShiftCrosPerc = 10;
    TPracFokTexts t;
    PracFokFill(row_, t);
    EXPECT_EQ(t.EvalPage, 1);
    EXPECT_EQ(t.lbl16, "480 minut (8:00 hod:min)");
    EXPECT_EQ(t.lbl19, "450 minut (7:30 hod:min)");
    EXPECT_EQ(t.lbl25, "pod 25 minut ");
    EXPECT_EQ(t.lbl63, QString::fromUtf8("rozmezí 10 %"));
    // A name here switches to the page that shows the real workplace behind a virtual one.
    s.S_IfVirtThenRealA = "Lis 2";
    PracFokFill(row_, t);
    EXPECT_EQ(t.RealPage, 1);
    EXPECT_EQ(t.lbl54, "Lis 2");
    aTvk_Set.clear();
    // Without settings the fill still names the workplace, which it takes from the row.
    PracFokFill(row_, t);
    EXPECT_FALSE(t.HasSettings);
    EXPECT_EQ(t.lbl11, "Lis 1");
}

}  // namespace
