#pragma once
// The listening side shared by the collector's TCP servers that outside programs reach: a server
// is open on the loopback address only, unless a setting names further addresses. Each address of
// that list is listened on when it belongs to this computer, and is a client address accepted
// besides 127.0.0.1 either way; a client from anywhere else is closed at once.
//
// Connections are capped over all addresses of a set (plat::ConnSlots): at most Total at once,
// at most PerAddress from one address, and the last quarter only for addresses that hold none.
// A refused connection is closed before it becomes a socket object, so that a flood of them costs
// the main thread little and leaves nothing behind.
#include "platform/AnsiCodec.h"
#include "platform/ConnSlots.h"

#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QTcpServer;
class QTcpSocket;

// Why a connection was not taken.
enum class TSrvRefusal { NotAllowed, Address, Full };
// What follows "... spojení z IP adresy <address>" in the line of a refusal: empty for an address
// that is not allowed, else the cap in parentheses.
AnsiString SrvRefusalReason(TSrvRefusal why);

class TSrvListenSet {
public:
    TSrvListenSet() = default;
    ~TSrvListenSet();
    TSrvListenSet(const TSrvListenSet&) = delete;
    TSrvListenSet& operator=(const TSrvListenSet&) = delete;

    // The caps of the next opening.
    void SetLimits(int total, int perAddress);

    using RefusedFn = std::function<void(const QHostAddress&, TSrvRefusal)>;
    // Opens 127.0.0.1:port (0: a port the system chooses) and every address of `list`
    // (comma-separated) that belongs to this computer, on the port the first one got. An entry
    // that is no single address (a wildcard, a broadcast or multicast address, a name) is left out
    // and reported in `rejected`. Throws std::runtime_error with the reason when a port cannot be
    // opened; then nothing stays open (`listName`, the setting's key, names the entry that failed).
    // `onNew` runs on the calling thread's loop for each listener that has connections waiting;
    // `refused` for each connection closed at once.
    void Open(int port, const QString& list, const char* listName, std::function<void(QTcpServer*)> onNew,
              RefusedFn refused, std::vector<AnsiString>& rejected);
    void Close();
    bool Listening() const { return !servers_.empty(); }
    // The port listened on; -1 while closed.
    int Port() const;
    bool Allowed(const QHostAddress& peer) const;
    // Connections taken and not yet ended (a socket's slot is given back when it is deleted).
    int Connections() const;

    // The next waiting connection of srv (an allowed client within the caps), taken from the
    // listener; its life is the connection's. Null when none waits.
    static QTcpSocket* Next(QTcpServer* srv);

    // The peer's address with an IPv4-mapped IPv6 address written as IPv4.
    static QHostAddress PeerOf(const QTcpSocket& s);

private:
    class Listener;
    QTcpServer* listenOn(const QHostAddress& a, int port);
    // A new connection's descriptor: a socket of the set, or closed and reported.
    QTcpSocket* take(intptr_t fd);
    std::vector<QTcpServer*> servers_;
    std::vector<QHostAddress> allowed_;
    std::function<void(QTcpServer*)> onNew_;
    RefusedFn refused_;
    plat::ConnSlots::Limits limits_{64, 16, 16, 0};
    // Shared with the sockets, which give their slot back when they go (possibly after the set).
    std::shared_ptr<plat::ConnSlots> slots_ = std::make_shared<plat::ConnSlots>();
};

// The refusals of one server in the error log at most once per interval: the first at once, the
// others of the interval counted and the count carried by the next line ("(+n)": refusals not
// written since the line before). A count left when refusals stop is written by Flush once its
// interval is over. Any thread.
class TSrvRefusalLog {
public:
    explicit TSrvRefusalLog(std::function<void(const AnsiString&)> write, uint64_t intervalMs = 10000)
        : write_(std::move(write)), intervalMs_(intervalMs) {}
    void Note(const AnsiString& line);
    void Flush();

private:
    std::function<void(const AnsiString&)> write_;
    uint64_t intervalMs_;
    std::mutex m_;
    uint64_t last_ = 0;  // the tick of the last line written, 0 none
    int skipped_ = 0;
    AnsiString lastSkipped_;
};
