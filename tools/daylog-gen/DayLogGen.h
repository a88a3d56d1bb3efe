#pragma once
// Deterministic day logs in the collector's format, for the tests and benchmarks of the
// reporting program: the same options and seed give the same bytes.
//
// Every minute of the chosen hours, every workplace writes the state of its working input 2
// and `inputsPerMinute` per-minute counts of input 1 (pieces); it changes input 2 now and then
// (with the input-change record at a random second), raises input-3 alarms, runs activities
// from "Begin" to "End" (some with a "Mark" of a second activity, with the collector's
// activity-settings record after the "Begin" and an activity-running record every minute), gets
// notes and connection errors. Each workplace logs its settings record first. Names hold
// windows-1250 letters; empty values are written as the collector writes them ("-!-"), and
// some input-3 counts are absent. What was written is summed in TDayLogTruth, so that a test
// can compare what it reads back.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace daylog {

struct TGenOptions {
    uint64_t seed = 1;
    int workplaces = 5;
    int firstHour = 0, lastHour = 23;  // hours of the day that carry records
    double inputsPerMinute = 1.0;      // input-1 count records per workplace and minute (a fraction: sometimes)
    bool activities = true;            // Begin / Mark / End runs, activity settings and running records
    bool notes = true;
    bool connErrors = true;
    bool alarms = true;
    bool header = true;                // the header lines at the start (a file cut from the middle has none)
    // Operator, product and break runs by bar code (IdentActivities) in place of the random
    // activities: each workplace runs at most one operator, one product and one break at a time.
    bool identRuns = false;
};

// Sums of what one workplace's records say.
struct TWorkplaceTruth {
    AnsiString name;
    AnsiString group;              // as written ("-!-" for none)
    double pieces = 0;             // input-1 counts
    int in2OnMinutes = 0;          // minutes whose input-2 state record says on
    int dataMinutes = 0;           // minutes with an input record
    int errorMinutes = 0;          // minutes with a connection error (and no data after it)
    int alarms = 0;                // input-3 alarm counts (absent counts left out)
    int alarmMinutes = 0;          // minutes with an alarm count above 0 (the alarm state)
    int barCodes = 0;              // activity bar-code records
    int notes = 0;
    int firstMinute = -1;          // minute of the day of its first record
    std::vector<double> piecesPerHour = std::vector<double>(24, 0.0);
    std::vector<int> in2OnPerHour = std::vector<int>(24, 0);
    std::vector<int> alarmsPerHour = std::vector<int>(24, 0);
    std::vector<int> alarmMinutesPerHour = std::vector<int>(24, 0);
};

// One uninterrupted run of one operator with one product on a workplace, as the minutes of
// the day model show it: a minute belongs to the run when both activities run in it.
struct TIdentRunTruth {
    AnsiString workplace, oper, prod;
    int firstMinute = 0;  // minute of the day
    int minutes = 0;
    std::map<AnsiString, int> breakMinutes;    // per break activity, minutes inside the run
    std::map<AnsiString, int> breakStretches;  // per break activity, stretches inside the run
};

struct TDayLogTruth {
    std::vector<TWorkplaceTruth> workplaces;
    std::map<AnsiString, int> runsPerActivity;  // runs begun ("Begin") per activity
    int marks = 0;                              // "Mark" records
    int64_t lines = 0;                          // record lines (no header lines)
    int64_t absentAlarmCounts = 0;              // input-3 alarm records with the count "-!-"
    // With identRuns: the runs in the order they begin (minute, then workplace order).
    std::vector<TIdentRunTruth> identRuns;
};

// The activities of identRuns with the roles a configuration gives them: service role 1
// operator, 2 product, 3 downtime; production role 2 non-productive.
struct TIdentActivity {
    AnsiString name;
    int srv = 0, cre = 0;
};
const std::vector<TIdentActivity>& IdentActivities();

// The windows-1250 name of workplace i and of activity k.
AnsiString WorkplaceName(int i);
AnsiString ActivityName(int k);

// The whole day as text (header lines first when asked).
AnsiString GenerateDayLog(const TGenOptions& opt, TDayLogTruth* truth = nullptr);
// Written to a file in pieces, so that large days need little memory; false when it cannot be
// written. The file's size in bytes goes to *size.
bool WriteDayLog(const QString& path, const TGenOptions& opt, TDayLogTruth* truth = nullptr, int64_t* size = nullptr);
// inputsPerMinute for a day of about targetBytes with the other options as given.
double InputsPerMinuteFor(int64_t targetBytes, TGenOptions opt);

}  // namespace daylog
