#pragma once
// The end of a report run and the automatic export with its e-mail. The export and e-mail after
// an automatic run are filled with the automatic export.
#include <QString>

// Message $0408 of the main window: a report run went through all its days. The report is shown
// and the export menu item enabled; an automatic export then goes on with the export.
void MsgAutoExport();
// What an automatic or test export does once its report is written; nothing yet.
void AutoExportAfterReport(const QString& reportPath);
