/*
 * Runs simulated devices as TCP servers on loopback addresses, driven by one poll loop on its own
 * thread or by calls of step(). Received bytes go through readConn, cutFrames and handleRequest to
 * the SimDevice model, and its frames go back through sendFrames, which applies the faults, then
 * queue and flush. Scenario steps, late replies and model ticks run in processDue by
 * GetTickCount64, while gaps between segments use the steady clock. Public methods that touch a
 * device are carried out through Impl::call, which hands them to the loop thread while it runs.
 * The mutex `exec` covers the work on devices and `mu` the data that other threads read.
 */
#include "VarnelSim.h"

#include "collector/devices/uVarnel97.h"
#include "platform/Clock.h"
#include "platform/ThreadName.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <optional>

namespace varnelsim {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;
// The value by which the model's nextDue says that nothing is planned. As the largest number it
// drops out of every std::min in pollTimeout.
constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();
// Longest wait of an idle loop. Queued calls do not wait for it, because they make wakeFd
// readable.
constexpr int IdlePollMs = 200;
// Longest wait while something is due by GetTickCount64. The loop looks at that clock again at
// least this often instead of trusting poll to measure the same time.
constexpr int ClockPollMs = 50;
// A frame start whose bytes never complete is given up after this much data behind it.
constexpr size_t MaxPendingBytes = 70000;

// err may be null when the caller does not want the text.
void SetErr(std::string* err, const std::string& text) {
    if (err) *err = text;
}

}  // namespace

// Lock order is `exec` first, then `mu`. Code holding `mu` must not take `exec` or call closeConn,
// handleRequest or dev(), which lock `mu` themselves. `exec` is recursive because step() reaches
// pump inside a call that already holds it, and because a callback on the loop thread may call the
// simulator again.
struct Simulator::Impl {
    // A piece of output with its own earliest send time. queue fills notBefore from gapMs, and
    // flush closes the connection after a piece marked closeAfter.
    struct Segment {
        AnsiString bytes;
        int gapMs = 0;  // real time after the segment before it
        SteadyTime notBefore{};
        bool closeAfter = false;
    };
    // The output of one event held back until GetTickCount64 reaches dueMs. The segments get their
    // real send times only when queue takes them over.
    struct Delayed {
        uint64_t dueMs = 0;
        std::vector<Segment> segments;
    };
    // One device with its listener and at most one client. Devices are held by pointer and only
    // ever appended, so an index and a Dev pointer stay valid after `mu` is released even when the
    // vector grows.
    struct Dev {
        std::unique_ptr<SimDevice> model;
        std::string name;
        int listenFd = -1;
        uint16_t port = 0;
        int connFd = -1;
        // Received bytes not yet cut into frames; it may end in the middle of one.
        AnsiString inBuf;
        std::deque<Segment> out;
        // Bytes of out.front() already sent. It belongs to that segment only and returns to 0 when
        // the segment is removed.
        size_t outOff = 0;
        std::vector<Delayed> delayed;
        Faults faults;
        // Read by other threads under `mu`.
        std::vector<RequestRecord> log;
        bool connected = false;
        int connections = 0;
    };

    // `devs` grows under `mu`; every other field of a Dev but the shared ones is used only under
    // `exec` (the loop thread, or the caller while the loop does not run).
    std::vector<std::unique_ptr<Dev>> devs;
    mutable std::mutex mu;
    mutable std::condition_variable cv;
    std::recursive_mutex exec;
    // Work for the loop thread, filled by call() and emptied by runCalls, under `mu`.
    std::deque<std::function<void()>> calls;
    int wakeFd = -1;
    std::thread thread;
    bool running = false;  // under `mu`
    std::atomic<bool> stopRequested{false};
    // Set together with `running` under `mu`, so that call() can tell the loop thread from the
    // others.
    std::thread::id loopId;

    Scenario scenario;
    // Device index for each entry of scenario.steps, in the same order; both are replaced
    // together.
    std::vector<int> stepDevs;
    bool scenarioActive = false;
    size_t cursor = 0;
    // The tick count at which atMs 0 of the current round lies.
    uint64_t scenarioBase = 0;

    std::function<void(int, const RequestRecord&)> observer;
    std::function<void(const std::string&)> logger;

    // Non-blocking, because the loop reads it until it is empty and would otherwise hang there. A
    // failure shows only as a negative descriptor, which start() checks.
    Impl() { wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
    // Expects the loop thread to have ended; Simulator's destructor calls stop() before this runs.
    ~Impl() {
        for (auto& d : devs) {
            if (d->connFd >= 0) ::close(d->connFd);
            if (d->listenFd >= 0) ::close(d->listenFd);
        }
        if (wakeFd >= 0) ::close(wakeFd);
    }

    // The written value adds up in the eventfd, so several wake-ups before the loop reads it
    // become one pass.
    void wake() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    // Runs f on the loop thread and returns its result; directly (under `exec`) when the loop
    // does not run or when called from the loop thread itself.
    template <typename F>
    auto call(F&& f) -> decltype(f()) {
        using R = decltype(f());
        // The packaged task carries the result, or an exception thrown by f, back to the calling
        // thread through the future.
        std::packaged_task<R()> task(std::forward<F>(f));
        std::future<R> fut = task.get_future();
        bool queued = false;
        {
            std::lock_guard<std::mutex> g(mu);
            // Tested under the lock that stop() uses to clear `running`. A call is therefore
            // either queued before that moment and carried out at the latest by stop()'s own
            // runCalls, or it runs directly.
            if (running && std::this_thread::get_id() != loopId) {
                // The queue holds a reference to a task on this stack, so call() must not return
                // before the loop has run it; fut.get() below does that waiting.
                calls.push_back([&task] { task(); });
                queued = true;
            }
        }
        if (queued) {
            wake();
        } else {
            std::lock_guard<std::recursive_mutex> g(exec);
            task();
        }
        return fut.get();
    }

    void log(const std::string& line) {
        if (logger) logger(line);
    }

    // Returns null for an index out of range. The lock covers only the lookup in the vector; what
    // the pointer leads to follows the rules for `exec` and `mu`.
    Dev* dev(int i) {
        std::lock_guard<std::mutex> g(mu);
        return i >= 0 && i < static_cast<int>(devs.size()) ? devs[static_cast<size_t>(i)].get() : nullptr;
    }
    const Dev* dev(int i) const {
        std::lock_guard<std::mutex> g(mu);
        return i >= 0 && i < static_cast<int>(devs.size()) ? devs[static_cast<size_t>(i)].get() : nullptr;
    }

    // ---- sockets ----

    bool openListener(Dev& d, std::string* err) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return SetErr(err, std::string("socket: ") + std::strerror(errno)), false;
        // Lets the port be bound again while connections from an earlier listener are still
        // winding down in the kernel, which matters when a refused listener is opened again.
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(d.port);
        const DeviceConfig& cfg = d.model->config();
        if (::inet_pton(AF_INET, cfg.host.c_str(), &a.sin_addr) != 1 || (ntohl(a.sin_addr.s_addr) >> 24) != 127) {
            ::close(fd);
            SetErr(err, "not a loopback address: " + cfg.host);
            return false;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
            // The message is built before close, which may change errno.
            SetErr(err, cfg.host + ":" + std::to_string(d.port) + ": " + std::strerror(errno));
            ::close(fd);
            return false;
        }
        // With port 0 the system has picked the port, and only getsockname tells which. Keeping it
        // in d.port gives clients a number to connect to and makes a later reopening use the same
        // one.
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        // Reopening after refused connections binds the same port; other threads read it.
        if (d.port != ntohs(a.sin_port)) d.port = ntohs(a.sin_port);
        d.listenFd = fd;
        return true;
    }

    // Stops new connects only; a client that is already connected keeps its connection.
    void closeListener(Dev& d) {
        if (d.listenFd >= 0) ::close(d.listenFd);
        d.listenFd = -1;
    }

    // Drops everything tied to the connection, late replies included, so that nothing meant for
    // the old client reaches the next one. The log, the faults and the connection counter stay.
    // Calling it without a connection does nothing, so callers need not check.
    void closeConn(Dev& d) {
        if (d.connFd < 0) return;
        ::close(d.connFd);
        d.connFd = -1;
        d.inBuf.clear();
        d.out.clear();
        d.outOff = 0;
        d.delayed.clear();
        d.model->disconnected();
        {
            std::lock_guard<std::mutex> g(mu);
            d.connected = false;
        }
        // Wakes waitConnected callers that wait for the disconnect.
        cv.notify_all();
    }

    void accept(Dev& d) {
        // Takes all waiting connects until accept4 has no more.
        for (;;) {
            int fd = ::accept4(d.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            if (d.faults.refuseConnect) {
                ::close(fd);
                continue;
            }
            // A device serves one client, and the newest wins: the old connection is closed before
            // the new one takes its place. Two clients waiting at once leave the second connected
            // and raise the counter by 2.
            closeConn(d);
            // Without TCP_NODELAY the kernel could hold back small writes and join them, which
            // would undo the separate segments of a split reply.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            d.connFd = fd;
            d.model->connected(GetTickCount64());
            {
                std::lock_guard<std::mutex> g(mu);
                d.connected = true;
                ++d.connections;
            }
            cv.notify_all();
        }
    }

    void readConn(int i, Dev& d) {
        char buf[4096];
        bool closed = false;
        // Reads until the socket is empty. End of stream or a real error only sets `closed`, so
        // the bytes already received are still looked at.
        for (;;) {
            ssize_t n = ::recv(d.connFd, buf, sizeof buf, 0);
            if (n > 0) {
                d.inBuf.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        // Requests that came before the peer closed are still carried out.
        cutFrames(i, d);
        // cutFrames may have closed the connection itself, through a cut fault or a failed send;
        // closeConn then does nothing.
        if (closed) closeConn(d);
    }

    void cutFrames(int i, Dev& d) {
        // pos moves over the used bytes, and they are removed in one erase at the end. Stopping
        // when connFd turns negative matters because handling a request can close the connection,
        // which empties the buffer under this loop.
        size_t pos = 0;
        AnsiString& b = d.inBuf;
        while (pos < b.size() && d.connFd >= 0) {
            // Bytes before the next '*' cannot start a frame and are skipped.
            if (b[pos] != '*') {
                size_t star = b.find('*', pos + 1);
                pos = star == AnsiString::npos ? b.size() : star;
                continue;
            }
            size_t len = 0;
            switch (uVarnel97::VarnelCutAt(b, pos, len)) {
                // This '*' is not a frame start. Stepping over it keeps the loop from testing the
                // same position forever.
                case uVarnel97::TVarnelCut::NotStart: ++pos; continue;
                case uVarnel97::TVarnelCut::Incomplete:
                    // Normally the loop stops here and the rest waits in the buffer for more
                    // bytes. Past the limit only this '*' is given up, and the search goes on
                    // behind it, so a false start cannot block the frames that follow.
                    if (b.size() - pos > MaxPendingBytes) {
                        ++pos;
                        continue;
                    }
                    break;
                case uVarnel97::TVarnelCut::BadEnd: pos += len; continue;
                case uVarnel97::TVarnelCut::Frame: {
                    std::string_view frame(b.data() + pos, len);
                    pos += len;
                    AnsiString err;
                    TVarnelFormat97 f;
                    // A frame that fails the check or does not decode is dropped with neither a
                    // reply nor a log entry.
                    if (uVarnel97::Check(err, frame) != 0 || !uVarnel97::Decode(err, frame, f)) continue;
                    handleRequest(i, d, f);
                    continue;
                }
            }
            break;
        }
        // After a close the buffer is already empty and needs no trimming.
        if (d.connFd >= 0) b.erase(0, std::min(pos, b.size()));
    }

    void handleRequest(int i, Dev& d, const TVarnelFormat97& f) {
        // Asks the model for its frames, records the request, then sends. The record is made
        // before the reply faults are applied, so rec.ack holds the model's acknowledgement even
        // if the reply is later suppressed, and stays -1 if the model gave no reply.
        Request r{f.ADR, f.SIG, f.INST_ACK, f.DATA};
        std::optional<uint8_t> forced;
        // A forced acknowledgement is handed to the model before it handles the request rather
        // than patched into the finished reply.
        if (auto it = d.faults.forcedAck.find(r.inst); it != d.faults.forcedAck.end()) forced = it->second;
        uint64_t now = GetTickCount64();
        std::vector<OutFrame> frames = d.model->handle(r, now, forced);
        RequestRecord rec{now, Now(), r.adr, r.sig, r.inst, r.data, -1};
        for (const auto& o : frames)
            if (o.reply) rec.ack = o.ack;
        // Logged before the reply goes out, so a client that has its reply always finds the
        // request in the log; the reply's timing is taken from `now` all the same.
        {
            std::lock_guard<std::mutex> g(mu);
            d.log.push_back(rec);
        }
        cv.notify_all();
        // Passing `now` makes a delay fault count from the moment the request was taken.
        sendFrames(d, frames, r.inst, now);
        // sendFrames only queues. Flushing here sends the reply at once instead of at the end of
        // the loop's pass.
        flush(d);
        // Called last and without `mu`, but still under `exec`, so a slow observer holds up every
        // device.
        if (observer) observer(i, rec);
    }

    // ---- sending ----

    AnsiString encode(const OutFrame& f) {
        AnsiString err;
        return uVarnel97::Encode(err, f.adr, f.sig, f.ack, f.data);
    }

    // The faults that hit this reply, counted off the fault's budget.
    std::optional<Faults> replyFaultHit(Dev& d, int inst) {
        Faults& fl = d.faults;
        if (!fl.replyFaults() || fl.count == 0) return std::nullopt;
        if (fl.inst >= 0 && fl.inst != inst) return std::nullopt;
        // The copy is taken before counting down, so the last reply of the budget still gets the
        // fault. With count=2 the first reply leaves 1, the second leaves 0 and clears the reply
        // faults, and the third is normal. A count of -1 is never lowered.
        Faults hit = fl;
        if (fl.count > 0 && --fl.count == 0) {
            // That was the last reply the fault hits; afterwards the device answers normally.
            Faults keep;
            // These are not reply faults and outlive the budget: a cut still to come, the closed
            // listener and the forced acknowledgements.
            keep.cutNext = fl.cutNext;
            keep.refuseConnect = fl.refuseConnect;
            keep.forcedAck = fl.forcedAck;
            keep.splitGapMs = fl.splitGapMs;
            fl = keep;
        }
        return hit;
    }

    // Frames of one event (a reply first, then the reports it caused) go out in order; a late
    // reply holds back the rest of its batch.
    void sendFrames(Dev& d, const std::vector<OutFrame>& frames, int inst, std::optional<uint64_t> at = std::nullopt) {
        // Frames without a connection are dropped, not kept for the next client.
        if (d.connFd < 0 || frames.empty()) return;
        uint64_t now = at ? *at : GetTickCount64();
        uint64_t lateDue = 0;
        std::vector<Segment> batch;
        for (const OutFrame& f : frames) {
            AnsiString bytes = encode(f);
            std::optional<Faults> hit = f.reply ? replyFaultHit(d, inst) : std::nullopt;
            if (!hit) {
                batch.push_back({std::move(bytes), 0});
                continue;
            }
            // Only the reply is left out; reports in the same batch still go out.
            if (hit->noReply) continue;
            // The byte before the last one is changed. XOR with a value other than zero always
            // gives a different byte. This has to come before the report is joined on, or the
            // index could point into the report.
            if (hit->badChecksum) bytes[bytes.size() - 2] = static_cast<char>(bytes[bytes.size() - 2] ^ 0x5A);
            if (hit->coalesce != Coalesce::Off) {
                // The report is made from the model's state after the request and shares the
                // segment with the reply, before or behind it.
                AnsiString rep = encode(d.model->currentReport());
                bytes = hit->coalesce == Coalesce::ReportFirst ? rep + bytes : bytes + rep;
            }
            if (hit->delayMs > 0) lateDue = std::max(lateDue, now + static_cast<uint64_t>(hit->delayMs));
            // Splitting comes after joining, so the parts may cut through the joined report as
            // well. Capping at the byte count keeps any part from being empty.
            size_t parts = hit->splitParts > 1 ? std::min(static_cast<size_t>(hit->splitParts), bytes.size()) : 1;
            size_t at = 0;
            for (size_t p = 0; p < parts; ++p) {
                // Computing each end from the whole length spreads the remainder: 10 bytes in 3
                // parts end at 3, 6 and 10. The parts after the first wait splitGapMs each.
                size_t end = bytes.size() * (p + 1) / parts;
                batch.push_back({bytes.substr(at, end - at), p ? hit->splitGapMs : 0});
                at = end;
            }
        }
        if (batch.empty()) return;
        // With `now` at 10000 and a delay of 300 the whole batch becomes due at 10300. Batches
        // made in the meantime are not held back and leave before it.
        if (lateDue)
            d.delayed.push_back({lateDue, std::move(batch)});
        else
            queue(d, std::move(batch));
    }

    void queue(Dev& d, std::vector<Segment> segs) {
        // Gaps add up from the present moment: gaps of 0, 20 and 20 ms give send times of now, +20
        // and +40 ms.
        SteadyTime at = std::chrono::steady_clock::now();
        for (Segment& s : segs) {
            at += std::chrono::milliseconds(s.gapMs);
            s.notBefore = at;
            if (d.faults.cutNext) {
                // Half of this frame leaves, then the connection breaks.
                d.faults.cutNext = false;
                // An 11-byte segment keeps 5 bytes, and at least one is always left to send. The
                // rest of the batch is dropped by the return, since the connection closes after
                // this piece.
                s.bytes.resize(std::max<size_t>(1, s.bytes.size() / 2));
                s.closeAfter = true;
                d.out.push_back(std::move(s));
                return;
            }
            d.out.push_back(std::move(s));
        }
    }

    void flush(Dev& d) {
        // Sends from the front until the socket is full, the next segment's time has not come or
        // the connection ends. Segments leave strictly in order, so one that must wait also holds
        // those behind it.
        SteadyTime real = std::chrono::steady_clock::now();
        while (d.connFd >= 0 && !d.out.empty()) {
            Segment& s = d.out.front();
            if (s.notBefore > real) return;
            // MSG_NOSIGNAL turns a write to a closed peer into an error code; otherwise SIGPIPE
            // would by default end the process.
            ssize_t n = ::send(d.connFd, s.bytes.data() + d.outOff, s.bytes.size() - d.outOff, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
                closeConn(d);
                return;
            }
            d.outOff += static_cast<size_t>(n);
            // The socket took only part of it. outOff keeps the position, and pump asks for
            // POLLOUT so that the loop comes back when there is room.
            if (d.outOff < s.bytes.size()) return;
            // Copied first, because `s` refers to the element that pop_front destroys.
            bool close = s.closeAfter;
            d.out.pop_front();
            d.outOff = 0;
            if (close) {
                closeConn(d);
                return;
            }
        }
    }

    void flushAll() {
        for (auto& d : devs) flush(*d);
    }

    // ---- time-driven work ----

    void processDue() {
        // Work goes in a fixed order: scenario steps, then late batches, then the model's own
        // ticks. Output is only queued, so callers run flushAll afterwards. Late batches that are
        // due in the same pass leave in the order they were made.
        uint64_t now = GetTickCount64();
        runScenario(now);
        for (size_t i = 0; i < devs.size(); ++i) {
            Dev& d = *devs[i];
            for (auto it = d.delayed.begin(); it != d.delayed.end();) {
                if (it->dueMs <= now) {
                    queue(d, std::move(it->segments));
                    it = d.delayed.erase(it);
                } else {
                    ++it;
                }
            }
            sendFrames(d, d.model->tick(now), -1);
        }
    }

    // Runs every step that is due, so several may run in one pass when the clock has moved on.
    void runScenario(uint64_t now) {
        if (!scenarioActive) return;
        const auto& steps = scenario.steps;
        while (cursor < steps.size() && scenarioBase + steps[cursor].atMs <= now) {
            runStep(steps[cursor], stepDevs[cursor]);
            if (++cursor == steps.size() && scenario.repeatMs > 0) {
                cursor = 0;
                // The period counts from the start of one round to the start of the next, not from
                // the last step.
                scenarioBase += scenario.repeatMs;
                // A clock that jumped far ahead does not replay every missed round.
                if (now > scenarioBase + scenario.repeatMs)
                    scenarioBase += (now - scenarioBase) / scenario.repeatMs * scenario.repeatMs;
            }
        }
        // Marks a finished scenario inactive, so that pollTimeout can return to the idle wait.
        if (cursor >= steps.size() && scenario.repeatMs == 0) scenarioActive = false;
    }

    // Gives 0 for text that is not a number, such as the "delay" of a fault step. Values beyond
    // int are narrowed, so counter values are parsed separately.
    static int num(const std::string& s) {
        int64_t v = 0;
        ParseNumber(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), v);
        return static_cast<int>(v);
    }

    // Steps were checked against their device when the scenario was loaded.
    void runStep(const ScenarioStep& st, int i) {
        // Carries out one step on the loop thread or under step(). Steps that make frames pass
        // inst -1, because no request caused them.
        Dev& d = *devs[static_cast<size_t>(i)];
        SimDevice& m = *d.model;
        uint64_t now = GetTickCount64();
        const auto& a = st.args;
        std::string line = d.name + " " + st.action;
        for (const auto& x : a) line += " " + x;
        if (st.action == "input") {
            sendFrames(d, m.setInput(num(a[0]), a[1] == "on" || a[1] == "1"), -1);
        } else if (st.action == "pulse") {
            sendFrames(d, m.pulse(num(a[0]), a.size() > 1 ? num(a[1]) : 1), -1);
        } else if (st.action == "count" || st.action == "counter") {
            // A count may go up to 0xFFFFFFFF, which does not fit the int returned by num(). These
            // two actions change the model only and send nothing from here.
            int64_t v = 0;
            ParseNumber(a[1], 0, 0xFFFFFFFFll, v);
            if (st.action == "count")
                m.addCount(num(a[0]), static_cast<uint32_t>(v));
            else
                m.setCounter(num(a[0]), static_cast<uint32_t>(v));
        } else if (st.action == "barcode") {
            // Characters that cannot be printed are written as their number in the log line, so a
            // carriage return shows as <13>.
            line += " ";
            for (unsigned char c : st.text)
                line += c < 32 || c > 126 ? "<" + std::to_string(c) + ">" : std::string(1, static_cast<char>(c));
            sendFrames(d, m.readBarcode(st.text, now), -1);
        } else if (st.action == "resend") {
            sendFrames(d, m.resendBarcode(now), -1);
        } else if (st.action == "analog") {
            m.setAnalog(num(a[0]), static_cast<uint16_t>(num(a[1])));
        } else if (st.action == "disconnect") {
            closeConn(d);
        } else if (st.action == "fault") {
            // Works on a copy and hands it to setFaults, which also opens or closes the listener;
            // writing to d.faults alone would not do that.
            Faults f = d.faults;
            std::string err;
            if (!ApplyFaultArgs(f, a, err)) return log(err);
            setFaults(d, f);
        }
        log(line);
    }

    // Why a step does not fit its device (an input it does not have ...); empty when it fits.
    std::string stepMismatch(const ScenarioStep& st, int i) {
        const SimDevice& m = *devs[static_cast<size_t>(i)]->model;
        const std::string& name = devs[static_cast<size_t>(i)]->name;
        // Steps without arguments, or with a word as the first one, give 0 here; only the numbered
        // actions below look at it.
        int n = st.args.empty() ? 0 : num(st.args[0]);
        if ((st.action == "input" || st.action == "pulse") && (n < 1 || n > m.inputCount()))
            return name + " has no input " + st.args[0];
        if ((st.action == "count" || st.action == "counter") && (n < 1 || n > m.counterCount()))
            return name + " has no counter " + st.args[0];
        if ((st.action == "barcode" || st.action == "resend") && m.kind() != DeviceKind::Terminal)
            return name + " is not a terminal";
        if (st.action == "analog" && m.kind() != DeviceKind::Ulvar) return name + " has no analog inputs";
        return {};
    }

    void setFaults(Dev& d, const Faults& f) {
        // Replaces the whole set and brings the listener in line with refuseConnect. A client
        // already connected stays. Reopening ignores the error; if it fails, listenFd stays
        // negative and the next setFaults tries again.
        d.faults = f;
        if (f.refuseConnect)
            closeListener(d);
        else if (d.listenFd < 0)
            openListener(d, nullptr);
    }

    // ---- loop ----

    int pollTimeout() {
        // Picks the shortest wait that something needs: a segment gap in real time, or work due by
        // GetTickCount64. With neither it is IdlePollMs.
        uint64_t now = GetTickCount64();
        bool clockWork = scenarioActive;
        SteadyTime real = std::chrono::steady_clock::now();
        int64_t realMs = IdlePollMs;
        for (auto& d : devs) {
            if (!d->delayed.empty() || d->model->nextDue() != Never) clockWork = true;
            // duration_cast cuts off fractions, so 1 ms is added. Without it a rest of 0.4 ms
            // would give a timeout of 0 and the loop would spin until the time came.
            if (!d->out.empty() && d->out.front().notBefore > real)
                realMs = std::min<int64_t>(realMs, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       d->out.front().notBefore - real).count() + 1);
        }
        if (clockWork) {
            uint64_t due = Never;
            if (scenarioActive && cursor < scenario.steps.size()) due = scenarioBase + scenario.steps[cursor].atMs;
            for (auto& d : devs) {
                due = std::min(due, d->model->nextDue());
                for (auto& l : d->delayed) due = std::min(due, l.dueMs);
            }
            // Work due in 20 ms gives 20; work due in 2000 ms is capped at ClockPollMs by the next
            // line. Overdue work gives 0, and testing due > now first keeps the unsigned
            // difference from wrapping.
            int64_t ms = due == Never ? ClockPollMs : static_cast<int64_t>(due > now ? due - now : 0);
            realMs = std::min<int64_t>(realMs, std::min<int64_t>(ms, ClockPollMs));
        }
        return static_cast<int>(std::max<int64_t>(realMs, 0));
    }

    // Waits for socket events (and the wake-up) and handles them: for the loop's own time when
    // no timeout is given, else for timeoutMs.
    void pump(std::optional<int> timeoutMs) {
        // Works in three parts: the descriptors are collected under `exec`, poll itself takes no
        // lock, and the events are handled under `exec` again. In this way the loop does not keep
        // `exec` from direct callers while it waits.
        std::vector<pollfd> fds;
        std::vector<std::pair<int, bool>> who;  // device, listener?
        int timeout = 0;
        {
            std::lock_guard<std::recursive_mutex> g(exec);
            fds.push_back({wakeFd, POLLIN, 0});
            // Placeholder that keeps `who` and `fds` in step. Handling starts at index 1, and the
            // loop drains wakeFd itself.
            who.push_back({-1, false});
            for (size_t i = 0; i < devs.size(); ++i) {
                Dev& d = *devs[i];
                if (d.listenFd >= 0) {
                    fds.push_back({d.listenFd, POLLIN, 0});
                    who.push_back({static_cast<int>(i), true});
                }
                if (d.connFd >= 0) {
                    short ev = POLLIN;
                    // POLLOUT is asked for only when the first segment may go now. A socket is
                    // nearly always writable, so asking during a gap would make poll return at
                    // once over and over.
                    if (!d.out.empty() && d.out.front().notBefore <= std::chrono::steady_clock::now()) ev |= POLLOUT;
                    fds.push_back({d.connFd, ev, 0});
                    who.push_back({static_cast<int>(i), false});
                }
            }
            timeout = timeoutMs ? *timeoutMs : pollTimeout();
        }
        if (::poll(fds.data(), fds.size(), timeout) <= 0) return;
        std::lock_guard<std::recursive_mutex> g(exec);
        for (size_t k = 1; k < fds.size(); ++k) {
            if (!fds[k].revents) continue;
            Dev& d = *devs[static_cast<size_t>(who[k].first)];
            if (who[k].second) {
                // The descriptor may have been closed or replaced since the list was made, by
                // another call or by an accept earlier in this same loop, so an event for an old
                // one is skipped.
                if (d.listenFd == fds[k].fd) accept(d);
            } else if (d.connFd == fds[k].fd) {
                // Hang-ups and errors also go to readConn, where recv reports them and the
                // connection is closed. POLLOUT needs nothing here: it ends the wait, and flushAll
                // does the sending.
                if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) readConn(who[k].first, d);
            }
        }
    }

    // Each pass takes socket events first, then queued calls, then timed work, and last sends what
    // all of them queued.
    void loop() {
        plat::SetCurrentThreadName("varnel-sim");
        while (!stopRequested.load()) {
            pump(std::nullopt);
            {
                std::lock_guard<std::recursive_mutex> g(exec);
                uint64_t drained;
                // Drained before the calls are taken. The other way round, the wake-up of a call
                // queued in between would be swallowed, and that call would wait for the next
                // timeout.
                while (::read(wakeFd, &drained, sizeof drained) > 0) {
                }
                runCalls();
                processDue();
                flushAll();
            }
            cv.notify_all();
        }
    }

    template <typename F>
    void withDev(int dev, F&& fn);

    void runCalls() {
        // The queue is swapped out under `mu` and run without it, because the calls take `mu`
        // themselves. Calls added meanwhile wait for the next pass.
        std::deque<std::function<void()>> mine;
        {
            std::lock_guard<std::mutex> g(mu);
            mine.swap(calls);
        }
        for (auto& c : mine) c();
    }
};

Simulator::Simulator() : d(std::make_unique<Impl>()) {}

// The thread has to be joined before Impl goes away: it uses Impl, and destroying a joinable
// std::thread ends the program.
Simulator::~Simulator() { stop(); }

// Returns the new device's index, or -1 with the reason in err. It runs inside call(), so devices
// can be added while the loop is running; the next pump includes the new listener.
int Simulator::addDevice(const DeviceConfig& cfg, std::string* err) {
    return d->call([&]() -> int {
        auto dev = std::make_unique<Impl::Dev>();
        dev->model = std::make_unique<SimDevice>(cfg);
        dev->port = cfg.port;
        // The listener is opened before the name is chosen, because a default name may contain the
        // port, which for port 0 is known only now.
        if (!d->openListener(*dev, err)) return -1;
        std::string name = cfg.name;
        if (name.empty()) {
            name = cfg.host;
            for (auto& o : d->devs)
                if (o->model->config().host == cfg.host) name = cfg.host + ":" + std::to_string(dev->port);
        }
        for (auto& o : d->devs)
            if (o->name == name) {
                // Dev has no destructor that closes its sockets, so the listener must be closed by
                // hand on this path.
                d->closeListener(*dev);
                SetErr(err, "device name used twice: " + name);
                return -1;
            }
        dev->name = name;
        // `exec` is already held; `mu` is needed as well because other threads read the vector
        // under it alone.
        std::lock_guard<std::mutex> g(d->mu);
        d->devs.push_back(std::move(dev));
        return static_cast<int>(d->devs.size() - 1);
    });
}

int Simulator::deviceCount() const {
    std::lock_guard<std::mutex> g(d->mu);
    return static_cast<int>(d->devs.size());
}

int Simulator::findDevice(const std::string& ref) const {
    std::lock_guard<std::mutex> g(d->mu);
    int byHost = -1, hostHits = 0;
    for (size_t i = 0; i < d->devs.size(); ++i) {
        const auto& dv = *d->devs[i];
        if (dv.name == ref || dv.model->config().host + ":" + std::to_string(dv.port) == ref) return static_cast<int>(i);
        if (dv.model->config().host == ref) {
            byHost = static_cast<int>(i);
            ++hostHits;
        }
    }
    return hostHits == 1 ? byHost : -1;
}

// Gives the port really bound, or 0 for an unknown index.
uint16_t Simulator::port(int dev) const {
    const Impl::Dev* dv = d->dev(dev);
    return dv ? dv->port : 0;
}

std::string Simulator::host(int dev) const {
    const Impl::Dev* dv = d->dev(dev);
    return dv ? dv->model->config().host : std::string();
}

std::string Simulator::name(int dev) const {
    const Impl::Dev* dv = d->dev(dev);
    return dv ? dv->name : std::string();
}

// Devices whose name is already known are kept as they are, and the others are added. Every step
// is checked before the old scenario is replaced, so an error leaves the old steps running, though
// devices added before it remain.
bool Simulator::loadScenario(const Scenario& sc, std::string* err) {
    for (const auto& cfg : sc.devices)
        if (findDevice(cfg.name) < 0 && addDevice(cfg, err) < 0) return false;
    std::vector<int> idx;
    for (const auto& st : sc.steps) {
        int i = findDevice(st.device);
        std::string why = i < 0 ? "unknown device " + st.device : d->call([&] { return d->stepMismatch(st, i); });
        if (!why.empty()) {
            SetErr(err, "line " + std::to_string(st.line) + ": " + why);
            return false;
        }
        idx.push_back(i);
    }
    // Steps, indexes and cursor are exchanged in one call, so the loop never sees them mixed. Step
    // times count from this moment, whether or not the loop has been started.
    d->call([&] {
        d->scenario = sc;
        d->stepDevs = idx;
        d->cursor = 0;
        d->scenarioBase = GetTickCount64();
        d->scenarioActive = !sc.steps.empty();
    });
    return true;
}

// Returns true without doing anything when the thread already exists. It can be called again after
// stop(), which is why stopRequested is reset.
bool Simulator::start(std::string* err) {
    if (d->thread.joinable()) return true;
    if (d->wakeFd < 0) {
        SetErr(err, "eventfd failed");
        return false;
    }
    d->stopRequested = false;
    std::promise<std::thread::id> started;
    std::future<std::thread::id> id = started.get_future();
    d->thread = std::thread([this, &started] {
        started.set_value(std::this_thread::get_id());
        d->loop();
    });
    std::lock_guard<std::mutex> g(d->mu);
    // `mu` is held while the id arrives, so a call() made early from the new thread waits until
    // both loopId and `running` are set. The new thread sends its id before it takes any lock, so
    // the wait ends.
    d->loopId = id.get();
    d->running = true;
    return true;
}

// Ends the thread, carries out the calls left in the queue and closes all client connections.
// Listeners and devices stay, so start() or step() can go on with them. It must not be called on
// the loop thread, for example from the observer, because a thread cannot join itself.
void Simulator::stop() {
    if (!d->thread.joinable()) return;
    {
        // From here on calls run directly, serialised with the loop's passes by `exec`.
        std::lock_guard<std::mutex> g(d->mu);
        d->running = false;
    }
    d->stopRequested = true;
    // Ends a poll in progress, so that the loop sees the request without waiting for its timeout.
    d->wake();
    d->thread.join();
    std::lock_guard<std::recursive_mutex> g(d->exec);
    // Threads that queued a call before `running` was cleared are still waiting for its result.
    d->runCalls();
    for (auto& dv : d->devs) d->closeConn(*dv);
    std::lock_guard<std::mutex> m(d->mu);
    d->loopId = {};
}

// Does one pass without waiting. Segments with a gap still to run stay queued, and a later call
// sends them once the real time has passed.
void Simulator::step() {
    d->call([&] {
        // What clients sent or opened before this call is taken first.
        d->pump(0);
        d->processDue();
        d->flushAll();
    });
}

template <typename F>
void Simulator::Impl::withDev(int dev, F&& fn) {
    // Common path of the device commands below: looks up the device, runs fn under `exec` with the
    // current tick count and flushes, so that resulting frames leave at once. An unknown index is
    // silently ignored.
    call([&] {
        Dev* dv = this->dev(dev);
        if (!dv) return;
        fn(*dv, *dv->model, GetTickCount64());
        flush(*dv);
    });
}

// The model returns the frames caused by the change, and sendFrames passes them on with inst -1,
// as for a scenario step. Without a client they are lost, but the model keeps the new state.
void Simulator::setInput(int dev, int n, bool on) {
    d->withDev(dev, [&](Impl::Dev& dv, SimDevice& m, uint64_t) { d->sendFrames(dv, m.setInput(n, on), -1); });
}
void Simulator::pulse(int dev, int n, int times) {
    d->withDev(dev, [&](Impl::Dev& dv, SimDevice& m, uint64_t) { d->sendFrames(dv, m.pulse(n, times), -1); });
}
// Changes the model only; no frame is sent from here.
void Simulator::addCount(int dev, int n, uint32_t pieces) {
    d->withDev(dev, [&](Impl::Dev&, SimDevice& m, uint64_t) { m.addCount(n, pieces); });
}
void Simulator::setCounter(int dev, int n, uint32_t value) {
    d->withDev(dev, [&](Impl::Dev&, SimDevice& m, uint64_t) { m.setCounter(n, value); });
}
void Simulator::readBarcode(int dev, const AnsiString& code) {
    d->withDev(dev, [&](Impl::Dev& dv, SimDevice& m, uint64_t now) { d->sendFrames(dv, m.readBarcode(code, now), -1); });
}
void Simulator::resendBarcode(int dev) {
    d->withDev(dev, [&](Impl::Dev& dv, SimDevice& m, uint64_t now) { d->sendFrames(dv, m.resendBarcode(now), -1); });
}
void Simulator::setAnalog(int dev, int channel, uint16_t raw) {
    d->withDev(dev, [&](Impl::Dev&, SimDevice& m, uint64_t) { m.setAnalog(channel, raw); });
}
// Closes the client's connection but leaves the listener open, so that the client can connect
// again.
void Simulator::disconnect(int dev) {
    d->withDev(dev, [&](Impl::Dev& dv, SimDevice&, uint64_t) { d->closeConn(dv); });
}
// Replaces all switches of the device, whereas applyFault changes only those named in its
// arguments.
void Simulator::setFaults(int dev, const Faults& f) {
    d->withDev(dev, [&](Impl::Dev& dv, SimDevice&, uint64_t) { d->setFaults(dv, f); });
}

// Returns a copy in which count shows what is left of the budget, not what was first set. An
// unknown index gives default faults.
Faults Simulator::faults(int dev) const {
    return d->call([&] {
        const Impl::Dev* dv = d->dev(dev);
        return dv ? dv->faults : Faults{};
    });
}

bool Simulator::applyFault(int dev, const std::vector<std::string>& args, std::string* err) {
    std::string e;
    // Reading, changing and storing the faults happen in one call, so a reply cannot count the
    // budget down in between and have that overwritten.
    bool ok = d->call([&] {
        Impl::Dev* dv = d->dev(dev);
        if (!dv) return (e = "no such device"), false;
        Faults f = dv->faults;
        if (!ApplyFaultArgs(f, args, e)) return false;
        d->setFaults(*dv, f);
        return true;
    });
    if (!ok) SetErr(err, e);
    return ok;
}

DeviceState Simulator::state(int dev) const {
    return d->call([&] {
        const Impl::Dev* dv = d->dev(dev);
        return dv ? dv->model->state() : DeviceState{};
    });
}

// Returns a copy taken under `mu`, so it does not need the loop thread and later requests do not
// change it.
std::vector<RequestRecord> Simulator::requests(int dev) const {
    std::lock_guard<std::mutex> g(d->mu);
    if (dev < 0 || dev >= static_cast<int>(d->devs.size())) return {};
    return d->devs[static_cast<size_t>(dev)]->log;
}

// Also restarts the count that waitRequests compares with.
void Simulator::clearRequests(int dev) {
    std::lock_guard<std::mutex> g(d->mu);
    if (dev >= 0 && dev < static_cast<int>(d->devs.size())) d->devs[static_cast<size_t>(dev)]->log.clear();
}

bool Simulator::isConnected(int dev) const {
    std::lock_guard<std::mutex> g(d->mu);
    return dev >= 0 && dev < static_cast<int>(d->devs.size()) && d->devs[static_cast<size_t>(dev)]->connected;
}

// Counts accepted clients since the device was added; a disconnect does not lower it.
int Simulator::connectionCount(int dev) const {
    std::lock_guard<std::mutex> g(d->mu);
    return dev >= 0 && dev < static_cast<int>(d->devs.size()) ? d->devs[static_cast<size_t>(dev)]->connections : 0;
}

// count is the total in the log since the last clearRequests, not a number of new requests. An
// unknown index is not an early error: it waits out the timeout and returns false. Calling this on
// the loop thread would block the loop that has to add the requests.
bool Simulator::waitRequests(int dev, size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> g(d->mu);
    return d->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
        return dev >= 0 && dev < static_cast<int>(d->devs.size()) && d->devs[static_cast<size_t>(dev)]->log.size() >= count;
    });
}

// Tests the present state only, so a connection that came and went before the waiter woke up is
// missed; connectionCount shows such cases.
bool Simulator::waitConnected(int dev, bool connected, int timeoutMs) const {
    std::unique_lock<std::mutex> g(d->mu);
    return d->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
        return dev >= 0 && dev < static_cast<int>(d->devs.size()) && d->devs[static_cast<size_t>(dev)]->connected == connected;
    });
}

// Exchanged through call(), so the function is not replaced while a request on the loop thread is
// using it.
void Simulator::setRequestObserver(std::function<void(int, const RequestRecord&)> fn) {
    d->call([&] { d->observer = std::move(fn); });
}

// The logger receives a line for each scenario step that was run, or the error text of a fault
// step that failed.
void Simulator::setLogger(std::function<void(const std::string&)> fn) {
    d->call([&] { d->logger = std::move(fn); });
}

}  // namespace varnelsim
