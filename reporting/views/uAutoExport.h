#pragma once
// The end of every report run and the export after it: the finished report is shown; after the
// daily automatic run, or a test export of the e-mail settings, the report is also exported to
// its CSV file and its chart drawn into a picture, which the automatic run mails and the test
// export opens for the user. Main thread only.
#include "platform/DateTime.h"

#include <QString>

// What the export shows beyond the main window: the countdown dialog's progress line, the
// e-mail settings dialog, and files opened for the user. Without an installed object nothing
// is shown and nothing opened.
class IAutoExportViews {
public:
    virtual ~IAutoExportViews() = default;
    // The countdown dialog's progress line (lbl6).
    virtual void AutoStartLine(const QString& text) { (void)text; }
    // The automatic run's export ended: the dialog's close box back, the dialog in front.
    virtual void AutoStartExportEnded() {}
    // The e-mail settings dialog: shown, a line added to its result memo, brought to the front.
    virtual bool EmlSetVisible() { return false; }
    virtual void EmlSetMemoAdd(const QString& line) { (void)line; }
    virtual void EmlSetToFront() {}
    // Opens a file in the desktop's program for it; an error text, empty when it was started.
    virtual QString OpenFile(const QString& path) {
        (void)path;
        return QStringLiteral("nelze otevřít");
    }
};
IAutoExportViews& AutoExportViews();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallAutoExportViews(IAutoExportViews* views);

// A test export of the e-mail settings dialog, waiting for the end of its report run, with the
// dialog's three inputs as they stood when it was asked for. The first report run that ends
// takes it.
struct TTestExport {
    bool Pending = false;  // TestExportRun
    QString CsvPath, PicturePath, Template;
};
extern TTestExport EmlTestExport;
// The e-mail settings dialog's test of the automatic start is running (TestAutoExpRun).
extern bool EmlTestAutoExpRun;

// A progress or error line of the export: during the automatic run the countdown dialog's line
// and an alert, otherwise a line of the e-mail settings dialog's memo.
void AutoExpInfoAdd(const QString& text);

// Message $0408 of the main window: a report run went through all its days. The report is shown
// and the export menu item enabled; an automatic run or a pending test export go on with the
// export.
void MsgAutoExport();
// The export of the shown report: CSV, chart picture, then the mail or the opened files.
void AutoExportAfterReport();

// The day the scheduled automatic export last started, kept in Tarvex.ini [Eml] AutoExpLastDay
// ("yyyy-mm-dd"), so that neither a restart nor a late tick makes a second run that day.
bool AutoExpRanOn(TDateTime day);
void AutoExpRanSet(TDateTime day);
