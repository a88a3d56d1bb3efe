#include "uCoreApp.h"

#include "platform/ProcessIdentity.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreDataDir.h"
#include "collector/engine/uCoreDevHooks.h"
#include "collector/engine/uCoreEml.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCorePutAct.h"
#include "collector/engine/uCoreTables.h"
#include "common/uAmbrelIni.h"
#include "common/uAnsiCompat.h"
#include "common/uApiXmlLog.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "common/udmDbAdoGlob.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "common/uProtectedSetting.h"
#include "common/uTvgGlob.h"
#include "common/uTvgLang.h"
#include "common/uUtils.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/ProcessLimits.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/SpecialDirs.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <array>
#include <map>
#include <mutex>
#include <set>
#include <cstdlib>
#include <ctime>
#include <exception>

ICoreWindows* CoreWindows = nullptr;

std::function<std::unique_ptr<ICoreTimerThread>()> CoreTimerThrFactory;
std::unique_ptr<ICoreTimerThread> CoreTimerThr;

std::atomic<bool> AppClosing{false};
std::atomic<int> CoreAppExitCode{0};
std::atomic<bool> CoreInfoPending{false};
std::atomic<double> CommAliveTime{0.0};
std::atomic<bool> SendNextBarcodeGo{false};
std::atomic<bool> LantronixSearchGo{false};
int64_t CoreProcessId = 0;
int64_t CoreMainWndHandle = 0;
QString CoreWindowClass;
plat::ProcessIdentity CoreWindowIdentity;
QString AppExeName_Extract_Dir;

std::unique_ptr<plat::IniFile> IniFiGl;
std::unique_ptr<plat::IniFile> IniFiCore;

namespace {

// ---- Journal and messages ----

void journal(bool stamp, const AnsiString& text) { StartInfoStrAdd(stamp, text); }

// ---- What a new user must see at start ----
// Warnings and the folders and ports in use go to the start journal at once and to the screen
// log (and so to QuillonServer's console) too: before the start-up has emptied the screen
// queue they wait, in their order, and are queued after its first line.
struct TStartNotices {
    std::mutex m;
    bool screenReady = false;
    std::vector<std::pair<AnsiString, int32_t>> pending;
    std::set<AnsiString> ignored;  // settings already reported
};
TStartNotices& startNotices() {
    static TStartNotices s;
    return s;
}

void startNoticesReset() {
    TStartNotices& s = startNotices();
    std::lock_guard g(s.m);
    s.screenReady = false;
    s.pending.clear();
    s.ignored.clear();
}

void startNotice(const AnsiString& text, int32_t color) {
    journal(false, text);
    TStartNotices& s = startNotices();
    std::lock_guard g(s.m);
    if (s.screenReady)
        AddLiToScrDT(text, color, false);
    else
        s.pending.emplace_back(text, color);
}
void startWarn(const AnsiString& text) { startNotice(text, clScrRed); }
void startWarnU8(const char* utf8) { startWarn(AnU8(utf8)); }

// The screen queue is ready: what waited is queued now, and later notices go there directly.
void startNoticesShow() {
    TStartNotices& s = startNotices();
    std::lock_guard g(s.m);
    s.screenReady = true;
    for (const auto& [text, color] : s.pending) AddLiToScr(text, color, false);
    s.pending.clear();
}

// A number or switch of Kordel.ini or Quillon.ini that is no number keeps its default; the
// user learns which key was ignored (once per start and value) on the screen, the console and
// in the error log.
void settingIgnored(const QString& path, std::string_view section, std::string_view key, std::string_view value,
                    std::string_view def) {
    const AnsiString text = AnU8("Pozor - ") + An(QFileInfo(path).fileName()) + " [" + AnsiString(section) + "] " +
                            AnsiString(key) + "=" + AnsiString(value) + AnU8(" není platná hodnota, platí výchozí ") +
                            AnsiString(def);
    {
        TStartNotices& s = startNotices();
        std::lock_guard g(s.m);
        if (!s.ignored.insert(text).second) return;
    }
    AddStrToLogFi(text);
    startWarn(text);
}

AnsiString errText(const std::exception& e) { return AnsiString(e.what()); }

void warningBox(const QString& text) { plat::ShowWarning(Application_NameStr, text, true); }

void defaultPause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

// ---- Data-module registry ----

constexpr size_t kModuleCount = static_cast<size_t>(TCoreModuleId::Count);
std::array<TCoreModuleFactory, kModuleCount>& factories() {
    static std::array<TCoreModuleFactory, kModuleCount> f;
    return f;
}
std::array<std::unique_ptr<TCoreDataModule>, kModuleCount>& modules() {
    static std::array<std::unique_ptr<TCoreDataModule>, kModuleCount> m;
    return m;
}
size_t slot(TCoreModuleId id) { return static_cast<size_t>(id); }

// ---- Identity ----

QString userName() {
    try {
        return plat::ProcessUserName();
    } catch (...) {
        return QStringLiteral("!!!!!");
    }
}

QString computerName() {
    // The name as a 16-character buffer holds it, as the supervisors have always seen it.
    return plat::HostName().left(15);
}

// The executable's file name without its extension (the caption of the collector's boxes).
QString exeNameWithoutExt(const QString& exePath) {
    QFileInfo fi(exePath);
    QString name = fi.fileName();
    int dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

// ---- Folders ----

void resolveFolders() {
    // Ambrel.ini, first in the common folder, then in the local one, then beside the
    // executable.
    LogDirModeStr.clear();
    CoreDirSel.clear();
    CoreDirOwn.clear();
    const QString candidates[] = {CommonAppDataDir, LocalAppDataDir, AppExeName_Extract_Dir};
    QString ambrel;
    for (const QString& dir : candidates) {
        if (!dir.isEmpty() && QFileInfo(dir + AmbrelIni::FileName).isFile()) {
            ambrel = dir + AmbrelIni::FileName;
            break;
        }
    }
    if (ambrel.isEmpty()) {
        startWarnU8("Nebyl nalezen soubor Ambrel.ini s umístěním složek ");
    } else if (ambrel != CommonAppDataDir + AmbrelIni::FileName) {
        startWarn(AnU8("Pro nastavení složky použit soubor ") + An(ambrel));
        startWarn(AnU8("Nastavení má být umístěno ve složce ") + An(CommonAppDataDir));
        startWarnU8("Nastavte složce oprávnění pro zápis a čtení a umístěte soubor do správné složky");
    }

    // Section [Folders].
    if (!ambrel.isEmpty()) {
        QFile probe(ambrel);
        if (!probe.open(QIODevice::ReadOnly)) {
            startWarn(AnU8("Chyba přístupu do souboru ") + An(ambrel));
        } else {
            probe.close();
            try {
                plat::IniFile ini(ambrel);
                namespace F = AmbrelIni::Folders;
                LogDirModeStr = Wi(ini.ReadString(F::Section, F::LogDirModeStr, AmbrelIni::ModeCommon));
                CoreDirSel = plat::ToSlashes(Wi(ini.ReadString(F::Section, F::CoreDirSel, An(CommonAppDataDir))));
                CoreDirOwn = plat::ToSlashes(Wi(ini.ReadString(F::Section, F::CoreDirOwn, An(CommonAppDataDir))));
            } catch (...) {
                startWarn(AnU8("Chyba při čtení ze souboru ") + An(ambrel));
            }
        }
        if (!CoreDirSel.isEmpty()) CoreDirSel = IncludeTrailingSlash(CoreDirSel);
        if (!CoreDirOwn.isEmpty()) CoreDirOwn = IncludeTrailingSlash(CoreDirOwn);
    }
    const QString namedInAmbrel = CoreDirSel;

    // Does the chosen folder fit the mode? Exact, case-sensitive.
    QString expected;
    bool known = true;
    if (LogDirModeStr == "Common")
        expected = CommonAppDataDir;
    else if (LogDirModeStr == "Local")
        expected = LocalAppDataDir;
    else if (LogDirModeStr == "Own")
        expected = CoreDirOwn;
    else
        known = false;
    if (!known || expected != CoreDirSel) {
        startWarnU8("Pozor !!! ve Ambrel.ini neodpovídají hodnoty nastavení skutečnému stavu:");
        startWarn("LogDirModeStr=" + An(LogDirModeStr));
        startWarn("CoreDirSel=" + An(CoreDirSel));
        startWarn(AnU8("Lokální složka uživatele ") + An(ProgUserName) + AnU8(" je ") + An(LocalAppDataDir));
        if (LogDirModeStr != "Local") {
            startWarn(AnU8("Budou použity výchozí hodnoty : ") + An(CommonAppDataDir));
            CoreDirSel = CommonAppDataDir;
        } else if (!CoreDirSel.isEmpty() && QFileInfo(CoreDirSel + KordelIni::FileName).isFile()) {
            startWarn(AnU8("Nastavení systému Tarvex je ve složce ") + An(CoreDirSel));
            startWarn(AnU8("Bude použita složka nastavená v CoreDirSel přesto, že pro účet ") + An(ProgUserName) +
                               AnU8(" tato složka není lokální"));
        } else {
            startWarn(AnU8("Ve složce ") + An(CoreDirSel) + AnU8(" nebylo nalezeno nastavení systému"));
            startWarn(AnU8("Bude použito výchozí nastavení - hodnota : ") + An(CommonAppDataDir));
            CoreDirSel = CommonAppDataDir;
        }
    }

    // The folder must exist.
    journal(false, "CoreDir : " + An(CoreDirSel));
    const bool missing = !QFileInfo(CoreDirSel).isDir();
    if (missing && plat::ForceDirectories(CoreDirSel)) {
        // A folder named by Ambrel.ini that was not there (a typing error, a disk not mounted):
        // the empty folder made now is not the configuration the user meant.
        if (!ambrel.isEmpty() && CoreDirSel == namedInAmbrel)
            startWarn(AnU8("Pozor - složka nastavení ") + An(CoreDirSel) + AnU8(", kterou uvádí ") + An(ambrel) +
                      AnU8(", neexistovala: byla vytvořena prázdná"));
    } else if (missing) {
        startWarn(AnU8("Není možné vytvořit složku : ") + An(CoreDirSel));
        startWarnU8("Složku vytvořte ručně a nastavte programu oprávnění pro zápis a čtení do ní");
        CoreDirSel = LocalAppDataDir;
        startWarn(AnU8("Přesměrováno do složky : ") + An(CoreDirSel));
    }
}

void loadLanguage() {
    // Beside the executable (the local folder first when the executable's folder cannot be
    // written, where a generated file lands), then the Lang folder next to it.
    LangFiName.clear();
    for (const QString& dir : plat::ExeSideDirs(AppExeFolder))
        if (LangFiName.isEmpty()) LangFiName = FindLangFiName(dir);
    if (LangFiName.isEmpty()) LangFiName = FindLangFiName(QDir::cleanPath(AppExeFolder + "/../Lang") + "/");
    if (!LangFiName.isEmpty()) {
        try {
            Language->LoadLngFile(LangFiName);
        } catch (const ELanguageError& e) {
            journal(false, An(e.Message()));
        } catch (const std::exception& e) {
            journal(false, "LoadLngFile " + errText(e));
        }
    }
    LoadGlobTexts();
    if (CoreWindows) CoreWindows->ScrColumnsFromLanguage();
}

// ---- Settings of Kordel.ini ----

QString readW(const plat::IniFile& ini, const char* sec, const char* key, const QString& def) {
    return Wi(ini.ReadString(sec, key, An(def)));
}

// The ports the start-up listens on, as Kordel.ini wrote them when that was no number: such a
// port is refused like one out of range, not replaced by its default.
std::map<std::string, AnsiString> portTexts;

int readPort(const plat::IniFile& ini, const char* key, int def) {
    const char* g = KordelIni::Glob::Section;
    const AnsiString text = ini.ReadString(g, key, "");
    portTexts[key].clear();
    int64_t v = 0;
    if (text.empty()) return def;
    if (plat::ParseInt32Text(text, true, v)) return static_cast<int>(v);
    portTexts[key] = text;
    return def;
}

// The port as Kordel.ini gives it, and the line that says why it cannot be listened on (empty
// when it can).
AnsiString portText(const char* key, int port) {
    const AnsiString& text = portTexts[key];
    return text.empty() ? AnIntToStr(port) : text;
}
AnsiString portRefusal(const char* key, int port) {
    if (portTexts[key].empty() && port >= 0 && port <= 65535) return {};
    return AnU8("!!! Hodnota ") + key + "=" + portText(key, port) + AnU8(" v Kordel.ini není číslo portu 0 až 65535.");
}

void readGlobSettings(const plat::IniFile& ini) {
    namespace kg = KordelIni::Glob;
    const char* g = kg::Section;
    IpOrMac = ini.ReadBool(g, kg::IpOrMac, true);
    HttpPort = readPort(ini, kg::HttpPort, 8181);
    ApiPort = readPort(ini, kg::ApiPort, 10010);
    ApiSw = ini.ReadBool(g, kg::ApiSw, false);
    BakDataSw = ini.ReadBool(g, kg::BakDataSw, false);
    BakDataDir = plat::ToSlashes(readW(ini, g, kg::BakDataDir, QString()));
    ShareDataSw = ini.ReadBool(g, kg::ShareDataSw, false);
    InspPort = readPort(ini, kg::InspPort, 8182);
    DataToDB = ini.ReadBool(g, kg::DataToDB, false);
    NoteToDB = ini.ReadBool(g, kg::NoteToDB, false);
    WorkRepToDB = ini.ReadBool(g, kg::WorkRepToDB, false);
    UdpSw = ini.ReadBool(g, kg::UdpSw, false);
    UdpPort = ini.ReadInteger(g, kg::UdpPort, 10011);
    UdpAdr = ini.ReadString(g, kg::UdpAdr, "255.255.255.255");
    LantronixAdr = ini.ReadString(g, kg::LantronixAdr, "255.255.255.255");
    LantronixPort = ini.ReadInteger(g, kg::LantronixPort, 30718);
    DBName = readW(ini, g, kg::DBName, "Tarvex");
    CfgNameDB = readW(ini, g, kg::CfgNameDB, QString());
    AutoActAdd = ini.ReadBool(g, kg::AutoActAdd, false);
    AutoActPreBegin = readW(ini, g, kg::AutoActPreBegin, "(");
    AutoActPreEnd = readW(ini, g, kg::AutoActPreEnd, ")");
    AutoActAutoEnd = ini.ReadBool(g, kg::AutoActAutoEnd, false);
    AutoActEndTOut = ini.ReadInteger(g, kg::AutoActEndTOut, 10);
    Act1OnTvkSw = ini.ReadBool(g, kg::Act1OnTvkSw, false);
    Act1TypDownTiSw = ini.ReadBool(g, kg::Act1TypDownTiSw, false);
    Act1TypSrvSw = ini.ReadBool(g, kg::Act1TypSrvSw, false);
    Act1TypIdentSw = ini.ReadBool(g, kg::Act1TypIdentSw, false);
    Act1TypNilSw = ini.ReadBool(g, kg::Act1TypNilSw, false);
    ErrTestSw = ini.ReadBool(g, kg::ErrTestSw, false);
    BarAsNoteCut = ini.ReadString(g, kg::BarAsNoteCut, ",");

    BarAsNoteSw = ini.ReadBool(g, kg::BarAsNoteSw, false);
    BarAsNotePreArr.clear();
    if (BarAsNoteSw) {
        BarAsNotePre = ini.ReadString(g, kg::BarAsNotePre, BarAsNotePreDef);
        BarAsNotePreToArr();
    }
    NoteAsPlanSw = ini.ReadBool(g, kg::NoteAsPlanSw, false);
    NoteAsPlanPre.clear();
    NoteAsPlanPreArr.clear();
    if (NoteAsPlanSw) {
        NoteAsPlanPre = ini.ReadString(g, kg::NoteAsPlanPre, NoteAsPlanPreDef);
        NoteAsPlanPreToArr();
    }
    NoteToEmlSw = ini.ReadBool(g, kg::NoteToEmlSw, false);
    NoteToEmlPre.clear();
    if (NoteToEmlSw) NoteToEmlPre = ini.ReadString(g, kg::NoteToEmlPre, NoteToEmlPreDef);
    OperAnyEndSw = ini.ReadBool(g, kg::OperAnyEndSw, false);
    OperAnyEndStr.clear();
    if (OperAnyEndSw) OperAnyEndStr = ini.ReadString(g, kg::OperAnyEndStr, "");
    IdentAnyEndSw = ini.ReadBool(g, kg::IdentAnyEndSw, false);
    IdentAnyEndStr.clear();
    if (IdentAnyEndSw) IdentAnyEndStr = ini.ReadString(g, kg::IdentAnyEndStr, "");
    IdleAnyEndSw = ini.ReadBool(g, kg::IdleAnyEndSw, false);
    IdleAnyEndStr.clear();
    if (IdleAnyEndSw) IdleAnyEndStr = ini.ReadString(g, kg::IdleAnyEndStr, "");

    CountQueryPeriod = ini.ReadInteger(KordelIni::Timers::Section, KordelIni::Timers::CountQueryPeriod, 1);

    // The administrator's account. The password stays in memory; it is read through the secret
    // store (protected, or the plain text of an earlier version) and never logged.
    namespace ke = KordelIni::Eml;
    const char* e = ke::Section;
    EmlAdmin.ServerName = readW(ini, e, ke::ServerName, QString());
    EmlAdmin.UserName = readW(ini, e, ke::UserName, QString());
    EmlAdmin.SMTPport = ini.ReadInteger(e, ke::SMTPport, 465);
    EmlAdmin.Password = ReadProtectedSetting(ini, e, ke::Password);
    EmlAdmin.EmlFrom = readW(ini, e, ke::EmlFrom, QString());
    EmlAdmin.EmlTo = readW(ini, e, ke::EmlTo, QString());
    EmlAdmin.EmlSubj = readW(ini, e, ke::EmlSubj, QString());
    EmlAdmin.EmlBody = readW(ini, e, ke::EmlBody, QString());
    EmlAdmin.Authentication = ini.ReadBool(e, ke::Authentication, true);
    EmlAdmin.EmlSslOn = ini.ReadBool(e, ke::EmlSslOn, true);
}

void openIniReaders() {
    for (auto [ini, name] : {std::pair{&IniFiGl, KordelIni::FileName}, std::pair{&IniFiCore, "Quillon.ini"}}) {
        if (*ini) continue;
        const QString path = CfgGlobDirX + name;
        *ini = std::make_unique<plat::IniFile>(path);
        (*ini)->SetIgnoredValueHandler([path](std::string_view section, std::string_view key, std::string_view value,
                                              std::string_view def) { settingIgnored(path, section, key, value, def); });
    }
}

// ---- Database writer ----

std::unique_ptr<TDbAdoThr> DbAdoThr;

}  // namespace

QString ICoreSystem::DriveTypeStr(const QString& path) { return ::DriveTypeStr(path); }
void ICoreSystem::Pause(int ms) { defaultPause(ms); }
ICoreSystem* CoreSystemReal() {
    static ICoreSystem real;
    return &real;
}
ICoreSystem* CoreSystem = CoreSystemReal();

// ---- Registry ----

void CoreModuleRegister(TCoreModuleId id, TCoreModuleFactory factory) { factories()[slot(id)] = std::move(factory); }

void CoreModuleRegistryClear() {
    for (auto& f : factories()) f = nullptr;
}

bool CoreModuleCreate(TCoreModuleId id) {
    auto& m = modules()[slot(id)];
    if (!m && factories()[slot(id)]) m = factories()[slot(id)]();
    return m != nullptr;
}

TCoreDataModule* CoreModule(TCoreModuleId id) { return modules()[slot(id)].get(); }

void CoreModuleFree(TCoreModuleId id) {
    // Cleared before the object goes, so nothing reaches a half-destroyed module.
    std::unique_ptr<TCoreDataModule> m = std::move(modules()[slot(id)]);
    m.reset();
}

// ---- Start-up ----

void AppCore_Create() {
    startNoticesReset();
    // Folders of the installation and the executable.
    TFolderSettings def = DefaultFolderSettings();
    CommonAppDataDir = IncludeTrailingSlash(def.CommonAppDataDir);
    LocalAppDataDir = IncludeTrailingSlash(def.LocalAppDataDir);
    if (AppExeFolder.isEmpty()) AppExeFolder = def.ExeFolder;
    AppExeName_Extract_Dir = IncludeTrailingSlash(AppExeFolder);
    aTvkThr.clear();

    // The timer thread (idle until monitoring runs) and the database writer thread.
    if (!CoreTimerThr && CoreTimerThrFactory) CoreTimerThr = CoreTimerThrFactory();
    if (!DbAdoThr) DbAdoThr = std::make_unique<TDbAdoThr>();

    // Identity.
    ProgUserName = userName();
    if (ProgUserName.isEmpty()) ProgUserName = QStringLiteral("????");
    journal(true, "UserName : " + An(ProgUserName));
    journal(true, "AppExeName : " + An(Application_ExeNameStr));
    Application_DefDataDir = CommonAppDataDir;
    journal(false, "DefaultDir : " + An(Application_DefDataDir));
    RegDataDir.clear();

    // The configuration folder.
    resolveFolders();

    // Folders derived from it.
    TFolderSettings s;
    s.CommonAppDataDir = CommonAppDataDir;
    s.LocalAppDataDir = LocalAppDataDir;
    s.CoreDirSel = CoreDirSel;
    s.ExeFolder = AppExeFolder;
    ApplyFolderSettings(s);
    journal(false, "CfgGlobDir : " + An(CfgGlobDirX));
    // An earlier version kept the secret-store key in the common folder, which the HTTP server
    // serves in the default folder mode: it moves into its own folder before anything is served.
    if (!InstallationSecretStore().adoptLegacyKey())
        journal(false, AnU8("Klíč chráněných hesel nelze přesunout do složky ") +
                           An(InstallationSecretStore().keyFolder()));
    aTcpApi_Free();

    // Language.
    loadLanguage();

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    CommAliveTime = Now();

    // Folders of the data and the temporary day files, the INI readers.
    try {
        plat::ForceDirectories(CfgGlobDirX + "Data/");
        plat::ForceDirectories(LogTempDir);
        openIniReaders();
        journal(false, "AppCore_Create OK");
    } catch (...) {
        journal(false, "AppCore_Create Error");
    }

    ComputerName = computerName();
    CompUserName = userName();
}

namespace {

// ---- Start-up steps: each returns false when the start-up must end ----

// Process identity, the folders and core objects, the main window's placement.
void initIdentity() {
    journal(true, "MainCore_Init start");
    // Device connections, HTTP connections and files share one descriptor table.
    journal(false, "Open files limit : " + AnIntToStr(plat::RaiseOpenFileLimit()));
    CoreProcessId = plat::CurrentProcessId();
    CoreMainWndHandle = CoreWindows ? CoreProcessId : 0;
    // The supervisors find this program by the pid file of its window class; a second copy
    // started beside a running one still runs, but cannot be found under that class.
    if (!CoreWindowClass.isEmpty() && !CoreWindowIdentity.Held() && !CoreWindowIdentity.Acquire(CoreWindowClass))
        journal(true, "Pid file " + An(plat::PidFilePath(CoreWindowClass)) + " is held by another process");
    Application_ExeNameStr = plat::ExecutablePath();
    Application_NameStr = exeNameWithoutExt(Application_ExeNameStr);
    if (CoreWindows) CoreWindows->ShowExePath(Application_ExeNameStr);

    AppCore_Create();
    if (CoreWindows) CoreWindows->LoadPlacement();
}

// Data modules, INI readers.
bool initModules() {
    try {
        CoreModuleCreate(TCoreModuleId::ApiCli);
        if (!dmDbAdoGlob) {
            dmDbAdoGlob = new TdmDbAdoGlob();
            // Rows that the last run queued and did not get into the table go first.
            const QString err = dmDbAdoGlob->OpenQueueJournal(LogTempDir + DbLogJournalName);
            if (!err.isEmpty()) {
                journal(true, "DbLogQueue " + An(err));
                AddStrToLogFi(AnU8("Deník fronty databáze nelze otevřít: ") + An(LogTempDir + DbLogJournalName) +
                              " " + An(err));
            }
        }
        CoreModuleCreate(TCoreModuleId::InspSrv);
        CoreModuleCreate(TCoreModuleId::UdpSrv);
        CoreModuleCreate(TCoreModuleId::UdpLnx);
        CoreModuleCreate(TCoreModuleId::ApiSrv);
        CoreModuleCreate(TCoreModuleId::HttpSrv);
        openIniReaders();
    } catch (const std::exception& e) {
        journal(true, "MainCore_Init Error");
        AddStrToLogFi("MainCore_Init Error " + errText(e));
        warningBox("MainCore_Init Error");
        return false;
    }
    return true;
}

// Settings of Kordel.ini, the data and report folders, the screen's columns.
void initSettings(const plat::IniFile& ini) {
    RunMonAuto = ini.ReadBool(KordelIni::Glob::Section, KordelIni::Glob::RunMonAuto, true);
    Debug = ini.ReadBool(KordelIni::Glob::Section, KordelIni::Glob::Debug, false);
    LogDataDir = CfgGlobDirX + "Data/";
    journal(false, "LogDataDir : " + An(LogDataDir));
    {
        QString parent = LogDataDir.left(LogDataDir.size() - 1);
        int cut = parent.lastIndexOf('/');
        LogReportDir = (cut >= 0 ? parent.left(cut) : QString()) + "/WorkReports/";
    }
    journal(false, "LogReportDir : " + An(LogReportDir));
    if (CoreWindows) CoreWindows->ShowLogDataDir(LogDataDir);

    readGlobSettings(ini);

    CoreLmScr_Free();
    if (CoreWindows) CoreWindows->ReadLogToScreen(ini);
    {
        AnsiString line = LngAn("NacitaSeNastaven", "----------- Načítá se nastavení ------------");
        journal(false, line);
        AddLiToScr(line, clScrBlack, false);
    }
    // Passwords typed into Kordel.ini by hand are stored protected before anything is served.
    if (!ProtectPlainPasswords(CfgGlobDirX + KordelIni::FileName))
        startWarn(AnU8("Pozor - hesla v Kordel.ini nelze uložit v chráněné podobě: soubor se neposílá ostatním "
                       "programům"));
    if (!QFileInfo(CfgGlobDirX + KordelIni::FileName).isFile())
        startWarn(AnU8("Pozor - ve složce nastavení ") + An(CfgGlobDirX) +
                  AnU8(" není soubor Kordel.ini: platí výchozí nastavení a nesleduje se žádné pracoviště"));
    startNoticesShow();
    CfgDirLo = CfgGlobDirX;
}

// The two lines of a server that cannot listen, to the start journal.
void journalPortBusy(const AnsiString& l1, const AnsiString& l2) {
    journal(false, l1);
    journal(false, l2);
}

// Opens a listening module, when it exists, on its port; false with the reason when it cannot.
bool openListening(TCoreModuleId id, int port, AnsiString& reason) {
    TCoreDataModule* m = CoreModule(id);
    if (!m) return true;
    try {
        m->SetPort(port);
        m->SetActive(true);
    } catch (const std::exception& e) {
        reason = errText(e);
        return false;
    }
    return true;
}

// Supervision server.
bool initInspServer() {
    namespace kg = KordelIni::Glob;
    AnsiString reason;
    const AnsiString refused = portRefusal(kg::InspPort, InspPort);
    if (!refused.empty() || !openListening(TCoreModuleId::InspSrv, InspPort, reason)) {
        journal(true, "InspSrvSck.Active Except:" + (refused.empty() ? reason : refused));
        const AnsiString l1 =
            AnU8("!!! Nelze spustit server pro kontrolu funkce programu ") + portText(kg::InspPort, InspPort);
        const AnsiString l2 = refused.empty() ? AnU8("!!! Zkontrolujte jestli není obsazen jiným programem.") : refused;
        journalPortBusy(l1, l2);
        if (CoreWindows) {
            CoreWindows->InfoAdd(Wi(l1));
            CoreWindows->InfoAdd(Wi(l2));
        }
        CoreInfoPending = true;
        return false;
    }
    return true;
}

// HTTP server.
bool initHttpServer() {
    bool failed = false;
    TCoreDataModule* http = CoreModule(TCoreModuleId::HttpSrv);
    if (http) {
        try {
            http->SetActive(false);
            http->SetPort(HttpPort);
        } catch (const std::exception& e) {
            journal(false, "Err - IdHttpSrv.Active:=false " + errText(e));
        }
    }
    const AnsiString refused = portRefusal(KordelIni::Glob::HttpPort, HttpPort);
    if (!refused.empty()) {
        journal(false, "Err - IdHttpSrv.Active:=true " + AnU8("port ") + portText(KordelIni::Glob::HttpPort, HttpPort) +
                           AnU8(" je mimo rozsah 0..65535"));
        failed = true;
    } else if (http) {
        try {
            http->SetPort(HttpPort);
            http->SetActive(true);
        } catch (const std::exception& e) {
            journal(false, "Err - IdHttpSrv.Active:=true " + errText(e));
            failed = true;
        }
    }
    DataWriDeadline = MaxDateTime;
    if (!failed) return true;
    const AnsiString l1 = AnU8("!!! Nelze spustit HTTP server na portu ") + portText(KordelIni::Glob::HttpPort, HttpPort);
    const AnsiString l2 = refused.empty() ? AnU8("!!! Zkontrolujte jestli není obsazen jiným programem.") : refused;
    journalPortBusy(l1, l2);
    warningBox(Wi(l1) + "\n" + Wi(l2));
    return false;
}

// XML API server.
bool initApiServer() {
    if (!ApiSw) return true;
    namespace kg = KordelIni::Glob;
    AnsiString reason;
    const AnsiString refused = portRefusal(kg::ApiPort, ApiPort);
    if (!refused.empty() || !openListening(TCoreModuleId::ApiSrv, ApiPort, reason)) {
        journal(true, "Err - TcpApiSrv.Active:=True " + (refused.empty() ? reason : refused));
        const AnsiString l = LngAn("NelzeSpustitAPI", "Nelze spustit API server na portu ") + portText(kg::ApiPort, ApiPort);
        journal(false, l);
        if (!refused.empty()) journal(false, refused);
        warningBox(refused.empty() ? Wi(l) : Wi(l) + "\n" + Wi(refused));
        return false;
    }
    return true;
}

// Started from a fixed disk? Elsewhere the user decides.
bool initDriveCheck() {
    const QString drive = CoreSystem->DriveTypeStr(Application_ExeNameStr);
    if (drive == sHardDrive) return true;
    QString text = LngWi("PozorProgramNesp", "!!! Pozor !!!, program nespouštíte z lokálního disku.") + "\n" +
                   LngWi("TypZarizeniJe", "Typ zařízení je : - ") + drive + " -\n" +
                   LngWi("CestaOdkudProgra", "Cesta odkud program spouštíte je : ") + "\n" + Application_ExeNameStr +
                   "\n\n" + LngWi("DoporucujemeProg", "!!! Doporučujeme program spouštět pouze z lokálního disku !!!") +
                   "\n" + LngWi("ChceteProgramOpr", "Chcete program opravdu spustit?");
    return plat::AskYesNo(Application_NameStr, text, plat::PromptIcon::Warning, true);
}

// Where everything is, for whoever started the program by hand.
void initWhereNotices() {
    startNotice(AnU8("Složka nastavení : ") + An(CfgGlobDirX), clScrOlive);
    startNotice(AnU8("Složka dat : ") + An(LogDataDir), clScrOlive);
    if (!StartInfoFiName.isEmpty()) startNotice(AnU8("Deník startu : ") + An(StartInfoFiName), clScrOlive);
    startNotice(AnU8("Chybový log : ") + An(LogDataDir) + "ErrDir/", clScrOlive);
    if (TCoreDataModule* http = CoreModule(TCoreModuleId::HttpSrv); http && http->Port() >= 0)
        startNotice(AnU8("HTTP server naslouchá na portu ") + AnIntToStr(http->Port()), clScrOlive);
}

}  // namespace

bool MainCore_Init() {
    initIdentity();
    if (!initModules()) return false;
    initSettings(*IniFiGl);
    if (!initInspServer() || !initHttpServer() || !initApiServer() || !initDriveCheck()) return false;
    initWhereNotices();

    // The record types of today's day file.
    TodayRecTypeLiInit();

    if (RunMonAuto) StartMonitoringGo = true;
    MonitorStt = 0;
    CoreTimerThrOn = true;
    if (TCoreDataModule* timer = CoreModule(TCoreModuleId::MainTimer)) timer->SetActive(true);
    return true;
}

void MainCore_Failed() {
    if (CoreInfoPending) {
        if (CoreWindows) CoreWindows->InfoShow();
        CoreSystem->Pause(5000);
    }
    CoreAppTerminate();
}

// ---- End ----

void CoreAppTerminate() {
    AppClosing = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Queued: runs when the loop runs (also when the loop is entered only after this call), and
    // releases the engine before the loop ends.
    QMetaObject::invokeMethod(
        app,
        [] {
            AppCore_Free();
            QCoreApplication::exit(CoreAppExitCode);
        },
        Qt::QueuedConnection);
}

QString CoreAppEndText() {
    if (CoreAppExitCode == 0) return {};
    return QString::fromUtf8("Program ukončen pro příliš mnoho závažných chyb (%1) - návratový kód %2")
        .arg(FatalErrCnt.load())
        .arg(CoreAppExitCode.load());
}

void CoreAppFatalEnd() {
    CoreAppExitCode = CoreExitFatal;
    AddStrToLogFi(An(CoreAppEndText()));
}

void CoreTimerThrLoopEnded() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, [] { AppCore_Free(); }, Qt::QueuedConnection);
}

void AppCore_Free() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [] { AppCore_Free(); }, Qt::QueuedConnection);
        return;
    }

    // An engine that monitored leaves its last records (up to 20 s of them) in the temporary
    // day files; they are moved once everything that writes them has stopped (below).
    const bool monitored = CoreTimerThr != nullptr && MonitorStt.load() > 0;

    // The timer thread goes first: its rounds reach every table released below.
    CoreTimerThrOn = false;
    if (std::unique_ptr<ICoreTimerThread> t = std::move(CoreTimerThr)) {
        try {
            t->Terminate();
            t->WaitFor();
        } catch (...) {
        }
    }

    // Device threads: all asked to end, then each awaited and freed.
    for (auto& t : aTvkThr) {
        try {
            if (t) t->Terminate();
        } catch (...) {
        }
    }
    for (auto& t : aTvkThr) {
        try {
            if (t) t->WaitFor();
        } catch (...) {
        }
        t.reset();
    }
    aTvkThr.clear();

    // Action and e-mail threads: none starts any more. A code an action injects is evaluated
    // before the workplaces go; a send still waiting for its modem or server after a short
    // while is left to end alone and writes nothing more.
    PutActThrEndAll(2000);
    SendMailThrEnd(2000);

    // The objects of each workplace.
    for (size_t i = 0; i < aTvkCore.size(); ++i) {
        TModulRec& r = aTvkCore[i];
        std::shared_ptr<TTvkOnEventObj> ev;
        std::shared_ptr<ITarvoPlus> piv;
        std::shared_ptr<ISorel6> ulv;
        std::shared_ptr<TUlvarRcvObj> rcv;
        bool ext = false;
        {
            std::lock_guard g(r.Lock);
            ev = std::move(r.onImput);
            piv = std::move(r.RPivex);
            ulv = std::move(r.RUlvarethX);
            rcv = std::move(r.UlvarRcvObj);
            ext = r.ExtBarXapiObj != nullptr;
        }
        ev.reset();
        piv.reset();
        ulv.reset();
        rcv.reset();
        if (ext) {
            const AnsiString err = CoreDevices->ExtBarXapiRelease(static_cast<int>(i));
            if (!err.empty()) {
                AddStrToLogFi("AppCore_Free " + r.ModulName + " " + err);
            } else {
                {
                    std::lock_guard g(r.Lock);
                    r.ExtBarXapiObj.reset();
                }
                std::lock_guard b(r.BufLock);
                r.ExtBarXapiObj_ReadBuff.clear();
                r.ExtBarXapiObj_NoConBuf.clear();
            }
        }
    }

    {
        std::unique_lock tableSize(csTvkCoreSize);
        aTvkCore.clear();
    }

    // The database writer thread ends before the data module whose queue and connection it
    // uses is freed.
    if (std::unique_ptr<TDbAdoThr> t = std::move(DbAdoThr)) {
        try {
            t->Stop();
        } catch (...) {
        }
    }

    // INI readers and data modules, in their fixed order.
    IniFiGl.reset();
    IniFiCore.reset();
    try {
        CoreModuleFree(TCoreModuleId::ApiCli);
        if (TdmDbAdoGlob* db = dmDbAdoGlob) {
            dmDbAdoGlob = nullptr;
            delete db;
        }
        CoreModuleFree(TCoreModuleId::InspSrv);
        CoreModuleFree(TCoreModuleId::UdpSrv);
        CoreModuleFree(TCoreModuleId::MainTimer);
        CoreModuleFree(TCoreModuleId::UdpLnx);
        CoreModuleFree(TCoreModuleId::ApiSrv);
        CoreModuleFree(TCoreModuleId::HttpSrv);
    } catch (...) {
    }

    // With the device threads, the timer thread and the servers stopped, nobody appends to the
    // temporary day files or holds their locks: the day files in Data/ are complete when the
    // program has ended, not at its next start. The error test that stopped the day-log writing
    // lasts only as long as the run it was asked in: what it held back is written now.
    TempFiWriOff = false;
    if (monitored) {
        try {
            if (!LogTempDirToDataDir()) AddStrToLogFi("AppCore_Free LogTempDir: locked");
        } catch (const std::exception& e) {
            AddStrToLogFi("AppCore_Free LogTempDir " + errText(e));
        }
    }

    // csTempFile and csScrLines live as long as the program.
}

// ---- Requests run by the timer thread ----

void SendNextBarcodeProc() {
    static std::atomic<bool> running{false};
    SendNextBarcodeGo = false;
    if (running.exchange(true)) return;
    // The entries are taken in one step: an entry queued while the requests go out stays for
    // the next run (its evaluation raised SendNextBarcodeGo again).
    std::vector<int32_t> list;
    AnsiString text;
    try {
        std::lock_guard g(csLeBarArr);
        list.swap(LeBarArr);
    } catch (const std::exception& e) {
        text = " SetLe " + errText(e);
    }
    try {
        for (int32_t ndx : list) {
            if (!TvkNdxOk(ndx)) continue;
            bool driver;
            {
                std::lock_guard g(aTvkCore[ndx].Lock);
                driver = aTvkCore[ndx].RPivex != nullptr;
            }
            if (!driver) throw std::runtime_error("RPivex = nil, " + aTvkCore[ndx].ModulName);
            CoreDevices->CmdSendNextBarcode(ndx);
        }
    } catch (const std::exception& e) {
        text = "cmdSend " + errText(e) + text;
    } catch (...) {
        text = "cmdSend ?" + text;
    }
    if (!text.empty()) AddStrToLogFi("SendNextBarcodeProc " + text);
    running = false;
}

void LantronixSearchProc() {
    static std::atomic<bool> running{false};
    LantronixSearchGo = false;
    if (running.exchange(true)) return;
    try {
        const TDateTime now = Now();
        for (size_t i = 0; i < aTvkCore.size(); ++i) {
            TModulRec& r = aTvkCore[i];
            if (r.MacAdresa.empty()) continue;
            r.IpMacRecv = false;
            if (now > r.IpMacTOut.load()) {
                std::lock_guard g(r.Lock);
                r.IpMacAdr.clear();
                r.IpAdresa.clear();
            }
            const AnsiString learned = r.getText(&TModulRec::IpMacAdr);
            if (learned.empty()) continue;
            // An address now taken by this converter belongs to no other workplace.
            for (size_t j = 0; j < aTvkCore.size(); ++j) {
                if (j == i) continue;
                std::lock_guard g(aTvkCore[j].Lock);
                if (aTvkCore[j].IpAdresa == learned) aTvkCore[j].IpAdresa.clear();
            }
        }
        if (auto* lnx = dynamic_cast<TCoreLantronixModule*>(CoreModule(TCoreModuleId::UdpLnx))) lnx->StartSearch();
    } catch (const std::exception& e) {
        AddStrToLogFi("LantronixSearchProc.2306 " + errText(e));
    } catch (...) {
        AddStrToLogFi("LantronixSearchProc.2306 ?");
    }
    running = false;
}
