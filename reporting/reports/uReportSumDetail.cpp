// The summary-detail report: the summary detail of each selected workplace summed over the whole
// period of a run, written once at its end. The day steps only add to the period's totals.
#include "reporting/reports/uReportWriters.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportXml.h"

#include <cstdio>

namespace {

// This type name selects the report's document and stylesheet names through ReportTypeFiles, and
// dayWriters and endWriters in uReportRun.cpp use the same text as their key.
constexpr const char* kType = "ReportBySummaryDetail";

// Hours are not wrapped at 24, so a long sum stays in hours: 1505 minutes give 1505 / 60 = 25 and
// 1505 % 60 = 5, written as 25:05.
AnsiString hodMin(int minutes) {
    char b[32];
    std::snprintf(b, sizeof b, "%d:%.2d", minutes / 60, minutes % 60);
    return b;
}

// The period's length: hours and minutes, with the days in front from a whole day on.
AnsiString periodText(int minutes) {
    // 1439 minutes are 23 hours and stay 23:59; 1440 minutes are 24 hours and become "1 0:00".
    const int hours = minutes / 60;
    if (hours < 24) return hodMin(minutes);
    char b[48];
    std::snprintf(b, sizeof b, "%d %d:%.2d", hours / 24, hours % 24, minutes % 60);
    return b;
}

// The period of the run: the chosen day (one-day mode) or the from-to days, with the filter's
// window, as date-times and its length in minutes.
struct TPeriod {
    // Both ends count in days, and to is the start of the last minute that still belongs to the
    // period.
    TDateTime from = 0, to = 0;
    int minutes = 0;
};
// In one-day mode both ends come from the same list entry, so only the window's minutes set them
// apart.
TPeriod period() {
    const bool oneDay = FtrDayMode == 1;
    const TDateTime fromDay = FiNameToDate(oneDay ? lstDayList1.Selected() : lstDayListOd.Selected());
    const TDateTime toDay = FiNameToDate(oneDay ? lstDayList1.Selected() : lstDayListDo.Selected());
    TPeriod p;
    // Minutes become a fraction of a day: 360 / 1440.0 adds 0.25, six in the morning.
    p.from = fromDay + FtrMinFrom / 1440.0;
    p.to = toDay + FtrMinTo / 1440.0;
    // Each end is rounded to a whole minute before the subtraction, so the inexact day fractions
    // cannot shift the difference. The added 1 counts the last minute itself: a window from 0 to
    // 1439 on one day gives 1439 - 0 + 1 = 1440.
    p.minutes = RoundHalfEven(p.to * 1440) - RoundHalfEven(p.from * 1440) + 1;
    return p;
}

// Pieces per hour: 90 pieces in 120 minutes give 90 / 2.0 = 45. No minutes give a dash instead of
// a division by zero.
AnsiString rate(double count, int minutes) {
    return minutes == 0 ? AnsiString("-") : AnFormatFloat("0.00", count / (minutes / 60.0));
}
// The part of a whole on a chosen scale, rounded to an integer: 45 of 60 on scale 100 gives 75.
// Going through double keeps the product from overflowing an int and the quotient from being cut
// before the rounding.
AnsiString share(int part, int scale, int whole) {
    return whole == 0 ? AnsiString("-") : ReportIntText(RoundHalfEven(double(part) * scale / whole));
}

// An item is written once per name: the first writer of a name keeps it.
void item(TReportDoc& d, xmlNodePtr parent, const AnsiString& name, const AnsiString& value, const char* unit) {
    bool added = false;
    xmlNodePtr it = d.Child(parent, "Item", "Name", name, &added);
    if (!added) return;
    TReportDoc::Set(it, "Value", value);
    // The period's lines pass a null unit and get no Unit attribute; the stylesheet prints none
    // for them.
    if (unit) TReportDoc::Set(it, "Unit", unit);
}

// The stylesheet loops over the Item elements in document order, so the order of these calls is
// the order of the table's rows.
void placeItems(TReportDoc& d, xmlNodePtr place, const TTvk_T_TotSumRec& t, int periodMinutes) {
    item(d, place, LngAn("NazevPracoviste", "Název pracoviště") + " :", t.T_TvkName, "-");
    item(d, place, LngAn("NazevSkupiny", "Název skupiny") + " :", t.T_GroupName, "-");
    item(d, place, AnU8("Celková délka sledování :"), hodMin(t.T_InXConOkSum), "hod:min");
    item(d, place, AnU8("Celková délka neůspěšných pokusů o sledování :"), hodMin(t.T_InXErrorSum), "hod:min");
    item(d, place, AnU8("Celkový počet za celé vybrané období :"), ReportRealText(t.T_In1CntSumR), "-");
    // This rate divides by the length of the whole period, the next one only by the minutes
    // worked.
    item(d, place, AnU8("Průměrný počet za celý čas sledování :"), rate(t.T_In1CntSumR, periodMinutes), "ks/hod.");
    item(d, place, AnU8("Průměrný počet za čistý čas práce :"), rate(t.T_In1CntSumR, t.T_In2StatSum), "ks/hod.");
    item(d, place, AnU8("Skutečný odpracovaný čas :"), hodMin(t.T_In2StatSum), "hod:min");
    // The same ratio on two scales: 240 minutes worked out of 480 give 30 minutes per hour here
    // and 50 percent in the next item.
    item(d, place, AnU8("Průměrně odpracováno minut za hodinu"), share(t.T_In2StatSum, 60, t.T_InXConOkSum), "-");
    item(d, place, AnU8("Odpracovaný čas / Délka sledování :"), share(t.T_In2StatSum, 100, t.T_InXConOkSum), "%");
    item(d, place, AnU8("Počet alarmů :"), ReportIntText(t.T_In3AlarmCnt), "-");
    item(d, place, AnU8("Délka alarmového stavu :"), ReportIntText(t.T_In3AlarmStt), "-");
}

// A value below zero leaves the sum as it is: 100 and -1 stay 100.
void addPositive(int32_t& sum, int32_t v) {
    if (v > 0) sum += v;
}

}  // namespace

// Adds one day record to the running total of its workplace, which is created on the name's first
// appearance and takes its group from that record. Nothing marks a record as added, so each must
// be passed once per run. FiltrExecProc empties aTvk_Tot beforehand.
void TvkTotSum_Add(const TTvk_E_valDayRec& e) {
    int ti = LastByName(aTvk_Tot, &TTvk_T_TotSumRec::T_TvkName, e.E_TvkName);
    if (ti < 0) {
        aTvk_Tot.push_back({});
        aTvk_Tot.back().T_TvkName = e.E_TvkName;
        aTvk_Tot.back().T_GroupName = e.E_GroupName;
        ti = static_cast<int>(aTvk_Tot.size()) - 1;
    }
    // The reference is taken only after the possible push_back, which may move the records.
    TTvk_T_TotSumRec& t = aTvk_Tot[static_cast<size_t>(ti)];
    if (e.E_In1CntSumR > 0) t.T_In1CntSumR += e.E_In1CntSumR;
    addPositive(t.T_In2StatSum, e.E_In2StatSum);
    addPositive(t.T_In3AlarmCnt, e.E_In3AlarmCnt);
    addPositive(t.T_In3AlarmStt, e.E_In3AlarmStt);
    addPositive(t.T_InXConOkSum, e.E_InXConOkSum);
    addPositive(t.T_InXErrorSum, e.E_InXErrorSum);
}

// The day step of this report: it opens no document and only adds the selected workplaces of the
// loaded day.
void TvkTotSum_AddDay() {
    const TReportPlaceSel sel;
    for (const TTvk_E_valDayRec& e : aTvk_Eval)
        if (sel(e.E_TvkName)) TvkTotSum_Add(e);
}

void ReportBySummaryDetail_ToXml() {
    const TPeriod p = period();
    const QString path = CfgDirLo + ReportTypeFiles(kType).Document;
    TReportDoc d = TReportDoc::Open(path, ReportTypeFiles(kType).Stylesheet);
    bool added = false;
    xmlNodePtr filter = d.Child(d.Root(), "filter", "from", ReportIntText(FtrMinFrom), &added);
    if (added) {
        // The stylesheet shows only the Item lines; these attributes keep the period in the
        // document in a fixed format.
        TReportDoc::Set(filter, "from", FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", p.from, vFmtISO));
        TReportDoc::Set(filter, "to", FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", p.to, vFmtISO));
        TReportDoc::Set(filter, "shift", ReportShiftText());
        item(d, filter, AnU8("Datum a čas - Od :"), AnDateTimeToStr(p.from), nullptr);
        item(d, filter, AnU8("Datum a čas - Do :"), AnDateTimeToStr(p.to), nullptr);
        item(d, filter, AnU8("Délka vybraného období :"), periodText(p.minutes), nullptr);
    }
    // Names are unique in aTvk_Tot because TvkTotSum_Add merges by name, so each total gets a
    // place element of its own.
    for (const TTvk_T_TotSumRec& t : aTvk_Tot) placeItems(d, d.Child(d.Root(), "place", "Name", t.T_TvkName), t, p.minutes);
    std::move(d).Save(path);
}

// The template reads the filter, place and Item elements and the Name, Value and Unit attributes
// just as ReportBySummaryDetail_ToXml and item write them; a name changed there must change here
// too.
AnsiString ReportBySummaryDetail_XslText() {
    // A fixed page of its own, not a generated table: one small table per workplace under the
    // period's lines. Its headings are not language texts.
    return AnU8("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
                "<xsl:output method=\"html\" encoding=\"windows-1250\"/>\r\n"
                "<xsl:template match=\"root\">\r\n"
                "<html>\r\n"
                "  <body>\r\n"
                "    <b>Sestava souhrnných detailů po pracovištích - za vybrané období</b><br/>\r\n"
                "    <xsl:for-each select=\"filter\">\r\n"
                "      <xsl:for-each select=\"Item\">\r\n"
                "        <xsl:value-of select=\"@Name\"/><xsl:text>  </xsl:text><xsl:value-of select=\"@Value\"/><br/>\r\n"
                "      </xsl:for-each>\r\n"
                "      <br/>\r\n"
                "    </xsl:for-each>\r\n"
                "    <xsl:for-each select=\"place\">\r\n"
                "      <table border=\"1\">\r\n"
                "        <tr><th>Název</th><th>Hodnota</th><th>Jednotka</th></tr>\r\n"
                "        <xsl:for-each select=\"Item\">\r\n"
                "          <tr><td><xsl:value-of select=\"@Name\"/></td><td><xsl:value-of select=\"@Value\"/></td>"
                "<td><xsl:value-of select=\"@Unit\"/></td></tr>\r\n"
                "        </xsl:for-each>\r\n"
                "      </table>\r\n"
                "      <br/>\r\n"
                "    </xsl:for-each>\r\n"
                "  </body>\r\n"
                "</html>\r\n"
                "</xsl:template>\r\n"
                "</xsl:stylesheet>\r\n");
}
