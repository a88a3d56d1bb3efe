#pragma once
// The device threads: each polls a fixed block of 20 consecutive workplaces of aTvkCore. A
// thread walks its block and acts on what the socket events (which it runs itself) left in the
// workplace records (a fresh connection to identify, received bytes to cut into frames, errors
// and disconnects to report); once a minute, in the first ten seconds of the minute, it reads
// inputs and counters of each of its workplaces (the minute read) into day-log records and
// rows. A workplace whose IP address is not valid runs as a simulated device.
//
// A thread sleeps until something is due: a socket event of its workplaces, the next minute
// pass, at the latest half a second (the communication time stamp of the main window, a clock
// that was set meanwhile). Idle devices thus cost no cycles every 100 ms.
//
// Threads: the cycle, the minute read and the identification run on the thread, and so do the
// socket events of its own workplaces: the thread runs their reactor (TvkReactorOf) while it
// waits, between cycles and inside the waits of its requests. The events only set flags, texts
// and bytes in the record (thread rules in uCoreModul.h). The timing figures are written by the thread and read and reset by the
// debug window (atomics; the name under csNames). Tests make a thread without starting it and
// call TvkTimProc, TvkMinutePass or TvkReWri themselves after moving the clock.
#include "collector/devices/uCoreModul.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// Time of the last minute pass of any device thread.
extern std::atomic<double> LastCommTime;

class TCoreTvkThread final : public ICoreTvkThread {
public:
    static constexpr int TvkPerThread = 20;
    // The longest sleep of an idle thread between two cycles.
    static constexpr int IdleWakeMs = 500;
    // More failed cycles in a row than this stop the thread and the program.
    static constexpr int FailMax = 200;
    static constexpr int MinutePassSec = 10;   // the pass runs in seconds 0 .. 9
    static constexpr int MinutePassGapMs = 55000;
    static constexpr int FirstPassDelayMs = 3000;

    // Created suspended: ThrNdx := Ndx, TvkThrMin := Ndx * 20, InitTime := now + 3 s.
    explicit TCoreTvkThread(int Ndx);
    ~TCoreTvkThread() override;

    void Start() override;
    void Terminate() override;
    void WaitFor() override;
    bool Terminated() const { return fTerminated.load(); }

    // One turn of the thread body after its 100 ms pause: the cycle with its timing and the
    // failure count. False when the thread must stop (more than FailMax failed cycles in a row;
    // FatalErrCnt is then 20).
    bool ExecuteStep();
    // One cycle over the block: the hand-overs of each workplace, then the minute pass when due.
    void TvkTimProc();
    // Milliseconds from `now` until the minute pass is due: the first moment after InitTime
    // that lies in the seconds 0 .. 9 of a minute (0: due now).
    static int64_t MinutePassDueInMs(TDateTime now, TDateTime initTime);
    // How long the thread may sleep before its next cycle when no socket event comes.
    int NextWakeMs() const;
    // The minute pass over the block (the Lantronix wait, then the minute read of each workplace).
    void TvkMinutePass(TDateTime passTime);
    // The minute read of one workplace.
    void TvkReWri(int Ndx);
    // Bracket every device call and recording step of the minute read.
    void TvkReWriCallStart(const AnsiString& Name);
    void TvkReWriCallExc(const AnsiString& Message);
    void TvkReWriCallEnd(int Ndx);

    // The longest call over all minute reads, and resetting the figures of the debug window.
    AnsiString TvkReWriMaxNameEndGet() const;
    void FiguresReset();
    int FailCount() const { return fFailCnt; }

    const int ThrNdx;
    const int TvkThrMin;
    std::atomic<uint16_t> Hour{0}, Min{0}, Sec{0}, MSec{0};
    std::atomic<double> InitTime{0.0};
    std::atomic<bool> LantronixGo{false};

    // Timing of the minute read (thread only, except the "End" figures).
    uint64_t TvkReWriCallTic = 0;
    AnsiString TvkReWriCallName;
    AnsiString TvkReWriExcStr;
    uint64_t TvkReWriFinTic = 0;
    uint64_t TvkReWriSumCntTic = 0;
    uint64_t TvkReWriMaxTic = 0;
    AnsiString TvkReWriMaxName;
    std::atomic<uint64_t> TvkReWriSumCntTicEnd{0};
    std::atomic<uint64_t> TvkReWriMaxTicEnd{0};
    // Timing of the cycle.
    std::atomic<uint64_t> TvkTimProcTryTic{0}, TvkTimProcLastTryTic{0};
    std::atomic<uint64_t> TvkTimProcLenTic{0}, TvkTimProcLenTicMax{0};
    std::atomic<uint64_t> TvkTimProcDelTic{0}, TvkTimProcDelTicMax{0};

private:
    enum class TReadEnd { Done, Retry, Stop };
    struct TReadVals {
        int32_t In2 = -1;
        int32_t Cnt1 = -1;
        int32_t Cnt2 = -1;
    };

    void Execute();
    void TvkHandOver(int Ndx);
    void LantronixWait();
    void TvkReWriDevice(int Ndx);
    TReadEnd TvkReWriPivex(int Ndx, TReadVals& v, AnsiString& err);
    TReadEnd TvkReWriUlvar(int Ndx, TReadVals& v, AnsiString& err);
    void TvkReWriRandom(int Ndx);
    void TvkReWriFiguresEnd();
    // A device call: its exception ends the attempts (after it was noted).
    template <typename F>
    bool DeviceCall(const char* Name, int Ndx, F fn);
    // A recording step: its exception is logged and the read goes on.
    template <typename F>
    void RecordStep(const AnsiString& Name, int Ndx, F fn);
    // The counter difference of counter n with its plausibility check and report.
    int32_t CntStep(int Ndx, int n, int32_t Value, bool errLogLine);

    std::thread fThread;
    // The sockets of this thread's workplaces; the thread waits on them between its cycles.
    std::shared_ptr<plat::SocketReactor> fReactor;
    std::atomic<bool> fTerminated{false};
    int fFailCnt = 0;
    mutable std::mutex csNames;
    AnsiString fMaxNameEnd;  // csNames
};
