// Workplace and activity CSV files: the exact bytes of the export for every column and for a
// choice of columns, and the writing of the chosen file.
#include "configuration/uSetCsv.h"
#include "platform/FormatSettings.h"
#include "tests/configuration/SetTestSupport.h"

using settest::ScriptedPrompt;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Compares the CSV text built from a small in-memory configuration with expected strings written
// out in full, so a changed heading, quote or line end fails a test. sample() builds that
// configuration from one filled workplace, one nearly empty workplace and one activity. The tests
// pass it with export settings to BuildUnitsCsv, BuildActivitiesCsv or ExportText, while
// WriteCsvFile is tested apart with literal text. Message boxes go to the fixture's
// ScriptedPrompt, which records the questions and gives the answers set beforehand. The prompt and
// the number format are set globally, so TearDown puts both back.
constexpr const char* kUnitHeader =
    "Name;TvkCode;Group;ConMode;MacAdr;IPAdr;EthPort;ProductID;SerialNo;ExtBarStrSw;ExtBarIpEdr;ExtBarPort;ApiMode;"
    "AutoEndIgnor;ColorSw;MinOrCycl;WrShiftNo;ShiftRedPerc;Shift100Perc;In1ifIn2on;In1multi;In1unit;In1PerMinShow;"
    "In1OnOff;SaveAutoNotify2;No012WorkMode;In1WorkMode;In1WorkDelOff;In1WorkCntOff;In1WorkCntOn;In2WorkMode;"
    "In2WorkDelOff;In2WorkCntOff;In2WorkCntOn;AlarmShow;AlarmStr;AlarmMode;SaveAutoNotify3\r\n";
constexpr const char* kActivityHeader =
    "Name;Group;BeginCode;EndCode;AutoEnd;BegTOut;EndTOut;ActTypCre;ActTypSrv;ActEvalSw;MinOrCycl;Act100perc;"
    "ActMaxLen;ActRedPerc;ActInsSw;ActInsLen;ActInsPerc;SpeedChe;SpeedReq;SpeedInt\r\n";

// Every field a column carries differs from its neighbours, so a column in the wrong place or
// with the wrong field shows.
TSetNode<TvstTVKonRec> press() {
    TSetNode<TvstTVKonRec> n;
    n.Checked = true;
    TvstTVKonRec& r = n.R;
    r.TvkName = cp("Lis č. 1");
    r.TvkCode = "L1";
    r.PvGroup = "Lisovna";
    // The Group column starts with PvGroup and then lists these names, which gives Lisovna,Hala
    // A,Noční in one field; the false flag does not keep the last name out.
    r.Groups = {{true, "Hala A"}, {false, cp("Noční")}};
    r.ConMode = 2;
    r.MacAddr = "00-20-4A-01-02-03";
    r.IpAdr = "10.0.0.7";
    r.IpPort = 10101;
    r.ProductID = 231;
    r.SerialNo = -5;
    r.ExtBarStrSw = true;
    r.ExtBarIpAdr = "10.0.0.8";
    r.ExtBarPort = 4001;
    r.ApiMode = 1;
    r.AutoEndIgnor = true;
    r.HodColorSw = false;
    r.MinOrCycl = true;
    // Element 0 has no place in the file: the column is written from elements 1 to 3 as 30,31,32.
    // The same holds for Shift100perc, whose 0 is left out of 480,470,460.
    r.HodShiftNo = {0, 30, 31, 32};
    r.HodSpdShow = true;  // no column writes it
    r.ShiftRedPerc = 45;
    r.Shift100perc = {0, 480, 470, 460};
    r.In1ifIn2on = true;
    r.In1multi = 1.5;
    r.In1unit = "kg";
    r.In1PerMinShow = false;
    r.In1OnOff = true;
    r.SaveAutoNotify2 = true;
    r.No012WorkMode = 2;
    r.In1WorkMode = 1;
    r.In1WorkDelOff = 3;
    r.In1WorkCntOff = 0.25;
    r.In1WorkCntOn = 4;
    r.In2WorkMode = 2;
    r.In2WorkDelOff = 5;
    r.In2WorkCntOff = 6;
    r.In2WorkCntOn = 7;
    r.AlarmShow = false;
    r.AlarmHide = true;  // no column writes it
    r.AlarmStr = cp("Porucha; \"vážná\"");
    r.AlarmMode = true;
    r.SaveAutoNotify3 = false;
    return n;
}

TSetData sample() {
    TSetData d;
    d.Units.push_back(press());
    // The other fields keep their defaults, which pins how empty values look: numbers and switches
    // as 0, texts as a quoted empty string, the shift lists as 0,0,0.
    TSetNode<TvstTVKonRec> plain;  // unchecked, the unassigned group only
    plain.R.TvkName = "Pec";
    plain.R.PvGroup = cp("Nezařazené");
    d.Units.push_back(plain);

    TSetNode<TvstActivityRec> a;
    a.Checked = true;
    a.R.Name = cp("Frézování");
    a.R.Groups = {{true, "A"}, {false, "B"}};
    a.R.BeginCode = "F1";
    a.R.EndCode = "F1E";
    a.R.AutoEnd = true;
    a.R.BegTOut = 2;
    a.R.EndTOut = 3;
    a.R.ActTypCre = 1;
    a.R.ActTypSrv = 3;
    a.R.ActEvalSw = true;
    a.R.MinOrCycl = 1;
    // These three values equal their slot numbers, so the order 12, 13, 11 in the expected row
    // shows directly that the file order is not the slot order.
    a.R.ActRedPerc = 11;
    a.R.Act100perc = 12;
    a.R.ActMaxLen = 13;
    a.R.ActInsSw = true;
    a.R.ActInsLen = 15;
    a.R.ActInsPerc = 16;
    a.R.SpeedChe = true;
    a.R.SpeedReq = 12.5;
    a.R.SpeedInt = 19;
    d.Activity.push_back(a);
    return d;
}

class CsvTest : public ::testing::Test {
protected:
    void SetUp() override { plat::setPrompt(&prompt); }
    void TearDown() override {
        // The prompt is a member of the fixture, so the global pointer must be cleared before the
        // fixture is destroyed.
        plat::setPrompt(nullptr);
        // One test switches the separator to a point; without this line the tests after it would
        // get 1.5 where they expect 1,5.
        plat::SetDefaultFormatSettings(plat::FormatSettings::Czech());
    }
    ScriptedPrompt prompt;
    testsupport::TempDir tmp;
};

}  // namespace

TEST_F(CsvTest, EveryColumnInFileOrderWithExactBytes) {
    const TSetData d = sample();
    // Default settings have the column switches on and take unchecked entries too, which is why
    // the unchecked Pec appears in the result.
    const TActImExSettings all;
    EXPECT_EQ(BuildUnitsCsv(d, all),
              kUnitHeader +
                  cp("\"Lis č. 1\";\"L1\";\"Lisovna,Hala A,Noční\";\"2\";\"00-20-4A-01-02-03\";\"10.0.0.7\";\"10101\";"
                     "\"231\";\"-5\";\"1\";\"10.0.0.8\";\"4001\";\"1\";\"1\";\"0\";\"1\";\"30,31,32\";\"45\";"
                     "\"480,470,460\";\"1\";\"1,5\";\"kg\";\"0\";\"1\";\"1\";\"2\";\"1\";\"3\";\"0,25\";\"4\";\"2\";"
                     "\"5\";\"6\";\"7\";\"0\";\"Porucha; \"vážná\"\";\"1\";\"0\"\r\n") +
                  cp("\"Pec\";\"\";\"Nezařazené\";\"0\";\"\";\"\";\"0\";\"0\";\"0\";\"0\";\"\";\"0\";\"0\";\"0\";\"0\";"
                     "\"0\";\"0,0,0\";\"0\";\"0,0,0\";\"0\";\"0\";\"\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";"
                     "\"0\";\"0\";\"0\";\"0\";\"0\";\"\";\"0\";\"0\"\r\n"));
    // Slots 12 and 13 come before 11; groups are listed whether on or off.
    EXPECT_EQ(BuildActivitiesCsv(d, all),
              kActivityHeader +
                  cp("\"Frézování\";\"A,B\";\"F1\";\"F1E\";\"1\";\"2\";\"3\";\"1\";\"3\";\"1\";\"1\";\"12\";\"13\";\"11\";"
                     "\"1\";\"15\";\"16\";\"1\";\"12,5\";\"19\"\r\n"));
}

TEST_F(CsvTest, ChosenColumnsAndEntries) {
    const TSetData d = sample();
    struct Case {
        const char* name;
        // Slots count from 0 and number the switches, not the places in the file: slot 6 is
        // EthPort, the seventh heading, but slot 37 is AlarmStr, the 36th.
        std::vector<int> unitSlots;  // the switches left on; empty: all off
        bool allOrChecked;
        std::string expected;  // "" = nothing to export
    };
    const Case cases[] = {
        {"name and port", {0, 6}, true, "Name;EthPort\r\n" + cp("\"Lis č. 1\";\"10101\"\r\n\"Pec\";\"0\"\r\n")},
        {"checked only", {0, 2}, false, "Name;Group\r\n" + cp("\"Lis č. 1\";\"Lisovna,Hala A,Noční\"\r\n")},
        {"one column, no trailing separator", {37}, true, cp("AlarmStr\r\n\"Porucha; \"vážná\"\"\r\n\"\"\r\n")},
        {"every switch off", {}, true, ""},
    };
    for (const Case& c : cases) {
        TActImExSettings s;
        // The switches are on by default, so they are cleared first and only the listed slots are
        // set.
        s.WorkPlaceExportCols.fill(false);
        for (int slot : c.unitSlots) s.WorkPlaceExportCols[static_cast<size_t>(slot)] = true;
        s.AllOrChe = c.allOrChecked;
        prompt.asked.clear();
        EXPECT_EQ(ExportText(d, TSetList::Units, s), c.expected) << c.name;
        // The user hears why no file is asked for.
        EXPECT_EQ(prompt.texts().contains(QString::fromUtf8("Není co exportovat...")), c.expected.empty()) << c.name;
    }
    // Only checked entries and none is checked.
    TSetData none = d;
    for (auto& n : none.Activity) n.Checked = false;
    TActImExSettings checkedOnly;
    // The column switches stay on, so the empty result comes from the entries alone: with no row
    // to write, the heading line is dropped as well.
    checkedOnly.AllOrChe = false;
    EXPECT_EQ(ExportText(none, TSetList::Activity, checkedOnly), "");
}

TEST_F(CsvTest, RealNumbersFollowTheRegionalSeparator) {
    TSetData d = sample();
    TActImExSettings s;
    s.ActivityExportCols.fill(false);
    s.ActivityExportCols[18] = true;
    EXPECT_EQ(BuildActivitiesCsv(d, s), "SpeedReq\r\n\"12,5\"\r\n");
    plat::FormatSettings en = plat::FormatSettings::Czech();
    en.DecimalSeparator = '.';
    // The separator is read when the text is built: the same data and settings now give 12.5, with
    // nothing reloaded.
    plat::SetDefaultFormatSettings(en);
    EXPECT_EQ(BuildActivitiesCsv(d, s), "SpeedReq\r\n\"12.5\"\r\n");
}

TEST_F(CsvTest, WritingTheChosenFile) {
    const QString path = tmp.file("list.csv");
    ASSERT_TRUE(WriteCsvFile(path, "Name\r\n\"A\"\r\n"));
    EXPECT_EQ(readBytes(path), "Name\r\n\"A\"\r\n");
    EXPECT_TRUE(prompt.asked.empty());

    // An existing file is replaced only when the user says so.
    prompt.answers = {plat::PromptAnswer::No};
    // A refusal returns false and leaves the old bytes, as the next check shows; the file must not
    // be emptied before the question is answered.
    EXPECT_FALSE(WriteCsvFile(path, "Name\r\n\"B\"\r\n"));
    EXPECT_EQ(readBytes(path), "Name\r\n\"A\"\r\n");
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, QString::fromUtf8("Soubor\r") + path + QString::fromUtf8("\rjiž existuje.\rChcete soubor přepsat?"));
    prompt.answers = {plat::PromptAnswer::Yes};
    EXPECT_TRUE(WriteCsvFile(path, "Name\r\n\"B\"\r\n"));
    EXPECT_EQ(readBytes(path), "Name\r\n\"B\"\r\n");

    // A folder that cannot take the file.
    prompt.asked.clear();
    const QString bad = testsupport::unwritableFolder(tmp) + "/list.csv";
    EXPECT_FALSE(WriteCsvFile(bad, "x"));
    EXPECT_TRUE(prompt.texts().contains(QString::fromUtf8("nelze otevřít."))) << prompt.texts().toStdString();
}
