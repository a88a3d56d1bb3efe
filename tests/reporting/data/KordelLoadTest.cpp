// The settings of workplaces, activities, groups and shifts: from the mirrored Kordel.ini and
// from the newest rows of table `cfg`.
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uDayLogParse.h"
#include "reporting/data/uKordelLoad.h"
#include "tests/reporting/data/DbTestSupport.h"
#include "tests/reporting/data/FetchTestSupport.h"

#include <gmock/gmock.h>

using namespace fetchtest;
using testsupport::cp;

namespace {

// Keeps the last shift labels the settings load hands to the window. The flag starts as true, so
// false can only come from a call.
class RecordingFetchViews : public IFetchViews {
public:
    void ShiftLabels(const QStringList& l, bool third) override {
        labels = l;
        thirdShown = third;
    }
    QStringList labels;
    bool thirdShown = true;
};

class KordelLoadTest : public MirrorTest {
protected:
    // The base has to run first, as it sets CfgDirLo, below which the folder for Kordel.ini is
    // made.
    void SetUp() override {
        MirrorTest::SetUp();
        InstallFetchViews(&views_);
        QDir().mkpath(CfgDirLo + "LocalSet/");
    }
    void TearDown() override {
        // Withdrawn first, because the global pointer would otherwise outlive views_.
        InstallFetchViews(nullptr);
        MirrorTest::TearDown();
    }
    void kordel(const std::string& utf8) {
        // Gives the file CR LF line ends and, through cp, the program's own code page; the tests
        // write their text as UTF-8.
        std::string crlf;
        for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        testsupport::writeBytes(CfgDirLo + "LocalSet/Kordel.ini", cp(crlf.c_str()));
    }
    const TTvk_S_etDayRec& tvk(const char* name) {
        // The lookup goes through cp as well, since names are stored in that encoding. A missing
        // name fails the test but does not stop it, so the index falls back to the first record.
        const int i = TvkSetNdx(cp(name));
        EXPECT_GE(i, 0) << name;
        return aTvk_Set[static_cast<size_t>(std::max(i, 0))];
    }
    RecordingFetchViews views_;
};

// Holds the edge cases on purpose: a percentage above 100, a third shift of 24..23, decimal
// commas, a group switched off, repeated groups and notes, an unknown work mode, and a virtual
// workplace with an address of its own.
const char* kKordel = R"([Glob]
NoteColorStat=150
Shift1From=6
Shift1To=13
Shift3From=24
Shift3To=23
[ModuleNameList]
A0=Lis 1
A1=Virtuál
A2=Lis 3
[ModulNameCfg - Lis 1]
IPAdr=127.0.0.61
EthPort=10601
ModulToGroup=Lisovna
No012WorkMode=2
In1WorkCntOff=1,5
AlarmStr=Porucha
ProductID=7
ColorSw=1
WrShiftNo1=99
ShiftCrosPerc=11
[ModulNameGroups - Lis 1]
On0=A
Off1=B
On2=A
On3=Nezařazené
[ModulNameNotePreSet - Lis 1]
A0=Seřízení
A1=Seřízení
[ModulNameCfg - Virtuál]
VirtNameA=Lis 1
VirtNameB=Lis 3
ColorSw=1
WrShiftNo1=12
ShiftRedPerc=40
ShiftCrosSw=1
IPAdr=10.9.9.9
[ModulNameCfg - Lis 3]
No012WorkMode=3
[ActivityNameList]
A0=Vrtání
[ActivityNameCfg - Vrtání]
BeginCode=V1
SpeedReq=2,5
[ActivityNameGroups - Vrtání]
On0=Dílna
)";

TEST_F(KordelLoadTest, WorkplacesTakeTheirOwnAndTheirDeviceSections) {
    // Must be set before the load, because a group with this name is left out of a workplace's
    // groups.
    L_Nezarazene = QString::fromUtf8("Nezařazené");
    kordel(kKordel);
    TTvk_S_etDayRec lis3;
    lis3.S_TvkName = "Lis 3";
    // Values unlike those in the file, so it shows whether work mode 3 touches these fields.
    lis3.S_In12WorkMode = 5, lis3.S_In12WorkDelOff = 6;
    aTvk_Set.push_back(lis3);
    UpdateKordelIni(true);
    UpdateKordelIni(true);  // a second load adds nothing twice

    // 150 is cut to the upper limit of a percentage.
    EXPECT_EQ(DaySet.NoteColorStat, 100);
    EXPECT_EQ(DaySet.Shift1From, 6);
    EXPECT_EQ(views_.labels.size(), 3);
    EXPECT_FALSE(views_.thirdShown) << "24..23: two-shift operation";

    const auto& lis1 = tvk("Lis 1");
    // The group from ModulToGroup comes first, then the On entries. Off1 is skipped, the second A
    // is not added again, and On3 is the name for no group.
    EXPECT_EQ(lis1.S_GroupsNames, (std::vector<AnsiString>{"Lisovna", "A"}));
    EXPECT_EQ(lis1.S_NotePreSet, (std::vector<AnsiString>{cp("Seřízení")}));
    EXPECT_EQ(lis1.S_IpAdresa, "127.0.0.61");
    // The decimal comma is understood. The on threshold is not in the file and keeps its default
    // of 2.0.
    EXPECT_EQ(lis1.S_In12WorkCntOff, 1.5);
    EXPECT_EQ(lis1.S_In12WorkCntOn, 2.0);
    EXPECT_EQ(lis1.S_AlarmText, "Porucha");
    EXPECT_EQ(lis1.S_ColorSw, 0) << "a real workplace's colour comes from its day-log records";
    // The 99 in the file is ignored for the same reason, while ShiftCrosPerc is taken from it.
    EXPECT_EQ(lis1.S_WrShiftNo[1], 0);
    EXPECT_EQ(lis1.S_ShiftCrosPerc, 11);

    const auto& v = tvk("Virtuál");
    EXPECT_EQ(v.S_IfVirtThenRealB, "Lis 3");
    EXPECT_EQ(v.S_IpAdresa, "127.0.0.61") << "the device of its first real workplace";
    EXPECT_EQ(v.S_ProductID, 7);
    // Here the colour settings do come from the file, from the virtual workplace's own section;
    // shift 2 is not given there and has 30.
    EXPECT_EQ(v.S_ColorSw, 1);
    EXPECT_EQ(v.S_WrShiftNo[1], 12);
    EXPECT_EQ(v.S_WrShiftNo[2], 30);
    EXPECT_EQ(v.S_ShiftRedPerc, 40);
    EXPECT_TRUE(v.S_ShiftCrosSw);
    // The notes belong to Lis 1 and are not inherited with the device data.
    EXPECT_TRUE(v.S_NotePreSet.empty());

    EXPECT_EQ(tvk("Lis 3").S_In12WorkMode, 5) << "an unknown work mode leaves the fields";
    EXPECT_EQ(aTvk_Set.size(), 3u);

    ASSERT_EQ(aAct_SetCfg.size(), 1u);
    EXPECT_EQ(aAct_SetCfg[0].S_BeginCode, "V1");
    EXPECT_EQ(aAct_SetCfg[0].S_ActSpeedReq, 2.5);
    EXPECT_EQ(aAct_SetCfg[0].S_EndTOut, 10);
    // Activity groups stay unparsed: the name comes first, followed by the lines of the section as
    // written.
    EXPECT_EQ(aAct_GroupsCfg, (std::vector<std::vector<AnsiString>>{{cp("Vrtání"), cp("On0=Dílna")}}));
}

TEST_F(KordelLoadTest, WithoutACopyTheCommonValuesStay) {
    // Neither 33 nor 9 is a default, so a load that reset the common values without a file would
    // be noticed.
    DaySet.NoteColorStat = 33;
    DaySet.Shift2From = 9;
    UpdateKordelIni(false);
    EXPECT_EQ(DaySet.NoteColorStat, 33);
    EXPECT_EQ(DaySet.Shift2From, 9);
    EXPECT_TRUE(aTvk_Set.empty());
    EXPECT_TRUE(views_.thirdShown);
}

// Runs the same checks on each database: the helper methods hold them, and the tests below only
// choose the connection.
class KordelDbTest : public KordelLoadTest {
protected:
    void SetUp() override {
        KordelLoadTest::SetUp();
        // A global as well: the wait after a failed connection in an earlier test must not hold up
        // this one.
        DbConNextTry = 0.0;
        CfgNameDB = tmp_.path() + "Tarvex.udl";
        module_ = std::make_unique<TdmDbAdoGlob>();
        // The program reaches the module through this plain pointer, while module_ owns it;
        // TearDown therefore clears the pointer before the object goes.
        dmDbAdoGlob = module_.get();
        L_Nezarazene = QString::fromUtf8("Nezařazené");
    }
    void TearDown() override {
        dmDbAdoGlob = nullptr;
        module_.reset();
        KordelLoadTest::TearDown();
    }
    void cfgRow(int type, const char* name, const std::string& xml) {
        // An empty text means success. The assertion ends only this helper, not the test that
        // called it.
        ASSERT_EQ(module_->AddToDbCmdCfg("2024-03-15 06:00:00", type, name, "<root>" + xml + "</root>"), "");
    }
    void settingsFromTheTable() {
        // Type 1 is the common settings, 2 a workplace and 3 an activity. The -5 is raised to 0,
        // the lower end of the range.
        cfgRow(1, "Glob", "<NoteColorStat>-5</NoteColorStat><Shift1From>6</Shift1From>");
        // Both rows of this name carry the same time, so the newest one is known by the order of
        // insertion.
        cfgRow(2, "Lis 1", "<IPAdr>10.0.0.1</IPAdr>");
        // On1 stands before On0 to show that the number decides the order, not the position. Only
        // Off2 has the number 2, so the list ends there and On4 is not reached.
        cfgRow(2, "Lis 1",
               "<IPAdr>10.0.0.2</IPAdr><No012WorkMode>0</No012WorkMode><In2WorkDelOff>9</In2WorkDelOff>"
               "<SaveAutoNotify2>1</SaveAutoNotify2><Group><On1>B &amp;lt;2&amp;gt;</On1><On0>A</On0><Off2>C</Off2><On4>D</On4></Group>");
        cfgRow(2, "Lis 2", "<AlarmShow>0</AlarmShow>");
        cfgRow(3, "Vrtání", "<EndTOut>2</EndTOut>");
        ASSERT_TRUE(UpdateKordelDB()) << AlertsFlush().alerts;
        EXPECT_EQ(DaySet.NoteColorStat, 0);
        EXPECT_EQ(DaySet.Shift1From, 6);
        EXPECT_EQ(DaySet.Shift2From, -1) << "a tag the row lacks";
        ASSERT_EQ(aTvk_Set.size(), 2u);
        const auto& lis1 = tvk("Lis 1");
        EXPECT_EQ(lis1.S_IpAdresa, "10.0.0.2") << "the newest row of the name";
        // With work mode 0 the 9 from the row is not taken.
        EXPECT_EQ(lis1.S_In12WorkDelOff, 1);
        EXPECT_EQ(lis1.S_In12WorkCntOn, 2.0);
        EXPECT_TRUE(lis1.S_SaveAutoNotify2);
        EXPECT_EQ(lis1.S_GroupsNames, (std::vector<AnsiString>{"A", "B &lt;2&gt;"}))
            << "by number from 0 up to the first gap, each name unescaped once";
        EXPECT_FALSE(tvk("Lis 2").S_AlarmShow);
        // A workplace without any group is put into the one for unassigned workplaces.
        EXPECT_EQ(tvk("Lis 2").S_GroupsNames, (std::vector<AnsiString>{cp("Nezařazené")}));
    }
    // Input-2 rows of workplaces first..last-1, at the given time.
    void logRows(int first, int last, const char* dt) {
        ASSERT_EQ(module_->ExecSql("BEGIN"), "");  // one commit, not hundreds
        for (int i = first; i < last; ++i)
            ASSERT_EQ(module_->AddToDbCmdLog(dt, 3, "31", "W" + std::to_string(i), "2", "1", ""), "");
        ASSERT_EQ(module_->ExecSql("COMMIT"), "");
    }
    // Every row since the last read reaches the on-line state, however many arrived.
    void newRowsFromTheLog() {
        // Ids 1..150 belong to W0..W149, so the newest 100 begin at id 51, which is W50.
        logRows(0, 150, "2024-03-15 07:15:00");
        ASSERT_TRUE(UpdateOnlineDb()) << AlertsFlush().alerts;
        EXPECT_EQ(LastLogId, 150);
        EXPECT_EQ(aTvk_QStt.size(), 100u) << "the first read starts at the newest 100";
        EXPECT_EQ(aTvk_QStt.front().Q_TvkName, "W50");
        // At 07:15:02 this row is 302 seconds old. Its id still moves LastLogId on, so it is not
        // read again.
        logRows(150, 151, "2024-03-15 07:10:00");  // older than 180 s: read, not applied
        // These 249 rows exceed 100, which shows that the limit holds for the first read only: 100
        // + 249 = 349.
        logRows(151, 400, "2024-03-15 07:15:01");
        ASSERT_TRUE(UpdateOnlineDb()) << AlertsFlush().alerts;
        EXPECT_EQ(LastLogId, 400);
        EXPECT_EQ(aTvk_QStt.size(), 349u);
        EXPECT_EQ(aTvk_QStt[100].Q_TvkName, "W151") << "in ascending id";
        EXPECT_EQ(aTvk_QStt.back().Q_TvkName, "W399");
        // A read that finds nothing new still succeeds and changes nothing.
        ASSERT_TRUE(UpdateOnlineDb());
        EXPECT_EQ(aTvk_QStt.size(), 349u);
    }
    // Rows read just after midnight carry the alarms of both days: each counts on its own day.
    void alarmsAroundMidnight() {
        // At 00:00:40 the two alarms are 70 and 20 seconds old, so both are recent enough to be
        // applied although they lie on different days.
        clock_.set(EncodeDateTime(2024, 3, 16, 0, 0, 40, 0));
        ASSERT_EQ(module_->AddToDbCmdLog("2024-03-15 23:59:30", 3, "60", "Lis 9", "3", "1", ""), "");
        ASSERT_EQ(module_->AddToDbCmdLog("2024-03-16 00:00:20", 3, "60", "Lis 9", "3", "1", ""), "");
        ASSERT_TRUE(UpdateOnlineDb()) << AlertsFlush().alerts;
        // The last record of the name has to be that of the new day, with the time counted from
        // its midnight.
        const int a = LastByName(aTvk_Alr, &TTvk_A_larmRec::A_TvkName, AnsiString("Lis 9"));
        ASSERT_GE(a, 0);
        EXPECT_EQ(aTvk_Alr[static_cast<size_t>(a)].A_TodayFiName, "Log240316.tvkd");
        EXPECT_EQ(aTvk_Alr[static_cast<size_t>(a)].A_AlarmTime, 0);
    }
    void externalTable() {
        // The external database is the same module here, so the table can be made and changed
        // through it.
        dmDbAdoExt = module_.get();
        ExtDbToTvgCliTable = "Ext \"Tab\"";  // any name the setting holds is one identifier


        // In SQL a quote inside a quoted identifier is doubled, so this creates the table named by
        // the setting above.
        ASSERT_EQ(module_->ExecSql("CREATE TABLE \"Ext \"\"Tab\"\"\" (\"ResourceId\" INTEGER, \"Pracoviste\" VARCHAR(50), "
                                   "\"Vyrobek\" VARCHAR(50), \"Material\" VARCHAR(50), \"SarzeMaterialu\" VARCHAR(50), "
                                   "\"Stav\" INTEGER, \"VyrobekNazev\" VARCHAR(50))"),
                  "");
        auto row = [&](int i) {
            // The single arg replaces both %1, so the id and the workplace name agree.
            ASSERT_EQ(module_->ExecSql(QString("INSERT INTO \"Ext \"\"Tab\"\"\" VALUES (%1, 'Lis %1', 'V', 'M', 'S', 2, 'N')").arg(i)), "");
        };
        for (int i = 0; i < 5; ++i) row(i);
        ASSERT_TRUE(UpdateExternDb()) << AlertsFlush().alerts;
        ASSERT_EQ(aExtDbTab.size(), 5u);
        // Removes ids 3 and 4. Their records stay in place and are switched off, so the positions
        // of the others do not shift.
        ASSERT_EQ(module_->ExecSql("DELETE FROM \"Ext \"\"Tab\"\"\" WHERE \"ResourceId\" > 2"), "");
        ASSERT_TRUE(UpdateExternDb());
        ASSERT_EQ(aExtDbTab.size(), 5u);
        EXPECT_TRUE(aExtDbTab[2].UseOn);
        EXPECT_FALSE(aExtDbTab[3].UseOn);
        EXPECT_EQ(aExtDbTab[4].Pracoviste, "Lis 4") << "kept, only switched off";
        dmDbAdoExt = nullptr;
    }
    std::unique_ptr<TdmDbAdoGlob> module_;
};

TEST_F(KordelDbTest, Sqlite) {
    ASSERT_TRUE(dbtest::useSqlite(*module_, tmp_.path() + "t.db"));
    settingsFromTheTable();
    // Has to come before the alarms: it expects the log's ids to start at 1 and the clock still at
    // 07:15:02.
    newRowsFromTheLog();
    alarmsAroundMidnight();
    externalTable();
}

TEST_F(KordelDbTest, PostgreSql) {
    // Declared in the test body, so the scratch database is dropped while module_, which its
    // destructor uses, still exists.
    dbtest::PgScratchDb pg(*module_, "cfg");
    if (!pg.given()) GTEST_SKIP() << "VELKARO_TEST_PG is not set (scripts/test.sh starts a server)";
    ASSERT_TRUE(pg.ok());
    settingsFromTheTable();
    newRowsFromTheLog();
    alarmsAroundMidnight();
    externalTable();
}

TEST_F(KordelDbTest, AFailedReadReportsAndReconnectsNextTime) {
    // An unknown provider makes the connection itself fail.
    ASSERT_TRUE(testsupport::writeBytes(CfgNameDB, "[oledb]\r\nProvider=Nothing\r\n"));
    EXPECT_FALSE(UpdateOnlineDb());
    EXPECT_THAT(AlertsFlush().alerts, testing::HasSubstr(">>UpdateOnlineDb"));
    // Moves past the wait that follows a failed connection, so the next call may try again.
    clock_.advanceSeconds(2);
    ASSERT_TRUE(dbtest::useSqlite(*module_, tmp_.path() + "t.db"));
    // Now the connection works and only the read fails. Afterwards the module counts as
    // disconnected, which makes the next use connect afresh.
    ASSERT_EQ(module_->ExecSql("DROP TABLE \"cfg\""), "");
    EXPECT_FALSE(UpdateKordelDB());
    EXPECT_THAT(AlertsFlush().alerts, testing::HasSubstr(cp("Chyba při přístupu do databáze")));
    EXPECT_FALSE(module_->ConnectedDB);
}

}  // namespace
