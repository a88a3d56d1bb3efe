/*
 * Loads the selected day, and a neighbouring one when the view is shifted by FtrHourOfs, into the
 * hour slots aTvk_Hod and derives from them everything the day views show. LoadDay drives the
 * steps in a fixed order: read, prepare minutes, build the rows of real workplaces, carry settings
 * forward, evaluate virtual workplaces, colour the hours, then filters, activities and an optional
 * report. The helpers share aTvk_Hod, aTvk_Set and aTvk_Eval and find their records by name, so
 * each relies on what earlier steps have put there. TPeriodWindow gives the range of hour slots
 * that most of them work on.
 */
#include "reporting/data/uLoadDay.h"

#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "reporting/data/uActRuns.h"
#include "reporting/data/uDayArr.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uDayFilter.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uWebGlob.h"

#include <QFileInfo>

#include <array>

namespace {

constexpr int kColWidth = 65;  // the hour grid's default column width

// Reads one day into the range of the offset, from the table or the day files.
void readDay(const QString& name, int dayOffset, TAct_Events& events) {
    if (DaySet.CliMonReadFiDB) AdoDb_To_HodTvkMinActEvArr(name, dayOffset, events);
    else DayFiToArr(LogDataDir, name, dayOffset, events);
}

// The neighbouring day's file: ".tvkd", else ".csv" when only that exists.
QString neighbourName(TDateTime date) {
    const QString base = "Log" + QString::fromLatin1(FormatDateTime("yymmdd", date).c_str());
    return QFileInfo::exists(LogDataDir + base + ".tvkd") ? base + ".tvkd" : base + ".csv";
}

// Every workplace met in the window hours gets a settings entry.
void settingsForNewWorkplaces(const TPeriodWindow& w) {
    for (int h = w.HodFirst; h <= w.HodLast; ++h)
        for (const TTvk_H_ourSumRec& r : aTvk_Hod[h])
            if (TvkSetNdx(r.H_TvkName) < 0) aTvk_Set.push_back(DefaultTvkSettings(r.H_TvkName));
}

TTvk_E_valDayRec newRow(const AnsiString& name) {
    TTvk_E_valDayRec e;
    e.E_TvkName = name;
    return e;
}

// Index of the last row with this name in aTvk_Eval, negative when there is none. The index stays
// valid while rows are appended, whereas a reference to a row may not.
int lastRow(const AnsiString& name) { return LastByName(aTvk_Eval, &TTvk_E_valDayRec::E_TvkName, name); }

// The evaluation rows of the real workplaces (and the rows of virtual workplaces fed from them)
// with the work-state rules and the window sums of every record. Records of virtual workplaces
// left from an earlier load get their sums with the virtual rows.
void buildRows(const TPeriodWindow& w) {
    aTvk_Eval.clear();
    for (int h = w.HodFirst; h <= w.HodLast; ++h) {
        for (TTvk_H_ourSumRec& r : aTvk_Hod[h]) {
            // Virtual records have no input of their own to evaluate here.
            if (r.H_Virtual) continue;
            // The row is created at the first hour in which the workplace appears and takes its
            // group from that hour; E_Note is completed for the later hours by rowFlags.
            if (lastRow(r.H_TvkName) < 0) {
                TTvk_E_valDayRec e = newRow(r.H_TvkName);
                e.E_GroupName = r.H_GroupName;
                e.E_Note = !r.H_NoteList.empty();
                aTvk_Eval.push_back(std::move(e));
            }
            // Searches all settings for virtual workplaces that name this one as their first
            // source. One real workplace may feed several, and the lastRow test gives each of them
            // a single row however many hours are visited.
            for (const TTvk_S_etDayRec& s : aTvk_Set) {
                // A virtual workplace is one of its own to the user restriction, whatever feeds it.
                if (s.S_IfVirtThenRealA != r.H_TvkName || lastRow(s.S_TvkName) >= 0 || !TvkNameAllowed(s.S_TvkName))
                    continue;
                TTvk_E_valDayRec e = newRow(s.S_TvkName);
                e.E_IfVirtThenRealA = s.S_IfVirtThenRealA;
                e.E_IfVirtThenRealB = s.S_IfVirtThenRealB;
                e.E_VirtFuncCnt = s.S_VirtFuncCnt;
                e.E_VirtFuncStt = s.S_VirtFuncStt;
                aTvk_Eval.push_back(std::move(e));
            }
            // The hours are visited in ascending order, and the rules work on the settings record
            // that LoadDay reset just before, so state kept there passes from one hour to the
            // next.
            const int s = TvkSetNdx(r.H_TvkName);
            if (s >= 0) EvalInputRules(r, h, aTvk_Set[static_cast<size_t>(s)]);
            // The row is looked up again because the virtual rows may have been appended behind
            // it; it is sure to exist, as it was added above if it was missing.
            EvalWorkplaceSums(r, h, aTvk_Eval[static_cast<size_t>(lastRow(r.H_TvkName))], w);
        }
    }
}

// Inside each loaded day a workplace stays in every later hour, with the settings of its last
// settings record; nothing is carried from one day into the next.
void carrySettingsForward() {
    struct Carry {
        AnsiString name, group, ip;
        int32_t port;
        bool isVirtual;
        int32_t colorSw;
        bool minOrCycl;
        std::array<int32_t, 4> wrShiftNo, shift100perc;
        int32_t shiftRedPerc;
    };
    // The slots hold three ranges of 24 hours, one for each day that can be loaded; ranges not
    // loaded are skipped.
    for (int range = 0; range < 3; ++range) {
        if (!DayRangeLoaded[range]) continue;
        const int first = HodSlotFirst + 24 * range;
        // Stops at the 23rd hour of the range, because each step writes into h + 1: the last write
        // goes to the day's 24th slot and never into the next day.
        for (int h = first; h < first + 23; ++h) {
            for (size_t i = 0; i < aTvk_Hod[h].size(); ++i) {
                const TTvk_H_ourSumRec& r = aTvk_Hod[h][i];
                const Carry c{r.H_TvkName,   r.H_GroupName, r.H_IpAdresa,  r.H_EthPort,      r.H_Virtual,
                              r.H_ColorSw,   r.H_MinOrCycl, r.H_WrShiftNo, r.H_Shift100perc, r.H_ShiftRedPerc};
                // Called before the virtual test, so records of virtual workplaces take this step
                // as well; only the copying of settings below is limited to real ones.
                const int j = TvkHodRecNdx(h + 1, c.name, c.group, c.ip, c.port, c.isVirtual);
                if (j < 0 || c.isVirtual) continue;
                TTvk_H_ourSumRec& next = aTvk_Hod[h + 1][static_cast<size_t>(j)];
                // -1 marks an hour without a settings record of its own. Since the hours run
                // upwards, settings logged at hour 6 reach 7, 8 and so on, until an hour with its
                // own record takes over.
                if (next.H_ColorSw != -1) continue;
                next.H_ColorSw = c.colorSw;
                next.H_MinOrCycl = c.minOrCycl;
                next.H_WrShiftNo = c.wrShiftNo;
                next.H_ShiftRedPerc = c.shiftRedPerc;
                next.H_Shift100perc = c.shift100perc;
            }
        }
    }
}

// The day log's addresses and settings records into the workplace settings; later hours win.
void settingsFromDayLog(const TPeriodWindow& w) {
    for (int h = w.HodFirst; h <= w.HodLast; ++h) {
        for (const TTvk_H_ourSumRec& r : aTvk_Hod[h]) {
            const int si = TvkSetNdx(r.H_TvkName);
            if (si < 0) continue;
            TTvk_S_etDayRec& s = aTvk_Set[static_cast<size_t>(si)];
            if (!r.H_IpAdresa.empty()) s.S_IpAdresa = r.H_IpAdresa;
            if (r.H_EthPort != -1) s.S_EthPortx = r.H_EthPort;
            // Virtual workplaces are left out because their colour and targets come from the
            // configuration file, not from the day log.
            if (r.H_ColorSw != -1 && !r.H_Virtual) {
                s.S_ColorSw = r.H_ColorSw;
                s.S_MinOrCyclx = r.H_MinOrCycl;
                s.S_WrShiftNo = r.H_WrShiftNo;
                s.S_ShiftRedPerc = r.H_ShiftRedPerc;
                s.S_Shift100perc = r.H_Shift100perc;
            }
        }
    }
}

// Column i stands for hour FtrHourOfs + i. Columns start from the default width and are stretched
// when they would not fill the grid: with 100 for the fixed column, 10 hours and a grid of 1000,
// 750 is too narrow, so each gets (1000 - 100) / 10 = 90.
void hourGridColumns() {
    IDayViews& v = DayViews();
    const int fix = DaySet.FixColWidthUsed;
    // An end inside an hour counts that hour as begun: 870 minutes give 14 + 1 = 15, while 840
    // give exactly 14.
    const int lastWithEnd = FtrMinTo / 60 + (FtrMinTo % 60 > 0 ? 1 : 0);
    int count = 0;
    for (int i = 0; i < 24; ++i)
        if (FtrMinFrom / 60 <= FtrHourOfs + i && FtrHourOfs + i <= lastWithEnd) ++count;
    const int gridWidth = v.HourGridWidth();
    const int total = fix + kColWidth * count;
    // The test for count > 0 also guards the division when the filter leaves no hour.
    const int width = (total < gridWidth && count > 0) ? (gridWidth - fix) / count : kColWidth;
    // The list has 25 entries whatever the filter, the fixed column and 24 hours; an hour outside
    // the filter gets width 0 instead of being left out, so column numbers do not shift.
    std::vector<int> widths{fix};
    for (int i = 0; i < 24; ++i)
        widths.push_back(FtrMinFrom / 60 <= FtrHourOfs + i && FtrHourOfs + i <= FtrMinTo / 60 ? width : 0);
    v.HourGridColumns(widths);
}

// Flags are only ever switched on here: one hour with an activity, a note or a matching external
// row is enough for the whole row. They start afresh at each load because buildRows makes new
// rows.
void rowFlags(const TPeriodWindow& w, bool activityView) {
    for (int h = w.HodFirst; h <= w.HodLast; ++h) {
        for (const TTvk_H_ourSumRec& r : aTvk_Hod[h]) {
            const int ri = lastRow(r.H_TvkName);
            if (ri < 0) continue;
            TTvk_E_valDayRec& e = aTvk_Eval[static_cast<size_t>(ri)];
            if (DaySet.ActToMain) {
                bool any = false;
                // With the activity view open the 60 minutes are searched for an activity,
                // stopping at the first; otherwise the bar list of the hour decides.
                if (activityView) {
                    for (size_t m = 0; m < 60 && !any; ++m) any = !r.H_ActNameNdx[m].empty();
                } else {
                    any = !r.H_ActBarList.empty();
                }
                if (any) e.E_ActToMain = true;
            }
            if (!r.H_NoteList.empty()) e.E_Note = true;
            if (DaySet.ExtDbToTvgCliSw)
                for (const TExtDbRec& x : aExtDbTab)
                    if (x.UseOn && x.Pracoviste == e.E_TvkName) e.E_DbToMain = true;
        }
    }
}

void debugLine(const char* text) {
    if (ShowDebugToo.load()) AddDebugEvents(FormatDateTime("hh:nn:ss", Now(), vFmtISO) + text + "\r");
}

}  // namespace

// Accepts exactly the names listed; any other text, an empty one included, gives false, and
// LoadDay then writes no report.
bool IsReportType(const AnsiString& t) {
    for (const char* k : {"ReportBasic", "ReportShiftPlace", "ReportByMinutes", "RepWPlaceBreakTotalSum",
                          "ReportByActivities", "ReportByPlaceAndActiv", "ReportBySummaryDetail", "ReportByIdentAndBreak",
                          "ReportByIdentAndPlan"})
        if (t == k) return true;
    return false;
}

void LoadDay() {
    IDayViews& v = DayViews();
    IDayFilter& f = DayFilter();
    // The activity view always needs a fresh read, so the flag is raised here and taken back once
    // the reads are done.
    if (ActViewShown) DayFiForceReload = true;
    if (f.DayListCount() <= 0) return;
    v.BreakButtonShow(true);
    v.FileProgress().Position(0);
    SelDayFiName = f.DayListSelected();
    // While the guard is on, a repeated request for the file it already knows ends here without
    // loading. Another file is loaded and becomes the guarded one, with a new time limit of 30000
    // ms, that is 30 s.
    if (StartLoadGuard) {
        if (SelDayFiName == StartLoadGuardFile) {
            v.BreakButtonShow(false);
            return;
        }
        StartLoadGuardFile = SelDayFiName;
        StartLoadGuardUntil = Now() + 30000.0 * OneMillisecond;
    }
    // Existence matters only when reading from files, as a day in the database has none. Leaving
    // here keeps the previously loaded day in place.
    if (!DaySet.CliMonReadFiDB && !QFileInfo::exists(LogDataDir + SelDayFiName)) {
        v.BreakButtonShow(false);
        return;
    }
    v.BusyCursor(true);
    // The windows may repaint while the load reports its progress: their indexes over the model
    // are dropped now and once more when the model is complete.
    DayModelChanged();
    try {
        int nowHour, nowMin, s, ms;
        DecodeTime(Now(), nowHour, nowMin, s, ms);
        debugLine(" Start procedure LoadDay");

        TAct_Events dayEvents, neighbourEvents;
        aBarActSet.clear();
        readDay(SelDayFiName, 0, dayEvents);
        TDateTime day = 0;
        // A neighbour is read only for a shifted view, and only if the file name yields a date to
        // count from: a negative offset takes the day before, a positive one the day after.
        if (FtrHourOfs != 0 && TryFiNameToDate(SelDayFiName, day)) {
            if (FtrHourOfs < 0) {
                PrevDayFiName = neighbourName(day - 1.0);
                readDay(PrevDayFiName, FtrHourOfs, neighbourEvents);
            } else {
                NextDayFiName = neighbourName(day + 1.0);
                readDay(NextDayFiName, FtrHourOfs, neighbourEvents);
            }
        }
        // Cleared only after the reads, so an exception in one of them leaves the request for a
        // full reload standing.
        DayFiForceReload = false;
        v.BreakButtonShow(false);

        // Covers all slots and not just the window, and comes first because the sums and colours
        // below build on the prepared minutes.
        for (int h = HodSlotFirst; h <= HodSlotLast; ++h)
            for (TTvk_H_ourSumRec& r : aTvk_Hod[h]) EvalMinutePrep(r);
        const TPeriodWindow w = TPeriodWindow::Current();
        // Must precede buildRows, which applies the input rules only to workplaces that have a
        // settings entry.
        settingsForNewWorkplaces(w);
        // The work-state fields live in the settings and outlast a load; without this reset the
        // first hour would start from the state the previous load ended with.
        for (TTvk_S_etDayRec& s : aTvk_Set) {
            s.S_In12WorkLaStt = false;
            s.S_In12WorkHodMinOn = 5000;
        }
        buildRows(w);
        f.LoadDay1Tvk();
        // Has to run before settingsFromDayLog: with a window starting at hour 10, settings logged
        // at hour 6 are found only because they were carried into the later hours.
        carrySettingsForward();
        settingsFromDayLog(w);
        f.ReadTvkTarvoIni();
        // Virtual workplaces come after the real ones, whose hours they are derived from, and
        // their hours come before the rows that total them.
        EvalVirtualHours(w);
        EvalVirtualRows(w);
        for (int h = HodSlotFirst; h <= HodSlotLast; ++h)
            for (TTvk_H_ourSumRec& r : aTvk_Hod[h]) EvalHourColour(r, h);
        hourGridColumns();
        f.FtrSelectionApply();

        const bool activityView = v.ActivityViewVisible();
        if (activityView) {
            TAct_Events merged;
            // The events are joined in order of time: with a negative offset the neighbour is the
            // earlier day and goes first, with a positive one it goes last.
            const TAct_Events& firstPart = FtrHourOfs < 0 ? neighbourEvents : dayEvents;
            const TAct_Events& secondPart = FtrHourOfs < 0 ? dayEvents : neighbourEvents;
            merged.reserve(firstPart.size() + secondPart.size());
            merged.insert(merged.end(), firstPart.begin(), firstPart.end());
            merged.insert(merged.end(), secondPart.begin(), secondPart.end());
            // The present time is passed as minutes of the day, so 14:05 becomes 845.
            ActRunsAndMarks(merged, w, nowHour * 60 + nowMin);
            f.LoadDay1Act();
            f.ReadActTarvoIni();
            // Applied a second time because the activity lists were filled only after the first
            // call.
            f.FtrSelectionApply();
            v.ActivityGridsRefresh();
            // Only sets the due time, one second ahead; nothing is written at this point.
            if (DaySet.WebJsonToFile) WebJsonDueTime = Now() + 1000.0 * OneMillisecond;
        }
        rowFlags(w, activityView);
        v.HourSumGridsSize();
        // A load asked for by a run that has since ended or been stopped writes nothing and
        // does not wake the run again.
        if ((ReloadBitsActive & ReloadBitReport) && FromToRepState != 0) {
            // An end on the following day is folded back to minutes of that day: 1800 becomes 360
            // and 1440 becomes 0, while 1200 stays.
            RepMinTo = FtrMinTo >= 1440 ? FtrMinTo - 1440 : FtrMinTo;
            if (IsReportType(DaySet.ReportType)) f.ReportDayWrite(DaySet.ReportType);
            // Set even when the type is unknown and nothing was written, so that the waiting run
            // goes on in that case too.
            FromToRepState = 1;
        }
        debugLine(" End procedure LoadDay");
    } catch (...) {
        // Any exception ends up here as one general alert. Steps already done are not undone, and
        // the lines below still run, so the views drop their indexes and the busy cursor goes away
        // after a failed load as well.
        AddStrToAlerts("Any LoadDay error");
    }
    DayModelChanged();
    v.FileProgress().Position(0);
    v.BusyCursor(false);
}
