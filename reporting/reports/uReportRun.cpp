#include "reporting/reports/uReportRun.h"

#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uDayFilter.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportWriters.h"

#include <map>
#include <string>

int32_t FromToRepDayNdx = -1;
int32_t FromToRepShift = -1;

namespace {

using TWriter = void (*)();

const std::map<std::string, TWriter>& dayWriters() {
    static const std::map<std::string, TWriter> m{
        {"ReportBasic", ReportBasic_DayToXml},
        {"ReportShiftPlace", ReportShiftPlace_DayToXml},
        {"ReportByMinutes", ReportByMinutes_DayToXml},
        {"RepWPlaceBreakTotalSum", RepWPlaceBreakTotalSum_DayToXml},
        {"ReportByActivities", ReportByActivities_DayToXml},
        {"ReportByPlaceAndActiv", ReportByPlaceAndActiv_DayToXml},
        {"ReportBySummaryDetail", TvkTotSum_AddDay},
        {"ReportByIdentAndBreak", ReportByIdentAndBreak_DayToXml},
        {"ReportByIdentAndPlan", ReportByIdentAndPlan_DayToXml},
    };
    return m;
}

const std::map<std::string, TWriter>& endWriters() {
    static const std::map<std::string, TWriter> m{
        {"RepWPlaceBreakTotalSum", RepWPlaceBreakTotalSum_TotalToXml},
        {"ReportByActivities", ReportByActivities_TotalToXml},
        {"ReportByPlaceAndActiv", ReportByPlaceAndActiv_TotalToXml},
        {"ReportBySummaryDetail", ReportBySummaryDetail_ToXml},
        {"ReportByIdentAndBreak", ReportByIdentAndBreak_TotalToXml},
        {"ReportByIdentAndPlan", ReportByIdentAndPlan_TotalToXml},
    };
    return m;
}

void run(const std::map<std::string, TWriter>& writers, const AnsiString& type) {
    const auto it = writers.find(type);
    if (it != writers.end()) it->second();
}

bool shiftWise(const AnsiString& t) {
    return t == "ReportShiftPlace" || t == "ReportByIdentAndBreak" || t == "ReportByIdentAndPlan";
}

// The filter as the day loading sees it.
class TReportDayFilter final : public IDayFilter {
public:
    int DayListCount() override { return static_cast<int>(lstDayList1.Items.size()); }
    QString DayListSelected() override { return lstDayList1.Selected(); }
    void UpdateFiltrDateFile() override { ::UpdateFiltrDateFile(); }
    bool UpdateFiltrDateDB() override { return ::UpdateFiltrDateDB(); }
    void LoadDay1Tvk() override { ::LoadDay1Tvk(); }
    void ReadTvkTarvoIni() override { ::ReadTvkTarvoIni(); }
    void FtrSelectionApply() override { ::FtrSelectionApply(); }
    void LoadDay1Act() override { ::LoadDay1Act(); }
    void ReadActTarvoIni() override { ::ReadActTarvoIni(); }
    void ReportDayWrite(const AnsiString& type) override { ::ReportDayWrite(type); }
};

}  // namespace

void ReportDayWrite(const AnsiString& type) { run(dayWriters(), type); }
void ReportEndWrite(const AnsiString& type) { run(endWriters(), type); }

TReportStep ReportRunStep() {
    TReportStep step;
    if (FromToRepState > 0 && FromToRepDayNdx < lstDayListDo.ItemIndex) {
        FromToRepDayNdx = -1;
        FromToRepState = 0;
        ReportEndWrite(DaySet.ReportType);
        step.ended = true;
        return step;
    }
    if (FromToRepState != 1) return step;
    FromToRepState = 2;
    ReloadBitsPending |= ReloadBitReport;
    if (FromToRepDayNdx >= 0 && FromToRepDayNdx < lstDayList1.Items.size()) lstDayList1.ItemIndex = FromToRepDayNdx;
    if (shiftWise(DaySet.ReportType)) {
        FromToRepShift = FromToRepShift == 1 ? 2 : FromToRepShift == 2 ? 3 : 1;
        if (FromToRepShift == 3) --FromToRepDayNdx;
        static const TFtrSender rb[] = {TFtrSender::RbShift1, TFtrSender::RbShift2, TFtrSender::RbShift3};
        FtrRbTime = static_cast<TFtrTime>(FromToRepShift);
        FtrTimeChange(rb[FromToRepShift - 1]);
    } else {
        --FromToRepDayNdx;
    }
    step.progress = lstDayListOd.ItemIndex - FromToRepDayNdx + 1;
    return step;
}

void InstallReportDayFilter() {
    static TReportDayFilter filter;
    InstallDayFilter(&filter);
}
