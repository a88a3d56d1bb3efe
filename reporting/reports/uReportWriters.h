#pragma once
// The writers of the nine report types: the day writers append the day the loading has just
// put into the day model to the report document of their type in the report folder (CfgDirLo);
// the totals writers end a run over several days. A document that cannot be read or saved
// throws EReportXml (uReportXml.h) out of the writer.
#include "platform/AnsiCodec.h"

#include <QString>

#include <cstdint>

class TReportDoc;
struct TTvk_E_valDayRec;

// Day writers.
void ReportBasic_DayToXml();
void ReportShiftPlace_DayToXml();
void ReportByMinutes_DayToXml();
void RepWPlaceBreakTotalSum_DayToXml();
void ReportByActivities_DayToXml();
void ReportByPlaceAndActiv_DayToXml();
void TvkTotSum_AddDay();
void ReportByIdentAndBreak_DayToXml();
void ReportByIdentAndPlan_DayToXml();

// Adds a workplace's figures of the loaded day to the period's totals (aTvk_Tot, the entry of
// its name, appended when new); figures below zero are left out.
void TvkTotSum_Add(const TTvk_E_valDayRec& e);

// The basic report's elements of the loaded day in an open document (its day writer opens the
// document before and saves it after).
void ReportBasic_DayInto(TReportDoc& doc);

// Totals writers.
void RepWPlaceBreakTotalSum_TotalToXml();
void ReportByActivities_TotalToXml();
void ReportByPlaceAndActiv_TotalToXml();
void ReportBySummaryDetail_ToXml();
void ReportByIdentAndBreak_TotalToXml();
void ReportByIdentAndPlan_TotalToXml();

// ---- Stylesheets ----

// The stylesheet of a report type under the current options and language; empty for a type
// that has none generated here.
AnsiString ReportStylesheetText(const AnsiString& type);
// Its file (in the per-minute report's subfolder for that type).
QString ReportStylesheetPath(const AnsiString& type);
// Writes it when the file is missing or holds another text (options or language changed since);
// false when the type has none or the file could not be written.
bool ReportStylesheetWrite(const AnsiString& type);
// The summary-detail report's page: a fixed text, whatever the options and language.
AnsiString ReportBySummaryDetail_XslText();

// ---- The paged per-minute report ----

// Its subfolder of the report folder: CfgDirLo + "ReportByMinutes/".
QString ReportByMinutesDir();
// Minute rows written in the whole run, rows on the page being filled, pages saved; the main
// window's page display reads them after the run.
extern int32_t TotalReportCnt, PageReportCntLi, PageBrowserCnt;
// The start of a per-minute run: the counters 0, the pages of the last run deleted (the
// stylesheets stay), the subfolder made when missing.
void ReportByMinutes_RunStart();
// The file of page n (from 1): "000001.xml" ... in the subfolder.
QString ReportByMinutesPagePath(int n);
