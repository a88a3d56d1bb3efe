#pragma once
// QuillonServer's screen log: the queued screen-log lines go to the console, diacritics folded,
// and are mirrored to a connected viewer. Unless Quillon.ini [Glob] ServerViewOn is 1, the
// output stops 180 s after start (the display mode is asked to become 0) and runs again for
// 180 s each time a viewer switches the mode back to 2.
#include "collector/engine/uCoreUtil.h"  // FoldDiacritics
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace CoreScr {

// Quillon.ini [Glob] ServerViewOn, read at start.
extern int32_t ServerViewOn;
// The moment the output stops; MaxDateTime when off.
extern std::atomic<double> ScrOutputDeadline;

// Writes one line (with its line end) to the console; stdout by default. Tests replace it.
extern std::function<void(const QByteArray& line)> ConsoleWrite;
// Writes the text folded, each of its lines as a console line.
void ConsoleLine(const QString& text);

// ServerViewOn and ScrMode (default 2) from Quillon.ini [Glob]; arms the output deadline.
void ScrSettingsLoad();
// Only clears the counters' refresh request: this build shows no counters.
void ScrCountersUpdate();
// Prints the queued lines (each folded) and mirrors them to the viewer; the queue is taken in
// one step, so a line queued meanwhile waits for the next flush. Only in display mode 2: in any
// other mode the lines stay queued. Exceptions are swallowed.
void ScrLogFlush();
// The output deadline has passed while something is shown: the deadline goes off and display
// mode 0 is requested. Called every main-loop tick.
void ScrOutputCheck();
// A display mode applied by the supervision server: mode 2 re-arms the 180 s (ServerViewOn not 1).
void ScrModeApplied(int mode);

}  // namespace CoreScr
