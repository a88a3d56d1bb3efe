#pragma once
// Monitoring: the collector's working state. Its start builds the workplace table and the
// engine tables from Kordel.ini, takes up the runs and works stored in Quillon.ini, connects
// the workplaces and starts the device threads; its stop ends the timer thread and, through
// it, the engine. Also the evaluation of the measurements of Ulvar analog modules.
//
// The devices are reached through ICoreDevices (collector/engine/uCoreDevHooks.h).
#include "collector/devices/uCoreModul.h"
#include "collector/devices/uSorel6.h"
#include "collector/engine/uCoreTables.h"
#include "platform/AnsiCodec.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Monitoring state: -1 start-up not finished, 0 start-up finished, 1 starting, 2 running,
// 3 stopping, 4 stopped. Written by the main timer and MainCore_Init only.
extern std::atomic<int32_t> MonitorStt;
extern std::atomic<bool> StartMonitoringGo;   // set by MainCore_Init when RunMonAuto is on
extern std::atomic<bool> StartMonitoringRun;
extern std::atomic<bool> StopMonitoringGo;    // set by the test command "P"
extern std::atomic<bool> StopMonitoringRun;
extern std::atomic<bool> CoreTimerThrOn;      // the timer thread may work
extern std::atomic<bool> ScrCountersGo;       // the main timer is to refresh the summary counters

// Builds the engine's tables and starts the device threads. Main thread; called by the main
// timer while MonitorStt is 1.
void MainCore_StartMonitoring();
// Stops the timer thread and, when its loop has ended, the engine. Main thread.
void MainCore_StopMonitoring();
// The transitions of the monitoring state, run by the main timer on each tick once MonitorStt
// is no longer -1: a start request is served before a stop request of the same tick, and no way
// leads from 4 back to 2. `timed` runs one step in a timed section and reports its exception
// (by default the error log gets the routine's name and the message). True when monitoring
// runs and this tick made no transition, so the running work may follow.
using TCoreTimedSection = std::function<void(const char* name, const std::function<void()>& step)>;
bool MonitorSttTick(const TCoreTimedSection& timed = {});

// Restores aActWork and aWorkInPlace from Quillon.ini (IniFiCore).
void ActWorkRestoreFromIni();
// Stores one work record (section "WorkInPlaceID - " + index) and [Glob] WorkInPlaceLen: the
// record is copied under csRunTables and written after it is released.
void AddWorkInPlaceToIni(int index);
// The write itself, of a copy taken before (`len`: the length of aWorkInPlace then); takes no
// table lock.
void WorkInPlaceCopyToIni(int index, const TWorkInPlaceRec& w, int64_t len);

// The analog receiver of a workplace: evaluates the measurements of its Ulvar module into the
// workplace's UlvarIn states. Runs on the driver's thread and touches only its own workplace.
class TUlvarRcvObj {
public:
    TUlvarRcvObj(int32_t ndx, std::shared_ptr<ISorel6> ulvar) : Ndx(ndx), Ulvar(std::move(ulvar)) {}
    int32_t Ndx;
    std::shared_ptr<ISorel6> Ulvar;
    // Takes the chain; every record is released when the call returns, evaluated or not.
    void Meri(std::unique_ptr<TSorel6Measure> measures);
};
