/*
 * Keeps one socket per workplace running, for barcode readers and XML-API peers alike, one
 * workplace index per call. Socket events arrive as flags on the socket object; one routine turns
 * them into screen lines, a minute routine creates, connects or cycles the socket, and a poll
 * routine carries on a connect or close that is still unfinished. They share their state through
 * that object, above all ConnectOK, ConDiscGo and ConOffOnMin. For connect and close, an empty
 * result text means success. The class at the end lets the timer reach all this through a
 * replaceable pointer.
 */
#include "collector/engine/uCoreExtSock.h"

#include "collector/devices/uCoreModul.h"
#include "collector/devices/uExtBarXapi.h"
#include "collector/engine/uCoreApp.h"
#include "collector/engine/uCoreEval.h"
#include "collector/engine/uCoreExtApi.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreWorkInPlace.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"

#include <exception>
#include <memory>

namespace {

constexpr int32_t clPaleGreen = 0xC0DCC0;

// "Pracoviště "<name>", IP adresa <address>"
AnsiString placeText(const TModulRec& r) {
    return AnU8("Pracoviště \"") + r.ModulName + "\", IP adresa " + r.ExtBarXapiAdr;
}

// ConMode 0 picks the reader's text and 2 the peer's; any other value, 1 included, picks the
// third, which the callers use to report a wrong mode.
AnsiString byConMode(int32_t conMode, const char* reader, const char* peer, const char* other) {
    return AnU8(conMode == 0 ? reader : conMode == 2 ? peer : other);
}

void modulMsg(int ndx, uint16_t kind, const AnsiString& text) {
    ModulMsgToLogFile(ndx, kind, text);
    ModulMsgToDbLog(ndx, kind, text);
}

// Runs a procedure's body; an exception becomes a message of kind 7 with the procedure's name.
template <typename F>
void guarded(const char* name, F body) {
    try {
        body();
    } catch (const std::exception& e) {
        // The index is -1 because guarded does not know which workplace the body was handling; the
        // procedure's name is what tells the place.
        modulMsg(-1, 7, AnsiString(name) + " " + e.what());
    } catch (...) {
        modulMsg(-1, 7, AnsiString(name) + " ?");
    }
}

// Starts a connect and also polls one already under way: ExtSockSttTestProc calls it again while
// ConDiscGo is 1. Address and port are read from the workplace's record on each call.
void connectNow(TExtBarXapiObj& o, const TModulRec& r, AnsiString& res, AnsiString& info) {
    o.ConnectSocketTest(r.ExtBarXapiAdr, r.ExtBarXapiPort, res, info, 1);
}

}  // namespace

// A workplace without a socket object reads as 0, the same as an idle socket.
int32_t ExtCliSockConDiscGo(int ndx) {
    const auto o = ExtBarXapiObjOf(ndx);
    return o ? o->ExtCliSock_ConDiscGo.load() : 0;
}

// Handles the collected flags in the order connect, disconnect, read error. ConnectOK holds the
// state last reported, so a flag that changes nothing gives no line: a disconnect before any
// reported connect stays silent.
void ExtSockEventProc(int ndx) {
    guarded("ExtSockEventProc", [ndx] {
        if (!TvkNdxOk(ndx)) return;
        TModulRec& r = aTvkCore[static_cast<size_t>(ndx)];
        const auto o = ExtBarXapiObjOf(ndx);
        if (!o) {
            AddLiToScrDT(placeText(r) + AnU8(" - !!! pozor - volání neexistujícího objektu ExtBarXapiObj v ExtSockEventProc"),
                         clScrRed, false);
            modulMsg(ndx, 6, "");
            return;
        }
        if (o->ExtCliSock_OnConnect && !o->ExtCliSock_ConnectOK) {
            o->ExtCliSock_ConnectOK = true;
            AddLiToScrDT(placeText(r) + byConMode(r.ConMode, " - externí čtečka čárových kódů připojena",
                                                  " - pro příjem dat přes XML API připojeno",
                                                  " - !!! pozor - chybný stav ConMode-1"),
                         clScrGreen, false);
        }
        // Tested after the connect, so when both flags are up in one call the screen shows
        // connected and then interrupted, and ConnectOK ends false.
        if (o->ExtCliSock_ConnectOK && o->ExtCliSock_OnDisconnect) {
            o->ExtCliSock_ConnectOK = false;
            AddLiToScrDT(placeText(r) + AnU8(" - přerušena komunikace ") +
                             byConMode(r.ConMode, "s externí čtečkou čárových kódů", "s přenosem dat přes XML API",
                                       " - !!! pozor - chybný stav ConMode-3"),
                         clScrRed, false);
        }
        if (o->ExtCliSock_OnReadError) {
            AddLiToScrDT(placeText(r) + AnU8(" - Chyba při čtení dat ") +
                             byConMode(r.ConMode, "z externí čtečkou čárových kódů",
                                       "v průběhu komunikace pomocí XML API", " - !!! pozor - chybný stav ConMode-4"),
                         clScrRed, false);
            modulMsg(ndx, 6, "");
            AnsiString err;
            // A failed close fills err and so skips DestroySocket; without a connection the socket
            // is destroyed straight away.
            if (o->ExtCliSock_Connected) {
                AnsiString res;
                o->CloseSocketTest(1, res);
                if (!res.empty()) err = AnU8("Chyba při CloseSocket ") + res;
            }
            if (err.empty() && !o->DestroySocket()) err = AnU8("Chyba při DestroySocket");
            if (!err.empty()) AddLiToScrDT(err + " ExtSockEventProc " + r.ModulName, clScrRed, false);
        }
        // Cleared last, after the branches above have looked at them; left set, a read error would
        // drop the socket again on the next call.
        o->ExtCliSock_OnDisconnect = false;
        o->ExtCliSock_OnReadError = false;
        o->ExtCliSock_OnConnect = false;
    });
}

// Takes at most one of three paths per call: no socket, a reported connection to a peer, or an
// idle unconnected socket. A connected reader matches none of them and is left alone.
void MinExtSockProc(int ndx) {
    guarded("MinExtSockProc", [ndx] {
        if (!TvkNdxOk(ndx)) return;
        TModulRec& r = aTvkCore[static_cast<size_t>(ndx)];
        const auto o = ExtBarXapiObjOf(ndx);
        if (!o) {
            AddLiToScrDT(placeText(r) + AnU8(" - !!! pozor - volání neexistujícího bjektu ExtBarXapiObj v MinExtSockProc"),
                         clScrRed, false);
            modulMsg(ndx, 6, "");
            return;
        }
        AnsiString res, info;
        if (!o->HasSocket()) {
            if (o->CreateSocket(ndx)) {
                connectNow(*o, r, res, info);
                if (!res.empty()) res = AnU8("Chyba 1 při ConnectSocket ") + res;
            } else {
                res = AnU8("Chyba při CreateSocket");
            }
            if (!res.empty()) AddLiToScrDT(res + " Min " + r.ModulName, clScrRed, false);
            // Ends here so that the connect just started is not judged by the branches below.
            return;
        }
        // A reader stays connected; only a peer's connection is cycled.
        if (o->ExtCliSock_ConnectOK && r.ConMode == 2) {
            o->CloseSocketTest(0, res);
            if (res.empty()) {
                r.ExtBarXapiObj_EventToTimer = false;
                // Marks this close as one to be followed by a connect. If the close is still
                // pending, the mark stays and ExtSockSttTestProc reconnects once it completes.
                o->ExtCliSock_ConOffOnMin = true;
                // The close usually completes at once; then the peer is connected again in the
                // same cycle, not a minute later.
                if (o->ExtCliSock_ConDiscGo == 0 && o->ExtCliSock_ConDiscRes == 2) {
                    // The close has finished: nothing is pending and the result is 2. The mark is
                    // taken back here, or a later polled close would be followed by a connect as
                    // well.
                    o->ExtCliSock_ConOffOnMin = false;
                    connectNow(*o, r, res, info);
                    if (!res.empty()) res = AnU8("Chyba 1 při ConnectSocket ") + res + " " + info;
                }
            } else {
                res = AnU8("Chyba 1 při CloseSocket ") + res;
            }
            if (!res.empty()) AddLiToScr(res + " Min " + r.ModulName, clScrRed, false);
            return;
        }
        // ConDiscGo must be 0 so that no second connect starts over an operation that
        // ExtSockSttTestProc is still polling.
        if (!o->ExtCliSock_Connected && o->ExtCliSock_ConDiscGo == 0) {
            connectNow(*o, r, res, info);
            if (!res.empty()) AddLiToScr(AnU8("Chyba 1 při ConnectSocket ") + res + " " + info + " Min " + r.ModulName,
                                         clScrRed, false);
        }
    });
}

// Does nothing while ConDiscGo is 0. A slow cycle runs like this: MinExtSockProc closes a peer and
// ConDiscGo stays 2; calls here poll the close until ConDiscRes is 2, then the ConOffOnMin mark is
// cleared and the connect starts, polled in turn while ConDiscGo is 1.
void ExtSockSttTestProc(int ndx) {
    if (!TvkNdxOk(ndx)) return;
    TModulRec& r = aTvkCore[static_cast<size_t>(ndx)];
    const auto o = ExtBarXapiObjOf(ndx);
    if (!o) return;
    AnsiString res, info;
    const int32_t go = o->ExtCliSock_ConDiscGo;
    if (go == 1) {
        connectNow(*o, r, res, info);
        if (!res.empty())
            AddLiToScrDT(AnU8("Chyba 3 při ConnectSocket ") + res + " " + info + " Test " + r.ModulName, clScrRed, false);
    } else if (go == 2) {
        o->CloseSocketTest(1, res);
        if (!res.empty()) {
            AddLiToScrDT(AnU8("Chyba 3 při CloseSocket ") + res + " " + info + " Test " + r.ModulName, clScrRed, false);
            // ConOffOnMin is left as it was, so a later poll that completes the close can still
            // reconnect.
            return;
        }
        // Without the mark the close did not come from the minute cycle, and no connect follows it
        // here.
        if (o->ExtCliSock_ConDiscRes == 2 && o->ExtCliSock_ConOffOnMin) {
            o->ExtCliSock_ConOffOnMin = false;
            connectNow(*o, r, res, info);
            if (!res.empty())
                AddLiToScrDT(AnU8("Chyba 4 při ConnectSocket ") + res + " " + info + " Test " + r.ModulName, clScrRed,
                             false);
        }
    }
}

// Only a failed creation is returned. A failed connect goes to the screen and still counts as
// success, since MinExtSockProc tries again. ndx must be a valid workplace, as aTvkCore is indexed
// here without a check.
AnsiString ExtBarCliObjCreateAndConnect(int ndx) {
    AnsiString err;
    ExtBarCliObj_Create(ndx, err);
    if (!err.empty()) return err;
    // The first connect starts at once; the minute cycle only repeats it.
    if (const auto o = ExtBarXapiObjOf(ndx)) {
        AnsiString res, info;
        connectNow(*o, aTvkCore[static_cast<size_t>(ndx)], res, info);
        if (!res.empty()) AddLiToScrDT(AnU8("Chyba 1 při ConnectSocket ") + res + " " + info + " " +
                                           aTvkCore[static_cast<size_t>(ndx)].ModulName,
                                       clScrRed, false);
    }
    return "";
}

// The order is close, destroy, then free the object; a failed close or destroy returns before the
// object is freed. A workplace without an object counts as released.
AnsiString ExtBarXapiRelease(int ndx) {
    const auto o = ExtBarXapiObjOf(ndx);
    if (!o) return "";
    try {
        if (o->ExtCliSock_Connected) {
            AnsiString res;
            o->CloseSocketTest(500, res);
            if (!res.empty()) return AnU8("Chyba při CloseSocket ") + res;
        }
        if (o->HasSocket() && !o->DestroySocket()) return AnU8("Chyba při DestroySocket");
        AnsiString err;
        ExtBarXapiObj_Free(ndx, err);
        return err.empty() ? AnsiString() : AnU8("Chyba při FreeSocket ") + err;
    } catch (const std::exception& e) {
        return AnU8("Chyba při FreeSocket ") + e.what();
    }
}

// The leading :: is needed in these forwards: without it the name would find the member itself and
// recurse without end.
void ICoreExtSockWork::ExtSockEventProc(int ndx) { ::ExtSockEventProc(ndx); }
void ICoreExtSockWork::MinExtSockProc(int ndx) { ::MinExtSockProc(ndx); }
void ICoreExtSockWork::ExtSockSttTestProc(int ndx) { ::ExtSockSttTestProc(ndx); }
int32_t ICoreExtSockWork::ExtCliSockConDiscGo(int ndx) { return ::ExtCliSockConDiscGo(ndx); }

int ICoreExtSockWork::SocketSend(int ndx, AnsiString& err, const AnsiString& text) {
    const auto o = ExtBarXapiObjOf(ndx);
    if (!o) {
        err = "not cli";
        return 2;
    }
    return o->SocketSend(err, text);
}

int32_t ICoreExtSockWork::SendTimCnt(int ndx) {
    const auto o = ExtBarXapiObjOf(ndx);
    return o ? o->ExtCliSock_SendTimCnt.load() : 0;
}

void ICoreExtSockWork::SetSendTimCnt(int ndx, int32_t value) {
    // Without a socket object the value is dropped, and SendTimCnt goes on reading 0.
    if (const auto o = ExtBarXapiObjOf(ndx)) o->ExtCliSock_SendTimCnt = value;
}

bool ICoreExtSockWork::EvalAndBarStrToLog(int ndx, int32_t sig, const AnsiString& code, int32_t count) {
    return ::EvalAndBarStrToLog(ndx, sig, code, count);
}

void ICoreExtSockWork::ExtTvkApiToLogFile(const AnsiString& tvkName, const AnsiString& line, AnsiString& answer) {
    ::ExtTvkApiToLogFile(tvkName, line, answer);
}

// The local static is built on the first call, so the pointer below can be initialised from it at
// start-up.
ICoreExtSockWork* CoreExtSockWorkDefault() {
    static ICoreExtSockWork real;
    return &real;
}

ICoreExtSockWork* CoreExtSockWork = CoreExtSockWorkDefault();
