#include "Clock.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>

namespace plat {

namespace {
// The minute (of the system clock) in which the zone was last looked at.
std::atomic<int64_t> zoneMinute{INT64_MIN};
std::atomic<long> utcOffsetSec{0};
}  // namespace

long LocalUtcOffsetSec() { return utcOffsetSec.load(std::memory_order_relaxed); }

TDateTime LocalTimeCache::at(int64_t epochSec, int64_t nanoSec) {
    if (epochSec != epochSec_) {
        // A zone changed by the administrator is taken up within a minute; in between the C
        // library converts without reading the zone file.
        int64_t minute = epochSec / 60, seen = zoneMinute.load();
        if (minute != seen && zoneMinute.compare_exchange_strong(seen, minute)) ::tzset();
        const time_t t = static_cast<time_t>(epochSec);
        std::tm tm{};
        if (::localtime_r(&t, &tm) == nullptr) return QDateTimeToDateTime(QDateTime::currentDateTime());
        utcOffsetSec.store(tm.tm_gmtoff, std::memory_order_relaxed);
        date_ = EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        hour_ = tm.tm_hour;
        min_ = tm.tm_min;
        sec_ = std::min(tm.tm_sec, 59);  // a leap second stays in the second before it
        epochSec_ = epochSec;
    }
    return date_ + EncodeTime(hour_, min_, sec_, static_cast<int>(nanoSec / 1000000));
}

TDateTime SystemClock::now() const {
    thread_local LocalTimeCache cache;
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return cache.at(ts.tv_sec, ts.tv_nsec);
}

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
