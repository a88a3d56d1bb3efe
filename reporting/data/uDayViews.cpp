#include "reporting/data/uDayViews.h"

IDayViews* DayViews = nullptr;

IDayViews& Views() {
    static IDayViews none;
    return DayViews ? *DayViews : none;
}
