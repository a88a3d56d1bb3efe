#pragma once
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace testsupport {

// Runs the event loop until pred holds or guardMs have passed (a hang guard, not a timing).
template <typename Pred>
bool spinUntil(Pred pred, int guardMs = 5000) {
    QTimer wake;
    wake.start(5);
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < guardMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return pred();
}

// Runs fn on a thread of its own (as a device thread would) while this thread runs the event
// loop that delivers the socket events; `each` runs on the loop's thread between events. A call
// that never ends fails the test; the clock is then moved past every timeout so it can end.
template <typename Fn, typename Each>
auto runOffThread(plat::ManualClock& clock, Fn fn, Each each) {
    std::atomic<bool> done{false};
    decltype(fn()) result{};
    std::thread t([&] {
        result = fn();
        done = true;
    });
    const bool finished = spinUntil(
        [&] {
            each();
            return done.load();
        },
        120000);
    EXPECT_TRUE(finished) << "the call did not end";
    if (!finished) {
        clock.advanceMs(3600 * 1000);
        spinUntil([&] { return done.load(); });
    }
    t.join();
    return result;
}

}  // namespace testsupport
