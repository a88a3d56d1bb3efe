/*
 * Keeps the installed window object, or a silent default without one.
 */
#include "reporting/data/uDayViews.h"

namespace {
IDayViews* gViews = nullptr;
}  // namespace

IDayViews& DayViews() {
    static IDayViews none;
    return gViews ? *gViews : none;
}

void InstallDayViews(IDayViews* views) { gViews = views; }
