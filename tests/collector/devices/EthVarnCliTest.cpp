/*
 * Exercises the Varnel client on two levels: raw bytes handed straight to its receive pass, and
 * whole exchanges over a loopback socket with a small scripted device. Encoded frames go in; the
 * outcome is read from recording receivers, request callbacks, the leftover buffer and the error
 * text. In the socket tests the main thread runs the event loop for both ends of the connection,
 * so a blocking request has to run on another thread or its reply could not arrive. Timeouts
 * follow the fixture's clock, which stands still until a test advances it.
 */
#include "collector/devices/udmEthVarnCli.h"
#include "collector/devices/uCoreModul.h"
#include "common/uAnsiCompat.h"
#include "tests/support/CommonFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/support/EventLoop.h"

using testsupport::spinUntil;

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

using uVarnel97::Decode;
using uVarnel97::Encode;

// Allocations of the calling thread while it counts them: a receive pass must not allocate for
// each frame it handles.
namespace {
// Set just around the measured call. Being per thread, it keeps the allocations of other threads
// out of the count.
thread_local bool tCountAllocs = false;
thread_local size_t tAllocs = 0;
}  // namespace

// Replaces the global operator for the whole test program, so it must also work normally while
// nothing is counted. malloc(0) may return null, which would be taken for exhausted memory, so a
// zero size asks for one byte.
void* operator new(std::size_t n) {
    if (tCountAllocs) ++tAllocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The memory now comes from malloc, so both forms of delete have to give it back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Encodes one frame and drops the encoder's error text. A frame is "*a", two length bytes,
// address, SIG, instruction or acknowledgement, data, checksum and CR: 9 bytes plus the data. The
// length counts the bytes that follow the length field.
std::string fr(uint8_t adr, uint8_t sig, uint8_t ack, const std::string& data = {}) {
    AnsiString err;
    return Encode(err, adr, sig, ack, data);
}


// A receiver that records the unsolicited frames it gets.
struct Sink : IVarnelAutoTxSink {
    // Records the frame before looking at `fail`, so a refused frame is in the list too.
    bool AutoTxReceived_e(AnsiString& Err, const TVarnelFormat97& S97) override {
        std::lock_guard lk(m);
        got.emplace_back(S97.INST_ACK, S97.DATA);
        if (fail) Err += "refused";
        return !fail;
    }
    // Returns a copy taken under the lock, because a pass may run on a request's thread while the
    // test reads from its own.
    std::vector<std::pair<int, std::string>> frames() {
        std::lock_guard lk(m);
        return got;
    }
    std::mutex m;
    std::vector<std::pair<int, std::string>> got;
    bool fail = false;
};

using Frames = std::vector<std::pair<int, std::string>>;

// A device on 127.0.0.1 that answers each request frame through `respond`.
class FakeDevice {
public:
    // Port 0 lets the system pick a free port, which port() then reports. A later connection
    // replaces `conn` and empties `in`, so half a frame from the old connection is not joined to
    // the new one's bytes. The read handler captures its own socket, since `conn` may point to a
    // newer one by then.
    FakeDevice() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            conn = server.nextPendingConnection();
            in.clear();
            QObject::connect(conn, &QTcpSocket::readyRead, conn, [this, c = conn] { read(c); });
        });
    }
    uint16_t port() const { return server.serverPort(); }
    // Needs an accepted connection, as `conn` is null until the first client arrives.
    void send(const std::string& b) {
        conn->write(b.data(), static_cast<qint64>(b.size()));
        conn->flush();
    }

    QTcpServer server;
    QTcpSocket* conn = nullptr;
    std::vector<TVarnelFormat97> requests;
    // Returns the raw bytes to send back, possibly several frames in one string. An empty result
    // leaves the request unanswered, which is how a test provokes a timeout.
    std::function<std::string(const TVarnelFormat97&)> respond;

private:
    // TCP keeps no frame boundaries, so bytes collect in `in` and GetPacket takes out one complete
    // frame per turn until it returns nothing. A request is recorded before `respond` sees it.
    void read(QTcpSocket* c) {
        const QByteArray b = c->readAll();
        in.append(b.constData(), static_cast<size_t>(b.size()));
        for (;;) {
            AnsiString e;
            const AnsiString f = uVarnel97::GetPacket(e, in, true);
            if (f.empty()) break;
            TVarnelFormat97 req;
            Decode(e, f, req);
            requests.push_back(req);
            if (respond) {
                const std::string out = respond(req);
                if (!out.empty()) c->write(out.data(), static_cast<qint64>(out.size()));
            }
        }
    }
    AnsiString in;
};

// Holds one workplace record and two recording receivers, one for the driver and one for the event
// object. Tests use either bare(), which needs no socket, or the client inside the workplace
// record.
class EthVarnCliTest : public testsupport::CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        // No device thread here: the socket events run on this thread's event loop.
        TvkReactorsOnEventLoop(true);
        aTvkCore.clear();
        aTvkCore.emplace_back().ModulName = "Lis 1";
    }
    void TearDown() override {
        // The record, with any client in it, goes away while the event-loop mode is still on, in
        // reverse order to SetUp.
        aTvkCore.clear();
        TvkReactorsOnEventLoop(false);
        CommonFolderTest::TearDown();
    }
    TModulRec& rec() { return aTvkCore[0]; }

    // Runs fn on a thread of its own while this thread delivers the socket events; `each` runs
    // on the loop's thread between events.
    template <typename Fn, typename Each>
    auto offThread(Fn fn, Each each) {
        return testsupport::runOffThread(clock_, fn, each);
    }
    template <typename Fn>
    auto offThread(Fn fn) {
        return offThread(fn, [] {});
    }

    // A client without a socket: the receive pass alone.
    std::shared_ptr<TEthVarnCliObj> bare(TVarnelDriverKind kind = TVarnelDriverKind::Pivex, bool withEvent = true) {
        // Hands over the receivers the fixture holds at this moment, so a test that swaps `driver`
        // or `event` does so before calling bare().
        auto c = std::make_shared<TEthVarnCliObj>();
        c->SetAutoTxTargets(driver, kind, withEvent ? event : nullptr);
        return c;
    }

    // The workplace's client, connected to the fake device.
    TEthVarnCliObj& connect(FakeDevice& dev) {
        AnsiString err;
        EthVarnObj_Create(0, err);
        EXPECT_TRUE(err.empty()) << err;
        TEthVarnCliObj& c = *rec().EthVarnObj;
        c.SetAutoTxTargets(driver, TVarnelDriverKind::Pivex, event);
        AnsiString res;
        c.ConnectSocketStart("127.0.0.1", dev.port(), res);
        EXPECT_EQ(res, "");
        // The two ends learn of the connection separately. Without waiting for `dev.conn` too, a
        // test could send from a device that has no socket yet.
        EXPECT_TRUE(spinUntil([&] { return rec().EthVarnObj_OnConnect.load() && dev.conn; }));
        return c;
    }

    std::shared_ptr<Sink> driver = std::make_shared<Sink>();
    std::shared_ptr<Sink> event = std::make_shared<Sink>();
};

// ------------------------------------------------------------------ receive pass

TEST_F(EthVarnCliTest, UnsolicitedFramesReachTheirReceivers) {
    // Six frames with instructions 12, 13, 14, 15, 7 and 16. A frame that nobody takes is consumed
    // without an error: in the terminal case 12, 7 and 16 reach neither receiver, and for Sorel6
    // so does 15.
    const std::string all = fr(0x31, 1, 12, "r") + fr(0x31, 2, 13, "in") + fr(0x31, 3, 14, "cnt") +
                            fr(0x31, 4, 15, "bar") + fr(0x31, 5, 7, "x") + fr(0x31, 6, 16, "y");
    struct Case {
        const char* name;
        TVarnelDriverKind kind;
        bool withEvent;
        Frames toDriver, toEvent;
    } cases[] = {
        {"terminal", TVarnelDriverKind::Pivex, true, {{13, "in"}}, {{14, "cnt"}, {15, "bar"}}},
        {"module without event object", TVarnelDriverKind::Pivex, false, {{13, "in"}}, {}},
        {"Sorel6 / Ulvar", TVarnelDriverKind::Sorel6, false, {{13, "in"}, {14, "cnt"}}, {}},
    };
    for (const Case& c : cases) {
        driver = std::make_shared<Sink>();
        event = std::make_shared<Sink>();
        auto cli = bare(c.kind, c.withEvent);
        AnsiString err;
        EXPECT_TRUE(cli->DoDataRecive_e(err, all)) << c.name << err;
        EXPECT_EQ(driver->frames(), c.toDriver) << c.name;
        EXPECT_EQ(event->frames(), c.toEvent) << c.name;
        EXPECT_EQ(cli->BufferX(), "") << c.name;
    }

    // A receiver's failure is reported under the dispatch labels.
    driver->fail = true;
    // Uses the driver left by the loop's last case, now set to refuse.
    auto cli = bare();
    AnsiString err;
    EXPECT_FALSE(cli->DoDataRecive_e(err, fr(0x31, 2, 13, "in")));
    EXPECT_EQ(err, " DoDataRecive: DoPacketReceive:e2 PacketReceiveAutoTx:e1:refused");
}

TEST_F(EthVarnCliTest, BrokenFrameIsSkippedAndTheFramesBehindItArrive) {
    std::string badSum = fr(0x31, 1, 13, "bad");
    // The checksum sits just before the closing CR, and an XOR with a non-zero value is sure to
    // change it.
    badSum[badSum.size() - 2] ^= 0x55;
    std::string noCr = fr(0x31, 1, 13, "bad");
    noCr.back() = 'X';
    // Built by hand because Encode adds an instruction byte. Length 4 covers address, SIG,
    // checksum and CR; the checksum is correct, so the size is what gets reported.
    std::string eight = "*a";
    eight += std::string("\x00\x04\x31\x07", 4);
    eight += static_cast<char>(uVarnel97::CheckSum(eight));
    eight += '\r';
    // In the garbled case, length 8 claims the 0x31 and seven bytes of the good frame: '*', 'a',
    // two length bytes, address, SIG and 13. The claimed frame therefore ends in a CR and fails on
    // its checksum, and the search has to resume inside it to find the good frame.
    struct Case {
        const char* name;
        std::string before;
        const char* report;  // empty: nothing to report
    } cases[] = {
        {"checksum", badSum, "incorrect packet, errorcode:5"},
        // A garbled length whose end lands on the good frame's acknowledgement 13 (= CR).
        {"garbled length", std::string("*a\x00\x08\x31", 5), "incorrect packet, errorcode:5"},
        {"address 0xFF", fr(0xFF, 1, 13, "bad"), "RCV packet ADR=$FF !"},
        {"no terminator at the start", noCr, " DoDataRecive:1|*a"},
        {"no terminator behind stray bytes", "zz" + noCr, " DoDataRecive:2|*a"},
        {"shorter than 9 bytes", eight, "Decode:Len<9"},
        {"stray bytes", "garbage", ""},
    };
    for (const Case& c : cases) {
        driver = std::make_shared<Sink>();
        auto cli = bare();
        AnsiString err;
        // The pass returns false for a reported frame although it goes on and delivers the good
        // one, so the result and the delivery are checked separately.
        const bool ok = cli->DoDataRecive_e(err, c.before + fr(0x31, 2, 13, "good"));
        EXPECT_EQ(driver->frames(), (Frames{{13, "good"}})) << c.name;
        if (*c.report) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_NE(err.find(c.report), AnsiString::npos) << c.name << ": " << err;
        } else {
            EXPECT_TRUE(ok) << c.name << err;
        }
        // The broken bytes are gone: the next pass neither reports them again nor stops at them.
        err.clear();
        EXPECT_TRUE(cli->DoDataRecive_e(err, fr(0x31, 3, 13, "next"))) << c.name << ": " << err;
        EXPECT_EQ(driver->frames().size(), 2u) << c.name;
        EXPECT_EQ(cli->BufferX(), "") << c.name;
    }
}

TEST_F(EthVarnCliTest, FrameSplitOverPassesArrivesOnce) {
    auto cli = bare();
    // The frame has 12 bytes, 9 plus 3 of data, and is cut into pieces of 3, 5 and 4.
    const std::string f = fr(0x31, 9, 13, "abc");
    AnsiString err;
    EXPECT_TRUE(cli->DoDataRecive_e(err, "junk" + f.substr(0, 3)));
    EXPECT_EQ(cli->BufferX(), f.substr(0, 3)) << "the frame start waits, the junk is gone";
    EXPECT_TRUE(cli->DoDataRecive_e(err, f.substr(3, 5)));
    EXPECT_TRUE(driver->frames().empty());
    // Brings the last 4 bytes of the first frame and a whole second one in the same chunk, so this
    // pass delivers two.
    EXPECT_TRUE(cli->DoDataRecive_e(err, f.substr(8) + f));
    EXPECT_EQ(driver->frames(), (Frames{{13, "abc"}, {13, "abc"}}));
    EXPECT_TRUE(err.empty()) << err;
}

TEST_F(EthVarnCliTest, PassHandlesAThousandFramesAndKeepsTheRest) {
    auto cli = bare();
    const std::string f = fr(0x31, 1, 13, "s");
    std::string many;
    for (int i = 0; i < 2500; ++i) many += f;
    AnsiString err;
    EXPECT_TRUE(cli->DoDataRecive_e(err, many));
    EXPECT_EQ(driver->frames().size(), 1000u);
    EXPECT_EQ(cli->BufferX().size(), 1500 * f.size());
    // Each further call adds one frame and handles up to 1000: 1500 + 1 leaves 501, and then 501 +
    // 1 = 502 fit into one pass, which makes 2502 in total.
    EXPECT_TRUE(cli->DoDataRecive_e(err, f));
    EXPECT_EQ(driver->frames().size(), 2000u);
    EXPECT_TRUE(cli->DoDataRecive_e(err, f));
    EXPECT_EQ(driver->frames().size(), 2502u);
    EXPECT_EQ(cli->BufferX(), "");
}

TEST_F(EthVarnCliTest, APassOfSoundFramesAllocatesNothingForEachFrame) {
    // Stores nothing, unlike Sink, whose string copies and growing list would show up in the
    // count. Testing the size also confirms that the data arrives at full length.
    struct Counting : IVarnelAutoTxSink {
        bool AutoTxReceived_e(AnsiString&, const TVarnelFormat97& f) override {
            n += f.DATA.size() == 40 ? 1 : 0;
            return true;
        }
        int n = 0;
    };
    auto sink = std::make_shared<Counting>();
    TEthVarnCliObj cli;
    cli.SetAutoTxTargets(sink, TVarnelDriverKind::Pivex, nullptr);
    std::string frames;
    // 40 characters exceed the small-string buffer of the usual std::string implementations, so
    // copying a frame's data into a fresh string would cost an allocation and be noticed.
    for (int i = 0; i < TEthVarnCliObj::MaxFramesPerPass; ++i)
        frames += fr(0x31, static_cast<uint8_t>(i), 13, std::string(40, static_cast<char>('a' + i % 26)));
    AnsiString err;
    ASSERT_TRUE(cli.DoDataRecive_e(err, frames)) << err;  // the buffers take their size
    tAllocs = 0;
    // Counting covers just the second pass, and stops before the assertions, which may allocate on
    // their own.
    tCountAllocs = true;
    const bool ok = cli.DoDataRecive_e(err, frames);
    tCountAllocs = false;
    EXPECT_TRUE(ok) << err;
    EXPECT_EQ(sink->n, 2 * TEthVarnCliObj::MaxFramesPerPass);
    EXPECT_LT(tAllocs, 10u) << "allocations for " << TEthVarnCliObj::MaxFramesPerPass << " frames";
}

TEST_F(EthVarnCliTest, OversizedChunkKeepsItsNewestBytes) {
    auto cli = bare();
    std::string chunk = fr(0x31, 1, 13, "old");
    // Both real frames take 12 bytes, so the filler is 140000 - 24 = 139976 bytes and the whole
    // chunk comes to exactly 140000. The frame at the front is lost with the surplus, and the pass
    // still returns true.
    chunk += std::string(140000 - 2 * chunk.size(), 'x');
    chunk += fr(0x31, 2, 13, "new");
    AnsiString err;
    EXPECT_TRUE(cli->DoDataRecive_e(err, chunk));
    EXPECT_EQ(driver->frames(), (Frames{{13, "new"}}));
}

// ------------------------------------------------------------------ request slots

TEST_F(EthVarnCliTest, RepliesReachOnlyRequestsStillWaiting) {
    auto cli = bare();
    std::vector<std::pair<int, std::string>> calls;
    auto cb = [&](const TVarnelFormat97& snd, const TVarnelFormat97& rcv) { calls.emplace_back(snd.INST_ACK, rcv.DATA); };
    AnsiString err;
    // The SIG ties a reply to its request: the callback gets the stored request together with the
    // reply. The slot waits 500 ms by the test clock.
    const int a = cli->GetFreeSig_e(err, 0x20, 500, cb);
    ASSERT_GE(a, 0);
    EXPECT_TRUE(cli->DoDataRecive_e(err, fr(0x31, static_cast<uint8_t>(a), 0, "ok")));
    EXPECT_EQ(calls.size(), 1u);
    // SigFree yields true for a slot in which no request is waiting any more, here because the
    // reply has come.
    EXPECT_TRUE(cli->SigFree(static_cast<uint8_t>(a)));

    // Round robin: the next request does not reuse the SIG just freed.
    const int b = cli->GetFreeSig_e(err, 0x20, 500, cb);
    EXPECT_NE(b, a);
    // One millisecond past the slot's 500, so the reply that follows counts as late.
    clock_.advanceMs(501);
    EXPECT_TRUE(cli->DoDataRecive_e(err, fr(0x31, static_cast<uint8_t>(b), 0, "late")));
    EXPECT_TRUE(cli->DoDataRecive_e(err, fr(0x31, static_cast<uint8_t>(a), 0, "again")));
    EXPECT_EQ(calls.size(), 1u) << "a late reply and a reply for a free slot are dropped";
    EXPECT_TRUE(cli->SigFree(static_cast<uint8_t>(b)));

    // A synchronous request's slot is matched by its exchange, never by a pass.
    const int s = cli->GetFreeSig_e(err, 0x31, 500, {}, true);
    EXPECT_TRUE(cli->DoDataRecive_e(err, fr(0x31, static_cast<uint8_t>(s), 0, "x")));
    // False means the slot is still taken: the pass dropped the matching reply without ending the
    // request and without an error.
    EXPECT_FALSE(cli->SigFree(static_cast<uint8_t>(s)));
    EXPECT_TRUE(err.empty()) << err;
}

TEST_F(EthVarnCliTest, AllSlotsTakenIsAStackOverload) {
    auto cli = bare();
    AnsiString err;
    // The SIG is a single byte, which limits the requests waiting at one time to 256.
    for (int i = 0; i < 256; ++i) ASSERT_GE(cli->GetFreeSig_e(err, 1, 1000), 0) << i;
    EXPECT_EQ(cli->GetFreeSig_e(err, 1, 1000), -1);
    EXPECT_EQ(err, " GetFreeSig:SIG stack overload");
    err.clear();
    clock_.advanceMs(1001);
    EXPECT_GE(cli->GetFreeSig_e(err, 1, 1000), 0) << "slots past their timeout are reused";
    EXPECT_TRUE(err.empty());
}

// ------------------------------------------------------------------ over a socket

TEST_F(EthVarnCliTest, SynchronousRequestsAgainstADevice) {
    FakeDevice dev;
    // Multi-byte values come high byte first: 01 25 is product 0x0125, 00 07 is serial 7 and the
    // last four bytes are the data. The explicit length is needed because the literal contains a
    // zero byte.
    AnsiString factory = std::string("\x01\x25\x00\x07\xDE\xAD\xBE\xEF", 8);
    dev.respond = [&](const TVarnelFormat97& q) -> std::string {
        if (q.INST_ACK == VarnelInstInfo) return fr(0x31, q.SIG, 0, "Pivex ETH 8/8;F97;V1.2.3");
        if (q.INST_ACK == VarnelInstFactoryInfo) return fr(0x31, q.SIG, 0, factory);
        if (q.INST_ACK == 0x60) return fr(0x31, q.SIG, 2);
        // A request to one address ignores the same SIG from another address.
        if (q.INST_ACK == 0x31) return fr(0x32, q.SIG, 0, "other") + fr(0x31, q.SIG, 0, "mine");
        return {};
    };
    TEthVarnCliObj& c = connect(dev);

    AnsiString info;
    EXPECT_TRUE(offThread([&] { return c.CmdGetInfo(info); }));
    EXPECT_EQ(info, "Pivex ETH 8/8;F97;V1.2.3");
    EXPECT_EQ(c.LastResultStatus(), srsOK);

    uint16_t product = 0, serial = 0;
    uint32_t data = 0;
    EXPECT_TRUE(offThread([&] { return c.CmdGetFactoryInfo(product, serial, data); }));
    EXPECT_EQ(product, 0x0125);
    EXPECT_EQ(serial, 7);
    EXPECT_EQ(data, 0xDEADBEEFu);
    // `respond` captures `factory` by reference, so the next reply is one byte short.
    factory.pop_back();
    EXPECT_FALSE(offThread([&] { return c.CmdGetFactoryInfo(product, serial, data); })) << "7 bytes are too few";

    AnsiString back;
    int ack = -1;
    // A reply does arrive, but with acknowledgement 2 instead of 0: the call fails, yet still
    // hands out the code, and the status tells this apart from a timeout.
    EXPECT_FALSE(offThread([&] { return c.SndAndRcv(0x60, AnsiString("\x80"), back, ack, 500, true); }));
    EXPECT_EQ(ack, 2);
    EXPECT_EQ(c.LastResultStatus(), srsBadAck);

    // Until here requests went out with VarnelAdrAny and a reply from 0x31 was accepted. Now the
    // sender has to match, so the frame from 0x32 is passed over although it comes first and
    // carries the right SIG.
    c.SetADR(0x31);
    EXPECT_TRUE(offThread([&] { return c.SndAndRcv(0x31, AnsiString(), back, 500, true); }));
    EXPECT_EQ(back, "mine");

    // Info, factory info twice, 0x60 and 0x31 make five, so index 4 is the request sent after
    // SetADR.
    ASSERT_EQ(dev.requests.size(), 5u);
    EXPECT_EQ(dev.requests[0].ADR, VarnelAdrAny);
    EXPECT_EQ(dev.requests[4].ADR, 0x31);
    EXPECT_NE(dev.requests[0].SIG, dev.requests[1].SIG);
    EXPECT_EQ(errLog(), "") << "answered requests write no error-log line";
}

TEST_F(EthVarnCliTest, ReplyInTheSameSegmentAsAnUnsolicitedFrame) {
    FakeDevice dev;
    // Both frames leave in one write with the unsolicited one in front, so the waiting request has
    // to look past it.
    dev.respond = [](const TVarnelFormat97& q) { return fr(0x31, 77, 13, "\x05") + fr(0x31, q.SIG, 0, "reply"); };
    TEthVarnCliObj& c = connect(dev);
    AnsiString back;
    // The clock stands still: only a reply found in the segment can end the request.
    EXPECT_TRUE(offThread([&] { return c.SndAndRcv(0x31, AnsiString(), back, 500, true); }));
    EXPECT_EQ(back, "reply");
    EXPECT_EQ(driver->frames(), (Frames{{13, "\x05"}})) << "the unsolicited frame is dispatched by the final pass";
}

TEST_F(EthVarnCliTest, LateReplyIsNotTakenForTheNextRequest) {
    FakeDevice dev;
    std::vector<uint8_t> sigs;
    dev.respond = [&](const TVarnelFormat97& q) -> std::string {
        sigs.push_back(q.SIG);
        if (sigs.size() == 1) return {};  // the first request times out
        return fr(0x31, sigs[0], 0, "OLD") + fr(0x31, q.SIG, 0, "NEW");
    };
    TEthVarnCliObj& c = connect(dev);
    AnsiString back;
    bool moved = false;
    EXPECT_FALSE(offThread([&] { return c.SndAndRcv(0x31, AnsiString(), back, 1000, true); },
                           [&] {
                               // The clock moves once, and not before the device has the request.
                               // An earlier step could fall before the wait begins, and then
                               // nothing would end it.
                               if (!moved && !dev.requests.empty()) {
                                   clock_.advanceMs(1001);
                                   moved = true;
                               }
                           }));
    EXPECT_EQ(c.LastResultStatus(), srsTimeout);
    EXPECT_EQ(errLog(), "") << "a timeout writes no error-log line";

    // The device answers with the first request's SIG and then with the current one. "OLD" is
    // passed over because the second request was given a different SIG.
    EXPECT_TRUE(offThread([&] { return c.SndAndRcv(0x31, AnsiString(), back, 1000, true); }));
    EXPECT_EQ(back, "NEW");
    ASSERT_EQ(sigs.size(), 2u);
    EXPECT_NE(sigs[0], sigs[1]);
}

TEST_F(EthVarnCliTest, SendWithoutConnectionFailsWithTheWholeChain) {
    AnsiString err;
    EthVarnObj_Create(0, err);
    ASSERT_EQ(err, "");
    TEthVarnCliObj& c = *rec().EthVarnObj;
    c.SetAutoTxTargets(driver, TVarnelDriverKind::Pivex, event);
    // Bytes that arrived before the request still reach their receiver.
    rec().EthVarnObj_ReadBuff = fr(0x31, 5, 13, "\x01");

    TVarnelFormat97 back;
    // A failed send still goes through the end of the exchange: waiting bytes are dispatched,
    // EthVarnObj_SndRcvRun is reset and the slot is given back, which the loop over the 256 SIGs
    // confirms.
    EXPECT_FALSE(c.SndAndRcvEx_e(err, 0x31, "Q", back, -1, true));
    EXPECT_EQ(err, " SndAndRcvEx: SndRcv:SocketSend not OK");
    EXPECT_EQ(rec().getText(&TModulRec::EthVarnObj_OnSendExc), "not ObjConn");
    EXPECT_EQ(driver->frames(), (Frames{{13, "\x01"}}));
    EXPECT_FALSE(rec().EthVarnObj_SndRcvRun.load());

    err.clear();
    EXPECT_FALSE(c.Send_e(err, 0x31, 1, 0x20, "Q"));
    EXPECT_EQ(err, " Send: SockSend:not ObjConn");

    // This form has no error argument; the failure goes to the error log, with the module name,
    // the chain of labels and the request's data.
    EXPECT_FALSE(c.SndAndRcv(0x31, AnsiString("DATA"), 500, true));
    EXPECT_NE(errLog().find("Lis 1 SndAndRcvEx: SndRcv:SocketSend not OK|DATA|"), std::string::npos) << errLog();
    for (int s = 0; s < 256; ++s) EXPECT_TRUE(c.SigFree(static_cast<uint8_t>(s))) << s;
}

TEST_F(EthVarnCliTest, RequestWithoutWaitingGetsItsReplyThroughACallback) {
    FakeDevice dev;
    dev.respond = [](const TVarnelFormat97& q) { return fr(0x31, q.SIG, 0, "done"); };
    TEthVarnCliObj& c = connect(dev);
    std::atomic<int> calls{0};
    TVarnelFormat97 snd, rcv;
    auto cb = [&](const TVarnelFormat97& s, const TVarnelFormat97& r) {
        snd = s;
        rcv = r;
        ++calls;
    };
    // With waiting turned off, the call returns without the reply. That stays in the workplace's
    // read buffer until DoDataReciveBuff_e takes it, and the callback runs inside that pass, on
    // the helper thread.
    EXPECT_TRUE(offThread([&] { return c.SndAndRcv(0x20, AnsiString("\x83"), 500, false, cb); }));
    ASSERT_TRUE(spinUntil([&] { return rec().EthVarnObj_OnRecv.load(); }));
    AnsiString err;
    EXPECT_TRUE(offThread([&] { return c.DoDataReciveBuff_e(err); })) << err;
    EXPECT_EQ(calls.load(), 1);
    // The callback's first argument is the request as it was sent, with instruction and data.
    EXPECT_EQ(snd.INST_ACK, 0x20);
    EXPECT_EQ(snd.DATA, "\x83");
    EXPECT_EQ(rcv.DATA, "done");
}

TEST_F(EthVarnCliTest, TwoThreadsExchangeOnOneConnection) {
    FakeDevice dev;
    // Each reply echoes its request and comes with an unsolicited frame in front of it.
    dev.respond = [](const TVarnelFormat97& q) { return fr(0x31, 200, 13, "u") + fr(0x31, q.SIG, 0, q.DATA); };
    TEthVarnCliObj& c = connect(dev);
    std::atomic<int> wrong{0};
    // The data differs by thread and turn, from "A0" to "B14", so an echo handed to the wrong
    // request shows up as a mismatch.
    auto worker = [&](char tag) {
        for (int i = 0; i < 15; ++i) {
            AnsiString back;
            const AnsiString data = std::string(1, tag) + AnIntToStr(i);
            if (!c.SndAndRcv(0x31, data, back, 1000, true) || back != data) ++wrong;
        }
        return true;
    };
    EXPECT_TRUE(offThread([&] {
        std::thread other([&] { worker('B'); });
        worker('A');
        // Has to come before the lambda returns, because destroying a std::thread that is still
        // joinable ends the program.
        other.join();
        return true;
    }));
    EXPECT_EQ(wrong.load(), 0);
    // Two threads with 15 requests each, and one unsolicited frame per reply: 30, with none lost
    // or dispatched twice.
    EXPECT_EQ(driver->frames().size(), 30u);
}

// ------------------------------------------------------------------ socket events

TEST_F(EthVarnCliTest, SocketEventsFillTheWorkplaceRecord) {
    FakeDevice dev;
    TEthVarnCliObj& c = connect(dev);
    EXPECT_TRUE(c.VarnCliSock_Connected.load());
    EXPECT_TRUE(rec().EthVarnObj_EventToTimer.load());
    EXPECT_EQ(c.SocketStat(), ssConnected);

    // These bytes are no frame, yet they arrive unchanged: the socket event just stores them, and
    // cutting frames is left to a receive pass.
    dev.send("abc");
    ASSERT_TRUE(spinUntil([&] { return rec().EthVarnObj_OnRecv.load(); }));
    {
        std::lock_guard bl(rec().BufLock);
        EXPECT_EQ(rec().EthVarnObj_ReadBuff, "abc");
    }

    dev.conn->disconnectFromHost();
    ASSERT_TRUE(spinUntil([&] { return rec().EthVarnObj_OnDisconnet.load(); }));
    EXPECT_FALSE(c.VarnCliSock_Connected.load());
    EXPECT_EQ(c.SocketStat(), ssDisconnected);

    // Nobody listens any more: the error event carries the Windows number and its text.
    const uint16_t port = dev.port();
    dev.server.close();
    AnsiString res;
    c.ConnectSocketStart("127.0.0.1", port, res);
    ASSERT_TRUE(spinUntil([&] { return c.VarnCliSock_OnSockError.load(); }));
    EXPECT_EQ(rec().getText(&TModulRec::EthVarnObj_OnSockErr), AnU8("10061 (spojení odmítnuto) "));
}

TEST_F(EthVarnCliTest, NewConnectionStartsWithEmptyBuffers) {
    FakeDevice dev;
    TEthVarnCliObj& c = connect(dev);
    // The old connection leaves the head of a frame behind, and bytes nobody took.
    AnsiString err;
    // The head announces 8 bytes and brings one, so it stays in the client's own buffer, which is
    // separate from the record's read buffer filled below.
    EXPECT_TRUE(c.DoDataRecive_e(err, std::string("*a\x00\x08\x31", 5)));
    dev.conn->disconnectFromHost();
    ASSERT_TRUE(spinUntil([&] { return rec().EthVarnObj_OnDisconnet.load(); }));
    {
        std::lock_guard bl(rec().BufLock);
        rec().EthVarnObj_ReadBuff = "stale";
    }
    // Still set from the first connection; without the reset the wait below would end at once.
    rec().EthVarnObj_OnConnect = false;
    AnsiString res;
    c.ConnectSocketStart("127.0.0.1", dev.port(), res);
    ASSERT_TRUE(spinUntil([&] { return rec().EthVarnObj_OnConnect.load(); }));
    {
        std::lock_guard bl(rec().BufLock);
        EXPECT_EQ(rec().EthVarnObj_ReadBuff, "");
    }
    rec().EthVarnObj_OnRecv = false;
    // `dev.conn` may still be the old, closed socket until the server takes the new connection, so
    // a non-null pointer is not enough here.
    ASSERT_TRUE(spinUntil([&] { return dev.conn && dev.conn->state() == QAbstractSocket::ConnectedState; }));
    dev.send(fr(0x31, 1, 13, "fresh"));
    ASSERT_TRUE(spinUntil([&] { return rec().EthVarnObj_OnRecv.load(); }));
    // Had the old head survived, its length 8 would reach up to the 13 in the new frame, and this
    // pass would report a broken packet.
    EXPECT_TRUE(c.DoDataReciveBuff_e(err)) << err;
    EXPECT_EQ(driver->frames(), (Frames{{13, "fresh"}}));
}

}  // namespace
