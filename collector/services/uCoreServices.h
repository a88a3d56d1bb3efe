#pragma once
// The wiring of the collector: every registration through which its parts find each other - the
// engine's (CoreEngineRegister) and the network services' modules. Quillon, QuillonServer and
// the tests that run the whole collector call the same function. The windows of each program
// reach the engine as its CoreWindows.

void CoreProgramRegister();
