#include <QApplication>

#include "tests/support/test_main_core.inc"

int main(int argc, char** argv) {
    // Widgets are tested under the offscreen platform (set by CTest; kept when run by hand).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runSuite(argc, argv);
}

#include "common/uErrLog.h"
#include "tests/support/CommonFixture.h"

std::string testsupport::CommonFolderTest::errLog() {
    return readBytes(LogDataDir + "ErrDir/" + TodayFiLogName());
}
