#include "collector/services/uSrvListen.h"

#include "common/uAnsiCompat.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>
#include <string>

TSrvListenSet::~TSrvListenSet() { Close(); }

QTcpServer* TSrvListenSet::listenOn(const QHostAddress& a, int port) {
    auto* s = new QTcpServer;
    if (!s->listen(a, static_cast<quint16>(port))) return s;
    QObject::connect(s, &QTcpServer::newConnection, s, [this, s] {
        if (onNew_) onNew_(s);
    });
    servers_.push_back(s);
    return s;
}

void TSrvListenSet::Open(int port, const QString& list, const char* listName, std::function<void(QTcpServer*)> onNew,
                         std::vector<AnsiString>& rejected) {
    Close();
    // A number beyond the port range would otherwise be cut to some other port.
    if (port < 0 || port > 65535) throw std::runtime_error("port " + std::to_string(port) + " out of range");
    onNew_ = std::move(onNew);
    allowed_.assign(1, QHostAddress(QHostAddress::LocalHost));
    QTcpServer* lo = listenOn(QHostAddress(QHostAddress::LocalHost), port);
    if (!lo->isListening()) {
        const std::string why = lo->errorString().toStdString();
        delete lo;
        throw std::runtime_error(why);
    }
    const int actual = lo->serverPort();
    for (const QString& part : list.split(',', Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed();
        if (entry.isEmpty()) continue;
        QHostAddress a;
        // A wildcard would open the port to everybody; it is no address of the list.
        if (!a.setAddress(entry) || a.isNull() || a == QHostAddress::AnyIPv4 || a == QHostAddress::AnyIPv6 ||
            a.isMulticast() || a.isBroadcast()) {
            rejected.push_back(An(entry));
            continue;
        }
        allowed_.push_back(a);
        if (a.isEqual(QHostAddress(QHostAddress::LocalHost), QHostAddress::ConvertV4MappedToIPv4)) continue;
        QTcpServer* s = listenOn(a, actual);
        if (s->isListening()) continue;
        // Not an address of this computer: a client address only.
        const bool clientOnly = s->serverError() == QAbstractSocket::SocketAddressNotAvailableError;
        const std::string why = std::string(listName) + " " + entry.toStdString() + ": " + s->errorString().toStdString();
        delete s;
        if (!clientOnly) {
            Close();
            throw std::runtime_error(why);
        }
    }
}

void TSrvListenSet::Close() {
    for (QTcpServer* s : servers_) {
        s->close();
        delete s;
    }
    servers_.clear();
}

int TSrvListenSet::Port() const { return servers_.empty() ? -1 : servers_.front()->serverPort(); }

bool TSrvListenSet::Allowed(const QHostAddress& peer) const {
    for (const QHostAddress& x : allowed_)
        if (x.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4)) return true;
    return false;
}

QTcpSocket* TSrvListenSet::NextAllowed(QTcpServer* srv,
                                       const std::function<void(const QHostAddress&)>& refused) const {
    while (QTcpSocket* s = srv->nextPendingConnection()) {
        s->setParent(nullptr);
        const QHostAddress peer = PeerOf(*s);
        if (Allowed(peer)) return s;
        refused(peer);
        s->abort();
        s->deleteLater();
    }
    return nullptr;
}

QHostAddress TSrvListenSet::PeerOf(const QTcpSocket& s) {
    QHostAddress peer = s.peerAddress();
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    if (v4) peer = QHostAddress(ip4);
    return peer;
}
