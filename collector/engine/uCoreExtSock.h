#pragma once
// The main timer's work on the sockets of external barcode readers and XML-API peers, one
// workplace per call: the screen lines of their events, the minute cycle that keeps them
// connected, and the polls of a connect or close in progress. Main thread; only the main timer
// (and the engine release) call them.
#include "platform/AnsiCodec.h"

#include <cstdint>

// Turns the event flags of the workplace's socket into screen lines; a read error drops the
// socket (the minute cycle makes a new one).
void ExtSockEventProc(int ndx);
// Once a minute: a missing socket is made and connected; a peer's open connection is closed
// and opened again at once; a closed one is connected.
void MinExtSockProc(int ndx);
// Goes on with a connect or close in progress.
void ExtSockSttTestProc(int ndx);
// The operation in progress on the workplace's socket: 0 none, 1 connect, 2 close.
int32_t ExtCliSockConDiscGo(int ndx);
// Creates the workplace's socket object and starts its connect; an error text, empty on success.
AnsiString ExtBarCliObjCreateAndConnect(int ndx);
// Engine release: closes (when connected), destroys the socket and empties the buffers; the
// first failure's text, empty on success.
AnsiString ExtBarXapiRelease(int ndx);
// Installs these routines, the sends, the peer records and the work reports where the main timer, monitoring
// start and the engine release call them. Program block (CoreDevRegister) and tests.
void ExtSockInstall();
