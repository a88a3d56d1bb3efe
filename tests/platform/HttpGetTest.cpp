// The HTTP GET against a scripted server on loopback: what counts as a whole answer, and the
// bounds that keep a call from taking more than it may.
#include "platform/HttpGet.h"
#include "tools/scripted-http/ScriptedHttp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(HttpGetTest, OnlyAWholeAnswerWithinTheBoundsIsComplete) {
    // A reply gives status, body, delay in milliseconds and whether the connection drops half-way.
    // In the last case the 3000 ms delay outlasts the 200 ms limit, so no status arrives and it
    // stays 0.
    struct Case {
        const char* what;
        scripted::Reply reply;
        size_t maxBody;
        long totalMs;
        bool complete;
        long status;
    } cases[] = {
        {"whole answer", {200, "abc", 0, false}, 1000, 10000, true, 200},
        {"another status is still an answer", {404, "nope", 0, false}, 1000, 10000, true, 404},
        {"body over the cap", {200, std::string(5000, 'x'), 0, false}, 1000, 10000, false, 200},
        {"dropped half-way", {200, std::string(5000, 'x'), 0, true}, 100000, 10000, false, 200},
        {"slower than the whole transfer may take", {200, "abc", 3000, false}, 1000, 200, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case, so its list of targets holds this case's request alone.
        scripted::HttpServer srv;
        srv.push(c.reply);
        plat::HttpGetLimits limits;
        limits.maxBody = c.maxBody;
        limits.totalTimeoutMs = c.totalMs;
        const plat::HttpGetResult r = plat::HttpGet(QString::fromStdString(srv.base() + "x?a=1"), limits);
        // Holds for the incomplete cases too: it tells that the transfer began, not how it ended.
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.complete, c.complete) << r.error.toStdString();
        EXPECT_EQ(r.error.isEmpty(), c.complete);
        EXPECT_EQ(r.status, c.status);
        if (c.complete) {
            EXPECT_EQ(r.body, c.reply.body);
        }
        // Also holds for an answer cut short: of 5000 bytes sent, no more than 1000 may be kept.
        EXPECT_LE(r.body.size(), c.maxBody);
        // One entry shows that the query arrived unchanged and that a failed transfer was not
        // tried again.
        EXPECT_EQ(srv.targets(), std::vector<std::string>{"/x?a=1"});
    }
}

// A program that closes does not wait out a slow transfer: the cancel flag ends it, incomplete.
TEST(HttpGetTest, ACancelEndsASlowTransferIncomplete) {
    scripted::HttpServer srv;
    srv.push({200, "late", 600000, false});
    std::atomic<bool> cancel{false};
    // Waits until the server has seen the request, so the cancel meets a transfer under way and
    // not one that has yet to begin.
    std::thread closer([&] {
        while (srv.targets().empty()) std::this_thread::yield();
        cancel.store(true);
    });
    plat::HttpGetLimits limits;
    // As long as the server's delay, ten minutes, so a prompt return can only come from the
    // cancel.
    limits.totalTimeoutMs = 600000;
    limits.cancel = &cancel;
    const plat::HttpGetResult r = plat::HttpGet(QString::fromStdString(srv.base() + "slow"), limits);
    closer.join();
    EXPECT_FALSE(r.complete);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.body.empty());
}

TEST(HttpGetTest, OtherSchemesAreNotFollowed) {
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x"}) {
        const plat::HttpGetResult r = plat::HttpGet(url, {});
        EXPECT_FALSE(r.complete) << url;
        EXPECT_TRUE(r.body.empty()) << url;
    }
}

TEST(HttpGetTest, AShortAnswerIsItsBodyOnlyForStatus200) {
    scripted::HttpServer srv;
    srv.push({200, "ok body", 0, false});
    srv.push({500, "boom", 0, false});
    QByteArray body;
    QString err;
    EXPECT_TRUE(plat::HttpGetBody(QString::fromStdString(srv.base() + "q"), body, err));
    EXPECT_EQ(body, "ok body");
    EXPECT_EQ(err, "");
    EXPECT_FALSE(plat::HttpGetBody(QString::fromStdString(srv.base() + "q"), body, err));
    // The body still held "ok body" from the first call, so a failure has to clear it.
    EXPECT_EQ(body, "");
    EXPECT_EQ(err, "HTTP 500");
}

}  // namespace
