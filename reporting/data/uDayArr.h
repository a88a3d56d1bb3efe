#pragma once
// The hour slots of the day model from one day at a time: from a local day file or, in
// database mode, from the rows of table `log` of that date. Every parsed record goes through
// CsvRecToDayArr, which holds what each record type does to the hour records, the bar-code
// lists, the notes and the activity starts; today's records also feed the on-line state. Also
// the scan of day files for activity bar codes and the two builders of the activity settings.
#include "reporting/data/uDayViews.h"
#include "reporting/data/uSumArrMon.h"

#include <QString>

// The hour range of a day offset: 0 the day before, 1 the selected day, 2 the day after.
int DayRangeOf(int dayOffset);
// The hours by which the records of a day at that offset are shifted: -24, 0 or 24.
int DayHourShift(int dayOffset);

// Reads folder + fileName into the hour range of dayOffset (see CsvLineToRecLi), collecting
// its activity bar codes into events. The selected day's range is always read again; a
// neighbouring day only when it is another file than its range holds or DayFiForceReload is
// set, else its slots go back to what its last read left there. True when the file was read to its end or up to the user's break; false for an empty
// name, a file already in its range, a missing file (its range is emptied and marked not
// loaded) or one that cannot be opened.
bool DayFiToArr(const QString& folder, const QString& fileName, int dayOffset, TAct_Events& events);
// The same from the rows of table `log` of the date in the file name, through dmDbAdoGlob.
// Connection and query failures go to the alerts.
bool AdoDb_To_HodTvkMinActEvArr(const QString& fileName, int dayOffset, TAct_Events& events);
// One record into the model; fileDate is the date of the file (0 when its name holds none).
void CsvRecToDayArr(const QString& fileName, const TCsvRecLi& rec, TAct_Events& events, TDateTime fileDate);

// Activity events of the day files of the days first..last in folder into aBarActEvent, and the
// runs they make (a "Begin" opens one; an "End" closes all open runs of its activity and
// workplace).
bool ActBeginEndScan(const QString& folder, ILoadProgress& progress, TDateTime first, TDateTime last,
                     TActToTvkArr& runs);

// Activity settings aAct_Set for the rows of aAct_Eval: from the configuration copy (after it
// was present at start-up or fetched anew) or from the newest rows of table `cfg`.
void ActSetDayBuild();
void ReadActGlob_KordelDB();
