/*
 * Fetches one short answer over plain HTTP with a fresh curl handle per call, so concurrent
 * callers share only the one-time library set-up. While the transfer runs, curl hands arriving
 * bytes to collect, which appends them to the caller's body; afterwards a transfer error is judged
 * before the HTTP status.
 */
#include "common/uHttpGetRX.h"

#include <curl/curl.h>

#include <mutex>

namespace {

constexpr size_t kMaxBody = 1 << 20;  // an answer to a question, never a file

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<QByteArray*>(user);
    const size_t n = size * count;
    // A count short of n makes curl fail the transfer with a write error; a body of exactly
    // 1048576 bytes still fits.
    if (static_cast<size_t>(body->size()) + n > kMaxBody) return 0;  // ends the transfer
    body->append(data, static_cast<qsizetype>(n));
    return n;
}

}  // namespace

bool HttpGetBody(const QString& url, QByteArray& body, QString& error, long connectTimeoutMs, long totalTimeoutMs) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    body.clear();
    error.clear();
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = "curl_easy_init";
        return false;
    }
    const QByteArray u = url.toUtf8();
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
        return false;
    }
    // With redirects off, a 301 ends here as "HTTP 301", and body keeps whatever page came with
    // it.
    if (status != 200) {
        error = "HTTP " + QString::number(status);
        return false;
    }
    return true;
}
