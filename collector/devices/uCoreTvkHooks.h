#pragma once
// The device library's upward seams: what the device threads, the identification and the device
// events need from the layers above them, which this library cannot include. Each is a small
// interface whose defaults do nothing, reached through one global pointer that always points at
// a valid object; the program's registration installs the real one once, before any device
// thread runs, and tests install their own.
//
//   ICoreDevEngine  - the engine (CoreDevRegister of collector/engine/uCoreDevHooks): day-log
//                     records, code evaluation, system states, the next-barcode queue, the analog
//                     receiver, Kordel.ini, request flags and the Lantronix search.
//   ICoreDevApiTest - the XML API server (collector/services): its requested test error.
//   ICoreDevTime    - time and chance; the default is real time and a real generator, tests
//                     install their own so that no test waits for real time or depends on chance.
#include "collector/devices/uSorel6.h"
#include "platform/AnsiCodec.h"

#include <cstdint>
#include <memory>

class TUlvarRcvObj;

class ICoreDevEngine {
public:
    virtual ~ICoreDevEngine() = default;

    // ---- Day-log records and rows of table `log` ----
    // Input state (subtype 0x31) or counter (0x60) record; with `clone` under the CloneName.
    virtual void InputToLogFile(int ndx, bool clone, uint16_t subtype, uint16_t inNum, int32_t value) {
        (void)ndx, (void)clone, (void)subtype, (void)inNum, (void)value;
    }
    virtual void InputToDbLog(int ndx, uint16_t subtype, uint16_t inNum, int32_t value) {
        (void)ndx, (void)subtype, (void)inNum, (void)value;
    }
    // Module message (record type 1) of a kind and its row.
    virtual void ModulMsgToLogFile(int ndx, uint16_t kind, const AnsiString& text) { (void)ndx, (void)kind, (void)text; }
    virtual void ModulMsgToDbLog(int ndx, uint16_t kind, const AnsiString& text) { (void)ndx, (void)kind, (void)text; }
    // Both the day-log message and its row.
    void ModulMsg(int ndx, uint16_t kind, const AnsiString& text) {
        ModulMsgToLogFile(ndx, kind, text);
        ModulMsgToDbLog(ndx, kind, text);
    }

    // ---- Engine logic ----
    // System-state detection from the minute values: state of input 2, counter-2 and counter-1
    // differences (-1: not read).
    virtual void SttWorkSwapProc(int ndx, int in2, int cnt2, int cnt1) { (void)ndx, (void)in2, (void)cnt2, (void)cnt1; }
    // The code evaluation of a terminal barcode: true when it has queued the next-barcode
    // request itself.
    virtual bool EvalAndBarStrToLog(int ndx, int barSig, const AnsiString& code, int inCount) {
        (void)ndx, (void)barSig, (void)code, (void)inCount;
        return false;
    }
    // Queues the workplace for the next-barcode request; may throw.
    virtual void NextBarcodeQueue(int ndx) { (void)ndx; }
    // Creates the analog receiver of an Ulvar module; `meri` receives its measurement handler.
    // Null: no receiver (the measurements are dropped).
    virtual std::shared_ptr<TUlvarRcvObj> UlvarRcvObjCreate(int ndx, std::shared_ptr<ISorel6> ulvar,
                                                            TNotifySorel6Measure& meri) {
        (void)ndx, (void)ulvar, (void)meri;
        return nullptr;
    }
    // Creates the workplace's external barcode reader socket object; an error text, empty on success.
    virtual AnsiString ExtBarCliObj_Create(int ndx) {
        (void)ndx;
        return {};
    }

    // ---- Files and flags of the engine ----
    // Hands one integer key of Kordel.ini to the engine, which writes the keys of all devices
    // together (and reports a key it could not write); false when it was refused at once.
    virtual bool KordelIntegerToWrite(const AnsiString& section, const char* key, int value) {
        (void)section, (void)key, (void)value;
        return true;
    }
    // Asks the main timer's connect sweep to run.
    virtual void TryConnectRequest() {}
    // The communication loops are alive; every device-thread cycle.
    virtual void CommAlive() {}
    // The serious-error counter: add to it, or set it.
    virtual void FatalErrAdd(int delta) { (void)delta; }
    virtual void FatalErrSet(int value) { (void)value; }
    // Lantronix discovery: the search state (0 idle, 1 requested, 2 running, 3 ended; without
    // discovery there is no search to wait for, so it has ended) and a request for a search.
    virtual int LantronixSearchStt() { return 3; }
    virtual void LantronixSearchRequest() {}
};
// Never null. Set once by the engine's registration (tests: their own, then back to the default).
extern ICoreDevEngine* CoreDevEngine;
ICoreDevEngine* CoreDevEngineDefault();

class ICoreDevApiTest {
public:
    virtual ~ICoreDevApiTest() = default;
    // A test error requested through the XML API: true once per request; the request is taken
    // and its raise noted for the timer thread.
    virtual bool ApiTestErrTake() { return false; }
};
extern ICoreDevApiTest* CoreDevApiTest;
ICoreDevApiTest* CoreDevApiTestDefault();

class ICoreDevTime {
public:
    virtual ~ICoreDevTime() = default;
    // Pauses the calling thread (the identification's reply loop, the minute pass). A device
    // thread runs its socket reactor meanwhile.
    virtual void Sleep(int ms);
    // A uniform integer 0 .. n-1 (the simulated device).
    virtual int Random(int n);
};
extern ICoreDevTime* CoreDevTime;
ICoreDevTime* CoreDevTimeDefault();
