#pragma once
// The main window's logic without widgets: a program folder, a local data folder and the
// common folder (with the secret store's key) in a fresh temporary folder, the clock at
// 15 March 2024 07:15:02, the message boxes answered by a recording prompt, and a window that
// records what the logic shows. Every global of the reporting program is put back afterwards.
#include "common/uTvgGlob.h"
#include "platform/Prompt.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uOnlineState.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uWebThread.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uMainMonitor.h"
#include "tests/support/CommonFixture.h"

#include <gtest/gtest.h>

#include <QDir>

namespace montest {

class RecordingWindow : public IMainWindow {
public:
    void ApplyPlacement(const TTarvexIniStart& s) override { start = s; }
    void SetCaption(const QString& c) override { caption = c; }
    void PostCorePathShow() override { ++corePathPosts; }
    void EventsSourceText(const QString& t) override { eventsSource = t; }
    void OnLineModeShow(int mode, const QString& text, bool keepRadio) override {
        onlineShown << QString("%1 %2 %3").arg(mode).arg(text).arg(keepRadio);
    }
    void CollectorHint(const QString& h) override { hints << h; }
    void StatusImages(int a, int b) override { images = {a, b}; }
    void LastFetchText(const QString& t) override { lastFetch = t; }
    void FetchIndicator(const QString& c, bool v) override { indicator = v ? c : QString(); }
    bool EventsVisible() override { return eventsVisible; }
    void EventsShow() override { eventsVisible = true; }
    void EventsAddLines(const QStringList& l) override { events << l; }
    void HourGridRepaint() override { ++repaints; }
    void PostReportDone() override { ++reportDone; }
    void PostAutoStart() override { ++autoStarts; }
    bool MonActRunVisible() override { return runningVisible; }
    void MonActRunUpdatex() override { ++runningUpdates; }

    TTarvexIniStart start;
    QString caption, eventsSource, lastFetch, indicator;
    QStringList onlineShown, hints, events;
    std::vector<int> images;
    bool eventsVisible = false, runningVisible = false;
    int corePathPosts = 0, repaints = 0, reportDone = 0, autoStarts = 0, runningUpdates = 0;
};

class MonitorTest : public testsupport::CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        env_.LocalAppDataDir = tmp_.path() + "local/";
        env_.ExeDir = env_.AppExeFolder = tmp_.path() + "bin/";
        env_.ExePath = env_.ExeDir + "Tarvex";
        QDir().mkpath(env_.ExeDir);
        savedDay_ = DaySet;
        savedFolders_ = {CmdLiToCore, ShareDataDir, UserDataDir, LogDataDirNotGet, CfgNameDB, DBUser, DBPass};
        reset();
        InstallMainWindow(&window_);
    }
    void TearDown() override {
        // A fetch the timer started reads the test's clock and folders: it ends before they go.
        EXPECT_TRUE(WebThreadsEnd(30000));
        mon_.reset();
        InstallMainWindow(nullptr);
        reset();
        DaySet = savedDay_;
        QString* g[] = {&CmdLiToCore, &ShareDataDir, &UserDataDir, &LogDataDirNotGet, &CfgNameDB, &DBUser, &DBPass};
        for (size_t i = 0; i < savedFolders_.size(); ++i) *g[i] = savedFolders_[i];
        CommonFolderTest::TearDown();
    }
    static void reset() {
        DayModelReset();
        FilterReset();
        FetchGlobalsReset();
        FetchSchedulerReset();
        OnlineStateReset();
        AlertsFlush();
        ShowEventsOnStart = ShowDebugToo = AlertsToLogFile = false;
        CliMonReadShare = UserDataSw = UserDataNotGet = NoteToDB = false;
        FetchBlockMax = -1;
        HttpGet.clear();
    }
    QString cfgDirLo() const { return env_.LocalAppDataDir + "Velkaro/Tarvex/"; }
    // Tarvex.ini as an earlier run left it (UTF-8 here, windows-1250 with CR LF in the file).
    void tarvexIni(const std::string& utf8) {
        QDir().mkpath(cfgDirLo());
        ASSERT_TRUE(testsupport::writeBytes(cfgDirLo() + "Tarvex.ini", testsupport::iniBytes(utf8)));
    }
    std::string tarvexIniBytes() const { return testsupport::readBytes(cfgDirLo() + "Tarvex.ini"); }
    // FormCreate and Init as the program runs them.
    bool start() {
        mon_ = std::make_unique<TMainMonitor>(env_);
        mon_->FormCreate();
        const bool ok = mon_->Init();
        mon_->TimerProcRun = false;
        return ok;
    }

    TMonEnv env_;
    RecordingWindow window_;
    plat::RecordingPrompt prompt_{true};
    plat::ScopedPrompt scopedPrompt_{prompt_};
    std::unique_ptr<TMainMonitor> mon_;
    TDaySettings savedDay_;
    std::vector<QString> savedFolders_;
};

}  // namespace montest
