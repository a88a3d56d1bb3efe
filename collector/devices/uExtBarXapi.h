#pragma once
// The TCP connection of a workplace's external barcode reader (behind a serial-to-Ethernet
// converter) or of an XML-API peer program: one client-socket object per such workplace. It
// connects to ExtBarXapiAdr:ExtBarXapiPort, collects the received text in the workplace's
// ExtBarXapiObj_ReadBuff, raises the main timer's flags and sends answer lines back. What the
// lines mean is the engine's business (the main timer cuts them, the peer data routine reads
// them).
//
// Threads: the object and its socket are made on the main thread, and the socket's events run on
// the main thread's event loop, as do the main timer's polls. Connects and closes are started
// and then polled without blocking: a poll never waits, because the events it waits for arrive
// on this same thread between ticks. Every method and event handler holds the object's lock, so
// a send from another thread cannot interleave with them.
#include "collector/devices/udmEthVarnCli.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct TModulRec;
namespace plat {
class ClientSocket;
}

// Raised by the socket events for the main timer, which clears them.
extern std::atomic<bool> ExtSockEventGo;  // a connect, disconnect or read-error event waits
extern std::atomic<bool> ExtBarStrAddGo;  // received text waits

class TExtBarXapiObj {
public:
    // A connect or close that neither finishes nor fails is given up after this long.
    static constexpr int ConDiscTimeoutMs = 60000;
    // Received text without a line end beyond this is a flood: it is dropped up to its line end,
    // so one peer cannot exhaust the collector's memory. Complete lines are always kept (the main
    // timer takes them all on its next tick, on this same thread): a reader that empties its
    // memory in one burst loses no code. Far above any one line.
    static constexpr size_t ReadBuffCap = 262144;

    TExtBarXapiObj();
    ~TExtBarXapiObj();
    TExtBarXapiObj(const TExtBarXapiObj&) = delete;
    TExtBarXapiObj& operator=(const TExtBarXapiObj&) = delete;

    bool CreateSocket(int Ndx);
    bool DestroySocket();
    // Starts a connect, or goes on polling the one in progress (up to Polls checks). Result is
    // empty while it is pending or when it finished well (Info then "OK " + polls + " [ndx] "),
    // else the poll count, the workplace index and the reason ("Timeout", "OnSockError", "not
    // Assigned 1|3"); "except" after an exception. A close in progress is only reported.
    void ConnectSocketTest(const AnsiString& Adr, int Port, AnsiString& Result, AnsiString& Info, int Polls);
    // Starts a close, or goes on polling the one in progress; Result as for the connect.
    void CloseSocketTest(int Polls, AnsiString& Result);
    // 0 sent whole, 2 "not cli" (no socket), 4 "not conn", 5 "send=<n>,len=<len>" (part sent),
    // 6 "exc <message>".
    int SocketSend(AnsiString& Err, const AnsiString& Text);
    TSocketStat GetSocketStat();
    bool HasSocket();
    void Lock() { csExtCliSock.lock(); }
    void Unlock() { csExtCliSock.unlock(); }

    // ---- socket events (main thread) ----
    void ExtCliSockConnect();
    void ExtCliSockDisconnect();
    void ExtCliSockRead(std::string&& bytes);
    void ExtCliSockError(int ErrorCode);

    std::atomic<int32_t> ExtCliSock_TvkNo{-1};
    std::atomic<bool> ExtCliSock_ConnectOK{false};    // announced on the screen (main timer)
    std::atomic<bool> ExtCliSock_ConOffOnMin{false};  // closed by the minute cycle, to be reopened
    std::atomic<bool> ExtCliSock_Connected{false};
    std::atomic<int32_t> ExtCliSock_ConDiscGo{0};     // 0 none, 1 connecting, 2 closing
    std::atomic<double> ExtCliSock_ConDiscTout{0.0};
    std::atomic<int32_t> ExtCliSock_ConDiscRes{0};    // 0 started, 1 pending, 2 finished, 3..5 failed
    std::atomic<int32_t> ExtCliSock_ConDiscCnt{0};
    std::atomic<int32_t> ExtCliSock_SendTimCnt{0};
    std::atomic<bool> ExtCliSock_OnConnect{false};
    std::atomic<bool> ExtCliSock_OnDisconnect{false};
    std::atomic<bool> ExtCliSock_OnReadError{false};
    std::atomic<bool> ExtCliSock_OnSockError{false};
    std::atomic<bool> MinExtSockProcRun{false};

private:
    std::shared_ptr<plat::ClientSocket> sock();
    // The workplace's record when the index is valid.
    TModulRec* rec() const;
    // Polls of a connect or close in progress until it has an outcome: 2 done, 3 no socket,
    // 4 socket error, 5 time-out; 1 while it is under way. `state` tells the operation's own
    // outcome once neither the time-out nor an error has decided it.
    int pollOutcome(int Polls, AnsiString& text, int (TExtBarXapiObj::*state)(AnsiString& text));
    int connectState(AnsiString& text);
    int closeState(AnsiString& text);
    void finishTexts(int code, AnsiString& Result, AnsiString* Info, TSocketStat ok);

    std::recursive_mutex csExtCliSock;
    bool dropToLineEnd_ = false;  // csExtCliSock: the rest of a dropped flood line is still coming
    std::atomic<TSocketStat> fSocketStat{ssCreating};
    std::shared_ptr<plat::ClientSocket> ExtCliSock;  // csExtCliSock
};

// Creates the workplace's object when it has none, then its socket. Err is emptied on success,
// "Chyba při CreateSocket" otherwise. Main thread.
void ExtBarCliObj_Create(int Ndx, AnsiString& Err);
// Empties the workplace's reader buffers under the object's lock (engine release). Err is
// emptied on success; a non-empty Err raises ExtSockEventGo.
void ExtBarXapiObj_Free(int Ndx, AnsiString& Err);
// The workplace's object, null when none (any thread).
std::shared_ptr<TExtBarXapiObj> ExtBarXapiObjOf(int Ndx);
