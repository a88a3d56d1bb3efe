#include "reporting/views/uAutoExport.h"

#include "reporting/reports/uReportRun.h"
#include "reporting/views/uMainMonitor.h"

#include <QString>

void MsgAutoExport() {
    const QString path = ReportRunFinish();
    MainWindow().ReportShow(path);
    if (AutoExpRunning) AutoExportAfterReport(path);
}

void AutoExportAfterReport(const QString& reportPath) { (void)reportPath; }
