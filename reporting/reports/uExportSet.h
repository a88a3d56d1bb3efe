#pragma once
// The report options (Tarvex.ini [Glob], edited by the report settings dialog): what the report
// writers and the report run read. The start-up reads them; the dialog, built with the reports,
// writes them.
#include "platform/AnsiCodec.h"

#include <cstdint>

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

// The report settings dialog refreshes its header controls after the two identifier keys were
// read (the dialog comes with the reports).
void ReportIdentHedCntSumProc();
void ReportIdentHedSumProc();
