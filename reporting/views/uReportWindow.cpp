/*
 * Keeps the installed report window and charts; while none is installed, callers get a shared
 * default object whose methods do nothing or return an error text.
 */
#include "reporting/views/uReportWindow.h"

namespace {
IReportWindow* gReportWindow = nullptr;
IReportCharts* gReportCharts = nullptr;
}

IReportWindow& ReportWindow() {
    static IReportWindow none;
    return gReportWindow ? *gReportWindow : none;
}
void InstallReportWindow(IReportWindow* window) { gReportWindow = window; }

IReportCharts& ReportCharts() {
    static IReportCharts none;
    return gReportCharts ? *gReportCharts : none;
}
void InstallReportCharts(IReportCharts* charts) { gReportCharts = charts; }
