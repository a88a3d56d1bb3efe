/*
 * Runs the TCP server through which supervising programs watch and steer the collector. Socket
 * events append received bytes to the buffer of their connection; a 300 ms timer then takes one
 * line from each, answers it, and carries out what its commands left in the global _Go flags. A
 * connection that names itself takes slot 1 or 2; state, commands and log lines are pushed to
 * these slots, the second's tick to every open connection. Sockets, connection table and slots
 * belong to the main thread: mail threads hand results back through a locked box, and log lines
 * from other threads are queued over.
 */
#include "udmCoreInspSrv.h"

#include "common/uXmlUtils.h"

#include "collector/engine/uCoreInspLink.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/uCoreUtil.h"
#include "collector/engine/udmMainTimer.h"
#include "collector/services/uSrvListen.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uSendMailRX.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/ThreadName.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

// Commands noted while a line is parsed and carried out later in the timer step. The values are
// written first and the _Go flag last; whoever takes the request clears the flag, and sets it
// again when the send has to be retried.
AnsiString Insp_Cmd_Snm_Name;
int32_t Insp_Cmd_Snm_Hndl = -1;
int32_t Insp_Cmd_Snm_Slot = 0;
uint32_t Insp_Cmd_Snm_Pro = 0;
bool Insp_Cmd_Snm_Go = false;
AnsiString Insp_Cmd_Svc_Str;
bool Insp_Cmd_Svc_Go = false;
int32_t Insp_Cmd_Eml_N = 0;
bool Insp_Cmd_Eml_Go = false;
bool Insp_ModeReport_Go = false;
bool Insp_SvcReport_Go = false;
// The configured listen addresses; when the settings lack the entry, the present value stays in
// force.
QString InspListenAdr;

// Set by the constructor and cleared by the destructor, so null means that no server module
// exists; TInspLink tests it before use.
TdmCoreInspSrv* dmCoreInspSrv = nullptr;

namespace {


constexpr std::string_view kCrLf = "\r\n";
// Bytes handed to a socket that has not sent them yet, beyond which report lines wait in
// LogMsgToCoreViewSendBuf (what a Windows socket would not have taken).
constexpr qint64 kSendWindow = 64 * 1024;
// A line without CR LF longer than this is dropped.
constexpr size_t kMaxLine = 300;

// Text from a client as it may stand in a log line: no control characters.
AnsiString blanked(std::string_view text) {
    AnsiString s(text);
    // The cast matters for accented letters: as a signed char the byte 0xE1 is -31, which is below
    // 32, and it would be blanked like a control character.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return s;
}

// ---- Result lines of the administrator e-mail threads ----
struct TMailBox {
    // Guards lines only; running is atomic and is read without the lock.
    std::mutex m;
    std::vector<std::pair<bool, AnsiString>> lines;  // (error, text)
    std::atomic<int> running{0};
};
TMailBox& mailBox() {
    // Never destroyed: a mail thread may still report while the program ends.
    static TMailBox* box = new TMailBox;
    return *box;
}

}  // namespace

// ---- The request line ----

AnsiString InspQueAnswer(std::string_view line, IInspQueHandler& handler) {
    // The line must begin with the que tag exactly; anything else gives an empty answer, which
    // afterRead takes as nothing to send.
    if (line.substr(0, 5) != "<que>") return {};
    AnsiString ans = "<answ>";
    std::vector<AnsiString> lines;
    TInspElementWalk walk(line, 5);
    while (walk.NextElement()) {
        const int tn = walk.Tag();
        const bool list = InspListTag(tn);
        lines.clear();
        // Fetched once per element and before its attributes, so that all lin values of one answer
        // come from the same state of the list.
        if (list) handler.ListLines(tn, lines);
        ans += " <";
        ans += walk.TagText();
        // The attributes asked for, in their order up to the first unknown one; a list tag is
        // answered with its lines in the places of the attributes and after them.
        for (size_t n = 0;; ++n) {
            const bool found = walk.NextAttr();
            int an = found ? walk.Attr() : 0;
            // Passing it on as iaLin would index lines[n] below without the size check, and on a
            // tag that is no list the vector is empty.
            if (an == iaLin) an = 0;  // only the server writes lin
            // With no attribute asked for and three list lines, n = 0, 1 and 2 each write one lin
            // attribute and n = 3 ends the loop. A tag that is no list ends at its first missing
            // or unknown attribute.
            if (an == 0) {
                if (!list || n >= lines.size()) break;
                an = iaLin;
            }
            const AnsiString v = an == iaLin ? lines[n] : handler.AttrValue(tn, an, AnsiString(walk.Value()));
            ans += ' ';
            ans += InspAttrName(an);
            ans += "=\"";
            ans += InspAttrEsc(v);
            ans += '"';
        }
        ans += " />";
    }
    ans += " </answ>";
    return ans;
}

// The second always takes two digits, so 7 becomes 07. The wri attribute is left out when the
// count is 0, so a client has to read its absence as no writes.
AnsiString InspTickLine(int sec, uint32_t wri) {
    AnsiString s = "<tick sec=\"";
    s += static_cast<char>('0' + (sec / 10) % 10);
    s += static_cast<char>('0' + sec % 10);
    s += '"';
    if (wri > 0) s += " wri=\"" + AnUIntToStr(wri) + "\"";
    s += " />";
    return s;
}

// The text is free log text and goes through EnCodeString before it stands between the quotes;
// color and tab are plain numbers.
AnsiString InspReportLine(std::string_view text, int32_t color, bool tab) {
    return "<report text=\"" + EnCodeString(text) + "\" color=\"" + AnIntToStr(color) + "\" tab=\"" +
           (tab ? "1" : "0") + "\" />";
}

// ---- The data module ----

struct TdmCoreInspSrv::Impl final : IInspQueHandler {
    explicit Impl(TdmCoreInspSrv& s) : self(s) {}

    // An entry can outlive its socket: sock goes null first, and dropIfDone removes the entry once
    // buf is empty as well.
    struct Conn {
        QTcpSocket* sock = nullptr;  // null once the connection is gone
        AnsiString addr;
        AnsiString buf;  // received, not yet parsed
    };

    TdmCoreInspSrv& self;
    int port = 8182;
    TSrvListenSet listen;
    std::map<int32_t, Conn> conns;  // by handle, in the order of their arrival
    // Handles count up and are not given out again while the module lives, so a handle left in a
    // slot or in a late socket event finds no entry instead of a stranger's connection.
    int32_t nextHandle = 1;
    // Set by the first data from any client and never reset; until then the timer step skips
    // parsing.
    bool received = false;
    // No real second equals -1, so the first timer step sends a tick at once.
    int lastSec = -1;
    // Both are emptied by flushBuffers in the timer step: errors go to the screen and the log
    // file, notices to the screen only.
    std::vector<AnsiString> errBuf, infoBuf;
    int32_t curHandle = -1;  // the connection whose line is being answered

    void err(const AnsiString& s) { errBuf.push_back(s); }
    // Refused connections: once in 10 s, with the number of the others (main thread).
    TSrvRefusalLog refusals{[this](const AnsiString& s) { err(s); }};
    void info(const AnsiString& s) { infoBuf.push_back(s); }

    Conn* conn(int32_t h) {
        auto it = conns.find(h);
        return it == conns.end() ? nullptr : &it->second;
    }
    bool connected(int32_t h) {
        Conn* c = conn(h);
        return c && c->sock && c->sock->state() == QAbstractSocket::ConnectedState;
    }
    // Slot 0 means unnamed. The loop does not stop at the first match, so a connection that took
    // both names counts as slot 2. ConnectOkOn is not consulted: a connection switched off still
    // keeps its name here.
    int slotOf(int32_t h) const {
        int s = 0;
        for (int i = 1; i <= 2; ++i)
            if (self.Slots[static_cast<size_t>(i)].SockHndl == h) s = i;
        return s;
    }
    bool unparsed(int32_t h) {
        Conn* c = conn(h);
        return c && !c->buf.empty();
    }
    // 0 sent; 1 not connected; 2 the send failed (why in e).
    int sendTo(int32_t h, const AnsiString& bytes, AnsiString& e) {
        if (!connected(h)) return 1;
        QTcpSocket* s = conn(h)->sock;
        // A result of 0 means that the socket took the bytes into its own buffer, not that the
        // client has received them.
        if (s->write(bytes.data(), static_cast<qint64>(bytes.size())) < 0) {
            e = An(s->errorString());
            return 2;
        }
        return 0;
    }
    // A connection that is gone and has nothing left to parse is forgotten.
    void dropIfDone(int32_t h) {
        // Callers must not use a Conn pointer of this handle afterwards, as the entry may have
        // been erased.
        Conn* c = conn(h);
        if (c && !c->sock && c->buf.empty()) conns.erase(h);
    }

    // ---- Listening ----

    void closeAll() {
        for (auto& [h, c] : conns) {
            if (!c.sock) continue;
            // The signals go first: abort emits disconnected, and onDisconnect would then erase
            // entries of conns while this loop walks it. The slots stay untouched; the next push
            // finds the handle gone and switches its slot off.
            c.sock->disconnect();
            c.sock->abort();
            c.sock->deleteLater();
            c.sock = nullptr;
        }
        conns.clear();
        listen.Close();
    }

    void open() {
        // Opening again drops the clients already connected, so changed addresses, port and limits
        // hold for everybody.
        closeAll();
        std::vector<AnsiString> rejected;
        listen.SetLimits(self.MaxConnections, self.MaxConnectionsPerAddress);
        listen.Open(
            port, InspListenAdr, "InspListenAdr", [this](QTcpServer* s) { onNewConnection(s); },
            [this](const QHostAddress& a, TSrvRefusal why) {
                refusals.Note(AnU8("Odmítnuto spojení z IP adresy ") + An(a.toString()) + SrvRefusalReason(why));
            },
            rejected);
        for (const AnsiString& entry : rejected) err("InspListenAdr : " + entry + AnU8(" není adresa"));
        // The port really in use is reported and passed on, as it need not be the one that was
        // set.
        const int actual = listen.Port();
        info(AnU8("Quillon naslouchá na TCP portu ") + AnIntToStr(actual) + AnU8(" - připojení kontrolních programů"));
        CoreInspektorSetPort(actual);
    }

    // ---- Socket events ----

    void onNewConnection(QTcpServer* srv) {
        // One signal can stand for several waiting connections, so all of them are taken before
        // returning.
        while (QTcpSocket* s = TSrvListenSet::Next(srv)) {
            const AnsiString addr = An(TSrvListenSet::PeerOf(*s).toString());
            const int32_t h = nextHandle++;
            Conn& c = conns[h];
            c.sock = s;
            c.addr = addr;
            info(AnU8("Potvrzení spojení s klientem z IP adresy ") + addr + " handle : " + AnIntToStr(h));
            info(AnU8("Připojil se klient z IP adresy ") + addr + " handle : " + AnIntToStr(h));
            NextInspCountTime = Now();
            // The handlers capture the handle, not the Conn, and look it up at each event. With
            // the socket as context object, Qt drops the connections when the socket is destroyed.
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, h] { onRead(h); });
            QObject::connect(s, &QTcpSocket::disconnected, s, [this, h] { onDisconnect(h); });
            QObject::connect(s, &QTcpSocket::errorOccurred, s,
                             [this, h](QAbstractSocket::SocketError e) { onError(h, e); });
        }
    }

    void onRead(int32_t h) {
        received = true;
        Conn* c = conn(h);
        if (!c || !c->sock) return;
        const QByteArray b = c->sock->readAll();
        c->buf.append(b.constData(), static_cast<size_t>(b.size()));
        if (c->buf.size() <= TdmCoreInspSrv::kClientHeldMax) return;
        // Lines are answered one per step: a client that sends faster than that is cut off
        // before it can take the collector's memory.
        err(AnU8("Klient ") + self.SockHandleToName(h) + " " + c->addr + AnU8(" poslal příliš mnoho dat (") +
            AnIntToStr(static_cast<int64_t>(c->buf.size())) + AnU8(" B), spojení ukončeno"));
        // Swapping with a fresh string gives the memory back, where clear could keep the capacity.
        // The buffer must be empty anyway, or dropIfDone would keep the entry.
        AnsiString().swap(c->buf);
        self.SockHandleOff(h);
        releaseSocket(*c);
        dropIfDone(h);
    }

    // This runs inside signal handlers of the very socket, so it is deleted later by the event
    // loop; deleting it here would return into a destroyed object. Signals are cut before abort so
    // that onDisconnect is not entered again.
    void releaseSocket(Conn& c) {
        c.sock->disconnect();
        c.sock->abort();
        c.sock->deleteLater();
        c.sock = nullptr;
    }

    void onDisconnect(int32_t h) {
        Conn* c = conn(h);
        if (!c || !c->sock) return;
        // What came before the close is still carried out now (a quit included), as far as it
        // can be without the connection; nothing of the client is kept afterwards.
        onRead(h);
        // Looked up again because onRead cuts off a client that sent too much and erases its
        // entry, which would leave c dangling.
        c = conn(h);
        if (!c || !c->sock) return;
        info(AnU8("Odpojil se ") + self.SockHandleToName(h) + (c->addr.empty() ? AnsiString("???") : c->addr));
        self.SockHandleOff(h);
        const int slot = slotOf(h);
        // Each afterRead removes one line before parsing it, so the loop ends even when every line
        // fails. Commands take effect, but their answers are lost, since sendTo finds the socket
        // no longer connected.
        while (c->buf.find(kCrLf) != AnsiString::npos) {
            const AnsiString r = afterRead(h);
            if (!r.empty()) err("InspSrvSckClientAfterRead " + AnIntToStr(slot) + " " + r);
        }
        // What remains has no CR LF and can never become a whole line; if it were kept, dropIfDone
        // would leave the entry behind.
        AnsiString().swap(c->buf);
        releaseSocket(*c);
        dropIfDone(h);
    }

    void onError(int32_t h, QAbstractSocket::SocketError e) {
        // The peer's close is reported as a disconnect.
        if (e == QAbstractSocket::RemoteHostClosedError) return;
        Conn* c = conn(h);
        if (!c) return;
        int code;
        // Three kinds of error are logged under fixed codes, the others under the number of Qt's
        // own enumeration.
        switch (e) {
            case QAbstractSocket::SocketTimeoutError: code = 10060; break;
            case QAbstractSocket::NetworkError: code = 10054; break;
            case QAbstractSocket::SocketResourceError: code = 10055; break;
            default: code = static_cast<int>(e); break;
        }
        err(AnU8("Chyba spojení s ") + self.SockHandleToName(h) + " " + c->addr + "ErrorCode : " + AnIntToStr(code));
        // Only the slot is switched off, which stops the pushes; the socket and its entry are left
        // to the disconnect handler.
        self.SockHandleOff(h);
    }

    // ---- One line of one connection ----

    AnsiString afterRead(int32_t h) {
        Conn* c = conn(h);
        if (!c) return {};
        const size_t e = c->buf.find(kCrLf);
        if (e == AnsiString::npos) {
            // Checked only while no CR LF is held: 300 bytes go on waiting, 301 are dropped whole,
            // yet a longer line that arrived complete is still answered. The log gets the first 50
            // characters.
            if (c->buf.size() > kMaxLine) {
                err("?!?" + blanked(std::string_view(c->buf).substr(0, 50)) + "?!?");
                c->buf.clear();
            }
            return {};
        }
        const AnsiString line = c->buf.substr(0, e + kCrLf.size());
        // Removed before it is parsed, so a line that throws is reported once and not tried again
        // in each timer step.
        c->buf.erase(0, e + kCrLf.size());
        const AnsiString addr = c->addr;

        AnsiString ans;
        // Tells a selfname command which connection it came from. It is reset on the error path
        // too, so that no later call can act for this client.
        curHandle = h;
        try {
            ans = InspQueAnswer(line, *this);
        } catch (const std::exception& ex) {
            curHandle = -1;
            return AnsiString("e2 ") + ex.what();
        }
        curHandle = -1;
        if (ans.empty()) return {};
        info(self.SockHandleToName(h) + ", IP adresa:" + addr + AnU8(" odpověď:") + ans);
        ans += kCrLf;
        AnsiString why;
        // A connection already gone is no error worth a log line: its slot is switched off and the
        // result stays empty. Only a failed write is returned for the log.
        switch (sendTo(h, ans, why)) {
            case 1: self.SockHandleOff(h); break;
            case 2: return "e3 " + why;
            default: break;
        }
        return {};
    }

    // ---- What the parse asks ----

    void ListLines(int tag, std::vector<AnsiString>& lines) override {
        // The fill leaves its result in the global InspLiArr, which has to be copied before the
        // next list tag is answered.
        InspListLinesFill(tag);
        lines = InspLiArr;
    }

    // A pair of tag and attribute without a case gives an empty string, so the attribute is still
    // answered, with an empty value. Only commands look at the value sent along.
    AnsiString AttrValue(int tag, int attr, const AnsiString& value) override {
        switch (tag) {
            case itTvk:
                if (attr == iaAll) return AnIntToStr(InspTvkAll);
                if (attr == iaCon) return AnIntToStr(InspTvkCon);
                if (attr == iaRun) return AnIntToStr(InspTvkRun);
                break;
            case itAct:
                if (attr == iaAll) return AnIntToStr(InspActAll);
                if (attr == iaSpd) return AnIntToStr(InspActSpd);
                if (attr == iaTyp)
                    return AnIntToStr(InspActTyp0) + "," + AnIntToStr(InspActTyp1) + "," + AnIntToStr(InspActTyp2) +
                           "," + AnIntToStr(InspActTyp3);
                break;
            case itTvj:
                if (attr == iaAll) return AnIntToStr(InspTvjAll);
                if (attr == iaRun) return AnIntToStr(InspTvjRun);
                break;
            case itMem:
                if (attr == iaAll) return AnIntToStr(InspMemAll);
                break;
            case itCmd:
                return command(attr, value);
            case itName:
                if (attr == iaUsr) return An(ProgUserName);
                if (attr == iaPrg) return An(Application_NameStr);
                if (attr == iaSvc) return self.Slots[2].ConnectOkOn ? "QuillonService" : "Nil";
                break;
            case itHndl:
                if (attr == iaPro) return AnIntToStr(CoreProcessId);
                if (attr == iaWin) return AnIntToStr(CoreMainWndHandle);
                break;
            default:
                break;
        }
        return {};
    }

    // Mostly just notes the request for a later stage of the timer step, so OK means accepted, not
    // done, and the answer is written before the effect. An attribute that is no command gives an
    // empty value.
    AnsiString command(int attr, const AnsiString& value) {
        switch (attr) {
            case iaQuit:
                AppTerminateGo = true;
                return "OK";
            case iaErr:
                // The self-tests end programs and stop the data on purpose: only where the
                // installation switched them on.
                if (!ErrTestSw) return "Err";
                Insp_Cmd_Err_Str = value;
                ErrTestGo = true;
                return "OK";
            case iaSelfname:
                // The slot is assigned by naming once the whole line is answered, so the other
                // attributes of this line can still add to the request.
                Insp_Cmd_Snm_Name = value;
                Insp_Cmd_Snm_Hndl = curHandle;
                Insp_Cmd_Snm_Slot = slotOf(curHandle);
                Insp_Cmd_Snm_Go = true;
                if (value == "QuillonService") Insp_SvcReport_Go = true;
                return "OK";
            case iaScrmode: {
                const int m = AnStrToIntDef(value, -1);
                if (m < 0 || m > 2) return "Err";
                // The mode is stored before the flag, so whoever sees the flag set also finds the
                // mode that belongs to it.
                ScrModeReq = m;
                ScrModeReqGo = true;
                return "OK";
            }
            case iaSvc:
                if (!self.Slots[2].ConnectOkOn) return "Err";
                Insp_Cmd_Svc_Str = value;
                Insp_Cmd_Svc_Go = true;
                return "OK";
            case iaPro:
                // Copied into the slot by naming, which then zeroes it: the number has to come in
                // the line of the selfname, in either order, or before it. Text that is no number
                // gives 0.
                Insp_Cmd_Snm_Pro = AnStrToUIntDef(value, 0);
                return "OK";
            case iaEml:
                // Unreadable text becomes -1, which requests then reports as an error.
                Insp_Cmd_Eml_N = AnStrToIntDef(value, -1);
                Insp_Cmd_Eml_Go = true;
                return "OK";
            case iaRst:
                // Counts only while a selfname of QuillonService is waiting for naming, so it has
                // to follow that attribute in the same line. Otherwise, or with a minute outside 0
                // to 1439, the answer is still OK and the restart time stays as it was.
                if (Insp_Cmd_Snm_Go && Insp_Cmd_Snm_Name == "QuillonService") {
                    const int m = AnStrToIntDef(value, -1);
                    if (m >= 0 && m <= 1439) {
                        const TDateTime now = Now();
                        TDateTime next = DateOf(now) + m / 1440.0;
                        // Minute 150 is 02:30. At 01:00 that is still ahead today; at 03:00, or at
                        // exactly 02:30, one day is added, so the time is always in the future.
                        if (!(next > now)) next += 1.0;
                        InspRestartMinute = m;
                        InspRestartNext = next;
                    }
                }
                return "OK";
            default:
                return {};
        }
    }

    // ---- Steps of the timer ----

    void naming() {
        Insp_Cmd_Snm_Go = false;
        // Refers to the global itself, not to a copy, so it must not be used after the clear at
        // the end.
        const AnsiString& name = Insp_Cmd_Snm_Name;
        const int s = name == "QuillonView" ? 1 : name == "QuillonService" ? 2 : 0;
        const AnsiString hs = AnIntToStr(Insp_Cmd_Snm_Hndl);
        if (s) {
            TInspSockSrv& slot = self.Slots[static_cast<size_t>(s)];
            // A newer connection with the same name simply takes the slot over; the older one
            // counts as unnamed from then on and still gets its requests answered.
            slot.SockHndl = Insp_Cmd_Snm_Hndl;
            slot.ConnectOkOn = true;
            // The connection whose line named the slot (its own text is kept with it).
            slot.SrvSocket = Insp_Cmd_Snm_Hndl;
            slot.CoreProcessID = Insp_Cmd_Snm_Pro;
            info("K handle : " + hs + AnU8(" přiřazeno jméno : ") + name);
            if (s == 1) Insp_ModeReport_Go = true;
        } else {
            err("K handle : " + hs + AnU8(" nelze přiřadit jméno : ") + name);
        }
        Insp_Cmd_Snm_Name.clear();
        Insp_Cmd_Snm_Hndl = -1;
        Insp_Cmd_Snm_Slot = 0;
        Insp_Cmd_Snm_Pro = 0;
    }

    void parseLines() {
        // Slot 0 (every unnamed connection, oldest first), then slot 1, then slot 2.
        std::vector<int32_t> order;
        // Handles are gathered before any line is handled, because dropIfDone erases entries and
        // would break a walk over the map. Each connection gets one line per step, so a busy
        // client cannot hold up the others.
        for (const auto& [h, c] : conns)
            if (slotOf(h) == 0) order.push_back(h);
        for (int s = 1; s <= 2; ++s) {
            const int32_t h = self.Slots[static_cast<size_t>(s)].SockHndl;
            // The second test keeps a connection that holds both slots from being listed twice:
            // slotOf gives 2 for it, so it is skipped at s = 1 and added at s = 2.
            if (conn(h) && slotOf(h) == s) order.push_back(h);
        }
        for (int32_t h : order) {
            if (!unparsed(h)) continue;
            const int slot = slotOf(h);
            AnsiString res;
            try {
                res = afterRead(h);
            } catch (const std::exception& e) {
                res = AnsiString("ex ") + e.what();
            }
            if (!res.empty()) err("InspSrvSckClientAfterRead " + AnIntToStr(slot) + " " + res);
            // Named at once, so that two supervisors naming themselves in one step both count.
            if (Insp_Cmd_Snm_Go) naming();
            dropIfDone(h);
        }
    }

    void flushBuffers() {
        {
            // Results of mail threads join the main thread's buffers here, so those buffers need
            // no lock of their own.
            TMailBox& box = mailBox();
            std::lock_guard g(box.m);
            for (auto& [isErr, text] : box.lines) (isErr ? errBuf : infoBuf).push_back(std::move(text));
            box.lines.clear();
        }
        std::vector<AnsiString> e, i;
        // The buffers are swapped out before anything is shown, so a line added during the output
        // waits for the next step instead of disturbing the loops. Errors come before notices,
        // whatever their order in time.
        e.swap(errBuf);
        i.swap(infoBuf);
        for (const AnsiString& s : e) {
            AddLiToScrDT(s, clScrRed, true);
            AddStrToLogFi(s);
        }
        for (const AnsiString& s : i) AddLiToScrDT(s, clScrOlive, true);
    }

    void screenMode() {
        // Taking the flag and clearing it in one operation keeps a request set meanwhile for the
        // next step.
        if (!ScrModeReqGo.exchange(false)) return;
        const int req = ScrModeReq;
        if (CoreWindows) CoreWindows->ScrModeApply(req);
        const int cur = ScrMode;
        if (cur != req) {
            // Going to mode 0 shows the stop line and leaving it the resume line; a change between
            // 1 and 2 shows neither.
            if (cur == 0 || req == 0) ScrFlushGo = true;
            if (req == 0)
                AddLiToScr("===/\\===/\\===/\\=== Aktualizace zastaveny ===/\\===/\\===/\\===", clScrBlack, false);
            if (cur == 0)
                AddLiToScr("===\\/===\\/===\\/=== Aktualizace povoleny  ===\\/===\\/===\\/===", clScrBlack, false);
            ScrMode = req;
            Insp_ModeReport_Go = true;
        }
        // Runs for a request of mode 1 even when it was already the mode, so asking again
        // refreshes the counters.
        if (ScrMode == 1) {
            NextInspCountTime = Now();
            ScrCountersGo = true;
        }
    }

    void requests() {
        if (Insp_ModeReport_Go) {
            // Cleared before the send and set again only when the slot still has unparsed text, so
            // the report is tried once per timer step until it is handed over or the slot is off.
            Insp_ModeReport_Go = false;
            if (!self.SendStateToView("scrmode", AnIntToStr(ScrMode))) Insp_ModeReport_Go = true;
        }
        if (Insp_SvcReport_Go) {
            Insp_SvcReport_Go = false;
            if (!self.SendStateToView("service", "on")) Insp_SvcReport_Go = true;
        }
        if (Insp_Cmd_Eml_Go) {
            Insp_Cmd_Eml_Go = false;
            const int n = Insp_Cmd_Eml_N;
            if (n == 1 || n == 2) {
                // 1 and 2 ask the program in that slot to send a test mail; 0 makes the collector
                // send one itself.
                if (!self.SendEmlToAdmin(n)) Insp_Cmd_Eml_Go = true;
            } else if (n == 0) {
                try {
                    CoreInspSrv_MailToAdmin("Test - e-mail odeslan z : " + An(Application_NameStr));
                } catch (const std::exception& e) {
                    err(AnsiString("CoreInspSrv_MailToAdmin : ") + e.what());
                }
            } else {
                err("Insp_Cmd_Eml_N : " + AnIntToStr(n));
            }
        }
        if (Insp_Cmd_Svc_Go) {
            Insp_Cmd_Svc_Go = false;
            if (Insp_Cmd_Svc_Str == "eml") {
                // The mail block above has already run in this step, so this request goes out with
                // the next one.
                Insp_Cmd_Eml_N = 2;
                Insp_Cmd_Eml_Go = true;
            } else if (Insp_Cmd_Svc_Str == "pro") {
                if (!self.SendCmdToService("proc_hndl")) Insp_Cmd_Svc_Go = true;
            }
        }
        // The timer thread ends the program on a quit command only while monitoring runs; at
        // any other time nobody would, and the supervisor would have to kill the collector.
        const bool timerThreadWorks = CoreTimerThr && CoreTimerThrOn && MonitorStt == 2;
        // The exchange is reached only when the timer thread is not at work; otherwise the flag
        // has to stay set for that thread to find.
        if (!timerThreadWorks && AppTerminateGo.exchange(false)) {
            ScrFlushGo = true;
            AddLiToScrDT(AnU8("Přišel povel k ukončení aplikace"), clScrBlack, false);
            CoreAppTerminate();
        }
    }

    // A push to slot 1 or 2; false while the slot has unparsed text.
    bool push(int slotNo, const AnsiString& line, const char* label, bool infoOnSend) {
        TInspSockSrv& slot = self.Slots[static_cast<size_t>(slotNo)];
        // True means that there is nothing to retry, which covers an empty slot and a failed send
        // as well; only unparsed text gives false.
        if (!slot.ConnectOkOn) return true;
        // The client's own waiting requests come first: nothing is pushed between them and their
        // answers.
        if (unparsed(slot.SockHndl)) return false;
        AnsiString why;
        switch (sendTo(slot.SrvSocket, line + AnsiString(kCrLf), why)) {
            case 1:
                slot.ConnectOkOn = false;
                break;
            case 2:
                err(label + why + " Handle : " + AnIntToStr(slot.SrvSocket));
                slot.ConnectOkOn = false;
                break;
            default:
                if (infoOnSend) {
                    Conn* c = conn(slot.SrvSocket);
                    info(self.SockHandleToName(slot.SrvSocket) + ", IP adresa:" + (c ? c->addr : AnsiString()) +
                         " povel:" + line);
                }
        }
        return true;
    }
};

TdmCoreInspSrv::TdmCoreInspSrv() : d_(std::make_unique<Impl>(*this)) {
    // Slots and pending commands are global or outlive a line, so a new module starts from empty
    // ones and does not carry out requests left by an earlier one.
    for (size_t i = 0; i < Slots.size(); ++i) {
        Slots[i] = TInspSockSrv{};
        Slots[i].SelfID = static_cast<int32_t>(i);
    }
    LogMsgToCoreViewSendBuf.clear();
    Insp_Cmd_Snm_Name.clear();
    Insp_Cmd_Snm_Hndl = -1;
    Insp_Cmd_Snm_Slot = 0;
    Insp_Cmd_Snm_Pro = 0;
    Insp_Cmd_Snm_Go = Insp_Cmd_Svc_Go = Insp_Cmd_Eml_Go = Insp_ModeReport_Go = Insp_SvcReport_Go = false;
    Insp_Cmd_Svc_Str.clear();
    Insp_Cmd_Eml_N = 0;
    dmCoreInspSrv = this;

    // The timer runs from construction on, whether or not the server is open: the data deadline,
    // the buffered lines and the quit command depend on it.
    InspCoreTimer.setInterval(300);
    QObject::connect(&InspCoreTimer, &QTimer::timeout, &InspCoreTimer, [this] { InspCoreTimerTimer(); });
    InspCoreTimer.start();
}

TdmCoreInspSrv::~TdmCoreInspSrv() {
    // Stopped first so that no step can run on a server that is being taken down.
    InspCoreTimer.stop();
    d_->closeAll();
    // A newer module may have put itself there already; its pointer must survive the end of this
    // one.
    if (dmCoreInspSrv == this) dmCoreInspSrv = nullptr;
}

// Takes effect at the next opening; a server already listening keeps its port.
void TdmCoreInspSrv::SetPort(int port) { d_->port = port; }

void TdmCoreInspSrv::SetActive(bool active) {
    if (!active) {
        d_->closeAll();
        return;
    }
    // The addresses are read again at every opening, with the present value as the default.
    if (IniFiGl) InspListenAdr = Wi(IniFiGl->ReadString(KordelIni::Glob::Section, KordelIni::Glob::InspListenAdr, An(InspListenAdr)));
    d_->open();
}

bool TdmCoreInspSrv::Active() const { return d_->listen.Listening(); }

int TdmCoreInspSrv::Port() const { return d_->listen.Listening() ? d_->listen.Port() : d_->port; }

// Entries whose socket is gone and that only hold unparsed text do not count.
int TdmCoreInspSrv::Connections() const {
    int n = 0;
    for (const auto& [h, c] : d_->conns)
        if (c.sock) ++n;
    return n;
}

size_t TdmCoreInspSrv::UnparsedBytes() const {
    size_t n = 0;
    for (const auto& [h, c] : d_->conns) n += c.buf.size();
    return n;
}

AnsiString TdmCoreInspSrv::SockHandleToName(int32_t id) const {
    switch (d_->slotOf(id)) {
        case 1: return "QuillonView";
        case 2: return "QuillonService";
        default: return "???";
    }
}

// SockHndl is kept on purpose of the lookup by name: slotOf still finds it, so later log lines can
// tell who the client was.
void TdmCoreInspSrv::SockHandleOff(int32_t id) {
    for (TInspSockSrv& s : Slots)
        if (s.SockHndl == id) s.ConnectOkOn = false;
}

AnsiString TdmCoreInspSrv::GetNameLauncher() const {
    AnsiString name;
    // A supervisor that sent no process number has 0 in its slot and would otherwise match an
    // unknown number here. If both slots match, the service wins.
    if (CoreProcessId == 0) return name;
    const uint32_t own = static_cast<uint32_t>(CoreProcessId);
    if (own == Slots[1].CoreProcessID) name = "QuillonView";
    if (own == Slots[2].CoreProcessID) name = "QuillonService";
    return name;
}

void TdmCoreInspSrv::SendTickSecToAll(uint16_t sec) {
    // Returning before the exchange lets the write count go on adding up, so the first tick after
    // the pause carries the whole sum. Without any client the count is still taken and zeroed.
    if (InspTickStopOn) return;
    const AnsiString line = InspTickLine(sec, WriCnt.exchange(0)) + AnsiString(kCrLf);
    // Collected first, so the sends do not depend on the table staying unchanged. Unnamed
    // connections get the tick too.
    std::vector<int32_t> handles;
    for (const auto& [h, c] : d_->conns)
        if (c.sock) handles.push_back(h);
    for (int32_t h : handles) {
        AnsiString why;
        switch (d_->sendTo(h, line, why)) {
            case 1:
                SockHandleOff(h);
                break;
            case 2:
                d_->err("InspTickErr : " + why + " Handle : " + AnIntToStr(h));
                SockHandleOff(h);
                break;
            default:
                break;
        }
    }
}

// The name goes into the line as it is and has to be a plain attribute name; only the value is
// escaped.
bool TdmCoreInspSrv::SendStateToView(const AnsiString& name, const AnsiString& value) {
    return d_->push(1, "<state " + name + "=\"" + InspAttrEsc(value) + "\" />", "Insp_SendStateToView : ", false);
}

// The text becomes an attribute name with an empty value and is not escaped, so only fixed words
// may be passed.
bool TdmCoreInspSrv::SendCmdToService(const AnsiString& value) {
    return d_->push(2, "<cmd " + value + "=\"\" />", "Insp_SendQueToService : ", false);
}

// Any other number gives true, as if it were sent, so that the caller does not retry it for ever.
bool TdmCoreInspSrv::SendEmlToAdmin(int n) {
    if (n != 1 && n != 2) return true;
    return d_->push(n, "<cmd eml_test=\"" + InspAttrEsc(An(Application_NameStr)) + "\" />", "Insp_SendEmlToAdmin : ",
                    true);
}

void TdmCoreInspSrv::SendLogLineToView(const AnsiString& s, int32_t color, bool tab) {
    TInspSockSrv& slot = Slots[1];
    if (!slot.ConnectOkOn || d_->unparsed(slot.SockHndl)) return;
    if (!d_->connected(slot.SrvSocket)) {
        slot.ConnectOkOn = false;
        return;
    }
    const AnsiString line = InspReportLine(s, color, tab) + AnsiString(kCrLf);
    // A line that would push the buffer over kViewBufMax is left out whole; the older lines
    // already waiting stay.
    if (LogMsgToCoreViewSendBuf.size() + line.size() <= kViewBufMax) LogMsgToCoreViewSendBuf += line;
    QTcpSocket* sock = d_->conn(slot.SrvSocket)->sock;
    // With 60 KB still unsent in the socket there is room for 4 KB: that much goes out now and the
    // rest stays in the buffer for a later call. This keeps a slow viewer from piling up memory in
    // the socket.
    const qint64 room = kSendWindow - sock->bytesToWrite();
    if (room <= 0) return;
    const qint64 n = std::min<qint64>(room, static_cast<qint64>(LogMsgToCoreViewSendBuf.size()));
    const qint64 w = sock->write(LogMsgToCoreViewSendBuf.data(), n);
    if (w < 0) {
        // Goes straight to the log file, not through err, whose lines are put on the screen as
        // well.
        AddStrToLogFi("Insp_SendLogLineToView : " + An(sock->errorString()) + " Handle : " + AnIntToStr(slot.SrvSocket));
        slot.ConnectOkOn = false;
        LogMsgToCoreViewSendBuf.clear();
        return;
    }
    // The socket may take fewer bytes than offered, so only those it took are removed.
    LogMsgToCoreViewSendBuf.erase(0, static_cast<size_t>(w));
}

void TdmCoreInspSrv::InspCoreTimerTimer() {
    // Called from Qt's event loop, which exceptions must not pass through; a failed step is logged
    // and the timer goes on.
    try {
        InspCoreTimerProc();
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString("InspCoreTimerProc err : ") + e.what());
    } catch (...) {
        AddStrToLogFi("InspCoreTimerProc err : ?");
    }
}

void TdmCoreInspSrv::InspCoreTimerProc() {
    Impl& d = *d_;
    const TDateTime now = Now();
    int y, mo, dd, h, mi, sec, ms;
    DecodeDateTime(now, y, mo, dd, h, mi, sec, ms);
    // Steps come more often than seconds, so a tick goes out only when the second has changed.
    // After a longer stall the skipped seconds are not made up: from 10 to 13 only 13 is sent.
    if (sec != d.lastSec) {
        d.lastSec = sec;
        // A failing tick must not keep the deadline check below from running.
        try {
            SendTickSecToAll(static_cast<uint16_t>(sec));
        } catch (...) {
        }
        // No data for too long: end, so that the supervisor starts a fresh collector.
        if (now > DataWriDeadline.load()) {
            AddLiToScrDTAndLogFi(AnU8("Příliš dlouho se neuložila žádná data"), clScrRed, false);
            AddLiToScrDTAndLogFi(AnU8("Program bude restartován"), clScrRed, false);
            CoreAppTerminate();
        }
        CoreInspektorUpdate(Slots[2].ConnectOkOn, Slots[1].ConnectOkOn);
    }
    // Parsing comes before the flush and the requests, so what a line reports or asks for is
    // handled in the same step. Errors raised in requests wait for the next flush.
    if (d.received) d.parseLines();
    d.refusals.Flush();
    d.flushBuffers();
    d.screenMode();
    d.requests();
}

// ---- The administrator's test e-mail ----

void CoreInspSrv_MailToAdmin(const AnsiString& text) {
    // The thread is detached and can outlive this call, so it works on its own copies of the
    // account and the text.
    const TEmlAccount a = EmlAdmin;
    const QString body = a.EmlBody + "\r\n" + Wi(text);
    TMailBox& box = mailBox();
    // Counted before the thread exists, so that CoreInspSrv_MailRunning cannot report 0 between
    // the request and the start.
    ++box.running;
    try {
        std::thread([a, body, &box] {
            plat::SetCurrentThreadName("InspMailThread");
            std::vector<std::pair<bool, AnsiString>> out;
            QString why;
            bool sent = false;
            try {
                sent = SendMail2(why, a.EmlFrom, a.EmlTo, a.EmlSubj, body, QString(), a.ServerName, a.UserName,
                                 a.Password, a.SMTPport, a.EmlSslOn, a.Authentication);
            } catch (const std::exception& e) {
                why = QString::fromLocal8Bit(e.what());
            } catch (...) {
                why = "?";
            }
            if (sent) {
                out.emplace_back(false, AnU8("odeslán E-mailem na adresu :"));
                out.emplace_back(false, An(a.EmlTo));
                // A mail can be sent and still leave an error text; then both are reported.
                if (!why.isEmpty()) {
                    out.emplace_back(true, AnU8("při odesílání nastala chyba :"));
                    out.emplace_back(true, An(why));
                }
            } else {
                out.emplace_back(true, AnU8("E-mailem se nepodařilo odeslat"));
                out.emplace_back(true, "Chyba :" + An(why));
            }
            {
                // All lines of one mail go in under one lock, so the results of two mails do not
                // mix.
                std::lock_guard g(box.m);
                for (auto& l : out) box.lines.push_back(std::move(l));
            }
            // Comes after the lines are stored: once the count is back to 0, every result is in
            // the box.
            --box.running;
        }).detach();
    } catch (...) {
        // The thread could not be started, so nobody else would take back the count.
        --box.running;
        throw;
    }
}

int CoreInspSrv_MailRunning() { return mailBox().running.load(); }

namespace {

// The engine's calls into the server; each is answered also while the module does not exist.
class TInspLink final : public ICoreInspLink {
public:
    void LogLineToView(const AnsiString& text, int32_t color, bool tab) override {
        // A call from another thread is queued to the main thread and returns at once, with the
        // text copied into the queued call. The link object is static, so the captured pointer
        // stays valid.
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) {
            // The sockets belong to the main thread.
            QMetaObject::invokeMethod(
                app, [this, text, color, tab] { LogLineToView(text, color, tab); }, Qt::QueuedConnection);
            return;
        }
        TdmCoreInspSrv* srv = dmCoreInspSrv;
        if (!srv) return;
        // With nobody connected the waiting lines are thrown away, so the next viewer does not
        // begin with old ones.
        if (srv->Connections() == 0)
            srv->LogMsgToCoreViewSendBuf.clear();
        else
            srv->SendLogLineToView(text, color, tab);
    }
    AnsiString GetNameLauncher() override { return dmCoreInspSrv ? dmCoreInspSrv->GetNameLauncher() : AnsiString(); }
    void EmlRequest(int slot) override {
        // Uses the same request as a client's command, so the mail goes out in a later timer step;
        // without a module the request is dropped.
        if (!dmCoreInspSrv) return;
        Insp_Cmd_Eml_N = slot;
        Insp_Cmd_Eml_Go = true;
    }
};

}  // namespace

// The static object lives to the program's end, and installing it again just sets the same
// pointer.
void CoreInspLinkInstall() {
    static TInspLink link;
    CoreInspLink = &link;
}

// The link is installed at registration, before a module has been created, so the engine can call
// it from then on.
void CoreInspSrvRegister() {
    CoreModuleRegister(TCoreModuleId::InspSrv, [] { return std::make_unique<TdmCoreInspSrv>(); });
    CoreInspLinkInstall();
}
