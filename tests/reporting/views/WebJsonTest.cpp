// Status files for the companion web server: the shown shift byte for byte against a hand-made
// file, the file of a night shift that begins the evening before, the windows that write
// nothing, the escaping of names, and write errors reported once.
#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/views/uWebJson.h"
#include "tests/reporting/views/MonitorTestSupport.h"
#include "tests/reporting/views/ShownShift.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using montest::MonitorTest;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Checks the status files that WebJsonToFileProc writes, and the text that TJsonWriter makes,
// against exact expected values. SetUp fixes the clock and puts a three-row shift into the globals
// the writer reads; a test then changes one condition, writes below env_.ExeDir and reads the
// month folder back. Rows, products, fetch time and the once-only error report are global state
// that outlives a test, so SetUp and TearDown both reset the report, and TearDown gives back what
// SetUp saved.
class WebJsonTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        WebJsonReset();
        savedExt_ = aExtDbTab;
        savedFetch_ = LastFetchTime;
        clock_.set(EncodeDateTime(2024, 3, 15, 14, 30, 5, 123));
        // The milliseconds 123 and 7 differ in width, so the expected "ts" with .123Z and "tf"
        // with .007Z also show the padding to three digits.
        LastFetchTime = EncodeDateTime(2024, 3, 15, 14, 29, 58, 7);
        fillModel();
    }
    // Shift 1 of 15 March 2024 shown with three rows, in another order than evaluated.
    void fillModel() {
        ShowShift1Of15March2024();
        // The name needs escaping for its quotes and backslash. The numbers set here differ from
        // each other, apart from the colour, so two values swapped in the output would break the
        // comparison.
        row(AnU8("Lis \"A\"\\1"), [](TTvk_E_valDayRec& e) {
            e.E_In1CntSumR = 812.5, e.E_In2StatSum = 300, e.E_InXConOkSum = 420, e.E_BarCodeCnt = 4;
            e.E_In3AlarmCnt = 2, e.E_In3AlarmStt = 5, e.E_InXErrorSum = 3, e.E_ColorOkRG = 1;
        });
        // The colours cover three labels of the expected file: 1 gives label 1, -1 gives label 2
        // and 2 gives label 0.
        row(AnU8("Vrtačka"), [](TTvk_E_valDayRec& e) { e.E_In1CntSumR = 12, e.E_ColorOkRG = -1; });
        row("Bez stavu", [](TTvk_E_valDayRec& e) { e.E_ColorOkRG = 2; });
        // Indices into aTvk_Eval in the order of the screen: {1, 0, 2} puts Vrtačka first in
        // "places", then Lis, then Bez stavu. They count from the front, so the three rows above
        // must be the first ones in aTvk_Eval.
        aTvk_RowNdx = {1, 0, 2};
        // Rate 14 with state 1 becomes the description "okamž.r. 14 ks/min". State 0 with -1 is
        // expected to give an empty description, the same as Bez stavu, which has no entry at all.
        TvkQStateAdd(AnU8("Lis \"A\"\\1"), 1, 14);
        TvkQStateAdd(AnU8("Vrtačka"), 0, -1);
        // Of the two Lis products in use the later one, V-1, is expected in the file; "stary"
        // comes after it but is not in use. Vrtačka has just an unused product, so its place gets
        // no "product" key.
        aExtDbTab = {product("Lis \"A\"\\1", "V-0", true), product("Lis \"A\"\\1", "V-1", true),
                     product("Lis \"A\"\\1", "stary", false), product("Vrtačka", "V-9", false)};
    }
    void TearDown() override {
        aExtDbTab = savedExt_;
        LastFetchTime = savedFetch_;
        WebJsonReset();
        MonitorTest::TearDown();
    }
    // Appends one record; what fill leaves alone keeps the record's defaults, which show as zeros
    // in the expected place of Bez stavu.
    template <class F>
    static void row(const AnsiString& name, F fill) {
        TTvk_E_valDayRec e;
        e.E_TvkName = name;
        fill(e);
        aTvk_Eval.push_back(e);
    }
    // The other fields are the same for each product, so Vyrobek alone tells which entry was
    // taken.
    static TExtDbRec product(const char* workplace, const char* vyrobek, bool use) {
        TExtDbRec p;
        p.Pracoviste = AnU8(workplace);
        p.Vyrobek = vyrobek;
        p.VyrobekNazev = AnU8("Kryt \"B\"");
        p.Material = "Ocel";
        p.SarzeMaterialu = "S1";
        p.Stav = 2;
        p.UseOn = use;
        return p;
    }
    // An empty name gives the month folder itself, with the slash at its end.
    QString file(const char* name) const { return env_.ExeDir + "webparts/data/2024/03/" + name; }
    // Takes the alerts gathered so far: after a test has read a failure, the next call is expected
    // to be empty if nothing new went wrong.
    std::string alerts() { return AlertsFlush().alerts; }

    std::vector<TExtDbRec> savedExt_;
    TDateTime savedFetch_ = 0;
};

TEST_F(WebJsonTest, TheShownShiftIsWrittenByteForByte) {
    WebJsonToFileProc(env_.ExeDir);
    // "ts" is the clock, "tf" the last fetch and "tr" the start of the shift on the shown day. The
    // window ends at 13:59, the last minute that belongs to the shift.
    const std::string expected =
        R"({"ts":"2024-03-15T14:30:05.123Z","tf":"2024-03-15T14:29:58.007Z","tr":"2024-03-15T06:00:00.000Z",)"
        R"("version":"1","title":"TARVEX","date":"15.3.2024","from":"6:00","to":"13:59","shift":1,"places":[)"
        R"({"name":"Vrtačka","description":"","cycles":12,"duration":0,"connectMins":0,"barcodes":0,)"
        R"("alarms":{"count":0,"length":0},"disconnectMins":0,)"
        R"("status":{"label":2,"cycles":0,"duration":0,"percent":0},"percent":"-"},)"
        R"({"name":"Lis \"A\"\\1","description":"okamž.r. 14 ks/min","cycles":812.5,"duration":300,)"
        R"("connectMins":420,"barcodes":4,"alarms":{"count":2,"length":5},"disconnectMins":3,)"
        R"("status":{"label":1,"cycles":1,"duration":1,"percent":1},"percent":"-",)"
        R"("product":{"Vyrobek":"V-1","VyrobekNazev":"Kryt \"B\"","Material":"Ocel","SarzeMaterialu":"S1","Stav":2}},)"
        R"({"name":"Bez stavu","description":"","cycles":0,"duration":0,"connectMins":0,"barcodes":0,)"
        R"("alarms":{"count":0,"length":0},"disconnectMins":0,)"
        R"("status":{"label":0,"cycles":2,"duration":2,"percent":2},"percent":"-"}]})";
    EXPECT_EQ(readBytes(file("data_20240315-1.json")), expected);
    EXPECT_TRUE(alerts().empty());
    // Nothing is left beside it.
    EXPECT_EQ(QDir(file("")).entryList(QDir::Files), QStringList{"data_20240315-1.json"});
}

TEST_F(WebJsonTest, ANightShiftThatBeginsTheEveningBeforeKeepsTheDayAndMarksTheName) {
    // The To hours count as whole hours: 22 to 5 lasts until 5:59.
    DaySet.Shift1From = 22, DaySet.Shift1To = 5;
    DaySet.Shift2From = 6, DaySet.Shift2To = 13;
    DaySet.Shift3From = 14, DaySet.Shift3To = 21;
    // Minutes from midnight of the shown day: -120 is 22:00 on the evening before and 359 is 5:59.
    // The file is still expected under 15 March, in "tr" too, and its name ends in -11 where the
    // day shift has -1, while "shift" stays 1.
    FtrMinFrom = -120, FtrMinTo = 359;
    WebJsonToFileProc(env_.ExeDir);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(readBytes(file("data_20240315-11.json")))).object();
    EXPECT_EQ(o["tr"].toString(), "2024-03-15T22:00:00.000Z");
    EXPECT_EQ(o["shift"].toInt(), 1);
    EXPECT_EQ(o["from"].toString(), "22:00");
}

TEST_F(WebJsonTest, WhatIsNotOneShownShiftWritesNothingAndReplacesNothing) {
    struct Case {
        const char* what;
        std::function<void()> set;
    } cases[] = {
        {"24 hours", [] { FtrMinFrom = 0, FtrMinTo = 1439; }},
        {"two shifts", [] { FtrMinFrom = 360, FtrMinTo = 1319; }},
        {"a free window", [] { FtrMinFrom = 400, FtrMinTo = 700; }},
        {"all rows filtered out", [] { aTvk_RowNdx.clear(); }},
        {"no day selected", [] { lstDayList1.ItemIndex = -1; }},
    };
    ASSERT_TRUE(QDir().mkpath(file("")));
    // An old file in the very place of the shift's file shows both faults at once: other contents
    // would mean it was replaced, a second entry that something was written beside it.
    ASSERT_TRUE(writeBytes(file("data_20240315-1.json"), "old"));
    for (const Case& c : cases) {
        // The cases change globals, so each one is undone at the end of the loop and the next
        // starts from the shown shift again. The checks between are EXPECT, so a failed case is
        // undone as well.
        const auto rowsWere = aTvk_RowNdx;
        const int from = FtrMinFrom, to = FtrMinTo;
        c.set();
        WebJsonToFileProc(env_.ExeDir);
        EXPECT_EQ(readBytes(file("data_20240315-1.json")), "old") << c.what;
        EXPECT_EQ(QDir(file("")).entryList(QDir::Files).size(), 1) << c.what;
        aTvk_RowNdx = rowsWere, FtrMinFrom = from, FtrMinTo = to, lstDayList1.ItemIndex = 0;
    }
}

TEST_F(WebJsonTest, StringsAreEscapedAndNumbersKeepTheirValue) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c/d", R"("a\"b\\c/d")"},
        {"\r\n\t\b\f", R"("\r\n\t\b\f")"},
        {std::string("x\x01y\x1fz", 5), R"("x\u0001y\u001fz")"},
        {"Žluťoučký kůň", "\"Žluťoučký kůň\""},
    };
    for (const Case& c : cases) {
        TJsonWriter w;
        w.String(std::string_view(c.in));
        EXPECT_EQ(w.Text(), c.out) << c.in;
        // Every text reads back the same through a JSON reader.
        const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString("[" + w.Text() + "]"));
        // The text was put in brackets because QJsonDocument holds an array or an object, not a
        // bare string.
        EXPECT_EQ(d.array().at(0).toString(), QString::fromStdString(c.in)) << c.in;
    }
    TJsonWriter w;
    w.BeginArray();
    // Whole doubles lose their fraction (-3.0 gives -3), and the others get just the digits needed
    // to read back the same value: 0.1 stays 0.1 and 2/3 takes sixteen digits.
    for (double v : {0.0, -3.0, 812.5, 0.1, 1e21, 2.0 / 3.0}) w.Number(v);
    w.Number(int64_t{-7});
    w.EndArray();
    EXPECT_EQ(w.Text(), "[0,-3,812.5,0.1,1e+21,0.6666666666666666,-7]");
}

TEST_F(WebJsonTest, AWriteErrorIsReportedOnceUntilAWriteSucceeds) {
    // The month folder cannot be made: a plain file stands in its place.
    ASSERT_TRUE(QDir().mkpath(env_.ExeDir + "webparts/data/2024"));
    ASSERT_TRUE(writeBytes(env_.ExeDir + "webparts/data/2024/03", "x"));
    WebJsonToFileProc(env_.ExeDir);
    WebJsonToFileProc(env_.ExeDir);
    std::string text = alerts();
    const std::string folderAlert = cp("Nepodařilo se vytvořit složku");
    EXPECT_NE(text.find(folderAlert + "\r"), std::string::npos) << text;
    EXPECT_NE(text.find(file("").toStdString()), std::string::npos) << text;
    // Equal results of find and rfind mean one occurrence. Both would also be equal if the text
    // were missing, which the check for folderAlert above rules out.
    EXPECT_EQ(text.find(folderAlert), text.rfind(folderAlert)) << "once, not on every pass";

    // With the plain file gone the folder can be made. This successful write must raise no alert,
    // and it arms the report again for the failure provoked below.
    ASSERT_TRUE(QFile::remove(env_.ExeDir + "webparts/data/2024/03"));
    WebJsonToFileProc(env_.ExeDir);
    EXPECT_TRUE(QFileInfo(file("data_20240315-1.json")).isFile());
    EXPECT_TRUE(alerts().empty());

    // The file's place is taken by a folder: the next failure is reported again, once.
    ASSERT_TRUE(QFile::remove(file("data_20240315-1.json")));
    // Making a folder x below the file's name turns that name into a folder that is not empty.
    ASSERT_TRUE(QDir().mkpath(file("data_20240315-1.json/x")));
    WebJsonToFileProc(env_.ExeDir);
    WebJsonToFileProc(env_.ExeDir);
    text = alerts();
    const std::string writeAlert = cp("Nepodařilo se zapsat do soubou ") + file("data_20240315-1.json").toStdString();
    EXPECT_NE(text.find(writeAlert), std::string::npos) << text;
    EXPECT_EQ(text.find(writeAlert), text.rfind(writeAlert));
}

TEST_F(WebJsonTest, TheTimerWritesTheFileOnceItIsDue) {
    QDir().mkpath(cfgDirLo() + "LocalData");
    writeBytes(cfgDirLo() + "LocalData/Log240315.tvkd", "");
    ASSERT_TRUE(start());
    // A global switch, so it is put back before the test ends; from here on the checks are EXPECT,
    // and a failed one cannot skip that.
    WebThreadRun.store(true);
    clock_.advanceMs(400);
    mon_->tmr1Timer();
    // The start-up chose its own window and loaded the empty day; the shown shift is set again.
    fillModel();
    // Due one second ahead: the pass at the same clock time must not write, the one 1400 ms later
    // must. Afterwards the due time is expected at MaxDateTime, so later passes have nothing to
    // write until it is set anew.
    WebJsonDueTime = Now() + OneSecond;
    mon_->tmr1Timer();
    EXPECT_FALSE(QFileInfo::exists(file("data_20240315-1.json"))) << "not due yet";
    clock_.advanceMs(1400);
    mon_->tmr1Timer();
    WebThreadRun.store(false);
    EXPECT_TRUE(QFileInfo(file("data_20240315-1.json")).isFile());
    EXPECT_EQ(WebJsonDueTime, MaxDateTime);
}

}  // namespace
