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

// ---- The main timer's work on these sockets and on the text they bring ----
// What UdmTimProc does with a workplace's socket and with the lines cut from what it received.
// A test seam: the default instance calls the routines above, the socket object, the code
// evaluation (EvalAndBarStrToLog) and the peer records (ExtTvkApiToLogFile); a test overrides
// only what it watches.
class ICoreExtSockWork {
public:
    virtual ~ICoreExtSockWork() = default;
    virtual void ExtSockEventProc(int ndx);
    virtual void MinExtSockProc(int ndx);
    virtual void ExtSockSttTestProc(int ndx);
    virtual int32_t ExtCliSockConDiscGo(int ndx);
    // 0 sent, 4 not connected, other codes failed (err says why); 2 without a socket object.
    virtual int SocketSend(int ndx, AnsiString& err, const AnsiString& text);
    // The failed sends of a reply for a disconnected peer, kept by the socket object.
    virtual int32_t SendTimCnt(int ndx);
    virtual void SetSendTimCnt(int ndx, int32_t value);
    // A reader's code (sequence number and piece count -1 here) / a peer's XML-API record,
    // answer: the reply to send.
    virtual bool EvalAndBarStrToLog(int ndx, int32_t sig, const AnsiString& code, int32_t count);
    virtual void ExtTvkApiToLogFile(const AnsiString& tvkName, const AnsiString& line, AnsiString& answer);
};
// Never null; tests point it at their own instance and back at CoreExtSockWorkDefault().
extern ICoreExtSockWork* CoreExtSockWork;
ICoreExtSockWork* CoreExtSockWorkDefault();
