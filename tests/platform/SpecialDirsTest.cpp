#include "platform/SpecialDirs.h"
#include "tests/support/TestSupport.h"

#include <QDir>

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

// Files kept beside the executable go there while it can be written, else to the local folder,
// and are looked for in the local folder first, then beside the executable.
TEST(SpecialDirs, FilesBesideTheExecutableFallBackToTheLocalFolder) {
    testsupport::TempDir tmp;
    const testsupport::ScopedEnv env(plat::kEnvLocalAppData, tmp.path() + "local");
    ASSERT_TRUE(plat::ForceDirectories(tmp.path() + "bin"));
    const QString unwritable = testsupport::unwritableFolder(tmp);
    const QString local = tmp.path() + "local/Velkaro/Tarvex";
    struct Case {
        QString exe, side;
        QStringList dirs;
    } cases[] = {
        {tmp.path() + "bin", tmp.path() + "bin", {tmp.path() + "bin"}},
        {unwritable, local, {local, unwritable}},
        {tmp.path() + "missing", local, {local, tmp.path() + "missing"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::ExeSideDir(c.exe), c.side) << c.exe.toStdString();
        EXPECT_EQ(plat::ExeSideDirs(c.exe), c.dirs) << c.exe.toStdString();
    }
    EXPECT_EQ(plat::ExeSideDir(), plat::ExeSideDir(plat::ExecutableDir()));
}

// A folder variable given relative to where the program was started (as the demo's commands give
// them) names the same absolute folder for the rest of the run and for the programs it starts,
// whatever working folder they have.
TEST(SpecialDirs, RelativeFolderVariablesAreAnchoredAtStart) {
    testsupport::TempDir tmp;
    ASSERT_TRUE(plat::ForceDirectories(tmp.path() + "start"));
    ASSERT_TRUE(plat::ForceDirectories(tmp.path() + "elsewhere"));
    const QString before = QDir::currentPath();
    const testsupport::ScopedEnv common(plat::kEnvCommonAppData, "build/demo/common/");
    const testsupport::ScopedEnv runtime(plat::kEnvRuntimeDir, "../run");
    const testsupport::ScopedEnv local(plat::kEnvLocalAppData, tmp.path() + "local");
    ASSERT_TRUE(QDir::setCurrent(tmp.path() + "start"));
    plat::AnchorFolderVariables();
    ASSERT_TRUE(QDir::setCurrent(tmp.path() + "elsewhere"));
    EXPECT_EQ(plat::CommonAppDataRoot(), tmp.path() + "start/build/demo/common");
    EXPECT_EQ(qgetenv(plat::kEnvCommonAppData), (tmp.path() + "start/build/demo/common").toLocal8Bit());
    EXPECT_EQ(plat::RuntimeDir(), tmp.path() + "run");
    EXPECT_EQ(plat::LocalAppDataRoot(), tmp.path() + "local");
    QDir::setCurrent(before);
}
