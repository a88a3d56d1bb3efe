// The engine suite's application object.
#include "collector/engine/udmMainTimer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>

// The collector's own application object, so that its exception handling is the one under test.
// The windows are looked at on the screen of a factory PC (1920 x 1080) rather than on the
// offscreen platform's default 800 x 800.
std::unique_ptr<QCoreApplication> testsupport::MakeTestApplication(int& argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VELKARO_FIXTURES "/engine/offscreen-screen.json");
    return std::make_unique<TCoreApplication<QApplication>>(argc, argv);
}
