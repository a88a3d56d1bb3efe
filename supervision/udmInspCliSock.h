#pragma once
// The client socket of the supervision link: one TCP connection to the collector's supervision
// port, its events on the main thread. The events only set the link state of uInspektorUtils;
// the supervision step (udmInspTimer) acts on it.
#include "platform/AnsiCodec.h"

#include <QObject>
#include <QString>

#include <cstdint>

class QTcpSocket;

class TdmInspCliSock final : public QObject {
public:
    TdmInspCliSock();
    ~TdmInspCliSock() override;
    TdmInspCliSock(const TdmInspCliSock&) = delete;
    TdmInspCliSock& operator=(const TdmInspCliSock&) = delete;

    // Connects to InspIpAdr:InspCliPort. Without an address (the viewer before its settings are
    // made) nothing is tried: that is said once, and again only after an address was set.
    void SockActive_True();
    // Closes the connection; a connected socket reports its disconnect first, as a closed
    // connection does.
    void SockActive_False();
    // Sends one line while connected; nothing otherwise.
    void SockSend(const AnsiString& line);
    // A connection is open or being opened.
    bool SockActive() const;
    // Reports a link event by its letter and logs the error texts not logged yet.
    void ShowConnStt2(char letter);
    // Bytes handed to the socket and bytes read from it on the current connection; a connection
    // is being set up (tests wait for the link to settle).
    uint64_t BytesSent() const { return sent_; }
    uint64_t BytesReceived() const { return received_; }
    bool Connecting() const;

private:
    void onConnected();
    void onDisconnected();
    void onError(int code);
    void onReadyRead();

    QTcpSocket* sock_;
    bool noAddressSaid_ = false;
    QString errorText_;  // the last socket error in words, for the viewer's status bar
    uint64_t sent_ = 0;
    uint64_t received_ = 0;
};

// The data module while it exists.
extern TdmInspCliSock* dmInspCliSock;
