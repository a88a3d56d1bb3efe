/*
 * Runs the main window's logic without widgets: it sets up the program state, restores settings
 * and filter, and then does its recurring work from one timer tick. FormCreate comes first and
 * Init second, and ticks do nothing while TimerProcRun is set. A tick takes one clock reading and
 * passes it through a fixed chain of stages, from day change and status through fetching, reports
 * and day loading to the automatic export and the due times. The stages talk through flags, reload
 * bits and due times that a later stage or tick picks up. State shared with the fetch thread is
 * taken under csFetchHandOver or through atomics, and results reach the screen through
 * IMainWindow.
 */
#include "reporting/views/uMainMonitor.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uDataLink.h"
#include "common/uErrLog.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/uTvgLang.h"
#include "common/uUtils.h"
#include "common/uVersionUtils.h"
#include "common/udmDbAdoGlob.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/SpecialDirs.h"
#include "platform/SystemInfo.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uKordelLoad.h"
#include "reporting/data/uLoadDay.h"
#include "reporting/data/uOnlineState.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uWebThread.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportRun.h"
#include "reporting/reports/uTemplate.h"
#include "reporting/views/uAlarm.h"
#include "reporting/views/uAutoExport.h"
#include "reporting/views/uExtProg.h"
#include "reporting/views/uPeriod.h"
#include "reporting/views/uTemplates.h"
#include "reporting/views/uWebJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>

// MaxDateTime means "not scheduled": passed() can't become true for it, so no separate flag is
// needed.
TDateTime ExtDbNextTime = MaxDateTime;
// Wraps after 256 steps, a multiple of the four spinner signs, so the spinner runs on from sign 3
// to sign 0 without a jump.
uint8_t SpinCount = 0;
// AutoExpNextTime is a time of day and is 0 during a countdown or run. The other two are full
// date-times, and AutoExpEndTime 0 means that no deadline is running. Mixing the two kinds in a
// comparison would break the export's schedule.
TDateTime AutoExpNextTime = EmlTimeNone, AutoExpStartAt = 0, AutoExpEndTime = 0;
bool AutoExpRunning = false, AutoExpMailOK = false, AutoExpError = false, AutoExpManual = false;
bool AutoStartShown = false;
bool AutoStartSysMenuLater = false;
QString AutoExpStatusText;

namespace {

// Not owned; while it is null MainWindow() returns a static default object, so callers need no
// null check.
IMainWindow* gWindow = nullptr;

// Reload reasons are bits, so several requests made before a tick merge into one LoadDay: 1 and 2
// together give 3.
constexpr int32_t kReloadBitStart = 1;
constexpr int32_t kReloadBitDayFiles = 2;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }
// TDateTime counts days, so milliseconds are divided by the length of a day: 60000 ms is 1/1440 of
// a day.
TDateTime afterMs(TDateTime now, double ms) { return now + ms / MSecsPerDay; }
// A due time has passed when now is later than it.
bool passed(TDateTime due, TDateTime now) { return now > due; }

void errorBox(const QString& text, bool systemModal = false) {
    plat::ShowMessage("Tarvex", text, plat::PromptIcon::Error, systemModal);
}

// "n:ss" of a span in milliseconds.
QString minSec(int64_t ms) {
    // A negative span counts as 0. Minutes don't roll over into hours: 125000 ms gives "2:05" and
    // 3700000 ms gives "61:40".
    const int64_t s = std::max<int64_t>(0, ms / 1000);
    return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

// The language file beside the program, else in ../Lang beside it.
void loadLanguage(const QString& exeDir) {
    LangFiName = FindLangFiName(exeDir);
    if (LangFiName.isEmpty()) LangFiName = FindLangFiName(QDir::cleanPath(exeDir + "../Lang") + "/");
    if (!LangFiName.isEmpty()) {
        try {
            Language->LoadLngFile(LangFiName);
        } catch (const std::exception& e) {
            AddStrToLogFi("LoadLngFile " + AnsiString(e.what()));
        }
    }
    // Runs whether or not a language file was found or could be read; a file that fails to load is
    // logged and doesn't stop the start.
    LoadGlobTexts();
}

// TarvoToCore.ini [Glob] HttpGet, beside the program (where Kordel writes it).
void readTarvoToCore(const TMonEnv& env) {
    // The first folder that has the file decides. If that file can't be read, the search ends with
    // a message instead of trying the second folder, and HttpGet stays empty.
    HttpGet.clear();
    for (const QString& dir : {env.AppExeFolder, env.ExeDir}) {
        const QString path = dir + "TarvoToCore.ini";
        if (!QFileInfo::exists(path)) continue;
        std::string bytes;
        plat::ReadOnlyFile f(path);
        if (!f.isOpen() || !f.readAll(bytes)) {
            errorBox(Wi(L_NeCistSoubor) + "\r" + path);
            return;
        }
        HttpGet = Wi(plat::IniDocument(bytes).readString("Glob", "HttpGet", ""));
        return;
    }
}

// Removes regular files and leaves subfolders alone. dir has to end with a slash because the names
// are appended directly. A file that can't be removed is passed over silently.
void emptyFolder(const QString& dir) {
    for (const plat::DirEntry& e : plat::ListDirectory(dir))
        if (e.regular) QFile::remove(dir + e.name);
}

// The events window's line about where the data come from.
QString dataSourceText() {
    if (!DaySet.CliMonReadFiDB) return DataDayLogPath();
    TDataLink link;
    ReadDataLinkFile(CfgNameDB, link);
    return "DefaultDatabase : " + link.InitialCatalog + " , Provider : " + link.Provider;
}

TFtrTime rbTimeOf(const QString& name) {
    if (name == "rbShift1") return TFtrTime::Shift1;
    if (name == "rbShift2") return TFtrTime::Shift2;
    if (name == "rbShift3") return TFtrTime::Shift3;
    if (name == "rbFromTo") return TFtrTime::FromTo;
    // An unknown or empty name falls back to the whole day.
    return TFtrTime::Hour24;
}

}  // namespace

IMainWindow& MainWindow() {
    static IMainWindow none;
    return gWindow ? *gWindow : none;
}
void InstallMainWindow(IMainWindow* window) { gWindow = window; }

// The program folders get a trailing slash here because file names are appended to them throughout
// by plain concatenation.
TMonEnv DefaultMonEnv() {
    TMonEnv e;
    e.LocalAppDataDir = plat::LocalAppDataRoot();
    e.ExeDir = IncludeTrailingSlash(plat::ExecutableDir());
    e.AppExeFolder = IncludeTrailingSlash(plat::ExeSideDir());
    e.ExePath = plat::ExecutablePath();
    return e;
}

QString MainFormCaption() {
    TFileVersion v;
    GetFileVersion(v, QString());
    return MainFormCaptionText(u("Monitor výroby - Provoz strojů"), "%s v.%d.%d.%d.%d", &v);
}

QString SinceText(TDateTime since, TDateTime now) {
    return since == 0 ? QString("-") : minSec(MilliSecondsBetweenSigned(since, now));
}

TRectI MainFormPlacement(const TTarvexIniStart& saved, TRectI current, TRectI desktop, const std::vector<TRectI>& screens) {
    return WinPlacement({saved.Width, saved.Height, saved.Top, saved.Left}, current, desktop, screens);
}

// Works out the size first, since centring depends on it: a saved 800x600 without a position on a
// 1920x1080 desktop at 0,0 lands at left 560, top 240. A saved position is kept when the window's
// top left corner lies on one of the screens; otherwise the position is dropped and the saved size
// stays.
TRectI WinPlacement(const TWinPlace& saved, TRectI current, TRectI desktop, const std::vector<TRectI>& screens) {
    TRectI r = current;
    r.width = saved.Width.value_or(current.width);
    r.height = saved.Height.value_or(current.height);
    const int centredTop = desktop.top + (desktop.height - r.height) / 2;
    const int centredLeft = desktop.left + (desktop.width - r.width) / 2;
    r.top = saved.Top.value_or(centredTop);
    r.left = saved.Left.value_or(centredLeft);
    bool held = false;
    // Right and bottom edges don't belong to a screen: left 1920 is off a screen that starts at 0
    // and is 1920 wide. With an empty screen list the window is centred.
    for (const TRectI& s : screens)
        held = held || (r.left >= s.left && r.left < s.left + s.width && r.top >= s.top && r.top < s.top + s.height);
    if (!held) {
        r.top = centredTop;
        r.left = centredLeft;
    }
    return r;
}

// ---- Creation, start-up, close ----

TMainMonitor::TMainMonitor(TMonEnv env) : env_(std::move(env)) {}

// The thread was given the database object's pointer, so it is stopped and destroyed before db_
// goes. The global pointer is cleared just when it still points to this object's database.
TMainMonitor::~TMainMonitor() {
    if (dbThr_) dbThr_->Stop();
    dbThr_.reset();
    if (dmDbAdoGlob == db_.get()) dmDbAdoGlob = nullptr;
}

// Brings the globals to a known state before Init. It reads TarvoToCore.ini here because Init
// looks at HttpGet when it decides whether to ask about a program started from a non-local drive.
void TMainMonitor::FormCreate() {
    InitRun = false;
    InstallReportDayFilter();
    AppExeFolder = env_.ExeDir;
    plat::ForceDirectories(env_.LocalAppDataDir);
    CfgDirLo = IncludeTrailingSlash(env_.LocalAppDataDir) + "Velkaro/Tarvex/";
    LogDataDir.clear();
    loadLanguage(env_.ExeDir);
    readTarvoToCore(env_);
    Paint1 = true;
    DataAdrExists = true;
    FetchGlobalsReset();
    FetchSchedulerReset();
    AlertsFlush();
    GlobSetFetchOK = false;
    FetchReArmTime = MaxDateTime;
    ImgQuillonNdx = 0;
    ImgQuillonOnOf = false;
    // The opposite of ImgQuillonOnOf on purpose: the first timerStatus then sees a change and
    // writes the collector hint.
    ImgQuillonOnOfLast = true;
    // Keeps tmr1Timer out during start-up; Init does not clear it.
    TimerProcRun = true;
    aTvk_Set.clear();
    FetchNote.Pending = false;
}

// Returns false when the user declines or a folder or settings file fails. Those exits come before
// the fetch is armed and leave InitRun set. The order matters: settings decide between database
// and files, that source fills the day lists, and the saved filter is then selected in them.
bool TMainMonitor::Init() {
    db_ = std::make_unique<TdmDbAdoGlob>();
    db_->PassIniFile = TarvexIniPath();
    dmDbAdoGlob = db_.get();
    dbThr_ = std::make_unique<TDbAdoThr>(db_.get());
    InitRun = true;
    FetchFiList.clear();
    MainWindow().DayPageFirst();
    ComputerName = plat::HostName().left(15);
    CompUserName = plat::ProcessUserName();

    if (DriveTypeStr(env_.ExePath) != sHardDrive && HttpGet.isEmpty()) {
        const QString q = LngWi("PozorProgramNesp", "!!! Pozor !!!, program nespouštíte z lokálního disku.") + "\r" +
                          LngWi("TypZarizeniJe", "Typ zařízení je : - ") + DriveTypeStr(env_.ExePath) + " -\r" +
                          LngWi("CestaOdkudProgra", "Cesta odkud program spouštíte je : ") + "\r" + env_.ExePath +
                          "\r\r" + LngWi("ChceteProgramOpr", "Chcete program opravdu spustit?");
        if (!plat::AskYesNo("Tarvex", q, plat::PromptIcon::Warning, true)) return false;
    }

    // Holds whether the folder was there before this start. It isn't set again here after the
    // folder is created, and further down it chooses between arming the fetch and
    // PostCorePathShow.
    DataAdrExists = QFileInfo(CfgDirLo).isDir();
    if (!DataAdrExists && !plat::ForceDirectories(CfgDirLo)) {
        errorBox(Wi(L_NeVySlozku) + "\r" + CfgDirLo);
        return false;
    }
    emptyFolder(CfgDirLo + "LocalTemp/");

    TTarvexIniStart start;
    if (!readSettings(start)) {
        errorBox(Wi(L_NeCistSoubor) + "\r" + CfgDirLo + "Tarvex.ini");
        return false;
    }
    // The log folders are needed in two cases: alerts are written to a file, or the day data come
    // from files instead of the database.
    if (AlertsToLogFile.load() || !DaySet.CliMonReadFiDB) {
        if (!plat::ForceDirectories(LogDataDirNotGet) || !plat::ForceDirectories(LogDataDir)) {
            errorBox(Wi(L_NeVySlozku) + "\r" + LogDataDirNotGet, true);
            return false;
        }
    }
    if (AlertsToLogFile.load()) AlertsLogRotate();

    if (DaySet.CliMonReadFiDB) {
        FetchViews().StartWinTexts("Connecting to database ...", QString());
        // The day lists are read from the database just when UpdateKordelDB succeeded.
        if (UpdateKordelDB()) UpdateFiltrDateDB();
    } else {
        KordelIniPresent = QFileInfo::exists(CfgDirLo + "LocalSet/Kordel.ini");
        UpdateKordelIni(false);
        UpdateFiltrDateFile();
    }
    MainWindow().EventsSourceText(dataSourceText());
    try {
        // Must follow the date updates above, because it selects the saved days in the lists those
        // fill.
        restoreFilter(start);
    } catch (const std::exception&) {
        errorBox(Wi(L_NeCistSoubor) + "\r" + CfgDirLo + "Tarvex.ini");
        return false;
    }
    SetUserMenu();
    MainWindow().SetCaption(MainFormCaption());
    // ConnectToDB returns an error text, empty on success. A failure raises an alert and the start
    // goes on.
    if (NoteToDB && !db_->ConnectedDB.load() && !db_->ConnectToDB().isEmpty())
        AddWStrToAlerts(u("Nepodařilo se připojit k databázi"));

    const TDateTime now = Now();
    if (DataAdrExists) {
        // The first fetch is requested at once; the re-arm time is the repeat after 60 s. The
        // wanted state is stored before FetchEnabled, which timerFetch tests before it starts
        // anything.
        FetchReArmTime = afterMs(now, 60000);
        AnyFeState[4].store(feWanted, std::memory_order_release);
        FetchStartWanted = true;
        FetchEnabled.store(true);
    } else {
        MainWindow().PostCorePathShow();
    }
    if (DaySet.WebJsonToFile) startWebServer();
    if (DaySet.ExtDbToTvgCliSw) ExtDbNextTime = afterMs(now, 1000);
    InitRun = false;
    return true;
}

bool TMainMonitor::readSettings(TTarvexIniStart& start) {
    if (!TarvexIniLoad(start)) return false;
    // When the configured connection file is missing, one beside the program takes its place, and
    // it is created if it isn't there either.
    if (DaySet.CliMonReadFiDB && !QFileInfo::exists(CfgNameDB)) {
        CfgNameDB = env_.AppExeFolder + "Tarvex.udl";
        if (!QFileInfo::exists(CfgNameDB)) CreateUdlFile(CfgNameDB, false, false);
    }
    MainWindow().ApplyPlacement(start);
    // With the last close as the previous tick, the first timerDay notices that the date has
    // changed since then.
    TimerLast = start.CloseDate;
    AutoExpNextTime = EmlTime;
    OnLineModeSet(OnLineMode, false);
    aAct_QBar.clear();
    aAct_MStt.clear();
    return true;
}

void TMainMonitor::restoreFilter(const TTarvexIniStart& s) {
    if (!lstDayList1.Items.isEmpty()) {
        // A saved day that is no longer in the list falls back to the first entry.
        if (!lstDayList1.Select(s.SelestedDay)) lstDayList1.ItemIndex = 0;
        if (!lstDayListOd.Select(s.SelDayFrom)) lstDayListOd.ItemIndex = 0;
        if (!lstDayListDo.Select(s.SelDayTo)) lstDayListDo.ItemIndex = 0;
    }
    FtrDayMode = s.FtrDayMode;
    FtrMinFrom = s.FtrMinFrom;
    FtrMinTo = s.FtrMinTo;
    FtrHourOfs = s.FtrHourOfs;
    edtOfs_PosProc(FtrHourOfs);
    sgOdDo = {{"1", LngWi("OdHodmin", "Od  hod:min"), LngWi("DoHodmin", "Do  hod:min")}};
    for (const QStringList& row : FromToListToGrid(s.FromToList)) sgOdDo.push_back(row);
    FtrRbTime = rbTimeOf(s.RbTime);
    if (FtrRbTime == TFtrTime::FromTo) {
        // Row 0 is the heading, so the search starts at 1 and 0 can stand for "not found". A saved
        // span of 360 to 840 minutes without a matching row is appended, so the restored filter
        // has a row to mark.
        size_t row = 0;
        for (size_t r = 1; r < sgOdDo.size() && row == 0; ++r)
            if (HodMinStrToMin(sgOdDo[r][1]) == FtrMinFrom && HodMinStrToMin(sgOdDo[r][2]) == FtrMinTo) row = r;
        if (row == 0) {
            sgOdDo.push_back({"", MinToHodMinStr(FtrMinFrom), MinToHodMinStr(FtrMinTo)});
            row = sgOdDo.size() - 1;
        }
        sgOdDo[row][0] = "5";
    }
    // The load is requested, not done: the first working tick takes the bit and calls LoadDay.
    if (!lstDayList1.Items.isEmpty()) ReloadBitsPending |= kReloadBitStart;
    FilterViews().OdDoSetText();
}

// Checks the program, its data folder and a server already answering, in that order, and notes the
// outcome in WebServerStart. Problems become alerts, so start-up continues without the web server.
void TMainMonitor::startWebServer() {
    const QString pelmo = env_.ExeDir + "Pelmo";
    const QString folder = QDir::toNativeSeparators(env_.ExeDir);
    if (!QFileInfo(pelmo).isFile()) {
        WebServerStart = TWebServer::ProgramMissing;
        AddWStrToAlerts(u("Ve sležce ") + folder);
        AddWStrToAlerts(u("nebyl nalezen program Pelmo, nutný pro webový server"));
        return;
    }
    if (!QFileInfo(env_.ExeDir + "webparts/data").isDir()) {
        WebServerStart = TWebServer::FolderMissing;
        AddWStrToAlerts(u("Ve sležce ") + folder);
        AddWStrToAlerts(u("nebyla nalezena složka webparts/data nutná pro poskytování dat webovému serveru"));
        return;
    }
    // A server that answers on its port runs already. Connecting needs no right that binding
    // a port below 1024 would.
    QTcpSocket probe;
    probe.connectToHost("127.0.0.1", static_cast<quint16>(env_.WebServerPort));
    // Blocks start-up for at most one second.
    if (probe.waitForConnected(1000)) {
        WebServerStart = TWebServer::AlreadyRunning;
        return;
    }
    int err = 0;
    WebServerStart = TWebServer::Started;
    if (plat::SpawnProcess(pelmo, {}, env_.ExeDir, &err) != 0) return;
    WebServerStart = TWebServer::StartFailed;
    AddWStrToAlerts(u("Chyba ") + QString::fromLocal8Bit(std::strerror(err)) + u(" při spuštění programu Pelmo"));
}

void TMainMonitor::FormClose(const TMainFormState& state) {
    // A failed save is reported but doesn't keep the changed filter from being saved below.
    if (!TarvexIniSaveOnClose(state)) errorBox(Wi(L_NeZapsSoubor) + "\r" + CfgDirLo + "Tarvex.ini");
    if (Ftr_Change) FtrOld_SaveToIni();
}

void TMainMonitor::FormPaint() {
    // Paint1 is set by FormCreate, so the start window comes to the front on the first paint and
    // not on later ones.
    if (!Paint1) return;
    Paint1 = false;
    FetchViews().StartWinToFront();
}

// ---- On-line mode and buttons ----

void TMainMonitor::OnLineModeSet(int mode, bool keepRadio) {
    // Mode 0 is off-line, 1 follows the shifts and 2 follows the days; timerOnline reads it to
    // choose what to refresh.
    OnLineMode = mode;
    const QString text = mode == 1 ? LngWi("PoSmenach", "po směnách") : mode == 2 ? LngWi("PoDnech", "po dnech") : QString();
    MainWindow().OnLineModeShow(mode, text, keepRadio);
}

void TMainMonitor::btnDnesClick() {
    OnLineModeSet(2, false);
    FtrToday(TFtrSender::MainDnes);
}

void TMainMonitor::btnActualClick() {
    OnLineModeSet(1, false);
    // The shift filter is applied, and marked as changed, just when today's data could be loaded.
    if (Ftr_FiLoadDnesProc()) {
        FtrTimeChange(TFtrSender::MainActual);
        Ftr_Change = true;
    }
}

// Going on-line from mode 0 chooses shifts; a mode of 1 or 2 is kept.
void TMainMonitor::rbOnLineClick() { OnLineModeSet(OnLineMode == 0 ? 1 : OnLineMode, true); }
void TMainMonitor::rbOffLineClick() { OnLineModeSet(0, true); }
void TMainMonitor::btnHoDecClick() { FtrHourStep(TFtrSender::BtnHoDec); }
void TMainMonitor::btnHoIncClick() { FtrHourStep(TFtrSender::BtnHoInc); }
void TMainMonitor::btnDecDayClick() { FtrDayDec(); }
void TMainMonitor::btnIncDayClick() { FtrDayInc(); }

// ---- The countdown dialog of the automatic export ----

void TMainMonitor::MsgAutoStartShowing() { AutoStartSysMenuLater = true; }

// Makes the export due on the next tick. AutoExpManual lets it through even when the automatic
// export is off or has already run today.
void TMainMonitor::AutoStartNowClick() {
    const TDateTime now = Now();
    AutoExpStartAt = now;
    AutoExpNextTime = TimeOf(now);
    AutoExpManual = true;
}

void TMainMonitor::MsgAutoStartResult(int modalResult) {
    const TDateTime now = Now();
    if ((modalResult == 50 && AutoStartSysMenuLater) || modalResult == 102) {
        // The new start lies 55 s ahead and the deadline 60 s. The order is needed: when the
        // deadline passes, timerAutoExport puts EmlTime back, which would wipe out the postponed
        // start. The non-zero time also ends the countdown.
        AutoExpNextTime = TimeOf(now) + 55000.0 / MSecsPerDay;
        AutoExpEndTime = afterMs(now, 60000);
        autoExpLater_ = true;
    } else if (modalResult == 103) {
        AutoExpNextTime = EmlTimeNone;
    }
}

// ---- The timer loop ----

void TMainMonitor::tmr1Timer() {
    // A tick that arrives while another is still working, for instance from a message loop inside
    // it, is dropped. The flag has to be cleared after exceptions too, or the timer would stay
    // dead, so they are caught and logged here.
    if (TimerProcRun) return;
    TimerProcRun = true;
    AnsiString error;
    try {
        TimerProc();
    } catch (const std::exception& e) {
        error = e.what();
        if (error.empty()) error = "?";
    } catch (...) {
        error = "?";
    }
    TimerProcRun = false;
    if (!error.empty()) AddStrToLogFi("Timer : " + error);
}

void TMainMonitor::TimerProc() {
    const TDateTime now = Now();
    timerDay(now);
    timerStatus(now);
    timerProgress(now);
    timerFetch(now);
    timerReport();
    if (ReloadBitsPending != 0 && ReloadBitsActive == 0) {
        // The bits move to Active before the load, so a request made during LoadDay lands in
        // Pending and is served on a later tick instead of being lost.
        ReloadBitsActive = ReloadBitsPending;
        ReloadBitsPending = 0;
        LoadDay();
        ReloadBitsActive = 0;
    }
    if (onlineReaderIdle_) {
        AnsiString lines;
        {
            std::lock_guard g(csFetchHandOver);
            // Swapping takes the collected lines in one step, so the lock isn't held while they
            // are processed.
            lines.swap(OnlineTextBlock);
        }
        if (!lines.empty()) {
            onlineReaderIdle_ = false;
            OnlineLinesAdd(lines);
            onlineReaderIdle_ = true;
        }
    }
    if (AlarmCheckWanted) AnyAlarmProc();
    timerAutoExport(now);
    timerOnline(now);
    timerDue(now);
}

void TMainMonitor::timerDay(TDateTime now) {
    // Also true on the first tick after a start on a later day than the last close, because
    // readSettings loads TimerLast from the settings.
    if (DateOf(TimerLast) != DateOf(now)) {
        YYMMDDNow.set(QString::fromLatin1(FormatDateTime("yymmdd", now).c_str()));
        TodayFiRePos = 0;
        MainWindow().EventsSourceText(dataSourceText());
    }
    TimerLast = now;
}

void TMainMonitor::timerStatus(TDateTime now) {
    IMainWindow& w = MainWindow();
    // Compares the state worked out on the previous tick, as ImgQuillonOnOf is computed further
    // down; the hint follows a change one tick later.
    if (ImgQuillonOnOf != ImgQuillonOnOfLast) {
        ImgQuillonOnOfLast = ImgQuillonOnOf;
        QString hint = LngWi("ProgramQuillonP", "Program \"Quillon\" pro sledování HW Tarvexů a záznam dat ");
        if (ImgQuillonOnOf)
            hint += LngWi("bezi", "běží.");
        else
            hint += ".\r" + LngWi("ProgramPravdepod", "!!!  Program pravděpodobně není spuštěn.  !!!") + "\r" +
                    LngWi("NepracujeteLiVSi", "Nepracujete li v síti, lze kliknutím na iconu lze program spustit.");
        w.CollectorHint(hint);
        if (ImgQuillonOnOf && OnLineMode > 0) {
            // A negative hour makes timerOnline refresh again and reread the day lists, even
            // within the hour it has already handled.
            OnLineLastHour = -50;
            TodayWaitCount = 0;
        }
    }
    const TDateTime until = GetOnlineDataUntil();
    ImgQuillonOnOf = until != 0 && until > now;
    const int blink = ImgQuillonNdx % 2 == 0 ? 1 : 2;
    if (DaySet.CliMonReadFiDB) {
        const bool connected = db_ && db_->ConnectedDB.load();
        // -1 means not yet known. It takes the current state here, before timerFetch runs, so the
        // first connection isn't mistaken for a reconnection.
        if (db_ && db_->LastConDB.load() == -1) db_->LastConDB.store(connected ? 1 : 0);
        const bool on = ImgQuillonOnOf && connected;
        w.StatusImages(on ? blink : 0, connected ? 5 : 4);
        if (on) ++ImgQuillonNdx;
    } else {
        w.StatusImages(ImgQuillonOnOf ? blink : 0, 3);
        if (ImgQuillonOnOf) ++ImgQuillonNdx;
    }
    w.LastFetchText(SinceText(LastFetchTime, now));
    bool busy;
    QStringList lbl3;
    {
        std::lock_guard g(csFetchHandOver);
        busy = WebThreadBusy || now < WebThreadBusyUntil;
        // Takes the lines gathered since the last tick; the newest one is shown and the others are
        // dropped.
        lbl3.swap(StartWinLbl3);
    }
    if (busy) {
        static const char* spin[] = {"--", "\\", "|", "/"};
        w.FetchIndicator(spin[SpinCount % 4], true);
        ++SpinCount;  // 255 wraps to 0
    } else {
        w.FetchIndicator(QString(), false);
    }
    if (!lbl3.isEmpty()) FetchViews().StartWinLine3(lbl3.last());
}

void TMainMonitor::timerProgress(TDateTime now) {
    TFetchProgress p;
    {
        std::lock_guard g(csFetchHandOver);
        p = FetchProgress;
        // Cleared under the same lock as the copy, so a change posted afterwards keeps its flag
        // for the next tick.
        FetchProgress.FileChanged = FetchProgress.BlockChanged = false;
    }
    auto bar = [&](bool changed, int min, int max, int pos, void (IMainWindow::*show)(int, int, int)) {
        // A bound of -1 means that the range isn't known yet, so the bar is left alone.
        if (!changed || min == -1 || max == -1) return;
        (MainWindow().*show)(min, max, pos);
        // A bar back at its minimum with no block running starts a 5 s wait before the start
        // window closes; a further such change begins the wait anew.
        if (pos == min && !BlockRun) StartWinCloseTime = afterMs(now, 5000);
    };
    bar(p.FileChanged, p.FileMin, p.FileMax, p.FilePos, &IMainWindow::FileProgressBar);
    bar(p.BlockChanged, p.BlockMin, p.BlockMax, p.BlockPos, &IMainWindow::BlockProgressBar);

    const TAlertsFlush f = AlertsFlush();
    if (f.empty()) return;
    if (f.wantsWindow() && !MainWindow().EventsVisible()) MainWindow().EventsShow();
    MainWindow().EventsAddLines(f.displayLines());
}

void TMainMonitor::timerFetch(TDateTime now) {
    // The steady heartbeat of fetching: once a minute slot 0 is requested, or slot 4 as long as
    // GlobSetFetchOK is false.
    if (passed(FetchReArmTime, now)) {
        FetchReArmTime = afterMs(now, 60000);
        AnyFeState[GlobSetFetchOK ? 0 : 4].store(feWanted, std::memory_order_release);
        FetchStartWanted = true;
        FetchEnabled.store(true);
    }
    // The note belongs to the fetch thread while one runs.
    const bool threadRuns = WebThreadRun.load(std::memory_order_acquire);
    if (!threadRuns && FetchNote.Pending && passed(FetchNote.ToThr, now)) {
        FetchNote.Pending = false;
        FetchNote.Sent = false;
        // OK or an Err other than -1 means an answer came, so the note's state text is just
        // cleared. Otherwise the wait ran out and an alert names the note.
        if (FetchNote.OK || FetchNote.Err != -1) {
            FetchViews().NoteState(QString());
        } else {
            FetchViews().NoteState("Server nereaguje");
            AddStrToAlerts(AnU8("Vypršel timeout pro HTTP Get : ") + "\"" + An(FetchNote.FiName) + " , " +
                           FetchNote.TvkName + " , " + FetchNote.Text + "\"");
        }
    }
    if (DaySet.CliMonReadFiDB && db_) {
        const int connected = db_->ConnectedDB.load() ? 1 : 0;
        // Acts on a change, not on the state. Gaining the connection requests slot 3 at once and
        // moves the regular request a full minute away; losing it is merely remembered.
        if (db_->LastConDB.load() != connected) {
            db_->LastConDB.store(connected);
            if (connected) {
                FetchReArmTime = afterMs(now, 60000);
                AnyFeState[3].store(feWanted, std::memory_order_release);
                FetchStartWanted = true;
                FetchEnabled.store(true);
            }
        }
    }
    if (!threadRuns && FetchEnabled.load()) {
        if (FetchStartWanted) FetchNextStart();
        // The running flag is read again because FetchNextStart may have just started a thread,
        // and FetchDoneProc must not work while one runs.
        if (!WebThreadRun.load(std::memory_order_acquire) && FetchDoneDue.load(std::memory_order_acquire)) FetchDoneProc();
    }
}

void TMainMonitor::timerReport() {
    const TReportStep step = ReportRunStep();
    if (step.ended) {
        MainWindow().PostReportDone();
    } else if (step.progress >= 0) {
        // Progress pushes the export's deadline out again, so a long run isn't cut off after 60 s
        // as long as it advances.
        if (AutoExpRunning) AutoExpEndTime = afterMs(Now(), 60000);
        MainWindow().ReportProgress(step.progress, AutoExpRunning);
    }
}

// Moves the automatic export from waiting through countdown and run back to waiting. With EmlTime
// 22:00:00, a tick at 22:00:01 sets AutoExpNextTime to 0, the start to 22:00:11 and the deadline
// to 22:01:01. The first tick from 22:00:11 on begins the run. Once the deadline passes, the flags
// are cleared and EmlTime is back in force.
void TMainMonitor::timerAutoExport(TDateTime now) {
    IMainWindow& w = MainWindow();
    AutoExpStatusText.clear();
    const TDateTime tod = TimeOf(now);
    const TDateTime window = 5000.0 / MSecsPerDay;
    // A tick held up past the 5 s window (a long day load, a slow mail server) still starts the
    // run that the tick before was waiting for: the run is due once its time has come that day.
    const bool missed = autoExpLastTick_ != 0 && DateOf(autoExpLastTick_) == DateOf(now) &&
                        TimeOf(autoExpLastTick_) <= AutoExpNextTime;
    autoExpLastTick_ = now;
    // With ticks at 21:59:59 and 22:00:20 around a 22:00:00 start, the 5 s window is over but
    // missed is true, so the run is still due. If the two ticks fall on different days, missed is
    // false.
    const bool due = AutoExpNextTime != 0 && tod > AutoExpNextTime && (tod < AutoExpNextTime + window || missed);
    // A countdown (AutoExpNextTime 0) or a run is not triggered again; the daily run starts only
    // once a day, also across a restart. A run asked for by hand or put off by the user is not
    // the daily run's repeat.
    if ((EmlAuto || AutoExpManual) && !AutoExpRunning && due &&
        (AutoExpManual || autoExpLater_ || !AutoExpRanOn(now))) {
        autoExpLater_ = false;
        AutoExpEndTime = afterMs(now, 60000);
        AutoExpNextTime = 0;
        AutoExpStartAt = afterMs(now, 10000);
        w.PostAutoStart();
    }
    if (AutoExpNextTime == 0 && !AutoExpRunning) {
        // Renewed on each countdown tick. Once AutoExpRunning is set this block is skipped, and
        // timerReport extends the deadline from there.
        AutoExpEndTime = afterMs(now, 60000);
        if (now < AutoExpStartAt) {
            AutoExpStatusText = LngWi("xEml07", "Automatický export a odeslání bude spuštěno za") + " : " +
                                minSec(MilliSecondsBetweenSigned(now, AutoExpStartAt)) + " s";
        } else {
            AutoExpRunning = true;
            // A run started by hand isn't recorded, so it doesn't use up the daily run.
            if (!AutoExpManual) AutoExpRanSet(now);
            w.AutoStartRunBegins();
            AutoStartSysMenuLater = false;
            AutoExpStatusText = LngWi("xEml08", "Probíhá automatický export a odeslání") + " ...";
            // The name is refused like a missing file when it would lead out of CfgDirLo.
            if (TemplateNameValid(EmlTempl) && QFileInfo::exists(TemplatePath(EmlTempl))) {
                if (cbbSablonyClickFunc3('F', EmlTempl)) {
                    // The number given to the dialog counts both end days: a From index of 4 and a
                    // To index of 2 make 3 days.
                    btnFilterStartClick();
                    w.AutoStartRunning(LngWi("xEml11", "Příprava a zpracování exportů") + " ...",
                                       lstDayListOd.ItemIndex - lstDayListDo.ItemIndex + 1);
                } else {
                    // AutoExpRunning stays set after an error, so the run isn't tried again on the
                    // next tick; the deadline ends it and leaves the message readable until then.
                    AutoExpError = true;
                    w.AutoStartError(LngWi("xEml12", "Výběr podle šablony neobsahuje data"));
                    AddWStrToAlerts(" - !!! " +
                                    LngWi("xEml13", "Výběr podle šablony v automatickém exportu neobsahuje data") + " !!!");
                }
            } else {
                AutoExpError = true;
                w.AutoStartError(LngWi("xEml09", "Nelze vybrat šablonu") + " " + EmlTempl);
                AddWStrToAlerts(" - !!! " + LngWi("xEml10", "V automatickém exportu nelze vybrat šablonu") + " " + EmlTempl +
                                " !!!");
            }
        }
    }
    if (AutoExpEndTime != 0) {
        if (passed(AutoExpEndTime, now)) {
            if (w.AutoStartVisible()) w.AutoStartClose();
            AutoExpEndTime = 0;
            AutoExpRunning = AutoExpMailOK = AutoExpError = false;
            AutoExpNextTime = EmlTime;
        } else if (w.AutoStartVisible() && AutoExpMailOK && afterMs(now, 50000) > AutoExpEndTime) {
            // After a successful mail the dialog closes early: the deadline is set 60 s ahead and
            // this test allows 50, so about 10 s after it was last extended.
            w.AutoStartClose();
        }
    }
    if (AutoStartShown) {
        if (!EmlAuto) {
            if (!AutoExpStatusText.isEmpty())
                AutoExpStatusText += " !!! chyba !!!";
            else
                AutoExpStatusText = u("Automatický export a odeslání vypnuto");
        } else if (AutoExpStatusText.isEmpty()) {
            AutoExpStatusText = u("Automatický export a odeslání bude spuštěno v : ") +
                                QString::fromLatin1(FormatDateTime("hh:nn:ss", AutoExpNextTime, vFmtISO).c_str());
        }
        w.AutoStartStatus(AutoExpStatusText);
    }
}

void TMainMonitor::timerOnline(TDateTime now) {
    for (TTvk_Q_State& q : aTvk_QStt) {
        if (!passed(q.Q_In12TOut, now)) continue;
        // MaxDateTime disarms the timeout, so a silent workplace is reset to unknown (-1) once and
        // not on every tick.
        q.Q_In12TOut = q.Q_LastWork = MaxDateTime;
        q.Q_In2State = q.Q_In1Cnt = -1;
        OnlineIn1Changed = OnlineIn2Changed = true;
    }
    if (OnlineIn1Changed || OnlineIn2Changed) {
        OnlineIn1Changed = OnlineIn2Changed = false;
        MainWindow().HourGridRepaint();
        // The web data are written a second later, so changes close together end in one write.
        if (DaySet.WebJsonToFile) WebJsonDueTime = afterMs(now, 1000);
    }
    if (OnLineMode > 0) {
        int y, mo, d, h, mi, s, ms;
        DecodeDateTime(now, y, mo, d, h, mi, s, ms);
        // Refreshes after an hour change, once the minute also differs from the last refresh and
        // the second is past 30. After a refresh at 13:01 the next can come at 14:00:31.
        if (h != OnLineLastHour && mi != OnLineLastMinute && s > 30) {
            if (OnLineLastHour >= 0 && OnLineLastHour <= 24) TodayWaitCount = 0;
            // The day lists are reread on a new day, or when timerStatus or the start left the
            // hour negative.
            if (d != OnLineLastDay || OnLineLastHour < 0) {
                if (DaySet.CliMonReadFiDB)
                    UpdateFiltrDateDB();
                else
                    UpdateFiltrDateFile();
            }
            OnLineLastDay = d, OnLineLastHour = h, OnLineLastMinute = mi;
            // The click handlers set the same mode again, so OnLineMode doesn't change between
            // these two lines and one handler runs.
            if (OnLineMode == 1) btnActualClick();
            if (OnLineMode == 2) btnDnesClick();
        }
    }
    // Running activities without a record for 180 s have stopped.
    for (TAct_M_MinSttRec& m : aAct_MStt) {
        // Records already stopped are skipped, so a silent activity raises OnlineActChanged once.
        if (m.M_ToutStop || m.M_BarStop || MilliSecondsBetweenSigned(m.M_LastTime, now) <= 180000) continue;
        m.M_ToutStop = true;
        OnlineActChanged = true;
    }
    // The list is rebuilt once per change, not on every tick.
    if (OnlineActChanged && MainWindow().MonActRunVisible()) {
        MainWindow().MonActRunUpdatex();
        // Cleared just after a rebuild; while the list is hidden the flag stays set, and the list
        // is brought up to date once it is visible.
        OnlineActChanged = false;
    }
}

// Work put off to a due time. A due time goes back to MaxDateTime before its work starts, so it
// fires once unless it is set again.
void TMainMonitor::timerDue(TDateTime now) {
    if (passed(StartWinCloseTime, now)) {
        StartWinCloseTime = MaxDateTime;
        FetchViews().StartWinHide();
        // The reload stage of this tick is already over, so the day is loaded on the next one.
        ReloadBitsPending |= kReloadBitDayFiles;
        StartLoadGuard = false;
        StartLoadGuardFile.clear();
        StartLoadGuardUntil = MaxDateTime;
    }
    if (passed(WebJsonDueTime, now)) {
        WebJsonDueTime = MaxDateTime;
        WebJsonToFileProc(env_.ExeDir);
    }
    if (passed(ExtDbNextTime, now)) {
        ExtDbNextTime = MaxDateTime;
        UpdateExternDb();
        // Counted from this tick's clock reading, not from the end of the update, and set again
        // just while the option is on.
        if (DaySet.ExtDbToTvgCliSw) ExtDbNextTime = afterMs(now, 55000);
    }
    // Ends the load guard by its own timeout when the start window hasn't closed and lifted it
    // earlier.
    if (passed(StartLoadGuardUntil, now)) {
        StartLoadGuardUntil = MaxDateTime;
        StartLoadGuardFile.clear();
        StartLoadGuard = false;
    }
}
