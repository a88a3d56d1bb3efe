#include "reporting/reports/uMonFiltr.h"

#include "common/uAnsiCompat.h"
#include "common/uDbSchema.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {
IFilterViews* gViews = nullptr;

constexpr int32_t kReloadBitDay = 4;
bool FromToChangeRun = false;

int currentHour() {
    int h, m, s, ms;
    DecodeTime(Now(), h, m, s, ms);
    return h;
}

// Newest first, into all three lists; the one-day selection is kept (the last equal entry),
// else the newest is taken.
void fillDayLists(QStringList names) {
    const QString was = lstDayList1.Selected();
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::reverse(names.begin(), names.end());
    for (TDayList* l : {&lstDayList1, &lstDayListOd, &lstDayListDo}) {
        const QString sel = l->Selected();
        l->Items = names;
        l->ItemIndex = -1;
        if (sel.isEmpty() || !l->Select(sel)) l->ItemIndex = names.isEmpty() ? -1 : 0;
    }
    if (!was.isEmpty()) lstDayList1.Select(was);
    if (lstDayList1.ItemIndex >= 0) FtrDayListChange(TFtrSender::DayList1);
}

bool isShiftSender(TFtrSender s, TFtrSender rb, int shift, int n) { return s == rb || shift == n; }

}  // namespace

IFilterViews& FilterViews() {
    static IFilterViews none;
    return gViews ? *gViews : none;
}
void InstallFilterViews(IFilterViews* views) { gViews = views; }

TDayList lstDayList1, lstDayListOd, lstDayListDo;
TFtrTime FtrRbTime = TFtrTime::Hour24;
std::vector<QStringList> sgOdDo;
int32_t FtrOfsPosition = 0;
int32_t SelDayMode = 1;
bool Ftr_Change = false;
int32_t OnLineMode = 0;
int32_t OnLineLastDay = -50, OnLineLastHour = -50, OnLineLastMinute = -50;
int32_t TodayWaitCount = 0;

QString TDayList::Selected() const {
    return ItemIndex >= 0 && ItemIndex < Items.size() ? Items[ItemIndex] : QString();
}

bool TDayList::Select(const QString& name) {
    const int i = static_cast<int>(Items.lastIndexOf(name));
    if (i < 0) return false;
    ItemIndex = i;
    return true;
}

void FilterReset() {
    for (TDayList* l : {&lstDayList1, &lstDayListOd, &lstDayListDo}) *l = TDayList();
    FtrRbTime = TFtrTime::Hour24;
    sgOdDo.clear();
    FtrOfsPosition = 0;
    SelDayMode = 1;
    Ftr_Change = false;
    FromToChangeRun = false;
    OnLineMode = 0;
    OnLineLastDay = OnLineLastHour = OnLineLastMinute = -50;
    TodayWaitCount = 0;
}

void edtOfs_PosProc(int32_t offset) {
    if (offset >= -12 && offset <= 12) FtrOfsPosition = offset;
}

void FtrTimeChange(TFtrSender sender) {
    using S = TFtrSender;
    if (lstDayList1.ItemIndex < 0 || FromToChangeRun) return;
    FromToChangeRun = true;
    int shift = -1;
    if (sender == S::MainDnes || sender == S::FiltrDnes || sender == S::FiltrVcera) {
        const int h = currentHour() + 1;
        IFilterViews& v = FilterViews();
        const int f = v.HourGridLeftCol(), n = v.HourGridVisibleCols();
        if (h < f || h > f + n) v.HourGridSetLeftCol(std::max(1, std::min(h - n + 1, 24 - n)));
        FtrRbTime = TFtrTime::Hour24;
        SelHourOfset = 0;
        edtOfs_PosProc(0);
        SelMinFrom = 0;
        SelMinTo = 1439;
    }
    if (sender == S::MainActual || sender == S::FiltrActual || sender == S::FiltrLastS) {
        shift = HodNdxToShiftNo(currentHour());
        if (sender == S::FiltrLastS) shift = shift - 1 < 0 ? -1 : shift - 1;
        if (shift == 1) FtrRbTime = TFtrTime::Shift1;
        if (shift == 2) FtrRbTime = TFtrTime::Shift2;
        if (shift == 3 || shift == 0) FtrRbTime = TFtrTime::Shift3;
    }
    // The radio button a click came from is the one checked.
    if (sender == S::Rb24Hour || sender == S::EdtOfs) FtrRbTime = TFtrTime::Hour24;
    if (sender == S::RbShift1) FtrRbTime = TFtrTime::Shift1;
    if (sender == S::RbShift2) FtrRbTime = TFtrTime::Shift2;
    if (sender == S::RbShift3) FtrRbTime = TFtrTime::Shift3;
    const TDaySettings& d = DaySet;
    auto showOffset = [](int ofs) {
        SelHourOfset = ofs;
        edtOfs_PosProc(ofs);
    };
    if (sender == S::EdtOfs || sender == S::Rb24Hour) {
        SelHourOfset = FtrOfsPosition;
        SelMinFrom = SelHourOfset * 60;
        SelMinTo = (SelHourOfset + 23) * 60 + 59;
    } else if (shift == 0) {
        SelMinFrom = (d.Shift3From - 24) * 60;
        SelMinTo = (d.Shift3To - 24) * 60 + 59;
        if (SelMinTo < SelMinFrom) SelMinTo += 1440;
        showOffset(SelMinFrom / 60);
    } else if (isShiftSender(sender, S::RbShift1, shift, 1)) {
        if (d.Shift1To < d.Shift1From) {
            SelMinFrom = (d.Shift1From - 24) * 60;
            SelMinTo = d.Shift1To * 60 + 59;
            showOffset(SelMinFrom / 60);
        } else {
            SelMinFrom = d.Shift1From * 60;
            SelMinTo = d.Shift1To * 60 + 59;
        }
    } else if (isShiftSender(sender, S::RbShift2, shift, 2)) {
        if (d.Shift2To < d.Shift2From) {
            if (12 - d.Shift2From > d.Shift2To - 12) {
                SelMinFrom = d.Shift2From * 60;
                SelMinTo = (d.Shift2To + 24) * 60 + 59;
            } else {
                SelMinFrom = (d.Shift2From - 24) * 60;
                SelMinTo = d.Shift2To * 60 + 59;
            }
        } else {
            SelMinFrom = d.Shift2From * 60;
            SelMinTo = d.Shift2To * 60 + 59;
        }
        if (SelMinFrom / 60 < SelHourOfset) showOffset(SelMinFrom / 60);
        if (SelMinTo / 60 > SelHourOfset + 23) showOffset(SelMinTo / 60 - 23);
    } else if (isShiftSender(sender, S::RbShift3, shift, 3)) {
        if (d.Shift3To < d.Shift3From) {
            SelMinFrom = d.Shift3From * 60;
            SelMinTo = (d.Shift3To + 24) * 60 + 59;
            showOffset(SelMinTo / 60 - 23);
        } else {
            SelMinFrom = d.Shift3From * 60;
            SelMinTo = d.Shift3To * 60 + 59;
        }
    } else if (sender == S::SgOdDo || sender == S::RbFromTo) {
        if (SelMinFrom / 60 < SelHourOfset) showOffset(SelMinFrom / 60);
        FtrRbTime = TFtrTime::FromTo;
    }
    if (sender != S::SgOdDo && sender != S::RbFromTo && FtrRbTime == TFtrTime::FromTo) FtrRbTime = TFtrTime::Hour24;
    FilterViews().OdDoSetText();
    ReloadBitsPending |= kReloadBitDay;
    FromToChangeRun = false;
    Ftr_Change = true;
}

void FtrHourStep(TFtrSender sender) {
    int o = FtrOfsPosition;
    if (sender == TFtrSender::BtnHoDec) {
        --o;
        FilterViews().HourGridSetLeftCol(1);
    } else {
        ++o;
        FilterViews().HourGridScrollToEnd();
    }
    if (o < -12 || o > 12) {
        TDateTime day = 0;
        if (TryFiNameToDate(lstDayList1.Selected(), day)) {
            const QString base = "Log" + QString::fromLatin1(FormatDateTime("yymmdd", day + (o < 0 ? -1.0 : 1.0)).c_str());
            if (lstDayList1.Select(base + ".tvkd") || lstDayList1.Select(base + ".csv")) {
                o = o < 0 ? o + 24 : o - 24;
                FtrDayListChange(TFtrSender::DayList1);
            }
        }
    }
    FtrRbTime = TFtrTime::Hour24;
    edtOfs_PosProc(o);
    // The window follows the new offset at once: the buttons move what the grids show.
    if (FtrOfsPosition == o) FtrTimeChange(TFtrSender::Rb24Hour);
    Ftr_Change = true;
}

void FtrDayDec() {
    if (lstDayList1.ItemIndex < 0 && !lstDayList1.Items.isEmpty()) {
        lstDayList1.ItemIndex = 0;
        FtrDayListChange(TFtrSender::DayList1);
    } else if (lstDayList1.ItemIndex >= 0 && lstDayList1.ItemIndex < lstDayList1.Items.size() - 1) {
        ++lstDayList1.ItemIndex;
        FtrDayListChange(TFtrSender::DayList1);
    }
    Ftr_Change = true;
}

void FtrDayInc() {
    if (lstDayList1.ItemIndex > 0) {
        --lstDayList1.ItemIndex;
        FtrDayListChange(TFtrSender::DayList1);
    }
    Ftr_Change = true;
}

void FtrDayListChange(TFtrSender sender) {
    if (sender == TFtrSender::DayList1) {
        SelDayMode = 1;
        Ftr_Change = true;
        ReloadBitsPending |= kReloadBitDay;
    }
}

bool Ftr_FiLoadDnesProc() {
    // An empty list in on-line mode is a miss like a missing day: the timer refills the lists
    // at its next minute, instead of at the next hour.
    if (lstDayList1.Items.isEmpty() && OnLineMode == 0) return false;
    if (lstDayList1.Select(TodayDayLogName()) || lstDayList1.Select(TodayCsvLogName())) {
        SelDayMode = 1;
        FtrDayListChange(TFtrSender::DayList1);
        return true;
    }
    if (OnLineMode > 0) {
        if (TodayWaitCount < 3) {
            OnLineLastHour = -50;
            ++TodayWaitCount;
            AddEventsInfo(AnU8("Čeká se na data") + "\r");
        } else {
            AddStrToAlerts(AnU8("! ! ! ! !\rJste v režimu OnLine.\rData z dnešního dne neexistují.\r"
                                "Zkontrolujte, je li spuštěn a je li dostupný program Quillon.\r"
                                "Filtr se přepne po obnovení spojení a doplnění dat...\r========="));
        }
    }
    return false;
}

bool FtrToday(TFtrSender sender) {
    if (!Ftr_FiLoadDnesProc()) return false;
    FtrTimeChange(sender);
    Ftr_Change = true;
    return true;
}

void FtrSelectionApply() {
    aTvk_RowNdx.clear();
    for (size_t i = 0; i < aTvk_Eval.size(); ++i) aTvk_RowNdx.push_back(static_cast<int32_t>(i));
    FilterViews().MainGridsSetRows();
}

void UpdateFiltrDateFile() {
    static const QRegularExpression day("^Log\\d{6}\\.(csv|tvkd)$");
    QStringList names;
    for (const plat::DirEntry& e : plat::ListDirectory(LogDataDir))
        if (e.regular && day.match(e.name).hasMatch()) names << e.name;
    fillDayLists(names);
}

bool UpdateFiltrDateDB() {
    TdmDbAdoGlob* db = dmDbAdoGlob;
    if (!db) return false;
    const QString err = db->ConnectToDB();
    if (!err.isEmpty()) {
        if (err.size() > 1) AddWStrToAlerts(err + " >>UpdateFiltrDateDB");
        fillDayLists({});
        return false;
    }
    TDbKind kind = TDbKind::SQLite;
    db->ConnectedKind(kind);
    const TDbDialect& d = TDbDialect::Of(kind);
    // The distinct days of the rows as "yyyy-mm-dd"; SUBSTRING is understood by all three servers.
    const QString day = "SUBSTRING(" + d.TextFromDateTime(d.QuoteIdent("datetime")) + ", 1, 10)";
    QStringList names;
    const QString qerr = db->SelectRows("SELECT " + day + " AS aaa FROM " + d.QuoteIdent("log") + " GROUP BY " + day +
                                            " ORDER BY aaa",
                                        {}, [&](QSqlQuery& q) {
                                            const QString v = q.value(0).toString();
                                            if (v.size() >= 10)
                                                names << "Log" + v.mid(2, 2) + v.mid(5, 2) + v.mid(8, 2) + ".tvkd";
                                        });
    if (!qerr.isEmpty()) {
        AddWStrToAlerts(QString::fromUtf8("Chyba při přístupu do databáze"));
        db->ConnectedDB = false;
    }
    fillDayLists(names);
    return qerr.isEmpty();
}

void LoadDay1Tvk() {}
void ReadTvkTarvoIni() {}
void LoadDay1Act() {}
void ReadActTarvoIni() {}
void FtrOld_SaveToIni() {}
bool RelOdDoDenFunc(int) { return false; }
void btnFilterStartClick() {}
