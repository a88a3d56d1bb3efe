// The workplace dialog: its calculators, device-number check, conversions and "Ok" checks
// without widgets, then the dialog itself opened from the main window (add, edit, refusal,
// "Storno") with a screenshot.
#include "configuration/app/ufUnitSettings.h"
#include "configuration/uSetOptions.h"
#include "configuration/uUnitSettings.h"
#include "tests/configuration/app/DialogTestSupport.h"

#include "platform/FormatSettings.h"
#include "tests/support/Utf8Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

using settest::Child;
using settest::OnModal;

namespace {


// Builds a checked workplace with just name and group filled in, leaving the record's own defaults
// elsewhere. AnU8 carries the Czech letters of the literals into the stored strings.
TSetNode<TvstTVKonRec> unit(const char* name, const char* group = "Lisovna") {
    TSetNode<TvstTVKonRec> n;
    n.Checked = true;
    n.R.TvkName = AnU8(name);
    n.R.PvGroup = AnU8(group);
    return n;
}

// A workplace whose every field differs from the defaults of a new one.
TSetNode<TvstTVKonRec> fullUnit() {
    // Starts from unit() and then overrides, so Checked has to be turned off again here: a new
    // workplace is checked, and a round trip that lost the flag would otherwise go unnoticed.
    TSetNode<TvstTVKonRec> n = unit("Frézka", "Obrobna");
    TvstTVKonRec& r = n.R;
    n.Checked = false;
    r.TvkCode = "F1";
    r.ConMode = 2;
    r.MacAddr = "00-11-22-33-44-55";
    r.IpAdr = "10.0.0.7";
    r.IpPort = 4000;
    r.ProductID = 12;
    r.SerialNo = 345;
    r.ExtBarStrSw = true;
    r.ExtBarIpAdr = "10.0.0.8";
    r.ExtBarPort = 4001;
    r.ApiMode = 1;
    r.AutoEndIgnor = true;
    r.HodColorSw = true;
    r.MinOrCycl = true;
    // The record's shift arrays are indexed by shift number 1 to 3 and element 0 stays 0. The
    // dialog state's arrays start at 0 instead, so shift 2 is element 2 here and element 1 there.
    r.HodShiftNo = {0, 11, 22, 33};
    r.HodSpdShow = true;
    r.ShiftRedPerc = 60;
    r.ShiftCrosSw = true;
    r.ShiftCrosPerc = 15;
    r.Shift100perc = {0, 100, 200, 300};
    r.In1ifIn2on = true;
    r.In1multi = 2.5;
    r.In1unit = "kg";
    r.In1PerMinShow = r.In1OnOff = r.In1OnAs1p = r.AutoNotifyOff = r.SaveAutoNotify2 = true;
    r.No012WorkMode = 2;
    // Both input modes are 2 because a stored 0 comes back from the dialog as 1; with 0 or 1 here
    // a lost value could look like a kept one.
    r.In1WorkMode = 2;
    r.In1WorkDelOff = 3;
    r.In1WorkCntOff = 0.5;
    r.In1WorkCntOn = 4.25;
    r.In2WorkMode = 2;
    r.In2WorkDelOff = 4;
    r.In2WorkCntOff = 5;
    r.In2WorkCntOn = 6;
    r.AlarmShow = false;
    r.AlarmHide = true;
    r.AlarmStr = AnU8("Porucha!");
    r.AlarmMode = true;
    r.SaveAutoNotify3 = true;
    // The limits all differ, so a swap of low and high or of two channels breaks the comparison of
    // records.
    r.ADLoHi = {TLoHi{}, TLoHi{100, 200}, TLoHi{300, 400}, TLoHi{500, 600}};
    r.NotePreSet = {"jedna", "dva"};
    return n;
}

// Four workplaces built anew for each test. The tests address them by row: row 1 is the one edited
// under its own name, row 3 the one with every field filled.
class UnitLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The second group repeats the first in capitals, which lets the group list show that it
        // ignores letter case.
        d.Units = {unit("Lis 1", "Lisovna"), unit("Pís", "LISOVNA"), unit("Vrtačka", "Vrtárna"), fullUnit()};
    }
    TSetData d;
};

}  // namespace

// The minimum is the target times the threshold percentage with the fraction cut off: 545 at 33 %
// is 179.85, shown as 179, or 2:59 as time. Targets counted in cycles get no time, as they are not
// minutes.
TEST(UnitCalculators, ShiftSummaryAndThreshold) {
    struct Case {
        const char* target;
        const char* threshold;
        bool cycles;
        const char* time;
        const char* minimum;
    } cases[] = {
        {"480", "50", false, "(8:00)", "240 (4:00)"},
        {"1000", "40", true, "", "400"},
        {"480", "0", false, "(8:00)", "240 (4:00)"},    // outside 1..100: 50
        {"480", "150", false, "(8:00)", "240 (4:00)"},  // likewise
        {"abc", "75", false, "(8:00)", "360 (6:00)"},   // no number: 480
        {"545", "33", false, "(9:05)", "179 (2:59)"},
    };
    for (const Case& c : cases) {
        // The threshold text passes through ShiftEdtPerc first, which is what turns "0" and "150"
        // into 50 before the summary is calculated.
        const TShiftSummary s = ShiftSummary(c.target, ShiftEdtPerc(c.threshold), c.cycles);
        EXPECT_EQ(s.time, c.time) << c.target << " " << c.threshold;
        EXPECT_EQ(s.minimum, c.minimum) << c.target << " " << c.threshold;
    }
    EXPECT_EQ(RedThresholdEcho("50"), "(50%)");
}

TEST(UnitCalculators, PerHourAndPerShiftButtons) {
    // Shifts of 8, 8 and 0 hours: the per-hour button leaves the third box alone.
    const std::array<int, 3> lengths{8, 8, 0};
    // Per hour is the shift target times the threshold divided by the hours: 480 x 50 % / 8 = 30.
    // A shift of 0 hours cannot be divided by, hence the untouched "3".
    const auto perHour = PerHourFromShift({"1", "2", "3"}, {"480", "x", "420"}, lengths, 50);
    EXPECT_EQ(perHour, (std::array<QString, 3>{"30", "30", "3"}));  // "x": 8 h x 60 min
    // The reverse calculation divides by the threshold: 30 x 8 / 40 % = 600 and 30 x 10 / 40 % =
    // 750. Here a shift of 0 hours does overwrite its box, with "0".
    const auto perShift = ShiftFromPerHour({"30", "q", "30"}, {8, 10, 0}, 40);
    EXPECT_EQ(perShift, (std::array<QString, 3>{"600", "750", "0"}));  // "q": 30 per hour
}

TEST(UnitCalculators, DeviceNumbers) {
    struct Case {
        const char* box;
        // -1 stands for a number that was not found in the text, so "15" gives a product without a
        // serial number.
        int product, serial;
        const char* label;
    } cases[] = {
        {"12/34", 12, 34, "OK (S/N = 12/34)"},
        {"70000/1", 70000, 1, "neplatné S/N (70000/1)"},
        {"0/65535", 0, 65535, "neplatné S/N (0/65535)"},
        {"S/N 7-8x", 7, 8, "OK (S/N = 7/8)"},
        {"x", -1, -1, "nelze použít jako S/N"},
        {"15", 15, -1, "nelze použít jako S/N"},
        {"99999999999/2", INT_MAX, 2, "neplatné S/N (2147483647/2)"},
    };
    // Reading and judging are separate: StrToIntPair returns whatever digits it finds, taking
    // other characters as separators (the dash in "7-8x" is no minus) and stopping at INT_MAX,
    // while SnLabel refuses a pair with a 0 or with a number above 65535.
    for (const Case& c : cases) {
        EXPECT_EQ(StrToIntPair(U(c.box)), std::make_pair(c.product, c.serial)) << c.box;
        EXPECT_EQ(SnLabel(U(c.box)), U(c.label)) << c.box;
    }
    // The way back, from stored numbers to the box and its label. A 0 in the pair shows as "?/?"
    // and a -1 as "-/-", so neither appears in the box as a usable number; the label tells the two
    // apart.
    EXPECT_EQ(SnBoxAndLabel(5, 0), std::make_pair(QString("?/?"), U("5/0 neplatné číslo")));
    EXPECT_EQ(SnBoxAndLabel(-1, 3), std::make_pair(QString("-/-"), U("nebylo nic zadáno ani načteno")));
    EXPECT_EQ(SnBoxAndLabel(5, 7), std::make_pair(QString("5/7"), QString()));
}

TEST(UnitCalculators, WarningsOfDecimalsAndInputs) {
    // The default format settings are shared by the whole process, so they are kept here and put
    // back below; otherwise the decimal point set here would leak into other tests.
    const plat::FormatSettings saved = plat::DefaultFormatSettings();
    plat::FormatSettings fs = saved;
    fs.DecimalSeparator = '.';
    plat::SetDefaultFormatSettings(fs);
    // A comma passes even though the decimal separator is a point. Negative numbers, a second
    // comma and "inf" are warned about.
    EXPECT_FALSE(DecimalWarning("3,5"));
    EXPECT_FALSE(DecimalWarning("0"));
    EXPECT_TRUE(DecimalWarning("-1"));
    EXPECT_TRUE(DecimalWarning("1,2,3"));
    EXPECT_TRUE(DecimalWarning("inf"));
    // Reached even when a check above fails, because EXPECT does not leave the test as ASSERT
    // would.
    plat::SetDefaultFormatSettings(saved);

    // With the first argument false no label shows, whatever the other two say.
    const TInputWarnings none = InputWarnings(false, true, true);
    EXPECT_FALSE(none.lbl102 || none.lbl103 || none.lbl104 || none.lbl105 || none.lbl106);
    const TInputWarnings two = InputWarnings(true, true, false);
    EXPECT_TRUE(two.lbl102 && two.lbl106 && two.lbl104);
    EXPECT_FALSE(two.lbl103 || two.lbl105);
}

// The collector's rule of what it cannot connect to, for the connection chosen.
TEST(UnitCalculators, AddressNote) {
    struct Case {
        int conMode, apiMode;
        // Connection 0 is judged by the ipSpi and portSpi texts and connection 2 by ipApi. The "0"
        // in portSpi under connections 1 and 2 shows that a bad port left on another connection's
        // page causes no note.
        const char *ipSpi, *portSpi, *ipApi;
        bool ipSaid, portSaid;
    } cases[] = {
        {0, 0, "192.168.1.20", "10001", "", false, false},
        {0, 0, "", "10001", "", false, false},  // found by its MAC address
        {0, 0, "192.168.1", "10001", "", true, false},
        {0, 0, "192.168.1.20", "0", "", false, true},
        {0, 0, "192.168.1.20", "x", "", false, true},
        {1, 0, "plc", "0", "", false, false},  // Http Get: no address, its own port
        {2, 0, "", "0", "plc.local", true, false},
        {2, 2, "", "", "plc.local", false, false},  // a mobile workplace has no connection
    };
    for (const Case& c : cases) {
        TUnitDlgState s;
        s.cbbConMode = c.conMode;
        s.apiMode = c.apiMode;
        s.eIpAddrSpi = c.ipSpi;
        s.eIpPortSpi = c.portSpi;
        s.eIpAddrApi = c.ipApi;
        const QString note = UnitAddressNote(s);
        // Both parts of the note are checked in every case, so a complaint about the wrong field
        // fails as well as a missing one.
        EXPECT_EQ(note.contains(U("IP adresa")), c.ipSaid) << note.toStdString();
        EXPECT_EQ(note.contains(U("TCP port")), c.portSaid) << note.toStdString();
    }
}

TEST_F(UnitLogicTest, ListsOfTheDialog) {
    // Row 1 is "Pís", whose group "LISOVNA" merges into "Lisovna", the spelling met first.
    const TUnitDlgState s = UnitDialogFromNode(d, 1);
    // Groups once each, letter case ignored, then the unassigned group.
    EXPECT_EQ(s.cbbGroupItems, (QStringList{"Lisovna", U("Vrtárna"), "Obrobna", L_Nezarazene}));
    // The names to check against leave out the edited workplace itself; a new one is checked
    // against all four.
    EXPECT_EQ(s.fNames, (QStringList{"Lis 1", U("Vrtačka"), U("Frézka")}));
    EXPECT_EQ(NewUnitDialog(d).fNames.size(), 4);
}

TEST_F(UnitLogicTest, OkChecks) {
    struct Case {
        const char* name;
        const char* group;
        int conMode;
        const char* port;  // of the chosen connection
        const char* perHour1;
        const char* refusal;  // part of the text; empty: accepted
    } cases[] = {
        {"Lis 3", "Lisovna", 0, "10001", "30", ""},
        {"", "", 0, "10001", "30", "Není zadán název.\nNení zadána skupina.\n"},
        {"lis 1", "Lisovna", 0, "10001", "30", "Název \"lis 1\" již existuje.\n"},
        {"PÍS", "Lisovna", 0, "10001", "30", "Název \"PÍS\" již existuje."},  // Czech letters too
        {"Lis[3]", "Lisovna", 0, "10001", "30", "Název nesmí obsahovat znaky"},
        {" Lis 3", "Lisovna", 0, "10001", "30", "mezerou"},
        {"Lis 3", "Lisovna", 1, "70000", "30", "TCP Port : 70000 - lze zadat jen 0 až 65535."},
        {"Lis 3", "Lisovna", 2, "-1", "30", "TCP Port : -1"},
        {"Lis 3", "Lisovna", 0, "abc", "30", ""},  // no number: the default port
        {"Lis 3", "Lisovna", 0, "10001", "65536", "směna 1 : 65536"},
    };
    for (const Case& c : cases) {
        // Each case begins with a complete new workplace and replaces just the tested fields, so a
        // refusal comes from the case and not from a default.
        TUnitDlgState s = NewUnitDialog(d);
        s.eName = U(c.name);
        s.cbbGroup = U(c.group);
        s.cbbConMode = c.conMode;
        // The ports of all three connections are made valid first, then the chosen one gets the
        // tested text; the refusal can thus come from the chosen connection alone.
        s.eIpPortSpi = s.eIpPortGet = s.eIpPortApi = "1";
        (c.conMode == 0 ? s.eIpPortSpi : c.conMode == 1 ? s.eIpPortGet : s.eIpPortApi) = c.port;
        s.eval.edtWrShiftNo[0] = c.perHour1;
        const QString refusal = UnitDialogRefusal(s);
        // Refusals are gathered into one text, a line for each fault, so a case looks for its part
        // and an accepted case must give an empty text.
        if (*c.refusal)
            EXPECT_TRUE(refusal.contains(U(c.refusal))) << c.name << ": " << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.isEmpty()) << c.name << ": " << refusal.toStdString();
    }
    // The workplace's own name is no clash when it is edited.
    EXPECT_TRUE(UnitDialogRefusal(UnitDialogFromNode(d, 1)).isEmpty());
}

TEST_F(UnitLogicTest, EditedWithoutChangesTheRecordStaysAsItWas) {
    for (int row = 0; row < 4; ++row) {
        // A copy, so that d still holds the original to compare with after the dialog state is
        // written into the node.
        TSetNode<TvstTVKonRec> node = d.Units[static_cast<size_t>(row)];
        UnitDialogToNode(UnitDialogFromNode(d, row), node);
        TSetNode<TvstTVKonRec> want = d.Units[static_cast<size_t>(row)];
        // Pressing "Ok" marks the record as changed even when nothing was edited.
        want.R.AnyChSave = true;
        if (row < 3) {
            want.R.In1WorkMode = want.R.In2WorkMode = 1;  // mode 0 shows as the first button
        }
        // Compares the whole node. Row 3 is the strong case: a field the dialog forgets to read or
        // write would come back as a default and differ.
        EXPECT_EQ(node, want) << row;
    }
}

TEST_F(UnitLogicTest, ConversionsOnOk) {
    // XML API (2) to HTTP get (1): the address stays, the port comes from the HTTP-get page.
    TSetNode<TvstTVKonRec> node = d.Units[3];
    TUnitDlgState s = UnitDialogFromNode(d, 3);
    s.cbbConMode = 1;
    // Typed on the pages of the other two connections, so neither may reach the record once
    // connection 1 is chosen.
    s.eIpAddrSpi = s.eIpAddrApi = "1.2.3.4";
    // No number, so the port falls back to 8181 rather than to the stored 4000.
    s.eIpPortGet = "abc";
    s.edtS_N = "abc";
    // Unlike the other unreadable boxes, a bad threshold does not keep the stored value: 60
    // becomes 50.
    s.eval.threshold = "x";
    s.edtIn1multi = "3,5";
    s.edtIn1WorkCntOff = "?";
    // Element 1 is shift 2, so the stored Shift100perc[2] must stay 200; likewise element 2 in the
    // next line leaves HodShiftNo[3] at 33.
    s.eval.edtSumShiftNo[1] = "";
    s.eval.edtWrShiftNo[2] = "zz";
    // The list is stored as it stands: the new order and the empty entry are both kept.
    s.lstNotePreSet = QStringList{"dva", "jedna", ""};
    UnitDialogToNode(s, node);
    EXPECT_EQ(node.R.ConMode, 1);
    EXPECT_EQ(node.R.IpAdr, "10.0.0.7");
    EXPECT_EQ(node.R.IpPort, 8181);
    EXPECT_EQ(node.R.ProductID, 12);  // "abc" is no device number: the old one stays
    EXPECT_EQ(node.R.SerialNo, 345);
    EXPECT_EQ(node.R.ShiftRedPerc, 50);
    EXPECT_DOUBLE_EQ(node.R.In1multi, 3.5);
    EXPECT_DOUBLE_EQ(node.R.In1WorkCntOff, 0.5);
    EXPECT_EQ(node.R.Shift100perc[2], 200);
    EXPECT_EQ(node.R.HodShiftNo[3], 33);
    EXPECT_EQ(node.R.NotePreSet, (std::vector<AnsiString>{"dva", "jedna", ""}));

    // A new workplace keeps the zero device numbers of a new record without a valid pair.
    TSetNode<TvstTVKonRec> fresh;
    TUnitDlgState n = NewUnitDialog(d);
    n.eName = "Nový";
    // A serial number of 0 makes the whole pair invalid, so the 5 is not taken either.
    n.edtS_N = "5/0";
    UnitDialogToNode(n, fresh);
    EXPECT_EQ(fresh.R.ProductID, 0);
    EXPECT_EQ(fresh.R.SerialNo, 0);
    EXPECT_TRUE(fresh.R.AlarmMode);
    EXPECT_EQ(fresh.R.PvGroup, An(L_Nezarazene));
    EXPECT_EQ(fresh.R.IpAdr, "192.168.1.254");
    EXPECT_EQ(fresh.R.IpPort, 10001);
    EXPECT_EQ(fresh.R.Shift100perc, (std::array<int32_t, 4>{0, 480, 540, 420}));
    EXPECT_TRUE(fresh.Checked);
}

// ---- The dialog in the main window ----

namespace {
class UnitDialogWindowTest : public settest::MainWindowFixture {};
}  // namespace

TEST_F(UnitDialogWindowTest, AddingARealWorkplace) {
    openDemo();
    // Has to exist before the click below that opens the dialog, since the steps inside run while
    // the dialog is open. The met count checked afterwards proves that they ran once.
    OnModal<TfUnitSettings> drive([&](TfUnitSettings& dlg) {
        EXPECT_EQ(Child<QLineEdit>(dlg, "eIpAddrSpi")->text(), "192.168.1.254");
        EXPECT_EQ(Child<QComboBox>(dlg, "cbbGroup")->currentText(), L_Nezarazene);
        EXPECT_EQ(Child<QLabel>(dlg, "lbl38")->text(), "(8:00)");
        EXPECT_EQ(Child<QLabel>(dlg, "lbl28")->text(), U("8 hodin"));
        EXPECT_EQ(Child<QLabel>(dlg, "lbl7")->text(), U("1 - od 00:00 do 07:59 hod:min"));
        EXPECT_FALSE(Child<QLabel>(dlg, "lbl104")->isVisible());

        // An address or port the collector cannot connect to is said as it is typed.
        QLabel* note = Child<QLabel>(dlg, "lblAdrNote");
        EXPECT_FALSE(note->isVisible());
        // A host name is no valid address here, and the note follows each change of text without
        // leaving the box.
        Child<QLineEdit>(dlg, "eIpAddrSpi")->setText("lis3.hala");
        Child<QLineEdit>(dlg, "eIpPortSpi")->setText("0");
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), U("IP adresa lis3.hala je neplatná: sběr dat spustí pracoviště v režimu DEMO "
                                  "(simulované zařízení)\nTCP port 0 je neplatný: sběr dat spustí pracoviště v režimu "
                                  "DEMO (simulované zařízení)"));
        settest::SaveShot(dlg, "kordel-unit-address");
        Child<QLineEdit>(dlg, "eIpAddrSpi")->setText("192.168.1.254");
        Child<QLineEdit>(dlg, "eIpPortSpi")->setText("10001");
        EXPECT_FALSE(note->isVisible());

        // A name the list has, in other letters: refused, the dialog stays.
        Child<QLineEdit>(dlg, "eName")->setText("LIS 1");
        // The first "Ok" is refused with a message and must leave the dialog open, because the
        // steps after it go on in the same dialog.
        dlg.OkButton()->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(prompt.texts().contains(U("Pozor!\n\nNázev \"LIS 1\" již existuje.")));

        Child<QLineEdit>(dlg, "eName")->setText("Lis 3");
        Child<QComboBox>(dlg, "cbbConMode")->setCurrentIndex(2);
        EXPECT_EQ(Child<QStackedWidget>(dlg, "pgc4")->currentIndex(), 2);
        Child<QRadioButton>(dlg, "rbPohyblive")->setChecked(true);
        EXPECT_FALSE(Child<QLineEdit>(dlg, "eIpAddrApi")->isEnabled());
        Child<QLineEdit>(dlg, "edtSumShiftNo1")->setText("600");
        // The label follows the typed target at the 50 % threshold of a new workplace: 600 x 50 %
        // = 300 minutes, or 5:00.
        EXPECT_EQ(Child<QLabel>(dlg, "lbl15")->text(), "300 (5:00)");
        Child<QLineEdit>(dlg, "edtS_N")->setText("12/34");
        EXPECT_EQ(Child<QLabel>(dlg, "lblS_N")->text(), "OK (S/N = 12/34)");
        // The blanks around the text are trimmed when it is added, as the stored list shows at the
        // end.
        Child<QLineEdit>(dlg, "edtNotePreSet")->setText("  Seřízení ");
        Child<QPushButton>(dlg, "btnAddNotePreSet")->click();
        Child<QTabWidget>(dlg, "pgc1")->setCurrentIndex(0);
        settest::SaveShot(dlg, "kordel-unit");
        dlg.OkButton()->click();
    });
    click("btnUnitsAdd");
    EXPECT_EQ(drive.met, 1);
    // ASSERT, because the next line reads element 4 and must not run on a shorter list.
    ASSERT_EQ(win->Model().D.Units.size(), 5u);
    const TSetNode<TvstTVKonRec>& n = win->Model().D.Units[4];
    EXPECT_EQ(n.R.TvkName, "Lis 3");
    EXPECT_TRUE(n.Checked);
    EXPECT_TRUE(n.R.AnyChSave);
    EXPECT_EQ(n.R.ConMode, 2);
    EXPECT_EQ(n.R.ApiMode, 2);
    EXPECT_EQ(n.R.IpAdr, "127.0.0.1");
    EXPECT_EQ(n.R.IpPort, 10101);
    EXPECT_EQ(n.R.Shift100perc[1], 600);
    EXPECT_EQ(n.R.ProductID, 12);
    EXPECT_EQ(n.R.NotePreSet, std::vector<AnsiString>{AnU8("Seřízení")});
    EXPECT_TRUE(win->Model().AreaChanged(2));
    EXPECT_EQ(Child<QLabel>(*win, "lbl81")->text(), "Celkem 5");
    // The list shows dashes for a mobile workplace instead of the stored 127.0.0.1.
    EXPECT_EQ(win->ListView(TSetList::Units)->model()->index(4, 2).data().toString(), " - . - . - . -");
}

TEST_F(UnitDialogWindowTest, StornoLeavesTheWorkplaceAsItWasAndOkTakesTheEdits) {
    openDemo();
    // An invalid pair is put straight into the model, since the dialog would not store one. It
    // must be there before the copy below is taken and the dialog opened.
    win->Model().D.Units[2].R.ProductID = 5;
    win->Model().D.Units[2].R.SerialNo = 0;
    const TSetData before = win->Model().D;
    QTreeView* units = win->ListView(TSetList::Units);
    // The edit command works on the current row, so row 2 is made current first.
    units->setCurrentIndex(units->model()->index(2, 0));

    OnModal<TfUnitSettings> cancel([&](TfUnitSettings& dlg) {
        EXPECT_EQ(Child<QLineEdit>(dlg, "eName")->text(), "Lis 2");
        EXPECT_EQ(Child<QComboBox>(dlg, "cbbGroup")->currentText(), "Lisovna");
        EXPECT_EQ(Child<QLineEdit>(dlg, "edtS_N")->text(), "?/?");
        EXPECT_EQ(Child<QLabel>(dlg, "lblS_N")->text(), U("5/0 neplatné číslo"));
        // Changes a line edit, an editable combo box, a check box and the note list, so that
        // "Storno" has edits of several kinds to throw away.
        Child<QLineEdit>(dlg, "eName")->setText("Jiný");
        Child<QComboBox>(dlg, "cbbGroup")->setEditText("Jinde");
        Child<QLineEdit>(dlg, "eIpPortSpi")->setText("1");
        Child<QCheckBox>(dlg, "cbActive")->setChecked(false);
        Child<QLineEdit>(dlg, "edtNotePreSet")->setText("x");
        Child<QPushButton>(dlg, "btnAddNotePreSet")->click();
        dlg.StornoButton()->click();
    });
    click("vstUnitsEdit");
    EXPECT_EQ(cancel.met, 1);
    // The whole data is compared, which also catches a change written to another workplace or
    // area.
    EXPECT_EQ(win->Model().D, before);
    EXPECT_FALSE(win->Model().AreaChanged(2));

    OnModal<TfUnitSettings> edit([&](TfUnitSettings& dlg) {
        Child<QLineEdit>(dlg, "edtS_N")->setText("abc");
        Child<QLineEdit>(dlg, "eIpAddrSpi")->setText("127.0.0.9");
        dlg.OkButton()->click();
    });
    // Enter on the list opens the same dialog as the edit command, for the row that is still
    // current.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(units, &enter);
    EXPECT_EQ(edit.met, 1);
    const TvstTVKonRec& r = win->Model().D.Units[2].R;
    EXPECT_EQ(r.ProductID, 5);  // "abc" keeps the old numbers
    EXPECT_EQ(r.SerialNo, 0);
    EXPECT_EQ(r.IpAdr, "127.0.0.9");
    EXPECT_TRUE(r.AnyChSave);
    EXPECT_EQ(units->model()->index(2, 5).data().toString(), "OK");
    EXPECT_TRUE(win->Model().AreaChanged(2));
}
