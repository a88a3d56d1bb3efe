#pragma once
// What the device threads, the identification and the device events need from the engine
// (collector/engine), which this library cannot include: the day-log record builders, the code
// evaluation, the system states, the next-barcode queue, the analog receiver of Ulvar modules,
// Kordel.ini and a few request flags. The engine fills them at program start (CoreDevRegister of
// collector/engine/uCoreDevHooks); a hook that is not set is skipped.
//
// Sleep and Random have working defaults; tests replace them so that no test waits for real
// time or depends on chance.
#include "collector/devices/uSorel6.h"
#include "platform/AnsiCodec.h"

#include <cstdint>
#include <functional>
#include <memory>

class TUlvarRcvObj;

struct TCoreTvkHooks {
    // ---- Day-log records and rows of table `log` ----
    // Input state (subtype 0x31) or counter (0x60) record; with `clone` under the CloneName.
    std::function<void(int ndx, bool clone, uint16_t subtype, uint16_t inNum, int32_t value)> InputToLogFile;
    std::function<void(int ndx, uint16_t subtype, uint16_t inNum, int32_t value)> InputToDbLog;
    // Module message (record type 1) of a kind and its row.
    std::function<void(int ndx, uint16_t kind, const AnsiString& text)> ModulMsgToLogFile;
    std::function<void(int ndx, uint16_t kind, const AnsiString& text)> ModulMsgToDbLog;

    // ---- Engine logic ----
    // System-state detection from the minute values: state of input 2, counter-2 and counter-1
    // differences (-1: not read).
    std::function<void(int ndx, int in2, int cnt2, int cnt1)> SttWorkSwapProc;
    // The code evaluation of a terminal barcode (same type as TBarCodeEvalFn): true when it has
    // queued the next-barcode request itself.
    std::function<bool(int ndx, int barSig, const AnsiString& code, int inCount)> EvalAndBarStrToLog;
    // Queues the workplace for the next-barcode request (LeBarArr, SendNextBarcodeGo); may throw.
    std::function<void(int ndx)> NextBarcodeQueue;
    // Creates the analog receiver of an Ulvar module; `meri` receives its measurement handler.
    std::function<std::shared_ptr<TUlvarRcvObj>(int ndx, std::shared_ptr<ISorel6> ulvar, TNotifySorel6Measure& meri)>
        UlvarRcvObjCreate;
    // Creates the workplace's external barcode reader socket object; an error text, empty on success.
    std::function<AnsiString(int ndx)> ExtBarCliObj_Create;

    // ---- Files and flags of the engine ----
    // Writes one integer key of Kordel.ini (write-through); false when it was not written.
    std::function<bool(const AnsiString& section, const char* key, int value)> KordelWriteInteger;
    // Asks the main timer's connect sweep to run (TryConnectGo).
    std::function<void()> TryConnectRequest;
    // The communication loops are alive (CommAliveTime := now); every device-thread cycle.
    std::function<void()> CommAlive;
    // The serious-error counter: add to it, or set it.
    std::function<void(int delta)> FatalErrAdd;
    std::function<void(int value)> FatalErrSet;
    // Lantronix discovery: the search state (0 idle, 1 requested, 2 running, 3 ended) and a
    // request (state 1, deadline now + 3 s, LantronixSearchGo). Without a state the threads do
    // not wait for a search.
    std::function<int()> LantronixSearchStt;
    std::function<void()> LantronixSearchRequest;
    // A test error requested through the XML API: true once per request; the request is taken
    // and its raise noted for the timer thread.
    std::function<bool()> ApiTestErrTake;
    // MessageBeep(1000).
    std::function<void()> Beep;

    // ---- Time and chance ----
    // Pauses the calling thread (the identification's reply loop, the minute pass). Real time;
    // a device thread runs its socket reactor meanwhile.
    std::function<void(int ms)> Sleep;
    // A uniform integer 0 .. n-1 (the simulated device).
    std::function<int(int n)> Random;
};
extern TCoreTvkHooks CoreTvkHooks;

// The hooks with nothing filled but the default Sleep and Random.
TCoreTvkHooks CoreTvkHooksDefault();

// Calls of the hooks that do nothing when a hook is not set.
namespace tvkhook {
void InputToLogFile(int ndx, bool clone, uint16_t subtype, uint16_t inNum, int32_t value);
void InputToDbLog(int ndx, uint16_t subtype, uint16_t inNum, int32_t value);
// Both the day-log message and its row.
void ModulMsg(int ndx, uint16_t kind, const AnsiString& text);
// Only the day-log message.
void ModulMsgToLogFile(int ndx, uint16_t kind, const AnsiString& text);
void FatalErrAdd(int delta);
void Beep();
void Sleep(int ms);
int Random(int n);
}  // namespace tvkhook
