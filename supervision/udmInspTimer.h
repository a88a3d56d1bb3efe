#pragma once
// The supervision step of both clients: every 300 ms on the main thread it turns the link events
// and parsed lines into actions - the per-minute trace of the collector's ticks, reconnects,
// the restart chain when ticks stop (close request, end of the process, start, connect, first
// tick), fatal errors, the collector's requests for a test mail and the process handle, and the
// daily restart. Every wait is a deadline compared with the clock; nothing sleeps here.
#include "platform/DateTime.h"

#include <QObject>
#include <QTimer>

#include <cstdint>

// Second, minute and day seen by the previous pass.
extern int32_t LSec, LMin;
extern TDateTime LastDay;
extern bool InspTimerProcRun;

// One pass.
void InspTimerProc();

class TdmInspTimer final : public QObject {
public:
    // The timer runs from here on.
    TdmInspTimer();
    ~TdmInspTimer() override;
    TdmInspTimer(const TdmInspTimer&) = delete;
    TdmInspTimer& operator=(const TdmInspTimer&) = delete;

    // One pass unless one is running; what it throws is logged.
    void tmr1Timer();
    QTimer tmr1;
};

extern TdmInspTimer* dmInspTimer;
