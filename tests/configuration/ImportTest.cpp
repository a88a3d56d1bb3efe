// CSV import: rows become pending entries that the user confirms or cancels; files written by
// spreadsheet programs; names checked as typed ones; lines that cannot become an entry named and
// left out; and the round trip of a large plant through export, import and save.
#include "KordelGen.h"
#include "common/uKordelIni.h"
#include "configuration/uSetCsv.h"
#include "configuration/uSetLoad.h"
#include "configuration/uSetSave.h"
#include "platform/IniFile.h"
#include "tests/configuration/SetTestSupport.h"

#include <set>

using settest::findNode;
using settest::ScriptedPrompt;
using settest::SetTest;
using testsupport::cp;
using testsupport::writeBytes;

namespace {

// Builds a node for the main window's workplace list from a UTF-8 name, which cp turns into the
// windows-1250 bytes the records hold. The main group and the ADLoHi pair are filled so that a
// test of overwriting can tell a field the import kept from one it reset.
TSetNode<TvstTVKonRec> unit(const char* utf8Name, int port, bool checked = true) {
    TSetNode<TvstTVKonRec> n;
    n.Checked = checked;
    n.R.TvkName = cp(utf8Name);
    n.R.IpPort = static_cast<uint16_t>(port);
    n.R.PvGroup = "Lisovna";
    n.R.ADLoHi[1] = {1000, 1010};  // no column carries it
    return n;
}

// Gtest makes a new fixture for each test, so a test may change the import defaults in s without
// affecting the next one. The model, settings and pending state are shared by all imports within
// one test, which is what lets a later import meet the rows of an earlier one.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The import reports through the installed prompt, so the scripted one takes the messages
        // and the tests can read them. It is a member of the fixture, so TearDown has to uninstall
        // it before it is destroyed, or the platform layer would keep a dangling pointer.
        plat::setPrompt(&prompt);
        // Change marks made while the model is still loading are dropped. Without this call the
        // tests that expect the save buttons to stay off would pass whatever the import marked.
        m.SetLoadingFinished();
    }
    void TearDown() override { plat::setPrompt(nullptr); }
    // Hands the same pending state to each call, so imports that follow one another without a
    // confirm or cancel build up one state that CancelImport can undo.
    TCsvImportResult import(TSetList list, const std::string& bytes) {
        return ImportCsvText(m.D, list, s, pending, bytes);
    }
    TSetModel m;
    TActImExSettings s;
    TSetPending pending;
    ScriptedPrompt prompt;
};

}  // namespace

// Exports a hand-filled record, imports the text into the empty model and exports again. Comparing
// the two texts covers every exported column at once; the checks after the loop cover what the
// text can't show, such as the import type and the group flags.
TEST_F(ImportTest, WhatTheExportWritesComesBackInEveryColumn) {
    TSetData source;
    TSetNode<TvstTVKonRec> press = unit("Lis č. 1", 10101);
    // One group is on and one off on purpose: the file brings back both names but not the flag, so
    // the switched-off group returns as switched on.
    press.R.Groups = {{true, "Hala A"}, {false, cp("Noční")}};
    press.R.Shift100perc = {0, 480, 470, 460};
    // Entry 0 stays 0 because the columns carry just the three shifts in entries 1 to 3. The last
    // one holds 65535, the largest value of the 16-bit field.
    press.R.HodShiftNo = {0, 30, 31, 65535};
    press.R.In1multi = 1.5;
    press.R.SerialNo = -5;
    press.R.AlarmStr = cp("Porucha; \"vážná\"");  // a separator and quotes inside a value
    press.R.AlarmMode = true;
    source.Units.push_back(press);
    TSetNode<TvstActivityRec> act;
    act.R.Name = cp("Frézování");
    act.R.Groups = {{true, "A"}, {false, "B"}};
    act.R.BeginCode = "F1";
    act.R.SpeedReq = 12.5;
    act.R.Act100perc = 12;
    act.R.ActRedPerc = 11;
    source.Activity.push_back(act);

    for (TSetList list : {TSetList::Units, TSetList::Activity}) {
        const AnsiString text = list == TSetList::Units ? BuildUnitsCsv(source, s) : BuildActivitiesCsv(source, s);
        const TCsvImportResult r = import(list, text);
        EXPECT_EQ(r.New, 1);
        EXPECT_TRUE(r.Skipped.isEmpty()) << r.Skipped.join("|").toStdString();
        // Written again, the imported entry gives the same bytes.
        EXPECT_EQ(list == TSetList::Units ? BuildUnitsCsv(m.D, s) : BuildActivitiesCsv(m.D, s), text);
    }
    const auto& u = m.D.Units[0];
    // ImpTyp tells how an entry came into the list: 0 for one that was there before, 1 for a new
    // row, 2 for a duplicate added under another name and 3 for an entry overwritten by a row.
    EXPECT_EQ(u.R.ImpTyp, 1);
    EXPECT_TRUE(u.Checked);
    EXPECT_EQ(u.R.AlarmStr, cp("Porucha; \"vážná\""));
    EXPECT_TRUE(u.R.PvGroup.empty());  // the main group is not in the file: all groups are members
    EXPECT_EQ(u.R.Groups, (std::vector<TGroups>{{true, "Lisovna"}, {true, "Hala A"}, {true, cp("Noční")}}));
    EXPECT_EQ(m.D.Activity[0].R.ImpTyp, 1);
    // The import itself marks nothing to save.
    EXPECT_FALSE(m.SaveButtonsEnabled());
}

TEST_F(ImportTest, SpreadsheetFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<std::string, int>> expected;  // name and EthPort of each new entry
        // Compared as the start of the joined texts, so a case needs to give just the first line
        // left out. An empty text demands that no line was left out at all.
        QString skipped;                                       // texts of the lines left out
    };
    const std::string cz = cp("Lis č. 1");
    const Case cases[] = {
        {"quoted and unquoted, LF line ends, trailing empty line",
         "Name;EthPort\n\"Lis\";10002\nPec;\"10003\"\n\n", {{"Lis", 10002}, {"Pec", 10003}}, ""},
        {"quoted header keys", "\"Name\";\"EthPort\"\r\n\"Lis\";\"10002\"\r\n", {{"Lis", 10002}}, ""},
        {"missing column and short row", "Name;TvkCode;EthPort\r\nLis;L1\r\n", {{"Lis", 10001}}, ""},
        {"unknown column", "Name;Barva;EthPort\r\nLis;modrá;10004\r\n", {{"Lis", 10004}}, ""},
        {"windows-1250", "Name\r\n" + cz + "\r\n", {{cz, 10001}}, ""},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFName\r\nLis \xC4\x8D. 1\r\n", {{cz, 10001}}, ""},
        {"UTF-8 with a character windows-1250 lacks",
         "\xEF\xBB\xBFName\r\nLis \xE2\x98\x83\r\nPec\r\n", {{"Pec", 10001}}, QString::fromUtf8("řádek 2: ")},
        {"UTF-16 is refused", "\xFF\xFEN\0a\0", {}, ""},
        {"port beyond 16 bits is left out, the rest imported",
         "Name;EthPort\r\nLis;1\r\nPec;70000\r\nVrt;2\r\n", {{"Lis", 1}, {"Vrt", 2}},
         QString::fromUtf8("řádek 3: EthPort=70000 mimo rozsah 0 až 65535")},
        {"names that cannot be a section", "Name\r\nA]B\r\nA=B\r\nOk\r\n  \r\n\"\"\r\n", {{"Ok", 10001}},
         QString::fromUtf8("řádek 2: \"A]B\"")},
    };
    // The list is emptied for each case because names repeat between them. With \"Lis\" of the
    // first case still there, the second case would count it as a duplicate and report no new
    // entry.
    for (const Case& c : cases) {
        m.D.Units.clear();
        prompt.asked.clear();
        const TCsvImportResult r = import(TSetList::Units, c.bytes);
        std::vector<std::pair<std::string, int>> got;
        for (const auto& n : m.D.Units) got.emplace_back(n.R.TvkName, n.R.IpPort);
        // Compares order as well as content. Port 10001 is the import default, expected wherever
        // the file has no EthPort column or the row ends before it.
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(r.New, static_cast<int>(c.expected.size())) << c.name;
        EXPECT_EQ(r.Skipped.isEmpty(), c.skipped.isEmpty()) << c.name;
        if (!c.skipped.isEmpty()) {
            EXPECT_TRUE(r.Skipped.join("|").startsWith(c.skipped)) << c.name << ": " << r.Skipped.join("|").toStdString();
        }
    }
    // "A=B" is named too, and the refusal of UTF-16 says why.
    EXPECT_EQ(import(TSetList::Units, "Name\r\nA=B\r\n").Skipped.size(), 1);
    m.D.Units.clear();
    prompt.asked.clear();
    // The explicit length keeps the zero byte in the text: byte-order mark, N and zero make 4
    // bytes. Built from the plain literal, the string would end after the N.
    EXPECT_FALSE(import(TSetList::Units, std::string("\xFF\xFEN\0", 4)).Imported);
    EXPECT_TRUE(prompt.texts().contains("UTF-16")) << prompt.texts().toStdString();
}

// Covers how a cell becomes a value and where the import defaults step in: for a column the file
// lacks, for an empty cell, for a text that is no number and for a list with too few parts.
TEST_F(ImportTest, ValuesDefaultsAndGroups) {
    s.TvkImportDef.TvkCode = "DEF";
    // Fills the shifts a row leaves open. The cell \"20,25\" sets shifts 1 and 2, so shift 3 takes
    // the 40 and the record holds 0, 20, 25, 40.
    s.TvkImportDef.HodShiftNo = 40;
    s.TvkImportDef.In1multi = 3;
    const TCsvImportResult r =
        import(TSetList::Units,
               "Name;WrShiftNo;In1multi;ColorSw;Group;ProductID;HourSpdShow;AlarmHide\r\n"
               "Lis;20,25;1.5;2;A,,B;x;1;1\r\n"
               ";;;;;\r\n"  // an empty name is no row
               "Pec;;2,5;-1;;;\r\n");
    // Stops the test here if a row is missing, since the checks below index both entries. The two
    // are \"Lis\" and \"Pec\"; the row of bare separators adds nothing.
    ASSERT_EQ(r.New, 2);
    const auto& lis = m.D.Units[0].R;
    EXPECT_EQ(lis.HodShiftNo, (std::array<uint16_t, 4>{0, 20, 25, 40}));
    EXPECT_DOUBLE_EQ(lis.In1multi, 1.5);
    // The cell holds 2, so a switch is on for more than the value 1. The -1 of the second row
    // leaves it off.
    EXPECT_TRUE(lis.HodColorSw);
    // The empty part between the two commas of \"A,,B\" makes no group.
    EXPECT_EQ(lis.Groups, (std::vector<TGroups>{{true, "A"}, {true, "B"}}));
    EXPECT_EQ(lis.ProductID, 0);  // no number: the default
    EXPECT_EQ(lis.TvkCode, "DEF");
    EXPECT_TRUE(lis.HodSpdShow);
    EXPECT_TRUE(lis.AlarmHide);
    const auto& pec = m.D.Units[1].R;
    // A decimal comma is read like a decimal point, so \"2,5\" gives 2.5 although the same sign
    // separates the parts of list columns.
    EXPECT_DOUBLE_EQ(pec.In1multi, 2.5);
    EXPECT_FALSE(pec.HodColorSw);
    // An empty Group cell doesn't leave the workplace without a group: it becomes a member of the
    // group for unassigned ones.
    EXPECT_EQ(pec.Groups, (std::vector<TGroups>{{true, cp("Nezařazené")}}));
    EXPECT_EQ(pec.Shift100perc, (std::array<int32_t, 4>{0, 480, 480, 480}));
    EXPECT_EQ(pec.IpAdr, "192.168.1.254");
    // A file without names: each row is named after its number.
    import(TSetList::Units, "EthPort\r\n5\r\n");
    // The number counts the rows of the file, not the entries of the list. This is the third
    // workplace, yet its row is the first, hence \"Prac1\".
    EXPECT_EQ(m.D.Units[2].R.TvkName, "Prac1");

    // Activities: only a name and groups; the begin code is the name, an empty name is no row.
    s.ActImportDef.EndTOut = 7;
    const TCsvImportResult a = import(TSetList::Activity, "Name;Group\r\nLakovani;L\r\n;X\r\n");
    EXPECT_EQ(a.New, 1);
    ASSERT_EQ(m.D.Activity.size(), 1u);
    // The file has no column for the begin code here, so it is taken from the name, while EndTOut
    // comes from the import defaults set above.
    EXPECT_EQ(m.D.Activity[0].R.BeginCode, "Lakovani");
    EXPECT_EQ(m.D.Activity[0].R.EndTOut, 7);
    EXPECT_EQ(m.D.Activity[0].R.ActMaxLen, 600);

    // A header alone imports nothing; so does a file read from nowhere.
    EXPECT_EQ(ImportSummary(import(TSetList::Activity, "Name;Group\r\n")),
              QString::fromUtf8("Celkem importováno : 0 řádků.\r\nZ toho nových : 0 , duplicitních : 0 , přepsaných : 0"));
    // Defaults no entry can hold stop the import before its first row.
    s.TvkImportDef.IpPort = 70000;
    // 70000 doesn't fit the 16-bit port. As the fault lies in the defaults and not in a row, the
    // whole import is refused and the list keeps its three entries.
    EXPECT_FALSE(import(TSetList::Units, "Name\r\nNovy\r\n").Imported);
    EXPECT_EQ(m.D.Units.size(), 3u);
}

// Runs one file in both modes against the same two entries. A name counts as taken whether it was
// in the list before or came from an earlier row of the file, and letter case makes no difference.
TEST_F(ImportTest, DuplicateNamesAreRenamedOrOverwriteNeverShareASection) {
    m.D.Units = {unit("Press 1", 1, true), unit("Pec", 2, false)};
    // \"press 1\" meets the existing \"Press 1\", the first \"New\" is free, and the next two meet
    // that one. This gives 1 new entry and 3 duplicates.
    const std::string file = "Name;EthPort\r\npress 1;11\r\nNew;12\r\nNew;13\r\nNew;14\r\n";
    TCsvImportResult r = import(TSetList::Units, file);
    EXPECT_EQ(r.New, 1);
    EXPECT_EQ(r.Duplicates, 3);
    std::vector<std::tuple<std::string, int, bool, int>> got;
    for (const auto& n : m.D.Units) got.emplace_back(n.R.TvkName, n.R.IpPort, n.Checked, n.R.ImpTyp);
    // Existing entries stay untouched and the rows follow in file order. The first suffix has no
    // number and the next one ends in 2. Renamed duplicates arrive unchecked, while a really new
    // entry arrives checked.
    EXPECT_EQ(got, (std::vector<std::tuple<std::string, int, bool, int>>{{"Press 1", 1, true, 0},
                                                                        {"Pec", 2, false, 0},
                                                                        {"press 1-duplicita", 11, false, 2},
                                                                        {"New", 12, true, 1},
                                                                        {"New-duplicita", 13, false, 2},
                                                                        {"New-duplicita2", 14, false, 2}}));
    // Takes the four imported rows out again, so the second half starts from the same two entries.
    // Otherwise \"New\" would already exist and New would be 0.
    CancelImport(m.D, TSetList::Units, pending);

    // Overwriting: the entry keeps its place and check box, and what no column carries.
    s.DuplAddOrRepl = false;
    r = import(TSetList::Units, file);
    EXPECT_EQ(r.New, 1);
    EXPECT_EQ(r.Replaced, 3);
    // Two old entries and one \"New\". The row \"press 1\" went into the first entry, and the rows
    // with ports 13 and 14 both went into the \"New\" of port 12.
    ASSERT_EQ(m.D.Units.size(), 3u);
    // The name is written over as well, so the entry takes the spelling of the file.
    EXPECT_EQ(m.D.Units[0].R.TvkName, "press 1");
    EXPECT_EQ(m.D.Units[0].R.ImpTyp, 3);
    EXPECT_TRUE(m.D.Units[0].Checked);
    EXPECT_EQ(m.D.Units[0].R.PvGroup, "Lisovna");
    EXPECT_EQ(m.D.Units[0].R.ADLoHi[1].Hi, 1010);
    // Rows are applied in file order, so the last row with a name wins: 12, then 13, then 14.
    EXPECT_EQ(m.D.Units[2].R.IpPort, 14);
}

// While an import is pending the list itself already holds the new values, and the pending state
// holds what is needed to go back. Cancel uses it; confirm gives it up and marks the entries for
// saving.
TEST_F(ImportTest, CancelPutsBackWhatTheImportOverwroteAndConfirmKeepsIt) {
    s.DuplAddOrRepl = false;
    m.D.Units = {unit("Lis", 1, true), unit("Pec", 2, false)};
    const auto before = m.D.Units;
    // Two imports while pending; the entry comes back as it was before the first.
    import(TSetList::Units, "Name;EthPort\r\nLis;10\r\nVrt;11\r\n");
    import(TSetList::Units, "Name;EthPort\r\nLis;20\r\n");
    EXPECT_TRUE(ImportPending(m.D, TSetList::Units));
    CancelImport(m.D, TSetList::Units, pending);
    // \"Lis\" went from port 1 to 10 and then to 20, and has to return to 1. Remembering the entry
    // anew at the second import would bring back 10. \"Vrt\", added by the first import, has to go
    // too.
    EXPECT_EQ(m.D.Units, before);
    EXPECT_FALSE(ImportPending(m.D, TSetList::Units));
    EXPECT_FALSE(m.SaveButtonsEnabled());

    import(TSetList::Units, "Name;EthPort\r\nLis;10\r\nVrt;11\r\n");
    ConfirmImport(m, TSetList::Units, pending);
    EXPECT_FALSE(ImportPending(m.D, TSetList::Units));
    // Confirm marks just the entries the import touched, \"Lis\" and \"Vrt\". \"Pec\" is in no row
    // and keeps its mark off.
    for (const auto& n : m.D.Units) EXPECT_EQ(n.R.AnyChSave, n.R.TvkName != "Pec") << n.R.TvkName;
    EXPECT_TRUE(m.AreaChanged(2));
    EXPECT_EQ(m.D.Units[0].R.IpPort, 10);
    // Nothing is pending any more: a cancel changes nothing.
    const auto confirmed = m.D.Units;
    // Confirm must have emptied the pending state. Anything left in it would now put \"Lis\" back
    // to port 1 although the user had accepted 10.
    CancelImport(m.D, TSetList::Units, pending);
    EXPECT_EQ(m.D.Units, confirmed);
}

TEST_F(ImportTest, CheckAllUncheckAllAndDeleteChecked) {
    m.D.Activity.resize(3);
    m.D.Activity[0].Checked = true;
    m.D.Activity[1].R.Name = "B";
    SetAllChecked(m, TSetList::Activity, true);
    // Only a node whose check box really changes is marked for saving, so checking all leaves this
    // one alone. Unchecking all later does change it, and then its mark appears.
    EXPECT_FALSE(m.D.Activity[0].R.AnyChSave);  // was checked already
    EXPECT_TRUE(m.D.Activity[1].Checked && m.D.Activity[1].R.AnyChSave);
    EXPECT_TRUE(m.AreaChanged(3));
    SetAllChecked(m, TSetList::Activity, false);
    EXPECT_TRUE(m.D.Activity[0].R.AnyChSave);
    m.D.Activity[1].Checked = true;
    DeleteChecked(m, TSetList::Activity);
    ASSERT_EQ(m.D.Activity.size(), 2u);
    // Node 1 was the one checked node, so \"B\" is gone and the other two have moved together.
    EXPECT_NE(m.D.Activity[0].R.Name, "B");
}

TEST_F(ImportTest, FileMessages) {
    testsupport::TempDir tmp;
    const QString empty = tmp.file("empty.csv");
    ASSERT_TRUE(writeBytes(empty, ""));
    struct Case {
        QString path;
        const char* text;
    } cases[] = {{tmp.file("none.csv"), "neexistuje"}, {empty, "Soubor neobsahuje data"}, {"", "Soubor neobsahuje data"}};
    for (const Case& c : cases) {
        // The prompt collects all messages, so without clearing it the text of an earlier case
        // could satisfy the check of this one.
        prompt.asked.clear();
        EXPECT_FALSE(ImportCsvFile(m.D, TSetList::Units, s, pending, c.path).Imported);
        EXPECT_TRUE(prompt.texts().contains(QString::fromUtf8(c.text))) << prompt.texts().toStdString();
    }
    const QString file = tmp.file("ok.csv");
    ASSERT_TRUE(writeBytes(file, "Name\r\nLis\r\n"));
    prompt.asked.clear();
    EXPECT_EQ(ImportCsvFile(m.D, TSetList::Units, s, pending, file).New, 1);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_TRUE(prompt.asked[0].text.startsWith(QString::fromUtf8("Celkem importováno : 1 řádků.")));
    EXPECT_FALSE(prompt.asked[0].systemModal);
}

// ---- The round trip of a large plant ----

class ImportRoundTripTest : public SetTest {};

// Takes the workplaces through the loader, the export, the import, a confirm and a save, then
// compares the saved file with the original both key by key and after loading it again.
TEST_F(ImportRoundTripTest, FiveHundredWorkplacesExportedImportedAndSaved) {
    const std::string original = kordelgen::MakeKordelIni({500, 3});
    const plat::IniDocument origDoc(original);
    TSetData source;
    TSetLoadIssues issues;
    LoadEntityLists(origDoc, source, issues);
    ASSERT_EQ(source.Units.size(), 500u);
    const TActImExSettings all;
    const AnsiString csv = BuildUnitsCsv(source, all);

    // Starts from a file without workplaces, so whatever is saved later can have come only through
    // the CSV text.
    writeKordel("[Glob]\r\n");
    ASSERT_TRUE(start());
    ASSERT_TRUE(m.D.Units.empty());
    TSetPending pending;
    const TCsvImportResult r = ImportCsvText(m.D, TSetList::Units, all, pending, csv);
    ASSERT_EQ(r.New, 500);
    // Has to come before the save, because rows still pending are not written.
    ConfirmImport(m, TSetList::Units, pending);
    m.PrepareSaveAll();
    ASSERT_TRUE(SaveAllSettings(m, nullptr).Completed);
    const plat::IniDocument saved(kordel());

    // Every key of an exported column: as the original wrote it, and where it wrote none, as the
    // loader read it.
    std::vector<const char*> keys;
    for (const auto& c : UnitCsvColumns()) {
        const std::string k = c.Key;
        // The name is compared through the list of names and the section titles. Groups need a
        // comparison of their own, since the import turns the main group into an ordinary member.
        if (!c.Switch || k == "Name" || k == "Group") continue;
        // These columns each stand for three keys of the file, one per shift, so the column's own
        // key can't be looked up.
        if (k == "WrShiftNo" || k == "Shift100Perc") {
            const auto& three = k == "WrShiftNo" ? KordelIni::Modul::WrShiftNo : KordelIni::Modul::Shift100Perc;
            keys.insert(keys.end(), three.begin(), three.end());
        } else {
            keys.push_back(c.Key);
        }
    }
    // Guards the loop above: if columns dropped out of the list, the test would quietly compare
    // less. A new exported column has to raise this number.
    ASSERT_EQ(keys.size(), 40u);
    EXPECT_EQ(ReadListNames(saved, "ModuleNameList"), ReadListNames(origDoc, "ModuleNameList"));
    TSetData back;
    LoadEntityLists(saved, back, issues);
    ASSERT_EQ(back.Units.size(), 500u);
    const std::string unassigned = cp("Nezařazené");
    // Puts the main group and the members into one set, so it doesn't matter that the import moved
    // the first among the second. The group for unassigned workplaces counts as no group, and the
    // on and off flags are ignored.
    auto groupNames = [&](const TvstTVKonRec& r) {
        std::set<std::string> names;
        if (r.PvGroup != unassigned && !r.PvGroup.empty()) names.insert(r.PvGroup);
        for (const auto& g : r.Groups)
            if (g.Text != unassigned) names.insert(g.Text);
        return names;
    };
    int compared = 0;
    for (size_t i = 0; i < 500; ++i) {
        const AnsiString section = "ModulNameCfg - " + source.Units[i].R.TvkName;
        for (const char* key : keys) {
            std::string was;
            if (!origDoc.readValue(section, key, was)) continue;
            // The fallback \"?\" makes a key missing from the saved file show up as a difference.
            EXPECT_EQ(saved.readString(section, key, "?"), was) << section << " " << key;
            ++compared;
        }
        // Through the loader: every column's field, whether the original wrote its key or not.
        TActImExSettings one;
        // Switches all columns off first and then on by their slot, leaving Group out because
        // groupNames compares it. Exporting one workplace at a time lets a failure name its
        // section.
        one.WorkPlaceExportCols.fill(false);
        for (const auto& c : UnitCsvColumns())
            if (c.Switch && std::string(c.Key) != "Group") one.WorkPlaceExportCols[static_cast<size_t>(c.Slot)] = true;
        TSetData a, b;
        a.Units = {source.Units[i]};
        b.Units = {back.Units[i]};
        EXPECT_EQ(BuildUnitsCsv(b, one), BuildUnitsCsv(a, one)) << section;
        EXPECT_EQ(groupNames(back.Units[i].R), groupNames(source.Units[i].R)) << section;
    }
    // Keys the original lacks are skipped, so this makes sure the loop compared something: more
    // than 5000 values, or over 10 per workplace on average.
    EXPECT_GT(compared, 500 * 10);
}

// ---- What a save takes from the import pages ----

class ImportSaveTest : public SetTest {
protected:
    // Brings the model to a settled state with one saved workplace, so that any later difference
    // in the file comes from the test's own import or edit.
    void SetUp() override {
        SetTest::SetUp();
        writeKordel("[ModuleNameList]\r\nA0=Lis\r\n[ModulNameCfg - Lis]\r\nSwitchActivity=1\r\nEthPort=1\r\n");
        ASSERT_TRUE(start());
        // Saved once (the supervision file made): no change is marked any more.
        save(true);
        ASSERT_FALSE(m.AreaChanged(1));
    }
    // "Uložit vše" (all) or "Uložit změny v nastavení".
    void save(bool all) {
        if (all)
            m.PrepareSaveAll();
        else
            m.PrepareSaveChanges();
        // The order matters: the prepare call selects what to write, the save writes it, and
        // AfterSave then resets the change marks.
        ASSERT_TRUE(SaveAllSettings(m, nullptr).Completed);
        m.AfterSave();
    }
    plat::IniDocument saved() const { return plat::IniDocument(kordel()); }
};

// Since pending values already sit in the list, the save itself has to leave them out. Both orders
// of save and cancel are tried, as either could let a pending row into the file.
TEST_F(ImportSaveTest, RowsOfAnImportNotConfirmedAreNeverSaved) {
    for (const bool saveFirst : {true, false}) {
        SCOPED_TRACE(saveFirst ? "saved, then the import cancelled" : "cancelled, then saved");
        TActImExSettings s;
        s.DuplAddOrRepl = false;
        TSetPending pending;
        // A new workplace, and new values for the one the file holds.
        ASSERT_EQ(ImportCsvText(m.D, TSetList::Units, s, pending, "Name;EthPort\r\nLis;20\r\nNova;21\r\n").New, 1);
        if (saveFirst) {
            save(true);
            CancelImport(m.D, TSetList::Units, pending);
        } else {
            CancelImport(m.D, TSetList::Units, pending);
        }
        // Saving once more after the cancel shows that it left no trace in the model. The file
        // must still hold port 1, not the imported 20, and no \"Nova\".
        save(true);
        const plat::IniDocument d = saved();
        EXPECT_EQ(d.sectionValues("ModuleNameList"), std::vector<std::string>{"Lis"});
        EXPECT_EQ(d.readString("ModulNameCfg - Lis", "EthPort", ""), "1");
        EXPECT_FALSE(d.sectionExists("ModulNameCfg - Nova"));
    }
    // Confirmed, the same rows are saved.
    TActImExSettings s;
    s.DuplAddOrRepl = false;
    TSetPending pending;
    ImportCsvText(m.D, TSetList::Units, s, pending, "Name;EthPort\r\nLis;20\r\nNova;21\r\n");
    ConfirmImport(m, TSetList::Units, pending);
    // Saves just the changes, so this also shows that confirming marked the overwritten and the
    // new workplace.
    save(false);
    const plat::IniDocument d = saved();
    EXPECT_EQ(d.sectionValues("ModuleNameList"), (std::vector<std::string>{"Lis", "Nova"}));
    EXPECT_EQ(d.readString("ModulNameCfg - Lis", "EthPort", ""), "20");
    EXPECT_EQ(d.readString("ModulNameCfg - Nova", "EthPort", ""), "21");
}

// These options lie in the Glob section but are marked under area 3, the one of the activities.
// Without that mark a save of changes would pass them by.
TEST_F(ImportSaveTest, AutomaticActivityOptionsReachTheFileWithTheChangesSave) {
    AutoActEndTOutEdited(m, "12");
    AutoActEndTOutEdited(m, "12h");  // no integer: the value stays
    AutoActAutoEndClicked(m, true);
    EXPECT_EQ(m.D.Glob.AutoActEndTOut, 12);
    EXPECT_TRUE(m.AreaChanged(3));
    save(false);
    const plat::IniDocument d = saved();
    EXPECT_EQ(d.readString("Glob", "AutoActEndTOut", ""), "12");
    EXPECT_EQ(d.readString("Glob", "AutoActAutoEnd", ""), "1");
}
