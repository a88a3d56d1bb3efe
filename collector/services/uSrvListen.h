#pragma once
// The listening side shared by the collector's TCP servers that outside programs reach: a server
// is open on the loopback address only, unless a setting names further addresses. Each address of
// that list is listened on when it belongs to this computer, and is a client address accepted
// besides 127.0.0.1 either way; a client from anywhere else is closed at once.
#include "platform/AnsiCodec.h"

#include <QHostAddress>
#include <QString>

#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;

class TSrvListenSet {
public:
    TSrvListenSet() = default;
    ~TSrvListenSet();
    TSrvListenSet(const TSrvListenSet&) = delete;
    TSrvListenSet& operator=(const TSrvListenSet&) = delete;

    // Opens 127.0.0.1:port (0: a port the system chooses) and every address of `list`
    // (comma-separated) that belongs to this computer, on the port the first one got. An entry
    // that is no single address (a wildcard, a broadcast or multicast address, a name) is left out
    // and reported in `rejected`. Throws std::runtime_error with the reason when a port cannot be
    // opened; then nothing stays open (`listName`, the setting's key, names the entry that failed).
    // `onNew` runs on the calling thread's loop for each listener that has connections waiting.
    void Open(int port, const QString& list, const char* listName, std::function<void(QTcpServer*)> onNew,
              std::vector<AnsiString>& rejected);
    void Close();
    bool Listening() const { return !servers_.empty(); }
    // The port listened on; -1 while closed.
    int Port() const;
    bool Allowed(const QHostAddress& peer) const;

    // The next waiting connection of srv from an allowed client, taken from the listener (its life
    // is the connection's); connections from other addresses are closed on the way and reported
    // to `refused`. Null when none waits.
    QTcpSocket* NextAllowed(QTcpServer* srv, const std::function<void(const QHostAddress&)>& refused) const;

    // The peer's address with an IPv4-mapped IPv6 address written as IPv4.
    static QHostAddress PeerOf(const QTcpSocket& s);

private:
    QTcpServer* listenOn(const QHostAddress& a, int port);
    std::vector<QTcpServer*> servers_;
    std::vector<QHostAddress> allowed_;
    std::function<void(QTcpServer*)> onNew_;
};
