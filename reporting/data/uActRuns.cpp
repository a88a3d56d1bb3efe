/*
 * Works out which activities ran at each workplace in each minute and stores that in the hour
 * records of aTvk_Hod. ActRunsAndMarks() leads: it collects the runs in aActToTvk, gives each
 * activity name a row in aAct_Eval, prepares the activity settings, has ActMinuteMarks() write the
 * marks and finally evaluates. The marks are indices into aAct_Eval, so after the marking its rows
 * may be reset in place but not removed or reordered.
 */
#include "reporting/data/uActRuns.h"

#include "common/uLogFiles.h"
#include "platform/Clock.h"
#include "reporting/data/uDayArr.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Rows are only appended, so indices taken earlier stay valid; a name that already has a row is
// left alone.
void addRow(const AnsiString& name) {
    if (LastByName(aAct_Eval, &TAct_eValDayRec::V_ActName, name) >= 0) return;
    TAct_eValDayRec v;
    v.V_ActName = name;
    v.V_NewToAutoOn = true;
    ActEvalRecInit(v);
    aAct_Eval.push_back(std::move(v));
}

// Takes the first match where LastByName() takes the last; the two agree as long as a name has one
// row.
int firstRowOf(const AnsiString& name) {
    for (size_t i = 0; i < aAct_Eval.size(); ++i)
        if (aAct_Eval[i].V_ActName == name) return static_cast<int>(i);
    return -1;
}

// The two lists of a minute run in parallel, an id at the position of its row. A row already there
// is skipped together with its id: (3, 40) followed by (3, 41) leaves row 3 with id 40.
void mark(TTvk_H_ourSumRec& r, size_t m, int32_t row, int32_t id) {
    auto& rows = r.H_ActNameNdx.edit(m);
    if (std::find(rows.begin(), rows.end(), row) != rows.end()) return;
    rows.push_back(row);
    r.H_ActID.edit(m).push_back(id);
}

}  // namespace

void ActMinuteMarks() {
    // The runs of each workplace, so that a record looks only at its own.
    std::unordered_map<AnsiString, std::vector<const TActToTvkRec*>> byTvk;
    // The pointers lead into aActToTvk, which must not grow or shrink while byTvk is in use.
    for (const TActToTvkRec& c : aActToTvk) byTvk[c.C_TvkName].push_back(&c);
    // Taken once, so that all open runs are measured against the same moment.
    const TDateTime now = Now();
    for (int h = HodSlotFirst; h <= HodSlotLast; ++h) {
        TDateTime day = 0;
        // Slots below 0 belong to the day before and those above 23 to the day after: -1 is hour
        // 23 of the previous day, 25 is hour 1 of the next. day starts at 0, and a value below 1
        // skips the slot.
        TryFiNameToDate(DayRangeFiName[DayRangeOf(h < 0 ? -1 : h > 23 ? 1 : 0)], day);
        if (day < 1) continue;
        const int hour = h < 0 ? h + 24 : h > 23 ? h - 24 : h;
        const TDateTime hourStart = day + EncodeTime(hour, 0, 0, 0);
        auto& slot = aTvk_Hod[h];
        for (size_t ri = 0; ri < slot.size(); ++ri) {
            auto runs = byTvk.find(slot[ri].H_TvkName);
            if (runs == byTvk.end()) continue;
            for (const TActToTvkRec* c : runs->second) {
                // Pass 0 marks the run's own activity, pass 1 the one in C_MarkActName, if there
                // is one. The second has the same start, may have its own end in C_MarkEnd, and
                // keeps the id -1.
                for (int k = 0; k < 2; ++k) {
                    TDateTime end = c->C_EndTime;
                    int row = -1, id = -1;
                    if (k == 0) {
                        row = firstRowOf(c->C_ActName);
                        id = c->C_ActID;
                    } else if (!c->C_MarkActName.empty()) {
                        row = LastByName(aAct_Eval, &TAct_eValDayRec::V_ActName, c->C_MarkActName);
                        if (c->C_MarkEnd != -1.0) end = c->C_MarkEnd;
                    }
                    if (row < 0) continue;
                    if (end < 0) {
                        // An open run lasts up to now, until its activity's time-out has passed.
                        const int s = LastByName(aAct_Set, &TAct_S_etDayRec::S_ActName, c->C_ActName);
                        if (s >= 0) {
                            const int tout = aAct_Set[static_cast<size_t>(s)].S_EndTOut;
                            // The time-out is in hours and TDateTime in days, hence the division;
                            // 0 means no limit. A run begun at 6:00 with a time-out of 8 has its
                            // limit at 14:00: at 13:00 it ends now, at 15:00 end becomes -1 and
                            // the run leaves no marks.
                            const TDateTime limit = tout != 0 ? c->C_BegTime + tout / 24.0 : MaxDateTime;
                            end = now < limit ? now : -1.0;
                        }
                    }
                    // A cheap test that skips hours the run does not touch; the exact decision is
                    // made for each minute below. A run from 7:59:30 to 8:10:30 marks minutes 0 to
                    // 10 of hour 8.
                    if (!(c->C_BegTime <= hourStart + 1.0 / 24.0 && end >= hourStart)) continue;
                    for (int m = 0; m < 60; ++m) {
                        const TDateTime t = day + EncodeTime(hour, m, 0, 0);
                        if (!(c->C_BegTime <= t && t <= end)) continue;
                        mark(slot[ri], static_cast<size_t>(m), row, id);
                        // Entry 60 of an hour is the same instant as minute 0 of the next, so the
                        // mark goes there too. The record is looked up by name because the
                        // workplace may stand at another position in that slot, or be absent.
                        if (m == 0 && h > HodSlotFirst) {
                            const int prev = LastByName(aTvk_Hod[h - 1], &TTvk_H_ourSumRec::H_TvkName, slot[ri].H_TvkName);
                            if (prev >= 0) mark(aTvk_Hod[h - 1][static_cast<size_t>(prev)], 60, row, id);
                        }
                    }
                }
            }
        }
    }
}

void ActRunsAndMarks(const TAct_Events& events, const TPeriodWindow& w, int nowMinOfDay) {
    ActRunsFromEvents(events, aActToTvk, true);
    for (const TAct_M_MinSttRec& m : aAct_MStt) {
        // Runs added in this loop are found as well, so several records with one M_ActID add a
        // single run, started at the first one's M_FirstTime.
        const bool known = std::any_of(aActToTvk.begin(), aActToTvk.end(),
                                       [&](const TActToTvkRec& c) { return c.C_ActID == m.M_ActID; });
        if (known) continue;
        TActToTvkRec c;
        c.C_ActID = m.M_ActID;
        c.C_ActName = m.M_ActName;
        c.C_TvkName = m.M_TvkName;
        c.C_BegTime = m.M_FirstTime;
        aActToTvk.push_back(std::move(c));
    }
    // The rows must exist before ActMinuteMarks(), which passes over a run whose name has none.
    for (size_t i = 0; i < aActToTvk.size(); ++i) {
        addRow(aActToTvk[i].C_ActName);
        if (!aActToTvk[i].C_MarkActName.empty()) addRow(aActToTvk[i].C_MarkActName);
    }
    // Done before the marking, which reads the time-outs from aAct_Set.
    if (DaySet.CliMonReadFiDB) ReadActGlob_KordelDB();
    else ActSetDayBuild();
    ActMinuteMarks();
    // Clears the values but keeps the number and order of the rows, on which the marks just
    // written depend.
    for (TAct_eValDayRec& v : aAct_Eval) {
        ActEvalRecInit(v);
        v.V_FirstTime = v.V_LastTime = v.V_In3AlarmTime = THodMin{};
        v.V_TvkName.clear();
    }
    EvalActivities(w, nowMinOfDay);
}
