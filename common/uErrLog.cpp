#include "common/uErrLog.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uTvgGlob.h"
#include "common/uUtils.h"
#include "platform/Clock.h"
#include "platform/CrashReport.h"
#include "platform/ExclusiveFile.h"
#include "platform/SpecialDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>

QString StartInfoFiName;
std::atomic<bool> StartInfoRun{false};
std::atomic<int32_t> StartInfoCnt{-1};
QString StartInfoBaseName = "/StartInfoDskCore.txt";

namespace {

// The folder of the files kept beside the executable, without a trailing '/': the executable's
// folder, or the local folder where that cannot be written (an install in /usr/bin).
QString exeFolder() { return plat::ExeSideDir(AppExeFolder); }

// Opens (creating when missing), appends, flushes to disk and closes.
bool appendToFile(const QString& path, std::string_view bytes) {
    try {
        plat::ExclusiveFile f;
        if (f.create(path, false) != plat::ExclusiveFile::Status::Ok) return false;
        if (!f.seekEnd() || !f.writeAll(bytes)) return false;
        f.flush();
        return true;
    } catch (...) {
        return false;
    }
}


}  // namespace

// ---- Error log ----

QString TodayFiLogName(int number) {
    QString day = YYMMDDNow.ensure();
    if (number < 0) return "ErrLog_" + day + ".txt";
    return "ErrLog_" + day + "_" + QString::number(number) + ".txt";
}

AnsiString LogBytes(std::string_view bytes, size_t max, size_t total) {
    if (total == std::string_view::npos) total = bytes.size();
    AnsiString out(bytes.substr(0, max));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    if (total > out.size()) out += " ...[" + AnIntToStr(static_cast<int64_t>(total)) + " B]";
    return out;
}

namespace {
// The error log's folder, made when missing; the folder beside the executable when the data
// folder's cannot be made (then `note` tells so).
QString errLogFolder(AnsiString& note) {
    const QString dataDir = UserDataNotGet ? LogDataDirNotGet : LogDataDir;
    const QString fallback = exeFolder() + "/ErrDir/";
    QString folder = dataDir.isEmpty() ? fallback : IncludeTrailingSlash(dataDir) + "ErrDir/";
    if (!plat::ForceDirectories(folder) && folder != fallback) {
        note = AnU8("Nepodařlo se vytvořit složku ") + An(folder) + "\r\n";
        folder = fallback;
        plat::ForceDirectories(folder);
    }
    return folder;
}
std::atomic<bool> crashReportOn{false};
}  // namespace

void ErrLogCrashReportInstall() {
    AnsiString note;
    const QString folder = errLogFolder(note);
    plat::CrashTexts t;
    t.signal = QString::fromUtf8("Neočekávaný konec programu: signál ");
    t.address = QString::fromUtf8(", adresa ");
    t.sender = QString::fromUtf8(", poslal proces ");
    t.thread = QString::fromUtf8(", vlákno ");
    t.terminate = QString::fromUtf8("Neočekávaný konec programu: std::terminate");
    t.exception = QString::fromUtf8(", nezachycená výjimka: ");
    t.outOfMemory = QString::fromUtf8("Nedostatek paměti: požadavek na paměť nelze splnit");
    plat::InstallCrashReport(folder, "ErrLog_", ".txt", t);
    crashReportOn = true;
}

bool AddStrToLogFi(const AnsiString& text) {
    try {
        AnsiString line = FormatDateTime("hh:nn:ss", Now(), vFmtISO) + " " + text + "\r\n";
        AnsiString note;
        const QString folder = errLogFolder(note);
        line += note;
        if (crashReportOn) plat::SetCrashReportFolder(folder);
        return appendToFile(folder + TodayFiLogName(-1), line);
    } catch (...) {
        return false;
    }
}

// ---- Start journal ----

namespace {
// Lock: csStartInfo guards the held lines and keeps the journal's writes in the order of their
// lines; held for one line and, at most once a second while held, one write.
std::mutex csStartInfo;
int startInfoHolds = 0;         // csStartInfo
AnsiString startInfoHeld;       // csStartInfo: lines not written yet
uint64_t startInfoHeldTic = 0;  // csStartInfo: the tick of the first of them
constexpr uint64_t kStartInfoHoldMs = 1000;

// Under csStartInfo: the held lines into the journal.
bool startInfoWriteHeld() {
    if (startInfoHeld.empty()) return true;
    AnsiString text;
    text.swap(startInfoHeld);
    const QString path = StartInfoFiName;
    return !path.isEmpty() && appendToFile(path, text);
}
}  // namespace

StartInfoHold::StartInfoHold() {
    std::lock_guard g(csStartInfo);
    ++startInfoHolds;
}

StartInfoHold::~StartInfoHold() {
    try {
        std::lock_guard g(csStartInfo);
        if (--startInfoHolds == 0) startInfoWriteHeld();
    } catch (...) {
    }
}

bool StartInfoStrAdd(bool stamp, const AnsiString& text) {
    try {
        const QString path = StartInfoFiName;
        if (path.isEmpty()) return false;
        AnsiString line = stamp ? DateTimeToIsoFixedAn(Now()) + " -> " + text : text;
        line += "\r\n";
        std::lock_guard g(csStartInfo);
        if (startInfoHolds == 0) return startInfoWriteHeld() && appendToFile(path, line);
        const uint64_t tic = GetTickCount64();
        if (startInfoHeld.empty()) startInfoHeldTic = tic;
        startInfoHeld += line;
        return tic - startInfoHeldTic < kStartInfoHoldMs || startInfoWriteHeld();
    } catch (...) {
        return false;
    }
}

bool StartInfoInit() {
    try {
        const QString folder = exeFolder();
        plat::ForceDirectories(folder);
        StartInfoFiName = folder + StartInfoBaseName;
        QString oldName = StartInfoFiName;
        if (oldName.endsWith(".txt", Qt::CaseInsensitive))
            oldName.insert(oldName.size() - 4, "Old");
        else
            oldName += "Old";
        if (QFileInfo::exists(oldName)) QFile::remove(oldName);
        if (QFileInfo::exists(StartInfoFiName)) QFile::rename(StartInfoFiName, oldName);

        QString exe = Application_ExeNameStr.isEmpty() ? plat::ExecutablePath() : Application_ExeNameStr;
        bool ok = StartInfoStrAdd(true, An(exe) + " program - begin...");
        StartInfoRun.store(true);
        StartInfoCnt.store(-1);
        // No component-object library to initialise here: the step always succeeds.
        ok = StartInfoStrAdd(true, "CoInitialize - OK") && ok;
        return ok;
    } catch (...) {
        return false;
    }
}
