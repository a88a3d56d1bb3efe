#pragma once
// A test whose folder globals point into a fresh temporary folder and whose clock stands still
// until the test moves it; the globals are put back afterwards.
#include "common/uCoreSet.h"
#include "common/uTvgGlob.h"
#include "common/uUtils.h"
#include "platform/Clock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace testsupport {

class CommonFolderTest : public ::testing::Test {
protected:
    explicit CommonFolderTest(TDateTime start = EncodeDateTime(2024, 3, 15, 7, 15, 2, 0)) : clock_(start) {}

    void SetUp() override {
        saved_ = {CommonAppDataDir, LocalAppDataDir, CfgGlobDirX, CfgDirLo, LogDataDir,
                  LogReportDir,     LogTempDir,      AppExeFolder, Application_DefDataDir};
        TFolderSettings s;
        s.CommonAppDataDir = tmp_.path() + "common/";
        s.LocalAppDataDir = tmp_.path() + "local/";
        s.CoreDirSel = tmp_.path() + "Cfg/";
        s.ExeFolder = tmp_.path() + "bin";
        QDir().mkpath(s.ExeFolder);  // a writable executable's folder keeps its files beside it
        ApplyFolderSettings(s);
        YYMMDDNow.clear();
    }
    void TearDown() override {
        // Records a test left unwritten belong to its folders, not to the next test's.
        DayFilePendingDrop();
        QString* globals[] = {&CommonAppDataDir, &LocalAppDataDir, &CfgGlobDirX, &CfgDirLo, &LogDataDir,
                              &LogReportDir,     &LogTempDir,      &AppExeFolder, &Application_DefDataDir};
        for (size_t i = 0; i < saved_.size(); ++i) *globals[i] = saved_[i];
        YYMMDDNow.clear();
    }
    // Today's error log (the folders above, the clock's day).
    std::string errLog();

    TempDir tmp_;
    plat::ManualClock clock_;
    plat::ScopedClock scoped_{clock_};
    std::vector<QString> saved_;
};

}  // namespace testsupport
