/*
 * Writes two activity reports as XML documents and builds the XSL text that shows them. A day pass
 * matches the runs in aActToTvk against the evaluated activities or workplaces, writes a from-to
 * element per run and adds the figures to aAct_Tot or aTvk_Tot. The total pass then writes those
 * arrays into a separate date-filter element, so it has to follow the last day pass. Elements are
 * looked up by a key attribute and created when absent, which lets passes share one document. The
 * stylesheet functions depend on the same element nesting and attribute names as the writers.
 */
#include "reporting/reports/uReportActWriters.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uReportWriters.h"
#include "reporting/reports/uReportXml.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>

namespace {

constexpr const char* kByActivities = "ReportByActivities";
constexpr const char* kByPlace = "ReportByPlaceAndActiv";

QString documentPath(const AnsiString& type) { return CfgDirLo + ReportTypeFiles(type).Document; }
TReportDoc openDocument(const AnsiString& type) {
    return TReportDoc::Open(documentPath(type), ReportTypeFiles(type).Stylesheet);
}

// Time of day of a date-time (or a duration's hours of its day) as hh:mm:ss.
AnsiString hmsText(TDateTime t) {
    // Only the time of day is kept and milliseconds are cut off, not rounded: a value of 1.25 days
    // gives 06:00:00.
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(t, h, m, s, ms);
    char b[32];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", h, m, s);
    return b;
}

AnsiString percentText(double part, double whole) {
    // A zero whole has no percentage and gives a dash, which also keeps the division from running
    // on zero. 15 of 60 gives 25.
    return whole == 0 ? AnsiString("-") : ReportIntText(RoundHalfEven(part * 100.0 / whole));
}

// Zero and negative figures are left out, so a negative figure of one day cannot reduce what other
// days have added.
void addPositive(int32_t& sum, int32_t v) {
    if (v > 0) sum += v;
}

// The total text is the key of the element here, in the place where a day pass has its day. It is
// also stored in "day", because the stylesheets read their first column from that attribute.
xmlNodePtr totalPass(TReportDoc& d) {
    const AnsiString total = LngAn("Celkem", "Celkem");
    bool added = false;
    xmlNodePtr pass = d.Child(d.Root(), "date-filter", "day-from", total, &added);
    if (added) {
        TReportDoc::Set(pass, "day", total);
        TReportDoc::Set(pass, "from", "-");
        TReportDoc::Set(pass, "to", "-");
    }
    return pass;
}

// The loaded day itself, for the runs' times; 0 when the day file's name has no date.
TDateTime loadedDay() {
    TDateTime day = 0;
    return TryFiNameToDate(SelDayFiName, day) ? day : 0;
}

// The minutes of the loaded day a run covers inside the window. A run over midnight or begun
// the day before counts from the window's start, one still open up to now; false for a run
// without a minute in the window.
bool runMinutes(const TActToTvkRec& c, TDateTime day, int& from, int& to) {
    // Without a date the run's minutes cannot be placed, so no run counts and the day pass writes
    // no run rows.
    if (day < 1) return false;
    // Minutes are counted from the loaded day's midnight, so a run begun at 22:00 the day before
    // starts at -120. With a window from 360 to 839 it is raised to 360.
    from = std::max(RoundHalfEven((c.C_BegTime - day) * 1440.0), FtrMinFrom);
    to = std::min(RoundHalfEven((DateOrNow(c.C_EndTime) - day) * 1440.0), FtrMinTo);
    // Both limits are inclusive: equal values mean a run of one minute. A run that ended before
    // the window has "to" below "from" and is refused.
    return from <= to;
}

// The figures of one run: its activity's minutes on its own workplace only.
TAct_eValDayRec runEval(int actRow, const TActToTvkRec& c, int from, int to) {
    TAct_eValDayRec v;
    ActEvalByIdMinRange(actRow, from, to, v, &c.C_TvkName);
    return v;
}

// The insertion length of the activity when its settings switch it on, else none.
bool insertion(const AnsiString& act, int32_t& len) {
    // The length is left untouched when the result is false, so callers set it to 0 first. An
    // activity without settings counts as one with the insertion switched off.
    const int s = LastByName(aAct_Set, &TAct_S_etDayRec::S_ActName, act);
    if (s < 0 || !aAct_Set[static_cast<size_t>(s)].S_ActInsSw) return false;
    len = aAct_Set[static_cast<size_t>(s)].S_ActInsLen;
    return true;
}

void figures(xmlNodePtr n, double count, int32_t minOn, int32_t alarmCnt, int32_t alarmStt) {
    TReportDoc::Set(n, "Count", ReportRealText(count));
    TReportDoc::Set(n, "MinOn", ReportIntText(minOn));
    TReportDoc::Set(n, "AlarmCnt", ReportIntText(alarmCnt));
    TReportDoc::Set(n, "AlarmStt", ReportIntText(alarmStt));
}

// The values come as finished text, so that a caller can pass a dash where a figure has no meaning
// for the row.
void operatorTime(xmlNodePtr n, const AnsiString& sum, const AnsiString& ins, const AnsiString& use) {
    TReportDoc::Set(n, "OpSum", sum);
    TReportDoc::Set(n, "OpIns", ins);
    TReportDoc::Set(n, "OpUse", use);
}

// A run's row of the day, with the operator time of a single run (only its setup).
void runRow(xmlNodePtr run, const TAct_eValDayRec& v, bool ins, int32_t insLen) {
    figures(run, v.V_In1CntSumR, v.V_In2StatSum, v.V_In3AlarmCnt, v.V_In3AlarmStt);
    operatorTime(run, "-", ins ? ReportIntText(insLen) : AnsiString("-"), "-");
}

// The run of an activity begun in that second on that workplace: a key of the begin alone would
// let one workplace's run overwrite another's begun in the same second.
xmlNodePtr activityRunChild(xmlNodePtr act, const AnsiString& from, const AnsiString& place, bool& added) {
    // libxml2 keeps attribute values in UTF-8, so both keys are converted once here before they
    // are compared byte by byte.
    const QByteArray f = plat::AnsiToWide(from).toUtf8(), p = plat::AnsiToWide(place).toUtf8();
    const auto is = [](xmlNodePtr n, const char* attr, const QByteArray& v) {
        // xmlGetProp returns an allocated copy that has to be freed, or null when the attribute is
        // absent; an absent attribute never matches.
        xmlChar* a = xmlGetProp(n, reinterpret_cast<const xmlChar*>(attr));
        const bool eq = a && v == reinterpret_cast<const char*>(a);
        xmlFree(a);
        return eq;
    };
    for (xmlNodePtr c = act->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>("from-to")) &&
            is(c, "from", f) && is(c, "place", p)) {
            added = false;
            return c;
        }
    }
    // Both key attributes are set at once on the new element, so that the next search finds it.
    // The caller fills in the rest when "added" is true.
    added = true;
    xmlNodePtr run = xmlNewChild(act, nullptr, reinterpret_cast<const xmlChar*>("from-to"), nullptr);
    TReportDoc::Set(run, "from", from);
    TReportDoc::Set(run, "place", place);
    return run;
}

// The run's length up to its end, or up to the last second of the report's day while open; -1
// when it cannot be told.
TDateTime runDuration(const TActToTvkRec& c, TDateTime day) {
    // With RepMinTo at 839 an open run ends at 839 * 60 + 59 = 50399 seconds, which is 13:59:59.
    // An open run without a known day gets -1.
    const TDateTime end = c.C_EndTime > 0 ? c.C_EndTime : day >= 1 ? day + (RepMinTo * 60 + 59) / 86400.0 : -1.0;
    // A begin later than the end gives -1 as well, so a negative length never gets into the
    // totals.
    return end > 0 && c.C_BegTime <= end ? end - c.C_BegTime : -1.0;
}

// Gives the position of the record with that name, adding one that has only its name set when
// there is none. Appending can move the vector's elements, so references into it must be taken
// after the call; positions stay valid.
template <class Vec, class Field>
size_t findOrAppend(Vec& v, Field field, const AnsiString& name) {
    const int i = LastByName(v, field, name);
    if (i >= 0) return static_cast<size_t>(i);
    v.emplace_back();
    v.back().*field = name;
    return v.size() - 1;
}

// Separator row of a workplace (or, without a name, of the totals): its name and empty cells.
void separator(TReportDoc& d, xmlNodePtr place) {
    // The single space serves as name and as key, so a repeated call finds the row already made
    // and adds no second one.
    d.Child(d.Child(place, "activity", "Name", " "), "from-to", "from", " ");
}

TXslColumn rightCell(const AnsiString& heading, const char* path) {
    return {heading, "<td align=\"right\"><xsl:value-of select=\"" + AnsiString(path) + "\"/></td>"};
}

// The figure columns both activity reports end with.
void figureColumns(TXslTable& t) {
    // The paths start at the from-to element, the innermost loop of both stylesheets. The order
    // has to fit the group headings above: two product columns, two alarm columns and three of
    // operator time.
    const std::pair<AnsiString, const char*> cols[] = {
        {LngAn("Cykly", "Cykly"), "./@Count"},   {LngAn("Minuty", "Minuty"), "./@MinOn"},
        {LngAn("Pocet", "Počet"), "./@AlarmCnt"}, {LngAn("Minuty", "Minuty"), "./@AlarmStt"},
        {LngAn("Celkem", "Celkem"), "./@OpSum"},  {AnU8("zakládání"), "./@OpIns"},
        {AnU8("využití %"), "./@OpUse"},
    };
    for (const auto& [heading, path] : cols) t.columns.push_back(rightCell(heading, path));
}

AnsiString caption(const char* type) { return AnU8(kReportTypes[ReportTypeIndex(type)].Caption); }

}  // namespace

AnsiString DurToHodMinSecStr(TDateTime duration) {
    // Rounding to whole seconds comes before the split, so a part can never show as 60. 1.5 days
    // is 129600 seconds and gives 36:00:00.
    const int64_t s = static_cast<int64_t>(std::nearbyint(duration * 86400.0));
    char b[48];
    std::snprintf(b, sizeof b, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>((s / 60) % 60), static_cast<long long>(s % 60));
    return b;
}

// ---- By activities ----

void ReportByActivities_DayToXml() {
    // Goes through the shown activities and, for each, through the runs of that name which touch
    // the window. Each such run gives one row and adds to the record of its activity and workplace
    // in aAct_Tot; the operator time follows once all runs are known.
    TReportDoc d = openDocument(kByActivities);
    xmlNodePtr pass = ReportDayFilterNode(d, false);
    const TDateTime day = loadedDay();
    // The row index is turned into a set of names, and positions outside aAct_Eval are passed
    // over.
    std::unordered_set<AnsiString> shown;
    for (int32_t r : aAct_RowNdx)
        if (r >= 0 && static_cast<size_t>(r) < aAct_Eval.size()) shown.insert(aAct_Eval[static_cast<size_t>(r)].V_ActName);
    // Working minutes of the day per activity and workplace of the totals: the operator time of
    // a day is the window less them, and a day cannot give less than none.
    std::map<std::pair<size_t, size_t>, int32_t> dayOn;
    for (size_t i = 0; i < aAct_Eval.size(); ++i) {
        const AnsiString name = aAct_Eval[i].V_ActName;
        if (!shown.count(name)) continue;
        int32_t insLen = 0;
        const bool ins = insertion(name, insLen);
        for (const TActToTvkRec& c : aActToTvk) {
            int from = 0, to = 0;
            if (c.C_ActName != name || !runMinutes(c, day, from, to)) continue;
            const TAct_eValDayRec v = runEval(static_cast<int>(i), c, from, to);
            // The activity's element is made only here, after the run has passed the checks, so an
            // activity without a run in the window leaves no empty element.
            xmlNodePtr act = d.Child(pass, "activity", "Name", name);
            bool added = false;
            xmlNodePtr run = activityRunChild(act, hmsText(c.C_BegTime), c.C_TvkName, added);
            TDateTime duration = -1;
            // The end and the duration are written with a new element only. For a run already in
            // the document the duration stays at -1 and adds nothing to the total below.
            if (added) {
                TReportDoc::Set(run, "to", c.C_EndTime > 0 ? hmsText(c.C_EndTime) : ReportMinText(RepMinTo) + ":59");
                if (ReportByActAddDuration) {
                    duration = runDuration(c, day);
                    TReportDoc::Set(run, "Duration", duration >= 0 ? hmsText(duration) : AnsiString("-"));
                }
            }
            runRow(run, v, ins, insLen);

            const size_t ai = findOrAppend(aAct_Tot, &TAct_T_TotSumRec::T_ActName, name);
            // This reference is taken after the activity's record has been found or appended,
            // since appending to aAct_Tot could have moved the array it refers to.
            auto& tvks = aAct_Tot[ai].T_TvkArr;
            const size_t ti = findOrAppend(tvks, &TTvk_T_TotSumRec::T_TvkName, c.C_TvkName);
            TTvk_T_TotSumRec& t = tvks[ti];
            // The cycle count is a real number, so it cannot go through addPositive, but it
            // follows the same rule.
            if (v.V_In1CntSumR > 0) t.T_In1CntSumR += v.V_In1CntSumR;
            addPositive(t.T_In2StatSum, v.V_In2StatSum);
            addPositive(t.T_In3AlarmCnt, v.V_In3AlarmCnt);
            addPositive(t.T_In3AlarmStt, v.V_In3AlarmStt);
            addPositive(t.T_InXConOkSum, v.V_InXConOkSum);
            if (duration > 0) t.T_ActDuration += duration;
            if (ins) t.T_OpIns += insLen;
            // The key holds positions, not pointers, because both arrays may still grow while the
            // loop runs.
            dayOn[{ai, ti}] += v.V_In2StatSum;
        }
    }
    // Both ends of the window belong to it, hence the added one: 360 to 839 is 480 minutes.
    const int32_t window = FtrMinTo - FtrMinFrom + 1;
    // The window is counted once per activity and workplace, not once per run. Runs of 300 and 100
    // minutes in a window of 480 leave 80; taking each from the window by itself would give 180 +
    // 380 = 560.
    for (const auto& [at, on] : dayOn) aAct_Tot[at.first].T_TvkArr[at.second].T_OpSum += std::max(0, window - on);
    std::move(d).Save(documentPath(kByActivities));
}

// Writes what the day passes have gathered in aAct_Tot. There is one row per workplace of an
// activity, found by the workplace's name, and a sum row when there are several. Figures are set
// again on an existing row.
void ReportByActivities_TotalToXml() {
    TReportDoc d = openDocument(kByActivities);
    xmlNodePtr pass = totalPass(d);
    for (const TAct_T_TotSumRec& a : aAct_Tot) {
        xmlNodePtr act = d.Child(pass, "activity", "Name", a.T_ActName);
        TTvk_T_TotSumRec sum;
        for (const TTvk_T_TotSumRec& t : a.T_TvkArr) {
            bool added = false;
            xmlNodePtr run = d.Child(act, "from-to", "place", t.T_TvkName, &added);
            if (added) {
                TReportDoc::Set(run, "from", "-");
                TReportDoc::Set(run, "to", "-");
            }
            figures(run, t.T_In1CntSumR, t.T_In2StatSum, t.T_In3AlarmCnt, t.T_In3AlarmStt);
            operatorTime(run, ReportIntText(t.T_OpSum), ReportIntText(t.T_OpIns), percentText(t.T_OpIns, t.T_OpSum));
            if (ReportByActAddDuration) TReportDoc::Set(run, "Duration", DurToHodMinSecStr(t.T_ActDuration));
            if (t.T_In1CntSumR > 0) sum.T_In1CntSumR += t.T_In1CntSumR;
            addPositive(sum.T_In2StatSum, t.T_In2StatSum);
            addPositive(sum.T_In3AlarmCnt, t.T_In3AlarmCnt);
            addPositive(sum.T_In3AlarmStt, t.T_In3AlarmStt);
            sum.T_OpSum += t.T_OpSum;
            sum.T_OpIns += t.T_OpIns;
            sum.T_ActDuration += t.T_ActDuration;
        }
        // With a single workplace the sum would only repeat its row, so it is left out.
        if (a.T_TvkArr.size() < 2) continue;
        bool added = false;
        xmlNodePtr run = d.Child(act, "from-to", "place", "===", &added);
        if (added) {
            TReportDoc::Set(run, "from", "===");
            TReportDoc::Set(run, "to", "===");
        }
        figures(run, sum.T_In1CntSumR, sum.T_In2StatSum, sum.T_In3AlarmCnt, sum.T_In3AlarmStt);
        // The share is worked out from the summed minutes, not averaged: 10 of 20 and 30 of 180
        // give 40 of 200, so 20 percent.
        operatorTime(run, ReportIntText(sum.T_OpSum), ReportIntText(sum.T_OpIns), percentText(sum.T_OpIns, sum.T_OpSum));
        if (ReportByActAddDuration) TReportDoc::Set(run, "Duration", DurToHodMinSecStr(sum.T_ActDuration));
    }
    std::move(d).Save(documentPath(kByActivities));
}

// ---- By workplaces and activities ----

void ReportByPlaceAndActiv_DayToXml() {
    TReportDoc d = openDocument(kByPlace);
    xmlNodePtr pass = ReportDayFilterNode(d, false);
    const TDateTime day = loadedDay();
    // The listed positions become a set, so the rows follow the order of aTvk_Eval and a position
    // listed twice is written once.
    const std::unordered_set<int32_t> rows(aTvk_RowNdx.begin(), aTvk_RowNdx.end());
    for (size_t k = 0; k < aTvk_Eval.size(); ++k) {
        if (!rows.count(static_cast<int32_t>(k))) continue;
        const TTvk_E_valDayRec e = aTvk_Eval[k];
        int32_t setup = 0;
        xmlNodePtr place = d.Child(pass, "place", "Name", e.E_TvkName);
        separator(d, place);
        for (const TActToTvkRec& c : aActToTvk) {
            if (c.C_TvkName != e.E_TvkName) continue;
            const int ai = LastByName(aAct_Eval, &TAct_eValDayRec::V_ActName, c.C_ActName);
            int from = 0, to = 0;
            // A run is passed over when its activity has no evaluation, because its figures are
            // worked out from that activity's row.
            if (ai < 0 || !runMinutes(c, day, from, to)) continue;
            const TAct_eValDayRec v = runEval(ai, c, from, to);
            int32_t insLen = 0;
            const bool ins = insertion(c.C_ActName, insLen);
            xmlNodePtr act = d.Child(place, "activity", "Name", c.C_ActName);
            bool added = false;
            // The begin is enough as a key here, since the element already lies under its
            // workplace and activity.
            xmlNodePtr run = d.Child(act, "from-to", "from", hmsText(c.C_BegTime), &added);
            if (added) TReportDoc::Set(run, "to", c.C_EndTime > 0 ? hmsText(c.C_EndTime) : ReportMinText(RepMinTo));
            runRow(run, v, ins, insLen);
            if (ins) setup += insLen;
        }
        bool added = false;
        xmlNodePtr dayRow = d.Child(d.Child(place, "activity", "Name", "-"), "from-to", "from", ReportMinText(FtrMinFrom), &added);
        if (added) TReportDoc::Set(dayRow, "to", ReportMinText(RepMinTo));
        // The day row takes the workplace's own evaluation, not the sum of the run rows above it.
        // Only the setup time is gathered from the runs.
        figures(dayRow, e.E_In1CntSumR, e.E_In2StatSum, e.E_In3AlarmCnt, e.E_In3AlarmStt);
        // With 450 minutes in E_InXConOkSum and 400 worked, 50 are idle. A setup of 10 minutes
        // then shows as 20 percent, and an idle time of zero shows a dash.
        const int32_t idle = e.E_InXConOkSum - e.E_In2StatSum;
        operatorTime(dayRow, ReportIntText(idle), ReportIntText(setup), percentText(setup, idle));

        // The reference is good for this turn of the loop only, as the next workplace may append
        // to aTvk_Tot.
        TTvk_T_TotSumRec& t = aTvk_Tot[findOrAppend(aTvk_Tot, &TTvk_T_TotSumRec::T_TvkName, e.E_TvkName)];
        if (e.E_In1CntSumR > 0) t.T_In1CntSumR += e.E_In1CntSumR;
        addPositive(t.T_In2StatSum, e.E_In2StatSum);
        addPositive(t.T_In3AlarmCnt, e.E_In3AlarmCnt);
        addPositive(t.T_In3AlarmStt, e.E_In3AlarmStt);
        addPositive(t.T_InXConOkSum, e.E_InXConOkSum);
        t.T_OpIns += setup;
    }
    std::move(d).Save(documentPath(kByPlace));
}

void ReportByPlaceAndActiv_TotalToXml() {
    TReportDoc d = openDocument(kByPlace);
    xmlNodePtr pass = totalPass(d);
    separator(d, d.Child(pass, "place", "Name", " "));
    for (const TTvk_T_TotSumRec& t : aTvk_Tot) {
        if (t.T_TvkName.empty()) continue;
        bool added = false;
        xmlNodePtr row = d.Child(d.Child(d.Child(pass, "place", "Name", t.T_TvkName), "activity", "Name", "-"), "from-to",
                                 "from", "-", &added);
        if (added) TReportDoc::Set(row, "to", "-");
        figures(row, t.T_In1CntSumR, t.T_In2StatSum, t.T_In3AlarmCnt, t.T_In3AlarmStt);
        // Idle time is not stored in the totals but worked out again from the two sums, the same
        // way as for a single day.
        const int32_t idle = t.T_InXConOkSum - t.T_In2StatSum;
        operatorTime(row, ReportIntText(idle), ReportIntText(t.T_OpIns), percentText(t.T_OpIns, idle));
    }
    std::move(d).Save(documentPath(kByPlace));
}

// ---- Stylesheets ----

AnsiString ReportByActivitiesXslText() {
    TXslTable t;
    // The second row's spans have to add up to the columns below: 1 + 5 + 2 + 2 + 3 = 13 with the
    // duration column, 12 without it.
    t.extraRows = {
        {XslHeadCell(caption(kByActivities), 13)},
        {XslHeadCell("-"), XslHeadCell(LngAn("Aktivita", "Aktivita"), ReportByActAddDuration ? 5 : 4),
         XslHeadCell(LngAn("Produkty", "Produkty"), 2), XslHeadCell(LngAn("Alarmy", "Alarmy"), 2),
         XslHeadCell(AnU8("Operátorský čas"), 3)},
    };
    // Paths are relative to the from-to element: one step up is the activity, two steps up the
    // date-filter that carries the day.
    const std::pair<AnsiString, const char*> cols[] = {
        {LngAn("Den", "Den"), "../../@day"},        {LngAn("Aktivita", "Aktivita"), "../@Name"},
        {LngAn("Pracoviste", "Pracoviště"), "./@place"}, {LngAn("od", "od"), "./@from"},
        {LngAn("do", "do"), "./@to"},
    };
    for (const auto& [heading, path] : cols) t.columns.push_back({heading, XslValueCell(path)});
    // The duration has to stand between "to" and the figures, because the activity heading is the
    // one widened to cover it.
    if (ReportByActAddDuration) t.columns.push_back({AnU8("Délka"), XslValueCell("./@Duration")});
    figureColumns(t);
    t.loops = {"date-filter", "activity", "from-to"};
    return XslText(t);
}

AnsiString ReportByPlaceAndActivXslText() {
    TXslTable t;
    t.extraRows = {
        {XslHeadCell(caption(kByPlace), 13)},
        {XslHeadCell("-"), XslHeadCell(LngAn("Pracoviste", "Pracoviště") + " a aktivity", 4),
         XslHeadCell(LngAn("Produkty", "Produkty"), 2), XslHeadCell(LngAn("Alarmy", "Alarmy"), 2),
         XslHeadCell(AnU8("Operátorský čas"), 3)},
    };
    // The place level makes this document one step deeper than the one by activities, so the day
    // lies three steps up.
    const std::pair<AnsiString, const char*> cols[] = {
        {LngAn("Den", "Den"), "../../../@day"},       {LngAn("Pracoviste", "Pracoviště"), "../../@Name"},
        {LngAn("Aktivita", "Aktivita"), "../@Name"}, {LngAn("od", "od"), "./@from"},
        {LngAn("do", "do"), "./@to"},
    };
    for (const auto& [heading, path] : cols) t.columns.push_back({heading, XslValueCell(path)});
    figureColumns(t);
    // The loops name the elements from the outside in, exactly as the writer nests them; a change
    // there must be made here and in the paths too.
    t.loops = {"date-filter", "place", "activity", "from-to"};
    return XslText(t);
}
