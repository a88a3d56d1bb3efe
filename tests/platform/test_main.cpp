/*
 * Runs the test suite while a Qt core application object exists.
 */
#include <QCoreApplication>

#include "tests/support/TsanSuppressions.h"
#include "tests/support/test_main_core.inc"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return runSuite(argc, argv);
}
