#pragma once
// The activity runs of a range of days as the collector's day logs hold them: which activity ran
// on which workplace from when to when. The day files Log<YYMMDD>.tvkd of the data folder are
// read block by block (whole lines only, so a file the collector is appending to is read up to
// its last whole line); the activity records (type 2, subtype 0F) become events, and each
// "Begin" is paired with the "End"s that follow it, across the days of the range.
#include "common/uSumArrGlob.h"

#include <QString>

#include <functional>

// folder: the data folder, ending with '/'. dateFrom, dateTo: whole days, both included (no file
// is read when dateFrom is later). progress gets the share of the current file read, in percent
// (0 at the end); stopped, asked after each block, ends the current file. The events of the read
// stay in aBarActEvent. Missing files are skipped; nothing is reported. Always true.
bool TvkdFile_To_ActToTvkArr(const QString& folder, const std::function<void(int)>& progress,
                             const std::function<bool()>& stopped, TDateTime dateFrom, TDateTime dateTo,
                             TActToTvkArr& runs);
