#pragma once
// The activity runs of a range of days as the collector's day logs hold them: which activity ran
// on which workplace from when to when. The day files Log<YYMMDD>.tvkd of the data folder are
// read block by block (whole lines only, so a file the collector is appending to is read up to
// its last whole line); the activity records (type 2, subtype 0F) become events, and each
// "Begin" is paired with the "End"s that follow it, across the days of the range.
#include "common/uSumArrGlob.h"

#include <QString>

#include <functional>
#include <vector>

// folder: the data folder, ending with '/'. dateFrom, dateTo: whole days, both included (no file
// is read when dateFrom is later). progress gets the share of the current file read, in percent
// (0 at the end); stopped, asked after each block, ends the current file. The events of the read
// stay in aBarActEvent. Missing files are skipped; nothing is reported. Always true.
bool TvkdFile_To_ActToTvkArr(const QString& folder, const std::function<void(int)>& progress,
                             const std::function<bool()>& stopped, TDateTime dateFrom, TDateTime dateTo,
                             TActToTvkArr& runs);

// ---- The page "Seznam událostí" ----
// The begin date of "Začátku tohoto týdne": now stepped back by whole days to a Monday (the
// time of day stays); "Začátku minulého týdne" is 7 days earlier; "Začátku tohoto měsíce": back
// to the first day of the month.
TDateTime StartOfThisWeek(TDateTime now);
TDateTime StartOfLastWeek(TDateTime now);
TDateTime StartOfThisMonth(TDateTime now);

// One row of the grid: workplace, activity, begin and end as "yyyy-mm-dd hh:nn:ss" (a run that
// has not ended shows no end).
struct TActRunRow {
    QString Tvk, Act, Begin, End;
};
// The runs of the data folder for the dates from dateFrom to dateTo (date parts only), in the
// order the reader returns them.
std::vector<TActRunRow> ActRunRows(const QString& dataFolder, TDateTime dateFrom, TDateTime dateTo,
                                   const std::function<void(int)>& progress = {},
                                   const std::function<bool()>& stopped = {});
