#pragma once
// The Varnel client of one workplace: the non-blocking TCP connection to its device (or to the
// serial-to-Ethernet converter in front of it), the reassembly of received frames, and the 256
// request slots indexed by the request signal SIG.
//
// Threads and locks:
// - The socket events (connect, read, disconnect, error) run on the device thread that serves
//   the workplace (its reactor, TvkReactorOf). They only write the workplace record
//   (aTvkCore[CS_HwNo], when that index is valid): flags, error texts, and the received bytes
//   appended to EthVarnObj_ReadBuff under BufLock. They never take csVarnCliSock. An exchange on
//   the device thread itself runs the reactor while it waits; on any other thread it waits for
//   the device thread to deliver the bytes.
// - csVarnCliSock serialises everything that consumes received bytes: synchronous exchanges
//   (SndRcv_e holds it from before its send until after its final receive pass) and receive
//   passes (fBufferX). A thread that takes EthVarnObj_ReadBuff does so while holding it, so bytes
//   reach fBufferX in the order they arrived. Lock order: csVarnCliSock, then BufLock or csSIGs.
// - csSIGs guards the request slots and fLastSig. Callbacks of replies and the receivers of
//   unsolicited frames are called without csSIGs, on the thread of the receive pass.
// - Create the object and its socket on the main thread; opening, requests, sends and
//   VarnCliSockDeactivate work from any thread.
//
// Error chain: the routines ending in _e append a blank, their label, a colon and their text to
// the caller's Err only when they have one; an empty Err means success.
#include "collector/devices/uVarnel97.h"
#include "platform/DateTime.h"
#include "platform/SocketReactor.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct TModulRec;

enum TVarnelResultStatus { srsNotDefined, srsOK, srsTimeout, srsPacketError, srsBadAck, srsCommError, srsParseError };

enum TSocketStat { ssCreating, ssDisconnected, ssConnecting, ssConnected, ssDisconnecting, ssDestroying, ssDestroyed, ssFail };

// Reply of a request sent without waiting: the request as sent and its reply.
using TCallBackDataRcv = std::function<void(const TVarnelFormat97& Snd, const TVarnelFormat97& Rcv)>;

// One request slot; the index is the SIG.
struct TVarnelStackItemSIG {
    bool Free = true;
    uint8_t INST = 0;
    TDateTime Time = 0;
    uint64_t TimeOut = 0;  // tick (GetTickCount64) after which the slot may be reused
    bool Sync = false;     // a synchronous exchange matches its reply itself
    TVarnelFormat97 S97_result;
    TCallBackDataRcv CallBackDataRcv;
    TVarnelFormat97 S97_send;
};

// Receiver of unsolicited frames (acknowledgement 13 to 15) of one workplace. The workplace's
// driver and its event object implement it and are registered with SetAutoTxTargets when the
// device has been identified. Called on the thread of the receive pass (the device thread or a
// thread inside a synchronous exchange). Returns false and appends a text to Err on failure.
class IVarnelAutoTxSink {
public:
    virtual ~IVarnelAutoTxSink() = default;
    virtual bool AutoTxReceived_e(AnsiString& Err, const TVarnelFormat97& S97) = 0;
};

// How the unsolicited frames of a workplace are routed:
//   Pivex  (Pivex module, Tarvex terminal): 13 input states -> driver (it parses the bit-packed
//          states and compares them with its cache); 14 barcode count and 15 barcode text ->
//          event object, only when a driver is registered as well.
//   Sorel6 (Sorel6, Ulvar module): 13 input byte and 14 measurement -> driver; 15 is ignored.
// 12 and the codes 6 to 11 and above 15 are ignored.
enum class TVarnelDriverKind { Pivex, Sorel6 };

class TEthVarnCliObj {
public:
    static constexpr int SigCount = 256;
    static constexpr int DefaultTimeoutMs = 1000;
    static constexpr size_t BufferLimit = 131072;
    static constexpr size_t BufferKeep = 86016;
    // The received bytes waiting for a device that is not identified yet.
    static constexpr size_t IdentBufferLimit = 16384;
    static constexpr size_t IdentBufferKeep = 4096;
    static constexpr int MaxFramesPerPass = 1000;

    TEthVarnCliObj();
    ~TEthVarnCliObj();
    TEthVarnCliObj(const TEthVarnCliObj&) = delete;
    TEthVarnCliObj& operator=(const TEthVarnCliObj&) = delete;

    // ---- socket (main thread unless noted; the connect runs on the device thread) ----
    bool CreateSocket(int Ndx);
    // Starts a non-blocking connect; Result is empty when started, else " " and the reason.
    void ConnectSocketStart(const AnsiString& Adr, uint16_t Port, AnsiString& Result);
    // Closes the socket and waits up to `wait` steps of 1 ms for it to be closed.
    void CloseSocketTest(int wait, AnsiString& Result);
    bool DestroySocket();
    // Any thread: deactivates the socket (an open connection then reports its disconnect).
    bool VarnCliSockDeactivate();
    TSocketStat SocketStat() const;
    // Connect timeout of the socket (ms; 0 or less: the default).
    void SetConnectTimeout(int ms);

    // Any thread: sends raw bytes; "not ObjConn", "not Assigned", "not Socket", "not SockConn",
    // "not Len<n>x<len>", "e:..." under the label "SockSend" (also kept in EthVarnObj_OnSendExc).
    bool SocketSend_e(AnsiString& Err, const AnsiString& data);

    void SetADR(uint8_t Value) { fADR.store(Value); }
    uint8_t ADR() const { return fADR.load(); }
    void SetDefaultTimeout(int TimeOut) { fDefaultTimeout.store(TimeOut); }
    int DefaultTimeout() const { return fDefaultTimeout.load(); }
    // Resets the request table: default timeout 1000 ms, address ADR, every slot free.
    void constructor_TVarnelStackDevice_Create(uint8_t ADR);

    // Receivers of unsolicited frames (either may be null); replaced at every identification.
    void SetAutoTxTargets(std::shared_ptr<IVarnelAutoTxSink> Driver, TVarnelDriverKind Kind,
                          std::shared_ptr<IVarnelAutoTxSink> EventObj);

    // ---- requests (any thread) ----
    // A negative TimeOut means DefaultTimeout(). True when the request succeeded and, when
    // waiting, the reply's acknowledgement is 0. ACK and DATAback receive the reply's
    // acknowledgement and DATA whenever a reply came. A failure with an error text writes one
    // error-log line: workplace name, the text, "|", the request DATA, "|"; a timeout writes none.
    bool SndAndRcv(uint8_t INST, int TimeOut, bool wait, TCallBackDataRcv CallBack = {});
    bool SndAndRcv(uint8_t INST, const AnsiString& DATA, int TimeOut, bool wait, TCallBackDataRcv CallBack = {});
    bool SndAndRcv(uint8_t INST, const AnsiString& DATA, AnsiString& DATAback, int TimeOut, bool wait,
                   TCallBackDataRcv CallBack = {});
    bool SndAndRcv(uint8_t INST, const AnsiString& DATA, AnsiString& DATAback, int& ACK, int TimeOut, bool wait,
                   TCallBackDataRcv CallBack = {});
    bool SndAndRcvEx_e(AnsiString& Err, uint8_t Inst, const AnsiString& Data, TVarnelFormat97& VarnelBack,
                       int TimeOut, bool wait, TCallBackDataRcv CallBack = {});
    bool Send_e(AnsiString& Err, uint8_t ADR, uint8_t SIG, uint8_t INST, const AnsiString& DATA);
    // The synchronous exchange: sends, then waits until the reply (matched by SIG and address) or
    // the timeout; T receives the reply frame. True when a reply was found.
    bool SndRcv_e(AnsiString& Err, uint8_t ADR, uint8_t SIG, uint8_t INST, const AnsiString& DATA, AnsiString& T,
                  int Timeout);
    // Takes a slot for a request; -1 and " GetFreeSig:SIG stack overload" when none is free.
    // A slot taken with Sync is matched by its exchange and never by a receive pass.
    int GetFreeSig_e(AnsiString& Err, uint8_t INST, int timeout, TCallBackDataRcv CallBack = {}, bool Sync = false);
    void FreeSig(uint8_t SIG);
    bool CmdGetInfo(AnsiString& S);
    bool CmdGetFactoryInfo(uint16_t& ProductID, uint16_t& Serial, uint32_t& FactoryData);

    void ClearLastResultStatus();
    void SetLastResultStatus(TVarnelResultStatus Status) { fLastResultStatus.store(Status); }
    void SetLastResultAck(int32_t Ack) { fLastResultAck.store(Ack); }
    TVarnelResultStatus LastResultStatus() const { return fLastResultStatus.load(); }
    int32_t LastResultAck() const { return fLastResultAck.load(); }

    // ---- receiving ----
    // One receive pass over newData appended to the reassembly buffer.
    bool DoDataRecive_e(AnsiString& Err, const AnsiString& newData);
    // The device thread's form: takes the workplace's received bytes and runs a pass over them.
    // While a synchronous exchange runs on another thread it does nothing (the bytes stay for
    // the exchange) and returns true.
    bool DoDataReciveBuff_e(AnsiString& Err);
    bool DoPacketReceive_e(AnsiString& Err, const TVarnelFormat97& S97);
    bool PacketReceiveReply_e(AnsiString& Err, const TVarnelFormat97& S97);
    bool PacketReceiveAutoTx_e(AnsiString& Err, const TVarnelFormat97& S97);

    // ---- socket events (the device thread that runs the socket's reactor) ----
    void VarnCliSockConnect();
    void VarnCliSockDisconnect();
    void VarnCliSockRead(std::string&& bytes);
    void VarnCliSockError(int ErrorCode);

    // State read by tests and status lines.
    AnsiString BufferX() const;
    bool SigFree(uint8_t SIG) const;

    std::atomic<int32_t> CS_HwNo{-1};
    std::atomic<bool> VarnCliSock_Connected{false};
    std::atomic<int32_t> VarnCliSock_ConDiscGo{0};
    std::atomic<double> VarnCliSock_ConDiscTout{0.0};
    std::atomic<int32_t> VarnCliSock_ConDiscRes{0};
    std::atomic<int32_t> VarnCliSock_ConDiscCnt{0};
    std::atomic<bool> VarnCliSock_OnDisconnect{false};
    std::atomic<bool> VarnCliSock_OnSockError{false};

private:
    TModulRec* rec() const;
    std::shared_ptr<plat::ClientSocket> sock() const;
    // Up to one polling step, until received bytes wait in the workplace's buffer.
    void waitForBytes(TModulRec& r);
    // The receivers of unsolicited frames, as one pass uses them.
    struct TAutoTxTargets {
        std::shared_ptr<IVarnelAutoTxSink> driver;
        std::shared_ptr<IVarnelAutoTxSink> eventObj;
        TVarnelDriverKind kind = TVarnelDriverKind::Pivex;
    };
    TAutoTxTargets autoTxTargets() const;
    bool receivePass(AnsiString& text);
    void dispatch(AnsiString& text, const TVarnelFormat97& f, const TAutoTxTargets& t);
    bool packetReceive(AnsiString& Err, const TVarnelFormat97& S97, const TAutoTxTargets& t);
    bool autoTx(AnsiString& Err, const TVarnelFormat97& S97, const TAutoTxTargets& t);

    AnsiString fBufferX;  // csVarnCliSock
    int fPassDepth = 0;   // csVarnCliSock: a pass re-entered from a receiver only appends
    std::atomic<bool> fNewConnection{false};
    mutable std::mutex csSIGs;
    std::atomic<TVarnelResultStatus> fLastResultStatus{srsNotDefined};
    std::atomic<int32_t> fLastResultAck{-1};
    std::atomic<int32_t> fDefaultTimeout{DefaultTimeoutMs};
    uint8_t fLastSig = 0;  // csSIGs
    std::atomic<uint8_t> fADR{VarnelAdrAny};
    mutable std::recursive_mutex csVarnCliSock;
    std::atomic<TSocketStat> fSocketStat{ssCreating};
    std::array<TVarnelStackItemSIG, SigCount> fSIGs;  // csSIGs
    mutable std::mutex fSockMx;                       // guards the pointer VarnCliSock
    std::shared_ptr<plat::ClientSocket> VarnCliSock;
    int fConnectTimeoutMs = 0;
    // Wakes a waiting exchange when the read event has appended bytes.
    std::condition_variable fRecvCv;
    mutable std::mutex fTargetsMx;
    std::shared_ptr<IVarnelAutoTxSink> fDriver;
    std::shared_ptr<IVarnelAutoTxSink> fEventObj;
    TVarnelDriverKind fDriverKind = TVarnelDriverKind::Pivex;
};

// Creates the workplace's client when it has none (emptying its reassembly buffer) and its
// socket. Err is emptied on success, "Chyba při CreateSocket" otherwise. Main thread.
void EthVarnObj_Create(int Ndx, AnsiString& Err);
