/*
 * Turns activity records into text rows for two grids and works out begin dates for quick buttons.
 * Both row builders start with a head row and append a blank row if nothing follows it. The date
 * functions move by whole days and keep the time of day; those for last week and last month start
 * from the result for the current one.
 */
#include "reporting/views/uMonActRun.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"
#include "reporting/data/uSumArrMon.h"

#include <QDate>

TActToTvkArr aActList;

namespace {

QDate dateOf(TDateTime dt) { return DateTimeToQDateTime(dt).date(); }

}  // namespace

std::vector<QStringList> MonActRunRows(TDateTime now) {
    std::vector<QStringList> rows{{"", "ID", LngWi("Aktivita", "Aktivita"), LngWi("Pracoviste", "Pracoviště"),
                                   LngWi("Zacatek", "Začátek"), QString::fromUtf8("Poslední záznam"), "Stav"}};
    // TDateTime counts in days, so the 300 seconds are scaled by OneSecond. A record exactly 300 s
    // old is already left out.
    const TDateTime limit = now - 300 * OneSecond;
    for (const TAct_M_MinSttRec& a : aAct_MStt) {
        if (!(a.M_LastTime > limit)) continue;
        QString state = "On";
        // Both stop reasons can hold at once, which gives "Off(timeout)(barcode)".
        if (a.M_ToutStop || a.M_BarStop) {
            state = "Off";
            if (a.M_ToutStop) state += "(timeout)";
            if (a.M_BarStop) state += "(barcode)";
        }
        // The head row is already in the list, so its size before the push numbers the activities
        // from 1.
        rows.push_back({QString::number(rows.size()), QString::number(a.M_ActID), Wi(a.M_ActName), Wi(a.M_TvkName),
                        DateTimeToIsoWi(a.M_FirstTime), DateTimeToIsoWi(a.M_LastTime), state});
    }
    if (rows.size() == 1) rows.push_back(QStringList(7, QString()));
    return rows;
}

std::vector<QStringList> ActivityListRows(const TActToTvkArr& runs) {
    std::vector<QStringList> rows{{LngWi("Pracoviste", "Pracoviště"), LngWi("Aktivity", "Aktivity"),
                                   LngWi("Zacatek", "Začátek"), LngWi("Konec", "Konec")}};
    for (const TActToTvkRec& r : runs)
        rows.push_back({Wi(r.C_TvkName), Wi(r.C_ActName), DateTimeToIsoWi(r.C_BegTime),
                        r.C_EndTime > 0 ? DateTimeToIsoWi(r.C_EndTime) : QString("-")});
    if (rows.size() == 1) rows.push_back(QStringList(4, QString()));
    return rows;
}

TDateTime BeginThisWeek(TDateTime now) {
    // Wednesday 10:15 takes two steps to Monday 10:15; on a Monday now comes back unchanged.
    TDateTime d = now;
    while (dateOf(d).dayOfWeek() != 1) d -= 1.0;
    return d;
}

TDateTime BeginLastWeek(TDateTime now) { return BeginThisWeek(now) - 7.0; }

TDateTime BeginThisMonth(TDateTime now) {
    TDateTime d = now;
    while (dateOf(d).day() != 1) d -= 1.0;
    return d;
}

TDateTime BeginLastMonth(TDateTime now) {
    const TDateTime first = BeginThisMonth(now);
    // Months differ in length, so the calendar does the step: 1 January leads to 1 December of the
    // year before.
    const QDate back = dateOf(first).addMonths(-1);
    return EncodeDate(back.year(), back.month(), back.day()) + TimeOf(first);
}
