/*
 * Plays the far end of a TCP link: accepts a connection, gathers what arrives and writes what the
 * caller passes in. client_ points at the one current socket, and the signal handlers compare
 * their own socket with it, so a replaced connection can't add bytes or clear the pointer.
 * Received bytes outlive a drop or a new connection until they are taken.
 */
#include "FakePeer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

FakePeer::FakePeer() = default;

FakePeer::~FakePeer() { stop(); }

bool FakePeer::listen(quint16 port) {
    if (!server_) {
        server_ = std::make_unique<QTcpServer>();
        QObject::connect(server_.get(), &QTcpServer::newConnection, this, [this] { onNewConnection(); });
    }
    // A server that already listens keeps its port, whatever port is asked for now.
    if (server_->isListening()) return true;
    if (!server_->listen(QHostAddress(QHostAddress::LocalHost), port)) return false;
    port_ = server_->serverPort();
    return true;
}

void FakePeer::stop() {
    dropClient();
    if (server_) server_->close();
}

void FakePeer::dropClient() {
    if (!client_) return;
    QTcpSocket* c = client_;
    client_ = nullptr;
    // Unhooked before the close, so the old socket's signals no longer reach this object.
    c->disconnect(this);
    // An orderly close, as a peer program that ends does.
    c->disconnectFromHost();
    c->deleteLater();
}

bool FakePeer::connected() const { return client_ && client_->state() == QAbstractSocket::ConnectedState; }

bool FakePeer::send(const QByteArray& bytes) {
    if (!connected()) return false;
    client_->write(bytes);
    client_->flush();
    return true;
}

QByteArray FakePeer::takeReceived() {
    QByteArray out;
    out.swap(received_);
    return out;
}

void FakePeer::onNewConnection() {
    while (QTcpSocket* c = server_->nextPendingConnection()) {
        dropClient();
        client_ = c;
        ++accepted_;
        QObject::connect(c, &QTcpSocket::readyRead, this, [this, c] {
            if (c == client_) received_ += c->readAll();
        });
        QObject::connect(c, &QTcpSocket::disconnected, this, [this, c] {
            if (c != client_) return;
            client_ = nullptr;
            c->deleteLater();
        });
    }
}
