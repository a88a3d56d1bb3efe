#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace testsupport {

// Runs the event loop until pred holds or 5 s have passed (a hang guard, not a timing).
template <typename Pred>
bool spinUntil(Pred pred) {
    QTimer wake;
    wake.start(5);
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return pred();
}

}  // namespace testsupport
