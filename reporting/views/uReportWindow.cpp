#include "reporting/views/uReportWindow.h"

namespace {
IReportWindow* gReportWindow = nullptr;
}

IReportWindow& ReportWindow() {
    static IReportWindow none;
    return gReportWindow ? *gReportWindow : none;
}
void InstallReportWindow(IReportWindow* window) { gReportWindow = window; }
