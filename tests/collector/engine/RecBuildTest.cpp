/*
 * Checks the builders that turn inputs, settings, running activities and messages into day-log
 * lines and into queued rows of table `log`. The fixture fills the global tables that the builders
 * address by index; a test calls the builders and compares the bytes of the day file, or the rows
 * that rows() takes out of aDbLogRec. The tables, the queue and the database pointer are shared by
 * the whole program, so they are set up before each test and cleared after it.
 */
#include "collector/engine/uCoreRecBuild.h"
#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreTables.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "tests/support/CommonFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <tuple>

using testsupport::cp;
using testsupport::fixture;
using testsupport::readBytes;

namespace {

// Two workplaces, one activity, one running activity, one state and one called action; the
// clock at 15 March 2024 07:15:02; rows of table `log` queued (no database behind the queue).
class RecBuildTest : public testsupport::CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        // The tables must be empty first: the tests address "Lis 3" as index 0 and "Web" as index
        // 1.
        aTvkCore.clear();
        CoreTablesClear();

        TModulRec& lis = aTvkCore.emplace_back();
        lis.ModulName = "Lis 3";
        lis.CloneName = "Lis 3b";
        lis.GroupName = "Lisovna";
        lis.IpAdresa = "10.0.0.5";
        lis.EthPort = 10001;
        lis.MacAdresa = "00-20-4A-01-02-03";
        lis.ColorSw = true;
        // Shifts count from 1 and element 0 is not written: WrShiftNo1 of the expected row is 30.
        // ShiftRedPerc is not set for this workplace, so the 50 expected there is the default of
        // the record.
        lis.WrShiftNo = {0, 30, 25, 20};
        lis.Shift100perc = {0, 480, 470, 460};

        TModulRec& web = aTvkCore.emplace_back();  // data posted over HTTP
        web.ModulName = "Web";
        web.ConMode = 1;
        web.IpAdresa = "10.0.0.9";
        // With ConMode 1 this is the address written to the configuration part of a row, not
        // IpAdresa.
        web.IpGetAdrX = "192.168.1.7";
        web.EthPort = 8181;
        web.MinOrCycl = true;
        web.ShiftRedPerc = -1;

        TActCfgRec act;
        act.ActName = cp("Seřízení");
        act.ActEvalSw = true;
        act.MinOrCycl = true;
        act.ActRedPerc = -1;
        act.Act100perc = 90;
        act.ActMaxLen = -1;
        act.ActInsLen = -1;
        act.ActInsPerc = -1;
        aActCfg.push_back(act);
        TActWorkRec run;
        run.W_ActID = 17;
        run.ActName = cp("Seřízení");
        run.TvkName = "Lis 3";
        aActWork.push_back(run);
        TEvtSttRec stt;
        stt.EvtName = "Prostoj";
        aEvtStt.push_back(stt);
        TAonWorkRec aon;
        aon.AonName = "SMS mistr";
        aAonWork.push_back(aon);

        // DataToDB is a global setting, so its value is kept and put back in TearDown.
        savedData_ = DataToDB;
        DataToDB = true;
        db_ = std::make_unique<TdmDbAdoGlob>();
        dmDbAdoGlob = db_.get();
        ScrMode = 2;
        // Throws away screen lines left from before, so that a test counts only its own.
        CoreLmScr_Take();
    }
    void TearDown() override {
        // The global pointer is cleared before the object it points to is destroyed, so it never
        // refers to a dead one.
        dmDbAdoGlob = nullptr;
        db_.reset();
        {
            std::lock_guard g(csDbLogRec);
            aDbLogRec.clear();
            DbThrErrStr.clear();
        }
        DataToDB = savedData_;
        ScrMode = 1;
        CoreLmScr_Take();
        aTvkCore.clear();
        CoreTablesClear();
        CommonFolderTest::TearDown();
    }

    // Copies and empties the queue under its lock. A second call therefore returns only the rows
    // queued since the first.
    std::vector<TDbLogRec> rows() {
        std::lock_guard g(csDbLogRec);
        std::vector<TDbLogRec> r(aDbLogRec.begin(), aDbLogRec.end());
        aDbLogRec.clear();
        return r;
    }
    QString temp(const char* name) const { return LogTempDir + name; }
    QString data(const char* name) const { return LogDataDir + name; }

    std::unique_ptr<TdmDbAdoGlob> db_;
    bool savedData_ = false;
};

using Row = std::tuple<std::string, int, std::string, std::string, std::string, std::string, std::string>;
// A tuple lets whole rows be compared at once, order included. Tp1 is a number, while Tp2 is
// hexadecimal text: message 11 becomes "0B" and input type 0x31 becomes "31".
Row rowOf(const TDbLogRec& r) { return {r.DTstr, r.Tp1, r.Tp2, r.nm, r.inp, r.val, r.xml}; }

}  // namespace

// Every day-log builder in turn, invalid indexes among them: the temporary file holds exactly
// the expected lines, byte for byte.
TEST_F(RecBuildTest, DayLogLinesOfEveryBuilder) {
    InputToLogFile(1, false, 0x31, 3, 1);
    InputToLogFile(0, true, 0x60, 1, 1234);
    InputToLogFile(0, false, 0x10, 1, 1);  // no such record type
    InputToLogFile(2, false, 0x31, 1, 1);
    InputToLogFileAt(-1, 0x31, 1, Now(), 1);
    ModSetToLogFile(0);
    ModSetToLogFile(1);
    ModSetToLogFile(2);
    ActSetToLogFile(0);
    ActSetToLogFile(1);
    ActSetToLogFileAt(-1, Now());
    ActWorkToLogFile(0);
    ActWorkToLogFile(1);
    ModulMsgToLogFile(-1, 12, "");
    ModulMsgToLogFile(0, 2, cp("Start připojování"));
    // Quotes and a line end inside the text would break the quoted, line-based format, so the
    // fixture file also pins down how they are written.
    SysEvtMsgToLogFile(0, 1, "Begin \"x\"\n");
    SysEvtMsgToLogFile(3, 1, "x");
    ActionMsgToLogFile(0, 2, "ok");
    ActionMsgToLogFile(-1, 1, "");
    EXPECT_EQ(readBytes(temp("Log240315.tvkd")), fixture("records/builders_temp.tvkd"));
    // Records of the current day stay in the temporary file; nothing may create the data folder
    // yet.
    EXPECT_FALSE(QFile::exists(LogDataDir));
}

TEST_F(RecBuildTest, TimedRecordsGoToTheFileOfTheirDay) {
    const TDateTime yesterday = EncodeDateTime(2024, 3, 14, 23, 59, 50, 0);
    InputToLogFileAt(0, 0x31, 2, yesterday, 1);
    ActSetToLogFileAt(0, yesterday);
    // The record of the day before goes straight to the data folder, and as that file is new, the
    // header precedes the two lines.
    EXPECT_EQ(readBytes(data("Log240314.tvkd")),
              fixture("daylog_header.tvkd") +
                  "\"23:59:50\";\"3\";\"31\";\"Lis 3\";\"Lisovna\";\"10.0.0.5\";\"10001\";\"2\";\"1\";\r\n" +
                  cp("\"23:59:50\";\"4\";\"3\";\"Seřízení\";\"1\";\"1\";\"-1\";\"90\";\"-1\";\"0\";\"-1\";\"-1\";\r\n"));
    EXPECT_TRUE(ModSetGo.load());
    EXPECT_FALSE(QFile::exists(temp("Log240315.tvkd")));

    // 06:00 is earlier than the clock but on the same day, so the line goes to the temporary file:
    // the date of the record decides, not its age.
    InputToLogFileAt(0, 0x60, 1, EncodeDateTime(2024, 3, 15, 6, 0, 0, 0), 7);
    EXPECT_EQ(readBytes(temp("Log240315.tvkd")),
              "\"06:00:00\";\"3\";\"60\";\"Lis 3\";\"Lisovna\";\"10.0.0.5\";\"10001\";\"1\";\"7\";\r\n");
    EXPECT_FALSE(QFile::exists(data("Log240315.tvkd")));
}

TEST_F(RecBuildTest, NoteLine) {
    struct Case {
        const char* name;
        AnsiString tvk, hour;
        AnsiString expected;
    };
    // A bare hour gets minute 01 and two digits, "7" giving 07:01:00. A full time is kept as it
    // is, and an empty one takes the clock, 07:15:02.
    const Case cases[] = {
        {"one-digit hour", "Lis 3", "7", "\"07:01:00\";\"7\";\"1\";\"Lis 3\";\"2024-03-15 07:15:02\";\"a 'b'  c\";"},
        {"two-digit hour", "Web", "13", "\"13:01:00\";\"7\";\"1\";\"Web\";\"2024-03-15 07:15:02\";\"a 'b'  c\";"},
        {"full time", "Web", "08:30:00", "\"08:30:00\";\"7\";\"1\";\"Web\";\"2024-03-15 07:15:02\";\"a 'b'  c\";"},
        {"no hour", "Web", "", "\"07:15:02\";\"7\";\"1\";\"Web\";\"2024-03-15 07:15:02\";\"a 'b'  c\";"},
        {"unknown workplace", "Nic", "7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old text shows that the line is overwritten in each case; an unknown workplace must
        // leave it empty, not unchanged.
        AnsiString line = "old";
        // Double quotes become apostrophes, and CR and LF become one space each, hence the two
        // spaces before c in the expected lines.
        NoteLineMake('S', c.tvk, c.hour, "a \"b\"\r\nc", line);
        EXPECT_EQ(line, c.expected);
    }
}

// ---- Rows of table `log` ----

TEST_F(RecBuildTest, RowsOfEveryDatabaseBuilder) {
    // With CfgSave off the input rows carry no addressing, which has its own test below.
    aTvkCore[0].CfgSave = false;
    aTvkCore[1].CfgSave = false;
    InputToDbLog(1, 0x31, 3, 1);
    InputToDbLogAt(0, 0x60, 1, EncodeDateTime(2024, 3, 14, 23, 59, 50, 120), 1234);
    // An invalid index is handled in two ways. Inputs, settings and activities give no row at all,
    // whereas messages are still queued, with an empty name for a module and "-" for an event or
    // an action.
    InputToDbLog(2, 0x31, 1, 1);
    ModSetToDbLog(0);
    ModSetToDbLog(-1);
    ActSetToDbLog(0);
    ActSetToDbLogAt(0, EncodeDateTime(2024, 3, 15, 6, 0, 0, 5));
    ActSetToDbLog(1);
    ActWorkToDbLog(0);
    ActWorkToDbLog(1);
    ModulMsgToDbLog(0, 11, "bad");
    ModulMsgToDbLog(-1, 12, "");
    SysEvtMsgToDbLog(0, 1, "b");
    SysEvtMsgToDbLog(1, 1, "b");
    ActionMsgToDbLog(0, 2, "ok");
    ActionMsgToDbLog(9, 1, "x");

    const std::string now = "2024-03-15 07:15:02.000";
    const std::string actXml =
        "<root><ActEvalSw>1</ActEvalSw><MinOrCycl>1</MinOrCycl><ActRedPerc>-1</ActRedPerc><Act100perc>90</Act100perc>"
        "<ActMaxLen>-1</ActMaxLen><ActInsSw>0</ActInsSw><ActInsLen>-1</ActInsLen><ActInsPerc>-1</ActInsPerc></root>";
    const std::vector<Row> expected = {
        {now, 3, "31", "Web", "3", "1", ""},
        {"2024-03-14 23:59:50.120", 3, "60", "Lis 3", "1", "1234", ""},
        {now, 4, "2", "Lis 3", "", "",
         "<root><ColorSw>1</ColorSw><MinOrCycl>0</MinOrCycl><WrShiftNo1>30</WrShiftNo1><WrShiftNo2>25</WrShiftNo2>"
         "<WrShiftNo3>20</WrShiftNo3><ShiftRedPerc>50</ShiftRedPerc><Shift100Perc1>480</Shift100Perc1>"
         "<Shift100Perc2>470</Shift100Perc2><Shift100Perc3>460</Shift100Perc3></root>"},
        {now, 4, "3", cp("Seřízení"), "", "", actXml},
        {"2024-03-15 06:00:00.005", 4, "3", cp("Seřízení"), "", "", actXml},
        {now, 8, "1", "Lis 3", cp("Seřízení"), "17", ""},
        {now, 1, "0B", "Lis 3", "", "bad", ""},
        {now, 1, "0C", "", "", "", ""},
        {now, 5, "1", "Prostoj", "", "b", ""},
        {now, 5, "1", "-", "", "b", ""},
        {now, 6, "2", "SMS mistr", "", "ok", ""},
        {now, 6, "1", "-", "", "x", ""},
    };
    std::vector<Row> got;
    for (const TDbLogRec& r : rows()) got.push_back(rowOf(r));
    EXPECT_EQ(got, expected);
}

// The first input row after a configuration load carries the workplace's addressing, once.
TEST_F(RecBuildTest, ConfigurationPartOnTheFirstInputRowOnly) {
    // The ampersand and angle brackets show that names are escaped in the XML.
    aTvkCore[0].GroupName = "L&<S>";
    InputToDbLog(0, 0x31, 1, 1);
    InputToDbLog(0, 0x31, 1, 0);
    InputToDbLog(1, 0x31, 2, 1);  // shown address of HTTP data; no group, no MAC
    // IpAdresa of this workplace is still set but does not count for HTTP data. With no address,
    // port, group or MAC left the XML is an empty string rather than an empty root element, and
    // CfgSave is cleared all the same.
    aTvkCore[1].IpGetAdrX.clear();
    aTvkCore[1].EthPort = -1;
    aTvkCore[1].CfgSave = true;
    InputToDbLogAt(1, 0x31, 2, Now(), 1);  // nothing present
    auto r = rows();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].xml,
              "<root><GroupName>L&amp;&lt;S&gt;</GroupName><IPAdr>10.0.0.5</IPAdr><MacAdr>00-20-4A-01-02-03</MacAdr>"
              "<EthPort>10001</EthPort></root>");
    EXPECT_EQ(r[1].xml, "");
    EXPECT_EQ(r[2].xml, "<root><IPAdr>192.168.1.7</IPAdr><EthPort>8181</EthPort></root>");
    EXPECT_EQ(r[3].xml, "");
    EXPECT_FALSE(aTvkCore[0].CfgSave.load());
    EXPECT_FALSE(aTvkCore[1].CfgSave.load());
}

TEST_F(RecBuildTest, DatabaseErrorIsShownOnceAsARedDatedLine) {
    {
        std::lock_guard g(csDbLogRec);
        // The first builder call shows this text and clears it, so the second adds no further
        // screen line. Both rows must still be queued.
        DbThrErrStr = "DB err >> lost";
    }
    ModulMsgToDbLog(0, 6, "x");
    ModulMsgToDbLog(0, 6, "y");
    auto lines = CoreLmScr_Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].S, "2024-03-15 07:15:02\t DB err >> lost");
    EXPECT_EQ(lines[0].Color, clScrRed);
    EXPECT_EQ(rows().size(), 2u);
}
