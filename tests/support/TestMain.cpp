// main() of the test suites above the platform layer: a QApplication under the offscreen
// platform, the Czech formats pinned, and the translation of open forms that windowed programs
// install at start. Prompts stay the console's: a test that asks installs its own answers.
#include <QApplication>

#include <memory>

#include "common/uErrLog.h"
#include "common/uLanguageForms.h"
#include "tests/support/CommonFixture.h"
#include "tests/support/TsanSuppressions.h"
#include "tests/support/test_main_core.inc"

std::string testsupport::CommonFolderTest::errLog() {
    return readBytes(LogDataDir + "ErrDir/" + TodayFiLogName());
}

// A suite whose programs make an application object of their own kind defines this function.
__attribute__((weak)) std::unique_ptr<QCoreApplication> testsupport::MakeTestApplication(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}

namespace {
// The programs a test starts (QuillonServer, QuillonService, the simulators) are built under the
// thread sanitizer too, but without the suite's suppressions: they get them as a file through
// the environment they inherit, so that they report what the suite would and nothing else.
void childSuppressionsInstall(testsupport::TempDir& dir) {
#if defined(__SANITIZE_THREAD__)
    const QString file = dir.file("tsan.supp");
    testsupport::writeBytes(file, __tsan_default_suppressions());
    qputenv("TSAN_OPTIONS", qgetenv("TSAN_OPTIONS") + " suppressions=" + QFile::encodeName(file));
#else
    (void)dir;
#endif
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::TempDir suppressions;
    childSuppressionsInstall(suppressions);
    const std::unique_ptr<QCoreApplication> app = testsupport::MakeTestApplication(argc, argv);
    LanguageFormsInstall();
    return runSuite(argc, argv);
}
