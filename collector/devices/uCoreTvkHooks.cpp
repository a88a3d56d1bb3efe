#include "collector/devices/uCoreTvkHooks.h"

#include "platform/SocketReactor.h"

#include <random>

void ICoreDevTime::Sleep(int ms) {
    // A device thread keeps serving its sockets while it pauses.
    if (ms > 0) plat::SocketReactor::pause(ms);
}

int ICoreDevTime::Random(int n) {
    if (n <= 1) return 0;
    // One generator per thread: the device threads draw at the same time.
    thread_local std::mt19937 gen{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, n - 1)(gen);
}

ICoreDevEngine* CoreDevEngineDefault() {
    static ICoreDevEngine none;
    return &none;
}
ICoreDevApiTest* CoreDevApiTestDefault() {
    static ICoreDevApiTest none;
    return &none;
}
ICoreDevTime* CoreDevTimeDefault() {
    static ICoreDevTime real;
    return &real;
}

ICoreDevEngine* CoreDevEngine = CoreDevEngineDefault();
ICoreDevApiTest* CoreDevApiTest = CoreDevApiTestDefault();
ICoreDevTime* CoreDevTime = CoreDevTimeDefault();
