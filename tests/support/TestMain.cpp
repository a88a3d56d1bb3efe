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

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app = testsupport::MakeTestApplication(argc, argv);
    LanguageFormsInstall();
    return runSuite(argc, argv);
}
