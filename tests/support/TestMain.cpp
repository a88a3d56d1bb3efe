// main() of the test suites above the platform layer: a QApplication under the offscreen
// platform, the Czech formats pinned, and the translation of open forms that windowed programs
// install at start. Prompts stay the console's: a test that asks installs its own answers.
#include <QApplication>

#include <memory>

#include "common/uErrLog.h"
#include "common/uLanguageForms.h"
#include "tests/support/CommonFixture.h"
#include "tests/support/test_main_core.inc"

#if defined(__SANITIZE_THREAD__)
// Qt, not built with the sanitizer, hands a functor queued for another thread's event loop over
// under its own futex-based lock, which ThreadSanitizer cannot see.
extern "C" const char* __tsan_default_suppressions() { return "race:QtPrivate::QFunctorSlotObject\n"; }
#endif

std::string testsupport::CommonFolderTest::errLog() {
    return readBytes(LogDataDir + "ErrDir/" + TodayFiLogName());
}

// A suite whose programs make an application object of their own kind defines this function.
__attribute__((weak)) std::unique_ptr<QCoreApplication> testsupport::MakeTestApplication(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app = testsupport::MakeTestApplication(argc, argv);
    LanguageFormsInstall();
    return runSuite(argc, argv);
}
