#pragma once
// The finished report as a CSV file for a spreadsheet: the report's document (the per-minute
// report's pages one after the other) through the report type's CSV stylesheet, written in
// windows-1250 with CR LF line ends, every value in double quotes with a quote inside doubled.
#include "platform/AnsiCodec.h"

#include <QString>

#include <functional>

// The CSV stylesheet of a report type as the report options and the language give it now;
// empty for a value that names no report type.
QString CsvStylesheetText(const AnsiString& reportType);

// Exports the current report of DaySet.ReportType to path. The folder is created when missing;
// the old file is deleted first, so a failed export leaves no file that looks current. False,
// with an alert, when the folder cannot be made, the old file cannot be deleted, the stylesheet
// cannot be written or the transform fails; false without one when there is no report document.
// pageDone hears each page of the per-minute report before it is exported.
bool ExportReportToCsv(const QString& path, const std::function<void(int page)>& pageDone = {});
