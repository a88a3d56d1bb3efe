/*
 * Gathers the minutes in which a selected workplace has the same operator and product into rows
 * with length, working minutes and cycles. TModelView walks the minutes in time order, a role
 * function picks operator and product, and the fill functions extend a row or open one. Two entry
 * points match runs by name and adjacency, the third by run number with gaps allowed. Breaks and
 * parallel operators are added in a second pass that needs the finished rows. The results live in
 * global tables, which an entry point clears, fills and totals before calling the preview.
 */
#include "reporting/reports/uIdentTabs.h"

#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uKordelLoad.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uCurSelRep.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

std::vector<TIdentAndBreak> aIdentAndBreak;
TIdentAndBreak aIdentAndBreakSum;
// Both plan fills write this one table, so a later fill replaces the rows of the earlier one.
std::vector<TIdentAndPlan> aIdentAndPlan;
TIdentAndPlan aIdentAndPlanSum;

namespace {

// Service roles of an activity's settings.
constexpr int SrvOperator = 1, SrvProduct = 2, SrvDowntime = 3;
// Compared with S_ActTypCre, not with the service role; NamePairOf counts such an activity as a
// break, just like a downtime.
constexpr int CreNonProductive = 2;

// What a build reads of the day model, looked up once: the settings entry of every activity
// row (the last one of its name) and the selected workplaces.
class TModelView {
public:
    // Keeps a reference to p, so the parameters must outlive the view. The entries of setOf_ run
    // parallel to aAct_Eval, which must keep its rows and their order while the view is in use.
    explicit TModelView(const TIdentTabParams& p) : p_(p), selected_(p.SelPlaces.begin(), p.SelPlaces.end()) {
        setOf_.reserve(aAct_Eval.size());
        for (const TAct_eValDayRec& v : aAct_Eval)
            setOf_.push_back(LastByName(aAct_Set, &TAct_S_etDayRec::S_ActName, v.V_ActName));
        TryFiNameToDate(p.DayFiName, day_);
    }
    const TIdentTabParams& params() const { return p_; }
    TDateTime day() const { return day_; }
    bool validAct(int32_t i) const { return i >= 0 && static_cast<size_t>(i) < aAct_Eval.size(); }
    // The settings of activity row i; null when it has none.
    const TAct_S_etDayRec* set(int32_t i) const {
        // The index is not checked here; callers test it with validAct first.
        const int s = setOf_[static_cast<size_t>(i)];
        return s < 0 ? nullptr : &aAct_Set[static_cast<size_t>(s)];
    }
    int srv(int32_t i) const {
        const TAct_S_etDayRec* s = set(i);
        return s ? s->S_ActTypSrv : 0;
    }

    // Calls fn(h, m, workplace index, record) for every minute of the window and every selected
    // workplace of its hour, in hour, minute and array order.
    template <class Fn>
    void forEachMinute(Fn&& fn) const {
        // A window from -30 to 90 covers the hours -1 to 1. Limiting the hours to the existing
        // slots keeps aTvk_Hod from being indexed outside its range.
        const int hFirst = std::max(HodSlotFirst, floorDiv(p_.MinFrom)), hLast = std::min(HodSlotLast, floorDiv(p_.MinTo));
        for (int h = hFirst; h <= hLast; ++h) {
            const std::vector<TTvk_H_ourSumRec>& slot = aTvk_Hod[h];
            for (int m = 0; m < 60; ++m) {
                // Both ends belong to the window. Minute 30 of hour -1 is t = -30, half an hour
                // before midnight.
                const int t = 60 * h + m;
                if (t < p_.MinFrom || t > p_.MinTo) continue;
                for (size_t w = 0; w < slot.size(); ++w)
                    if (!slot[w].H_TvkName.empty() && selected_.count(slot[w].H_TvkName) != 0)
                        fn(h, m, static_cast<int>(w), slot[w]);
            }
        }
    }

private:
    // Rounds down for minutes before midnight: -30 gives -(89 / 60) = -1 and -61 gives -2. Plain
    // division would turn -30 into 0 and lose the hour before midnight.
    static int floorDiv(int t) { return t >= 0 ? t / 60 : -((-t + 59) / 60); }
    const TIdentTabParams& p_;
    std::unordered_set<AnsiString> selected_;
    std::vector<int> setOf_;
    TDateTime day_ = 0;
};

// The minute (h, m) comes right after the minute (hodL, minL).
bool Follows(int hodL, int minL, int h, int m) {
    // 9:58 to 9:59 passes the first test, 9:59 to 10:00 the second. Hours run on past the day, so
    // 23:59 to 24:00 follows as well.
    return (hodL == h && minL + 1 == m) || (m == 0 && hodL == h - 1 && minL == 59);
}

// Rows of a table by workplace name, in the order they were made: only rows of the same
// workplace can continue or take a minute.
class TRowsByPlace {
public:
    // Creates an empty list for a new workplace. Positions are kept rather than pointers, because
    // a row vector may move its elements as it grows.
    std::vector<int>& of(const AnsiString& tvk) { return rows_[tvk]; }

private:
    std::unordered_map<AnsiString, std::vector<int>> rows_;
};

// A new run from minute (h, m) of workplace record r.
void RunStart(TIdentRun& run, int ndx, int h, int m, const TTvk_H_ourSumRec& r, const TModelView& v) {
    run.Ndx = ndx;
    run.TvkName = r.H_TvkName;
    run.Date = v.day();
    run.HodDT = h;
    // Hour 25 becomes hour 1 of the next date, and hour -2 becomes 22 of the day before. HodS and
    // HodL below keep the running hour, so that Follows and the sums of 60 * hour + minute still
    // work across midnight.
    if (h >= 24) {
        run.Date += 1.0;
        run.HodDT = h - 24;
    } else if (h < 0) {
        run.Date -= 1.0;
        run.HodDT = h + 24;
    }
    run.HodS = run.HodL = h;
    run.MinS = run.MinL = m;
    run.Shift = HodToShiftNo(run.HodDT);
    run.CntWork = r.H_In2StatMin[static_cast<size_t>(m)] != 0 ? 1 : 0;
    // The opening minute counts too, so a run of a single minute has length 1.
    run.CntBegEnd = 1;
    const double cycles = r.H_In1CntMinR[static_cast<size_t>(m)];
    run.TvkCyclR = cycles > 0 ? cycles : 0.0;
}

// Minute m of workplace record r counted into a run.
void RunAdd(TIdentRun& run, int m, const TTvk_H_ourSumRec& r) {
    // Leaves HodL and MinL alone; NameRunsFill moves the end itself before calling.
    if (r.H_In2StatMin[static_cast<size_t>(m)] != 0) ++run.CntWork;
    ++run.CntBegEnd;
    const double cycles = r.H_In1CntMinR[static_cast<size_t>(m)];
    if (cycles > 0) run.TvkCyclR += cycles;
}

void RunAddToTotals(TIdentRun& sum, const TIdentRun& run) {
    sum.CntWork += run.CntWork;
    sum.CntBegEnd += run.CntBegEnd;
    sum.TvkCyclR += run.TvkCyclR;
}

// When a name is listed twice, the last column takes the counts and the earlier one stays at zero.
int LastPos(const std::vector<AnsiString>& names, const AnsiString& name) {
    for (int i = static_cast<int>(names.size()) - 1; i >= 0; --i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

// ---- Operator and product by name ----

// The pair of one workplace in one minute, and its break activities (at most two).
struct TNamePair {
    AnsiString Oper, Prod;
    AnsiString Break1, Break2;
    bool pair() const { return !Oper.empty() && !Prod.empty(); }
    void addBreak(const AnsiString& name) {
        // The sequence X, Y, X gives X and Y; the sequence X, Y, Z gives X and Z.
        if (Break1.empty())
            Break1 = name;
        else if (name != Break1)
            Break2 = name;  // a later different break replaces an earlier second one
    }
};

// The operator is the last operator activity of the minute's list and the product the last
// product activity. In concurrency mode the last two different activities pair instead, the
// smaller name as operator.
TNamePair NamePairOf(const TTvk_H_ourSumRec& r, int m, const TModelView& v) {
    // In concurrency mode the list A, B, C first pairs A with B, then A with C: the smaller name A
    // is kept as current and becomes the previous one when C arrives. Breaks are collected in both
    // modes.
    TNamePair pr;
    AnsiString previous, current;
    for (int32_t i : r.H_ActNameNdx[static_cast<size_t>(m)]) {
        if (!v.validAct(i)) continue;
        if (!current.empty() && current != previous) previous = current;
        current = aAct_Eval[static_cast<size_t>(i)].V_ActName;
        // An activity without settings can still become part of a concurrent pair, but it takes no
        // service role and is no break.
        if (const TAct_S_etDayRec* s = v.set(i)) {
            if (s->S_ActTypSrv == SrvOperator) pr.Oper = current;
            if (s->S_ActTypSrv == SrvProduct) pr.Prod = current;
            if (s->S_ActTypSrv == SrvDowntime) pr.addBreak(current);
            // An activity that meets both break conditions is still one break, since adding the
            // same name again changes nothing.
            if (s->S_ActTypCre == CreNonProductive) pr.addBreak(current);
        }
        if (v.params().Concurrent && !previous.empty() && !current.empty()) {
            // The exchange stays: the next entry compares against the smaller name.
            if (current > previous) std::swap(current, previous);
            pr.Oper = current;
            pr.Prod = previous;
        }
    }
    return pr;
}

// Runs by name: every minute of a pair either continues the row of that pair that ended the
// minute before or opens a new row. onRow(row index, h, workplace) runs after each.
template <class Row, class OnRow>
void NameRunsFill(std::vector<Row>& rows, const TModelView& v, AnsiString Row::*oper, AnsiString Row::*prod,
                  const Row& blank, OnRow&& onRow) {
    // Relies on forEachMinute going forward in time, because a row can be continued only from its
    // last minute.
    TRowsByPlace byPlace;
    v.forEachMinute([&](int h, int m, int w, const TTvk_H_ourSumRec& r) {
        const TNamePair pr = NamePairOf(r, m, v);
        // A minute without a full pair ends the run: a pair present from 8:00 to 8:10 and again
        // from 8:12 makes two rows.
        if (!pr.pair()) return;
        std::vector<int>& mine = byPlace.of(r.H_TvkName);
        bool continued = false;
        for (int k : mine) {
            Row& row = rows[static_cast<size_t>(k)];
            if (row.*oper != pr.Oper || row.*prod != pr.Prod || !Follows(row.HodL, row.MinL, h, m)) continue;
            row.HodL = h;
            row.MinL = m;
            RunAdd(row, m, r);
            onRow(k, h, w);
            continued = true;
        }
        if (continued) return;
        // The blank row brings the columns the caller has prepared, such as the zeroed break
        // counters.
        Row row = blank;
        RunStart(row, static_cast<int>(rows.size()) + 1, h, m, r, v);
        row.*oper = pr.Oper;
        row.*prod = pr.Prod;
        rows.push_back(std::move(row));
        mine.push_back(static_cast<int>(rows.size()) - 1);
        // The callback gets a position in rows, so the row must already be stored.
        onRow(static_cast<int>(rows.size()) - 1, h, w);
    });
}

// Where a break activity of a row was counted last, for its stretches.
struct TBreakLast {
    AnsiString Name;
    // Follows accepts this start value only for minute 0 of hour -30, so a first break minute
    // elsewhere opens a stretch.
    int Hod = -30, Min = -1;
};

// One minute (h, m) of break activity b inside a row. Every break counts into the row's break
// totals and its sum column; a count-and-sum column also counts its stretches.
void BreakMinuteAdd(TIdentAndBreak& row, std::vector<TBreakLast>& last, const AnsiString& b, int h, int m,
                    const TIdentTabParams& p) {
    // Minutes 9:05, 9:06 and 9:10 of one break add 2 to SumCnt and 3 to SumLen, and in a
    // count-and-sum column PSX gets "[9:5][9:10]". Two breaks in the same minute are counted
    // separately, so SumLen can exceed the row's length in minutes.
    auto it = std::find_if(last.begin(), last.end(), [&](const TBreakLast& l) { return l.Name == b; });
    if (it == last.end()) it = last.insert(last.end(), TBreakLast{b});
    // Must be asked before the last minute is overwritten; otherwise each minute would look like
    // the start of a new stretch.
    const bool goesOn = Follows(it->Hod, it->Min, h, m);
    it->Hod = h;
    it->Min = m;
    // A name that stands in both heading lists is counted in both columns.
    const int s = LastPos(p.HedSum, b), c = LastPos(p.HedCntSum, b);
    if (!goesOn) ++row.SumCnt;
    ++row.SumLen;
    if (s != -1) ++row.AddActLen[static_cast<size_t>(s)];
    if (c == -1) return;
    TAddActCntLen& col = row.AddActCntLen[static_cast<size_t>(c)];
    if (!goesOn) {
        ++col.Cnt;
        col.PSX += "[" + std::to_string(h) + ":" + std::to_string(m) + "]";
    }
    ++col.Len;
    col.HodL = h;
    col.MinL = m;
}

// Walks the same minutes again once the rows are complete, because the span of a row is taken from
// its final CntBegEnd.
void BreaksFill(const TModelView& v) {
    const TIdentTabParams& p = v.params();
    TRowsByPlace byPlace;
    for (size_t k = 0; k < aIdentAndBreak.size(); ++k) byPlace.of(aIdentAndBreak[k].TvkName).push_back(static_cast<int>(k));
    // One list per row, so a break that goes on into the next row opens a new stretch there.
    std::vector<std::vector<TBreakLast>> last(aIdentAndBreak.size());
    v.forEachMinute([&](int h, int m, int, const TTvk_H_ourSumRec& r) {
        const TNamePair pr = NamePairOf(r, m, v);
        if (pr.Break1.empty() || !pr.pair()) return;
        const int t = 60 * h + m;
        for (int k : byPlace.of(r.H_TvkName)) {
            TIdentAndBreak& row = aIdentAndBreak[static_cast<size_t>(k)];
            // Rows made by name have no gaps, so start plus length gives the end: 8:00 with 11
            // minutes covers t = 480 to 490.
            const int start = 60 * row.HodS + row.MinS;
            if (row.ActSrvName != pr.Oper || row.ActIdName != pr.Prod || t < start || t >= start + row.CntBegEnd) continue;
            BreakMinuteAdd(row, last[static_cast<size_t>(k)], pr.Break1, h, m, p);
            if (!pr.Break2.empty()) BreakMinuteAdd(row, last[static_cast<size_t>(k)], pr.Break2, h, m, p);
        }
    });
}

TIdentAndBreak BreakRowBlank(const TIdentTabParams& p) {
    TIdentAndBreak row;
    // One counter per heading, so the positions returned by LastPos fit. The same blank later
    // serves as the zeroed total.
    row.AddActLen.assign(p.HedSum.size(), 0);
    row.AddActCntLen.assign(p.HedCntSum.size(), TAddActCntLen{});
    return row;
}

TIdentAndPlan PlanSumBlank() {
    TIdentAndPlan sum;
    // The total is no run of its own, so its times are zeroed and its IDs set to -1.
    sum.Ndx = 0;
    sum.HodS = sum.MinS = sum.HodL = sum.MinL = sum.HodDT = sum.Shift = 0;
    sum.ActOperID = sum.ActIdentID = sum.ActTypeErr = -1;
    return sum;
}

void PlanTotals() {
    aIdentAndPlanSum = PlanSumBlank();
    for (const TIdentAndPlan& row : aIdentAndPlan) {
        RunAddToTotals(aIdentAndPlanSum, row);
        // Plans are joined without looking for duplicates, so a plan shared by two rows appears
        // twice in the total.
        aIdentAndPlanSum.Planx.insert(aIdentAndPlanSum.Planx.end(), row.Planx.begin(), row.Planx.end());
    }
}

// ---- Operator and product by run ----

// The runs of one workplace in one minute.
struct TRunRoles {
    AnsiString Oper, Prod, Other;
    // A run number of -1 means that none is known. The Found flags are separate, because an
    // activity can be present without a number.
    int32_t OperRun = -1, ProdRun = -1, OtherRun = -1;
    bool OperFound = false, ProdFound = false;
    // Counts run numbers and not names; the callers need two of them to work with a row.
    int known() const { return (OperRun != -1) + (ProdRun != -1) + (OtherRun != -1); }
};

// Pass 1 takes an activity without settings as the stand-in too and marks a missing product;
// the search for parallel operators takes only activities with settings.
enum class TRolePass { Rows, Parallel };

// A later activity of the same role overwrites an earlier one. Concurrency mode pairs the names
// anew: A, B, C ends with B and C, as first keeps the greater name. The run numbers stay those of
// the service roles.
TRunRoles RunRolesOf(const TTvk_H_ourSumRec& r, int m, const TModelView& v, TRolePass pass) {
    const TIdentTabParams& p = v.params();
    TRunRoles rr;
    AnsiString first, current;
    const std::vector<int32_t>& acts = r.H_ActNameNdx[static_cast<size_t>(m)];
    const std::vector<int32_t>& ids = r.H_ActID[static_cast<size_t>(m)];
    for (size_t k = 0; k < acts.size(); ++k) {
        const int32_t i = acts[k];
        if (!v.validAct(i)) continue;
        if (!current.empty() && first.empty()) first = current;
        current = aAct_Eval[static_cast<size_t>(i)].V_ActName;
        // The list of run numbers may be shorter than the list of activities; the surplus
        // activities get -1.
        const int32_t run = k < ids.size() ? ids[k] : -1;
        const TAct_S_etDayRec* s = v.set(i);
        const int srv = s ? s->S_ActTypSrv : 0;
        if (srv == SrvOperator) {
            rr.Oper = current, rr.OperRun = run, rr.OperFound = true;
        } else if (srv == SrvProduct) {
            rr.Prod = current, rr.ProdRun = run, rr.ProdFound = true;
        } else if (p.AddLiActTypeErr && (s || pass == TRolePass::Rows)) {
            rr.Other = current, rr.OtherRun = run;
        }
        if (p.Concurrent && !current.empty() && !first.empty()) {
            if (current > first) std::swap(current, first);
            rr.Oper = current;
            rr.Prod = first;
        }
    }
    if (pass == TRolePass::Rows && p.AddLiActTypeErr && rr.OperFound && !rr.ProdFound)
        rr.Prod = rr.Other.empty() ? AnsiString("!I?!I?!I?") : rr.Other + " !I?";
    return rr;
}

bool RunRowMatches(const TIdentAndPlan& row, const TRunRoles& rr) {
    return (row.ActOperID == rr.OperRun || (row.ActTypeErr == 1 && row.ActOperID == rr.OtherRun)) &&
           (row.ActIdentID == rr.ProdRun || (row.ActTypeErr == 2 && row.ActIdentID == rr.OtherRun));
}

void PlanRunRowNew(TIdentAndPlan& row, const TRunRoles& rr) {
    if (rr.OperRun != -1 && rr.ProdRun != -1) {
        row.ActOperName = rr.Oper, row.ActOperID = rr.OperRun;
        row.ActIdentName = rr.Prod, row.ActIdentID = rr.ProdRun;
        row.ActTypeErr = 0;
    } else if (rr.OperRun == -1) {
        row.ActOperName = rr.Other, row.ActOperID = rr.OtherRun;
        row.ActIdentName = rr.Prod, row.ActIdentID = rr.ProdRun;
        row.ActTypeErr = 1;
    } else {
        row.ActOperName = rr.Oper, row.ActOperID = rr.OperRun;
        row.ActIdentName = rr.Other, row.ActIdentID = rr.OtherRun;
        row.ActTypeErr = 2;
    }
}

void PlanRunRowsFill(const TModelView& v, TRowsByPlace& byPlace) {
    v.forEachMinute([&](int h, int m, int w, const TTvk_H_ourSumRec& r) {
        const TRunRoles rr = RunRolesOf(r, m, v, TRolePass::Rows);
        if (rr.known() < 2) return;
        std::vector<int>& mine = byPlace.of(r.H_TvkName);
        bool matched = false;
        for (int k : mine) {
            TIdentAndPlan& row = aIdentAndPlan[static_cast<size_t>(k)];
            if (!RunRowMatches(row, rr)) continue;
            // A row that was opened without a product name takes it from a later minute.
            if (row.ActIdentName.empty() && !rr.Prod.empty()) row.ActIdentName = rr.Prod;
            RunAdd(row, m, r);
            PlanFromHourNotes(h, w, k);
            matched = true;
        }
        if (matched) return;
        TIdentAndPlan row;
        RunStart(row, static_cast<int>(aIdentAndPlan.size()) + 1, h, m, r, v);
        PlanRunRowNew(row, rr);
        aIdentAndPlan.push_back(std::move(row));
        mine.push_back(static_cast<int>(aIdentAndPlan.size()) - 1);
        // The row is stored first, as PlanFromHourNotes finds it by its position in the table.
        PlanFromHourNotes(h, w, mine.back());
    });
}

// The runs of operator `oper` on the other workplaces of hour h in minute m, into the row.
void ParallelRunsAdd(TIdentAndPlan& row, const AnsiString& oper, int h, int m, int self, const TModelView& v) {
    // Looks at all workplaces of the hour, selected or not. The parameter self is a position in
    // this same hour's array, so it must come from the walk over hour h.
    const std::vector<TTvk_H_ourSumRec>& slot = aTvk_Hod[h];
    for (size_t w = 0; w < slot.size(); ++w) {
        if (static_cast<int>(w) == self) continue;
        const std::vector<int32_t>& acts = slot[w].H_ActNameNdx[static_cast<size_t>(m)];
        const std::vector<int32_t>& ids = slot[w].H_ActID[static_cast<size_t>(m)];
        for (size_t k = 0; k < acts.size(); ++k) {
            const int32_t i = acts[k];
            if (!v.validAct(i) || v.srv(i) != SrvOperator || aAct_Eval[static_cast<size_t>(i)].V_ActName != oper) continue;
            const int32_t run = k < ids.size() ? ids[k] : -1;
            // The row's own run may also appear on another workplace and is not parallel to
            // itself. Other runs are listed once.
            if (run == row.ActOperID) continue;
            if (std::find(row.ParOperID.begin(), row.ParOperID.end(), run) == row.ParOperID.end())
                row.ParOperID.push_back(run);
        }
    }
}

// Needs the rows and the byPlace lists that PlanRunRowsFill has made. It adds run numbers to the
// rows and leaves their minute and cycle counts alone.
void PlanParallelFill(const TModelView& v, TRowsByPlace& byPlace) {
    v.forEachMinute([&](int h, int m, int w, const TTvk_H_ourSumRec& r) {
        const TRunRoles rr = RunRolesOf(r, m, v, TRolePass::Parallel);
        if (rr.known() < 2) return;
        for (int k : byPlace.of(r.H_TvkName)) {
            TIdentAndPlan& row = aIdentAndPlan[static_cast<size_t>(k)];
            if (!RunRowMatches(row, rr)) continue;
            ParallelRunsAdd(row, row.ActTypeErr == 1 ? rr.Other : rr.Oper, h, m, w, v);
        }
    });
}

}  // namespace

// The order matters: rows first, then the breaks inside them, then the totals that add up both,
// and the preview last.
void IdentBreakTabFill(const TIdentTabParams& p) {
    aIdentAndBreak.clear();
    const TModelView v(p);
    const TIdentAndBreak blank = BreakRowBlank(p);
    NameRunsFill(aIdentAndBreak, v, &TIdentAndBreak::ActSrvName, &TIdentAndBreak::ActIdName, blank,
                 [](int, int, int) {});
    BreaksFill(v);
    aIdentAndBreakSum = blank;
    aIdentAndBreakSum.HodS = aIdentAndBreakSum.MinS = aIdentAndBreakSum.HodL = aIdentAndBreakSum.MinL = 0;
    aIdentAndBreakSum.Shift = 0;
    for (const TIdentAndBreak& row : aIdentAndBreak) {
        TIdentAndBreak& sum = aIdentAndBreakSum;
        RunAddToTotals(sum, row);
        sum.SumCnt += row.SumCnt;
        sum.SumLen += row.SumLen;
        // The rows were copied from the same blank, so their columns match those of the total in
        // number.
        for (size_t s = 0; s < sum.AddActLen.size(); ++s) sum.AddActLen[s] += row.AddActLen[s];
        // The stretch texts in PSX are not carried into the total.
        for (size_t c = 0; c < sum.AddActCntLen.size(); ++c) {
            sum.AddActCntLen[c].Cnt += row.AddActCntLen[c].Cnt;
            sum.AddActCntLen[c].Len += row.AddActCntLen[c].Len;
        }
    }
    IdentBreakTabToPreview(p);
}

// The callback runs for continued minutes too, so a run that crosses into another hour picks up
// the plans from that hour's notes as well.
void IdentPlanTabFill(const TIdentTabParams& p) {
    aIdentAndPlan.clear();
    const TModelView v(p);
    NameRunsFill(aIdentAndPlan, v, &TIdentAndPlan::ActOperName, &TIdentAndPlan::ActIdentName, TIdentAndPlan{},
                 [](int row, int h, int w) { PlanFromHourNotes(h, w, row); });
    PlanTotals();
    IdentPlanTabToPreview();
}

// The first pass fills byPlace and the second uses it again to find the rows of a workplace, so
// both must get the same object.
void IdentPlanParTabFill(const TIdentTabParams& p) {
    aIdentAndPlan.clear();
    const TModelView v(p);
    TRowsByPlace byPlace;
    PlanRunRowsFill(v, byPlace);
    PlanParallelFill(v, byPlace);
    PlanTotals();
    IdentPlanTabToPreview();
}

// Notes belong to an hour and not to a minute, so a row gets the plans of the whole hour even if
// it covers a few minutes of it. Repeated calls for the same hour add nothing new, because known
// plans are skipped.
void PlanFromHourNotes(int hour, int workplace, int row) {
    if (NoteAsPlanPreArr.empty() || !THodSlots::valid(hour) || row < 0 || static_cast<size_t>(row) >= aIdentAndPlan.size())
        return;
    const std::vector<TTvk_H_ourSumRec>& slot = aTvk_Hod[hour];
    if (workplace < 0 || static_cast<size_t>(workplace) >= slot.size()) return;
    std::vector<AnsiString>& plans = aIdentAndPlan[static_cast<size_t>(row)].Planx;
    for (const TNoteList& note : slot[static_cast<size_t>(workplace)].H_NoteList) {
        if (note.N_Txt.empty()) continue;
        const AnsiString* prefix = nullptr;
        // The last fitting prefix wins. With "P" listed before "P:", the note "P:12" gives "12"
        // when prefixes are removed; in the reverse order it gives ":12".
        for (const AnsiString& pre : NoteAsPlanPreArr)
            if (note.N_Txt.compare(0, pre.size(), pre) == 0) prefix = &pre;
        if (!prefix) continue;
        AnsiString plan = NotePreDeleteToReport ? note.N_Txt.substr(prefix->size()) : note.N_Txt;
        // A note that is nothing but its prefix leaves no plan once the prefix is removed.
        if (plan.empty()) continue;
        if (std::find(plans.begin(), plans.end(), plan) == plans.end()) plans.push_back(std::move(plan));
    }
}
