// main() of the test suites above the platform layer: a QApplication under the offscreen
// platform, the Czech formats pinned.
#include <QApplication>

#include "common/uErrLog.h"
#include "tests/support/CommonFixture.h"
#include "tests/support/test_main_core.inc"

std::string testsupport::CommonFolderTest::errLog() {
    return readBytes(LogDataDir + "ErrDir/" + TodayFiLogName());
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runSuite(argc, argv);
}
