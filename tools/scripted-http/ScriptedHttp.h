#pragma once
// An HTTP/1.1 server on 127.0.0.1 (a port the system picks) that answers each GET with what the
// test scripted: a status and body, after a delay, or cut off half-way through the body. Each
// connection is served on a thread of its own and closed after its answer.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace scripted {

struct Reply {
    int status = 200;
    std::string body;
    int delayMs = 0;    // before the answer is sent
    bool drop = false;  // the headers promise the whole body, half of it is sent, then the close
};

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>/"
    std::string base() const;
    // The answer to each request target ("/data.xml?name=..."); without one, the queued replies
    // are given in order, then 404.
    void setHandler(std::function<Reply(const std::string& target)> handler);
    void push(Reply reply);
    // The request targets seen so far, in order.
    std::vector<std::string> targets() const;

private:
    void run();
    void serve(int fd);
    Reply answerFor(const std::string& target);

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex m_;
    std::function<Reply(const std::string&)> handler_;
    std::vector<Reply> queue_;
    std::vector<std::string> targets_;
    std::vector<std::thread> workers_;  // run's own
    std::thread thread_;
};

}  // namespace scripted
