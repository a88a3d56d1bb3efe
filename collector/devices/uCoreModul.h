#pragma once
// The workplace table: one record per monitored workplace, shared by the main thread (timers),
// the device threads (each only its own range of workplaces, their socket events included), the
// timer thread and the HTTP server threads.
//
// Thread rules of the record:
// - aTvkCore is resized only while no device thread, timer-thread round or socket event can
//   reach it (monitoring start before the threads exist, engine release after they ended), so
//   indexing the table needs no lock. Every user checks 0 <= index < aTvkCore.size() first.
// - Flags, counters and date-times that one thread sets and another takes are atomics: one side
//   sets the flag after it wrote the data, the other clears it after it took the data.
// - Texts and object references that change while monitoring runs are guarded by the record's
//   own `Lock` (marked "Lock" below). Configuration values read at monitoring start are written
//   before the threads exist and only read afterwards.
// - The receive buffers EthVarnObj_ReadBuff, ExtBarXapiObj_ReadBuff and ExtBarXapiObj_NoConBuf
//   are appended and taken (read and emptied in one step) only under `BufLock`, never held
//   across a wait.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class ITarvoPlus;
class ISorel6;
class TUlvarRcvObj;
class TTvkOnEventObj;
class TExtBarXapiObj;
class TEthVarnCliObj;
namespace plat {
class SocketReactor;
}

// 0100-01-01 00:00: "never" for LastConnOk.
constexpr TDateTime NeverDateTime = -657434.0;

// State of one analog input of an Ulvar module (inputs 1 to 3). Written by the analog receiver
// between minute reads and read by the minute read, both in the workplace's device thread.
struct TUlvarInRec {
    bool First = true;
    uint16_t LastVal = 0;
    uint16_t Hi = 1010;
    uint16_t Lo = 1000;
    int32_t Count = 0;
    bool LastState = false;
    bool NewState = false;
};

// Arrays of the design are indexed 1..3; element 0 is unused.
template <typename T>
using TIn3 = std::array<T, 4>;

struct TModulRec {
    TModulRec();
    TModulRec(const TModulRec&) = delete;
    TModulRec& operator=(const TModulRec&) = delete;

    std::atomic<bool> BuildCiTvk{false};
    std::atomic<bool> ClearTVk{false};
    AnsiString ConnStr;  // Lock
    std::atomic<int32_t> DevType{0};
    AnsiString ModulName;
    AnsiString TvkCode;
    AnsiString CloneName;
    AnsiString GroupName;
    AnsiString MacAdresa;
    std::atomic<bool> IpMacRecv{false};
    AnsiString IpMacAdr;   // Lock
    AnsiString IpGetAdrX;  // Lock
    std::atomic<double> IpMacTOut{-1.0};
    int32_t ConMode = 0;
    int32_t ApiMode = 0;
    int32_t ApiTimeMode = 0;
    AnsiString IpAdresa;  // Lock (learned by discovery while monitoring runs)
    int32_t EthPort = 0;
    bool AutoEndIgnor = false;
    std::atomic<int32_t> ProductID{-1};
    std::atomic<int32_t> SerialNo{-1};
    std::atomic<bool> SNFrom{false};
    bool AktivityX = true;
    std::atomic<bool> ConnectOK{false};
    std::atomic<double> LastConnOk{NeverDateTime};
    std::atomic<double> CountQueryTime{0.0};
    std::shared_ptr<ITarvoPlus> RPivex;        // Lock
    std::shared_ptr<ISorel6> RUlvarethX;       // Lock
    std::shared_ptr<TUlvarRcvObj> UlvarRcvObj; // Lock
    std::shared_ptr<TTvkOnEventObj> onImput;   // Lock
    std::atomic<int32_t> CntMaxX{0};
    std::atomic<int32_t> CntErr{0};
    TIn3<std::atomic<int32_t>> CntInRun;
    TIn3<std::atomic<int32_t>> CntInBak;
    std::atomic<bool> SttRunPiv{false};
    std::atomic<int32_t> SttRunExt{0};
    AnsiString ExtBarXapiAdr;
    int32_t ExtBarXapiPort = -1;
    std::shared_ptr<TExtBarXapiObj> ExtBarXapiObj;  // Lock
    AnsiString ExtBarXapiObj_ReadBuff;              // BufLock
    AnsiString ExtBarXapiObj_NoConBuf;              // BufLock
    std::atomic<bool> ExtBarXapiObj_EventToTimer{false};
    std::atomic<bool> ExtBarXapiObj_MinRun{false};
    std::shared_ptr<TEthVarnCliObj> EthVarnObj;  // Lock
    std::atomic<bool> EthVarnObj_OnConnect{false};
    std::atomic<bool> EthVarnObj_OnRecv{false};
    AnsiString EthVarnObj_OnSockErr;  // Lock
    AnsiString EthVarnObj_OnRecvExc;  // Lock
    AnsiString EthVarnObj_OnSendExc;  // Lock
    std::atomic<bool> EthVarnObj_OnDisconnet{false};
    std::atomic<bool> EthVarnObj_InitOK{false};
    AnsiString EthVarnObj_ReadBuff;  // BufLock
    std::atomic<bool> EthVarnObj_EventToTimer{false};
    std::atomic<bool> EthVarnObj_SndRcvRun{false};
    std::atomic<bool> EthVarnObj_SpEventRun{false};
    bool ColorSw = false;
    bool MinOrCycl = false;
    TIn3<uint16_t> WrShiftNo{0, 30, 30, 30};
    int32_t ShiftRedPerc = 50;
    TIn3<int32_t> Shift100perc{0, 480, 480, 480};
    TIn3<TUlvarInRec> UlvarIn;
    bool In1OnOff = false;
    bool AutoNotifyOff = false;
    bool SaveAutoNotify2 = false;
    double In1Multi = 1.0;
    int32_t No012WorkMode = 0;
    double In12WorkCntOff = 1.0;
    double In12WorkCntOn = 2.0;
    std::atomic<double> In012WorkLastVal{-1.0};
    bool AlarmMode = false;
    bool SaveAutoNotify3 = false;
    std::atomic<int32_t> BarSig{-1};
    std::atomic<int32_t> BarCout{0};
    std::atomic<double> BarTimeInc{0.0};
    std::atomic<int32_t> LastSig{-1};
    std::atomic<bool> CfgSave{true};
    std::atomic<bool> ReWriBeginOn{false};
    std::atomic<double> ReWriBeginDT{0.0};
    std::atomic<int32_t> ReWriBeEndTi{-1};
    std::atomic<int32_t> AnyReWriCnt{0};
    std::atomic<int32_t> AnyErrorCnt{0};
    std::atomic<bool> ReWriAnyEnd{false};
    std::atomic<int32_t> ReWriThrEndCntX{-1};
    std::atomic<bool> ReWriErr{false};
    // The same report for bad input from outside (an HTTP post): shown and recorded like
    // ReWriErr, but never counted toward FatalErrCnt, so no sender can end the collector.
    std::atomic<bool> ReWriErrOut{false};
    AnsiString ReWriErrStr;  // Lock
    std::atomic<uint8_t> ReWriTimLastMin{100};
    std::atomic<int32_t> ReWriTimIncTestX{0};
    std::atomic<int32_t> ReWriThrIncTestX{0};
    std::vector<AnsiString> SttNameArr;
    AnsiString ApiLoad;  // Lock
    std::atomic<bool> ApiConnEvt{false};

    // Guards the fields marked "Lock" (recursive: a holder may call code that reads them again).
    mutable std::recursive_mutex Lock;
    // Guards the receive buffers; held only for one append or one take.
    mutable std::mutex BufLock;

    // Text fields marked "Lock", read and written whole.
    AnsiString getText(const AnsiString TModulRec::*field) const;
    void setText(AnsiString TModulRec::*field, const AnsiString& value);
};

// A device thread (the polling thread of 20 workplaces) as the engine starts and ends it.
class ICoreTvkThread {
public:
    virtual ~ICoreTvkThread() = default;
    virtual void Start() = 0;
    // Asks the thread to end, without waiting.
    virtual void Terminate() = 0;
    virtual void WaitFor() = 0;
};

// The workplace table; a deque so that records never move while the table grows.
extern std::deque<TModulRec> aTvkCore;
// The HTTP server's threads live longer than the table: they hold this lock shared while they
// look workplaces up, and monitoring start and the engine release hold it exclusively while
// they resize the table and write the records' configuration. The engine's own threads do not
// need it (they do not exist while the table changes).
extern std::shared_mutex csTvkCoreSize;

// True for a valid workplace index.
inline bool TvkNdxOk(int64_t ndx) { return ndx >= 0 && ndx < static_cast<int64_t>(aTvkCore.size()); }

// The socket reactor of the device thread that serves workplace Ndx (one per block of 20
// workplaces), made on first use and kept while a socket or the thread holds it: the device
// sockets of a block wait in it, and only its device thread runs it. Tests without device
// threads switch TvkReactorsOnEventLoop on: reactors made meanwhile run on the event loop of
// the thread that makes them.
std::shared_ptr<plat::SocketReactor> TvkReactorOf(int Ndx);
void TvkReactorsOnEventLoop(bool on);
