/*
 * Holds the one replaceable filter object, with a do-nothing default until one is installed.
 */
#include "reporting/data/uDayFilter.h"

namespace {
IDayFilter* gFilter = nullptr;
}  // namespace

IDayFilter& DayFilter() {
    static IDayFilter none;
    return gFilter ? *gFilter : none;
}

void InstallDayFilter(IDayFilter* filter) { gFilter = filter; }
