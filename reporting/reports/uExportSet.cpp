#include "reporting/reports/uExportSet.h"

int32_t ReportBroMaxLi = 500;
bool ReportNoteToo = false;
AnsiString ReportIdentHedSum;
AnsiString ReportIdentHedCntSum;
bool ReportIdentSumCol = true;
bool ReportParIndepWPlac = false;
bool ReportAddColIdAct = false;
bool ReportAddColParAct = false;
bool ReportAddLiActTypeErr = false;
bool ReportBasicAfterHours = true;
bool ReportByActAddDuration = false;

void ReportIdentHedCntSumProc() {}
void ReportIdentHedSumProc() {}
