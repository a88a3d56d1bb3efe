#pragma once
// The engine's side of the device threads, the identification and the device events: fills the
// calls the device library makes upward (CoreTvkHooks: record builders, code evaluation, system
// states, the next-barcode queue, the analog receiver, Kordel.ini, request flags) and the engine's calls
// into the device library (CoreMonitorHooks: device threads, connection start and line;
// CoreAppHooks: the next-barcode request to a terminal).
//
// Hooks that later parts of the engine own (the Lantronix module's state, the
// XML API's test error, the external reader sockets) are reached through their own hooks at the
// time of the call, so they work as soon as those parts fill them.

// Program block, before the start-up.
void CoreDevRegister();
