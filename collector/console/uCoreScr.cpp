/*
 * Moves the engine's queued screen lines to the console and the viewer link, and limits how long
 * that goes on. Loading the settings sets the display mode and a deadline; the periodic check
 * turns a passed deadline into a request for mode 0. Until the settings are loaded the deadline is
 * MaxDateTime, so the check requests nothing.
 */
#include "uCoreScr.h"

#include "collector/engine/uCoreApp.h"
#include "collector/engine/uCoreInspLink.h"
#include "collector/engine/uCoreMonitor.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "platform/Clock.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace CoreScr {

int32_t ServerViewOn = 0;
std::atomic<double> ScrOutputDeadline{MaxDateTime};

namespace {

std::mutex csConsole;
constexpr double kOutputSeconds = 180.0;

void stdoutWrite(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

bool flushRunning = false;

}  // namespace

std::function<void(const QByteArray& line)> ConsoleWrite = stdoutWrite;

void ConsoleLine(const QString& text) {
    const QStringList lines = text.split('\n');
    // Held for the whole text, so the lines of two callers' texts do not mix.
    std::lock_guard g(csConsole);
    for (const QString& l : lines) {
        QByteArray b = FoldDiacritics(l).toUtf8();
        b += '\n';
        if (ConsoleWrite) ConsoleWrite(b);
    }
}

void ScrSettingsLoad() {
    ServerViewOn = IniFiCore ? IniFiCore->ReadInteger("Glob", "ServerViewOn", 0) : 0;
    ScrMode = IniFiCore ? IniFiCore->ReadInteger("Glob", "ScrMode", 2) : 2;
    ScrOutputDeadline = ServerViewOn != 1 ? Now() + kOutputSeconds * OneSecond : MaxDateTime;
}

void ScrCountersUpdate() { ScrCountersGo = false; }

void ScrLogFlush() {
    // The console prints in mode 2 only: what mode 0 queued (the notice that updates stopped)
    // waits for the output to resume, unlike the window, which shows it at once.
    if (ScrMode.load() != 2) return;
    if (flushRunning) return;
    flushRunning = true;
    try {
        const std::vector<TCoreLmScrRec> lines = CoreLmScr_Take();
        for (const TCoreLmScrRec& r : lines) {
            ConsoleLine(Wi(r.S));
            CoreInspLink->LogLineToView(r.S, r.Color, r.Tab);
        }
    } catch (...) {
    }
    // Reached after an exception too, or no later flush would print; lines taken but not yet
    // printed are then lost.
    flushRunning = false;
}

void ScrOutputCheck() {
    if (ScrMode.load() == 0 || Now() <= ScrOutputDeadline.load()) return;
    // Disarmed first, so the next tick does not ask again; the mode is stored before the flag that
    // announces it.
    ScrOutputDeadline = MaxDateTime;
    ScrModeReq = 0;
    ScrModeReqGo = true;
}

void ScrModeApplied(int mode) {
    if (mode == 2 && ServerViewOn != 1) ScrOutputDeadline = Now() + kOutputSeconds * OneSecond;
}

}  // namespace CoreScr
