/*
 * Measures elapsed milliseconds by comparing the current tick count with the one kept at the last
 * start.
 */
#include "reporting/data/uTimeoutManager.h"

#include "platform/Clock.h"

void TTimeoutManager::Start(int32_t ms) {
    StartTick = static_cast<int64_t>(GetTickCount());
    // Through uint32_t a negative argument becomes a long time-out: -1 gives 4294967295 ms.
    Timeout = static_cast<int64_t>(static_cast<uint32_t>(ms));
}

void TTimeoutManager::Restart() { StartTick = static_cast<int64_t>(GetTickCount()); }

bool TTimeoutManager::IsTimeoutAfter(int64_t ms) {
    const int64_t now = static_cast<int64_t>(GetTickCount());
    if (now < StartTick) StartTick -= 4294967295LL;
    return now - StartTick > ms;
}
