#pragma once
// The day model of the reporting program: what every workplace did in every minute of every
// hour around the selected day, what every activity did, the settings of workplaces and
// activities, and the live (on-line) state of each workplace.
//
// The model is a set of global arrays without an owning object. Only the main thread reads or
// writes them: the day readers, the evaluation and the on-line rules run inside the main timer's
// step or a user action, never on the fetch thread. No lock guards them, so a caller must not
// keep an index into an array across a call that may append to it.
//
// Conventions of every record below: names (fields ending in TvkName, ActName) are 8-bit texts
// compared exactly and are the keys that join the arrays; where a lookup "takes the last match"
// the whole array is scanned and the highest index wins. Hour slots run from -24 to 47: -24..-1
// the day before the selected day, 0..23 the selected day, 24..47 the day after; minute m of
// slot h has the minute index 60 * h + m, counted from 00:00 of the selected day. A time pair
// (hour slot, minute) of (100, 100) means none. Arrays "indexed 1..3" are indexed by the shift
// number and leave element 0 unused.
#include "common/uSumArrGlob.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int HodSlotFirst = -24;
constexpr int HodSlotLast = 47;
constexpr int HodSlotCount = 72;
// The minute of a time pair that means none (and its hour slot).
constexpr int NoTime = 100;
// A_AlarmTime of a workplace without an alarm; real alarm times are below 2880.
constexpr uint16_t NoAlarmTime = 10000;

struct THodMin {
    int32_t Hod = NoTime;
    int32_t Min = NoTime;
    bool operator==(const THodMin&) const = default;
};

// 61 per-minute lists (entry 60 follows minute 59), allocated on the first write: most hours
// of most workplaces never hold one, and an hour record is kept per workplace and slot.
template <class T>
class TMinuteLists {
public:
    static constexpr size_t kCount = 61;
    TMinuteLists() = default;
    TMinuteLists(const TMinuteLists& o) : p_(o.p_ ? std::make_unique<Lists>(*o.p_) : nullptr) {}
    TMinuteLists& operator=(const TMinuteLists& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<Lists>(*o.p_) : nullptr;
        return *this;
    }
    TMinuteLists(TMinuteLists&&) noexcept = default;
    TMinuteLists& operator=(TMinuteLists&&) noexcept = default;

    const std::vector<T>& operator[](size_t m) const { return p_ ? (*p_)[m] : empty(); }
    std::vector<T>& edit(size_t m) {
        if (!p_) p_ = std::make_unique<Lists>();
        return (*p_)[m];
    }
    void clear() { p_.reset(); }

private:
    using Lists = std::array<std::vector<T>, kCount>;
    static const std::vector<T>& empty() {
        static const std::vector<T> e;
        return e;
    }
    std::unique_ptr<Lists> p_;
};

// ---- Hour records ----

// One bar-code event in one minute of an hour record.
struct TBarTvkEventRec {
    int32_t B_Min = 0;
    AnsiString B_ActName;
    AnsiString B_BarCode;
    AnsiString B_BarStat;    // "Begin", "End" or another state text
    int32_t B_BarSig = -10;  // -10: absent
    int32_t B_BarCount = -1; // the record's InCount; -1: absent
};

// The same event with its second and activity ID.
struct TBarTvkEventMinRec {
    int32_t B_Sec = 0;
    AnsiString B_ActName;
    AnsiString B_BarCode;
    AnsiString B_BarStat;
    int32_t B_BarSig = -10;
    int32_t B_BarCount = -1;
    int32_t B_ID = -1;
};

struct TNoteList {
    AnsiString N_Txt;
    AnsiString N_DaTi;  // when the note was entered, as the note record carried it
};

// One workplace in one hour slot. Created only by TvkHodRecNdx; the member initializers are the
// values it starts with, except H_ShiftRedPerc (NoteColorStat) and what the workplace's settings
// give.
struct TTvk_H_ourSumRec {
    AnsiString H_TvkName;
    AnsiString H_GroupName;  // as the first record of the hour carried it
    AnsiString H_IpAdresa;
    int32_t H_EthPort = -1;
    bool H_AnyLogLi = false;      // a record of the workplace fell into this hour
    bool H_AnyLogDataLi = false;  // an input record (type 3)
    bool H_AnyLogCfgLi = false;   // a workplace-settings record (4/02)
    bool H_AnyLogErrLi = false;   // a connection-error record (1/05, 1/06)
    // Per minute (entry 60 follows minute 59): rows of aAct_Eval of the activities running in it,
    // and their IDs (-1 for the accompanying activity of a mark).
    TMinuteLists<int32_t> H_ActNameNdx;
    TMinuteLists<int32_t> H_ActID;
    std::array<int32_t, 60> H_ActBarCnt;  // bar-code records per minute; -1 none
    std::vector<TBarTvkEventRec> H_ActBarList;  // in file order
    TMinuteLists<TBarTvkEventMinRec> H_ActBarMinList;  // no reader fills it; stays empty
    std::array<uint8_t, 60> H_In1SttMin;   // last on/off state of input 1; 255 none
    std::array<double, 60> H_In1CntMinR;   // input-1 count (scaled pieces); -1.0 none
    double H_In1CntMinMaxH = -1.0;
    double H_In1CntSumR = 0.0;
    bool H_In1CntSumOkR = false;           // H_In1CntSumR is valid
    std::array<uint8_t, 60> H_In2StatMin{};  // input 2 (the machine works): 255 on, 0 off or none
    std::array<int32_t, 60> H_In2CntMinY;    // input-2 count; -1 none
    int32_t H_In2StatMinSum = 0;
    bool H_In2StatMinSumOK = false;
    std::array<std::array<uint8_t, 60>, 60> H_In2StatSec;  // [minute][second]: 1 on, 0 off, 255 none
    int32_t H_In2StatSecSum = 0;
    std::array<uint8_t, 60> H_In3AlarmCnt{};  // input-3 alarms (adds wrap at 256)
    std::array<uint8_t, 60> H_In3AlarmStt{};  // 255 on, 0 off
    std::array<uint8_t, 60> H_InXConOk{};     // 255 data arrived, 0 a connection error (or nothing)
    std::array<uint8_t, 60> H_InXError{};     // 255 a connection error was logged
    int32_t H_ColorSw = -1;     // colour rule of the hour's last settings record: 1 shift targets, else NoteColorStat; -1 none
    int32_t H_ColorSwSet = -1;  // colour rule of the workplace settings
    bool H_MinOrCycl = false;   // judged by input-1 count (true) or worked minutes
    std::array<int32_t, 4> H_WrShiftNo{0, 30, 30, 30};  // indexed 1..3: least count or minutes per hour
    int32_t H_ShiftRedPerc = 0;
    std::array<int32_t, 4> H_Shift100perc{};  // indexed 1..3: count or minutes that make 100 % of a shift
    int32_t H_ColorOkRG = 0;   // 0 nothing to judge, 1 target met, 2 missed
    int32_t H_ColorPerc = -1;  // -1 none
    std::vector<TNoteList> H_NoteList;
    bool H_Virtual = false;

    TTvk_H_ourSumRec() {
        H_ActBarCnt.fill(-1);
        H_In1SttMin.fill(255);
        H_In1CntMinR.fill(-1.0);
        H_In2CntMinY.fill(-1);
        for (auto& m : H_In2StatSec) m.fill(255);
    }
};

// The hour slots -24..47, each a list of hour records (at most one per workplace name).
class THodSlots {
public:
    std::vector<TTvk_H_ourSumRec>& operator[](int h) { return s_[static_cast<size_t>(h - HodSlotFirst)]; }
    const std::vector<TTvk_H_ourSumRec>& operator[](int h) const { return s_[static_cast<size_t>(h - HodSlotFirst)]; }
    static bool valid(int h) { return h >= HodSlotFirst && h <= HodSlotLast; }

private:
    std::array<std::vector<TTvk_H_ourSumRec>, HodSlotCount> s_;
};

// ---- Evaluation rows ----

// One workplace (real or virtual) evaluated over the period.
struct TTvk_E_valDayRec {
    AnsiString E_TvkName;
    AnsiString E_IfVirtThenRealA, E_IfVirtThenRealB;  // sources of a virtual workplace
    AnsiString E_VirtFuncCnt, E_VirtFuncStt;          // its functions for counts and states
    AnsiString E_GroupName;
    int32_t E_NdxDwGr = -1;
    double E_In1CntSumR = 0.0;
    int32_t E_In2StatSum = 0;
    THodMin E_In3AlarmTime;  // last alarm minute
    int32_t E_In3AlarmCnt = 0;
    int32_t E_In3AlarmStt = 0;
    int32_t E_InXConOkSum = 0;
    int32_t E_InXErrorSum = 0;
    int32_t E_BarCodeCnt = 0;
    int32_t E_ColorOkRG = 0;
    int32_t E_ColorPerc = -1;
    bool E_Note = false;
    bool E_ActToMain = false;
    bool E_DbToMain = false;
};

// Totals of one workplace over a report run (kept by the report writers).
struct TTvk_T_TotSumRec {
    AnsiString T_TvkName, T_GroupName;
    double T_In1CntSumR = 0.0;
    int32_t T_In2StatSum = 0, T_In3AlarmCnt = 0, T_In3AlarmStt = 0, T_InXConOkSum = 0, T_InXErrorSum = 0;
    int32_t T_OpSum = 0, T_OpIns = 0;
    TDateTime T_ActDuration = 0;
};

struct TAct_T_TotSumRec {
    AnsiString T_ActName;
    std::vector<TTvk_T_TotSumRec> T_TvkArr;
};

// A running activity as the on-line records show it.
struct TAct_M_MinSttRec {
    int32_t M_ActID = 0;
    AnsiString M_ActName, M_TvkName;
    TDateTime M_FirstTime = 0, M_LastTime = 0;  // first and latest activity-running record
    bool M_ToutStop = false;  // no activity-running record within the time-out
    bool M_BarStop = false;   // stopped by an "End" bar code
};

// One activity evaluated over the period.
struct TAct_eValDayRec {
    THodMin V_FirstTime, V_LastTime;
    std::vector<AnsiString> V_TvkName;  // workplaces it ran on
    AnsiString V_ActName;
    std::vector<AnsiString> V_GroupNames;
    int32_t V_NdxDwGr = -1;
    double V_In1CntSumR = 0.0;
    int32_t V_In2StatSum = 0;
    int32_t V_In3AlarmCnt = 0;
    THodMin V_In3AlarmTime;
    int32_t V_In3AlarmStt = 0;
    int32_t V_InXConOkSum = 0, V_InXErrorSum = 0;
    int32_t V_ColorOK = 0;
    int32_t V_BarCodeCnt = 0;
    double V_SpeedCntSumR = 0.0;
    int32_t V_SpeedUseInt = 0, V_SpeedMaxInt = -1;
    int32_t V_ActOnID = -1;        // running instance begun by bar code; -1 none
    bool V_NewToAutoOn = false;    // to be added to the filter automatically
    TDateTime V_ActDuration = 0;
};

// ---- Settings ----

// Settings of one workplace. Written by the settings loads and extended by the day loading;
// fields a writer does not read stay zero, false or empty.
struct TTvk_S_etDayRec {
    AnsiString S_TvkName;
    std::vector<AnsiString> S_GroupsNames;  // main group first
    AnsiString S_IfVirtThenRealA, S_IfVirtThenRealB;
    AnsiString S_VirtFuncCnt, S_VirtFuncStt;
    AnsiString S_IpAdresa;
    int32_t S_EthPortx = 0;
    int32_t S_ConMode = 0;
    int32_t S_ApiMode = 0;
    int32_t S_ColorSw = 0;
    bool S_MinOrCyclx = false;
    std::array<int32_t, 4> S_WrShiftNo{};  // indexed 1..3
    bool S_HodSpdShow = false;
    int32_t S_ShiftRedPerc = 0;
    bool S_ShiftCrosSw = false;
    int32_t S_ShiftCrosPerc = 0;
    std::array<int32_t, 4> S_Shift100perc{};  // indexed 1..3
    bool S_In1ifIn2on = false;      // input-1 counts only while input 2 is on
    double S_In1multi = 0.0;        // multiplier of input-1 counts
    AnsiString S_In1unit;
    bool S_In1PerMinShow = false;   // only then does the on-line state follow input-1 counts
    bool S_In1OnOff = false;
    bool S_In1OnAs1p = false;       // each on/off record of input 1 counts as one piece
    bool S_SaveAutoNotify2 = false;
    int32_t S_No012WorkMode = 0;    // input that decides working: 0 none, 1 input 2, 2 input 1
    int32_t S_In12WorkMode = 0;     // 1 run-on rule, 2 two thresholds
    int32_t S_In12WorkDelOff = 0;   // run-on minutes
    double S_In12WorkCntOff = 0.0, S_In12WorkCntOn = 0.0;
    bool S_In12WorkLaStt = false;   // memory of the work-state rules during one load
    int32_t S_In12WorkHodMinOn = 0;
    bool S_AlarmShow = false, S_AlarmHide = false;
    AnsiString S_AlarmText;
    bool S_AlarmMode = false;
    int32_t S_ProductID = 0, S_SerialNo = 0;
    std::vector<AnsiString> S_NotePreSet;
};
// The settings of a workplace that has none when the day loading meets it.
TTvk_S_etDayRec DefaultTvkSettings(const AnsiString& name);

// Settings of one activity.
struct TAct_S_etDayRec {
    AnsiString S_ActName;
    std::vector<AnsiString> S_ActGroups;
    AnsiString S_BeginCode, S_EndCode;
    int32_t S_EndTOut = 0;  // hours after which an open run counts as ended; 0 never
    int32_t S_ActTypCre = 0, S_ActTypSrv = 0;
    bool S_ActEvalSw = false;
    bool S_MinOrCycl = false;
    int32_t S_ActRedPerc = 0, S_Act100perc = 0, S_ActMaxLen = 0;
    bool S_ActInsSw = false;
    int32_t S_ActInsLen = 0, S_ActInsPerc = 0;
    bool S_ActSpeedChe = false;
    double S_ActSpeedReq = 0.0;
    int32_t S_ActSpeedInt = 0;
};
// An activity of the period without settings.
void ActSettingsDefault(TAct_S_etDayRec& s);

// ---- On-line state ----

// Alarm state of one workplace.
struct TTvk_A_larmRec {
    AnsiString A_TvkName;
    uint8_t A_AlarmState = 0;  // 0 none, 1 new to show, 2 shown, 3 over (to hide), 4 over and handled
    uint16_t A_AlarmTime = NoAlarmTime;  // minute index of the newest alarm
    uint8_t A_AlarmType = 0;
    AnsiString A_TodayFiName;  // day file the alarm was found in
    class TfAlarm* A_AlarmForm = nullptr;  // its alarm window, owned by the windows
    TDateTime A_CloseTime = 0;
    bool A_AutoHide = false;
};

// On-line state of one workplace.
struct TTvk_Q_State {
    AnsiString Q_TvkName;
    TDateTime Q_In12TOut = 0;  // Q_In1Cnt and Q_In2State are current until then
    int32_t Q_In1Cnt = -1;
    int32_t Q_In2State = -1;
    int32_t Q_In2Time = 0;       // minute index of the last input-2 record
    int32_t Q_In3CntOrStt = -1;  // last alarm count of input 3, or 1 after an input-3 "on"
    int32_t Q_In3Time = 1000;
    bool Q_In3AlarmSwOnX = false;
    int32_t Q_In3AlarmTime = 1000;
    int32_t Q_In3AlarmOffCnt = 0;  // input-2 records since the alarm
    TDateTime Q_LastWork = 0;      // the workplace counts as working until then
};

// An activity begun by bar code or seen running.
struct TAct_Q_BarSttRec {
    int32_t Q_ActID = 0;
    AnsiString Q_ActName, Q_TvkName;
    TDateTime Q_BeginTime = 0;
    bool Q_BarStop = false;
};

// ---- Parsed record ----

// One day-log line or one row of table `log`. The member initializers are the defaults both
// parsers start from. The numbers are kept together, so that one assignment puts them all back
// for the next line.
struct TCsvRecNums {
    int32_t L_LrtNdx = -1;    // entry of the record-type list (lines only)
    TDateTime L_DaTi = -1.0;  // table rows only
    int32_t L_Day = -1;       // table rows only
    int32_t L_Hour = 255;     // shifted by -24 / +24 for a line of a neighbouring day
    int32_t L_Min = 255;
    int32_t L_Sec = 255;
    int32_t L_EthPort = -1;
    int32_t L_InNum = -1;
    int32_t L_InCnt = -1;
    bool L_InStatO = false;
    bool L_InStatN = false;
    int32_t L_InOnOf = -1;
    int32_t L_ColorSw = -1;
    int32_t L_MinOrCycl = 0;
    std::array<int32_t, 4> L_WrShiftNo{0, 30, 30, 30};  // indexed 1..3
    int32_t L_ShiftRedPerc = 50;
    int32_t L_ShiftCrosPerc = -1;
    std::array<int32_t, 4> L_Shift100perc{0, 480, 480, 480};  // indexed 1..3
    int32_t L_BarSig = -10;
    int32_t L_ActID = -1;
    bool L_ActEvalSw = false;
    int32_t L_ActRedPerc = -1;
    int32_t L_Act100Perc = -1;
    int32_t L_ActMaxLen = -1;
    bool L_ActInsSw = false;
    int32_t L_ActInsLen = -1;
    int32_t L_ActInsPerc = -1;
};
struct TCsvRecLi : TCsvRecNums {
    AnsiString L_RTP;  // type, "1" .. "8"
    AnsiString L_RTS;  // subtype, two hexadecimal digits
    AnsiString L_TvkName;
    AnsiString L_ActName;
    AnsiString L_GroupName;
    AnsiString L_IPAdresa;
    AnsiString L_BarCode;
    AnsiString L_BarState;
    AnsiString L_Text;
    AnsiString L_InsDaTi;
};
// Empties the ten text fields; the numbers stay.
void CsvRecLiClear(TCsvRecLi& rec);
// Every field back to its default; the texts keep their storage for the next record.
void CsvRecLiReset(TCsvRecLi& rec);

// ---- Settings the model reads ----

// The values of Kordel.ini [Glob] and Tarvex.ini [Glob] that the day model uses; the settings
// loads write them.
struct TDaySettings {
    int32_t NoteColorStat = 50;  // limit in percent of worked among monitored minutes (0..100)
    // First and last hour of each shift; -1 when not set.
    int32_t Shift1From = 0, Shift1To = 7;
    int32_t Shift2From = 8, Shift2To = 16;
    int32_t Shift3From = 17, Shift3To = 23;
    bool CliMonReadFiDB = false;      // the day data come from table `log`, not day files
    bool ActToMain = false;           // activities shown in the main grid rows
    bool ExtDbToTvgCliSw = false;     // rows of the external product table shown there
    bool WebJsonToFile = false;       // status files for the web server
    bool AutoAddNewToFilter = false;  // activities begun on-line join the filter
    AnsiString ReportType;            // report type of a from-to run
    int32_t FixColWidthUsed = 120;    // width of the main hour grid's name column
};
extern TDaySettings DaySet;

// ---- Global arrays ----

extern THodSlots aTvk_Hod;
extern std::vector<TTvk_E_valDayRec> aTvk_Eval;   // one row per shown workplace
extern std::vector<TTvk_Q_State> aTvk_QStt;       // at most one per name; only appended
extern std::vector<TTvk_T_TotSumRec> aTvk_Tot;
extern std::vector<TTvk_S_etDayRec> aTvk_Set;     // lookups take the last match
extern std::vector<TTvk_A_larmRec> aTvk_Alr;      // one per workplace that ever had an alarm
extern std::vector<int32_t> aTvk_RowNdx;          // main-grid row r (from 1) shows aTvk_Eval[aTvk_RowNdx[r - 1]]
extern std::vector<TAct_Q_BarSttRec> aAct_QBar;   // at most one per activity ID; only appended
extern std::vector<TAct_M_MinSttRec> aAct_MStt;   // at most one per activity ID
extern std::vector<TAct_T_TotSumRec> aAct_Tot;
extern std::vector<TAct_eValDayRec> aAct_Eval;    // one per activity name; appended, never emptied
extern std::vector<TAct_S_etDayRec> aAct_Set;     // entry i belongs to aAct_Eval[i] after a settings build
extern std::vector<TAct_S_etDayRec> aAct_SetCfg;  // activities of the configuration file
// Group lines of the configuration file per activity: element 0 the activity name, then
// "key=value" lines ("On<n>=group" a member, "Off<n>=group" not).
extern std::vector<std::vector<AnsiString>> aAct_GroupsCfg;
extern std::vector<int32_t> aAct_RowNdx;
extern TActToTvkArr aActToTvk;                    // activity runs of the period

// ---- Period and loading state ----

// The chosen period: hour offset (negative: it starts on the day before; positive: it reaches
// into the day after) and first and last minute from 00:00 of the selected day, both included.
extern int32_t FtrHourOfs;
extern int32_t FtrMinFrom;
extern int32_t FtrMinTo;
// Reload requests being served by the current load (16: next day of a from-to report).
constexpr int32_t ReloadBitReport = 16;
extern int32_t ReloadBitsActive;
// The activity view is shown (its show and hide handlers set it).
extern bool ActViewShown;

// Day files of the hour ranges: 0 the day before (slots -24..-1), 1 the selected day, 2 the day after.
extern QString DayRangeFiName[3];
extern bool DayRangeLoaded[3];  // the source of the range existed at its last read
// Read a neighbouring day again even when it is the file read last into its range.
extern bool DayFiForceReload;
extern QString SelDayFiName, PrevDayFiName, NextDayFiName;
// While the start-up guard is on, a load of the same file as the previous guarded one returns
// at once; the main timer switches it off for good.
extern bool StartLoadGuard;
extern QString StartLoadGuardFile;
extern TDateTime StartLoadGuardUntil;
extern int32_t RepMinTo;        // end of the period as a minute of the day, for the report writers
extern int32_t FromToRepState;  // from-to report: 0 idle, 1 next day wanted, 2 a day loading
// When the web status files are due next (now + 1 s after a load with the activity view shown).
extern TDateTime WebJsonDueTime;
// The configuration copy exists at start-up / was fetched anew: the activity settings are
// rebuilt from it at the next load.
extern bool KordelIniPresent;
extern bool KordelIniFetched;

// ---- Model routines ----

// Index of the workplace's record in slot h, appending one when there is none: -1 for an empty
// name or "-". A new record takes the colour rule, hour targets and red limit of the last
// settings entry of its name.
int TvkHodRecNdx(int h, const AnsiString& name, const AnsiString& group, const AnsiString& ipAdr, int32_t port,
                 bool isVirtual);

// Last index of the name in an array of records with a name field; -1 when none.
template <class Vec, class Field>
int LastByName(const Vec& v, Field field, const AnsiString& name) {
    for (int i = static_cast<int>(v.size()) - 1; i >= 0; --i)
        if (v[static_cast<size_t>(i)].*field == name) return i;
    return -1;
}
inline int TvkSetNdx(const AnsiString& name) { return LastByName(aTvk_Set, &TTvk_S_etDayRec::S_TvkName, name); }

// ---- User restriction of the visible workplaces ----

extern bool UserRestrActive;
extern QStringList UserSelWorkPlaceLi;
// Sets both; the readers compare 8-bit names against the list converted once here.
void UserRestrSet(bool active, const QStringList& workplaces);
// The record of the workplace may enter the day model and the on-line state. With the
// restriction on, the name (as wide text) must equal an entry of the list; an empty name then
// never does.
bool TvkNameAllowed(const AnsiString& name);
// What the on-line state holds of workplaces the restriction now hides goes (the switch is
// turned on while the program runs): no alarm of theirs still waits to be shown, no state of
// theirs reaches a view.
void UserRestrDropHidden();

// Changes whenever records of the model may have been replaced, reordered or re-marked without
// the arrays growing: a load (at its start and its end), a range of hour slots emptied for a
// read, a reset. Indexes built over the model (the cell drawing's lookups by name) are valid for
// one value and one length of the array they index. Code that builds a model by hand calls
// DayModelChanged when it is done.
extern uint64_t DayModelGeneration;
void DayModelChanged();

// Empties every array and puts every global of the model (and the parser's LastLogId and
// OnlineDataUntil) back to its start value; the on-line change flags have OnlineStateReset.
void DayModelReset();
