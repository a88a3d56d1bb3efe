#include "platform/HttpGet.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace plat {

namespace {

struct Sink {
    std::string* body;
    size_t max;
    CURL* curl;
    bool sized;
};

// Room for what the server announced is made once, at the first piece: a body of megabytes
// grown piece by piece is copied and its memory touched again at every doubling. The room
// stays within the limit and a size no honest answer here has, whatever the header says.
constexpr size_t kMaxReserve = size_t(64) << 20;

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body->size() + n > sink->max) return 0;  // ends the transfer
    if (!sink->sized) {
        sink->sized = true;
        curl_off_t announced = -1;
        if (curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0)
            sink->body->reserve(std::min({static_cast<size_t>(announced), kMaxReserve, sink->max}));
    }
    sink->body->append(data, n);
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;  // non-zero ends the transfer
}

}  // namespace

HttpGetResult HttpGet(const QString& url, const HttpGetLimits& limits) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    HttpGetResult r;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "curl_easy_init";
        return r;
    }
    r.started = true;
    const QByteArray u = url.toUtf8();
    char errbuf[CURL_ERROR_SIZE] = {};
    Sink sink{&r.body, limits.maxBody, curl, false};
    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (limits.userAgent) curl_easy_setopt(curl, CURLOPT_USERAGENT, limits.userAgent);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // A day file of many megabytes then comes in a sixteenth of the reads of the 16 KB default.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    if (limits.cancel) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(limits.cancel));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(curl);
    r.complete = rc == CURLE_OK;
    if (!r.complete) r.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    return r;
}

bool HttpGetBody(const QString& url, QByteArray& body, QString& error, long connectTimeoutMs, long totalTimeoutMs) {
    HttpGetLimits limits;
    limits.connectTimeoutMs = connectTimeoutMs;
    limits.totalTimeoutMs = totalTimeoutMs;
    const HttpGetResult r = HttpGet(url, limits);
    body.clear();
    error.clear();
    if (!r.complete) {
        error = r.error;
        return false;
    }
    if (r.status != 200) {
        error = "HTTP " + QString::number(r.status);
        return false;
    }
    body = QByteArray(r.body.data(), static_cast<qsizetype>(r.body.size()));
    return true;
}

}  // namespace plat
