// Day-log lines and rows of table `log` into parsed records, and the readers of tagged text.
#include "reporting/data/uDayLogParse.h"
#include "tests/reporting/data/DayTestSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace daytest;
using testsupport::cp;

namespace {

class ParseTest : public DayModelTest {
protected:
    // Parses the line twice, with the plain header list and with the prepared index, and compares
    // a few key fields. The tests then check the result of the plain list, so both ways are
    // covered by one call.
    TCsvRecLi parse(const AnsiString& line, int offset = 0) {
        TCsvRecLi r;
        CsvLineToRecLi(types_, line, offset, r);
        // The prepared list used by the day reader parses the same.
        TCsvRecLi viaIndex;
        CsvLineToRecLi(index_, line, offset, viaIndex);
        EXPECT_EQ(viaIndex.L_LrtNdx, r.L_LrtNdx);
        EXPECT_EQ(viaIndex.L_RTS, r.L_RTS);
        EXPECT_EQ(viaIndex.L_TvkName, r.L_TvkName);
        EXPECT_EQ(viaIndex.L_Hour, r.L_Hour);
        return r;
    }
    TRecTypeLi types_ = headerTypes();
    // Built from types_, so it has to be declared after it: members are initialized in the order
    // of their declaration.
    TRecTypeIndex index_{types_};
};

TEST_F(ParseTest, TimesAndTypeCodes) {
    // The offset moves the hour by 24 for a day: hour 12 gives -12 with offset -1 and 36 with +1.
    // An lrt of -1 means that no header entry matched. The line without quotes leaves the three
    // time parts at 255, which marks a record whose time was never read.
    struct Case {
        const char* what;
        AnsiString line;
        int offset;
        int hour, min, sec;
        const char* rtp;
        const char* rts;
        int lrt;  // entry of the header list
    } cases[] = {
        {"input state", inputLine("Lis 1", 0x31, 2, "1", 12, 5, 7), 0, 12, 5, 7, "3", "31", 3},
        {"day before", inputLine("Lis 1", 0x31, 2, "1", 12, 5, 7), -1, -12, 5, 7, "3", "31", 3},
        {"day after", inputLine("Lis 1", 0x31, 2, "1", 12, 5, 7), +1, 36, 5, 7, "3", "31", 3},
        {"one-digit subtype is read as two", modSetLine("Lis 1", 1, 0, 6, 0), 0, 6, 0, 0, "4", "02", 5},
        {"activity settings", actSetLine("A", 6, 1, 2), 0, 6, 1, 2, "4", "03", 6},
        {"connection: any subtype", connLine("Lis 1", "05", 7, 0), 0, 7, 0, 0, "1", "05", 0},
        {"system event carries no fields", "\"07:00:00\";\"5\";\"1\";\"Evt\";\"t\";", 0, 7, 0, 0, "5", "01", -1},
        {"action", "\"07:00:00\";\"6\";\"2\";\"Act\";\"t\";", 0, 7, 0, 0, "6", "02", -1},
        {"subtype not in the header", "\"07:00:00\";\"3\";\"99\";\"Lis 1\";", 0, 7, 0, 0, "3", "99", -1},
        {"hour no number", "\"xx:05:07\";\"3\";\"31\";", -1, -124, 5, 7, "3", "31", 3},
        {"minute no number", "\"12:y:07\";\"3\";\"31\";", 0, 12, -1, 7, "3", "31", 3},
        {"no quotes", "07:00:00;3;31;", 0, 255, 255, 255, "", "", -1},
    };
    for (const auto& c : cases) {
        TCsvRecLi r = parse(c.line, c.offset);
        EXPECT_EQ((std::array<int, 3>{r.L_Hour, r.L_Min, r.L_Sec}), (std::array<int, 3>{c.hour, c.min, c.sec})) << c.what;
        EXPECT_EQ(r.L_RTP, c.rtp) << c.what;
        EXPECT_EQ(r.L_RTS, c.rts) << c.what;
        EXPECT_EQ(r.L_LrtNdx, c.lrt) << c.what;
    }
}

TEST_F(ParseTest, NamedFieldsOfEveryRecordType) {
    // The old and new states are separate fields, while L_InOnOf holds the new state as a number.
    TCsvRecLi r = parse(changeLine("Lis 1", 2, false, true, 7, 1, 30));
    EXPECT_EQ(r.L_InNum, 2);
    EXPECT_FALSE(r.L_InStatO);
    EXPECT_TRUE(r.L_InStatN);
    EXPECT_EQ(r.L_InOnOf, 1);
    EXPECT_EQ(r.L_EthPort, -1) << "an empty port is written -!- and reads as no number";

    r = parse(inputLine(cp("Lis č. 1"), 0x60, 1, "7", 7, 2));
    EXPECT_EQ(r.L_TvkName, cp("Lis č. 1"));
    EXPECT_EQ(r.L_GroupName, "G");
    EXPECT_EQ(r.L_IPAdresa, "10.0.0.1");
    EXPECT_EQ(r.L_EthPort, 10001);
    EXPECT_EQ(r.L_InCnt, 7);

    r = parse(barLine("Lis 1", cp("Seřízení"), "Begin", 17, 7, 3, 4));
    EXPECT_EQ(r.L_ActName, cp("Seřízení"));
    EXPECT_EQ(r.L_BarCode, "C-" + cp("Seřízení"));
    EXPECT_EQ(r.L_BarState, "Begin");
    EXPECT_EQ(r.L_BarSig, 1);
    EXPECT_EQ(r.L_ActID, 17);
    // A bar-code record has no count, so the field shows its default of -1, not the 7 of the
    // record before.
    EXPECT_EQ(r.L_InCnt, -1);

    r = parse(modSetLine("Lis 1", 1, 1, 6, 0, 45, 25, 400));
    EXPECT_EQ(r.L_ColorSw, 1);
    EXPECT_EQ(r.L_MinOrCycl, 1);
    // The arrays are indexed by shift number 1 to 3. Element 0 belongs to no shift and stays 0.
    EXPECT_EQ(r.L_WrShiftNo, (std::array<int32_t, 4>{0, 25, 25, 25}));
    EXPECT_EQ(r.L_ShiftRedPerc, 45);
    EXPECT_EQ(r.L_Shift100perc, (std::array<int32_t, 4>{0, 400, 400, 400}));
    // The line carries no number here, and -1 keeps that apart from a real 0 percent.
    EXPECT_EQ(r.L_ShiftCrosPerc, -1);

    r = parse(actSetLine("A", 6, 1, 2, 33));
    EXPECT_TRUE(r.L_ActEvalSw);
    EXPECT_EQ(r.L_ActRedPerc, 33);
    EXPECT_EQ(r.L_Act100Perc, 100);
    EXPECT_EQ(r.L_ActMaxLen, 60);
    EXPECT_TRUE(r.L_ActInsSw);
    EXPECT_EQ(r.L_ActInsLen, 5);
    EXPECT_EQ(r.L_ActInsPerc, 10);
    // An activity's settings belong to no workplace, so the name in the line goes to L_ActName
    // alone.
    EXPECT_TRUE(r.L_TvkName.empty());

    r = parse(runLine("Lis 1", "A", 1001, 7, 4));
    EXPECT_EQ(r.L_ActName, "A");
    EXPECT_EQ(r.L_ActID, 1001);
}

TEST_F(ParseTest, ValuesAsWritten) {
    // A note holding ';' (outside text keeps it): the whole text, and the fields after it.
    TCsvRecLi r = parse(noteLine("Lis 1", cp("výměna; nástroj č. 3"), 7, 5));
    EXPECT_EQ(r.L_Text, cp("výměna; nástroj č. 3"));
    EXPECT_EQ(r.L_InsDaTi, "2024-03-15 07:05:00");
    // An empty value stays the writer's "-!-".
    r = parse(inputLine("Lis 1", 0x60, 3, "", 7, 6, 59, ""));
    EXPECT_EQ(r.L_GroupName, "-!-");
    // The same -!- in a number field fails to convert and gives -1, while a text field keeps it as
    // written.
    EXPECT_EQ(r.L_InCnt, -1);
    // Fields beyond the header's names are ignored.
    r = parse("\"07:00:00\";\"8\";\"1\";\"Lis 1\";\"A\";\"5\";\"extra\";\"more\";");
    EXPECT_EQ(r.L_ActID, 5);
    // A line of a file without header lines: time and codes only.
    TCsvRecLi bare;
    // An empty header list still lets the leading time and code columns be read, because their
    // places are fixed. The named fields stay at their defaults.
    CsvLineToRecLi(TRecTypeLi{}, inputLine("Lis 1", 0x60, 1, "7", 7, 2), 0, bare);
    EXPECT_EQ(bare.L_RTP, "3");
    EXPECT_EQ(bare.L_Hour, 7);
    EXPECT_TRUE(bare.L_TvkName.empty());
    EXPECT_EQ(bare.L_InCnt, -1);
}

TEST_F(ParseTest, ARecordReadIntoAUsedOneHasNoLeftovers) {
    // The day reader's way of working: one record object is filled again and again, so each parse
    // has to put back the fields its line doesn't carry.
    TCsvRecLi r;
    CsvLineToRecLi(index_, modSetLine("Lis 1", 1, 1, 6, 0, 45, 25, 400), 0, r);
    CsvLineToRecLi(index_, inputLine("Lis 2", 0x31, 2, "1", 7, 0), 0, r);
    EXPECT_EQ(r.L_ColorSw, -1);
    // The defaults are not all -1: the red limit falls back from 45 to 50 and the 100 percent
    // value from 400 to 480.
    EXPECT_EQ(r.L_ShiftRedPerc, 50);
    EXPECT_EQ(r.L_Shift100perc[2], 480);
    EXPECT_EQ(r.L_TvkName, "Lis 2");
    // Clearing empties the texts but leaves the numbers, so a cleared record must not be taken for
    // a fresh one.
    CsvRecLiClear(r);
    EXPECT_TRUE(r.L_TvkName.empty() && r.L_RTP.empty() && r.L_GroupName.empty());
    EXPECT_EQ(r.L_InNum, 2) << "numbers stay";
}

// ---- Table rows ----

class DbRowTest : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        db_ = QSqlDatabase::addDatabase("QSQLITE", "dbrow");
        db_.setDatabaseName(":memory:");
        ASSERT_TRUE(db_.open());
    }
    void TearDown() override {
        db_.close();
        // Qt wants no QSqlDatabase object left that uses the connection when it is removed, so the
        // member is replaced by an empty one first.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("dbrow");
        ParseTest::TearDown();
    }
    // One row of literal values in the reader's column order.
    TCsvRecLi row(int id, const QString& dt, const QVariant& type1, const QString& type2, const QString& name,
                  const QString& input, const QString& value, const QString& xml) {
        QSqlQuery q(db_);
        EXPECT_TRUE(q.prepare("SELECT ?, ?, ?, ?, ?, ?, ?, ?"));
        // The reader goes by column position, so the order of this list has to match the order it
        // expects.
        for (const QVariant& v : {QVariant(id), QVariant(dt), type1, QVariant(type2), QVariant(name), QVariant(input),
                                  QVariant(value), QVariant(xml)})
            q.addBindValue(v);
        EXPECT_TRUE(q.exec());
        // A query stands before its first row after exec; next() moves it onto the row that
        // DbRowToRecLi reads.
        EXPECT_TRUE(q.next());
        TCsvRecLi r;
        DbRowToRecLi(q, r);
        return r;
    }
    QSqlDatabase db_;
};

TEST_F(DbRowTest, RowsOfTheCollectorsKinds) {
    TCsvRecLi r = row(7, "2024-03-15 07:15:02.125", 3, "60", QString::fromUtf8("Lis č. 1"), "1", "12",
                      "<root><GroupName>A &amp; B</GroupName><IPAdr>10.0.0.1</IPAdr><EthPort>10001</EthPort></root>");
    EXPECT_EQ(r.L_DaTi, EncodeDateTime(2024, 3, 15, 7, 15, 2, 125));
    EXPECT_EQ(r.L_Day, static_cast<int>(EncodeDate(2024, 3, 15)));
    EXPECT_EQ((std::array<int, 3>{r.L_Hour, r.L_Min, r.L_Sec}), (std::array<int, 3>{7, 15, 2}));
    EXPECT_EQ(r.L_RTP, "3");
    EXPECT_EQ(r.L_TvkName, cp("Lis č. 1"));
    EXPECT_EQ(r.L_InNum, 1);
    EXPECT_EQ(r.L_InCnt, 12);
    // The collector escapes what it puts into xmlmix; the reader takes the values back.
    EXPECT_EQ(r.L_GroupName, "A & B");
    EXPECT_EQ(r.L_EthPort, 10001);
    EXPECT_EQ(r.L_ColorSw, -1) << "no ColorSw tag";
    // LastLogId keeps the highest row id seen so far.
    EXPECT_EQ(LastLogId, 7);

    // The name column depends on the subtype: for type 4 it holds an activity with subtype 3 and a
    // workplace with subtype 2, as in the row after this one. The id 5 is below the 7 already
    // seen.
    r = row(5, "2024-03-15 06:00:00", 4, "3", QString::fromUtf8("Seřízení"), "", "",
            "<root><ActEvalSw>1</ActEvalSw><ActRedPerc>40</ActRedPerc></root>");
    EXPECT_EQ(r.L_ActName, cp("Seřízení"));
    EXPECT_TRUE(r.L_TvkName.empty());
    EXPECT_TRUE(r.L_ActEvalSw);
    EXPECT_EQ(r.L_ActRedPerc, 40);
    EXPECT_EQ(LastLogId, 7) << "only a higher id moves it";

    r = row(8, "2024-03-15 06:00:00", 4, "2", "Lis 1", "", "", "<root><ColorSw>1</ColorSw><ShiftRedPerc>45</ShiftRedPerc></root>");
    EXPECT_EQ(r.L_TvkName, "Lis 1");
    EXPECT_EQ(r.L_ColorSw, 1);
    EXPECT_EQ(r.L_ShiftRedPerc, 45);
    // The xml has no tag for the shift, so the value is -1.
    EXPECT_EQ(r.L_WrShiftNo[1], -1);

    // For type 8 the input column holds the activity's name and the value column its ID, so
    // L_InNum must stay -1 rather than take a number from there.
    r = row(9, "2024-03-15 07:20:00", 8, "1", "Lis 1", "A", "1001", "");
    EXPECT_EQ(r.L_ActName, "A");
    EXPECT_EQ(r.L_ActID, 1001);
    EXPECT_EQ(r.L_InNum, -1);

    // The value column gives the new state of the input, and the old one comes from the Old tag.
    r = row(10, "2024-03-15 07:21:00", 2, "10", "Lis 1", "2", "1", "<root><Old>0</Old></root>");
    EXPECT_TRUE(r.L_InStatN);
    EXPECT_EQ(r.L_InOnOf, 1);
    EXPECT_FALSE(r.L_InStatO);

    // The value column goes before the Text tag, so x is not used.
    r = row(11, "2024-03-15 07:22:00", 7, "1", "Lis 1", "N", "Pozn", "<root><Text>x</Text></root>");
    EXPECT_EQ(r.L_Text, "Pozn") << "a note keeps its value";
}

TEST_F(DbRowTest, RecentRowsKeepTheDataCurrentAndBadRowsKeepWhatWasRead) {
    clock_.set(EncodeDateTime(2024, 3, 15, 7, 16, 0, 0));
    // 07:13:00 lies 180 s behind the clock and no longer counts as current. The next row, at
    // 07:15:30, lies 30 s behind and does.
    row(1, "2024-03-15 07:13:00", 3, "31", "Lis 1", "2", "1", "");
    EXPECT_EQ(OnlineDataUntil, 0.0) << "older than 180 s";
    row(2, "2024-03-15 07:15:30", 3, "31", "Lis 1", "2", "1", "");
    // The 180 s are counted from the clock, not from the time in the row.
    EXPECT_EQ(OnlineDataUntil, Now() + 180.0 * OneSecond);

    TCsvRecLi r = row(3, "not a date", 3, "31", "Lis 1", "2", "1", "");
    // The id is taken even from a row whose date can't be read. Otherwise the reader would meet
    // the same bad row again when it asks for rows above LastLogId.
    EXPECT_EQ(LastLogId, 3);
    EXPECT_EQ(r.L_Hour, 255);
    EXPECT_TRUE(r.L_TvkName.empty());
}

// ---- Tagged text ----

TEST(XmlTagTest, Readers) {
    const std::string x = "<a>12</a><b>1,5</b><c>1.5</c><d>2</d><e>-1</e><f>x</f><g></g><h>&lt;&amp;&#154;&gt;</h>";
    // Czech settings use a decimal comma. The real-number reader has to take both 1,5 and 1.5
    // under them.
    plat::SetDefaultFormatSettings(plat::FormatSettings::Czech());
    EXPECT_EQ(XmlTagInt(x, "a", -1), 12);
    EXPECT_EQ(XmlTagInt(x, "f", -1), -1);
    EXPECT_EQ(XmlTagInt(x, "zz", 4), 4);
    EXPECT_EQ(XmlTagInt(x, "", 4), 4);
    EXPECT_EQ(XmlTagReal(x, "b", -1), 1.5);
    EXPECT_EQ(XmlTagReal(x, "c", -1), 1.5);
    EXPECT_EQ(XmlTagReal(x, "f", -1), -1.0);
    // A number other than 0 is not enough for true: 2 reads as false and -1 as true. The default
    // is used when the tag is missing.
    EXPECT_FALSE(XmlTagBool(x, "d", true));
    EXPECT_TRUE(XmlTagBool(x, "e", true));
    EXPECT_TRUE(XmlTagBool(x, "zz", true));
    // A tag that is there but empty gives the empty text; the default is for a missing tag.
    EXPECT_EQ(XmlTagStr(x, "g", "def"), "");
    EXPECT_EQ(XmlTagStr(x, "zz", "def"), "def");
    // &#154; is a byte of the Windows-1250 code page, where 154 is š.
    EXPECT_EQ(XmlTagStr(x, "h", ""), "<&" + cp("š") + ">");
    // An end tag ahead of the start tag is passed over, and a start tag without its end counts as
    // missing.
    EXPECT_EQ(XmlTagStr("</a><a>v</a>", "a", "-"), "v");
    EXPECT_EQ(XmlTagStr("<a>v", "a", "-"), "-");
}

}  // namespace
