#pragma once
// Connection and identification of a workplace's own device (connection mode 0): the start of
// the Varnel connection (main thread), the identification of the connected device with its
// driver and event object (the workplace's device thread), the connection line, and the drop
// of a connection on request (any thread).
//
// Device types found by the identification (DevType): 0 not identified, 1 Pivex module,
// 2 Tarvex terminal, 3 Ulvar analog module.
#include "platform/AnsiCodec.h"

#include <cstdint>

// Starts the connection of a workplace. True when it is connected, fed through the XML API of
// another workplace, or the connect has been started. Main thread.
bool TryRovelConnect(int Ndx);
// Identifies the device that has just connected and makes it ready (driver, event object,
// automatic reports, counters, barcode number, factory info). True when the workplace is now
// connected; every failure closes the socket and asks for the connection to be dropped.
// Device thread of the workplace; raises only the test error requested through the XML API.
bool TryRovelConnected(int Ndx);
// Brings the automatic reporting of input changes into the configured state; Err is filled
// only when the result is false.
bool TvkAutoNotifyCheck(int Ndx, AnsiString& Err);
// The connection line of a workplace (shown when its connection has been started).
void TvkConnInfoStr(int Ndx, AnsiString& S);
// Deactivates the client socket of the workplace's connection (its disconnect event follows).
void TvkDisconnect(int Ndx);

// The product name of a factory product id ("? ProductID=<n> ?" when unknown).
AnsiString TvkProductName(int32_t ProductID);

// The identification request: format 97 to any device (0xFE), SIG 0xF3, instruction 0xF3.
extern const AnsiString TvkIdentRequest;
// Passes of 10 ms that the identification waits for the device's name.
constexpr int TvkIdentPasses = 200;
// Automatic reports of input changes switched on / off (instruction 0x10).
constexpr uint8_t TvkAutoNotifyOn = 0x61;
constexpr uint8_t TvkAutoNotifyOff = 0x00;
