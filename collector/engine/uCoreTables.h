#pragma once
// The engine's configuration and run-time tables: global arrays of plain records, searched
// from index 0 upwards (the last match wins), filled by monitoring start and used in place by
// the main thread, the device threads, the timer thread, the HTTP server threads and the
// action and e-mail threads. The workplace table aTvkCore lives in collector/devices.
//
// Locks: one lock per table set, documented beside each declaration. The collector's lock
// order, in one place. The groups go from top to bottom: a thread holding a lock of one group
// takes only locks of the groups below it ("A, then B" within a group: B may be taken inside
// A, never A inside B). Every mutex of collector/engine and collector/services is named here.
//
//   1. Job::m_ (uCoreJobThr)                   held while a part of an action or e-mail thread
//                                              runs; the part injects codes, changes runs
//   2. csTvkCoreSize (devices)                 workplace table: shared by lookups (HTTP,
//                                              UDP, XML-API client), exclusive while rebuilt
//   3. csVarnCliSock (devices)                 one Varnel client: its frames are handled
//                                              inside it, a terminal's barcode up to its
//                                              evaluation
//   4. csCodeEval (uCoreEval.cpp)              one code evaluation, from its first table
//                                              change to its last record
//   5. csCfgTables, then csRunTables           configuration, then run-time tables
//   6. TModulRec::Lock, then its BufLock       one workplace
//      csExtCliSock, then BufLock              one XML-API converter client (devices)
//   7. csTempFile, then csDataXml, then aTcpApiLock, then RecTypeLiLock (common)
//                                              day files (the move only tries csTempFile),
//                                              then the XML-API clients the move feeds
//      passLock_, then csDbLogRec (common)     database writer
//      the IniFile's own lock                  Quillon.ini: a run's section is written or
//                                              erased under csRunTables (platform)
//      the HTTP server's opening lock, then csComponentLog (services)
//      the start notices' lock (uCoreApp)      queues to csScrLines
//   8. leaves: csSIGs (devices), csHttpGetCli, csLeBarArr, csEml, csScrLines, csBarUdpStr
//      (common), csThrLastName, csScrErrMsg, csPutActThr and the timer thread's wake-up lock
//      (uCoreTimerThr), csScrStateText (uMainCoreModel), TCoreJobThreads::m_, csBuf (XML-API
//      client), and in services the key-folder cache and the mail-result box
//   9. last of all: the per-file lock of an ExclusiveFile (error log, day files), which any
//      lock above may hold while a line is written
#include "collector/devices/uCoreModul.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// ---- Configuration tables (filled from Kordel.ini at monitoring start) ----

// One activity, section [ActivityNameCfg - <name>].
struct TActCfgRec {
    AnsiString ActName;
    AnsiString BegCode;
    AnsiString EndCode;
    int32_t EndTOut = 0;   // hours, 0 none
    int32_t BegTOut = 0;   // minutes, 0 none
    bool AutoEndX = false;
    int32_t ActTypSrv = 0;  // 0 unspecified, 1 operator, 2 identifier, 3 downtime
    bool AutoToIni = false;  // added automatically, still to be written to Kordel.ini
    bool ActEvalSw = false;
    bool MinOrCycl = false;
    bool SpeedChe = false;
    double SpeedReq = 0.0;
    int32_t SpeedInt = 0;
    int32_t ActRedPerc = 0;
    int32_t Act100perc = 0;
    int32_t ActMaxLen = 0;
    bool ActInsSw = false;
    int32_t ActInsLen = 0;
    int32_t ActInsPerc = 0;
};

// One system state or event, section [EvtSttNameCfg - <name>].
struct TEvtSttRec {
    AnsiString EvtName;
    AnsiString EvtTypeStr;   // "Idle", "downtime", "inactivity"
    AnsiString TvkWatchLi;   // watched workplaces, each enclosed in '|'
    AnsiString BeginPutAct;
    AnsiString EndPutAct;
    AnsiString SwitchBarLi;  // codes that end the state, each enclosed in '|'
    int32_t SttBegTvkOffTi = 0;
    int32_t SttEndTvkOnTi = 0;
    int32_t MaxCallPutAct = 0;
    int32_t SttToutHoldOn = 0;
};

// One action, section [ActionNameCfg - <name>]. For "PutEmail" Ps7 holds the account's
// password: kept in memory only, never written to a log or a screen line.
struct TAonCfgRec {
    AnsiString AonName;
    AnsiString AonModeStr;  // "PutSMS", "PutBarCode", "PutEmail" or the text as configured
    AnsiString Ps1, Ps2, Ps3, Ps4, Ps5, Ps6, Ps7, Ps8, Ps9, PsA;
};

// One identifier mark, section [BarMarkNameCfg - <name>].
struct TBarMarkRec {
    AnsiString Name;
    AnsiString BarMarkCode;
    AnsiString ActName;
};

// Lock: csCfgTables guards aActCfg, aEvtStt, aAonCfg and aBarMark. Monitoring start fills them
// before any other thread reads them; afterwards aActCfg still grows (activities added on the
// fly by the code evaluation on device, HTTP and action threads) and its AutoToIni flags are
// cleared by the timer thread, so every access after the start holds the lock.
extern std::recursive_mutex csCfgTables;
extern std::vector<TActCfgRec> aActCfg;
extern std::vector<TEvtSttRec> aEvtStt;
extern std::vector<TAonCfgRec> aAonCfg;
extern std::vector<TBarMarkRec> aBarMark;

// ---- Run-time tables ----

// One run of an activity; its Quillon.ini section "ActWorkID - <W_ActID>" lives as long.
struct TActWorkRec {
    int32_t W_ActID = 0;        // run number, 0 to 10000
    int32_t W_WorkID = -1;      // index in aWorkInPlace, -1 none
    AnsiString BarType;         // meaning of the code that began it
    AnsiString ActName;
    AnsiString TvkName;         // workplace
    int32_t MarkParentIDX = -1; // run number of the run it came from, -1 none
    TDateTime BeginTime = 0.0;
    TDateTime TOutEndTime = 0.0;  // MaxDateTime for none
    TDateTime TOutBegTime = 0.0;
    bool TOutBegSw = false;
    int32_t ActTypSrv = 0;
    bool SpeedChe = false;
    bool RecFree = false;  // finished
};

// One called action.
struct TAonWorkRec {
    AnsiString AonName, TvkName, SttName;
    char AonPos = 0;  // kind of call
    AnsiString AonModeStr;
    AnsiString Ps1, Ps2, Ps3, Ps4, Ps5, Ps6, Ps7, Ps8, Ps9, PsA;
    bool AonThrWait = false, AonThrRun = false, AonThrEnd = false;
    TDateTime AonShowCha = 0.0;
    AnsiString AonInfoStr, AonResStr;
    int32_t AonResNo = 0;
    int32_t AonCallCnt = 0;
    TDateTime NextAonTime = 0.0;
};

// One watched state of one workplace.
struct TSttWorkType {
    AnsiString SttName, TvkName;
    double LastInX = 0.0;
    int32_t SwapCnt = 0;
    bool SwapToOn = false, SwapToOff = false, FromBegToEndOn = false;
    TDateTime SttShowCha = 0.0;
};

// One HTTP client of the data server.
struct THttpGetCliRec {
    AnsiString IpAdr, LastGet;
    TDateTime LGetTime = 0.0, GetTiEnd = 0.0;
    bool LGetRun = false, LGetRes = false;
    int32_t RunBreak = 0;
    TDateTime EgGetTout = 0.0;
    int32_t EqGetCntX = 0;
};

// One work of an operator on an ident at a workplace; section "WorkInPlaceID - <SelfID>".
struct TWorkInPlaceRec {
    int32_t StNo = 0;
    int32_t SelfID = 0;
    int32_t WorkID = 0;
    AnsiString Tvk;
    AnsiString Plan;
    AnsiString OperNameX;
    int32_t OperID = -1;
    AnsiString IdentName;
    int32_t IdentID = -1;
    TDateTime StartTi = 0.0;
    bool WorkEnd = false;
    TDateTime EndTi = 0.0;
    int32_t CntProduct = -1;
    int32_t MinProdOn = -1;
    int32_t MinConnOk = -1;
    std::vector<AnsiString> NoteArr;
    std::vector<int32_t> PairID;
};

// Lock: csRunTables guards aActWork, aWorkInPlace, aAonWork, aSttWork and the run counter
// ActWorkID - the tables that one code evaluation changes together. The evaluation runs on
// device, HTTP, action and main threads; the timer thread ends runs and actions. aSttWork and
// aAonWork are also changed by the system states (device threads, uCoreSysEvt), the postponed
// calls and action starts (timer thread) and the action results (action threads, uCorePutAct);
// those take csCfgTables first when they need both.
extern std::recursive_mutex csRunTables;
extern std::vector<TActWorkRec> aActWork;
extern std::vector<TWorkInPlaceRec> aWorkInPlace;
extern std::vector<TAonWorkRec> aAonWork;
extern std::vector<TSttWorkType> aSttWork;
// The run counter: the last run number given; the next run takes counter + 1, 0 after 10000.
extern int32_t ActWorkID;

// Lock: csHttpGetCli guards aHttpGetCli (HTTP server threads add and update, the main thread
// shows and lists). A leaf.
extern std::recursive_mutex csHttpGetCli;
extern std::vector<THttpGetCliRec> aHttpGetCli;

// Workplace indexes waiting for the next-barcode request.
// Lock: csLeBarArr guards LeBarArr (appended by the code evaluation, taken by the timer thread).
extern std::mutex csLeBarArr;
extern std::vector<int32_t> LeBarArr;

// One queued e-mail. SmtpPass is a secret: memory only.
struct TEmlRec {
    AnsiString Err;
    AnsiString mFrom, mTo, mSubject, mText, mAttach;
    AnsiString SmtpHost, SmtpUser, SmtpPass;
    int32_t SmtpPort = 0;
    bool SmtpSsl = false, SmtpAuth = false;
    uint8_t ResID = 0;
    AnsiString ResStr;
};
// Lock: csEml guards aEml (queued wherever a note is written: device, HTTP, action and main
// threads; sent by the e-mail thread; reported and released by the main timer). A leaf lock.
extern std::recursive_mutex csEml;
extern std::vector<TEmlRec> aEml;

// Lines of the last list request of the supervision server. Main thread only: filled and read
// in one go by the supervision server; no lock.
extern std::vector<AnsiString> InspLiArr;

// Count of serious errors; above 10 the timer thread ends the program.
extern std::atomic<int32_t> FatalErrCnt;

// ---- Device threads ----

// The device threads (ICoreTvkThread of collector/devices), created by monitoring start after
// every workplace record is complete, ended and freed by the engine release. Main thread only.
extern std::vector<std::unique_ptr<ICoreTvkThread>> aTvkThr;

// ---- Table helpers ----

// Empties the configuration and run-time tables (not aTvkCore, not aTvkThr); the run counter
// goes back to 0. Program end and tests.
void CoreTablesClear();
