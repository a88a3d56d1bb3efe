/*
 * Writes the figures of the loaded day into the XML documents of the basic, shift, per-minute and
 * break-total reports, and supplies the stylesheet text for the report types. The summary writers
 * open their type's document, add the day's elements and save it again, so it grows with the run;
 * the per-minute writer produces numbered pages instead. The break-total day writer also feeds
 * aTvk_Tot, which its totals writer reads after the last day. The column paths in the stylesheet
 * tables depend on the element nesting the writers build, so the two must change together.
 */
#include "reporting/reports/uReportWriters.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/Files.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uReportIdentWriters.h"
#include "reporting/reports/uReportActWriters.h"
#include "reporting/reports/uReportXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

// Minute rows of the whole run, minute rows of the open page, and the number of the last page
// saved. ReportByMinutes_RunStart clears them, and the first and third run on from day to day, so
// page numbers continue across days.
int32_t TotalReportCnt = 0, PageReportCntLi = 0, PageBrowserCnt = 0;

namespace {

// ---- Shared pieces ----

QString documentPath(const AnsiString& type) { return CfgDirLo + ReportTypeFiles(type).Document; }
TReportDoc openDocument(const AnsiString& type) {
    return TReportDoc::Open(documentPath(type), ReportTypeFiles(type).Stylesheet);
}

// The summaries show both figures in one column: 3 alarms lasting 12 minutes read 3/12.
AnsiString alarmText(int64_t count, int64_t minutes) { return ReportIntText(count) + "/" + ReportIntText(minutes); }

// The four figures of a day or shift row of a workplace.
void placeFromEval(xmlNodePtr place, const TTvk_E_valDayRec& e) {
    TReportDoc::Set(place, "Group", e.E_GroupName);
    TReportDoc::Set(place, "Count", ReportRealText(e.E_In1CntSumR));
    TReportDoc::Set(place, "MinOn", ReportIntText(e.E_In2StatSum));
    TReportDoc::Set(place, "Alarm", alarmText(e.E_In3AlarmCnt, e.E_In3AlarmStt));
}

// An hour slot as two digits at least, the slots of the day before with a minus: -01 ... -24.
AnsiString hourText(int h) {
    // The sign is printed apart because %02d counts it as one of the two places: -1 would come out
    // as -1, not as -01.
    char b[16];
    std::snprintf(b, sizeof b, "%s%02d", h < 0 ? "-" : "", h < 0 ? -h : h);
    return b;
}

// ---- Stylesheets ----


// Headings of the day and shift summaries and their cells.
TXslTable summaryTable(const char* loop, const char* day, const char* from, const char* to, const char* shift) {
    TXslTable t;
    // Paths are read from a place element, the inner loop. The caller passes the first four
    // because the reports keep the window and the shift at different levels, on the parent element
    // or on the document's filter; the rest are the attributes placeFromEval sets.
    const std::pair<AnsiString, const char*> cols[] = {
        {LngAn("Datum", "Datum"), day},           {LngAn("od", "od"), from},
        {LngAn("do", "do"), to},                  {LngAn("Smena", "Směna"), shift},
        {LngAn("Jmeno", "Jméno"), "./@Name"},     {LngAn("Skupina", "Skupina"), "./@Group"},
        {LngAn("Cykly", "Cykly"), "./@Count"},    {LngAn("Minuty", "Minuty"), "./@MinOn"},
        {LngAn("Alarmy", "Alarmy"), "./@Alarm"},
    };
    for (const auto& [heading, path] : cols) t.columns.push_back({heading, XslValueCell(path)});
    t.loops = {loop, "place"};
    return t;
}

// A cell showing the language text of yes or no for a switch attribute.
AnsiString yesNoCell(const char* attr) {
    const AnsiString a(attr);
    // One test for each value, so an attribute that is missing or holds anything else leaves the
    // cell empty.
    return "<td><xsl:if test=\"./@" + a + "=1\">" + XslEsc(LngAn("ano", "ano")) + "</xsl:if><xsl:if test=\"./@" + a +
           "=0\">" + XslEsc(LngAn("ne", "ne")) + "</xsl:if></td>";
}

TXslTable minutesTable() {
    TXslTable t;
    // Paths start at the minute's Time element: one step up is the hour, two the date, three the
    // workplace and four the root, where the filter element stands.
    t.columns = {
        {LngAn("Datum", "Datum"), XslValueCell("../../@day")},
        {LngAn("Hodina", "Hodina"), XslValueCell("../@Hour")},
        {LngAn("Minuta", "Minuta"), XslValueCell("./@Min")},
        {LngAn("Smena", "Směna"), XslValueCell("../../../../filter/@shift")},
        {LngAn("Jmeno", "Jméno"), XslValueCell("../../../@Name")},
        {LngAn("Skupina", "Skupina"), XslValueCell("../../../@Group")},
        {LngAn("Cykly", "Cykly"), XslValueCell("./@Count")},
        {LngAn("PracujeSe", "Pracuje se"), yesNoCell("Stat")},
        {LngAn("Alarmy", "Alarmy"), yesNoCell("Alarm")},
    };
    // The column depends on the same switch under which minuteRows writes the Note attribute.
    if (ReportNoteToo) t.columns.push_back({LngAn("Poznamky", "Poznámky"), XslValueCell("./@Note")});
    // Both the hour and the minute elements are called Time; the outer one carries Hour, the inner
    // one Min.
    t.loops = {"place", "date", "Time", "Time"};
    return t;
}

TXslTable breakTotalTable() {
    TXslTable t;
    t.extraRows = {
        {XslHeadCell(AnU8(kReportTypes[ReportTypeIndex("RepWPlaceBreakTotalSum")].Caption), 12)},
        {XslHeadCell("-"), XslHeadCell(LngAn("Pracoviste", "Pracoviště"), 5), XslHeadCell(LngAn("Produkty", "Produkty"), 2),
         XslHeadCell(LngAn("Alarmy", "Alarmy"), 2), XslHeadCell(LngAn("Prostoje", "Prostoje"), 2)},
    };
    // Three columns share the heading for minutes; the group headings in the row above tell
    // worked, alarm and idle minutes apart.
    const std::pair<AnsiString, const char*> cols[] = {
        {LngAn("Datum", "Datum"), "../@day"},         {LngAn("Jmeno", "Jméno"), "./@Name"},
        {LngAn("od", "od"), "../../filter/@from"},    {LngAn("do", "do"), "../../filter/@to"},
        {LngAn("Smena", "Směna"), "../../filter/@shift"}, {LngAn("Skupina", "Skupina"), "./@Group"},
        {LngAn("Cykly", "Cykly"), "./@Count"},        {LngAn("Minuty", "Minuty"), "./@MinOn"},
        {LngAn("Pocet", "Počet"), "./@AlarmCnt"},     {LngAn("Minuty", "Minuty"), "./@AlarmStt"},
        {LngAn("Minuty", "Minuty"), "./@MinOff"},
    };
    for (const auto& [heading, path] : cols) t.columns.push_back({heading, XslValueCell(path)});
    t.loops = {"date", "place"};
    return t;
}

// ---- Type 4 totals ----

void placeFigures(xmlNodePtr place, const AnsiString& group, double count, int32_t minOn, int32_t alarmCnt,
                  int32_t alarmStt, int32_t conOk) {
    TReportDoc::Set(place, "Group", group);
    TReportDoc::Set(place, "Count", ReportRealText(count));
    TReportDoc::Set(place, "MinOn", ReportIntText(minOn));
    TReportDoc::Set(place, "AlarmCnt", ReportIntText(alarmCnt));
    TReportDoc::Set(place, "AlarmStt", ReportIntText(alarmStt));
    // Idle time is the tracked minutes less the worked ones: 480 - 400 = 80. Widening to 64 bits
    // first keeps the subtraction from overflowing.
    TReportDoc::Set(place, "MinOff", ReportIntText(int64_t{conOk} - minOn));
}

// ---- Per-minute pages ----

constexpr const char* kMinutesType = "ReportByMinutes";

// Numbers, completes and saves the open page. Counting up before the save makes the first page
// number 1, the one ReportRunFinish looks for. Save consumes the document, so the caller must not
// write to the page again.
void pageSave(TReportDoc& page) {
    ++PageBrowserCnt;
    // The row count can be set only now, when the page gets no more rows.
    xmlNodePtr filter = TReportDoc::Find(page.Root(), "filter", "from", ReportIntText(FtrMinFrom));
    if (filter) TReportDoc::Set(filter, "LiNum", ReportIntText(PageReportCntLi));
    QDir().mkpath(ReportByMinutesDir());
    std::move(page).Save(ReportByMinutesPagePath(PageBrowserCnt));
}

// The minutes with data of one hour of a workplace under its hour element.
void minuteRows(xmlNodePtr hour, const TTvk_H_ourSumRec& r, TReportDoc& page) {
    // A note belongs to the hour, not to a minute, so only the first row written for the hour
    // carries it.
    bool first = true;
    for (int m = 0; m < 60; ++m) {
        const size_t mm = static_cast<size_t>(m);
        // A negative count marks a minute without data; a count of zero is data and gets its row.
        if (r.H_In1CntMinR[mm] < 0) continue;
        xmlNodePtr t = page.Child(hour, "Time", "Min", ReportIntText(m));
        TReportDoc::Set(t, "Count", ReportRealText(r.H_In1CntMinR[mm]));
        TReportDoc::Set(t, "Stat", r.H_In2StatMin[mm] != 0 ? "1" : "0");
        TReportDoc::Set(t, "Alarm", r.H_In3AlarmStt[mm] != 0 ? "1" : "0");
        // Of several notes only the last in the list is shown.
        if (first && ReportNoteToo && !r.H_NoteList.empty()) TReportDoc::Set(t, "Note", r.H_NoteList.back().N_Txt);
        first = false;
        ++TotalReportCnt;
        ++PageReportCntLi;
    }
}

}  // namespace

// ---- Types 1 and 2 ----

void ReportBasic_DayInto(TReportDoc& d) {
    // Fills a document the caller has opened and will save. Depending on ReportBasicAfterHours,
    // the day becomes one row per workplace from aTvk_Eval or one row per workplace and hour from
    // aTvk_Hod.
    ReportFilterNode(d);
    const TReportPlaceSel sel;
    const AnsiString day = ReportDayText();
    if (!ReportBasicAfterHours) {
        xmlNodePtr date = d.Child(d.Root(), "date", "day", day);
        for (const TTvk_E_valDayRec& e : aTvk_Eval)
            if (sel(e.E_TvkName)) placeFromEval(d.Child(date, "place", "Name", e.E_TvkName), e);
    } else {
        // With a window of 390 to 840 the hours 7 to 13 are written: hour 6 begins at 360, before
        // the window, and hour 14 ends at 899, after it.
        for (int h = HodSlotFirst; h <= HodSlotLast; ++h) {
            // Only whole hours inside the window: a part of an hour would read as the whole one.
            if (h * 60 < FtrMinFrom || h * 60 + 59 > FtrMinTo) continue;
            const AnsiString hh = hourText(h);
            bool added = false;
            // The key joins day and hour because all hours of a day share the same day attribute,
            // which alone would lead every hour to one element.
            xmlNodePtr date = d.Child(d.Root(), "date", "day-from", day + " " + hh, &added);
            if (added) {
                TReportDoc::Set(date, "day", day);
                TReportDoc::Set(date, "from", hh + ":00");
                TReportDoc::Set(date, "to", hh + ":59");
            }
            for (const TTvk_H_ourSumRec& r : aTvk_Hod[h]) {
                if (!sel(r.H_TvkName)) continue;
                int alarms = 0, alarmMinutes = 0;
                for (size_t m = 0; m < 60; ++m) {
                    alarms += r.H_In3AlarmCnt[m];
                    // Counts the minutes in which the alarm state was set, whatever its value, so
                    // an hour gives 60 at most.
                    if (r.H_In3AlarmStt[m] != 0) ++alarmMinutes;
                }
                xmlNodePtr place = d.Child(date, "place", "Name", r.H_TvkName);
                TReportDoc::Set(place, "Group", r.H_GroupName);
                TReportDoc::Set(place, "Count", ReportRealText(r.H_In1CntSumR));
                TReportDoc::Set(place, "MinOn", ReportIntText(r.H_In2StatMinSum));
                TReportDoc::Set(place, "Alarm", alarmText(alarms, alarmMinutes));
            }
        }
    }
}

void ReportBasic_DayToXml() {
    const AnsiString type = "ReportBasic";
    TReportDoc d = openDocument(type);
    ReportBasic_DayInto(d);
    std::move(d).Save(documentPath(type));
}

void ReportShiftPlace_DayToXml() {
    const AnsiString type = "ReportShiftPlace";
    TReportDoc d = openDocument(type);
    // The run calls this writer once for each shift, so day, window and shift stand on the pass
    // element itself, where the stylesheet reads them from the parent of place.
    xmlNodePtr pass = ReportDayFilterNode(d, true);
    const TReportPlaceSel sel;
    for (const TTvk_E_valDayRec& e : aTvk_Eval)
        if (sel(e.E_TvkName)) placeFromEval(d.Child(pass, "place", "Name", e.E_TvkName), e);
    std::move(d).Save(documentPath(type));
}

// ---- Type 3 ----

QString ReportByMinutesDir() { return CfgDirLo + kMinutesType + "/"; }

// Padding to six digits makes page 1 000001.xml and keeps the files in page order when sorted by
// name.
QString ReportByMinutesPagePath(int n) { return ReportByMinutesDir() + QString("%1.xml").arg(n, 6, 10, QChar('0')); }

// Must run before the first day of a run, since the day writer only continues the numbering it
// finds.
void ReportByMinutes_RunStart() {
    TotalReportCnt = PageReportCntLi = PageBrowserCnt = 0;
    QDir dir(ReportByMinutesDir());
    if (!dir.exists()) {
        QDir().mkpath(dir.path());
        return;
    }
    // Pages of an earlier, longer run would otherwise remain behind the new ones: after 12 old
    // pages and 5 new ones, 6 to 12 would still be the old.
    for (const QString& name : dir.entryList({"*.xml"}, QDir::Files)) dir.remove(name);
}

// Goes through the selected workplaces and, within each, the hours in order, so a workplace may
// continue on the next page.
void ReportByMinutes_DayToXml() {
    const TReportPlaceSel sel;
    const AnsiString day = ReportDayText();
    // A page is open from the first hour with a record until it is saved; each day ends its
    // last page, so that no page spans two days.
    std::optional<TReportDoc> page;
    for (const TTvk_E_valDayRec& e : aTvk_Eval) {
        if (!sel(e.E_TvkName)) continue;
        for (int h = HodSlotFirst; h <= HodSlotLast; ++h) {
            const auto& slot = aTvk_Hod[h];
            // A negative index means the workplace has no record in this hour; such an hour opens
            // no page.
            const int ri = LastByName(slot, &TTvk_H_ourSumRec::H_TvkName, e.E_TvkName);
            if (ri < 0) continue;
            const TTvk_H_ourSumRec& r = slot[static_cast<size_t>(ri)];
            if (!page) {
                PageReportCntLi = 0;
                page.emplace(TReportDoc::New(ReportTypeFiles(kMinutesType).Stylesheet));
                ReportFilterNode(*page);
            }
            // Child gives back the element already on this page, so the hours of a workplace
            // gather under one place; after a page change it is created anew.
            xmlNodePtr place = page->Child(page->Root(), "place", "Name", e.E_TvkName);
            TReportDoc::Set(place, "Group", r.H_GroupName);
            xmlNodePtr date = page->Child(place, "date", "day", day);
            minuteRows(page->Child(date, "Time", "Hour", ReportIntText(h)), r, *page);
            // The limit is tested only after a whole hour, so an hour is never split and a page
            // may run over: with a limit of 1000, a page at 990 rows takes 60 more and is saved
            // with 1050.
            if (PageReportCntLi > ReportBroMaxLi) {
                pageSave(*page);
                page.reset();
                PageReportCntLi = 0;
            }
        }
    }
    // Only a page that is open: a day without rows after a day that ended its last page must
    // not save that page a second time under the next number.
    if (page && PageReportCntLi > 0) pageSave(*page);
}

// ---- Type 4 ----

void RepWPlaceBreakTotalSum_DayToXml() {
    // Writes the day's rows and, in the same pass, adds the same records to the run's totals.
    const AnsiString type = "RepWPlaceBreakTotalSum";
    TReportDoc d = openDocument(type);
    ReportFilterNode(d);
    xmlNodePtr date = d.Child(d.Root(), "date", "day", ReportDayText());
    const TReportPlaceSel sel;
    for (const TTvk_E_valDayRec& e : aTvk_Eval) {
        if (!sel(e.E_TvkName)) continue;
        placeFigures(d.Child(date, "place", "Name", e.E_TvkName), e.E_GroupName, e.E_In1CntSumR, e.E_In2StatSum,
                     e.E_In3AlarmCnt, e.E_In3AlarmStt, e.E_InXConOkSum);
        // A second call for the same day would count it twice in aTvk_Tot.
        TvkTotSum_Add(e);
    }
    std::move(d).Save(documentPath(type));
}

// Must follow the last day writer, as it reads the sums those calls left in aTvk_Tot.
void RepWPlaceBreakTotalSum_TotalToXml() {
    const AnsiString type = "RepWPlaceBreakTotalSum";
    TReportDoc d = openDocument(type);
    const AnsiString total = LngAn("Celkem", "Celkem");
    // The totals stand under a date element with a word in place of the day, so the stylesheet's
    // loops over date and place show them without a rule of their own.
    xmlNodePtr date = d.Child(d.Root(), "date", "day", total);
    for (const TTvk_T_TotSumRec& t : aTvk_Tot) {
        if (t.T_TvkName.empty()) continue;
        // A total shows an equals sign where a day row has its group.
        placeFigures(d.Child(date, "place", "Name", t.T_TvkName), "=", t.T_In1CntSumR, t.T_In2StatSum, t.T_In3AlarmCnt,
                     t.T_In3AlarmStt, t.T_InXConOkSum);
    }
    std::move(d).Save(documentPath(type));
}

// ---- Stylesheets of the types ----

AnsiString ReportStylesheetText(const AnsiString& type) {
    // The case numbers are positions in kReportTypes, so reordering that table means renumbering
    // here. Any other index gives an empty text.
    switch (ReportTypeIndex(type)) {
        // The hourly form keeps from and to on each date element, the daily form only on the
        // filter. The choice must follow the same switch as ReportBasic_DayInto, or those two
        // columns stay empty.
        case 0:
            return ReportBasicAfterHours
                       ? XslText(summaryTable("date", "../@day", "../@from", "../@to", "../../filter/@shift"))
                       : XslText(summaryTable("date", "../@day", "../../filter/@from", "../../filter/@to",
                                              "../../filter/@shift"));
        case 1: return XslText(summaryTable("date-filter", "../@day", "../@from", "../@to", "../@shift"));
        case 2: return XslText(minutesTable());
        case 3: return XslText(breakTotalTable());
        case 4: return ReportByActivitiesXslText();
        case 5: return ReportByPlaceAndActivXslText();
        case 6: return ReportBySummaryDetail_XslText();
        case 7: return ReportByIdentAndBreakXsl();
        case 8: return ReportByIdentAndPlanXsl();
        default: return {};
    }
}

QString ReportStylesheetPath(const AnsiString& type) {
    const QString name = ReportTypeFiles(type).Stylesheet;
    if (name.isEmpty()) return {};
    // The per-minute pages name their stylesheet by file name alone, so it has to lie in their own
    // directory.
    return (type == kMinutesType ? ReportByMinutesDir() : CfgDirLo) + name;
}

bool ReportStylesheetWrite(const AnsiString& type) {
    const AnsiString text = ReportStylesheetText(type);
    // A type without a stylesheet text ends here, before any directory is created.
    if (text.empty()) return false;
    const QString path = ReportStylesheetPath(type);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return XslFileWrite(path, text);
}
