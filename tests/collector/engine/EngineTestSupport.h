/*
 * Lets the collector's engine run inside a test with its outside world replaced. EngineTest saves
 * environment variables and settings, points the engine's global interface pointers at its own
 * fakes and sets the run state to known values; its TearDown frees the engine while those fakes
 * are still in place and only then puts the globals back. Module calls and pauses go into one
 * CallLog, so their order can be compared as a single list. Where a test needs a reaction and not
 * just a record, it sets a function that the fake calls. The small guard classes change globals
 * for their own lifetime.
 */
#pragma once
// Fakes and the per-test setting of the collector's start-up and monitoring tests: folders in a
// temporary folder, a standing clock, an answering prompt, recording windows, data modules and
// threads; every global the start-up touches is put back afterwards.
#include "collector/engine/uCoreApp.h"
#include "collector/engine/uCoreDevHooks.h"
#include "collector/engine/uCoreInspLink.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "common/uTvgLang.h"
#include "platform/Beep.h"
#include "platform/Prompt.h"
#include "platform/SpecialDirs.h"
#include "tests/support/CommonFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace enginetest {

// Calls of the fakes of one test, in the order they happened.
class CallLog {
public:
    void add(const std::string& call) {
        std::lock_guard g(m_);
        calls_.push_back(call);
    }
    // Returns a copy made under the lock, so the caller can walk through it while other threads go
    // on adding calls.
    std::vector<std::string> get() const {
        std::lock_guard g(m_);
        return calls_;
    }
    bool has(const std::string& call) const {
        for (const auto& c : get())
            if (c == call) return true;
        return false;
    }

private:
    mutable std::mutex m_;
    std::vector<std::string> calls_;
};

// A data module of any kind; SetActive(true) throws when told to.
class FakeModule final : public TCoreLantronixModule {
public:
    // Keeps a reference to the log, which must outlive the module because even the destructor
    // writes to it.
    FakeModule(std::string name, CallLog& log, bool failOnActive) : name_(std::move(name)), log_(log), fail_(failOnActive) {}
    ~FakeModule() override { log_.add("free " + name_); }
    void SetPort(int port) override { log_.add(name_ + ".port " + std::to_string(port)); }
    // The call is logged before the throw, so a module that fails to open still leaves its ".on"
    // entry. Switching off does not throw, whatever fail_ says.
    void SetActive(bool active) override {
        log_.add(name_ + (active ? ".on" : ".off"));
        if (active && fail_) throw std::runtime_error("Address already in use");
    }
    // The log entry carries no time; a test that cares about the value reads deadline_.
    void SetSearchDeadline(TDateTime deadline) override {
        deadline_ = deadline;
        log_.add(name_ + ".deadline");
    }
    void StartSearch() override { log_.add(name_ + ".search"); }
    TDateTime deadline_ = 0.0;

private:
    std::string name_;
    CallLog& log_;
    bool fail_;
};

// A device thread or the timer thread.
class FakeThread final : public ICoreTvkThread, public ICoreTimerThread {
public:
    FakeThread(std::string name, CallLog& log) : name_(std::move(name)), log_(log) {}
    void Start() override { log_.add(name_ + ".start"); }
    void Terminate() override { log_.add(name_ + ".terminate"); }
    void WaitFor() override { log_.add(name_ + ".wait"); }

private:
    std::string name_;
    CallLog& log_;
};

// Puts the network services that the timer thread reaches back as they were when it was made.
class ScopedTimerServices {
public:
    ScopedTimerServices() = default;
    ScopedTimerServices(const ScopedTimerServices&) = delete;
    ScopedTimerServices& operator=(const ScopedTimerServices&) = delete;
    ~ScopedTimerServices() {
        CoreApiClient = cli_;
        CoreApiServer = srv_;
        CoreLantronix = lnx_;
        CoreBarcodeUdp = udp_;
    }

private:
    // These initialisers are what saves the globals: they run when the guard is made, so it must
    // be made before a test installs its own services. The pointers are not owned, and nothing is
    // deleted when they are put back.
    ICoreApiClient* cli_ = CoreApiClient;
    ICoreApiServer* srv_ = CoreApiServer;
    ICoreLantronix* lnx_ = CoreLantronix;
    ICoreBarcodeUdp* udp_ = CoreBarcodeUdp;
};

// The supervision server as the engine reaches it, installed while it lives: what a test
// watches goes to its functions, the rest answers like a program without the server.
class FakeInspLink final : public ICoreInspLink {
public:
    FakeInspLink() { CoreInspLink = this; }
    ~FakeInspLink() override { CoreInspLink = saved_; }
    FakeInspLink(const FakeInspLink&) = delete;
    FakeInspLink& operator=(const FakeInspLink&) = delete;
    // An unset std::function throws when called, so each hook is tested first and a test sets only
    // those it wants to watch.
    void LogLineToView(const AnsiString& text, int32_t color, bool tab) override {
        if (onLine) onLine(text, color, tab);
    }
    AnsiString GetNameLauncher() override { return onLauncher ? onLauncher() : AnsiString(); }
    void EmlRequest(int slot) override {
        if (onEml) onEml(slot);
    }
    std::function<void(const AnsiString&, int32_t, bool)> onLine;
    std::function<AnsiString()> onLauncher;
    std::function<void(int)> onEml;

private:
    // Initialised before the constructor body puts this object into CoreInspLink, so it holds the
    // previous link. Two fakes alive at once must therefore go in the reverse order of their
    // making.
    ICoreInspLink* saved_ = CoreInspLink;
};

// Counts the program's beeps while it lives (the platform's sound is a plain function).
class BeepCounter {
public:
    // The count is zeroed before the sound function is installed, so no beep is lost between the
    // two. All instances share the one counter, and the destructor of any of them removes the
    // sound function, so only one should live at a time.
    BeepCounter() {
        count() = 0;
        plat::SetBeepSound([] { ++count(); });
    }
    ~BeepCounter() { plat::SetBeepSound(nullptr); }
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;
    int beeps() const { return count(); }

private:
    // A captureless lambda cannot reach a member, hence the static. It is atomic so that beeps may
    // come from any thread.
    static std::atomic<int>& count() {
        static std::atomic<int> n{0};
        return n;
    }
};

// Stands in for the windows: it records what the engine shows and answers its questions from plain
// fields that a test sets beforehand. The callbacks let a test act in the middle of an engine
// call. Only ScrModulLine takes the mutex; the other records must not be written or read from two
// threads at once.
class FakeWindows final : public ICoreWindows {
public:
    struct ModulLine {
        int ndx;
        AnsiString text;
        int32_t counter;
        uint8_t newState, oldState;
        uint16_t input;
    };
    void InfoAdd(const QString& line) override { info.push_back(line); }
    void SetStatusText(const QString& text) override { status.push_back(text); }
    void ScrHeaderLine() override { ++headers; }
    // Of the arguments, the flag, the character and the first number are dropped. A test reading
    // lines while engine threads run must hold m as well.
    void ScrModulLine(int ndx, bool, char, int32_t, const AnsiString& text, int32_t counter, uint8_t newState,
                      uint8_t oldState, uint16_t input) override {
        std::lock_guard g(m);
        lines.push_back({ndx, text, counter, newState, oldState, input});
    }
    void ShowTickStop(bool on) override { tickStop.push_back(on); }
    bool StatusWindowShown(TCoreStatusWindow w) const override { return statusShown[static_cast<size_t>(w)]; }
    // The window's enum value is the index, as it is for statusShown. The count goes up before the
    // callback, which therefore already sees the new number.
    void StatusWindowUpdateRX(TCoreStatusWindow w) override {
        ++statusUpdates[static_cast<size_t>(w)];
        if (onStatusUpdate) onStatusUpdate();
    }
    bool DebugWatching() const override { return debugWatching; }
    void DebugShow(const TCoreDebugReport& report) override { debugReports.push_back(report); }
    bool MainWindowExists() const override { return mainWindow; }
    void ShowCommAlive(const QString& text) override { commAlive.push_back(text); }
    void LogMsgToRichEdit() override {
        ++flushes;
        if (onFlush) onFlush();
    }
    void ScrCountersUpdate() override {
        if (onCounters) onCounters();
    }
    // Only counts the request; nothing is closed and mainWindow stays as the test set it.
    void CloseMainWindow() override { ++closes; }
    void ScrModeApply(int mode) override { scrModes.push_back(mode); }
    std::vector<QString> info, status;
    int headers = 0;
    std::mutex m;
    std::vector<ModulLine> lines;
    std::vector<bool> tickStop;
    std::array<bool, 3> statusShown{};  // by TCoreStatusWindow
    std::array<int, 3> statusUpdates{};
    std::function<void()> onStatusUpdate;
    bool debugWatching = false;
    std::vector<TCoreDebugReport> debugReports;
    bool mainWindow = false;  // MainWindowExists
    std::vector<QString> commAlive;
    int flushes = 0;
    std::function<void()> onFlush, onCounters;
    int closes = 0;
    std::vector<int> scrModes;
};

// The names stand in the order of TCoreModuleId and are picked by its value with no bounds check,
// so a new module id needs its name here at the same position.
inline const char* moduleName(TCoreModuleId id) {
    static const char* names[] = {"ApiCli", "InspSrv", "UdpSrv", "UdpLnx", "ApiSrv", "HttpSrv", "MainTimer"};
    return names[static_cast<int>(id)];
}

// The start-up's system: the drive type a test sets (a hard drive unless told), pauses logged.
class FakeSystem final : public ICoreSystem {
public:
    explicit FakeSystem(CallLog& log) : log_(log) {}
    QString DriveTypeStr(const QString&) override { return drive; }
    // Returns at once unless onPause itself waits, so the pauses of the start-up cost a test no
    // time. With the default, Pause(500) leaves "pause 500" in the log.
    void Pause(int ms) override {
        if (onPause)
            onPause(ms);
        else
            log_.add("pause " + std::to_string(ms));
    }
    QString drive = sHardDrive;
    std::function<void(int ms)> onPause;  // in place of the logged pause

private:
    CallLog& log_;
};

// The devices as the engine sees them: no thread, no connection and nothing sent unless a test
// scripts it.
class FakeDevices final : public ICoreDevices {
public:
    // A null result means that the workplace gets no thread, which is the default.
    std::unique_ptr<ICoreTvkThread> CreateTvkThread(int number) override {
        return createThread ? createThread(number) : nullptr;
    }
    bool TryRovelConnect(int ndx) override { return connect && connect(ndx); }
    // Needs an entry for ndx in aTvkCore; a workplace named Lis 1 gives "HW Lis 1 OK".
    AnsiString TvkConnInfoStr(int ndx) override { return "HW " + aTvkCore[static_cast<size_t>(ndx)].ModulName + " OK"; }
    void CmdSendNextBarcode(int ndx) override {
        if (sendNextBarcode) sendNextBarcode(ndx);
    }
    AnsiString ExtBarCliObj_Create(int ndx) override { return extCreate ? extCreate(ndx) : AnsiString(); }
    AnsiString ExtBarXapiRelease(int ndx) override { return extRelease ? extRelease(ndx) : AnsiString(); }

    std::function<std::unique_ptr<ICoreTvkThread>(int number)> createThread;
    std::function<bool(int ndx)> connect;
    std::function<void(int ndx)> sendNextBarcode;
    std::function<AnsiString(int ndx)> extCreate;
    std::function<AnsiString(int ndx)> extRelease;
};

// The setting for engine tests. The engine's global pointers refer to members of this object while
// a test runs, so a derived class must call both SetUp and TearDown of this class, or those
// pointers outlive what they point at.
class EngineTest : public testsupport::CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        // Read before the variables are overwritten below, and in the order in which TearDown
        // walks through them.
        for (const char* v : {plat::kEnvCommonAppData, plat::kEnvLocalAppData}) savedEnv_.push_back(qgetenv(v));
        qputenv(plat::kEnvCommonAppData, QFile::encodeName(tmp_.path() + "croot"));
        qputenv(plat::kEnvLocalAppData, QFile::encodeName(tmp_.path() + "lroot"));
        QDir().mkpath(tmp_.path() + "bin");
        // Comes before StartInfoInit and the changes a test makes, so that what is saved are the
        // values from before the test.
        saveSettings();
        savedStartInfo_ = StartInfoFiName;
        StartInfoInit();

        CoreSystem = &system_;
        CoreDevices = &devices_;
        CoreWindows = &win_;
        ScrMode = 2;
        CoreLmScr_Free();
        AppClosing = false;
        CoreAppExitCode = 0;
        CoreInfoPending = false;
        MonitorStt = -1;
        StartMonitoringGo = StopMonitoringGo = false;
        CoreTimerThrOn = false;
        FatalErrCnt = 0;
        StartInfoCnt = -1;
        ModSetGo = false;
    }
    void TearDown() override {
        // Runs first, while the fakes are still installed, because freeing the engine may call
        // them. The events it leaves behind are then delivered before the tables and pointers go.
        AppCore_Free();
        QCoreApplication::processEvents();
        // The registered factories hold a pointer to this fixture, so they must be gone before it
        // is.
        CoreModuleRegistryClear();
        CoreTimerThrFactory = nullptr;
        CoreTablesClear();
        aTvkCore.clear();
        CoreWindows = nullptr;
        CoreSystem = CoreSystemReal();
        CoreDevices = CoreDevicesReal();
        ScrMode = 1;
        CoreLmScr_Free();
        StartInfoFiName = savedStartInfo_;
        MonitorStt = -1;
        AppClosing = false;
        CoreAppExitCode = 0;
        restoreSettings();
        const char* vars[] = {plat::kEnvCommonAppData, plat::kEnvLocalAppData};
        for (size_t i = 0; i < 2; ++i) {
            // qgetenv returns an empty array for a variable that is not set, so empty is put back
            // as not set.
            if (savedEnv_[i].isEmpty())
                qunsetenv(vars[i]);
            else
                qputenv(vars[i], savedEnv_[i]);
        }
        CommonFolderTest::TearDown();
    }

    // Every data module as a fake; the named ones fail to open.
    void registerModules(const std::vector<TCoreModuleId>& failing = {}) {
        for (int i = 0; i < static_cast<int>(TCoreModuleId::Count); ++i) {
            auto id = static_cast<TCoreModuleId>(i);
            bool fail = false;
            for (auto f : failing) fail = fail || f == id;
            CoreModuleRegister(id, [this, id, fail] {
                return std::make_unique<FakeModule>(moduleName(id), log_, fail);
            });
        }
    }

    std::string journal() const { return testsupport::readBytes(tmp_.path() + "bin/StartInfoDskCore.txt"); }
    // The screen lines queued so far (taken).
    std::vector<TCoreLmScrRec> screen() { return CoreLmScr_Take(); }
    static bool contains(const std::string& hay, const std::string& needle) {
        return hay.find(needle) != std::string::npos;
    }

    // Declaration order matters from here on: system_ is bound to log_ and scopedPrompt_ to
    // prompt_, so each must follow the object it refers to and is destroyed before it.
    CallLog log_;
    FakeWindows win_;
    FakeSystem system_{log_};
    FakeDevices devices_;
    plat::RecordingPrompt prompt_{true};
    plat::ScopedPrompt scopedPrompt_{prompt_};

private:
// The one list of globals that are saved and restored. A test that changes a further setting needs
// it added here, or the value leaks into later tests. X(HttpPort), for instance, becomes a field
// HttpPort in Settings, a copy into it and a copy back.
#define ENGINE_TEST_SETTINGS(X)                                                                              \
    X(RunMonAuto) X(Debug) X(IpOrMac) X(ApiSw) X(BakDataSw) X(ShareDataSw) X(DataToDB) X(NoteToDB)          \
    X(WorkRepToDB) X(UdpSw) X(HttpPort) X(ApiPort) X(InspPort) X(UdpPort) X(AutoActEndTOut)                 \
    X(CountQueryPeriod) X(BakDataDir) X(DBName) X(CfgNameDB) X(AutoActPreBegin) X(AutoActPreEnd)            \
    X(AutoActAdd) X(AutoActAutoEnd) X(Act1OnTvkSw) X(Act1TypDownTiSw) X(Act1TypSrvSw) X(Act1TypIdentSw)     \
    X(Act1TypNilSw) X(BarAsNoteSw) X(NoteAsPlanSw) X(NoteToEmlSw) X(OperAnyEndSw) X(IdentAnyEndSw)          \
    X(IdleAnyEndSw) X(BarAsNotePre) X(BarAsNoteCut) X(NoteAsPlanPre) X(NoteToEmlPre) X(OperAnyEndStr)       \
    X(IdentAnyEndStr) X(IdleAnyEndStr) X(BarAsNotePreArr) X(NoteAsPlanPreArr) X(EmlAdmin) X(ProgUserName)   \
    X(ComputerName) X(CompUserName) X(LogDirModeStr) X(CoreDirSel) X(CoreDirOwn) X(Application_ExeNameStr) \
    X(Application_NameStr) X(LangFiName) X(ErrTestSw)
// The leading :: names the global; inside Settings the plain name would mean the field being
// declared. Removing the reference makes the field a copy of its own even where the global is a
// reference.
#define ENGINE_TEST_FIELD(n) std::remove_reference_t<decltype(::n)> n;
#define ENGINE_TEST_SAVE(n) s_.n = ::n;
#define ENGINE_TEST_RESTORE(n) ::n = s_.n;
    struct Settings {
        ENGINE_TEST_SETTINGS(ENGINE_TEST_FIELD)
    };
    void saveSettings() { ENGINE_TEST_SETTINGS(ENGINE_TEST_SAVE) }
    void restoreSettings() { ENGINE_TEST_SETTINGS(ENGINE_TEST_RESTORE) }
#undef ENGINE_TEST_FIELD
#undef ENGINE_TEST_SAVE
#undef ENGINE_TEST_RESTORE
#undef ENGINE_TEST_SETTINGS
    Settings s_{};
    std::vector<QByteArray> savedEnv_;
    QString savedStartInfo_;
};

// A main window of either build on the engine's test setting: the window and supervision hooks
// it installs are put back afterwards, and no screen-mode request is waiting.
class WindowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ScrModeReq = -1;
        ScrModeReqGo = false;
        QDir().mkpath(CfgGlobDirX);
    }
    void TearDown() override {
        ScrModeReq = 1;
        ScrModeReqGo = false;
        EngineTest::TearDown();
    }
    // Quillon.ini of the configuration folder, open as the start-up leaves it.
    void openQuillonIni(const std::string& text = {}) {
        if (!text.empty()) {
            ASSERT_TRUE(testsupport::writeBytes(CfgGlobDirX + "Quillon.ini", text));
        }
        IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
    }

private:
};

}  // namespace enginetest
