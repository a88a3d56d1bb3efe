#include "Clock.h"

#include <chrono>

namespace plat {

TDateTime SystemClock::now() const { return QDateTimeToDateTime(QDateTime::currentDateTime()); }

uint64_t SystemClock::tickMs() const {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ManualClock::ManualClock(TDateTime start, uint64_t startTick) : now_(start), tick_(startTick) {}

void ManualClock::advanceMs(int64_t ms) {
    tick_.fetch_add(static_cast<uint64_t>(ms));
    double cur = now_.load();
    while (!now_.compare_exchange_weak(cur, cur + static_cast<double>(ms) / MSecsPerDay)) {
    }
}

namespace {
SystemClock systemClock;
std::atomic<IClock*> installed{&systemClock};
}  // namespace

IClock& clock() { return *installed.load(); }
void setClock(IClock* c) { installed.store(c ? c : &systemClock); }

}  // namespace plat

TDateTime Now() { return plat::clock().now(); }
TDateTime Date() { return DateOf(plat::clock().now()); }
TDateTime Time() { return TimeOf(plat::clock().now()); }
uint64_t GetTickCount64() { return plat::clock().tickMs(); }
uint32_t GetTickCount() { return static_cast<uint32_t>(plat::clock().tickMs()); }
