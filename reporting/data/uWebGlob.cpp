/*
 * Collects text from callers in shared strings under one mutex and hands it over in a single swap.
 * The Add functions append; AlertsFlush moves everything into a TAlertsFlush, whose displayLines
 * splits it for display. AlertsLogRotate moves the same file that AlertsFlush appends to, so it
 * has to run before the first flush that logs.
 */
#include "reporting/data/uWebGlob.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uErrLog.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

std::mutex csFetchHandOver;
AnsiString EventsInfoText;
AnsiString DebugEventsText;
AnsiString AlertsText;
std::atomic<bool> ShowEventsOnStart{false};
std::atomic<bool> ShowDebugToo{false};
std::atomic<bool> AlertsToLogFile{false};

namespace {
AnsiString stamp() { return FormatDateTime("hh:nn:ss", Now(), vFmtISO); }
}  // namespace

void AddStrToAlerts(const AnsiString& text) {
    if (LogDataDir.isEmpty() || text.empty()) return;
    // Written before the lock is taken, so a slow disk does not hold up other threads.
    const bool logged = AddStrToLogFi(text);
    const AnsiString t = stamp();
    std::lock_guard g(csFetchHandOver);
    if (!logged) AlertsText += t + AnU8(" Nepodařilo se zapsat do chybového souboru") + "\r";
    AlertsText += t + " " + text + "\r";
}

void AddWStrToAlerts(const QString& text) { AddStrToAlerts(An(text)); }

void AddEventsInfo(const AnsiString& lines) {
    std::lock_guard g(csFetchHandOver);
    EventsInfoText += lines;
}

void AddDebugEvents(const AnsiString& lines) {
    std::lock_guard g(csFetchHandOver);
    DebugEventsText += lines;
}

void AddDebugTrace(const AnsiString& text) {
    if (ShowDebugToo.load()) AddDebugEvents(stamp() + text + "\r");
}

QStringList TAlertsFlush::displayLines() const {
    QStringList out;
    // The added CRs keep an unterminated last line from joining the next buffer's first; the empty
    // parts they cause are skipped.
    const QString all = Wi(info) + "\r" + Wi(debug) + "\r" + Wi(alerts) + "\r";
    for (const QString& l : all.split(QRegularExpression("[\r\n]"), Qt::SkipEmptyParts)) out << l;
    return out;
}

QString AlertsLogPath() { return IncludeTrailingSlash(LogDataDirNotGet) + "AlertsLog.txt"; }

TAlertsFlush AlertsFlush() {
    TAlertsFlush f;
    {
        std::lock_guard g(csFetchHandOver);
        // f starts out empty, so each swap also clears the shared buffer.
        f.info.swap(EventsInfoText);
        f.debug.swap(DebugEventsText);
        f.alerts.swap(AlertsText);
    }
    if (AlertsToLogFile.load() && !LogDataDirNotGet.isEmpty()) {
        if (!f.debug.empty()) AddStrToFile(AlertsLogPath(), f.debug);
        if (!f.alerts.empty()) AddStrToFile(AlertsLogPath(), f.alerts);
    }
    return f;
}

void AlertsLogRotate() {
    if (LogDataDirNotGet.isEmpty()) return;
    const QString path = AlertsLogPath();
    const QString old = IncludeTrailingSlash(LogDataDirNotGet) + "AlertsLog.old";
    // Leaving here keeps the existing AlertsLog.old when there is no newer log to replace it.
    if (!QFile::exists(path)) return;
    // QFile::rename does not overwrite an existing file, so the old one must go first.
    QFile::remove(old);
    QFile::rename(path, old);
}
