#pragma once
// Actions: one thread per called action (an aAonWork entry the timer thread starts). It sends
// the SMS, injects the code into the workplace or sends the e-mail, writes the result into the
// entry (AonResStr, AonResNo), counts down the calls the entry still may make and, on the last
// call of an "Idle" or "inactivity" event, marks the state ended. The timer thread reports the
// result (PutActAnyChGo) and starts the next waiting call.
//
// Modes and their parameters:
//   "PutSMS"     Ps1 serial port of the modem, Ps2 telephone number, Ps3 text (Ps2, Ps3 required)
//   "PutBarCode" Ps1 name, Ps2 meaning ("End" makes it the last call), Ps3 the code (all three)
//   "PutEmail"   Ps1 sender, Ps2 recipients, Ps3 subject, Ps4 text, Ps5 server, Ps6 user, Ps7
//                password, Ps8 port, Ps9 "1" TLS, PsA "1" authentication (all ten required)
//
// The thread copies its entry under csRunTables at its start and writes the result back under
// it at its end; the send itself holds no lock. "PutBarCode" runs the code evaluation on this
// thread, which takes csCfgTables and csRunTables itself.
#include "collector/engine/uCoreTimerThr.h"

#include <atomic>
#include <memory>

class TPutActThrClass final : public ICorePutActThr, public std::enable_shared_from_this<TPutActThrClass> {
public:
    // The thread of aAonWork entry _Ndx, not yet started (Ndx -1 for an index out of range).
    explicit TPutActThrClass(int _Ndx);
    // Starts the thread; false when there is no entry or the system refused a thread.
    bool Start();
    // Marks the thread as asked to end. A call in progress is not broken off: an SMS dialogue
    // or an SMTP transfer ends by its own time limits.
    void Terminate() override { Terminated = true; }

    int Ndx = -1;
    std::atomic<bool> Terminated{false};
};

// Creates and starts the thread of entry aonNdx; null when none could be started, in which case
// the entry is finished with a failure that the timer thread reports.
std::shared_ptr<ICorePutActThr> PutActThrCreate(int aonNdx);

// Waits up to waitMs for the action threads; the ones still sending afterwards are left to end
// alone and write nothing more. True when all had ended. Engine release (after the timer and
// device threads) and tests.
bool PutActThrEndAll(int waitMs);
