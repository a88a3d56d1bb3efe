#pragma once
// A small HTTP/1.1 server for the collector's data port: one request per connection, GET-style
// requests without a body, answers written straight from the serving thread.
//
// A pool of threads of which one at a time accepts and reads requests (an epoll set with the
// listening socket and every connection whose request is not complete yet). The accepting
// thread serves a request that came whole itself, on a blocking socket, and hands the accepting
// to an idle thread of the pool: a request is served by the thread that read it, with no wait
// for another thread to wake. While every other thread serves, the accepting thread keeps
// accepting and queues the requests for the first thread that is done. A request therefore never
// takes a thread before it has arrived whole, and a sender that trickles its request holds only a
// slot, for at most its request deadline (ConnSlots). Connections that send nothing are not even
// handed to the process before a first byte comes (the system holds them back).
//
// An answer is written as it is made: the head with the length, then the body in pieces, so that
// a large answer never lies in memory whole; a file goes out from its descriptor.
#include "platform/ConnSlots.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

struct HttpRequest {
    std::string method;
    std::string target;  // exactly as sent: the path and the query
    std::string remote;  // the client's address as text
};

// Where a body is written piece by piece: a writer asks for room, fills it and commits it.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Room for at least n bytes, valid until the next call; nullptr after a failure.
    virtual char* space(size_t n) = 0;
    // The first n bytes of that room are written; false after a failure.
    virtual bool commit(size_t n) = 0;
    bool put(std::string_view bytes);
};

// The answer to one request, written to its connection. Each write waits for the client at
// most the send time-out of the server; a connection that fails is given up (every later call
// returns false) and closed.
class HttpAnswer final : public ByteSink {
public:
    // The status line and the headers (Date, Connection: close, the content type when given,
    // the length of the body). Sent together with the first piece of the body.
    bool begin(int status, std::string_view contentType, int64_t length);
    char* space(size_t n) override;
    bool commit(size_t n) override;
    // `length` bytes of an open file from `offset`, straight from its descriptor.
    bool sendFile(int fd, int64_t offset, int64_t length);
    // Sends what is held now; false after a failure.
    bool send();
    // Sends what is held and ends the connection (nothing can be written after it); false when
    // the body fell short of its length or a write failed, and then the connection is reset.
    bool finish();
    bool begun() const { return begun_; }
    bool failed() const { return failed_; }

    ~HttpAnswer() override;
    HttpAnswer(const HttpAnswer&) = delete;
    HttpAnswer& operator=(const HttpAnswer&) = delete;

private:
    friend class HttpServer;
    HttpAnswer(int fd, bool drain);
    bool flush();

    int fd_;
    bool drain_;  // the client sent more than its request: taken off before the close
    bool begun_ = false;
    bool failed_ = false;
    bool ended_ = false;
    int64_t left_ = 0;  // body bytes still to come
};

class HttpServer {
public:
    struct Options {
        int port = 0;            // 0: the system chooses (see port())
        ConnSlots::Limits limits;
        int requestBytes = 32 * 1024;  // the request line and all headers together
        int threads = 16;              // that can serve at once; one more accepts meanwhile
        int sendTimeoutMs = 15000;     // a write that makes no progress for this long fails
        std::string threadName = "HttpRequest";  // of the request threads
        // Called by the accepting thread at every round, at least once a second while a thread is
        // free to accept.
        std::function<void()> tick;
    };
    // What happened to a connection that was not served, for the owner's log.
    enum class Notice { RefusedAddress, RefusedReserve, RefusedFull, TakenOver, RequestTimedOut, RequestTooLarge };
    using Handler = std::function<void(const HttpRequest&, HttpAnswer&)>;
    using NoticeFn = std::function<void(Notice, const std::string& remote)>;

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on every local IPv4 address. Throws std::runtime_error when the port cannot be
    // opened. `handler` runs on the request threads; an answer it leaves unbegun is a 500.
    void start(const Options& options, Handler handler, NoticeFn notice);
    // Stops accepting, closes waiting connections and waits for the requests being served.
    void stop();
    bool running() const;
    int port() const;
    // Connections held (waiting for their request, queued or being served).
    int connections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// What the line of a request's head says of it: a request to serve, something that is no
// request (the connection is closed), a malformed request (400) or another version (505).
enum class HttpHead { Ok, Garbage, Malformed, Version };
// The end of a request's head in `b` (the byte after its empty line; a bare LF ends a line as
// well as CR LF), 0 while it has not come whole. `scan` keeps the place reached, so that a head
// that comes in pieces is not searched again from its start; 0 for a new request.
size_t HttpHeadEnd(std::string_view b, size_t& scan);
// The method and target of a whole head into `r`.
HttpHead HttpRequestLine(std::string_view head, HttpRequest& r);

// The reason phrase of a status code ("OK", "Not Found"...).
std::string_view HttpReason(int status);
// The value of a Date header for a time given in seconds since 1970 (always in English).
std::string HttpDate(int64_t unixSeconds);

}  // namespace plat
