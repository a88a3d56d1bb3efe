#pragma once
// A barcode reader behind a serial-to-Ethernet converter, or a peer program of the XML API, as
// the collector sees it: a TCP server that the collector connects to. It serves one connection
// at a time (a newer one replaces the older), sends what it is told, in as many pieces as it is
// told, and keeps every byte that arrives. It can drop the connection, stop listening and listen
// again on the same port, as a peer that disappears and returns does. Runs on the event loop of
// the thread that made it.
#include <QByteArray>
#include <QObject>

#include <memory>

class QTcpServer;
class QTcpSocket;

class FakePeer : public QObject {
public:
    FakePeer();
    ~FakePeer() override;

    // Listens on 127.0.0.1 at `port` (0: a free one); false when the port cannot be taken.
    bool listen(quint16 port = 0);
    quint16 port() const { return port_; }
    // Stops listening and drops the connection.
    void stop();
    // Drops the connection and goes on listening.
    void dropClient();

    bool connected() const;
    // Connections accepted so far.
    int accepted() const { return accepted_; }
    // Sends bytes on the open connection at once; false without one.
    bool send(const QByteArray& bytes);
    // Everything received since the last take.
    QByteArray takeReceived();
    const QByteArray& received() const { return received_; }

private:
    void onNewConnection();

    std::unique_ptr<QTcpServer> server_;
    QTcpSocket* client_ = nullptr;
    quint16 port_ = 0;
    int accepted_ = 0;
    QByteArray received_;
};
