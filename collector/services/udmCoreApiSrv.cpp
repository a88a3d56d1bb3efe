/*
 * Serves day log files as XML lines to TCP clients. Socket events run on the main thread and
 * append received text to the client's entry in aTcpApi; the timer thread's TcpApiSrvProc takes at
 * most one request per client and step, reads one file block for a running one and fills the
 * entry's two send buffers. It then posts SendWaiting to the main thread, which writes them to the
 * sockets. The table is shared under aTcpApiLock, while conns belongs to the main thread; the
 * handle links the two. Clients that send too much or read too little are dropped.
 */
#include "collector/services/udmCoreApiSrv.h"

#include "collector/devices/uCoreTvkHooks.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/uCoreUtil.h"
#include "collector/services/uSrvListen.h"
#include "common/uAnsiCompat.h"
#include "common/uApiXmlLog.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <mutex>
#include <string>
#include <vector>

QString ApiListenAdr;
std::atomic<TdmCoreApiSrv*> dmCoreApiSrv{nullptr};
std::atomic<bool> ApiTestErrGo{false};

namespace {

constexpr int32_t clScrTeal = 0x808000;

// Linear search by handle. The index is valid only as long as the caller holds aTcpApiLock, since
// entries can come and go otherwise.
std::optional<size_t> entryOf(int32_t handle) {
    for (size_t i = 0; i < aTcpApi.size(); ++i)
        if (aTcpApi[i]._SocketHandle == handle) return i;
    return std::nullopt;
}

// " |" + text + "|", the client's text made harmless.
AnsiString bars(std::string_view text) { return " |" + ApiClientText(text) + "|"; }

// "hh:nn:ss" with two digits each; any time of the day, midnight included.
bool readTimeOfDay(std::string_view t, TDateTime& out) {
    // The fixed length makes every index below valid; the digits are read in pairs at 0, 3 and 6,
    // so 23:59:07 gives 23, 59 and 7. TryEncodeTime then refuses values out of range.
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
    auto two = [&](size_t at, int& v) {
        if (t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return false;
        v = (t[at] - '0') * 10 + (t[at + 1] - '0');
        return true;
    };
    int h = 0, n = 0, s = 0;
    return two(0, h) && two(3, n) && two(6, s) && TryEncodeTime(h, n, s, 0, out);
}

AnsiString instrAndClient(int32_t id, int32_t h) {
    return " " + LngAn("xAPI15", "Instrukce ID") + " : " + AnIntToStr(id) + " " + LngAn("xAPI16", "Klient ID") +
           " : " + AnIntToStr(h);
}

}  // namespace

// The result is a view into line, so it must not outlive it. Without a closing quote the rest of
// the line is the value; an attribute that is not there gives nullopt, which differs from an empty
// one.
std::optional<std::string_view> ApiInstrAttr(std::string_view line, std::string_view name) {
    const std::string key = std::string(name) + "=\"";
    const size_t at = line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(at + key.size());
    return rest.substr(0, rest.find('"'));
}

AnsiString ApiClientText(std::string_view text) {
    AnsiString s(text);
    // One byte is replaced by one blank, so the length stays. The cast keeps bytes from 128 up
    // from counting as negative, so accented letters survive.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || c == 127 || c == '<' || c == '>' || c == '&') c = ' ';
    return s;
}

// ---- The module ----

struct TdmCoreApiSrv::Impl {
    explicit Impl(TdmCoreApiSrv& s) : self(s) {}

    struct Conn {
        QTcpSocket* sock = nullptr;
        AnsiString where;  // "IP : a LocalPort : p RemotePort : q"
        AnsiString address;
        int localPort = 0, remotePort = 0;
    };

    TdmCoreApiSrv& self;
    int port = 10010;
    TSrvListenSet listen;
    // Refused connections: once in 10 s, with the number of the others (main thread and timer
    // thread).
    TSrvRefusalLog refusals{[](const AnsiString& s) { AddLiToScrAndLogFi(s, clScrRed, false); }};
    std::map<int32_t, Conn> conns;  // main thread
    // Handles count up and are not reused while the module lives, so a late event for an old
    // connection cannot hit a new one.
    int32_t nextHandle = 1;
    // Open connections; changed under aTcpApiLock together with the client table, so that the
    // timer thread never frees the entry of a connection that has just come.
    std::atomic<int> open{0};
    // True from the posting of a SendWaiting until it starts, so that the steps of the timer
    // thread do not pile up requests in a slow main thread's queue.
    std::atomic<bool> sendPosted{false};
    std::atomic<bool> listening{false};  // read by the timer thread
    QObject ctx;  // the main thread's receiver of the send requests

    // ---- Socket events (main thread) ----

    void onNewConnection(QTcpServer* srv) {
        while (QTcpSocket* s = TSrvListenSet::Next(srv)) {
            const QHostAddress peer = TSrvListenSet::PeerOf(*s);
            const int32_t h = nextHandle++;
            Conn& c = conns[h];
            c.sock = s;
            c.address = An(peer.toString());
            c.localPort = s->localPort();
            c.remotePort = s->peerPort();
            c.where = "IP : " + c.address + " LocalPort : " + AnIntToStr(c.localPort) +
                      " RemotePort : " + AnIntToStr(c.remotePort);
            {
                std::lock_guard g(aTcpApiLock);
                std::optional<size_t> i = entryOf(h);
                if (!i) {
                    aTcpApi.emplace_back();
                    aTcpApi.back()._SocketHandle = h;
                    i = aTcpApi.size() - 1;
                }
                TTcpApiRec& e = aTcpApi[*i];
                e._Socket = s;
                e._Connected = true;
                AnsiString greeting;
                ApiXmlTextRec(static_cast<int>(*i),
                              AnU8("Quillon XML API server čeká instrukce od klienta ID : ") + AnIntToStr(h), false,
                              greeting, h);
                e.SendBuf0 += greeting;
                ++open;
            }
            AddLiToScr("Tcp Api XML Server Client Connect " + c.where + " Klient ID : " + AnIntToStr(h), clScrTeal,
                       false);
            // The handlers carry the handle, not the entry or its index: after drop the handle is
            // no longer in conns and a late event does nothing.
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, h] { onRead(h); });
            // Each time the socket has passed bytes on there is room again; this keeps a long
            // answer flowing without waiting for the next timer step.
            QObject::connect(s, &QTcpSocket::bytesWritten, s, [this] { self.SendWaiting(); });
            QObject::connect(s, &QTcpSocket::disconnected, s, [this, h] { onDisconnect(h); });
            QObject::connect(s, &QTcpSocket::errorOccurred, s,
                             [this, h](QAbstractSocket::SocketError e) { onError(h, e); });
            self.SendWaiting();
        }
    }

    void onRead(int32_t h) {
        auto it = conns.find(h);
        if (it == conns.end() || !it->second.sock) return;
        const QByteArray b = it->second.sock->readAll();
        bool tooMuch = false;
        {
            std::lock_guard g(aTcpApiLock);
            std::optional<size_t> i = entryOf(h);
            if (!i) return;
            AnsiString& buf = aTcpApi[*i].RecvBuf;
            buf.append(b.constData(), static_cast<size_t>(b.size()));
            // Requests are taken one per step: a client that sends faster than that, or a line
            // without an end, is cut off before it can take the collector's memory.
            tooMuch = buf.size() > kRecvBufMax;
            // Swapping with an empty string releases the memory at once; clear could keep the
            // capacity.
            if (tooMuch) AnsiString().swap(buf);
        }
        if (tooMuch) {
            AddLiToScrAndLogFi(AnU8("XML API: klient ID ") + AnIntToStr(h) +
                                   AnU8(" poslal příliš mnoho dat bez konce řádku, spojení ukončeno"),
                               clScrRed, false);
            drop(h);
        }
    }

    void onDisconnect(int32_t h) {
        auto it = conns.find(h);
        if (it == conns.end() || !it->second.sock) return;
        AddLiToScr("Tcp Api XML Server Client Disconnect " + it->second.where + " Klient ID : " + AnIntToStr(h),
                   clScrTeal, false);
        drop(h);
    }

    void onError(int32_t h, QAbstractSocket::SocketError e) {
        // The peer's close comes as its own event.
        if (e == QAbstractSocket::RemoteHostClosedError) return;
        auto it = conns.find(h);
        if (it == conns.end() || !it->second.sock) return;
        const Conn& c = it->second;
        AddLiToScr(ApiSrvClientErrorLine(c.address, c.localPort, c.remotePort, h), clScrPurple, false);
        drop(h);
    }

    // The connection ends; its entry stays (not connected) until the server has no connection.
    void drop(int32_t h) {
        // A second call for the same handle ends here, so open is counted down once per
        // connection.
        auto it = conns.find(h);
        if (it == conns.end()) return;
        QTcpSocket* s = it->second.sock;
        conns.erase(it);
        {
            std::lock_guard g(aTcpApiLock);
            if (std::optional<size_t> i = entryOf(h)) {
                TTcpApiRec& e = aTcpApi[*i];
                // Steps skip an entry that is not connected, so a request still running here just
                // stops.
                e._Connected = false;
                e._Socket = nullptr;
                AnsiString().swap(e.RecvBuf);
                AnsiString().swap(e.SendBuf0);
                AnsiString().swap(e.SendBufID);
            }
            --open;
        }
        if (!s) return;
        // Signals are cut first, so that abort does not call back into onDisconnect. The deletion
        // is deferred because drop may run inside a signal of this very socket.
        s->disconnect();
        s->abort();
        s->deleteLater();
    }

    void closeAll() {
        std::vector<int32_t> hs;
        // The handles are copied first, since drop erases from conns.
        for (const auto& [h, c] : conns) hs.push_back(h);
        for (int32_t h : hs) drop(h);
        listening = false;
        listen.Close();
    }

    void postSend() {
        if (sendPosted.exchange(true)) return;
        QMetaObject::invokeMethod(&ctx, [this] { self.SendWaiting(); }, Qt::QueuedConnection);
    }

    // ---- The work step (timer thread, aTcpApiLock held) ----

    void sendMessage(size_t i, const AnsiString& text, bool instr) {
        TTcpApiRec& c = aTcpApi[i];
        AnsiString line;
        ApiXmlText(static_cast<int>(i), text, instr, line);
        (instr ? c.SendBufID : c.SendBuf0) += line;
    }

    // A rejected request: a red screen line, and a message on the stream of its ID when that is
    // the one running, else on the common stream.
    void reject(size_t i, int32_t id, const AnsiString& text) {
        AddLiToScr(text, clScrRed, false);
        const TTcpApiRec& c = aTcpApi[i];
        // The test for -1 matters: an unreadable ID is -1 too and would otherwise match a client
        // with no request running.
        sendMessage(i, text, c.ID != -1 && c.ID == id);
    }

    // Takes one line ended by CR out of the buffer. From "A", CR, LF, "B", CR it runs A and leaves
    // B with its CR for the next step; stray line ends in front are thrown away first.
    void takeRequest(size_t i) {
        TTcpApiRec& c = aTcpApi[i];
        const size_t first = c.RecvBuf.find_first_not_of("\r\n");
        if (first == AnsiString::npos) {
            c.RecvBuf.clear();
            return;
        }
        c.RecvBuf.erase(0, first);
        const size_t cr = c.RecvBuf.find('\r');
        // An unended line waits here for more data; onRead limits how long it can grow.
        if (cr == AnsiString::npos) return;
        // What the client had sent and was not yet taken, for the rejections that quote it.
        const AnsiString received = c.RecvBuf;
        const AnsiString line = c.RecvBuf.substr(0, cr);
        const size_t next = c.RecvBuf.find_first_not_of("\r\n", cr);
        c.RecvBuf.erase(0, next == AnsiString::npos ? c.RecvBuf.size() : next);
        runRequest(i, line, received);
    }

    // Checks run in the order length, ID, type, and the first failure is the one reported. A
    // request already running for this client is not disturbed by a rejected one.
    void runRequest(size_t i, const AnsiString& line, const AnsiString& received) {
        const auto idText = ApiInstrAttr(line, "ID");
        const int32_t id = idText ? AnStrToIntDef(*idText, -1) : -1;
        const auto lenText = ApiInstrAttr(line, "Len");
        int len = -1;
        // Len counts the bytes of the whole line without its CR, its own digits included: ID="7"
        // Type="Stop" Len="27" is 27 bytes long. A line that was cut or joined on the way is thus
        // noticed.
        if (!lenText || !AnTryStrToInt(*lenText, len) || len < 0 || static_cast<size_t>(len) != line.size()) {
            reject(i, id, LngAn("SpatDelkaInstr", "Špatná délka instrukce") + bars(received));
            return;
        }
        // -1 stands for no request in the entry, so it cannot be an ID, even when the client sends
        // it literally.
        if (id == -1) {
            reject(i, id, LngAn("SpatIDInstr", "Špatné ID instrukce") + bars(received));
            return;
        }
        const auto type = ApiInstrAttr(line, "Type");
        if (type == "Start")
            start(i, id, line);
        else if (type == "Stop")
            stop(i, id);
        else if (type == "Error")
            testError(i, id);
        else
            reject(i, id, LngAn("xAPI01", "Není určen typ instrukce (Start nebo Stop)") + bars(received));
    }

    void start(size_t i, int32_t id, const AnsiString& line) {
        TTcpApiRec& c = aTcpApi[i];
        if (c.ID != -1) {
            reject(i, id, LngAn("xAPI02", "Chyba, právě se vykonává instrukce ID") + " : " + AnIntToStr(id));
            return;
        }
        const std::string_view fromText = ApiInstrAttr(line, "From").value_or("");
        const std::string_view toText = ApiInstrAttr(line, "To").value_or("");
        TDateTime from = 0, to = 0;
        if (!TryIsoStrToDateTime(fromText, from, true)) {
            reject(i, id, LngAn("xAPI03", "Špatný údaj From") + bars(fromText));
            return;
        }
        if (!TryIsoStrToDateTime(toText, to, true)) {
            reject(i, id, LngAn("xAPI04", "Špatný údaj To") + bars(toText));
            return;
        }
        if (to < from) {
            reject(i, id, LngAn("xAPI05", "Chyba From > To") + " (" + LocaleDateTimeText(from) + " > " +
                              LocaleDateTimeText(to) + ")");
            return;
        }
        // The entry is changed only after all checks, so a rejected request leaves no half-set
        // state.
        c.ID = id;
        // FromMin stays as the lower bound for the lines, while FromBuf moves on a day with each
        // file.
        c.FromMin = c.FromBuf = from;
        c.ToMax = to;
        // Missing, unreadable, zero or negative means no limit, as the later tests ask for a value
        // above 0.
        c.MaxLiID = AnStrToIntDef(ApiInstrAttr(line, "MaxLi").value_or("0"), 0);
        c.LiCntID = 0;
        c.FiPosID = 0;
        c.FiMaxID = 0;
        // Headers of an earlier request must not be applied to this one's lines.
        RecTypeLiFree(c.RecTypeID);
        AddLiToScr(LngAn("xAPI06", "Spustěno posílání dat") + " " + LngAn("od", "od") + " " +
                       LocaleDateTimeText(from) + " " + LngAn("do", "do") + " " + LocaleDateTimeText(to) + " " +
                       LngAn("xAPI07", "instrikce ID") + " : " + AnIntToStr(id),
                   clScrTeal, false);
    }

    void stop(size_t i, int32_t id) {
        TTcpApiRec& c = aTcpApi[i];
        if (c.ID == id) {
            // Only the running state ends; lines already in SendBufID are still sent.
            c.ID = -1;
            AddLiToScr(LngAn("xAPI10", "Zastaveno vykonávání instrukce ID") + " : " + AnIntToStr(id), clScrOlive,
                       false);
            return;
        }
        reject(i, id, LngAn("xAPI08", "Chyba při zastavení vykonávání instrukce ID") + " : " + AnIntToStr(id) + " " +
                          LngAn("xAPI09", "instrukce se nevykonává"));
    }

    void testError(size_t i, int32_t id) {
        // A client may make the collector raise an error only when the self-tests are on.
        if (!ErrTestSw) {
            AddStrToLogFi(AnU8("XML API: testovací error klienta ID ") + AnIntToStr(aTcpApi[i]._SocketHandle) +
                          AnU8(" odmítnut, testy chyb nejsou zapnuty"));
            reject(i, id, AnU8("Testovací error nebyl proveden: testy chyb nejsou zapnuty (Kordel.ini [Glob] ErrTestSw)"));
            return;
        }
        // reject serves as the answer here too, though the request is accepted: it shows the text
        // and sends it to the client.
        reject(i, id, AnU8("Přišel testovací error volaný z terminálu"));
        ApiTestErrGo = true;
    }

    // One block of the day file that the running request is at.
    void streamStep(size_t i) {
        TTcpApiRec& c = aTcpApi[i];
        const QString name = DayLogName(c.FromBuf);
        const QString path = LogDataDir + name;
        c.FiNameID = An(path);
        const AnsiString file = An(name);
        const int32_t h = c._SocketHandle;
        // Stays true when the day has no file or the file cannot be opened, so such a day is
        // passed over instead of being tried for ever.
        bool finished = true;
        if (plat::FileSize(path) >= 0) {
            plat::ReadOnlyFile f;
            if (!f.open(path)) {
                AddLiToScr(LngAn("xAPI22", "Chyba při otevírání souboru") + " : " + c.FiNameID, clScrRed, false);
            } else {
                finished = readBlock(i, f, file);
            }
        }
        if (finished) {
            sendMessage(i, LngAn("xAPI19", "Hledání souboru") + " : " + file + instrAndClient(c.ID, h), true);
            AddLiToScr(LngAn("xAPI19", "Hledání souboru") + " : " + file + instrAndClient(c.ID, h), clScrTeal, false);
            c.FromBuf = c.FromBuf + 1.0;
            RecTypeLiFree(c.RecTypeID);
            c.FiPosID = 0;
            c.FiMaxID = 0;
        }
        // Compared by midnight: with From on day 1 at 10:00 and To on day 2 at 08:00, FromBuf
        // becomes day 2 at 10:00, yet day 2 is still read because its midnight is not past To.
        // Once FromBuf reaches day 3 the request ends.
        if (DateOf(c.FromBuf) > c.ToMax || (c.MaxLiID > 0 && c.LiCntID > c.MaxLiID)) {
            const AnsiString end = LngAn("xAPI20", "Konec provádění Instrukce ID") + " : " + AnIntToStr(c.ID) + " " +
                                   LngAn("xAPI16", "Klient ID") + " : " + AnIntToStr(h) + ", " +
                                   LngAn("xAPI21", "Počet řádků") + " : " + AnIntToStr(c.LiCntID);
            sendMessage(i, end, true);
            AddLiToScr(end, clScrTeal, false);
            c.ID = -1;
        }
    }

    // Goes through the complete lines of the next block; true when the file is done with.
    bool readBlock(size_t i, const plat::ReadOnlyFile& f, const AnsiString& file) {
        TTcpApiRec& c = aTcpApi[i];
        const int64_t size = f.size();
        // The size is taken anew at each step, since today's file may still grow; it is held to 32
        // bits because the position is.
        c.FiMaxID = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
        if (c.FiPosID >= c.FiMaxID) return true;
        std::string block(static_cast<size_t>(std::min<int64_t>(kBlockMax, c.FiMaxID - c.FiPosID)), '\0');
        const int64_t got = f.readAt(block.data(), static_cast<int64_t>(block.size()), c.FiPosID);
        // A failed read counts as the end of the file, so the request moves on.
        if (got <= 0) return true;
        block.resize(static_cast<size_t>(got));

        const TDateTime day = DateOf(c.FromBuf);
        int32_t firstLi = -1, lastLi = -1;
        size_t pos = 0;
        // pos ends behind the last complete line. In a 22-byte block made of a header of 2 bytes
        // and an event of 11, each with CR and LF, and 5 bytes of an unended line, it ends at 17,
        // and the next step starts there.
        for (;;) {
            const size_t at = block.find_first_not_of("\r\n", pos);
            if (at == std::string::npos) {
                pos = block.size();
                break;
            }
            const size_t cr = block.find('\r', at);
            if (cr == std::string::npos) {
                pos = at;
                break;
            }
            const std::string_view line(block.data() + at, cr - at);
            pos = cr + 1;
            // Headers are collected whatever the time range, as the event lines after them are not
            // converted without them.
            if (line.front() == '[') {
                RecTypeLiAddStr(c.RecTypeID, line);
                continue;
            }
            // The time stands behind one leading character; a shorter line gives a shorter view,
            // which readTimeOfDay refuses by its length.
            const std::string_view timeText = line.substr(1, 8);
            TDateTime time = 0;
            if (!readTimeOfDay(timeText, time)) {
                sendMessage(i, LngAn("xAPI12", "Nepodařilo se přečíst čas události") + " : " + ApiClientText(timeText),
                            true);
                continue;
            }
            const TDateTime moment = day + time;
            if (moment < c.FromMin || moment > c.ToMax || (c.MaxLiID > 0 && c.LiCntID > c.MaxLiID)) continue;
            if (c.RecTypeID.empty()) {
                sendMessage(i, LngAn("xAPI11", "Není načtena hlavička souboru") + " : " + c.FiNameID, true);
                continue;
            }
            if (firstLi < 0) firstLi = c.LiCntID;
            lastLi = c.LiCntID;
            AnsiString out;
            LogLiToApiXml(static_cast<int>(i), line, true, out, moment);
            c.SendBufID += out;
        }
        // A line longer than a block, or the unended last line of a day that is over, would hold
        // the request at this place for ever: it is passed over.
        const bool atEnd = c.FiPosID + static_cast<int64_t>(block.size()) >= c.FiMaxID;
        // Today's unended last line is kept, as the rest of it may still be written.
        if ((pos == 0 && block.size() == static_cast<size_t>(kBlockMax)) || (atEnd && day < DateOf(Now())))
            pos = block.size();
        c.FiPosID += static_cast<int32_t>(pos);

        if (firstLi >= 0) {
            AddLiToScr(LngAn("xAPI14", "Přeneseny řádky") + " : " + AnIntToStr(firstLi) + ".." + AnIntToStr(lastLi) +
                           instrAndClient(c.ID, c._SocketHandle),
                       clScrTeal, false);
        } else {
            // A block without a matching line still sends a message, so the client sees that the
            // search goes on.
            const AnsiString t = LngAn("xAPI13", "Prohledávání souboru") + " : " + file + instrAndClient(c.ID, c._SocketHandle);
            sendMessage(i, t, true);
            AddLiToScr(t, clScrTeal, false);
        }
        return c.FiPosID >= c.FiMaxID;
    }
};

AnsiString ApiSrvClientErrorLine(const AnsiString& address, int localPort, int remotePort, int32_t handle) {
    return "TcpApiSrvClientError " + address + ":" + AnIntToStr(localPort) + ":" + AnIntToStr(remotePort) + "-" +
           AnIntToStr(handle);
}

TdmCoreApiSrv::TdmCoreApiSrv() : d_(std::make_unique<Impl>(*this)) { dmCoreApiSrv = this; }

TdmCoreApiSrv::~TdmCoreApiSrv() {
    // Cleared first, so that the timer thread gets no new pointer to a module being taken down.
    dmCoreApiSrv = nullptr;
    d_->closeAll();
}

void TdmCoreApiSrv::SetPort(int port) { d_->port = port; }

void TdmCoreApiSrv::SetActive(bool active) {
    // Done in both cases: switching on while active is a restart that drops the connected clients.
    // If Open throws, listening stays false.
    d_->closeAll();
    if (!active) return;
    if (IniFiGl)
        ApiListenAdr = Wi(IniFiGl->ReadString(KordelIni::Glob::Section, KordelIni::Glob::ApiListenAdr, An(ApiListenAdr)));
    std::vector<AnsiString> rejected;
    d_->listen.SetLimits(MaxConnections, MaxConnectionsPerAddress);
    TSrvRefusalLog& refusals = d_->refusals;
    d_->listen.Open(
        d_->port, ApiListenAdr, "ApiListenAdr", [this](QTcpServer* s) { d_->onNewConnection(s); },
        [&refusals](const QHostAddress& a, TSrvRefusal why) {
            refusals.Note(AnU8("XML API: odmítnuto spojení z IP adresy ") + An(a.toString()) + SrvRefusalReason(why));
        },
        rejected);
    d_->listening = true;
    for (const AnsiString& entry : rejected) AddLiToScrAndLogFi("ApiListenAdr : " + entry + AnU8(" není adresa"), clScrRed, false);
    AddLiToScr(AnU8("XML API server naslouchá na portu ") + AnIntToStr(d_->listen.Port()), clScrOlive, false);
    // Programs on other machines are refused without a word: the start lines say why.
    if (ApiListenAdr.trimmed().isEmpty())
        AddLiToScrAndStartInfo(AnU8("XML API server přijímá jen klienty z tohoto počítače (127.0.0.1); další adresy "
                                    "uvádí Kordel.ini [Glob] ApiListenAdr"),
                               clScrOlive, false);
}

int TdmCoreApiSrv::Port() const { return d_->listen.Listening() ? d_->listen.Port() : d_->port; }

bool TdmCoreApiSrv::Active() const { return d_->listening; }

int TdmCoreApiSrv::Connections() const { return d_->open; }

// Sums what is made but not yet sent: both buffers of each entry plus what the sockets still hold.
// It walks conns, so it belongs on the main thread.
size_t TdmCoreApiSrv::HeldBytes() const {
    size_t n = 0;
    std::lock_guard g(aTcpApiLock);
    for (const TTcpApiRec& c : aTcpApi) n += c.SendBuf0.size() + c.SendBufID.size();
    for (const auto& [h, c] : d_->conns)
        if (c.sock) n += static_cast<size_t>(c.sock->bytesToWrite());
    return n;
}

void TdmCoreApiSrv::TcpApiSrvProc() {
    d_->refusals.Flush();
    bool waiting = false;
    {
        std::lock_guard g(aTcpApiLock);
        for (size_t i = 0; i < aTcpApi.size(); ++i) {
            // Nobody would read what is made for a connection that is gone.
            if (!aTcpApi[i]._Connected) continue;
            // Runs even when the stream is paused below, so a Stop from a slow client still gets
            // through.
            d_->takeRequest(i);
            TTcpApiRec& c = aTcpApi[i];
            // No new block is read while enough is waiting; a slow client thus slows the reading
            // instead of filling memory.
            if (c.ID != -1 && c.SendBufID.size() < kStreamAhead) d_->streamStep(i);
            waiting = waiting || !c.SendBuf0.empty() || !c.SendBufID.empty();
        }
    }
    if (waiting) d_->postSend();
}

namespace {

// The length of the whole lines at the start of buf that fit into room; at least one line.
size_t wholeLines(const AnsiString& buf, int64_t room) {
    if (static_cast<int64_t>(buf.size()) <= room) return buf.size();
    // For three lines of 3 bytes each and a room of 7, the last LF within the room is at index 5
    // and 6 bytes go out. With a room of 2 no line fits, and the first one goes whole, so that a
    // line longer than the room cannot block the stream.
    const size_t cut = room > 0 ? buf.rfind('\n', static_cast<size_t>(room) - 1) : AnsiString::npos;
    if (cut != AnsiString::npos) return cut + 1;
    const size_t first = buf.find('\n');
    return first == AnsiString::npos ? buf.size() : first + 1;
}

}  // namespace

void TdmCoreApiSrv::SendWaiting() {
    // Cleared before the buffers are looked at, so that a step adding lines afterwards can post
    // again.
    d_->sendPosted = false;
    // Handles are gathered under the lock and dropped after it, because drop takes the lock
    // itself.
    std::vector<int32_t> broken, hoarding;
    {
        std::lock_guard g(aTcpApiLock);
        for (TTcpApiRec& c : aTcpApi) {
            auto it = d_->conns.find(c._SocketHandle);
            if (!c._Connected || it == d_->conns.end() || !it->second.sock) {
                c.SendBuf0.clear();
                c.SendBufID.clear();
                continue;
            }
            if (c.SendBuf0.size() + c.SendBufID.size() > kSendHeldMax) {
                hoarding.push_back(c._SocketHandle);
                continue;
            }
            QTcpSocket* s = it->second.sock;
            // Whole lines only, and the common stream's first, so that lines of the two streams
            // never mix on the wire.
            for (AnsiString* buf : {&c.SendBuf0, &c.SendBufID}) {
                if (buf->empty()) continue;
                const int64_t room = kSocketAhead - s->bytesToWrite();
                // The socket has enough; bytesWritten calls this again when some of it has gone
                // out.
                if (room <= 0) break;
                const size_t n = wholeLines(*buf, room);
                const qint64 put = s->write(buf->data(), static_cast<qint64>(n));
                // A short write would leave half a line on the wire, so it counts as a failure.
                if (put != static_cast<qint64>(n)) {
                    broken.push_back(c._SocketHandle);
                    break;
                }
                buf->erase(0, n);
                // The request stream waits until the common one is empty.
                if (!buf->empty()) break;
            }
        }
    }
    for (int32_t h : hoarding) {
        AddLiToScrAndLogFi(AnU8("XML API: klient ID ") + AnIntToStr(h) +
                               AnU8(" nepřebírá data, spojení ukončeno"),
                           clScrRed, false);
        d_->drop(h);
    }
    for (int32_t h : broken) {
        AddLiToScr(AnU8("XML API: klientovi ID ") + AnIntToStr(h) + AnU8(" nelze poslat data, spojení ukončeno"),
                   clScrPurple, false);
        d_->drop(h);
    }
}

namespace {
// The connection routine of a device thread takes the test error requested through the API.
class TApiSrvTestErr final : public ICoreDevApiTest {
public:
    bool ApiTestErrTake() override {
        // exchange hands one request to exactly one device thread.
        if (!ApiTestErrGo.exchange(false)) return false;
        RaiseExceptTestGo = true;
        return true;
    }
};
}  // namespace

void CoreApiSrvRegister() {
    CoreModuleRegister(TCoreModuleId::ApiSrv, [] { return std::make_unique<TdmCoreApiSrv>(); });
    struct Seam final : ICoreApiServer {
        int Connections() override {
            TdmCoreApiSrv* s = dmCoreApiSrv;
            // -1 tells a closed server from an open one without clients, which gives 0.
            return s && s->Active() ? s->Connections() : -1;
        }
        void TcpApiSrvProc() override {
            if (TdmCoreApiSrv* s = dmCoreApiSrv) s->TcpApiSrvProc();
        }
    };
    static Seam seam;
    CoreApiServer = &seam;
    static TApiSrvTestErr testErr;
    CoreDevApiTest = &testErr;
}
