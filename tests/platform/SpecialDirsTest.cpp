#include "platform/SpecialDirs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(SpecialDirs, EnvironmentOverridesFolders) {
    testsupport::TempDir tmp;
    qputenv(plat::kEnvCommonAppData, (tmp.path() + "common/").toLocal8Bit());
    qputenv(plat::kEnvLocalAppData, (tmp.path() + "local").toLocal8Bit());
    EXPECT_EQ(plat::CommonAppDataRoot(), tmp.path() + "common");
    EXPECT_EQ(plat::LocalAppDataRoot(), tmp.path() + "local");
    qunsetenv(plat::kEnvCommonAppData);
    qunsetenv(plat::kEnvLocalAppData);
    EXPECT_FALSE(plat::CommonAppDataRoot().isEmpty());
    EXPECT_TRUE(plat::ForceDirectories(tmp.path() + "x/y/z"));
    EXPECT_TRUE(plat::IsDirWritable(tmp.path() + "x/y/z"));
    EXPECT_EQ(plat::ToSlashes("C:\\Data\\Log\\"), "C:/Data/Log/");
    EXPECT_TRUE(plat::ExecutablePath().endsWith("platform_tests"));
}
