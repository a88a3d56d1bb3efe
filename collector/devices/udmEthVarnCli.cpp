/*
 * Runs one client socket to a device that speaks format 97, and turns its byte stream into answers
 * for callers and calls to receivers. Socket events append to EthVarnObj_ReadBuff of the module
 * record under BufLock and set flags. SndRcv_e takes the bytes itself while it holds csVarnCliSock
 * for a whole exchange, and DoDataReciveBuff_e takes them at other times. Both hand what is left
 * to DoDataRecive_e, which gathers it in fBufferX for receivePass to cut and dispatch. Requests
 * are paired with replies through the SIG slots in fSIGs. CreateSocket must come before
 * connecting, since it stores the index by which rec() finds the module record.
 */
#include "collector/devices/udmEthVarnCli.h"

#include "collector/devices/uCoreModul.h"
#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"
#include "platform/Clock.h"

#include <chrono>
#include <exception>
#include <thread>

namespace {

using uVarnel97::Check;
using uVarnel97::Decode;
using uVarnel97::Encode;

// Longest single wait in waitForBytes. SndRcv_e tests its time limit between waits, so a timeout
// can be noticed about this much late.
constexpr auto kPollStep = std::chrono::milliseconds(50);
// GetFreeSig_e gives up when it passes slot 255 for the fifth time, having slept 1 ms after each
// of the first four passes.
constexpr int kSigWrapsMax = 5;
constexpr double kConDiscDeadlineSec = 60.0;
// A pass's error text quotes received bytes; these caps keep one garbled burst from making a
// huge error-log line.
constexpr size_t kDumpMax = 1024;
// Tested before an entry is added, so a text can exceed this by one entry and the closing " ...".
constexpr size_t kPassTextMax = 16384;

// Nests error texts from the inside out: "not ObjConn" becomes " SockSend:not ObjConn" and then "
// Send: SockSend:not ObjConn". An empty text adds nothing, so callers may call this without
// testing for a failure first.
void chain(AnsiString& Err, const char* label, const AnsiString& text) {
    if (text.empty()) return;
    Err += ' ';
    Err += label;
    Err += ':';
    Err += text;
}

// Adds one problem of a receive pass to its text.
void note(AnsiString& text, const AnsiString& what) {
    // Once the " ..." mark is in, the text is over the cap, so later problems are dropped and the
    // mark appears once.
    if (text.size() > kPassTextMax) return;
    // Texts built by chain already begin with a blank, so one is added just for the others.
    if (!text.empty() && !what.empty() && what.front() != ' ') text += ' ';
    text += what;
    if (text.size() > kPassTextMax) text += " ...";
}

AnsiString dump(std::string_view bytes) { return LogBytes(bytes, kDumpMax); }

// Covers codes 12 to 15. The reserved code 12 belongs here too: it must not be taken for a reply,
// and autoTx passes over it.
bool isAutoTx(uint8_t ack) { return ack >= VarnelAckReserved && ack <= VarnelAckBarCode; }

}  // namespace

TEthVarnCliObj::TEthVarnCliObj() = default;

TEthVarnCliObj::~TEthVarnCliObj() { DestroySocket(); }

// Null until CreateSocket has stored a valid index, so callers have to test the result.
TModulRec* TEthVarnCliObj::rec() const {
    const int32_t n = CS_HwNo.load();
    return TvkNdxOk(n) ? &aTvkCore[static_cast<size_t>(n)] : nullptr;
}

// Hands out a shared copy, so the socket object outlives the caller's use of it even if
// DestroySocket or CreateSocket takes it out of the member meanwhile.
std::shared_ptr<plat::ClientSocket> TEthVarnCliObj::sock() const {
    std::lock_guard lk(fSockMx);
    return VarnCliSock;
}

// ---------------------------------------------------------------- socket

bool TEthVarnCliObj::CreateSocket(int Ndx) {
    try {
        fSocketStat = ssCreating;
        // Its events run on the device thread that serves the workplace.
        auto s = std::make_shared<plat::ClientSocket>(TvkReactorOf(Ndx));
        if (fConnectTimeoutMs > 0) s->setConnectTimeoutMs(fConnectTimeoutMs);
        // The handlers capture a bare this. They must be cleared before the socket is replaced or
        // this object goes away, which is done below for an old socket and in DestroySocket.
        s->setHandlers({[this] { VarnCliSockConnect(); }, [this] { VarnCliSockDisconnect(); },
                        [this](std::string&& b) { VarnCliSockRead(std::move(b)); },
                        [this](int code) { VarnCliSockError(code); }});
        std::shared_ptr<plat::ClientSocket> old;
        {
            std::lock_guard lk(fSockMx);
            old = std::move(VarnCliSock);
            VarnCliSock = s;
        }
        // Done after fSockMx is released; the error handler takes the same lock through sock().
        if (old) old->clearHandlers();
        VarnCliSock_Connected = false;
        // From here on rec() finds the record, which the resets below and every later socket event
        // rely on.
        CS_HwNo = Ndx;
        VarnCliSock_ConDiscGo = 0;
        VarnCliSock_ConDiscTout = 0.0;
        VarnCliSock_ConDiscRes = 0;
        VarnCliSock_ConDiscCnt = 0;
        // Until another address is set, requests go to any device, and SndRcv_e then accepts a
        // reply from any address.
        constructor_TVarnelStackDevice_Create(VarnelAdrAny);
        if (TModulRec* r = rec()) {
            {
                std::lock_guard bl(r->BufLock);
                r->EthVarnObj_ReadBuff.clear();
            }
            r->EthVarnObj_SndRcvRun = false;
            r->EthVarnObj_SpEventRun = false;
            r->EthVarnObj_OnRecv = false;
            r->EthVarnObj_OnConnect = false;
            r->EthVarnObj_EventToTimer = false;
            // While this is false, VarnCliSockRead applies the tighter buffer limits meant for a
            // device that is not identified yet.
            r->EthVarnObj_InitOK = false;
        }
        fSocketStat = ssDisconnected;
        return true;
    } catch (...) {
        return false;
    }
}

// Starts a connection. An empty Result means that the open was started without an error;
// VarnCliSock_Connected turns true later, in the connect event. Otherwise Result holds a blank and
// the reason.
void TEthVarnCliObj::ConnectSocketStart(const AnsiString& Adr, uint16_t Port, AnsiString& Result) {
    Result = "?";
    AnsiString exc;
    try {
        // VarnCliSock_ConDiscGo is 0 when idle, 1 while opening and 2 while closing. A result
        // above 1 says the last close has ended, so its mark must not block this open.
        if (VarnCliSock_ConDiscRes > 1) VarnCliSock_ConDiscGo = 0;
        if (VarnCliSock_ConDiscGo == 0) {
            VarnCliSock_ConDiscGo = 1;
            VarnCliSock_ConDiscTout = IncMilliSecond(Now(), static_cast<int64_t>(kConDiscDeadlineSec * 1000));
            VarnCliSock_ConDiscRes = 0;
            VarnCliSock_ConDiscCnt = 0;
            VarnCliSock_Connected = false;
            VarnCliSock_OnDisconnect = false;
            VarnCliSock_OnSockError = false;
            auto s = sock();
            std::string msg;
            if (!s)
                exc = "Exc1: not Assigned";
            else if (!s->open(Adr, Port, msg))
                exc = "Exc1: " + msg;
        }
    } catch (const std::exception& e) {
        exc = AnsiString("Exc2: ") + e.what();
    }
    if (exc.empty()) {
        Result.clear();
        // Provisional: SocketStat() asks the socket itself and reports ssDisconnected until the
        // connection really stands.
        fSocketStat = ssConnected;
    } else {
        fSocketStat = ssFail;
        Result = " " + exc;
    }
    VarnCliSock_ConDiscGo = 0;
}

// Closes the socket and polls for the outcome up to wait times, 1 ms apart. The codes are 1 still
// closing, 2 closed, 3 no socket, 4 socket error and 5 deadline passed. Codes 1 and 2 give an
// empty Result. With wait 0 the loop is skipped and a started close ends with 1.
void TEthVarnCliObj::CloseSocketTest(int wait, AnsiString& Result) {
    Result = "?";
    try {
        fSocketStat = ssDisconnecting;
        if (VarnCliSock_ConDiscRes > 1) VarnCliSock_ConDiscGo = 0;
        int code = 0;
        AnsiString text;
        auto s = sock();
        if (VarnCliSock_ConDiscGo == 0) {
            VarnCliSock_ConDiscGo = 2;
            VarnCliSock_ConDiscTout = IncMilliSecond(Now(), static_cast<int64_t>(kConDiscDeadlineSec * 1000));
            VarnCliSock_ConDiscRes = 0;
            VarnCliSock_ConDiscCnt = 0;
            // Both flags are cleared before close(), so that the loop below sees events of this
            // close and not of an earlier one.
            VarnCliSock_OnDisconnect = false;
            VarnCliSock_OnSockError = false;
            if (s) {
                s->close();
                code = 1;
            } else {
                text = "not Assigned 1";
                code = 3;
            }
        }
        // The deadline is tested first, then the error, then the disconnect event. If no
        // connection stood when the close began, VarnCliSock_Connected is false and the first
        // round already ends with code 2, unless the deadline or an error comes first.
        for (int i = 0; code == 1 && VarnCliSock_ConDiscGo == 2 && i < wait; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++VarnCliSock_ConDiscCnt;
            if (Now() > VarnCliSock_ConDiscTout) {
                text = "Timeout";
                code = 5;
            } else if (VarnCliSock_OnSockError) {
                text = "OnSockError";
                code = 4;
            } else if (VarnCliSock_OnDisconnect) {
                code = 2;
            } else if (VarnCliSock_Connected) {
                if (!s) {
                    text = "not Assigned 3";
                    code = 3;
                } else {
                    code = s->isConnected() ? 1 : 2;
                }
            } else {
                code = 2;
            }
        }
        VarnCliSock_ConDiscRes = code;
        if (code == 1) {
            Result.clear();
            fSocketStat = ssDisconnecting;
        } else if (code == 2) {
            Result.clear();
            fSocketStat = ssDisconnected;
        } else if (code >= 3 && code <= 5) {
            // For example "12 [3] OnSockError": the error was seen in the twelfth round for module
            // index 3.
            Result = AnIntToStr(VarnCliSock_ConDiscCnt.load()) + " [" + AnIntToStr(CS_HwNo.load()) + "] " + text;
            fSocketStat = ssDisconnected;
        } else {
            Result = "???";
        }
        if (code > 1) VarnCliSock_ConDiscGo = 0;
    } catch (...) {
        fSocketStat = ssFail;
        Result = "except";
    }
}

// Returns false when there is no socket, so a second call, such as the one from the destructor,
// does nothing.
bool TEthVarnCliObj::DestroySocket() {
    if (!sock()) return false;
    try {
        AnsiString res;
        // The handlers are still attached here, so the disconnect event can arrive and end the
        // wait before the 500 rounds are used up.
        CloseSocketTest(500, res);
        fSocketStat = ssDestroying;
        std::shared_ptr<plat::ClientSocket> s;
        {
            std::lock_guard lk(fSockMx);
            s = std::move(VarnCliSock);
        }
        // Must come before the object goes away, because the handlers point to it; the local s
        // keeps the socket alive for this call.
        s->clearHandlers();
        s.reset();
        fSocketStat = ssDestroyed;
        return true;
    } catch (...) {
        fSocketStat = ssFail;
        return false;
    }
}

// Just asks for the close and does not wait. fSocketStat stays as it is, and the flags change when
// the disconnect event runs.
bool TEthVarnCliObj::VarnCliSockDeactivate() {
    auto s = sock();
    if (!s) return false;
    s->close();
    return true;
}

TSocketStat TEthVarnCliObj::SocketStat() const {
    const TSocketStat st = fSocketStat.load();
    // These three stored states are checked against the socket; all others are returned as stored.
    // A missing socket turns them into ssFail.
    if (st != ssConnecting && st != ssConnected && st != ssDestroying) return st;
    auto s = sock();
    if (!s) return ssFail;
    return s->isConnected() ? ssConnected : ssDisconnected;
}

void TEthVarnCliObj::SetConnectTimeout(int ms) {
    // Kept for sockets created later; CreateSocket applies it when it is above 0.
    fConnectTimeoutMs = ms;
    if (auto s = sock()) s->setConnectTimeoutMs(ms);
}

// Makes one send call and treats a short count as a failure instead of sending the rest: 10 of 14
// bytes gives "not Len10x14". The reason is also stored in EthVarnObj_OnSendExc of the module
// record.
bool TEthVarnCliObj::SocketSend_e(AnsiString& Err, const AnsiString& data) {
    AnsiString t;
    bool ok = false;
    try {
        auto s = sock();
        if (!VarnCliSock_Connected) {
            t = "not ObjConn";
        } else if (!s) {
            t = "not Assigned";
        } else if (!s->isActive()) {
            t = "not Socket";
        } else if (!s->isConnected()) {
            t = "not SockConn";
        } else {
            int winErr = 0;
            const int64_t n = s->send(data, winErr);
            if (n < 0)
                t = "e:socket error " + AnIntToStr(winErr);
            else if (static_cast<size_t>(n) < data.size())
                t = "not Len" + AnIntToStr(n) + "x" + AnIntToStr(static_cast<int64_t>(data.size()));
            else
                ok = true;
        }
    } catch (const std::exception& e) {
        t = AnsiString("e:") + e.what();
    }
    if (!t.empty()) {
        if (TModulRec* r = rec()) r->setText(&TModulRec::EthVarnObj_OnSendExc, t);
        chain(Err, "SockSend", t);
    }
    return ok;
}

// Resets every slot, so callbacks of pending requests are dropped without being called. fLastSig
// is left alone and the numbering goes on from there.
void TEthVarnCliObj::constructor_TVarnelStackDevice_Create(uint8_t ADR) {
    fDefaultTimeout = DefaultTimeoutMs;
    fADR = ADR;
    std::lock_guard lk(csSIGs);
    for (auto& s : fSIGs) s = TVarnelStackItemSIG{};
}

void TEthVarnCliObj::SetAutoTxTargets(std::shared_ptr<IVarnelAutoTxSink> Driver, TVarnelDriverKind Kind,
                                      std::shared_ptr<IVarnelAutoTxSink> EventObj) {
    // The three values change under one lock, so autoTxTargets() cannot pick up a new driver with
    // the old kind. A pass that is already running keeps the receivers it took at its start.
    std::lock_guard lk(fTargetsMx);
    fDriver = std::move(Driver);
    fDriverKind = Kind;
    fEventObj = std::move(EventObj);
}

// ---------------------------------------------------------------- socket events

void TEthVarnCliObj::VarnCliSockConnect() {
    VarnCliSock_Connected = true;
    // Bytes of an earlier connection must not be glued to the first frame of this one.
    fNewConnection = true;
    TModulRec* r = rec();
    if (!r) return;
    {
        // Just the raw buffer is cleared here. fBufferX is guarded by csVarnCliSock, which an
        // exchange can hold for its whole timeout, so it is marked through fNewConnection and
        // emptied by the next DoDataRecive_e that has data.
        std::lock_guard bl(r->BufLock);
        r->EthVarnObj_ReadBuff.clear();
    }
    r->EthVarnObj_EventToTimer = true;
    r->EthVarnObj_OnConnect = true;
}

// Leaves the read buffer alone, so frames that arrived before the disconnect can still be
// dispatched.
void TEthVarnCliObj::VarnCliSockDisconnect() {
    VarnCliSock_OnDisconnect = true;
    VarnCliSock_Connected = false;
    TModulRec* r = rec();
    if (!r) return;
    r->EthVarnObj_EventToTimer = true;
    r->EthVarnObj_OnDisconnet = true;
}

void TEthVarnCliObj::VarnCliSockRead(std::string&& bytes) {
    if (bytes.empty()) return;
    TModulRec* r = rec();
    if (!r) return;
    try {
        {
            // Bounded like the reassembly buffer; far tighter before the device is identified,
            // when only its name is looked for: a peer that streams cannot fill memory.
            std::lock_guard bl(r->BufLock);
            AnsiString& buf = r->EthVarnObj_ReadBuff;
            buf += bytes;
            const bool known = r->EthVarnObj_InitOK;
            // The oldest bytes go and the newest stay. The cut can fall inside a frame; the search
            // for the next '*' in the receive pass then skips the remains.
            if (buf.size() > (known ? BufferLimit : IdentBufferLimit))
                buf.erase(0, buf.size() - (known ? BufferKeep : IdentBufferKeep));
        }
        r->EthVarnObj_OnRecv = true;
        // The waiter in waitForBytes tests the buffer under BufLock, so bytes added before it
        // starts to wait are seen without this signal.
        fRecvCv.notify_all();
    } catch (const std::exception& e) {
        // Bytes may be lost here, so the connection counts as down and SocketSend_e refuses
        // further requests with "not ObjConn".
        VarnCliSock_Connected = false;
        r->EthVarnObj_EventToTimer = true;
        r->setText(&TModulRec::EthVarnObj_OnRecvExc, e.what());
    }
}

void TEthVarnCliObj::VarnCliSockError(int ErrorCode) {
    AnsiString text = AnIntToStr(ErrorCode) + " ";
    switch (ErrorCode) {
        case plat::WSAECONNABORTED: text += AnU8("(spojení přerušeno) "); break;
        case plat::WSAETIMEDOUT: text += AnU8("(připojení vypršelo) "); break;
        case plat::WSAECONNREFUSED: text += AnU8("(spojení odmítnuto) "); break;
        default: break;
    }
    // The reactor has closed the socket already; closing again is harmless.
    if (auto s = sock()) s->close();
    VarnCliSock_OnSockError = true;
    VarnCliSock_Connected = false;
    if (TModulRec* r = rec()) r->setText(&TModulRec::EthVarnObj_OnSockErr, text);
}

// ---------------------------------------------------------------- request slots

void TEthVarnCliObj::ClearLastResultStatus() {
    fLastResultStatus = srsNotDefined;
    // A real code is a byte from 0 to 255, so -1 cannot be mistaken for one.
    fLastResultAck = -1;
}

// Takes a slot and returns its number, 0 to 255, which becomes the SIG of the request. On failure
// it returns -1 and adds the reason to Err. After slot 255 the search goes on at 0.
int TEthVarnCliObj::GetFreeSig_e(AnsiString& Err, uint8_t INST, int timeout, TCallBackDataRcv CallBack, bool Sync) {
    AnsiString t;
    int result = -1;
    try {
        std::unique_lock lk(csSIGs);
        // Round robin from the slot after the last one taken: a reply that comes too late for
        // its request must not find the next request waiting on the same SIG.
        unsigned s = (fLastSig + 1u) & 0xFFu;
        int wraps = 0;
        for (;;) {
            const TVarnelStackItemSIG& slot = fSIGs[s];
            // A slot past its timeout is taken over even though nobody freed it. Requests sent
            // without waiting whose reply never came are recycled this way, and their callback is
            // not called.
            if (slot.Free || GetTickCount64() > slot.TimeOut) break;
            // Wraps are counted at slot 255, not after 256 steps: a search that starts at 250
            // counts its first wrap after six slots.
            if (s == 255) {
                if (++wraps >= kSigWrapsMax) {
                    t = "SIG stack overload";
                    break;
                }
                // The lock is released during the sleep so that other threads can free slots
                // through FreeSig or PacketReceiveReply_e.
                lk.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                lk.lock();
            }
            s = (s + 1) & 0xFFu;
        }
        if (t.empty()) {
            TVarnelStackItemSIG& slot = fSIGs[s];
            slot = TVarnelStackItemSIG{};
            slot.Free = false;
            slot.INST = INST;
            slot.Time = Now();
            slot.TimeOut = GetTickCount64() + static_cast<uint64_t>(timeout < 0 ? 0 : timeout);
            slot.Sync = Sync;
            slot.CallBackDataRcv = std::move(CallBack);
            fLastSig = static_cast<uint8_t>(s);
            result = static_cast<int>(s);
        }
    } catch (const std::exception& e) {
        t = AnsiString("Exc:") + e.what() + " GetFreeSig:Res not OK";
        result = -1;
    }
    chain(Err, "GetFreeSig", t);
    return result;
}

void TEthVarnCliObj::FreeSig(uint8_t SIG) {
    std::lock_guard lk(csSIGs);
    TVarnelStackItemSIG& slot = fSIGs[SIG];
    slot.Free = true;
    // Releases whatever the callback holds on to, instead of keeping it until the slot is taken
    // again.
    slot.CallBackDataRcv = nullptr;
}

bool TEthVarnCliObj::SigFree(uint8_t SIG) const {
    std::lock_guard lk(csSIGs);
    return fSIGs[SIG].Free;
}

// ---------------------------------------------------------------- requests

bool TEthVarnCliObj::SndAndRcv(uint8_t INST, int TimeOut, bool wait, TCallBackDataRcv CallBack) {
    AnsiString back;
    int ack = 0;
    return SndAndRcv(INST, AnsiString(), back, ack, TimeOut, wait, std::move(CallBack));
}

bool TEthVarnCliObj::SndAndRcv(uint8_t INST, const AnsiString& DATA, int TimeOut, bool wait,
                               TCallBackDataRcv CallBack) {
    AnsiString back;
    int ack = 0;
    return SndAndRcv(INST, DATA, back, ack, TimeOut, wait, std::move(CallBack));
}

bool TEthVarnCliObj::SndAndRcv(uint8_t INST, const AnsiString& DATA, AnsiString& DATAback, int TimeOut, bool wait,
                               TCallBackDataRcv CallBack) {
    int ack = 0;
    return SndAndRcv(INST, DATA, DATAback, ack, TimeOut, wait, std::move(CallBack));
}

// With wait, true means that a reply came with code 0; a refusal returns false but still fills ACK
// and DATAback. Without wait, true means just that the request was sent, and ACK is 0 because no
// reply exists yet. A plain timeout carries no error text and so is not logged.
bool TEthVarnCliObj::SndAndRcv(uint8_t INST, const AnsiString& DATA, AnsiString& DATAback, int& ACK, int TimeOut,
                               bool wait, TCallBackDataRcv CallBack) {
    AnsiString err;
    TVarnelFormat97 back;
    const bool ok = SndAndRcvEx_e(err, INST, DATA, back, TimeOut, wait, std::move(CallBack));
    if (!err.empty()) {
        TModulRec* r = rec();
        AddStrToLogFi((r ? r->ModulName : AnsiString()) + err + "|" + DATA + "|");
    }
    if (!ok) return false;
    ACK = back.INST_ACK;
    DATAback = back.DATA;
    return !wait || back.INST_ACK == VarnelAckOk;
}

bool TEthVarnCliObj::SndAndRcvEx_e(AnsiString& Err, uint8_t Inst, const AnsiString& Data,
                                   TVarnelFormat97& VarnelBack, int TimeOut, bool wait, TCallBackDataRcv CallBack) {
    ClearLastResultStatus();
    // A negative TimeOut selects the default, which is what the -1 of the Cmd methods relies on.
    if (TimeOut < 0) TimeOut = fDefaultTimeout;
    AnsiString t;
    bool result = false;
    int sig = -1;
    if (wait) {
        try {
            // Marked as synchronous, so PacketReceiveReply_e leaves the slot alone: SndRcv_e finds
            // the reply itself and the slot is freed below.
            sig = GetFreeSig_e(t, Inst, TimeOut, {}, true);
            if (t.empty()) {
                AnsiString reply;
                const bool got = SndRcv_e(t, fADR, static_cast<uint8_t>(sig), Inst, Data, reply, TimeOut);
                if (t.empty()) {
                    if (!got) {
                        // No reply is not an error text: the caller gets false with this status
                        // and Err unchanged.
                        fLastResultStatus = srsTimeout;
                    } else {
                        Decode(t, reply, VarnelBack);
                        fLastResultAck = VarnelBack.INST_ACK;
                        fLastResultStatus = VarnelBack.INST_ACK == VarnelAckOk ? srsOK : srsBadAck;
                        result = t.empty();
                    }
                }
            }
        } catch (const std::exception& e) {
            t += AnsiString("e1:") + e.what();
        }
        try {
            // Runs after a failure too; otherwise the slot would stay taken until its timeout had
            // passed.
            if (sig >= 0) FreeSig(static_cast<uint8_t>(sig));
        } catch (const std::exception& e) {
            t += AnsiString("e2:") + e.what();
        }
    } else {
        try {
            sig = GetFreeSig_e(t, Inst, TimeOut, CallBack, false);
            if (t.empty()) {
                if (CallBack) {
                    AnsiString e;
                    TVarnelFormat97 sent;
                    // The request is encoded and decoded again to give the callback the same kind
                    // of record as the reply. It must be stored before the send, since the reply
                    // can be handled on another thread right after it.
                    Decode(e, Encode(e, fADR, static_cast<uint8_t>(sig), Inst, Data), sent);
                    std::lock_guard lk(csSIGs);
                    fSIGs[static_cast<size_t>(sig)].S97_send = sent;
                }
                // The slot stays taken after the send. The reply frees it, or a later search takes
                // it over once its timeout has passed.
                result = Send_e(t, fADR, static_cast<uint8_t>(sig), Inst, Data);
            }
            VarnelBack = TVarnelFormat97{};
        } catch (const std::exception& e) {
            t += AnsiString("e3:") + e.what();
        }
    }
    if (!t.empty()) {
        chain(Err, "SndAndRcvEx", t);
        return false;
    }
    return result;
}

// Does not take csVarnCliSock, so a request without waiting can go out during another thread's
// exchange. A reply arriving meanwhile is passed on by that exchange's final receive pass.
bool TEthVarnCliObj::Send_e(AnsiString& Err, uint8_t ADR, uint8_t SIG, uint8_t INST, const AnsiString& DATA) {
    AnsiString t;
    bool ok = false;
    try {
        const AnsiString frame = Encode(t, ADR, SIG, INST, DATA);
        if (t.empty()) ok = SocketSend_e(t, frame);
    } catch (const std::exception& e) {
        t += AnsiString("e:") + e.what();
    }
    chain(Err, "Send", t);
    return ok && t.empty();
}

// Sends one request and collects bytes until a matching reply is found or the time is up. The
// reply goes to T; all other bytes end up in pass or work and are handed to DoDataRecive_e.
bool TEthVarnCliObj::SndRcv_e(AnsiString& Err, uint8_t ADR, uint8_t SIG, uint8_t INST, const AnsiString& DATA,
                              AnsiString& T, int Timeout) {
    // Taken before the lock, so the time spent waiting for another exchange counts against the
    // timeout. The loop below still makes at least one wait.
    const uint64_t limit = GetTickCount64() + static_cast<uint64_t>(Timeout < 0 ? 0 : Timeout);
    AnsiString t;
    bool found = false;
    // DoDataRecive_e takes this lock again on the same thread at the end, so it has to be a
    // recursive mutex.
    std::lock_guard ex(csVarnCliSock);
    TModulRec* r = rec();
    if (r) r->EthVarnObj_SndRcvRun = true;
    AnsiString pass;  // bytes for the final receive pass, in the order they arrived
    AnsiString work;  // bytes not yet looked at by the reply search
    try {
        if (!r) throw std::runtime_error("CS_HwNo " + AnIntToStr(CS_HwNo.load()));
        {
            std::lock_guard bl(r->BufLock);
            // Bytes that are already here arrived before the request went out and cannot answer
            // it. Setting them aside keeps an old reply with the same SIG from being accepted.
            pass.swap(r->EthVarnObj_ReadBuff);
        }
        AnsiString e;
        const AnsiString frame = Encode(e, ADR, SIG, INST, DATA);
        if (!e.empty()) {
            t = e;
        } else if (!SocketSend_e(e, frame)) {
            t = "SocketSend not OK";
        } else {
            auto isReply = [&](std::string_view f) {
                AnsiString ce;
                // Check refuses anything shorter than 8 bytes, so the bytes at 4, 5 and 6 (ADR,
                // SIG and ACK) exist below.
                if (Check(ce, f) != 0) return false;
                const uint8_t fAdr = static_cast<uint8_t>(f[4]);
                const uint8_t fSig = static_cast<uint8_t>(f[5]);
                const uint8_t fAck = static_cast<uint8_t>(f[6]);
                // An unsolicited frame may carry the same SIG by chance, so its code rules it out.
                // The address is compared unless the request went to any device.
                return fSig == SIG && !isAutoTx(fAck) && (ADR == VarnelAdrAny || fAdr == ADR);
            };
            do {
                waitForBytes(*r);
                AnsiString chunk;
                {
                    std::lock_guard bl(r->BufLock);
                    chunk.swap(r->EthVarnObj_ReadBuff);
                }
                // In a do-while loop this jumps to the condition, so the time limit is still
                // tested when nothing arrived.
                if (chunk.empty()) continue;
                work += chunk;
                // Every complete frame that has arrived is looked at, so a reply that shares a
                // segment with an unsolicited frame is found at once.
                while (!found && !work.empty()) {
                    size_t len = 0;
                    const uVarnel97::TVarnelCut c = uVarnel97::VarnelCutAt(work, 0, len);
                    if (c == uVarnel97::TVarnelCut::Frame) {
                        if (isReply(std::string_view(work).substr(0, len))) {
                            T = work.substr(0, len);
                            found = true;
                        } else {
                            pass.append(work, 0, len);
                        }
                        work.erase(0, len);
                        continue;
                    }
                    if (c == uVarnel97::TVarnelCut::BadEnd) {
                        // The final receive pass reports it; look for the next start behind it.
                        pass += work[0];
                        work.erase(0, 1);
                        continue;
                    }
                    // keep is the first place where an unfinished frame may begin; next is the
                    // first complete frame behind the start.
                    size_t keep = c == uVarnel97::TVarnelCut::Incomplete ? 0 : AnsiString::npos;
                    size_t next = AnsiString::npos;
                    for (size_t q = work.find('*', 1); q != AnsiString::npos; q = work.find('*', q + 1)) {
                        const uVarnel97::TVarnelCut c2 = uVarnel97::VarnelCutAt(work, q, len);
                        if (c2 == uVarnel97::TVarnelCut::Frame || c2 == uVarnel97::TVarnelCut::BadEnd) {
                            next = q;
                            break;
                        }
                        if (c2 == uVarnel97::TVarnelCut::Incomplete && keep == AnsiString::npos) keep = q;
                    }
                    // With three stray bytes before an unfinished frame, keep and move are 3: the
                    // stray bytes go to pass and the frame waits for more. With an unfinished
                    // start at 0 and a complete frame at 10, move is 10, so a garbled start cannot
                    // hide a reply behind it.
                    const size_t move = next != AnsiString::npos ? next : (keep == AnsiString::npos ? work.size() : keep);
                    pass.append(work, 0, move);
                    work.erase(0, move);
                    // No complete frame is left in work, so more bytes are needed before looking
                    // again.
                    if (next == AnsiString::npos) break;
                }
            } while (!found && GetTickCount64() <= limit);
        }
    } catch (const std::exception& e) {
        t += AnsiString("e1:") + e.what();
    }
    // Bytes taken for this exchange always reach a receive pass: unsolicited frames and
    // replies to other requests that arrived meanwhile are dispatched, even after a failure.
    try {
        // pass holds the older bytes and work the rest, so the order of arrival is kept. A reply
        // that was found has been cut out and is not dispatched a second time.
        DoDataRecive_e(t, pass + work);
    } catch (const std::exception& e) {
        t += AnsiString("e2:") + e.what();
    }
    if (r) r->EthVarnObj_SndRcvRun = false;
    chain(Err, "SndRcv", t);
    // A problem met in the final receive pass also makes the exchange fail, even when T already
    // holds the reply.
    return found && t.empty();
}

// Waits at most one poll step and reports nothing; the caller looks into the buffer afterwards.
// The reactor's own thread has to run the reactor here, because sleeping would stop the events
// that bring the bytes.
void TEthVarnCliObj::waitForBytes(TModulRec& r) {
    auto has = [&r] {
        std::lock_guard bl(r.BufLock);
        return !r.EthVarnObj_ReadBuff.empty();
    };
    // On the thread that runs the socket's reactor the bytes only come while it runs.
    auto s = sock();
    if (s && s->reactor()->onReactorThread()) {
        if (!has()) s->reactor()->runFor(static_cast<int>(kPollStep.count()), has);
        return;
    }
    std::unique_lock bl(r.BufLock);
    // BufLock is held while this condition is tested, so it reads the buffer directly instead of
    // calling has, which would lock it again.
    fRecvCv.wait_for(bl, kPollStep, [&] { return !r.EthVarnObj_ReadBuff.empty(); });
}

// S is replaced just on success and holds the raw info text, in the form that ParseInfo takes.
bool TEthVarnCliObj::CmdGetInfo(AnsiString& S) {
    AnsiString back;
    if (!SndAndRcv(VarnelInstInfo, AnsiString(), back, -1, true)) return false;
    S = back;
    return true;
}

bool TEthVarnCliObj::CmdGetFactoryInfo(uint16_t& ProductID, uint16_t& Serial, uint32_t& FactoryData) {
    AnsiString b;
    if (!SndAndRcv(VarnelInstFactoryInfo, AnsiString(), b, -1, true)) return false;
    // The three values need 8 bytes; extra ones are ignored, and on false the outputs stay
    // untouched.
    if (b.size() <= 7) return false;
    // The cast to uint8_t comes first because char may be signed: 0xF0 would otherwise spread its
    // sign over the higher bytes. Values are high byte first, so 0x01 0x02 gives 258.
    auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[i])); };
    ProductID = static_cast<uint16_t>(at(0) << 8 | at(1));
    Serial = static_cast<uint16_t>(at(2) << 8 | at(3));
    FactoryData = at(4) << 24 | at(5) << 16 | at(6) << 8 | at(7);
    return true;
}

// ---------------------------------------------------------------- receiving

bool TEthVarnCliObj::DoDataReciveBuff_e(AnsiString& Err) {
    std::unique_lock ex(csVarnCliSock, std::try_to_lock);
    if (!ex.owns_lock()) return true;  // an exchange is consuming the bytes itself
    TModulRec* r = rec();
    if (!r) return true;
    AnsiString bytes;
    {
        std::lock_guard bl(r->BufLock);
        // csVarnCliSock stays held from here through DoDataRecive_e, so two callers cannot add
        // their chunks in the wrong order.
        bytes.swap(r->EthVarnObj_ReadBuff);
    }
    return DoDataRecive_e(Err, bytes);
}

bool TEthVarnCliObj::DoDataRecive_e(AnsiString& Err, const AnsiString& newData) {
    if (newData.empty()) return true;
    std::lock_guard ex(csVarnCliSock);
    if (fPassDepth > 0) {
        // Called from a receiver inside a pass on this thread: the running pass takes them.
        fBufferX += newData;
        return true;
    }
    AnsiString text;
    try {
        // Cleared before the append, so the remains of the old connection go and the new bytes
        // stay.
        if (fNewConnection.exchange(false)) fBufferX.clear();
        fBufferX += newData;
        if (fBufferX.size() > BufferLimit) fBufferX.erase(0, fBufferX.size() - BufferKeep);
    } catch (const std::exception& e) {
        text = AnsiString("e1:") + e.what();
    }
    if (text.empty()) {
        // A nested call sees this count and just appends. It is lowered after the catch, so an
        // exception caught there cannot leave it raised and block later passes.
        ++fPassDepth;
        try {
            receivePass(text);
        } catch (const std::exception& e) {
            note(text, AnsiString("e2:") + e.what());
        }
        --fPassDepth;
    }
    if (text.empty()) return true;
    chain(Err, "DoDataRecive", text);
    return false;
}

// Cuts and dispatches the frames of fBufferX from its start, then removes what was consumed in
// one step. A frame that fails its check, comes from 0xFF or lacks its terminator is reported and
// skipped, so that it cannot hold up the frames behind it. A sound frame is checked and decoded
// in one walk over its bytes, and the receivers are taken once for the whole pass.
bool TEthVarnCliObj::receivePass(AnsiString& text) {
    using uVarnel97::TVarnelCut;
    const TAutoTxTargets targets = autoTxTargets();
    TVarnelFormat97 f;
    size_t pos = 0;
    int handled = 0;
    // Bounds the work of one pass; frames beyond the limit stay in fBufferX for a later one.
    // Damaged frames that end with CR count too.
    while (handled < MaxFramesPerPass && pos < fBufferX.size()) {
        // Re-read every round: a receiver may have appended to the buffer.
        const std::string_view buf(fBufferX);
        size_t len = 0;
        bool sound = false;
        const TVarnelCut c = uVarnel97::VarnelCutDecodeAt(buf, pos, len, f, sound);
        if (c == TVarnelCut::Frame) {
            ++handled;
            if (sound) {
                pos += len;
                // Unsolicited frames are the bulk of what a device sends on its own.
                if (isAutoTx(f.INST_ACK) && f.ADR != VarnelAdrRefused) {
                    AnsiString e;
                    if (!autoTx(e, f, targets)) note(text, " DoPacketReceive:e2" + e);
                } else {
                    // An unsolicited frame from 0xFF also comes here, so that dispatch reports the
                    // refused address.
                    dispatch(text, f, targets);
                }
                // buf must not be used after a receiver has run: growth of fBufferX may have moved
                // its bytes, and the next round makes a new view.
                continue;
            }
            const std::string_view frame = buf.substr(pos, len);
            AnsiString e;
            const uint16_t code = Check(e, frame);
            if (code != 0) {
                // Its length may be garbled too: look for the next frame from the byte after
                // its start instead of trusting NUM and swallowing the frame behind it.
                note(text, "incorrect packet, errorcode:" + AnIntToStr(code) + e);
                ++pos;
                continue;
            }
            // The checksum held, so the length can be relied on and the whole frame is skipped. An
            // 8-byte frame gets here: it is long enough for Check but not for Decode.
            pos += len;
            Decode(e, frame, f);  // too short to carry its fields
            note(text, e);
            continue;
        }
        if (c == TVarnelCut::BadEnd) {
            note(text, "1|" + dump(buf.substr(pos)) + "|");
            // Moves on by one byte, since a wrong NUM may have put the end in the wrong place and
            // a good frame may begin inside.
            ++pos;
            continue;
        }
        // No frame starts here: look for a complete one behind; what cannot begin a frame is
        // dropped, an incomplete frame start is kept for the next pass.
        size_t keep = c == TVarnelCut::Incomplete ? pos : AnsiString::npos;
        size_t found = AnsiString::npos;
        for (size_t q = buf.find('*', pos + 1); q != AnsiString::npos; q = buf.find('*', q + 1)) {
            const TVarnelCut c2 = uVarnel97::VarnelCutAt(buf, q, len);
            if (c2 == TVarnelCut::Frame) {
                found = q;
                break;
            }
            if (c2 == TVarnelCut::BadEnd)
                note(text, "2|" + dump(buf.substr(q)) + "|");
            else if (c2 == TVarnelCut::Incomplete && keep == AnsiString::npos)
                keep = q;
        }
        if (found == AnsiString::npos) {
            // With "xx" before an unfinished frame, pos becomes 2: the two bytes are erased below
            // and the frame start waits for its remaining bytes.
            pos = keep == AnsiString::npos ? buf.size() : keep;
            break;
        }
        // A complete frame wins over an unfinished start before it. A garbled NUM could otherwise
        // keep the pass waiting for bytes that never come.
        pos = found;
    }
    fBufferX.erase(0, pos);
    return text.empty();
}

TEthVarnCliObj::TAutoTxTargets TEthVarnCliObj::autoTxTargets() const {
    // The copies share ownership, so the receivers stay alive for the whole pass even if
    // SetAutoTxTargets replaces them meanwhile.
    std::lock_guard lk(fTargetsMx);
    return {fDriver, fEventObj, fDriverKind};
}

// Dispatches a frame whose check passed; texts are built only for a failure.
void TEthVarnCliObj::dispatch(AnsiString& text, const TVarnelFormat97& f, const TAutoTxTargets& t) {
    if (f.ADR == VarnelAdrRefused) {
        note(text, "RCV packet ADR=$FF !");
        return;
    }
    AnsiString e;
    packetReceive(e, f, t);
    if (!e.empty()) note(text, e);
}

bool TEthVarnCliObj::packetReceive(AnsiString& Err, const TVarnelFormat97& S97, const TAutoTxTargets& t) {
    AnsiString inner;
    bool ok = true;
    try {
        // Codes 0 to 5 are replies and 12 to 15 unsolicited; any other code is ignored and counts
        // as handled.
        if (S97.INST_ACK < 6) {
            if (!PacketReceiveReply_e(inner, S97)) {
                chain(Err, "DoPacketReceive", "e1" + inner);
                ok = false;
            }
        } else if (isAutoTx(S97.INST_ACK)) {
            if (!autoTx(inner, S97, t)) {
                chain(Err, "DoPacketReceive", "e2" + inner);
                ok = false;
            }
        }
    } catch (const std::exception& e) {
        chain(Err, "DoPacketReceive", AnsiString("Exc:") + e.what());
        ok = false;
    }
    return ok;
}

bool TEthVarnCliObj::DoPacketReceive_e(AnsiString& Err, const TVarnelFormat97& S97) {
    // Takes the current receivers for this one frame. The refused address 0xFF is tested in
    // dispatch, not on this path.
    return packetReceive(Err, S97, autoTxTargets());
}

bool TEthVarnCliObj::PacketReceiveReply_e(AnsiString& Err, const TVarnelFormat97& S97) {
    try {
        // The callback and the request are copied out under csSIGs and used after it is released,
        // so a callback may start a new request, which needs that lock for its own slot.
        TCallBackDataRcv cb;
        TVarnelFormat97 sent;
        bool deliver = false;
        {
            std::lock_guard lk(csSIGs);
            TVarnelStackItemSIG& slot = fSIGs[S97.SIG];
            // A synchronous exchange has matched its own reply; a reply whose slot is free or
            // past its timeout answers a request that is no longer waiting and is dropped.
            if (!slot.Free && !slot.Sync) {
                if (GetTickCount64() <= slot.TimeOut) {
                    slot.S97_result = S97;
                    cb = slot.CallBackDataRcv;
                    sent = slot.S97_send;
                    deliver = true;
                }
                // Freed whether the reply came in time or not, so a second reply with the same SIG
                // is dropped and the callback runs at most once per request.
                slot.Free = true;
                slot.CallBackDataRcv = nullptr;
            }
        }
        if (deliver && cb) cb(sent, S97);
        return true;
    } catch (const std::exception& e) {
        chain(Err, "PacketReceiveReply", e.what());
        return false;
    }
}

bool TEthVarnCliObj::PacketReceiveAutoTx_e(AnsiString& Err, const TVarnelFormat97& S97) {
    return autoTx(Err, S97, autoTxTargets());
}

// Picks one receiver by code and kind of driver. Input changes go to the driver. Counts go to a
// Sorel6 driver itself, otherwise to the event object. Barcodes go to the event object for a Pivex
// driver. The event object is used just while a driver is set.
bool TEthVarnCliObj::autoTx(AnsiString& Err, const TVarnelFormat97& S97, const TAutoTxTargets& t) {
    IVarnelAutoTxSink* to = nullptr;
    const char* label = "";
    switch (S97.INST_ACK) {
        case VarnelAckInputs:
            to = t.driver.get();
            label = "e1:";
            break;
        case VarnelAckCount:
            to = t.kind == TVarnelDriverKind::Sorel6 ? t.driver.get() : (t.driver ? t.eventObj.get() : nullptr);
            label = "e3:";
            break;
        case VarnelAckBarCode:
            if (t.kind == TVarnelDriverKind::Pivex && t.driver) to = t.eventObj.get();
            label = "e2:";
            break;
        default:
            break;
    }
    // With no receiver the frame counts as handled and nothing is reported.
    if (!to) return true;
    AnsiString e;
    try {
        if (to->AutoTxReceived_e(e, S97)) return true;
        // A receiver may refuse without a reason; an input frame then gives "
        // PacketReceiveAutoTx:e1:false".
        if (e.empty()) e = "false";
    } catch (const std::exception& x) {
        e = x.what();
    }
    chain(Err, "PacketReceiveAutoTx", label + e);
    return false;
}

AnsiString TEthVarnCliObj::BufferX() const {
    // Waits for a running exchange or pass on another thread to end, which can take that
    // exchange's whole timeout.
    std::lock_guard ex(csVarnCliSock);
    return fBufferX;
}

// ---------------------------------------------------------------- creation

void EthVarnObj_Create(int Ndx, AnsiString& Err) {
    try {
        if (!TvkNdxOk(Ndx)) throw std::out_of_range("Ndx");
        TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
        std::shared_ptr<TEthVarnCliObj> obj;
        {
            std::lock_guard lk(r.Lock);
            // An existing object is kept and CreateSocket gives it a new socket, so pointers held
            // elsewhere stay valid.
            if (!r.EthVarnObj) r.EthVarnObj = std::make_shared<TEthVarnCliObj>();
            obj = r.EthVarnObj;
        }
        if (obj->CreateSocket(Ndx)) {
            // Unlike the routines above, this one sets Err outright: empty on success, and one
            // fixed text for every kind of failure.
            Err.clear();
            return;
        }
    } catch (...) {
    }
    Err = AnU8("Chyba při CreateSocket");
}
