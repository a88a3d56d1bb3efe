// The activity reports over small hand-made day logs whose figures are worked out below by hand:
// a run marks the minutes after its "Begin" minute up to its "End" minute, and its row holds
// what its own workplace did in those minutes.
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "platform/IniFile.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uLoadDay.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uReportActWriters.h"
#include "reporting/reports/uReportWriters.h"
#include "tests/reporting/reports/IdentDayLogSupport.h"

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <functional>
#include <utility>


namespace {

using TRows = std::vector<QStringList>;
const QString kSet = QString::fromUtf8("Seřízení");

QString prop(xmlNodePtr n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    const QString s = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString("<none>");
    xmlFree(v);
    return s;
}

// Every `from-to` of a document as its table row: the names of the elements above it (day,
// workplace of type 6, activity), then its own attributes; an attribute it lacks shows as <none>.
void rowsOf(xmlNodePtr n, QStringList up, TRows& out) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const QByteArray name(reinterpret_cast<const char*>(c->name));
        if (name == "from-to") {
            QStringList row = up;
            for (const char* a : {"place", "from", "to", "Duration", "Count", "MinOn", "AlarmCnt", "AlarmStt", "OpSum",
                                  "OpIns", "OpUse"})
                if (a != std::string_view("place") || up.size() == 2) row << prop(c, a);
            out.push_back(row);
            continue;
        }
        QStringList next = up;
        next << prop(c, name == "date-filter" ? "day" : "Name");
        rowsOf(c, next, out);
    }
}

// Rows as lines of cells separated by "|", for a readable difference.
std::string text(const TRows& rows) {
    QString t;
    for (const QStringList& r : rows) t += r.join('|') + "\n";
    return t.toStdString();
}

TRows docRows(const QString& file) {
    TRows out;
    xmlDocPtr doc = xmlReadFile(QFile::encodeName(file).constData(), nullptr, 0);
    if (!doc) {
        ADD_FAILURE() << "no document " << file.toStdString();
        return out;
    }
    rowsOf(xmlDocGetRootElement(doc), {}, out);
    xmlFreeDoc(doc);
    return out;
}

// The data cells of the table the stylesheet makes of the document.
TRows tableRows(const QString& xsl, const QString& xml) {
    TRows rows;
    xsltStylesheetPtr style = xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(QFile::encodeName(xsl).constData()));
    xmlDocPtr doc = xmlReadFile(QFile::encodeName(xml).constData(), nullptr, 0);
    xmlDocPtr out = style && doc ? xsltApplyStylesheet(style, doc, nullptr) : nullptr;
    EXPECT_TRUE(out) << "the transform";
    std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr n) {
        for (xmlNodePtr c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>("td"))) {
                xmlChar* t = xmlNodeGetContent(c);
                rows.back() << QString::fromUtf8(reinterpret_cast<const char*>(t));
                xmlFree(t);
                continue;
            }
            if (xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>("tr"))) rows.emplace_back();
            walk(c);
        }
    };
    if (out) walk(reinterpret_cast<xmlNodePtr>(out));
    std::erase_if(rows, [](const QStringList& r) { return r.isEmpty(); });
    if (out) xmlFreeDoc(out);
    if (doc) xmlFreeDoc(doc);
    if (style) xsltFreeStylesheet(style);
    return rows;
}

// A day log written record by record, as the collector writes it.
class TDayLog {
public:
    TDayLog() : text_(DayLogHeaderText()) {}
    // The workplace's minutes first..last with data: input 2 on in [onFrom, onTo] with `pieces`
    // per on minute, off (0 pieces) otherwise.
    void minutes(const char* place, int first, int last, int onFrom, int onTo, int pieces) {
        settings(place);
        for (int m = first; m <= last; ++m) {
            const bool on = m >= onFrom && m <= onTo;
            input(place, m, 2, on ? 1 : 0);
            input(place, m, 1, on ? pieces : 0);
        }
    }
    void alarm(const char* place, int minute, int count) { input(place, minute, 3, count); }
    void run(const char* place, const QString& act, const char* state, int id, int minute, int second) {
        add(ActRecLine(place, plat::WideToAnsi(act), 1, "ACT", state, id, -1,
                       EncodeTime(minute / 60, minute % 60, second, 0)));
    }
    void write(const QString& path) const { testsupport::writeBytes(path, text_); }

private:
    static AnsiString hms(int minute, int second) {
        char b[32];
        std::snprintf(b, sizeof b, "%02d:%02d:%02d", minute / 60, minute % 60, second);
        return b;
    }
    void add(const AnsiString& line) { text_ += line + "\r\n"; }
    void settings(const char* place) {
        add(DayLogRecLine(4, 0x02, hms(0, 0), "2",
                          {{DayLogField::ModulName, place}, {DayLogField::GroupName, "G"}, {DayLogField::ColorSw, "0"},
                           {DayLogField::MinOrCycl, "0"}}));
    }
    void input(const char* place, int minute, int inNum, int value) {
        const int sub = inNum == 2 ? 0x31 : 0x60;
        add(DayLogRecLine(3, sub, hms(minute, 59), AnIntToHex(sub, 2),
                          {{DayLogField::ModulName, place},
                           {DayLogField::GroupName, "G"},
                           {DayLogField::IPAdr, "10.0.0.1"},
                           {DayLogField::EthPort, "1"},
                           {DayLogField::InNum, AnIntToStr(inNum)},
                           {DayLogField::InStatN, AnIntToStr(value)},
                           {DayLogField::InCount, AnIntToStr(value)}}));
    }
    AnsiString text_;
};

// Days loaded with the activity view shown, as a run of these types opens it.
class ReportActWritersTest : public reptest::IdentDayLogTest {
protected:
    void SetUp() override {
        IdentDayLogTest::SetUp();
        ActViewShown = true;
        savedDuration_ = ReportByActAddDuration;
        ReportByActAddDuration = false;
        plat::IniFile ini(CfgDirLo + "Tarvex.ini");
        ini.WriteString("Glob", "SelPlaceMode", "1");
        ini.WriteString("Glob", "SelActivityMode", "1");
        for (const char* p : {"Lis 1", "Lis 2"}) ini.WriteString("SelectedPlace", p, "1");
        for (const QString& a : {kSet, QString("Kontrola")}) ini.WriteString("SelectedActivity", plat::WideToAnsi(a), "1");
    }
    void TearDown() override {
        ReportByActAddDuration = savedDuration_;
        IdentDayLogTest::TearDown();
    }

    // 14 March: Lis 1 works 08:00..08:19 (2 pieces a minute) with an alarm at 08:07, Lis 2
    // 08:10..08:39 (1 piece); both have data 08:00..08:59. Setting up begins on both in the same
    // second; Lis 1 then runs a check while idle. 15 March: Lis 1 works 10:00..10:29 (3 pieces)
    // and sets up 10:00:10..10:09:50.
    void twoDays() {
        TDayLog d14;
        d14.minutes("Lis 1", 480, 539, 480, 499, 2);
        d14.minutes("Lis 2", 480, 539, 490, 519, 1);
        d14.alarm("Lis 1", 487, 1);
        d14.run("Lis 1", kSet, DayLogRec::BarBegin, 1, 485, 10);  // marks 08:06..08:14
        d14.run("Lis 2", kSet, DayLogRec::BarBegin, 2, 485, 10);  // marks 08:06..08:24
        d14.run("Lis 1", kSet, DayLogRec::BarEnd, 1, 494, 50);
        d14.run("Lis 2", kSet, DayLogRec::BarEnd, 2, 504, 50);
        d14.run("Lis 1", "Kontrola", DayLogRec::BarBegin, 3, 510, 10);
        d14.run("Lis 1", "Kontrola", DayLogRec::BarEnd, 3, 519, 50);
        d14.write(LogDataDir + "Log240314.tvkd");
        insertion(kSet, true, 15);
        insertion("Kontrola", false, 20);
        TDayLog d15;
        d15.minutes("Lis 1", 600, 659, 600, 629, 3);
        d15.run("Lis 1", kSet, DayLogRec::BarBegin, 4, 600, 10);  // marks 10:01..10:09
        d15.run("Lis 1", kSet, DayLogRec::BarEnd, 4, 609, 50);
        d15.write(LogDataDir + "Log240315.tvkd");
        UpdateFiltrDateFile();
    }

    // The activity's setup time in the configuration copy.
    static void insertion(const QString& act, bool on, int len) {
        TAct_S_etDayRec s;
        s.S_ActName = plat::WideToAnsi(act);
        s.S_ActInsSw = on;
        s.S_ActInsLen = len;
        aAct_SetCfg.push_back(s);
        KordelIniPresent = true;
    }

    // A whole run over the filter's from-to days, stepped as the main timer steps it.
    void runReport(const char* type, const char* from, const char* to, int minFrom, int minTo) {
        DaySet.ReportType = type;
        FtrMinFrom = minFrom, FtrMinTo = minTo;
        ASSERT_TRUE(lstDayListOd.Select(from));
        ASSERT_TRUE(lstDayListDo.Select(to));
        ASSERT_TRUE(FiltrExecProc());
        ASSERT_TRUE(stepRunToEnd()) << "the run ended";
        EXPECT_EQ(AlertsFlush().alerts, "");
    }
    // One step of a run: the day loaded for the window, then the type's day writer.
    void writeDay(const char* type, const char* dayFile, int from, int to, int hourOfs) {
        DaySet.ReportType = type;
        ASSERT_TRUE(lstDayList1.Select(dayFile));
        FtrMinFrom = from, FtrMinTo = to, FtrHourOfs = hourOfs;
        FromToRepState = 2;
        ReloadBitsActive = ReloadBitReport;
        LoadDay();
        ReloadBitsActive = 0;
        EXPECT_EQ(FromToRepState, 1) << "the writer ran";
        FromToRepState = 0;
        EXPECT_EQ(AlertsFlush().alerts, "");
    }
    QString doc(const char* type) const { return CfgDirLo + ReportTypeFiles(type).Document; }

    bool savedDuration_ = false;
};

// Type 5 over two days of the window 08:00..15:59 (480 minutes): a row per run with its own
// workplace's minutes, the two runs begun in one second kept apart, and the totals per activity
// and workplace. Operator time per day is the window less the working minutes of the runs.
TEST_F(ReportActWritersTest, ByActivitiesOverTwoDays) {
    twoDays();
    runReport("ReportByActivities", "Log240314.tvkd", "Log240315.tvkd", 480, 959);
    const QString a = kSet;
    EXPECT_EQ(text(docRows(doc("ReportByActivities"))),
              text(TRows{
                  // 08:06..08:14 on Lis 1: 9 working minutes of 2 pieces, the alarm at 08:07.
                  {"2024-03-14", a, "Lis 1", "08:05:10", "08:14:50", "<none>", "18", "9", "1", "1", "-", "15", "-"},
                  // 08:06..08:24 on Lis 2: working from 08:10, 15 minutes of 1 piece.
                  {"2024-03-14", a, "Lis 2", "08:05:10", "08:24:50", "<none>", "15", "15", "0", "0", "-", "15", "-"},
                  {"2024-03-14", "Kontrola", "Lis 1", "08:30:10", "08:39:50", "<none>", "0", "0", "0", "0", "-", "-", "-"},
                  {"2024-03-15", a, "Lis 1", "10:00:10", "10:09:50", "<none>", "27", "9", "0", "0", "-", "15", "-"},
                  // 471 + 471 minutes of operator time, 30 of setting up: 3.18 %.
                  {"Celkem", a, "Lis 1", "-", "-", "<none>", "45", "18", "1", "1", "942", "30", "3"},
                  {"Celkem", a, "Lis 2", "-", "-", "<none>", "15", "15", "0", "0", "465", "15", "3"},
                  {"Celkem", a, "===", "===", "===", "<none>", "60", "33", "1", "1", "1407", "45", "3"},
                  {"Celkem", "Kontrola", "Lis 1", "-", "-", "<none>", "0", "0", "0", "0", "480", "0", "0"},
              }));
}

// Type 6 over the same days: a separator and the runs of each workplace, then its day row with
// its idle minutes (connected less working) and the setup share of them.
TEST_F(ReportActWritersTest, ByPlaceAndActivityOverTwoDays) {
    twoDays();
    runReport("ReportByPlaceAndActiv", "Log240314.tvkd", "Log240315.tvkd", 480, 959);
    const QString a = kSet;
    EXPECT_EQ(text(docRows(doc("ReportByPlaceAndActiv"))),
              text(TRows{
                  {"2024-03-14", "Lis 1", " ", " ", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>",
                   "<none>", "<none>"},
                  {"2024-03-14", "Lis 1", a, "08:05:10", "08:14:50", "<none>", "18", "9", "1", "1", "-", "15", "-"},
                  {"2024-03-14", "Lis 1", "Kontrola", "08:30:10", "08:39:50", "<none>", "0", "0", "0", "0", "-", "-", "-"},
                  // 60 connected minutes, 20 working: 40 idle, 15 of them setting up (37.5 % to even).
                  {"2024-03-14", "Lis 1", "-", "08:00", "15:59", "<none>", "40", "20", "1", "1", "40", "15", "38"},
                  {"2024-03-14", "Lis 2", " ", " ", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>",
                   "<none>", "<none>"},
                  {"2024-03-14", "Lis 2", a, "08:05:10", "08:24:50", "<none>", "15", "15", "0", "0", "-", "15", "-"},
                  {"2024-03-14", "Lis 2", "-", "08:00", "15:59", "<none>", "30", "30", "0", "0", "30", "15", "50"},
                  {"2024-03-15", "Lis 1", " ", " ", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>",
                   "<none>", "<none>"},
                  {"2024-03-15", "Lis 1", a, "10:00:10", "10:09:50", "<none>", "27", "9", "0", "0", "-", "15", "-"},
                  {"2024-03-15", "Lis 1", "-", "08:00", "15:59", "<none>", "90", "30", "0", "0", "30", "15", "50"},
                  {"Celkem", " ", " ", " ", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>",
                   "<none>"},
                  // 120 connected, 50 working: 70 idle, 30 setting up.
                  {"Celkem", "Lis 1", "-", "-", "-", "<none>", "130", "50", "1", "1", "70", "30", "43"},
                  {"Celkem", "Lis 2", "-", "-", "-", "<none>", "30", "30", "0", "0", "30", "15", "50"},
              }));
}

// A run over midnight, whichever of its days is loaded, and a run still open (today, up to now:
// the clock stands at 15 March 07:15:02) count the minutes of their own workplace inside the
// window.
TEST_F(ReportActWritersTest, RunsOverMidnightAndOpenRuns) {
    // Lis 1 works 23:45..00:04; setting up runs 23:50:10..00:09:50 and marks 23:51..00:09: 14
    // working minutes of one piece. Lis 2 runs the same activity in the same second, idle.
    TDayLog d13, d14;
    d13.minutes("Lis 1", 1400, 1439, 1425, 1439, 1);
    d13.minutes("Lis 2", 1400, 1439, -1, -1, 0);
    d14.minutes("Lis 1", 0, 29, 0, 4, 1);
    d14.minutes("Lis 2", 0, 29, -1, -1, 0);
    for (const auto& [place, id] : {std::pair{"Lis 1", 7}, std::pair{"Lis 2", 8}}) {
        d13.run(place, kSet, DayLogRec::BarBegin, id, 1430, 10);
        d14.run(place, kSet, DayLogRec::BarEnd, id, 9, 50);
    }
    // Today Lis 1 works 06:00..06:59 (2 pieces); an open check begun 06:00:10 marks 06:01..07:15.
    TDayLog d15;
    d15.minutes("Lis 1", 360, 419, 360, 419, 2);
    d15.run("Lis 1", "Kontrola", DayLogRec::BarBegin, 9, 360, 10);
    d13.write(LogDataDir + "Log240313.tvkd");
    d14.write(LogDataDir + "Log240314.tvkd");
    d15.write(LogDataDir + "Log240315.tvkd");
    UpdateFiltrDateFile();

    const auto midnight = [](const char* day) {
        const QString d = day;
        return QStringList{d + u8"|Seřízení|Lis 1|23:50:10|00:09:50|14|14|0|0|-|-|-",
                           d + u8"|Seřízení|Lis 2|23:50:10|00:09:50|0|0|0|0|-|-|-",
                           u8"Celkem|Seřízení|Lis 1|-|-|14|14|0|0|466|0|0",
                           u8"Celkem|Seřízení|Lis 2|-|-|0|0|0|0|480|0|0",
                           u8"Celkem|Seřízení|===|===|===|14|14|0|0|946|0|0"};
    };
    const struct {
        const char* file;
        int from, to, hourOfs;
        QStringList lines;
    } cases[] = {
        // 22:00 of the 13th to 05:59 of the 14th, loaded from either day.
        {"Log240313.tvkd", 1320, 1799, 6, midnight("2024-03-13")},
        {"Log240314.tvkd", -120, 359, -2, midnight("2024-03-14")},
        {"Log240315.tvkd", 0, 1439, 0,
         {"2024-03-15|Kontrola|Lis 1|06:00:10|23:59:59|118|59|0|0|-|-|-", "Celkem|Kontrola|Lis 1|-|-|118|59|0|0|1381|0|0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QFile::remove(doc("ReportByActivities"));
        aAct_Tot.clear();
        KordelIniPresent = true;  // the open run's activity gets the default settings (no time-out)
        writeDay("ReportByActivities", c.file, c.from, c.to, c.hourOfs);
        ReportByActivities_TotalToXml();
        QStringList lines;
        for (QStringList r : docRows(doc("ReportByActivities"))) {
            r.removeAll("<none>");
            lines << r.join('|');
        }
        EXPECT_EQ(lines.join('\n').toStdString(), c.lines.join('\n').toStdString());
    }
}

// With the duration column: each run's length, the lengths summed per workplace and activity,
// as the table of the stylesheet shows them.
TEST_F(ReportActWritersTest, DurationsInTheTable) {
    twoDays();
    ReportByActAddDuration = true;
    runReport("ReportByActivities", "Log240314.tvkd", "Log240315.tvkd", 480, 959);
    const AnsiString xsl = ReportStylesheetText("ReportByActivities");
    EXPECT_NE(xsl.find("<th colspan=\"5\">Aktivita</th>"), AnsiString::npos) << "the group spans the duration";
    EXPECT_NE(xsl.find(plat::WideToAnsi(QString::fromUtf8("<th>Délka</th>"))), AnsiString::npos);
    const TRows rows = tableRows(ReportStylesheetPath("ReportByActivities"), doc("ReportByActivities"));
    QStringList shown;
    for (const QStringList& r : rows) shown << r.mid(2, 4).join('|');  // place, from, to, length
    EXPECT_EQ(shown, (QStringList{"Lis 1|08:05:10|08:14:50|00:09:40", "Lis 2|08:05:10|08:24:50|00:19:40",
                                  "Lis 1|08:30:10|08:39:50|00:09:40", "Lis 1|10:00:10|10:09:50|00:09:40",
                                  "Lis 1|-|-|00:19:20", "Lis 2|-|-|00:19:40", "===|===|===|00:39:00",
                                  "Lis 1|-|-|00:09:40"}));
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[6].mid(6), (QStringList{"60", "33", "1", "1", "1407", "45", "3"})) << "the summary row's figures";
}

TEST_F(ReportActWritersTest, DurationTexts) {
    const struct {
        TDateTime days;
        const char* text;
    } cases[] = {
        {0, "00:00:00"}, {(123 * 3600 + 4 * 60 + 5) / 86400.0, "123:04:05"}, {1.5, "36:00:00"}, {0.4999 / 86400, "00:00:00"},
        {0.5001 / 86400, "00:00:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(DurToHodMinSecStr(c.days), c.text) << c.days;
}

}  // namespace
