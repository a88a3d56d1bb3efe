/*
 * Holds the storage of the day model and the routines that create, default and reset its entries.
 * TvkHodRecNdx copies targets and colour rule from aTvk_Set when it creates an hour record, so
 * settings changed later do not reach existing records through it. UserRestrSet prepares the set
 * of permitted names that TvkNameAllowed then consults for each name. DayModelReset brings all of
 * this back to the start values and moves DayModelGeneration on, so that indexes built earlier are
 * recognised as stale.
 */
#include "reporting/data/uSumArrMon.h"

#include "common/uAnsiCompat.h"
#include "reporting/data/uDayLogParse.h"

#include <unordered_set>

TDaySettings DaySet;

THodSlots aTvk_Hod;
std::vector<TTvk_E_valDayRec> aTvk_Eval;
std::vector<TTvk_Q_State> aTvk_QStt;
std::vector<TTvk_T_TotSumRec> aTvk_Tot;
std::vector<TTvk_S_etDayRec> aTvk_Set;
std::vector<TTvk_A_larmRec> aTvk_Alr;
std::vector<int32_t> aTvk_RowNdx;
std::vector<TAct_Q_BarSttRec> aAct_QBar;
std::vector<TAct_M_MinSttRec> aAct_MStt;
std::vector<TAct_T_TotSumRec> aAct_Tot;
std::vector<TAct_eValDayRec> aAct_Eval;
std::vector<TAct_S_etDayRec> aAct_Set;
std::vector<TAct_S_etDayRec> aAct_SetCfg;
std::vector<std::vector<AnsiString>> aAct_GroupsCfg;
std::vector<int32_t> aAct_RowNdx;
TActToTvkArr aActToTvk;

int32_t FtrHourOfs = 0;
int32_t FtrMinFrom = 0;
// 23 * 60 + 59: with both ends included, the start period is the whole selected day.
int32_t FtrMinTo = 1439;
int32_t ReloadBitsActive = 0;
bool ActViewShown = false;
QString DayRangeFiName[3];
bool DayRangeLoaded[3] = {false, false, false};
bool DayFiForceReload = false;
QString SelDayFiName, PrevDayFiName, NextDayFiName;
bool StartLoadGuard = true;
QString StartLoadGuardFile;
TDateTime StartLoadGuardUntil = MaxDateTime;
// 23 * 60, that is 23:00.
int32_t RepMinTo = 1380;
int32_t FromToRepState = 0;
// A time never reached, so nothing is due until a load sets a real one.
TDateTime WebJsonDueTime = MaxDateTime;
bool KordelIniPresent = false;
bool KordelIniFetched = false;

bool UserRestrActive = false;
QStringList UserSelWorkPlaceLi;

namespace {
// The allowed names as 8-bit text. Only names that convert to 8-bit text and back unchanged
// are kept: another name cannot equal any 8-bit name read from a day file.
std::unordered_set<AnsiString> gAllowed8;
}  // namespace

// The struct's own initializers are mostly zero, so usable values must be set here: a multiplier
// of 0 would turn every input-1 count into nothing. Hour targets (30), red limit (50) and 100 %
// values (480) equal the defaults of a parsed record.
TTvk_S_etDayRec DefaultTvkSettings(const AnsiString& name) {
    TTvk_S_etDayRec s;
    s.S_TvkName = name;
    s.S_EthPortx = s.S_ConMode = s.S_ApiMode = s.S_ColorSw = s.S_ProductID = s.S_SerialNo = -1;
    s.S_AlarmShow = true;
    s.S_WrShiftNo = {0, 30, 30, 30};
    s.S_ShiftRedPerc = 50;
    s.S_ShiftCrosPerc = 20;
    s.S_Shift100perc = {0, 480, 480, 480};
    s.S_In1multi = 1.0;
    s.S_In1unit = "ks";
    s.S_In12WorkDelOff = 1;
    s.S_In12WorkCntOff = 1.0;
    s.S_In12WorkCntOn = 2.0;
    s.S_In12WorkHodMinOn = 5000;
    return s;
}

// The activity name and its groups stay; everything else is overwritten, with -1 for limits that
// are not set.
void ActSettingsDefault(TAct_S_etDayRec& s) {
    s.S_BeginCode.clear();
    s.S_EndCode.clear();
    s.S_EndTOut = 10;
    s.S_ActTypCre = s.S_ActTypSrv = 0;
    s.S_ActEvalSw = s.S_MinOrCycl = s.S_ActInsSw = s.S_ActSpeedChe = false;
    s.S_ActRedPerc = s.S_Act100perc = s.S_ActMaxLen = s.S_ActInsLen = s.S_ActInsPerc = -1;
    s.S_ActSpeedReq = -1.0;
    s.S_ActSpeedInt = -1;
}

void CsvRecLiClear(TCsvRecLi& r) {
    for (AnsiString* s : {&r.L_RTP, &r.L_RTS, &r.L_TvkName, &r.L_ActName, &r.L_GroupName, &r.L_IPAdresa, &r.L_BarCode,
                          &r.L_BarState, &r.L_Text, &r.L_InsDaTi})
        AnsiString().swap(*s);
}

void CsvRecLiReset(TCsvRecLi& r) {
    r.L_RTP.clear();
    r.L_RTS.clear();
    r.L_TvkName.clear();
    r.L_ActName.clear();
    r.L_GroupName.clear();
    r.L_IPAdresa.clear();
    r.L_BarCode.clear();
    r.L_BarState.clear();
    r.L_Text.clear();
    r.L_InsDaTi.clear();
    // Assigns through the base part only, so the numbers return to their defaults without touching
    // the text fields.
    static_cast<TCsvRecNums&>(r) = TCsvRecNums{};
}

int TvkHodRecNdx(int h, const AnsiString& name, const AnsiString& group, const AnsiString& ipAdr, int32_t port,
                 bool isVirtual) {
    if (name.empty() || name == "-") return -1;
    // The slot number is not checked: h must lie within -24..47, which THodSlots::valid tells.
    auto& slot = aTvk_Hod[h];
    for (size_t i = 0; i < slot.size(); ++i)
        if (slot[i].H_TvkName == name) return static_cast<int>(i);
    const int s = TvkSetNdx(name);
    // May move the slot's records, so references to them from before the call become invalid.
    TTvk_H_ourSumRec& r = slot.emplace_back();
    r.H_TvkName = name;
    r.H_Virtual = isVirtual;
    r.H_GroupName = group;
    r.H_IpAdresa = ipAdr;
    r.H_EthPort = port;
    // The general limit, replaced below when the workplace has settings of its own.
    r.H_ShiftRedPerc = DaySet.NoteColorStat;
    if (s >= 0) {
        const TTvk_S_etDayRec& set = aTvk_Set[static_cast<size_t>(s)];
        r.H_ColorSwSet = set.S_ColorSw;
        r.H_MinOrCycl = set.S_MinOrCyclx;
        r.H_WrShiftNo = set.S_WrShiftNo;
        r.H_WrShiftNo[0] = 0;
        r.H_ShiftRedPerc = set.S_ShiftRedPerc;
    }
    return static_cast<int>(slot.size()) - 1;
}

// With active set and an empty list, no workplace is allowed.
void UserRestrSet(bool active, const QStringList& workplaces) {
    UserRestrActive = active;
    UserSelWorkPlaceLi = workplaces;
    gAllowed8.clear();
    for (const QString& w : workplaces) {
        AnsiString a = An(w);
        if (Wi(a) == w) gAllowed8.insert(std::move(a));
    }
}

// Call it after UserRestrSet, since it asks the new list. On-line entries are erased, which shifts
// the indexes of those behind them. Alarm entries stay: one still waiting (1) becomes handled (4),
// while one already shown (2) keeps its state.
void UserRestrDropHidden() {
    std::erase_if(aTvk_QStt, [](const TTvk_Q_State& q) { return !TvkNameAllowed(q.Q_TvkName); });
    for (TTvk_A_larmRec& a : aTvk_Alr)
        if (!TvkNameAllowed(a.A_TvkName) && a.A_AlarmState == 1) a.A_AlarmState = 4;
}

bool TvkNameAllowed(const AnsiString& name) {
    // Without the restriction even an empty name passes.
    if (!UserRestrActive) return true;
    return !name.empty() && gAllowed8.count(name) > 0;
}

uint64_t DayModelGeneration = 0;
void DayModelChanged() { ++DayModelGeneration; }

void DayModelReset() {
    DayModelChanged();
    DaySet = TDaySettings{};
    aTvk_Hod = THodSlots{};
    aTvk_Eval.clear();
    aTvk_QStt.clear();
    aTvk_Tot.clear();
    aTvk_Set.clear();
    aTvk_Alr.clear();
    aTvk_RowNdx.clear();
    aAct_QBar.clear();
    aAct_MStt.clear();
    aAct_Tot.clear();
    aAct_Eval.clear();
    aAct_Set.clear();
    aAct_SetCfg.clear();
    aAct_GroupsCfg.clear();
    aAct_RowNdx.clear();
    aActToTvk.clear();
    aBarActSet.clear();
    aBarActEvent.clear();
    FtrHourOfs = 0;
    FtrMinFrom = 0;
    FtrMinTo = 1439;
    ReloadBitsActive = 0;
    ActViewShown = false;
    for (int r = 0; r < 3; ++r) {
        DayRangeFiName[r].clear();
        DayRangeLoaded[r] = false;
    }
    DayFiForceReload = false;
    SelDayFiName.clear();
    PrevDayFiName.clear();
    NextDayFiName.clear();
    StartLoadGuard = true;
    StartLoadGuardFile.clear();
    StartLoadGuardUntil = MaxDateTime;
    RepMinTo = 1380;
    FromToRepState = 0;
    WebJsonDueTime = MaxDateTime;
    KordelIniPresent = KordelIniFetched = false;
    // Goes through the setter so that the converted names are emptied together with the list.
    UserRestrSet(false, {});
    LastLogId = -1;
    OnlineDataUntil = 0;
}
