#pragma once
// The writers of the nine report types: the day writers append the day the loading has just
// put into the day model to the open report of their type; the totals writers end a run over
// several days. Filled by the report issues; until then they write nothing.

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

// Totals writers.
void RepWPlaceBreakTotalSum_TotalToXml();
void ReportByActivities_TotalToXml();
void ReportByPlaceAndActiv_TotalToXml();
void ReportBySummaryDetail_ToXml();
void ReportByIdentAndBreak_TotalToXml();
void ReportByIdentAndPlan_TotalToXml();
