#pragma once
// The engine's part of the collector's wiring: the main timer and the timer thread as the
// start-up's modules, the code evaluation in the hooks that hand codes to it, and the device
// threads' hooks. The whole wiring, with the network services' modules, is CoreProgramRegister
// (collector/services/uCoreServices.h), which Quillon and QuillonServer call.

// The engine's own registrations.
void CoreEngineRegister();
