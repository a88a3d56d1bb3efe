#pragma once
// One HTTP GET of a short answer (libcurl), for programs that ask the collector's HTTP server a
// question: no shared state, callable from several threads at once.
#include <QByteArray>
#include <QString>

// The answer's body in `body` and true when the server answered 200; otherwise false with the
// reason in `error`. Only http:// addresses are followed; no redirects. Both time-outs bound the
// call (connect, and the whole transfer).
bool HttpGetBody(const QString& url, QByteArray& body, QString& error, long connectTimeoutMs = 3000,
                 long totalTimeoutMs = 10000);
