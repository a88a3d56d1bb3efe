#pragma once
// The wiring of the collector: every registration through which its parts find each other -
// the main timer and the timer thread as the start-up's modules, the code evaluation in the
// hooks that hand codes to it, the device threads' hooks and the network services' modules.
// Quillon, QuillonServer and the tests that run the whole collector call the same function.
// The windows of each program install their own hooks (MainCoreHooksInstall, the console's).
#include "collector/services/udmCoreHttpSrv.h"
#include "collector/services/udmCoreInspSrv.h"

// The engine's own registrations.
void CoreEngineRegister();

// Everything. Inline, so that the engine library itself never refers to the services library
// above it: the program (or test) that calls this links both.
inline void CoreProgramRegister() {
    CoreEngineRegister();
    CoreHttpSrvRegister();
    CoreInspSrvRegister();
}
