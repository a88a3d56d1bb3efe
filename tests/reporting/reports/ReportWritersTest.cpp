// The report writers over generated days: every row of a report equals what the generator wrote
// for that workplace, day, hour or shift (its own sums, not the day model's), only selected
// workplaces give rows, and a run over several days adds each day to the same document.
#include "common/uAnsiCompat.h"
#include "reporting/data/uLoadDay.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uReportWriters.h"
#include "reporting/reports/uReportXml.h"
#include "tests/reporting/reports/GeneratedDaysSupport.h"

#include <QMap>
#include <libxml/parser.h>

#include <map>
#include <utility>

using reptest::ReportsTest;
using reptest::selectOnly;

namespace {

using TAttrs = QMap<QString, QString>;
// One element of a document with the attributes of its ancestors below root, outermost first.
struct TRow {
    // The element itself is not included. For a minute of the minutes report, up[0] is the
    // workplace, up[1] the date and up[2] the hour.
    std::vector<TAttrs> up;
    TAttrs at;
};

// Gathers the attributes into a map, so comparisons ignore the order in which they were written;
// MinutePageBytes is the test that pins that order. fromUtf8 turns a null pointer into an empty
// string, so an attribute without text stays in the map with an empty value.
TAttrs attrs(xmlNodePtr n) {
    TAttrs a;
    for (xmlAttrPtr p = n->properties; p; p = p->next) {
        xmlChar* v = xmlNodeListGetString(n->doc, p->children, 1);
        a[QString::fromUtf8(reinterpret_cast<const char*>(p->name))] = QString::fromUtf8(reinterpret_cast<const char*>(v));
        xmlFree(v);
    }
    return a;
}

void collect(xmlNodePtr n, const char* name, std::vector<TAttrs>& up, std::vector<TRow>& out) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        // The match is stored before the element's own attributes go on the stack, so a row's path
        // ends at its parent. The walk goes on below a match as well, which is how the minute
        // elements named Time are found inside the hour elements of the same name.
        if (xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(name))) out.push_back({up, attrs(c)});
        up.push_back(attrs(c));
        collect(c, name, up, out);
        // Each push is undone after its subtree, so the next sibling sees the same path as this
        // element did.
        up.pop_back();
    }
}

// The elements of one name in document order; the document's `filter` elements go to *filters.
std::vector<TRow> elements(const QString& file, const char* name, std::vector<TAttrs>* filters = nullptr) {
    std::vector<TRow> out;
    xmlDocPtr doc = xmlReadFile(QFile::encodeName(file).constData(), nullptr, 0);
    if (!doc) {
        ADD_FAILURE() << "no document " << file.toStdString();
        return out;
    }
    std::vector<TAttrs> up;
    collect(xmlDocGetRootElement(doc), name, up, out);
    // Taken from the direct children of root alone. The list is cleared first, so a caller may
    // pass the same vector again.
    if (filters) {
        filters->clear();
        for (xmlNodePtr c = xmlDocGetRootElement(doc)->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>("filter")))
                filters->push_back(attrs(c));
    }
    xmlFreeDoc(doc);
    return out;
}

// The documents' number format: up to 15 significant digits, a decimal comma, no trailing zeros.
// 3.5 gives 3,5 and 12.0 gives 12.
QString num(double v) { return QString::number(v, 'g', 15).replace('.', ','); }
QString alarm(int count, int minutes) { return QString("%1/%2").arg(count).arg(minutes); }

// Drives the real load and the real writers over generated logs, then compares the documents with
// the generator's sums. day() prepares a log, write() makes one pass of a run over it, and
// elements() reads the result back.
class ReportWritersTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        StartLoadGuard = false;
        // The option decides whether ReportBasic writes by days or by hours, and into which
        // document. It is global, so TearDown restores it whatever a test has set.
        savedHours_ = ReportBasicAfterHours;
    }
    void TearDown() override {
        ReportBasicAfterHours = savedHours_;
        ReportsTest::TearDown();
    }
    // A generated day of three workplaces in the data folder.
    const daylog::TDayLogTruth& day(const char* name, uint64_t seed, int firstHour = 0, int lastHour = 23) {
        // The hour limits narrow the part of the day that gets data. The returned reference stays
        // valid when further days are added, because std::map does not move its elements; a second
        // call with the same name overwrites the sums behind it.
        EXPECT_TRUE(reptest::generatedDay(name, seed, truths_[name], firstHour, lastHour));
        return truths_[name];
    }
    // One step of a run: the day loaded for the window, then the type's day writer.
    void write(const char* type, const char* dayFile, int from, int to, int hourOfs = 0) {
        // The type, the day and the window must be set before LoadDay, since the load itself leads
        // to the writer. hourOfs is given for a window that runs past midnight, as 6 is for a
        // shift ending at 05:59.
        DaySet.ReportType = type;
        lstDayList1.Select(dayFile);
        FtrMinFrom = from, FtrMinTo = to, FtrHourOfs = hourOfs;
        FromToRepState = 2;  // a run waiting for this day's writer
        ReloadBitsActive = ReloadBitReport;
        LoadDay();
        ReloadBitsActive = 0;
        // The state moves from 2 to 1 within LoadDay once the writer has run. If it stays at 2,
        // nothing was written, and the document checks further on would mislead.
        EXPECT_EQ(FromToRepState, 1) << "the writer ran";
        // Back to 0, so that the next pass starts from a known state and not from a run half way
        // through.
        FromToRepState = 0;
        EXPECT_EQ(AlertsFlush().alerts, "") << dayFile;
    }
    // Looks a workplace up by its converted name. A miss records a failure and returns the first
    // workplace, so the caller still has something to refer to; the day must therefore hold at
    // least one.
    static const daylog::TWorkplaceTruth& wp(const daylog::TDayLogTruth& t, const QString& name) {
        for (const auto& w : t.workplaces)
            if (Wi(w.name) == name) return w;
        ADD_FAILURE() << "no workplace " << name.toStdString();
        return t.workplaces.front();
    }
    QString doc(const char* name) const { return CfgDirLo + name; }

    // Keyed by the log file's name. Tests hold references into it, so the container has to keep
    // its elements in place as it grows.
    std::map<std::string, daylog::TDayLogTruth> truths_;
    bool savedHours_ = true;
};

// Type 1 by days: one date per day, a row per selected workplace with its day's sums.
TEST_F(ReportWritersTest, DaySummaryRowsAreTheDaysSums) {
    ReportBasicAfterHours = false;
    const auto& d14 = day("Log240314.tvkd", 14);
    const auto& d15 = day("Log240315.tvkd", 15);
    selectOnly({0, 2});
    // 360 to 1319 is 06:00 to 21:59. It matches none of the shifts, so the filter's shift is "-".
    write("ReportBasic", "Log240314.tvkd", 360, 1319);
    write("ReportBasic", "Log240315.tvkd", 360, 1319);

    std::vector<TAttrs> filters;
    const auto rows = elements(doc("DaySummary.xml"), "place", &filters);
    // One filter after two passes shows that the second day was added to the document and did not
    // start a new one.
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0], (TAttrs{{"from", "360"}, {"to", "1319"}, {"shift", "-"}}));
    ASSERT_EQ(rows.size(), 4u) << "two selected workplaces on two days";
    const char* days[] = {"2024-03-14", "2024-03-15"};
    // Rows come by day, then by workplace: i / 2 picks the day and i % 2 the workplace, so row 3
    // is workplace 2 on the 15th.
    for (size_t i = 0; i < rows.size(); ++i) {
        const TRow& r = rows[i];
        const auto& truth = i < 2 ? d14 : d15;
        EXPECT_EQ(r.up.at(0)["day"], days[i / 2]);
        const QString name = Wi(daylog::WorkplaceName(i % 2 ? 2 : 0));
        ASSERT_EQ(r.at["Name"], name);
        // The generator's own hour sums over 06:00..21:59.
        const auto& w = wp(truth, name);
        double pieces = 0;
        int on = 0, alarms = 0, alarmMinutes = 0;
        // Both end hours are included: the window's last minute, 1319, lies in hour 21.
        for (size_t h = 6; h <= 21; ++h) {
            pieces += w.piecesPerHour[h], on += w.in2OnPerHour[h];
            alarms += w.alarmsPerHour[h], alarmMinutes += w.alarmMinutesPerHour[h];
        }
        EXPECT_EQ(r.at, (TAttrs{{"Name", name},
                                {"Group", Wi(w.group)},
                                {"Count", num(pieces)},
                                {"MinOn", QString::number(on)},
                                {"Alarm", alarm(alarms, alarmMinutes)}}))
            << i;
    }
}

// Type 1 by hours: only whole hours inside the window; a night shift writes the hours after
// midnight as hours 24.. under the loaded day.
TEST_F(ReportWritersTest, DayHourSummaryHasARowPerWholeHour) {
    ReportBasicAfterHours = true;
    // The 14th has data from 06:00 and the 15th until 05:59, so the figures for hours 24 to 29 can
    // come from the second log alone.
    const auto& d14 = day("Log240314.tvkd", 14, 6, 23);
    const auto& d15 = day("Log240315.tvkd", 15, 0, 5);
    selectOnly({1});
    // 07:30 lies inside hour 7, so that hour is not whole and the first row is hour 8; 11:59
    // completes hour 11.
    write("ReportBasic", "Log240314.tvkd", 7 * 60 + 30, 11 * 60 + 59);  // 07:30..11:59: hours 8..11
    // The end is 30 * 60 - 1 = 1799, which is 05:59 on the following day. The pass loads the 14th
    // and needs the hour offset of 6 to reach the hours after midnight.
    write("ReportBasic", "Log240314.tvkd", 22 * 60, 30 * 60 - 1, 6);   // 22:00..05:59 of the 15th
    write("ReportBasic", "Log240315.tvkd", 7 * 60 + 10, 7 * 60 + 50);   // no whole hour

    const auto rows = elements(doc("DayHourSummary.xml"), "place");
    const std::vector<int> hours = {8, 9, 10, 11, 22, 23, 24, 25, 26, 27, 28, 29};
    ASSERT_EQ(rows.size(), hours.size());
    EXPECT_EQ(elements(doc("DayHourSummary.xml"), "date").size(), hours.size()) << "no element for a part of an hour";
    const QString name = Wi(daylog::WorkplaceName(1));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int h = hours[i];
        const QString hh = QString("%1").arg(h, 2, 10, QChar('0'));
        // Hours past midnight keep the loaded day and count on: 02:00 on the 15th is written as
        // day 2024-03-14, from 26:00 to 26:59.
        EXPECT_EQ(rows[i].up.at(0), (TAttrs{{"day-from", "2024-03-14 " + hh},
                                            {"day", "2024-03-14"},
                                            {"from", hh + ":00"},
                                            {"to", hh + ":59"}}));
        // From 24 on, the truth is the next day's log at h % 24, so slot 26 is compared with hour
        // 2 of the 15th.
        const auto& w = wp(h < 24 ? d14 : d15, name);
        const size_t th = static_cast<size_t>(h % 24);
        EXPECT_EQ(rows[i].at, (TAttrs{{"Name", name},
                                      {"Group", Wi(w.group)},
                                      {"Count", num(w.piecesPerHour[th])},
                                      {"MinOn", QString::number(w.in2OnPerHour[th])},
                                      {"Alarm", alarm(w.alarmsPerHour[th], w.alarmMinutesPerHour[th])}}))
            << "slot " << h;
    }
}

// Type 2: a date-filter per day and shift pass, in the order of the passes; a pass without
// selected workplaces still has its element.
TEST_F(ReportWritersTest, ShiftPlaceRowsArePerDayAndShift) {
    const auto& d15 = day("Log240315.tvkd", 15);
    selectOnly({0});
    // The three windows cover the day without a gap. Their position plus one is the shift number
    // expected in the document.
    const int shifts[3][2] = {{0, 479}, {480, 1019}, {1020, 1439}};
    for (const auto& s : shifts) write("ReportShiftPlace", "Log240315.tvkd", s[0], s[1]);
    selectOnly({});
    // An empty selection with a window that is no shift: the pass must leave its date-filter
    // element, with "-" for the shift and no places below it.
    write("ReportShiftPlace", "Log240315.tvkd", 600, 659);

    std::vector<TRow> passes = elements(doc("ReportShiftPlace.xml"), "date-filter");
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[3].at, (TAttrs{{"day-from", "2024-03-15 600"}, {"day", "2024-03-15"}, {"from", "600"},
                                    {"to", "659"}, {"shift", "-"}}));
    const auto rows = elements(doc("ReportShiftPlace.xml"), "place");
    // Four passes but three rows, because the last pass had nobody selected.
    ASSERT_EQ(rows.size(), 3u);
    const auto& w = wp(d15, Wi(daylog::WorkplaceName(0)));
    for (size_t i = 0; i < 3; ++i) {
        const QString from = QString::number(shifts[i][0]);
        // day-from joins the day and the first minute of the window, so the three passes over one
        // day have different values, such as "2024-03-15 480" for the second.
        EXPECT_EQ(rows[i].up.at(0), (TAttrs{{"day-from", "2024-03-15 " + from}, {"day", "2024-03-15"}, {"from", from},
                                            {"to", QString::number(shifts[i][1])}, {"shift", QString::number(i + 1)}}));
        double pieces = 0;
        int on = 0, alarms = 0, alarmMinutes = 0;
        // The windows begin and end on hour borders, so hour sums are enough: 480 / 60 = 8 to 1019
        // / 60 = 16. A window cutting through an hour could not be checked this way.
        for (int h = shifts[i][0] / 60; h <= shifts[i][1] / 60; ++h) {
            const size_t th = static_cast<size_t>(h);
            pieces += w.piecesPerHour[th], on += w.in2OnPerHour[th];
            alarms += w.alarmsPerHour[th], alarmMinutes += w.alarmMinutesPerHour[th];
        }
        EXPECT_EQ(rows[i].at["Count"], num(pieces)) << i;
        EXPECT_EQ(rows[i].at["MinOn"], QString::number(on)) << i;
        EXPECT_EQ(rows[i].at["Alarm"], alarm(alarms, alarmMinutes)) << i;
    }
}

// A real run: the filter's from-to days stepped by the main timer's step, each day loaded and
// written into one document.
TEST_F(ReportWritersTest, ARunWritesEveryDayOfTheRange) {
    ReportBasicAfterHours = false;
    day("Log240313.tvkd", 13);
    day("Log240314.tvkd", 14);
    day("Log240315.tvkd", 15);
    selectOnly({0, 1, 2});
    DaySet.ReportType = "ReportBasic";
    FtrMinFrom = 0, FtrMinTo = 1439;
    lstDayListOd.Select("Log240313.tvkd");
    lstDayListDo.Select("Log240315.tvkd");
    // FiltrExecProc starts the run from the filter set above, and stepRunToEnd carries it on day
    // by day. The selection, the window and both ends of the range must be in place before the
    // start.
    ASSERT_TRUE(FiltrExecProc());
    ASSERT_TRUE(stepRunToEnd()) << "the run ended";
    const auto dates = elements(doc("DaySummary.xml"), "date");
    ASSERT_EQ(dates.size(), 3u);
    EXPECT_EQ(dates[0].at["day"], "2024-03-13");
    EXPECT_EQ(dates[2].at["day"], "2024-03-15");
    const auto rows = elements(doc("DaySummary.xml"), "place");
    ASSERT_EQ(rows.size(), 9u);
    // The row is looked up by its own name, so this check does not depend on the order of the
    // workplaces. The window is the whole day, hence the day's total of pieces.
    EXPECT_EQ(rows[8].at["Count"], num(wp(truths_["Log240315.tvkd"], rows[8].at["Name"]).pieces));
}

}  // namespace

namespace {

// ---- Type 4 ----

// Day rows and the period's totals: a workplace selected on one day only is totalled over that
// day; the totals follow the order workplaces were first met.
TEST_F(ReportWritersTest, BreakTotalRowsAndTotalsOverTheDays) {
    const auto& d14 = day("Log240314.tvkd", 14);
    const auto& d15 = day("Log240315.tvkd", 15);
    // Workplace 2 is met on both days and workplace 0 on the second only. The total writer comes
    // last, as it writes what the day passes have added up. That makes one row, then two rows,
    // then two totals.
    selectOnly({2});
    write("RepWPlaceBreakTotalSum", "Log240314.tvkd", 0, 1439);
    selectOnly({0, 2});
    write("RepWPlaceBreakTotalSum", "Log240315.tvkd", 0, 1439);
    RepWPlaceBreakTotalSum_TotalToXml();

    const auto rows = elements(doc("RepWPlaceBreakTotalSum.xml"), "place");
    ASSERT_EQ(rows.size(), 5u);
    // The figures shared by day rows and totals. The idle minutes are the monitored minutes less
    // the worked ones: 600 monitored and 450 worked give 150.
    const auto figures = [](const QString& group, double pieces, int on, int alarms, int alarmMinutes, int data) {
        return TAttrs{{"Group", group},
                      {"Count", num(pieces)},
                      {"MinOn", QString::number(on)},
                      {"AlarmCnt", QString::number(alarms)},
                      {"AlarmStt", QString::number(alarmMinutes)},
                      {"MinOff", QString::number(data - on)}};
    };
    const auto dayRow = [&](const daylog::TWorkplaceTruth& w) {
        TAttrs a = figures(Wi(w.group), w.pieces, w.in2OnMinutes, w.alarms, w.alarmMinutes, w.dataMinutes);
        a["Name"] = Wi(w.name);
        return a;
    };
    const QString w0 = Wi(daylog::WorkplaceName(0)), w2 = Wi(daylog::WorkplaceName(2));
    EXPECT_EQ(rows[0].at, dayRow(wp(d14, w2)));
    EXPECT_EQ(rows[1].at, dayRow(wp(d15, w0)));
    EXPECT_EQ(rows[2].at, dayRow(wp(d15, w2)));
    const auto& a = wp(d14, w2);
    const auto& b = wp(d15, w2);
    // The total is built from the sums of both days, with "=" in place of the group.
    TAttrs total2 = figures("=", a.pieces + b.pieces, a.in2OnMinutes + b.in2OnMinutes, a.alarms + b.alarms,
                            a.alarmMinutes + b.alarmMinutes, a.dataMinutes + b.dataMinutes);
    total2["Name"] = w2;
    EXPECT_EQ(rows[3].at, total2) << "first met on the first day";
    // The totals stand below an element of their own, which has this word where a day row has its
    // date.
    EXPECT_EQ(rows[3].up.at(0)["day"], "Celkem");
    EXPECT_EQ(rows[4].at["Name"], w0);
    EXPECT_EQ(rows[4].at["Count"], num(wp(d15, w0).pieces));
}

// Values below zero stay out of the totals; the idle minutes are the plain difference.
TEST_F(ReportWritersTest, BreakTotalsLeaveNegativeValuesOut) {
    SelPlaceList = {{"A", "1"}};
    TTvk_E_valDayRec e;
    e.E_TvkName = "A", e.E_GroupName = "G";
    // A day row shows its values as they are, below zero or not: pieces -2, idle minutes 4 - 10 =
    // -6.
    e.E_In1CntSumR = -2, e.E_In2StatSum = 10, e.E_In3AlarmCnt = -1, e.E_In3AlarmStt = 2, e.E_InXConOkSum = 4;
    aTvk_Eval = {e};
    SelDayFiName = "Log240314.tvkd";
    RepWPlaceBreakTotalSum_DayToXml();
    // The alarm fields stay as on the first day, so the alarm minutes are counted twice and the
    // alarm count of -1 is left out twice.
    aTvk_Eval[0].E_In1CntSumR = 3.5, aTvk_Eval[0].E_In2StatSum = -3, aTvk_Eval[0].E_InXConOkSum = -1;
    SelDayFiName = "Log240315.tvkd";
    RepWPlaceBreakTotalSum_DayToXml();
    RepWPlaceBreakTotalSum_TotalToXml();
    const auto rows = elements(doc("RepWPlaceBreakTotalSum.xml"), "place");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at["MinOff"], "-6");
    EXPECT_EQ(rows[0].at["Count"], "-2");
    // Traced over both days: pieces 3.5 without the -2; worked minutes 10 without the -3; alarms
    // 0; alarm minutes 2 + 2 = 4; monitored minutes 4 without the -1, so the idle minutes are 4 -
    // 10 = -6.
    EXPECT_EQ(rows[2].at, (TAttrs{{"Name", "A"}, {"Group", "="}, {"Count", "3,5"}, {"MinOn", "10"}, {"AlarmCnt", "0"},
                                  {"AlarmStt", "4"}, {"MinOff", "-6"}}));
}

// ---- Type 3 ----

// A whole day of one workplace with data in every minute: pages close after the hour that
// passes the line limit; the rows are the generator's minutes.
TEST_F(ReportWritersTest, MinutePagesOfAWholeDay) {
    daylog::TGenOptions o;
    // With connection errors off, the one selected workplace has a row for each of the 1440
    // minutes, which makes the page sizes below predictable.
    o.seed = 3, o.workplaces = 2, o.connErrors = false;
    daylog::TDayLogTruth truth;
    ASSERT_TRUE(daylog::WriteDayLog(LogDataDir + "Log240315.tvkd", o, &truth));
    UpdateFiltrDateFile();
    selectOnly({1});
    const int32_t savedMax = ReportBroMaxLi;
    ReportBroMaxLi = 500;
    // Must come before the first day of a run: it removes old pages and sets the page and line
    // counters to 0.
    ReportByMinutes_RunStart();
    write("ReportByMinutes", "Log240315.tvkd", 0, 1439);
    ReportBroMaxLi = savedMax;

    EXPECT_EQ(PageBrowserCnt, 3);
    EXPECT_EQ(TotalReportCnt, 1440);
    const auto& w = truth.workplaces[1];
    // An hour adds 60 lines. After 8 hours a page has 480, not over the limit of 500; after 9 it
    // has 540 and closes. Two such pages take 18 hours, and the last 6 hours leave 360.
    const int lines[] = {540, 540, 360};
    int on = 0, alarmMinutes = 0;
    double pieces = 0;
    for (int p = 1; p <= 3; ++p) {
        std::vector<TAttrs> filters;
        const auto rows = elements(ReportByMinutesPagePath(p), "Time", &filters);
        ASSERT_EQ(filters.size(), 1u);
        EXPECT_EQ(filters[0]["LiNum"], QString::number(lines[p - 1])) << p;
        for (const TRow& r : rows) {
            // Hours and minutes are both elements named Time, and a minute is known by its Min
            // attribute. Without this check an hour would be taken for a minute row.
            if (!r.at.contains("Min")) continue;  // an hour
            EXPECT_EQ(r.up.at(0)["Name"], Wi(w.name));
            EXPECT_EQ(r.up.at(1)["day"], "2024-03-15");
            on += r.at["Stat"] == "1";
            alarmMinutes += r.at["Alarm"] == "1";
            pieces += r.at["Count"].toDouble();
        }
    }
    EXPECT_EQ(on, w.in2OnMinutes);
    EXPECT_EQ(alarmMinutes, w.alarmMinutes);
    EXPECT_EQ(pieces, w.pieces);
    // A page 4 would mean that an empty page was saved after the last hour.
    EXPECT_FALSE(QFile::exists(ReportByMinutesPagePath(4)));
}

// A hand-made hour of the day before and one of the day after: the page bytes, the note on the
// first row of an hour only (its last note), a minute without data left out, a limit of 0
// closing every hour that wrote rows; a following day without rows saves nothing.
TEST_F(ReportWritersTest, MinutePageBytes) {
    const int32_t savedMax = ReportBroMaxLi;
    const bool savedNote = ReportNoteToo;
    ReportBroMaxLi = 0, ReportNoteToo = true;
    // The second field marks the selection: A has "1" and is written, B has "0" and must not
    // appear although it has data.
    SelPlaceList = {{"A", "1"}, {"B", "0"}};
    for (const char* n : {"A", "B"}) {
        TTvk_E_valDayRec e;
        e.E_TvkName = n;
        aTvk_Eval.push_back(e);
    }
    TTvk_H_ourSumRec r;
    r.H_TvkName = "A", r.H_GroupName = AnU8("Lisovna & spol.");
    // A count of 0 is still data, so minute 5 gets a row. In the state arrays 255 stands for on
    // and is written as 1.
    r.H_In1CntMinR[5] = 0, r.H_In2StatMin[5] = 255;
    r.H_In1CntMinR[7] = 2.5, r.H_In3AlarmStt[7] = 255;
    r.H_NoteList = {{"first", ""}, {AnU8("výměna <nástroje>"), ""}};
    // Hours are keyed relative to the loaded day: -1 is the last hour of the day before, 30 is
    // 06:00 on the day after.
    aTvk_Hod[-1].push_back(r);
    r.H_NoteList.clear();
    aTvk_Hod[30].push_back(r);
    aTvk_Hod[31].push_back(r);
    aTvk_Hod[31].back().H_In1CntMinR.fill(-1);  // an hour without rows: no page of its own
    r.H_TvkName = "B";
    aTvk_Hod[0].push_back(r);  // not selected
    SelDayFiName = "Log240315.tvkd";
    // -60 is the start of hour -1 and 1919 the last minute of hour 31, so the three hours filled
    // for A lie inside. The filter element shows RepMinTo, 479, as its end, not the wider
    // FtrMinTo.
    FtrMinFrom = -60, FtrMinTo = 1919, RepMinTo = 479;
    ReportByMinutes_RunStart();
    ReportByMinutes_DayToXml();
    ReportBroMaxLi = savedMax, ReportNoteToo = savedNote;

    // Hour -1 gives page 1 and hour 30 gives page 2, with two rows each and so four in all. Hour
    // 31 has no rows and hour 0 belongs to B, so neither closes a page.
    EXPECT_EQ(PageBrowserCnt, 2);
    EXPECT_EQ(TotalReportCnt, 4);
    // The accented letters are single windows-1250 bytes. Each hex escape is followed by a letter
    // that is not a hex digit; otherwise the compiler would read that letter as part of the
    // escape. The lines end in LF alone, unlike the stylesheets with CR LF.
    EXPECT_EQ(testsupport::readBytes(ReportByMinutesPagePath(1)),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n"
              "<?xml-stylesheet href=\"ReportByMinutes.xsl\" type=\"text/xsl\"?>\n"
              "<root>\n"
              "\t<filter from=\"-60\" to=\"479\" shift=\"-\" LiNum=\"2\"/>\n"
              "\t<place Name=\"A\" Group=\"Lisovna &amp; spol.\">\n"
              "\t\t<date day=\"2024-03-15\">\n"
              "\t\t\t<Time Hour=\"-1\">\n"
              "\t\t\t\t<Time Min=\"5\" Count=\"0\" Stat=\"1\" Alarm=\"0\" Note=\"v\xFDm\xECna &lt;n\xE1stroje&gt;\"/>\n"
              "\t\t\t\t<Time Min=\"7\" Count=\"2,5\" Stat=\"0\" Alarm=\"1\"/>\n"
              "\t\t\t</Time>\n"
              "\t\t</date>\n"
              "\t</place>\n"
              "</root>\n");
    const auto second = elements(ReportByMinutesPagePath(2), "Time");
    ASSERT_EQ(second.size(), 3u) << "hour 30 and its two minutes";
    EXPECT_EQ(second[0].at["Hour"], "30");

    // The hours are emptied by hand, since no load replaces the model here. The two saved pages
    // must neither be written again under a new number nor be followed by an empty one.
    aTvk_Hod[-1].clear(), aTvk_Hod[30].clear(), aTvk_Hod[31].clear();
    SelDayFiName = "Log240316.tvkd";
    ReportByMinutes_DayToXml();
    EXPECT_EQ(PageBrowserCnt, 2) << "no page again for a day without rows";
    EXPECT_FALSE(QFile::exists(ReportByMinutesPagePath(3)));

    // Stands for a stylesheet already in the page folder: starting a run deletes the old pages but
    // must leave this file alone.
    testsupport::writeBytes(ReportByMinutesDir() + "ReportByMinutes.xsl", "x");
    ReportByMinutes_RunStart();
    EXPECT_FALSE(QFile::exists(ReportByMinutesPagePath(1)));
    EXPECT_TRUE(QFile::exists(ReportByMinutesDir() + "ReportByMinutes.xsl")) << "the stylesheets stay";
    // Checks the three counters at once; none of them counts below zero, so a sum of 0 means that
    // each was reset.
    EXPECT_EQ(TotalReportCnt + PageReportCntLi + PageBrowserCnt, 0);
}

// ---- Stylesheets ----

struct TXslShape {
    // Two heading rows end up in one list, the first row's texts and then the second's.
    QStringList heads;  // the heading texts of all header rows, in order
    QStringList loops;  // the selects of the loops, outermost first
    // The tests of the conditions are kept here too, since a yes or no cell is made of conditions
    // and not of a value.
    QStringList cells;  // the selects of the value-of cells
};

// Visits the elements in document order, each before its children, so loops come out from the
// outside in and cells from left to right. c->name has no namespace prefix, hence "for-each" and
// not "xsl:for-each".
void shapeOf(xmlNodePtr n, TXslShape& s) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(c->name));
        const auto attr = [c](const char* a) {
            xmlChar* v = xmlGetProp(c, reinterpret_cast<const xmlChar*>(a));
            const QString t = QString::fromUtf8(reinterpret_cast<const char*>(v));
            xmlFree(v);
            return t;
        };
        if (name == "th") {
            xmlChar* t = xmlNodeGetContent(c);
            s.heads << QString::fromUtf8(reinterpret_cast<const char*>(t));
            xmlFree(t);
        }
        if (name == "for-each") s.loops << attr("select");
        if (name == "value-of") s.cells << attr("select");
        if (name == "if") s.cells << attr("test");
        shapeOf(c, s);
    }
}

TXslShape shape(const AnsiString& text) {
    TXslShape s;
    // Parsed straight from memory, without a file; the name passed is just a label for the
    // parser's messages. The bytes are windows-1250, which the parser learns from the declaration
    // at the top of the text.
    xmlDocPtr d = xmlReadMemory(text.data(), static_cast<int>(text.size()), "x.xsl", nullptr, 0);
    if (!d) {
        ADD_FAILURE() << "not XML";
        return s;
    }
    shapeOf(xmlDocGetRootElement(d), s);
    xmlFreeDoc(d);
    return s;
}

TEST_F(ReportWritersTest, StylesheetsShowTheColumnsOfTheirDocuments) {
    const QStringList basicHeads = {"Datum", "od", "do", "Směna", "Jméno", "Skupina", "Cykly", "Minuty", "Alarmy"};
    // The columns that the summaries by day, hour and shift have in common; the cases put their
    // own date and time columns in front.
    const QStringList fig = {"./@Name", "./@Group", "./@Count", "./@MinOn", "./@Alarm"};
    const QStringList op = {"./@Count", "./@MinOn", "./@AlarmCnt", "./@AlarmStt", "./@OpSum", "./@OpIns", "./@OpUse"};
    // Each case sets the two options and states the whole shape expected for its type. The paths
    // in the cells depend on the loops: one more level of nesting means one more "../" to reach
    // the same attribute. By days, ReportBasic reads from and to in the filter; by hours, it reads
    // them in the date element around the place. With notes on, the minutes report gains one
    // heading and one cell at the end.
    const struct {
        const char* type;
        bool hours, note;
        QStringList heads, loops, cells;
    } cases[] = {
        {"ReportBasic", false, false, basicHeads, {"date", "place"},
         QStringList{"../@day", "../../filter/@from", "../../filter/@to", "../../filter/@shift"} + fig},
        {"ReportBasic", true, false, basicHeads, {"date", "place"},
         QStringList{"../@day", "../@from", "../@to", "../../filter/@shift"} + fig},
        {"ReportShiftPlace", true, false, basicHeads, {"date-filter", "place"},
         QStringList{"../@day", "../@from", "../@to", "../@shift"} + fig},
        {"ReportByMinutes", true, false,
         {"Datum", "Hodina", "Minuta", "Směna", "Jméno", "Skupina", "Cykly", "Pracuje se", "Alarmy"},
         {"place", "date", "Time", "Time"},
         {"../../@day", "../@Hour", "./@Min", "../../../../filter/@shift", "../../../@Name", "../../../@Group",
          "./@Count", "./@Stat=1", "./@Stat=0", "./@Alarm=1", "./@Alarm=0"}},
        {"ReportByMinutes", true, true,
         {"Datum", "Hodina", "Minuta", "Směna", "Jméno", "Skupina", "Cykly", "Pracuje se", "Alarmy", "Poznámky"},
         {"place", "date", "Time", "Time"},
         {"../../@day", "../@Hour", "./@Min", "../../../../filter/@shift", "../../../@Name", "../../../@Group",
          "./@Count", "./@Stat=1", "./@Stat=0", "./@Alarm=1", "./@Alarm=0", "./@Note"}},
        {"RepWPlaceBreakTotalSum", true, false,
         {"Sestava po pracovištích, s prostoji a celkovými součty", "-", "Pracoviště", "Produkty", "Alarmy",
          "Prostoje", "Datum", "Jméno", "od", "do", "Směna", "Skupina", "Cykly", "Minuty", "Počet", "Minuty", "Minuty"},
         {"date", "place"},
         {"../@day", "./@Name", "../../filter/@from", "../../filter/@to", "../../filter/@shift", "./@Group", "./@Count",
          "./@MinOn", "./@AlarmCnt", "./@AlarmStt", "./@MinOff"}},
        {"ReportByActivities", true, false,
         {"Sestava po aktivitách, s celkovými součty", "-", "Aktivita", "Produkty", "Alarmy", "Operátorský čas", "Den",
          "Aktivita", "Pracoviště", "od", "do", "Cykly", "Minuty", "Počet", "Minuty", "Celkem", "zakládání", "využití %"},
         {"date-filter", "activity", "from-to"},
         QStringList{"../../@day", "../@Name", "./@place", "./@from", "./@to"} + op},
        {"ReportByPlaceAndActiv", true, false,
         {"Sestava po pracovištích a aktivitách - sledování využití prostojů", "-", "Pracoviště a aktivity", "Produkty",
          "Alarmy", "Operátorský čas", "Den", "Pracoviště", "Aktivita", "od", "do", "Cykly", "Minuty", "Počet", "Minuty",
          "Celkem", "zakládání", "využití %"},
         {"date-filter", "place", "activity", "from-to"},
         QStringList{"../../../@day", "../../@Name", "../@Name", "./@from", "./@to"} + op},
    };
    const bool savedNote = ReportNoteToo;
    for (const auto& c : cases) {
        // The options must be set before the text is asked for, as it is built from their current
        // values.
        ReportBasicAfterHours = c.hours, ReportNoteToo = c.note;
        const TXslShape s = shape(ReportStylesheetText(c.type));
        EXPECT_EQ(s.heads, c.heads) << c.type;
        EXPECT_EQ(s.loops, c.loops) << c.type;
        EXPECT_EQ(s.cells, c.cells) << c.type;
    }
    // The fixture restores ReportBasicAfterHours but not this option, so the test puts it back
    // itself.
    ReportNoteToo = savedNote;
    // An unknown type gives an empty text, and the write of such a type, tried in the next test,
    // returns false.
    EXPECT_TRUE(ReportStylesheetText("NoSuchType").empty());
}

// The file of a type's stylesheet follows the options that shape it.
TEST_F(ReportWritersTest, AStylesheetFollowsItsOptions) {
    const bool savedNote = ReportNoteToo;
    ReportNoteToo = false;
    ASSERT_TRUE(ReportStylesheetWrite("ReportByMinutes"));
    const QString file = ReportByMinutesDir() + "ReportByMinutes.xsl";
    EXPECT_EQ(testsupport::readBytes(file), ReportStylesheetText("ReportByMinutes"));
    ReportNoteToo = true;
    // The same file is written a second time, and the search below shows that the new option
    // replaced the old content.
    ASSERT_TRUE(ReportStylesheetWrite("ReportByMinutes"));
    EXPECT_NE(testsupport::readBytes(file).find("./@Note"), std::string::npos) << "the note column now";
    ReportNoteToo = savedNote;
    ReportBasicAfterHours = false;
    ASSERT_TRUE(ReportStylesheetWrite("ReportBasic"));
    // ReportBasic has its stylesheet named after the document it goes with, so with the hours off
    // it is DaySummary.xsl and not the name of the type.
    EXPECT_TRUE(QFile::exists(CfgDirLo + "DaySummary.xsl"));
    EXPECT_FALSE(ReportStylesheetWrite("NoSuchType"));
}

}  // namespace
