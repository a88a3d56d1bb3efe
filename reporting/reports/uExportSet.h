#pragma once
// The report options (Tarvex.ini [Glob], edited by the report settings dialog): what the report
// writers and the report run read. The start-up reads them; the dialog, built with the reports,
// writes them.
#include "platform/AnsiCodec.h"

#include <QString>

#include <cstdint>
#include <vector>

extern int32_t ReportBroMaxLi;       // lines per page of the paged report view (500)
extern bool ReportNoteToo;           // the notes are exported too
extern AnsiString ReportIdentHedSum;     // activities with sum columns only (identifier reports)
extern AnsiString ReportIdentHedCntSum;  // activities with count and sum columns
extern bool ReportIdentSumCol;       // the column with the total of idle times (1)
extern bool ReportParIndepWPlac;     // look for concurrent operation of several workplaces
extern bool ReportAddColIdAct;       // a column with the ID of the operation-type activity
extern bool ReportAddColParAct;      // a column with the ID of the concurrent operation
extern bool ReportAddLiActTypeErr;   // faulty and incomplete records in the report
extern bool ReportBasicAfterHours;   // the basic report by hours (1)
extern bool ReportByActAddDuration;  // a column with the durations of activities

// The two comma lists parsed into activity names (blanks around a name dropped, empty parts
// skipped, order and duplicates kept); the start-up and the dialog call these.
extern std::vector<AnsiString> aIdentHedSum, aIdentHedCntSum;
void ReportIdentHedCntSumProc();
void ReportIdentHedSumProc();
std::vector<AnsiString> ParseNameList(const AnsiString& text);

// The nine report types: Tarvex.ini value, the caption of its radio button, and its files in the
// report folder (the per-minute report's in its subfolder "ReportByMinutes", its document there
// being numbered pages). The basic report by hours has files of its own (ReportTypeFiles).
struct TReportTypeInfo {
    const char* Value;
    const char* Caption;  // UTF-8
    const char* Stylesheet;
    const char* Document;
    const char* CsvStylesheet;
    int PassesPerDay;  // 3 for the shift-wise types: one load per shift
};
extern const TReportTypeInfo kReportTypes[9];
// 0..8; -1 for a value that names no type.
int ReportTypeIndex(const AnsiString& type);
// The files of a type as the current options choose them (ReportBasicAfterHours for the basic
// report); all empty for a value that names no type.
struct TReportFiles {
    QString Stylesheet, Document, CsvStylesheet;
};
TReportFiles ReportTypeFiles(const AnsiString& type);
// The page of special options for a type: 1 none, 2 per minute, 3 Ident with breaks, 4 Ident
// with plans, 5 basic, 6 activities.
int ReportOptionsPage(const AnsiString& type);
// The report's columns as the dialog's preview lists them, and its note (empty for none).
QString ReportColumnsPreview(const AnsiString& type);
QString ReportColumnsNote(const AnsiString& type);

// The dialog's option controls.
struct TReportOptions {
    QString BroMaxLi = "500";
    bool NoteToo = false;
    QString IdentHedSum, IdentHedCntSum;
    bool IdentSumCol = true, ParIndepWPlac = false, AddColIdAct = false, AddColParAct = false;
    bool AddLiActTypeErr = false, BasicAfterHours = true, ByActAddDuration = false;
};
TReportOptions ReportOptionsNow();
// "Uložit": the globals and DaySet.ReportType take the dialog's values (a line count that is
// no number keeps the old one) and Tarvex.ini [Glob] gets them; false, after an error box, when
// the file could not be written (the globals keep the new values).
bool ReportOptionsSave(const AnsiString& type, const TReportOptions& o);
