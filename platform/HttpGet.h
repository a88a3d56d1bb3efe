#pragma once
// One HTTP GET (libcurl) for the programs that fetch from the collector's HTTP server or ask it a
// question, and for the reporting program's user menu. No shared state: callable from several
// threads at once. Only http:// addresses are followed; redirects are not; both time-outs bound
// the call (connecting, and the whole transfer).
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <string>

namespace plat {

struct HttpGetLimits {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 10000;
    size_t maxBody = size_t(1) << 20;  // a longer answer is cut off and counts as incomplete
    const char* userAgent = nullptr;   // none: libcurl sends no User-Agent line
    // Set by another thread, ends the transfer within a fraction of a second (incomplete).
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpGetResult {
    bool started = false;   // a transfer could be set up at all
    bool complete = false;  // a whole answer came: its status and all of its body
    long status = 0;        // the server's status when an answer came, else 0
    std::string body;       // what arrived of the body
    QString error;          // why no complete answer came
};

HttpGetResult HttpGet(const QString& url, const HttpGetLimits& limits);

// A short answer to a question: its body in `body` and true when a whole answer with status 200
// came; otherwise false with the reason in `error` ("HTTP " + status for another status).
bool HttpGetBody(const QString& url, QByteArray& body, QString& error, long connectTimeoutMs = 3000,
                 long totalTimeoutMs = 10000);

}  // namespace plat
