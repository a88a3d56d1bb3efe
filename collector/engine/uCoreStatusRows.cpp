/*
 * Turns the engine's live tables into rows of text cells for the status grids, and decides from
 * those same cells how they are coloured. The row builders share one routine that filters and
 * copies entries under the table's lock and formats them afterwards. Cells are known by position
 * alone, so the builders, the heading lists and the look functions have to keep the same column
 * order.
 */
#include "collector/engine/uCoreStatusRows.h"

#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreUtil.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"

#include <mutex>

namespace {

// A state or action stays in sight for a minute after its last change.
constexpr double kShownSeconds = 60.0;

// SttCellLook compares these cells with "0" and reads them back as numbers, so the two texts
// cannot change on their own.
AnsiString flag01(bool b) { return b ? "1" : "0"; }

bool readsOne(const AnsiString& text) {
    int v = 0;
    return AnTryStrToInt(AnTrim(text), v) && v == 1;
}

// The rows of the entries `shown` picks, in table order; the entries are copied under the table's
// lock and turned into rows after it is released.
template <class Rec, class Shown, class Row>
std::vector<TStatusRow> rowsOf(const std::vector<Rec>& table, std::recursive_mutex& lock, Shown shown, Row row) {
    // Whole entries are copied, so formatting, with its language and locale work, does not keep
    // the engine's threads waiting for the table.
    std::vector<Rec> picked;
    {
        std::lock_guard g(lock);
        for (const Rec& r : table)
            if (shown(r)) picked.push_back(r);
    }
    std::vector<TStatusRow> rows;
    rows.reserve(picked.size());
    for (const Rec& r : picked) rows.push_back(row(r));
    return rows;
}

}  // namespace

std::vector<TStatusRow> SttStatusRows(TDateTime now) {
    const TDateTime since = now - kShownSeconds * OneSecond;
    return rowsOf(
        aSttWork, csRunTables, [since](const TSttWorkType& s) { return SttWorkShown(s, since); },
        [](const TSttWorkType& s) -> TStatusRow {
            // Outside a countdown SwapCnt holds a leftover such as -1, so the cell stays empty
            // then.
            const AnsiString count = s.SwapToOn || s.SwapToOff ? AnIntToStr(s.SwapCnt) : AnsiString();
            return {s.TvkName, s.SttName, count, flag01(s.SwapToOff), flag01(s.FromBegToEndOn), flag01(s.SwapToOn),
                    LocaleTimeText(s.SttShowCha)};
        });
}

std::vector<TStatusRow> AonStatusRows(TDateTime now) {
    const TDateTime since = now - kShownSeconds * OneSecond;
    return rowsOf(
        aAonWork, csRunTables, [since](const TAonWorkRec& a) { return AonWorkShown(a, since); },
        [](const TAonWorkRec& a) -> TStatusRow {
            return {a.TvkName, a.SttName, a.AonName, AonCallCntText(a.AonCallCnt), AonResNoText(a.AonResNo),
                    a.AonInfoStr, LocaleTimeText(a.AonShowCha)};
        });
}

QStringList SttStatusHeadings() {
    return {LngWi("JmenoPracoviste", "Jméno pracoviště"),
            LngWi("JmenoStavu", "Jméno stavu"),
            LngWi("Odpocet", "Odpočet"),
            QStringLiteral("Off >>> On"),
            QStringLiteral("=== On ==="),
            QStringLiteral("On >>> Off"),
            LngWi("ZmenaV", "Změna v")};
}

QStringList AonStatusHeadings() {
    return {LngWi("JmenoPracoviste", "Jméno pracoviště"),
            LngWi("JmenoStavu", "Jméno stavu"),
            LngWi("JmenoAkce", "Jméno akce"),
            LngWi("Citac", "Čítač"),
            LngWi("Vysledek", "Výsledek"),
            LngWi("PopisAkce", "Popis akce"),
            LngWi("ZmenaV", "Změna v")};
}

std::vector<TStatusRow> ActRunStatusRows() {
    int n = 0;
    // The number is raised in the row function, which runs once for each picked entry in order.
    // Free entries therefore leave no gaps: with the second of three entries free, the rows are
    // numbered 1 and 2.
    return rowsOf(
        aActWork, csRunTables, [](const TActWorkRec& w) { return !w.RecFree; },
        [&n](const TActWorkRec& w) -> TStatusRow {
            AnsiString id = AnIntToStr(w.W_ActID);
            // Index 0 is a real work, so only negative values leave out the suffix: run 12 of work
            // 0 reads "12/0".
            if (w.W_WorkID >= 0) id += "/" + AnIntToStr(w.W_WorkID);
            return {AnIntToStr(++n), id, w.ActName, w.TvkName, DateTimeToIsoFixedAn(w.BeginTime),
                    DateTimeToIsoFixedAn(w.TOutEndTime),
                    w.TOutBegSw ? DateTimeToIsoFixedAn(w.TOutBegTime) : AnsiString("-")};
        });
}

QStringList ActRunStatusHeadings() {
    return {QString(),
            QStringLiteral("ID"),
            LngWi("Aktivita", "Aktivita"),
            LngWi("Pracoviste", "Pracoviště"),
            LngWi("Zacatek", "Začátek"),
            LngWi("Max", "Max") + "." + LngWi("Konec", "Konec"),
            LngWi("Min", "Min") + "." + LngWi("Zacatek", "Začátek")};
}

std::vector<TStatusRow> HttpCliStatusRows(TDateTime now) {
    int n = 0;
    return rowsOf(
        aHttpGetCli, csHttpGetCli, [](const THttpGetCliRec&) { return true; },
        [&n, now](const THttpGetCliRec& c) -> TStatusRow {
            // The elapsed time of a running request in the locale's time format, then a blank
            // before its seconds and milliseconds, so that the two numbers do not run together.
            return {AnIntToStr(++n), c.IpAdr, LocaleDateTimeText(c.LGetTime), HttpCliStateText(c, now, "tt' '"),
                    c.LastGet};
        });
}

QStringList HttpCliStatusHeadings() {
    return {QString(), QStringLiteral("Ip adresa"), QStringLiteral("čas dotazu"), QStringLiteral("stav"),
            QStringLiteral("HTTP Get")};
}

TStatusCellLook SttCellLook(const TStatusRow& row, int col) {
    TStatusCellLook look;
    // Columns 3 to 5 are the switches and 6 is the time; the size check covers rows shorter than
    // the full width.
    if (col >= 3 && col <= 6 && static_cast<size_t>(col) < row.size()) look.lit = readsOne(row[static_cast<size_t>(col)]);
    // The blank row an empty grid keeps has empty cells, not "0", so it does not fade. With
    // switches 0, 1, 0 the row keeps black text and only column 4 lights up.
    look.faded = row.size() > 5 && row[3] == "0" && row[4] == "0" && row[5] == "0";
    return look;
}

TStatusCellLook AonCellLook(const TStatusRow& row, int col) {
    (void)col;
    TStatusCellLook look;
    // Column 3 holds the text of AonCallCntText, so its "Off" and this comparison must stay the
    // same.
    look.faded = row.size() > 3 && row[3] == "Off";
    return look;
}

void DebugMinTicFromText(const AnsiString& text) {
    int v = 0;
    // Parsing goes through a local value, so a failed conversion cannot disturb the threshold in
    // use.
    if (AnTryStrToInt(text, v)) DebugMinTic = v;
}
