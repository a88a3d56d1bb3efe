/*
 * Runs the client side of one workplace's TCP line as a small state machine. CreateSocket comes
 * first: it binds the object to a workplace index and hooks the socket events up.
 * ConnectSocketTest and CloseSocketTest then start an operation and are called again until they
 * report an outcome, which pollOutcome reads from flags set by the event handlers. Received bytes
 * go from ExtCliSockRead into the workplace record's buffer, and global flags tell the main timer
 * to look. The object lock is recursive because these methods call each other, and it is taken
 * before the record's BufLock.
 */
#include "collector/devices/uExtBarXapi.h"

#include "collector/devices/uCoreModul.h"
#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"
#include "platform/Clock.h"
#include "platform/SocketReactor.h"

#include <exception>

std::atomic<bool> ExtSockEventGo{false};
std::atomic<bool> ExtBarStrAddGo{false};

namespace {

// Three polls at workplace 7 give "3 [7] "; the trailing space lets a reason be appended directly.
AnsiString whereText(int32_t polls, int32_t ndx) { return AnIntToStr(polls) + " [" + AnIntToStr(ndx) + "] "; }

}  // namespace

TExtBarXapiObj::TExtBarXapiObj() = default;

TExtBarXapiObj::~TExtBarXapiObj() {
    std::shared_ptr<plat::ClientSocket> s;
    {
        // The pointer is moved out under the lock, and the socket is then shut down without it.
        // The handlers hold a bare `this`, so they have to be cleared before the object's memory
        // goes.
        std::lock_guard g(csExtCliSock);
        s = std::move(ExtCliSock);
    }
    if (s) {
        s->clearHandlers();
        s->close();
    }
}

// Null until CreateSocket has stored a valid index, since the index starts at -1. Callers test the
// result before they touch the record.
TModulRec* TExtBarXapiObj::rec() const {
    const int32_t n = ExtCliSock_TvkNo.load();
    return TvkNdxOk(n) ? &aTvkCore[static_cast<size_t>(n)] : nullptr;
}

// Hands out a shared copy, so the socket stays alive for the caller even if another call replaces
// it after the lock is released.
std::shared_ptr<plat::ClientSocket> TExtBarXapiObj::sock() {
    std::lock_guard g(csExtCliSock);
    return ExtCliSock;
}

bool TExtBarXapiObj::HasSocket() { return sock() != nullptr; }

// Puts a fresh, unconnected socket in place of any former one and resets the state of the
// connection. It opens nothing: the address is first needed by ConnectSocketTest.
bool TExtBarXapiObj::CreateSocket(int Ndx) {
    std::lock_guard g(csExtCliSock);
    try {
        fSocketStat = ssCreating;
        // Events on the event loop of the calling (main) thread, where the main timer polls.
        auto s = std::make_shared<plat::ClientSocket>();
        // The lambdas capture `this` without keeping the object alive, which is why each place
        // that gives up a socket clears its handlers first.
        s->setHandlers({[this] { ExtCliSockConnect(); }, [this] { ExtCliSockDisconnect(); },
                        [this](std::string&& b) { ExtCliSockRead(std::move(b)); },
                        [this](int code) { ExtCliSockError(code); }});
        // The old socket is silenced before it is closed; otherwise its disconnect event could set
        // flags that the new socket's polls would take for their own.
        if (ExtCliSock) {
            ExtCliSock->clearHandlers();
            ExtCliSock->close();
        }
        ExtCliSock = std::move(s);
        ExtCliSock_Connected = false;
        ExtCliSock_ConnectOK = false;
        ExtCliSock_ConOffOnMin = false;
        MinExtSockProcRun = false;
        // Has to be stored before rec() is called below, which finds the record through this
        // index.
        ExtCliSock_TvkNo = Ndx;
        // With 0 here the next connect starts from the beginning instead of polling an operation
        // that belonged to the former socket.
        ExtCliSock_ConDiscGo = 0;
        ExtCliSock_ConDiscTout = 0.0;
        ExtCliSock_ConDiscRes = 0;
        ExtCliSock_ConDiscCnt = 0;
        ExtCliSock_SendTimCnt = 0;
        if (TModulRec* r = rec()) {
            {
                // Text left from the former connection is thrown away, so half a line from it
                // cannot be joined to the first line of the new one.
                std::lock_guard b(r->BufLock);
                r->ExtBarXapiObj_ReadBuff.clear();
                r->ExtBarXapiObj_NoConBuf.clear();
            }
            r->ExtBarXapiObj_EventToTimer = false;
        }
        fSocketStat = ssDisconnected;
        return true;
    } catch (...) {
        return false;
    }
}

// Returns false when there is no socket. Otherwise the socket is dropped in this one call, whether
// or not the orderly close has finished.
bool TExtBarXapiObj::DestroySocket() {
    std::lock_guard g(csExtCliSock);
    if (!ExtCliSock) return false;
    try {
        AnsiString res;
        // The 500 is an upper limit on checks, not a wait: pollOutcome leaves its loop at the
        // first pending answer. The outcome is not used, as the socket is torn down below in
        // either case.
        CloseSocketTest(500, res);
        fSocketStat = ssDestroying;
        ExtCliSock->clearHandlers();
        ExtCliSock->close();
        ExtCliSock.reset();
        fSocketStat = ssDestroyed;
        return true;
    } catch (...) {
        fSocketStat = ssFail;
        return false;
    }
}

// Tests the time-out first, then the error flag, then the operation's own state, so a late success
// after the deadline still counts as "Timeout". A pending state ends the loop, hence one call adds
// at most 1 to the count: pending on three ticks and done on the fourth gives "OK 4 [7] ". With
// Polls at 0 nothing is checked and the answer is 1.
int TExtBarXapiObj::pollOutcome(int Polls, AnsiString& text, int (TExtBarXapiObj::*state)(AnsiString&)) {
    int code = 1;
    for (int i = 0; i < Polls && code == 1; ++i) {
        ++ExtCliSock_ConDiscCnt;
        if (Now() > ExtCliSock_ConDiscTout) {
            text = "Timeout";
            code = 5;
        } else if (ExtCliSock_OnSockError) {
            text = "OnSockError";
            code = 4;
        } else if ((code = (this->*state)(text)) == 1) {
            // The outcome arrives as an event on this thread after the tick: waiting here
            // would only block it.
            break;
        }
    }
    return code;
}

// Accepts either the flag from the connect event or the socket's own word, so a connection is
// recognised even before its event has been delivered.
int TExtBarXapiObj::connectState(AnsiString& text) {
    if (ExtCliSock_Connected) return 2;
    if (ExtCliSock && ExtCliSock->isConnected()) return 2;
    // No socket, or neither connecting nor connected with no error reported: nothing to wait for.
    if (!ExtCliSock || !ExtCliSock->isActive()) {
        text = "not Assigned 3";
        return 3;
    }
    return 1;
}

// A socket that was not connected has nothing to wait for, so its close is finished at the first
// check.
int TExtBarXapiObj::closeState(AnsiString& text) {
    if (ExtCliSock_OnDisconnect || !ExtCliSock_Connected) return 2;
    if (!ExtCliSock) {
        text = "not Assigned 3";
        return 3;
    }
    return ExtCliSock->isConnected() ? 1 : 2;
}

// Turns an outcome code into texts and state. On failure Result comes in holding the bare reason
// and gets the place in front: "Timeout" at poll 61 of workplace 3 becomes "61 [3] Timeout". Info
// may be null, as the close passes it.
void TExtBarXapiObj::finishTexts(int code, AnsiString& Result, AnsiString* Info, TSocketStat ok) {
    const int32_t ndx = ExtCliSock_TvkNo.load();
    ExtCliSock_ConDiscRes = code;
    switch (code) {
        case 1:
            Result.clear();
            if (Info) Info->clear();
            break;
        case 2:
            Result.clear();
            if (Info) *Info = "OK " + whereText(ExtCliSock_ConDiscCnt, ndx);
            fSocketStat = ok;
            break;
        case 3:
        case 4:
        case 5:
            Result = whereText(ExtCliSock_ConDiscCnt, ndx) + Result;
            fSocketStat = ssDisconnected;
            break;
        default:
            Result = "???";
            if (Info) *Info = "???";
            break;
    }
    // Any outcome ends the operation, so the next call of either test starts a new one instead of
    // repeating the old result.
    if (code > 1) ExtCliSock_ConDiscGo = 0;
}

void TExtBarXapiObj::ConnectSocketTest(const AnsiString& Adr, int Port, AnsiString& Result, AnsiString& Info,
                                       int Polls) {
    Result = "?";
    Info.clear();
    std::lock_guard g(csExtCliSock);
    try {
        if (ExtCliSock_ConDiscRes > 1) ExtCliSock_ConDiscGo = 0;
        // A close in progress is not disturbed: only its state is reported.
        if (ExtCliSock_ConDiscGo == 2) {
            Result.clear();
            return;
        }
        AnsiString text;
        int code = 1;
        // Only the call that starts the connect uses Adr and Port; later calls poll, and changed
        // arguments have no effect until the attempt has ended.
        if (ExtCliSock_ConDiscGo == 0) {
            ExtCliSock_ConDiscGo = 1;
            ExtCliSock_ConDiscTout = IncMilliSecond(Now(), ConDiscTimeoutMs);
            ExtCliSock_ConDiscRes = 0;
            ExtCliSock_ConDiscCnt = 0;
            // Cleared before open(), because a leftover Connected or OnSockError from the last
            // connection would decide this attempt at its first poll.
            ExtCliSock_Connected = false;
            ExtCliSock_OnConnect = false;
            ExtCliSock_OnDisconnect = false;
            ExtCliSock_OnReadError = false;
            ExtCliSock_OnSockError = false;
            if (!ExtCliSock) {
                text = "not Assigned 1";
                code = 3;
            } else {
                std::string msg;
                const bool portOk = Port >= 0 && Port <= 65535;
                // The range is tested before the cast to 16 bits, where 65537 would turn into port
                // 1. A bad port skips open() altogether, and the flag set below makes the poll
                // that follows in this same call report "OnSockError".
                if (!portOk || !ExtCliSock->open(Adr, static_cast<uint16_t>(portOk ? Port : 0), msg)) {
                    // An address or port that cannot be connected fails like a refused connect.
                    ExtCliSock_OnSockError = true;
                }
            }
        }
        if (code == 1) code = pollOutcome(Polls, text, &TExtBarXapiObj::connectState);
        Result = text;
        // finishTexts leaves the socket state alone for a pending code, so it is set here.
        if (code == 1) fSocketStat = ssConnecting;
        finishTexts(code, Result, &Info, ssConnected);
    } catch (...) {
        fSocketStat = ssFail;
        Result = "except";
    }
}

void TExtBarXapiObj::CloseSocketTest(int Polls, AnsiString& Result) {
    Result = "?";
    std::lock_guard g(csExtCliSock);
    try {
        fSocketStat = ssDisconnecting;
        if (ExtCliSock_ConDiscRes > 1) ExtCliSock_ConDiscGo = 0;
        AnsiString text;
        int code = 1;
        if (ExtCliSock_ConDiscGo == 0) {
            ExtCliSock_ConDiscGo = 2;
            ExtCliSock_ConDiscTout = IncMilliSecond(Now(), ConDiscTimeoutMs);
            ExtCliSock_ConDiscRes = 0;
            ExtCliSock_ConDiscCnt = 0;
            // Reset before close() is called, so that a disconnect event caused by this close is
            // not wiped out. Connected is left as it is, since closeState reads it to see whether
            // there is anything to wait for.
            ExtCliSock_OnDisconnect = false;
            ExtCliSock_OnSockError = false;
            if (ExtCliSock)
                ExtCliSock->close();
            else {
                text = "not Assigned 1";
                code = 3;
            }
        }
        if (code == 1 && ExtCliSock_ConDiscGo == 2) code = pollOutcome(Polls, text, &TExtBarXapiObj::closeState);
        Result = text;
        finishTexts(code, Result, nullptr, ssDisconnected);
        if (code == 1) fSocketStat = ssDisconnecting;
    } catch (...) {
        fSocketStat = ssFail;
        Result = "except";
    }
}

int TExtBarXapiObj::SocketSend(AnsiString& Err, const AnsiString& Text) {
    Err = "???";
    std::lock_guard g(csExtCliSock);
    try {
        if (!ExtCliSock) {
            Err = "not cli";
            return 2;
        }
        if (!ExtCliSock->isConnected()) {
            Err = "not conn";
            return 4;
        }
        int wsa = 0;
        const int64_t sent = ExtCliSock->send(Text, wsa);
        // Covers a connection lost between the check above and the send; the caller gets the same
        // code 4 in both cases.
        if (sent < 0 && wsa == plat::WSAENOTCONN) {
            Err = "not conn";
            return 4;
        }
        // A partial send is reported, not continued: the remaining bytes are not sent from here. A
        // failed send shows as zero, for example "send=0,len=12".
        if (sent != static_cast<int64_t>(Text.size())) {
            Err = "send=" + AnIntToStr(sent < 0 ? 0 : sent) + ",len=" + AnIntToStr(static_cast<int64_t>(Text.size()));
            return 5;
        }
        Err.clear();
        ExtCliSock_SendTimCnt = 0;
        return 0;
    } catch (const std::exception& e) {
        Err = AnsiString("exc ") + e.what();
        return 6;
    }
}

// For the connecting, connected and destroying states the socket itself is asked, so a line that
// has dropped shows at once. A connect under way therefore reads as ssDisconnected until it
// succeeds; the remaining states are returned as stored.
TSocketStat TExtBarXapiObj::GetSocketStat() {
    std::lock_guard g(csExtCliSock);
    const TSocketStat st = fSocketStat.load();
    if (st != ssConnecting && st != ssConnected && st != ssDestroying) return st;
    if (!ExtCliSock) return ssFail;
    return ExtCliSock->isConnected() ? ssConnected : ssDisconnected;
}

void TExtBarXapiObj::ExtCliSockConnect() {
    std::lock_guard g(csExtCliSock);
    // A new connection begins with a new line, so a flood cut off by the old one must not swallow
    // its first text.
    dropToLineEnd_ = false;
    ExtCliSock_OnConnect = true;
    ExtCliSock_Connected = true;
    // The record's own flag goes up before the global one, so a timer that sees ExtSockEventGo
    // also finds which workplace it concerns.
    if (TModulRec* r = rec()) r->ExtBarXapiObj_EventToTimer = true;
    ExtSockEventGo = true;
}

void TExtBarXapiObj::ExtCliSockDisconnect() {
    std::lock_guard g(csExtCliSock);
    ExtCliSock_OnDisconnect = true;
    // The read buffer is not touched here: lines received before the disconnect stay for the
    // timer.
    ExtCliSock_Connected = false;
    if (TModulRec* r = rec()) r->ExtBarXapiObj_EventToTimer = true;
    ExtSockEventGo = true;
}

// Appends a block to the workplace's buffer and limits only the unfinished tail. Blocks may split
// lines anywhere; a part without '\r' waits in the buffer for the rest.
void TExtBarXapiObj::ExtCliSockRead(std::string&& bytes) {
    std::lock_guard g(csExtCliSock);
    TModulRec* r = rec();
    if (!r) return;
    std::string_view in(bytes);
    if (dropToLineEnd_) {
        // Still inside a dropped line: a block without '\r' is discarded whole, otherwise reading
        // resumes just after the first one.
        const size_t cr = in.find('\r');
        if (cr == std::string_view::npos) return;
        in.remove_prefix(cr + 1);
        dropToLineEnd_ = false;
    }
    size_t dropped = 0;
    bool waiting = false;
    {
        std::lock_guard b(r->BufLock);
        AnsiString& buf = r->ExtBarXapiObj_ReadBuff;
        buf.append(in);
        const size_t lastCr = buf.rfind('\r');
        // Length of the text up to and including the last '\r'. For "AB\rCD" that is 3, which
        // leaves a tail of 2 to compare with the cap; a long run of complete lines is never cut.
        const size_t complete = lastCr == AnsiString::npos ? 0 : lastCr + 1;
        if (buf.size() - complete > ReadBuffCap) {
            dropped = buf.size() - complete;
            // Cuts off the tail alone, and the flag makes the following blocks skip the remainder
            // of that line.
            buf.resize(complete);
            dropToLineEnd_ = true;
        }
        waiting = !buf.empty();
    }
    if (waiting) ExtBarStrAddGo = true;
    // Logged after BufLock is released. The count covers what had gathered so far, not the rest of
    // the line that is discarded later.
    if (dropped > 0)
        AddStrToLogFi("XApiEb7 " + r->ModulName + " IP:" + r->ExtBarXapiAdr + " port:" + AnIntToStr(r->ExtBarXapiPort) +
                      " " + AnIntToStr(static_cast<int64_t>(dropped)) + " bytes without a line end dropped");
}

void TExtBarXapiObj::ExtCliSockError(int) {
    std::lock_guard g(csExtCliSock);
    // The socket reports nothing more after an error; the next poll says "OnSockError".
    ExtCliSock_OnSockError = true;
    ExtCliSock_Connected = false;
    ExtCliSock_ConnectOK = false;
}

// The copy is taken under the record's lock and keeps the object alive while the caller uses it.
std::shared_ptr<TExtBarXapiObj> ExtBarXapiObjOf(int Ndx) {
    if (!TvkNdxOk(Ndx)) return nullptr;
    TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
    std::lock_guard g(r.Lock);
    return r.ExtBarXapiObj;
}

void ExtBarCliObj_Create(int Ndx, AnsiString& Err) {
    // The failure text is set in advance, so a bad index, a failed create and a swallowed
    // exception all report it; success alone empties it.
    Err = AnU8("Chyba při CreateSocket");
    if (!TvkNdxOk(Ndx)) return;
    try {
        TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
        std::shared_ptr<TExtBarXapiObj> obj;
        {
            std::lock_guard g(r.Lock);
            if (!r.ExtBarXapiObj) r.ExtBarXapiObj = std::make_shared<TExtBarXapiObj>();
            obj = r.ExtBarXapiObj;
        }
        // Called after r.Lock is released, as CreateSocket takes the object lock and BufLock
        // itself.
        if (obj->CreateSocket(Ndx)) Err.clear();
    } catch (...) {
    }
}

// Despite the name, the object and its socket stay in place; only the buffers and the event flag
// are reset.
void ExtBarXapiObj_Free(int Ndx, AnsiString& Err) {
    Err.clear();
    std::shared_ptr<TExtBarXapiObj> obj = ExtBarXapiObjOf(Ndx);
    if (!obj) {
        Err = AnU8("Chyba přiřazení - TcpBarXapiObj v ExtBarXapiObj_Free");
    } else {
        try {
            // Object lock first, then BufLock, in the same order as ExtCliSockRead. The reverse
            // order could deadlock with a read.
            obj->Lock();
            TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
            {
                std::lock_guard b(r.BufLock);
                r.ExtBarXapiObj_ReadBuff.clear();
                r.ExtBarXapiObj_NoConBuf.clear();
            }
            r.ExtBarXapiObj_EventToTimer = false;
            obj->Unlock();
        } catch (...) {
            obj->Unlock();
            Err = AnU8("Chyba při ukončení - ExtBarXapiObj");
        }
    }
    if (!Err.empty()) ExtSockEventGo = true;
}
