#pragma once
// The Ident tables behind report types 8 and 9: who ran which product on which workplace, for
// how long, how much break fell into it, which plan numbers were noted and who ran two
// workplaces at once. Each builder walks the loaded day model (reporting/data) minute by minute
// over a window of minutes and rebuilds its global table; the report writers and the preview
// read the table until the next build. Main thread only, like the day model.
//
// Times: a model hour h runs from -24 to 47 (-24..-1 the day before the selected day, 24..47
// the day after) and minute t = 60 * h + m counts from 00:00 of the selected day.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>

#include <cstdint>
#include <vector>

// What a build takes from the filter, the report options and the preview window. The report
// run and the preview fill it from their own state.
struct TIdentTabParams {
    // First and last minute of the window (both included); the report run passes each shift.
    int32_t MinFrom = 0, MinTo = 1439;
    // The workplaces selected in the filter (value "1" in its workplace list).
    std::vector<AnsiString> SelPlaces;
    // The activities of the break columns: sums only (ReportIdentHedSum), counts and sums
    // (ReportIdentHedCntSum), parsed, in the order written in the options.
    std::vector<AnsiString> HedSum, HedCntSum;
    // The day log being loaded ("Log" + YYMMDD + ...): the date of the rows.
    QString DayFiName;
    // The preview is shown with "souběhy 2 a více" checked: a row pairs any two activities that
    // run together instead of an operator with a product.
    bool Concurrent = false;
    // ReportAddLiActTypeErr: rows where the operator or the product is missing and another
    // activity stands in (the activity-run table only).
    bool AddLiActTypeErr = false;
};

// What both tables keep of one run.
struct TIdentRun {
    TDateTime Date = 0;  // day of the run start
    int32_t HodDT = 0;   // hour of day (0..23) of the run start
    int32_t Ndx = 0;     // position of the row, from 1
    int32_t HodS = 0, MinS = 0;  // model hour and minute of the run start
    int32_t HodL = 0, MinL = 0;  // model hour and minute last counted (by-name tables)
    int32_t Shift = -1;          // shift of the run start; -1 outside all shifts
    AnsiString TvkName;
    double TvkCyclR = 0.0;  // cycles of the run
    TDateTime DTend = 0;    // kept 0
    int32_t CntWork = 0;    // minutes with the work input on
    int32_t CntBegEnd = 0;  // all minutes of the run
};

// One count-and-sum break column of a row.
struct TAddActCntLen {
    int32_t HodL = -30, MinL = -1;  // last minute counted
    int32_t Cnt = 0;                // break stretches
    int32_t Len = 0;                // break minutes
    AnsiString PSX;                 // "[h:m]" of each stretch start, for tracing only
};

// One row of the break table: an uninterrupted run of one operator with one product.
struct TIdentAndBreak : TIdentRun {
    AnsiString ActSrvName;  // operator activity
    AnsiString ActIdName;   // product activity
    int32_t TvkCyclIx = 0;
    int32_t SumCnt = 0;  // break stretches of every break activity
    int32_t SumLen = 0;  // break minutes of every break activity
    int32_t ProstojHodL = 0, ProstojMinL = 0;
    std::vector<TAddActCntLen> AddActCntLen;  // one per name of HedCntSum
    std::vector<int32_t> AddActLen;           // one per name of HedSum: break minutes
};

// One row of the plan table.
struct TIdentAndPlan : TIdentRun {
    AnsiString ActOperName;
    int32_t ActOperID = 0;
    AnsiString ActIdentName;
    int32_t ActIdentID = 0;
    // 0 operator and product; 1 no operator, another activity stands in for it; 2 no product,
    // another activity stands in for it.
    int32_t ActTypeErr = 0;
    std::vector<AnsiString> Planx;    // plan numbers in the order found, each once
    std::vector<int32_t> ParOperID;   // runs of the same operator on other workplaces, each once
};

extern std::vector<TIdentAndBreak> aIdentAndBreak;
extern TIdentAndBreak aIdentAndBreakSum;  // totals of the rows
extern std::vector<TIdentAndPlan> aIdentAndPlan;
extern TIdentAndPlan aIdentAndPlanSum;    // totals; its Planx holds the plan numbers of all rows

// Report type 8: rows by operator and product name, a new row after every interruption; the
// break activities (service role downtime or a non-productive activity) that run inside a row
// are counted into its totals and its columns.
void IdentBreakTabFill(const TIdentTabParams& p);
// Report type 9 without the search for parallel operators: the same rows with plan numbers.
void IdentPlanTabFill(const TIdentTabParams& p);
// Report type 9 with the search for parallel operators: one row per operator run and product
// run on a workplace however often it pauses, with the runs of the same operator on other
// workplaces at the same time.
void IdentPlanParTabFill(const TIdentTabParams& p);

// Adds to row `row` of aIdentAndPlan the plan numbers of the notes of workplace record
// `workplace` of model hour `hour`: notes that begin with a plan prefix (the last matching one
// of NoteAsPlanPreArr), without it when NotePreDeleteToReport is on.
void PlanFromHourNotes(int hour, int workplace, int row);
