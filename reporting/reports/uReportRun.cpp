#include "reporting/reports/uReportRun.h"

#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uDayFilter.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "common/uTvgGlob.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportWriters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <map>
#include <string>

int32_t FromToRepDayNdx = -1;
int32_t FromToRepShift = -1;
QStringList FromToRepDays;
int32_t FromToRepToNdx = -1;
TReportBars ReportBars;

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
    if (it == writers.end()) return;
    // A writer that cannot open or save its document must not leave the run waiting for a
    // writer call that never comes.
    try {
        it->second();
    } catch (const std::exception& e) {
        AddWStrToAlerts(QString::fromUtf8("Sestava : ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        AddWStrToAlerts(QString::fromUtf8("Sestava : chyba zápisu"));
    }
}

IReportRunViews* views_ = nullptr;
TStylesheetWriter stylesheetWriter_;  // empty: ReportStylesheetWrite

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

IReportRunViews& ReportRunViews() {
    static IReportRunViews none;
    return views_ ? *views_ : none;
}
void InstallReportRunViews(IReportRunViews* views) { views_ = views; }
void InstallReportStylesheetWriter(TStylesheetWriter writer) { stylesheetWriter_ = std::move(writer); }

namespace {

bool startWas_ = false;  // the start button before the run, given back when it ends

void startButton(bool enabled) {
    FtrDayTexts.StartEnabled = enabled;
    FilterViews().FilterShow();
}

// The type's document goes, so the first writer call of the run starts it anew; the per-minute
// report's pages go with it, its stylesheets stay.
void prepareFiles(const AnsiString& type, const TReportFiles& files) {
    TotalReportCnt = PageReportCntLi = PageBrowserCnt = 0;
    if (type == "ReportByMinutes") ReportByMinutes_RunStart();
    // A stylesheet that cannot be written leaves the document shown without it; the run goes on.
    try {
        if (stylesheetWriter_)
            stylesheetWriter_(type);
        else
            ReportStylesheetWrite(type);
    } catch (...) {
    }
    QFile::remove(CfgDirLo + files.Document);
}

}  // namespace

bool FiltrExecProc() {
    const AnsiString type = DaySet.ReportType;
    const TReportFiles files = ReportTypeFiles(type);
    if (files.Document.isEmpty() || lstDayListOd.ItemIndex < 0 || lstDayListDo.ItemIndex < 0) return false;
    aTvk_Tot.clear();
    aAct_Tot.clear();
    if (FromToRepState == 0) startWas_ = FtrDayTexts.StartEnabled;
    startButton(false);
    FilterViews().DayModeOne();
    Ftr_Change = true;
    // The run's own step asks for each day's load once it has chosen the day; a load asked for
    // here would write whatever day is selected now when the first day of the range is missing.
    IReportRunViews& v = ReportRunViews();
    v.ReportHostSelect();
    prepareFiles(type, files);
    FromToRepShift = type == "ReportShiftPlace" ? 0 : -1;
    FromToRepDays = lstDayListOd.Items;
    FromToRepToNdx = lstDayListDo.ItemIndex;
    FromToRepDayNdx = lstDayListOd.ItemIndex;
    FromToRepState = 1;
    ReportBars = {lstDayListOd.ItemIndex - lstDayListDo.ItemIndex + 1, 0, ReportBroMaxLi, 0};
    return true;
}

bool ReportRunning() { return FromToRepState != 0; }

void ReportRunStop() {
    if (!ReportRunning()) return;
    FromToRepState = 0;
    FromToRepDayNdx = -1;
    ReloadBitsPending &= ~ReloadBitReport;
    ReportBars = {};
    startButton(startWas_);
}

QString ReportRunFinish() {
    ReportBars = {};
    startButton(startWas_);
    const TReportFiles files = ReportTypeFiles(DaySet.ReportType);
    if (files.Document.isEmpty()) return {};
    if (DaySet.ReportType == "ReportByMinutes") {
        const QString page = ReportByMinutesPagePath(1);
        return QFileInfo::exists(page) ? page : QString();
    }
    const QString doc = CfgDirLo + files.Document;
    return QFileInfo::exists(doc) ? doc : QString();
}

TReportStep ReportRunStep() {
    TReportStep step;
    // A load that ended without its writer (the day file went, the load failed) would leave the
    // run waiting for ever: the day counts as empty.
    if (FromToRepState == 2 && !((ReloadBitsPending | ReloadBitsActive) & ReloadBitReport)) {
        AddWStrToAlerts(QString::fromUtf8("Sestava : den nebyl načten, vynechán : ") + lstDayList1.Selected());
        FromToRepState = 1;
    }
    if (FromToRepState > 0 && FromToRepDayNdx < FromToRepToNdx) {
        FromToRepDayNdx = -1;
        FromToRepState = 0;
        ReloadBitsPending &= ~ReloadBitReport;
        ReportEndWrite(DaySet.ReportType);
        step.ended = true;
        return step;
    }
    if (FromToRepState != 1) return step;
    const QString day = FromToRepDayNdx >= 0 && FromToRepDayNdx < FromToRepDays.size() ? FromToRepDays[FromToRepDayNdx] : QString();
    // A day whose file is gone is passed over as an empty day; loading whatever the list shows
    // in its place would put another day into the report.
    const bool present = !day.isEmpty() && (DaySet.CliMonReadFiDB || QFileInfo::exists(LogDataDir + day)) &&
                         lstDayList1.Select(day);
    if (present) {
        FromToRepState = 2;
        ReloadBitsPending |= ReloadBitReport;
    } else {
        AddWStrToAlerts(QString::fromUtf8("Sestava : chybí den, vynechán : ") + day);
    }
    if (shiftWise(DaySet.ReportType)) {
        FromToRepShift = FromToRepShift == 1 ? 2 : FromToRepShift == 2 ? 3 : 1;
        if (FromToRepShift == 3) --FromToRepDayNdx;
        static const TFtrSender rb[] = {TFtrSender::RbShift1, TFtrSender::RbShift2, TFtrSender::RbShift3};
        FtrRbTime = static_cast<TFtrTime>(FromToRepShift);
        FtrTimeChange(rb[FromToRepShift - 1]);
    } else {
        --FromToRepDayNdx;
    }
    // Days begun so far: the from-day's index less the one the run is now at.
    step.progress = ReportBars.RangePos = ReportBars.RangeMax - (FromToRepDayNdx - FromToRepToNdx + 1);
    return step;
}

void InstallReportDayFilter() {
    static TReportDayFilter filter;
    InstallDayFilter(&filter);
}
