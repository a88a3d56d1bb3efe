#pragma once
// Generated day files for the report writers' tests and the filter's workplace selection as
// Tarvex.ini keeps it.
#include "DayLogGen.h"
#include "platform/IniFile.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

#include <algorithm>
#include <initializer_list>

namespace reptest {

// A generated day of three workplaces in the data folder, the filter's day lists refilled.
inline bool generatedDay(const char* name, uint64_t seed, daylog::TDayLogTruth& truth, int firstHour = 0,
                         int lastHour = 23) {
    daylog::TGenOptions o;
    o.seed = seed;
    o.workplaces = 3;
    o.firstHour = firstHour, o.lastHour = lastHour;
    const bool ok = daylog::WriteDayLog(LogDataDir + name, o, &truth);
    UpdateFiltrDateFile();
    return ok;
}

// Only these of the three workplaces ticked in the filter (item mode).
inline void selectOnly(std::initializer_list<int> workplaces) {
    plat::IniFile ini(CfgDirLo + "Tarvex.ini");
    ini.WriteString("Glob", "SelPlaceMode", "1");
    for (int i = 0; i < 3; ++i) {
        const bool on = std::find(workplaces.begin(), workplaces.end(), i) != workplaces.end();
        ini.WriteString("SelectedPlace", daylog::WorkplaceName(i), on ? "1" : "0");
    }
}

}  // namespace reptest
