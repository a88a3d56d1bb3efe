/*
 * Decides which fetch goes out next and what follows once it is done, by the per-kind states in
 * AnyFeState. FetchNextStart turns the lowest wanted kind into a URL for a TWebThread, or in
 * database mode marks it finished at once. FetchDoneProc then takes a finished kind over, updates
 * the data or the windows and sets its follow-up kinds to wanted. The block counters, FetchFiList
 * and the Also... flags carry a chain from one fetch to the next; progress and alert text are
 * written under csFetchHandOver.
 */
#include "reporting/data/uAppMonStart.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "reporting/data/uDayFilter.h"
#include "reporting/data/uKordelLoad.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uWebThread.h"

#include <QFile>

#include <mutex>

namespace {
IFetchViews* gFetchViews = nullptr;
}  // namespace

IFetchViews& FetchViews() {
    static IFetchViews none;
    return gFetchViews ? *gFetchViews : none;
}

void InstallFetchViews(IFetchViews* views) { gFetchViews = views; }

bool FetchStartWanted = false;
bool AlsoYesterday = false;
bool AlsoFileList = false;
bool FirstListWanted = true;
// No request equals "*", because each URL has a page name in it, so the far end date set along
// with it holds back nothing before the first fetch.
QString LastFetchUrl = "*";
TDateTime LastFetchUrlUntil = MaxDateTime;
TDateTime LastFetchTime = 0;
int32_t ReloadBitsPending = 0;
TDateTime StartWinCloseTime = MaxDateTime;
bool GlobSetFetchOK = false;
TDateTime FetchReArmTime = 0;

namespace {

constexpr double kRepeatMs = 50000.0;
constexpr double kNoteAnswerMs = 60000.0;
constexpr double kStartWinCloseMs = 5000.0;
constexpr double kReArmMs = 60000.0;

// A TDateTime counts in days: 50000 ms become about 0.00058.
TDateTime afterMs(double ms) { return Now() + ms / MSecsPerDay; }
bool dbMode() { return DaySet.CliMonReadFiDB; }

QString uText(const char* utf8) { return QString::fromUtf8(utf8); }

// The refused repeat goes to the events window only, not to the error log.
void repeatRefused(const QString& url) {
    const AnsiString line = FormatDateTime("hh:nn:ss", Now(), vFmtISO) + AnU8(" Pokus o opakovaný Http GET:") +
                            An(url) + "\r";
    std::lock_guard g(csFetchHandOver);
    AlertsText += line;
}

// A value of the note request. The collector's HTTP server undoes percent escapes before the
// note's own "$" escapes, so a "%" travels as "$25" like the other reserved bytes.
QString noteValue(const AnsiString& text) { return EnCodeStringW(text).replace('%', "$25"); }

void fileProgress(int32_t pos) {
    // Value and change flag are set under one lock, so a reader holding it cannot see the flag
    // without the new position.
    std::lock_guard g(csFetchHandOver);
    FetchProgress.FilePos = pos;
    FetchProgress.FileChanged = true;
}

void blockProgress() {
    std::lock_guard g(csFetchHandOver);
    FetchProgress.BlockPos = BlockNo;
    FetchProgress.BlockChanged = true;
}

int32_t fileProgressMax() {
    std::lock_guard g(csFetchHandOver);
    return FetchProgress.FileMax;
}

// The lowest number wins, which makes the kind numbers the order of priority: with kinds 1 and 3
// both wanted, 1 is returned. -1 means that no kind is in the state.
int lowestIn(uint8_t state) {
    for (int k = 0; k < FetchKindCount; ++k)
        if (AnyFeState[static_cast<size_t>(k)].load(std::memory_order_acquire) == state) return k;
    return -1;
}

void setState(int kind, uint8_t state) { AnyFeState[static_cast<size_t>(kind)].store(state, std::memory_order_release); }

// The day file the filter shows is the given day's.
bool selectedIs(const QString& tvkd, const QString& csv) {
    const QString sel = DayFilter().DayListSelected();
    return !sel.isEmpty() && (sel == tvkd || sel == csv);
}

}  // namespace

int64_t FetchLocalSize(const QString& name) {
    if (!(IsTodayOrYesterdayName(name))) return -1;
    const QString folder = UserDataSw && !UserDataDir.isEmpty() ? IncludeTrailingSlash(UserDataDir) : LogDataDir;
    return GetFiSize(folder + name);
}

AnsiString NoteTextSafe(const AnsiString& text) {
    AnsiString out = text;
    for (char& c : out) {
        // The cast matters for accented letters: where char is signed, a byte such as 0xE1 would
        // be negative, count as below 32 and become a blank.
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
        else if (c == '"') c = '\'';
        else if (c == ';') c = ',';
    }
    return out;
}

void FetchSchedulerReset() {
    // These values repeat the initialisers at the top and have to change with them. The kind
    // states, the file list and the block counters are not touched here.
    FetchStartWanted = AlsoYesterday = AlsoFileList = false;
    FirstListWanted = true;
    LastFetchUrl = "*";
    LastFetchUrlUntil = MaxDateTime;
    LastFetchTime = 0;
    ReloadBitsPending = 0;
    StartWinCloseTime = MaxDateTime;
    GlobSetFetchOK = false;
    FetchReArmTime = 0;
}

void FetchNextStart() {
    // One busy kind holds back all the others. A finished kind is busy too until FetchDoneProc has
    // taken it over, since its follow-ups are not armed before that.
    for (int k = 0; k < FetchKindCount; ++k) {
        const uint8_t s = AnyFeState[static_cast<size_t>(k)].load(std::memory_order_acquire);
        if (s == feRunning || s == feFinished || s == feTakeOver) return;
    }
    const int kind = lowestIn(feWanted);
    if (kind < 0) {
        FetchStartWanted = false;
        return;
    }
    // The request the flag stands for is now being served. If it stayed set, the next finished
    // kind 0 would ask for yesterday's file again.
    if (kind == 1) AlsoYesterday = false;
    if (kind == 2) AlsoFileList = false;
    if (kind == 3) FileListRun = false;
    AddDebugTrace(" AnyFeNo : \"" + AnIntToStr(kind) + "\"");
    if (dbMode()) {
        // No thread runs in database mode: the kind skips the running state, and the work is left
        // to the take-over in FetchDoneProc.
        setState(kind, feFinished);
        FetchDoneDue.store(true);
        LastFetchTime = Now();
        return;
    }

    QString name;
    switch (kind) {
    case 0:
        name = TodayDayLogName();
        if (!BlockRun) FetchViews().StartWinHide();
        break;
    case 1:
        name = YesterdayDayLogName();
        break;
    case 2:
        name = "logxxxxxx.tvkd";
        FetchViews().StartWinShowCentred();
        FetchViews().StartWinTexts(uText("Kontrola seznamu souborů..."), QString());
        break;
    case 3:
        if (BlockContinue && !BlockFiName.isEmpty()) {
            name = BlockFiName;
            FileListRun = true;
            blockProgress();
        } else if (!FetchFiList.isEmpty()) {
            // Names come off the end of the list, and the position counts those taken: with a
            // maximum of 5 and 5 names left, taking one leaves 4 and gives position 1.
            name = FetchFiList.takeLast();
            fileProgress(fileProgressMax() - static_cast<int32_t>(FetchFiList.size()));
            FileListRun = true;
            FetchViews().StartWinToFront();
            FetchViews().StartWinTexts(uText("Čtení souboru ") + name + " ...", QString());
        } else {
            FileProgressToStart();
            setState(kind, feIdle);
        }
        break;
    case 4:
        name = "Kordel.ini";
        FetchViews().StartWinTexts(uText("Čtení nastavení..."), QString());
        break;
    case 5:
        // A note already sent leaves the name empty, so the function returns below without a
        // second request.
        if (!FetchNote.Sent) {
            FetchNote.Sent = true;
            FetchNote.ToThr = afterMs(kNoteAnswerMs);
            name = FetchNote.FiName;
        }
        break;
    }
    if (name.isEmpty()) return;

    const int64_t size = FetchLocalSize(name);
    // A size of 0 leads on to the day before or to the list; a missing file (-1) starts no such
    // chain.
    if (!FileListRun && size == 0) {
        if (kind == 0) AlsoYesterday = true;
        if (kind == 1) AlsoFileList = true;
    }
    LastFetchTime = Now();

    QString url = CmdLiToCore;
    AnsiString text;
    if (kind == 5) {
        text = NoteTextSafe(FetchNote.Text);
        url += "note.xml?name=" + name + "&tvk=" + noteValue(FetchNote.TvkName) +
               "&hour=" + QString::number(FetchNote.Hod) + "&text=" + noteValue(text) +
               "&user=" + noteValue(An(CompUserName)) + "&pc=" + noteValue(An(ComputerName));
    } else {
        url += "data.xml?name=" + name + "&size=" + QString::number(size);
        // Today's or yesterday's file, when present locally, has a size of 0 or more and is asked
        // for whole. Older names give -1 and may go in blocks.
        const bool block = FetchBlockMax >= 1 && !CliMonReadShare && name.contains(".tvkd") &&
                           !name.contains("xxxxxx") && size == -1;
        if (block) {
            BlockContinue = false;
            if (BlockFiName.isEmpty()) {
                BlockFiName = name;
                BlockNo = 0;
                BlockRun = true;
            } else if (BlockFiName == name) {
                ++BlockNo;
            } else {
                // Another file's block-wise reading was interrupted: it is read again first.
                AddStrToAlerts(AnU8("!!! Chybné jméno souboru při čtení po blocích \"") + An(BlockFiName) +
                               "\" <> \"" + An(name) + "\"");
                const QString temp = CfgDirLo + "LocalTemp/" + BlockFiName;
                if (QFile::exists(temp) && !QFile::remove(temp)) {
                    AddStrToAlerts(AnU8("!!! Nepodařilo se opakované načtení souboru \"") + An(BlockFiName) + "\"");
                    return;
                }
                AddStrToAlerts(AnU8("!!! Spuštění nového načtení souboru \"") + An(BlockFiName) + "\"");
                // The displaced file goes to the end of the list, from where the next one is
                // taken, so it follows once the interrupted file is complete. The URL is built
                // anew because it already carried the displaced name.
                FetchFiList << name;
                name = BlockFiName;
                BlockNo = 0;
                BlockRun = true;
                url = CmdLiToCore + "data.xml?name=" + name + "&size=-1";
            }
            // The next block starts where the temporary copy ends: after a failed block the
            // counters of the last request would point past what was written.
            BlockSeek = std::max<int64_t>(0, GetFiSize(CfgDirLo + "LocalTemp/" + name));
            BlockLastRead = 0;
            FetchViews().StartWinToFront();
            FetchViews().StartWinTexts(uText("Čtení souboru ") + name + " ...", QString());
            // With 40000 bytes in the temporary copy the request carries seek=40000; without a
            // copy it carries seek=0.
            url += "&signo=" + QString::number(BlockNo) + "&seek=" + QString::number(BlockSeek) +
                   "&count=" + QString::number(FetchBlockMax);
        }
    }

    // A refused request leaves the kind wanted, so a later call can send it once the 50 seconds
    // are over. Successive blocks pass, since signo makes each URL different.
    if (url == LastFetchUrl && Now() < LastFetchUrlUntil) {
        repeatRefused(url);
        return;
    }
    LastFetchUrl = url;
    LastFetchUrlUntil = afterMs(kRepeatMs);

    auto* t = new TWebThread(kind);
    t->ThrFeURL = url;
    t->ThrFeName = name;
    t->ThrFeSize = size;
    t->ThrFeText = text;
    // All fields have to be filled before Start, because the thread may read them as soon as it
    // runs.
    t->ThrFeToutMgr.Restart();
    t->Start();
}

void FetchDoneProc() {
    // This also stops a nested call: the steps below call into windows and other units, and a
    // second take-over must not begin before they end.
    if (lowestIn(feTakeOver) >= 0) return;
    const int kind = lowestIn(feFinished);
    // The due flag is cleared just when nothing finished is left, so several finished kinds are
    // taken over one per call.
    if (kind < 0) {
        FetchDoneDue.store(false);
        return;
    }
    setState(kind, feTakeOver);
    const bool more = (BlockContinue && !BlockFiName.isEmpty()) || !FetchFiList.isEmpty();
    switch (kind) {
    case 0:
        if (selectedIs(TodayDayLogName(), TodayCsvLogName())) ReloadBitsPending |= ReloadBitDayFile;
        if (dbMode()) UpdateOnlineDb();
        break;
    case 1:
        if (selectedIs(YesterdayDayLogName(), YesterdayCsvLogName())) ReloadBitsPending |= ReloadBitDayFile;
        if (dbMode())
            DayFilter().UpdateFiltrDateDB();
        else
            DayFilter().UpdateFiltrDateFile();
        break;
    case 2:
        StartWinCloseTime = afterMs(kStartWinCloseMs);
        break;
    case 3:
        if (dbMode()) {
            if (DayFilter().UpdateFiltrDateDB()) UpdateKordelIni(false);
        } else if (BlockContinue && !BlockFiName.isEmpty()) {
            FileListRun = true;
            blockProgress();
        } else if (!FetchFiList.isEmpty()) {
            FileListRun = true;
            fileProgress(fileProgressMax() - static_cast<int32_t>(FetchFiList.size()));
        } else {
            FileListRun = false;
            FileProgressToStart();
            DayFilter().UpdateFiltrDateFile();
            StartWinCloseTime = afterMs(kStartWinCloseMs);
        }
        break;
    case 4:
        GlobSetFetchOK = true;
        if (dbMode())
            UpdateKordelDB();
        else
            UpdateKordelIni(true);
        break;
    case 5:
        if (FetchNote.OK) {
            FetchViews().NoteState(uText("Poznámka úspěšně odeslána"));
            FetchViews().NoteGridUpdate();
        } else {
            FetchViews().NoteState(uText("Chyba při odeslání poznámky"));
        }
        FetchNote.ToThr = afterMs(kStartWinCloseMs);
        break;
    }
    // Idle has to come before the follow-ups, because kind 3 may arm itself again; the other order
    // would wipe out its feWanted.
    setState(kind, feIdle);
    switch (kind) {
    case 0:
        if (AlsoYesterday) setState(1, feWanted);
        break;
    case 1:
        if (AlsoFileList) setState(2, feWanted);
        break;
    case 2:
        if (!FetchFiList.isEmpty()) setState(3, feWanted);
        break;
    case 3:
        if (more) {
            setState(3, feWanted);
        } else if (FirstListWanted) {
            FirstListWanted = false;
            FetchReArmTime = afterMs(kReArmMs);
        }
        break;
    case 4:
        // After start-up the settings lead to the list and the list to the files named in it. The
        // last file ends the chain by clearing FirstListWanted and setting the re-arm time one
        // minute ahead.
        if (FirstListWanted) setState(2, feWanted);
        break;
    default:
        break;
    }
    if (lowestIn(feWanted) >= 0) FetchStartWanted = true;
}
