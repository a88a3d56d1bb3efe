#pragma once
// The clock of every program: the date-time "now" and the millisecond tick counter. Tests
// install a ManualClock and move it instead of sleeping.
#include "DateTime.h"

#include <atomic>
#include <cstdint>

namespace plat {

class IClock {
public:
    virtual ~IClock() = default;
    virtual TDateTime now() const = 0;
    // Milliseconds of a steady counter; never goes back.
    virtual uint64_t tickMs() const = 0;
};

// The system's local time. It is asked for on every cycle of every device thread, so the
// conversion to local time is made once per second per thread (the C library's, which does not
// read the zone file again), and the zone is looked at again once a minute.
class SystemClock final : public IClock {
public:
    TDateTime now() const override;
    uint64_t tickMs() const override;
};

// Local date-time of a moment of the system clock, converted once per second: the conversion
// of a whole second is kept and later moments of the same second only add their milliseconds.
class LocalTimeCache {
public:
    TDateTime at(int64_t epochSec, int64_t nanoSec);

private:
    int64_t epochSec_ = INT64_MIN;
    TDateTime date_ = 0.0;
    int hour_ = 0, min_ = 0, sec_ = 0;
};

// A clock that moves only when told to; both values move together.
class ManualClock final : public IClock {
public:
    explicit ManualClock(TDateTime start = 45000.0, uint64_t startTick = 1000);
    TDateTime now() const override { return now_.load(); }
    uint64_t tickMs() const override { return tick_.load(); }
    void set(TDateTime dt) { now_.store(dt); }
    void setTick(uint64_t ms) { tick_.store(ms); }
    void advanceMs(int64_t ms);
    void advanceSeconds(double s) { advanceMs(static_cast<int64_t>(s * 1000.0)); }

private:
    std::atomic<double> now_;
    std::atomic<uint64_t> tick_;
};

// The local time's offset to UTC in seconds, as the system clock's last conversion found it;
// for code that cannot ask the C library (a signal handler).
long LocalUtcOffsetSec();

IClock& clock();
// nullptr restores the system clock. The caller keeps the clock alive while it is installed.
void setClock(IClock* c);

// Installs a clock for the lifetime of a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(IClock& c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace plat

TDateTime Now();
TDateTime Date();
TDateTime Time();
uint64_t GetTickCount64();
// The 32-bit counter of the design; it wraps after 49.7 days.
uint32_t GetTickCount();
