// The HTTP server of the data port over real sockets on 127.0.0.0/8: what it takes as a request,
// how an answer goes out (the head, pieces, a file, a length that is not kept), and what a
// sender that trickles or floods gets, with the request deadline on an injected clock.
#include "platform/Clock.h"
#include "platform/HttpServer.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::LoopbackConnect;

namespace {

// Sends `request` from `from` and reads until the server closes; "" when nothing came.
std::string exchange(int port, const std::string& request, const std::string& from = "127.0.0.1") {
    const int s = LoopbackConnect(port, from);
    if (s < 0) return "<no connection>";
    timeval tv{30, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string raw;
    char buf[65536];
    for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) raw.append(buf, static_cast<size_t>(n));
    ::close(s);
    return raw;
}

std::string bodyOf(const std::string& raw) {
    const size_t he = raw.find("\r\n\r\n");
    return he == std::string::npos ? std::string() : raw.substr(he + 4);
}

// True once the server has closed the connection (within the wait).
bool closedByServer(int s, std::chrono::seconds wait = std::chrono::seconds(20)) {
    timeval tv{static_cast<time_t>(wait.count()), 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c;
    const ssize_t n = ::recv(s, &c, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

class HttpServerTest : public ::testing::Test {
protected:
    void start(plat::HttpServer::Handler h = {}) {
        if (!h)
            h = [](const plat::HttpRequest& r, plat::HttpAnswer& a) {
                const std::string body = r.method + " " + r.target + " from " + r.remote;
                a.begin(200, "text/plain", static_cast<int64_t>(body.size()));
                a.put(body);
            };
        srv_.start(opt_, std::move(h), [this](plat::HttpServer::Notice n, const std::string& remote) {
            std::lock_guard g(m_);
            notices_.emplace_back(n, remote);
        });
        port_ = srv_.port();
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        for (int fd : held_) ::close(fd);
        srv_.stop();
    }
    int countNotices(plat::HttpServer::Notice n) {
        std::lock_guard g(m_);
        int k = 0;
        for (const auto& e : notices_) k += e.first == n;
        return k;
    }
    // Waits until the server holds `n` connections.
    bool holds(int n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (srv_.connections() != n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return srv_.connections() == n;
    }

    plat::ManualClock clock_;
    plat::ScopedClock scoped_{clock_};
    plat::HttpServer::Options opt_;
    plat::HttpServer srv_;
    int port_ = 0;
    std::vector<int> held_;
    std::mutex m_;
    std::vector<std::pair<plat::HttpServer::Notice, std::string>> notices_;
};

TEST_F(HttpServerTest, RequestsItTakesAndThoseItAnswersItself) {
    start();
    const std::regex head(
        "HTTP/1\\.1 200 OK\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d [A-Z][a-z][a-z] \\d{4} "
        "\\d\\d:\\d\\d:\\d\\d GMT\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: \\d+\r\n\r\n.*");
    struct Case {
        const char* request;
        const char* status;  // the start of the answer; "" for a connection closed without one
        const char* body;
    } cases[] = {
        {"GET /a.xml?x=1&y=%20 HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 ", "GET /a.xml?x=1&y=%20 from 127.0.0.1"},
        {"\r\nPOST /b HTTP/1.0\r\n\r\n", "HTTP/1.1 200 ", "POST /b from 127.0.0.1"},
        {"GET /c HTTP/1.1\nHost: x\n\n", "HTTP/1.1 200 ", "GET /c from 127.0.0.1"},
        // Bytes after the request are taken off before the close, which would reset the answer.
        {"GET /f HTTP/1.1\r\n\r\nsomething more", "HTTP/1.1 200 ", "GET /f from 127.0.0.1"},
        {"GET /d\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n", nullptr},
        {"GET /e HTTP/2.0\r\nHost: x\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported\r\n", nullptr},
        {"GARBAGE\r\n\r\n", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const std::string raw = exchange(port_, c.request);
        EXPECT_EQ(raw.substr(0, std::string(c.status).size()), c.status);
        if (c.body) {
            EXPECT_TRUE(std::regex_match(raw, head)) << raw;
            EXPECT_EQ(bodyOf(raw), c.body);
        }
        if (std::string(c.status).empty()) {
            EXPECT_EQ(raw, "");
        }
    }
    EXPECT_EQ(plat::HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(plat::HttpDate(1710486902), "Fri, 15 Mar 2024 07:15:02 GMT");
}

TEST_F(HttpServerTest, AnAnswerKeepsTheLengthItAnnounced) {
    testsupport::TempDir dir;
    const std::string fileBytes(300000, 'f');
    ASSERT_TRUE(testsupport::writeBytes(dir.file("f"), fileBytes));
    start([&](const plat::HttpRequest& r, plat::HttpAnswer& a) {
        if (r.target == "/pieces") {
            // 1 MB in pieces of every size, written in place.
            a.begin(200, "x", 1 << 20);
            for (size_t done = 0, step = 1; done < (1u << 20); step = step * 3 % 70001 + 1) {
                const size_t n = std::min<size_t>(step, (1u << 20) - done);
                char* p = a.space(n);
                ASSERT_NE(p, nullptr);
                for (size_t i = 0; i < n; ++i) p[i] = static_cast<char>('a' + (done + i) % 26);
                ASSERT_TRUE(a.commit(n));
                done += n;
            }
        } else if (r.target == "/file") {
            const int fd = ::open(QFile::encodeName(dir.file("f")).constData(), O_RDONLY);
            a.begin(200, "", static_cast<int64_t>(fileBytes.size()));
            a.put("");
            a.sendFile(fd, 0, static_cast<int64_t>(fileBytes.size()));
            ::close(fd);
        } else if (r.target == "/short") {
            a.begin(200, "", 100);
            a.put("only this");
        } else if (r.target == "/long") {
            a.begin(200, "", 4);
            EXPECT_FALSE(a.put("more than four"));
        }
        // "/none": nothing begun, the server answers 500
    });
    std::string want;
    for (size_t i = 0; i < (1u << 20); ++i) want += static_cast<char>('a' + i % 26);
    EXPECT_EQ(bodyOf(exchange(port_, "GET /pieces HTTP/1.1\r\n\r\n")), want);
    EXPECT_EQ(bodyOf(exchange(port_, "GET /file HTTP/1.1\r\n\r\n")), fileBytes);
    // A body that falls short or would run over ends without its end: no client takes it for whole.
    const std::string shortRaw = exchange(port_, "GET /short HTTP/1.1\r\n\r\n");
    EXPECT_NE(shortRaw.find("Content-Length: 100\r\n"), std::string::npos);
    EXPECT_LT(bodyOf(shortRaw).size(), 100u);
    EXPECT_EQ(bodyOf(exchange(port_, "GET /long HTTP/1.1\r\n\r\n")), "");
    EXPECT_EQ(exchange(port_, "GET /none HTTP/1.1\r\n\r\n").substr(0, 12), "HTTP/1.1 500");
}

// One thread may serve and one more accepts: while the serving one is held, the other keeps
// accepting (a request that came whole is queued, one still coming is read), and the queued
// request is served once the first is done.
TEST_F(HttpServerTest, WhileEveryThreadServesRequestsAreStillTakenAndQueued) {
    opt_.threads = 1;
    std::mutex gm;
    std::condition_variable gcv;
    bool entered = false, open = false;
    start([&](const plat::HttpRequest& r, plat::HttpAnswer& a) {
        if (r.target == "/held") {
            std::unique_lock g(gm);
            entered = true;
            gcv.notify_all();
            gcv.wait(g, [&] { return open; });
        }
        a.begin(200, "text/plain", static_cast<int64_t>(r.target.size()));
        a.put(r.target);
    });
    std::string held, queued;
    std::thread first([&] { held = exchange(port_, "GET /held HTTP/1.1\r\n\r\n", "127.0.0.2"); });
    {
        std::unique_lock g(gm);
        ASSERT_TRUE(gcv.wait_for(g, std::chrono::seconds(20), [&] { return entered; }));
    }
    std::thread second([&] { queued = exchange(port_, "GET /queued HTTP/1.1\r\n\r\n", "127.0.0.3"); });
    const int coming = LoopbackConnect(port_, "127.0.0.4");
    ASSERT_GE(coming, 0);
    held_.push_back(coming);
    ::send(coming, "GET /com", 8, MSG_NOSIGNAL);
    EXPECT_TRUE(holds(3));
    {
        std::lock_guard g(gm);
        open = true;
    }
    gcv.notify_all();
    first.join();
    second.join();
    EXPECT_EQ(bodyOf(held), "/held");
    EXPECT_EQ(bodyOf(queued), "/queued");
}

// Connections that trickle their request, one byte now and then, from several addresses: they
// hold their slots only until the deadline of the whole request, however often they send, and a
// client from an address that holds none is answered meanwhile.
TEST_F(HttpServerTest, TricklingRequestsHoldTheirSlotsOnlyUntilTheirDeadline) {
    opt_.limits = {/*total*/ 16, /*perAddress*/ 4, /*reserve*/ 4, /*requestMs*/ 10000};
    start();
    for (int a = 1; a <= 8; ++a)
        for (int i = 0; i < 4; ++i) {
            const int s = LoopbackConnect(port_, "127.0.5." + std::to_string(a));
            ASSERT_GE(s, 0);
            ::send(s, "GET / HTTP/1.1\r\nX-", 18, MSG_NOSIGNAL);
            held_.push_back(s);
        }
    ASSERT_TRUE(holds(16));
    // Another client: the slot of the oldest trickler is its.
    EXPECT_EQ(bodyOf(exchange(port_, "GET /mine HTTP/1.1\r\n\r\n", "127.0.6.1")), "GET /mine from 127.0.6.1");
    EXPECT_GE(countNotices(plat::HttpServer::Notice::TakenOver), 1);
    EXPECT_GE(countNotices(plat::HttpServer::Notice::RefusedReserve) + countNotices(plat::HttpServer::Notice::RefusedFull),
              1);

    clock_.advanceSeconds(6);
    for (int s : held_) ::send(s, "a", 1, MSG_NOSIGNAL);
    clock_.advanceSeconds(5);
    // Each byte came before its deadline, yet the request did not: every trickler is closed.
    for (int s : held_) EXPECT_TRUE(closedByServer(s));
    EXPECT_TRUE(holds(0));
    EXPECT_GE(countNotices(plat::HttpServer::Notice::RequestTimedOut), 1);
}

// A flood of connections from many addresses that send part of a request and hold on: the server
// holds no more than its slots, and a client from another address is answered while the flood
// still holds on (the deadline lies far beyond the test's wait and the clock does not move).
TEST_F(HttpServerTest, AFloodFromManyAddressesLeavesAnotherClientAnswered) {
    opt_.limits = {32, 4, 8, 600000};
    start();
    for (int i = 0; i < 1500; ++i) {
        const int s = LoopbackConnect(port_, "127.7." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250));
        ASSERT_GE(s, 0) << i;
        ::send(s, "GET /", 5, MSG_NOSIGNAL);
        held_.push_back(s);
    }
    ASSERT_TRUE(holds(32));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string from = "127.8.0." + std::to_string(round + 1);
        EXPECT_EQ(bodyOf(exchange(port_, "GET /x HTTP/1.1\r\n\r\n", from)), "GET /x from " + from);
        EXPECT_LE(srv_.connections(), 32);
    }
}

}  // namespace
