#pragma once
// A time-out in milliseconds on the 32-bit tick counter, which wraps after about 49.7 days. A
// plain value embedded in its owner; one that was never started reports its time-out at once.
#include <cstdint>

struct TTimeoutManager {
    int64_t StartTick = 0;  // the counter at the last start, zero-extended
    int64_t Timeout = 0;    // milliseconds, zero-extended from the 32-bit argument

    void Start(int32_t ms);
    // A new start with the time-out kept.
    void Restart();
    bool IsTimeout() { return IsTimeoutAfter(Timeout); }
    // More than ms have passed since the start (strictly). When the counter has wrapped since
    // the start, the start is lowered by 2^32 - 1 and kept so.
    bool IsTimeoutAfter(int64_t ms);
};
