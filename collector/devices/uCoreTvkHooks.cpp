#include "collector/devices/uCoreTvkHooks.h"

#include "platform/SocketReactor.h"

#include <chrono>
#include <random>
#include <thread>

TCoreTvkHooks CoreTvkHooksDefault() {
    TCoreTvkHooks h;
    // A device thread keeps serving its sockets while it pauses.
    h.Sleep = [](int ms) {
        if (ms > 0) plat::SocketReactor::pause(ms);
    };
    h.Random = [](int n) {
        if (n <= 1) return 0;
        // One generator per thread: the device threads draw at the same time.
        thread_local std::mt19937 gen{std::random_device{}()};
        return std::uniform_int_distribution<int>(0, n - 1)(gen);
    };
    return h;
}

TCoreTvkHooks CoreTvkHooks = CoreTvkHooksDefault();

namespace tvkhook {

void InputToLogFile(int ndx, bool clone, uint16_t subtype, uint16_t inNum, int32_t value) {
    if (CoreTvkHooks.InputToLogFile) CoreTvkHooks.InputToLogFile(ndx, clone, subtype, inNum, value);
}

void InputToDbLog(int ndx, uint16_t subtype, uint16_t inNum, int32_t value) {
    if (CoreTvkHooks.InputToDbLog) CoreTvkHooks.InputToDbLog(ndx, subtype, inNum, value);
}

void ModulMsg(int ndx, uint16_t kind, const AnsiString& text) {
    ModulMsgToLogFile(ndx, kind, text);
    if (CoreTvkHooks.ModulMsgToDbLog) CoreTvkHooks.ModulMsgToDbLog(ndx, kind, text);
}

void ModulMsgToLogFile(int ndx, uint16_t kind, const AnsiString& text) {
    if (CoreTvkHooks.ModulMsgToLogFile) CoreTvkHooks.ModulMsgToLogFile(ndx, kind, text);
}

void FatalErrAdd(int delta) {
    if (CoreTvkHooks.FatalErrAdd) CoreTvkHooks.FatalErrAdd(delta);
}

void Beep() {
    if (CoreTvkHooks.Beep) CoreTvkHooks.Beep();
}

void Sleep(int ms) {
    if (CoreTvkHooks.Sleep) CoreTvkHooks.Sleep(ms);
}

int Random(int n) { return CoreTvkHooks.Random ? CoreTvkHooks.Random(n) : 0; }

}  // namespace tvkhook
