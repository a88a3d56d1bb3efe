#include "reporting/reports/uReportWriters.h"

void ReportBasic_DayToXml() {}
void ReportShiftPlace_DayToXml() {}
void ReportByMinutes_DayToXml() {}
void RepWPlaceBreakTotalSum_DayToXml() {}
void ReportByActivities_DayToXml() {}
void ReportByPlaceAndActiv_DayToXml() {}
void TvkTotSum_AddDay() {}
void ReportByIdentAndBreak_DayToXml() {}
void ReportByIdentAndPlan_DayToXml() {}

void RepWPlaceBreakTotalSum_TotalToXml() {}
void ReportByActivities_TotalToXml() {}
void ReportByPlaceAndActiv_TotalToXml() {}
void ReportBySummaryDetail_ToXml() {}
void ReportByIdentAndBreak_TotalToXml() {}
void ReportByIdentAndPlan_TotalToXml() {}
