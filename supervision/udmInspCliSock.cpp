/*
 * Keeps one TCP connection to the supervised program and turns its socket events into shared flags
 * and buffers. SockActive_True starts a connection and SockActive_False drops it. The handlers act
 * on nothing themselves: they set flags such as ConnAfterConnect or ConnAfterSockErr and append
 * received bytes to ConnOnReadString. InspTimerProc polls that state on its next pass, clears the
 * event flags it handles and calls back ShowConnStt2 to log them. ConnectOkOn is the gate for
 * sending, so a handler or catch block that ends the link must clear it.
 */
#include "supervision/udmInspCliSock.h"

#include "supervision/uInspektorUtils.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <exception>
#include <stdexcept>

TdmInspCliSock* dmInspCliSock = nullptr;

TdmInspCliSock::TdmInspCliSock() : sock_(new QTcpSocket(this)) {
    dmInspCliSock = this;
    connect(sock_, &QTcpSocket::connected, this, &TdmInspCliSock::onConnected);
    connect(sock_, &QTcpSocket::disconnected, this, &TdmInspCliSock::onDisconnected);
    connect(sock_, &QTcpSocket::readyRead, this, &TdmInspCliSock::onReadyRead);
    connect(sock_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The peer's close is reported as a disconnect, not as an error.
        if (e == QAbstractSocket::RemoteHostClosedError) return;
        onError(static_cast<int>(e));
    });
}

TdmInspCliSock::~TdmInspCliSock() {
    // abort() on an open connection emits disconnected, which would run onDisconnected and raise
    // link flags for an object that is going away. The socket itself is a child of this object, so
    // QObject deletes it.
    sock_->blockSignals(true);
    sock_->abort();
    if (dmInspCliSock == this) dmInspCliSock = nullptr;
}

// Host lookup, connecting and closing count as active too, so this can be true while ConnectOkOn
// is still false.
bool TdmInspCliSock::SockActive() const { return sock_->state() != QAbstractSocket::UnconnectedState; }

bool TdmInspCliSock::Connecting() const {
    const auto st = sock_->state();
    return st == QAbstractSocket::HostLookupState || st == QAbstractSocket::ConnectingState;
}

void TdmInspCliSock::SockActive_True() {
    try {
        if (SockActive()) {
            // An old connection is dropped silently. With signals on, its disconnect would set
            // ConnAfterDisconnect and be taken for the end of the connection opened below.
            sock_->blockSignals(true);
            sock_->abort();
            sock_->blockSignals(false);
        }
        sent_ = received_ = 0;
        if (InspIpAdr.trimmed().isEmpty()) {
            ConnectOkOn = ConnActiveGo = Inspektor_TickOK = false;
            // Reconnecting calls this method again and again. The first call without an address
            // queues the message and an exception event; later calls return here, so the log is
            // not filled with the same line. Any call with an address resets the mark.
            if (noAddressSaid_) return;
            noAddressSaid_ = true;
            ConnAnyErrOn = true;
            ConnAnyError += QString::fromUtf8("Není zadána IP adresa sledovaného programu: zadejte ji v okně Nastavení, "
                                              "záložka \"Vlastní (View)\"") +
                            '\r';
            ConnAfterExceptErr = true;
            return;
        }
        noAddressSaid_ = false;
        sock_->connectToHost(InspIpAdr, static_cast<quint16>(InspCliPort));
        ConnActiveGo = true;
        ConnAnyErrOn = false;
        ConnAfterActive = true;
    } catch (const std::exception& e) {
        ConnectOkOn = ConnActiveGo = Inspektor_TickOK = false;
        ConnAnyErrOn = true;
        ConnAnyError += "Socket connecting error : " + QString::fromLocal8Bit(e.what()) + '\r';
        ConnAfterExceptErr = true;
    }
}

void TdmInspCliSock::SockActive_False() {
    try {
        // The state has to be read before abort(), which leaves the socket unconnected. Since
        // signals are blocked, onDisconnected is called by hand, and only for a link that was
        // really up; ConnAfterDeActive is set either way.
        const bool wasConnected = sock_->state() == QAbstractSocket::ConnectedState;
        sock_->blockSignals(true);
        sock_->abort();
        sock_->blockSignals(false);
        if (wasConnected) onDisconnected();
        ConnAfterDeActive = true;
    } catch (const std::exception& e) {
        sock_->blockSignals(false);
        ConnAnyErrOn = true;
        ConnAnyError += "Socket deactive error : " + QString::fromLocal8Bit(e.what()) + '\r';
    }
    ConnActiveGo = ConnectOkOn = Inspektor_TickOK = false;
}

void TdmInspCliSock::SockSend(const AnsiString& line) {
    if (!ConnectOkOn) return;
    try {
        InspektorView().DebugAdd(line);
        const qint64 n = sock_->write(line.data(), static_cast<qint64>(line.size()));
        // write() returns -1 on failure. That or a short count is thrown to the catch below, which
        // closes the sending gate and raises ConnAfterExceptErr, so the timer step drops the
        // socket. sent_ counts bytes accepted by the socket, not bytes delivered.
        if (n != static_cast<qint64>(line.size())) throw std::runtime_error(sock_->errorString().toStdString());
        sent_ += static_cast<uint64_t>(n);
        // Out now: the caller may block the main loop next (Stop waits for the collector).
        sock_->flush();
    } catch (const std::exception& e) {
        ConnectOkOn = Inspektor_TickOK = false;
        ConnAnyErrOn = true;
        ConnAnyError += "Socket send error : " + QString::fromLocal8Bit(e.what()) + '\r';
        ConnAfterExceptErr = true;
    }
}

void TdmInspCliSock::onConnected() {
    ConnActiveGo = false;
    ConnectOkOn = true;
    ConnAnyErrOn = false;
    ConnAfterConnect = true;
    // Tick trace and per-minute counters start afresh, so nothing from an earlier connection is
    // counted into this one.
    Inspektor_TickToTimer.clear();
    Inspektor_TickMinSecCnt = Inspektor_TickMinWriCnt = Inspektor_LastMinWriSum = 0;
    Inspektor_TickLast = -1;
}

void TdmInspCliSock::onDisconnected() {
    ConnActiveGo = ConnectOkOn = ConnAnyErrOn = Inspektor_TickOK = false;
    ConnAfterDisconnect = true;
}

// The error is kept twice: as a number in ConnAnyError for the log, and in words in errorText_ for
// the status bar. ConnAfterSockErr makes the timer step report both and plan the reconnect.
void TdmInspCliSock::onError(int code) {
    ConnActiveGo = ConnectOkOn = Inspektor_TickOK = false;
    ConnAnyErrOn = true;
    ConnAnyError += "Socket error :" + QString::number(code) + '\r';
    errorText_ = QString::fromUtf8("Nelze se spojit s ") + InspIpAdr + ":" + QString::number(InspCliPort) + " (" +
                 sock_->errorString() + ")";
    ConnAfterSockErr = true;
}

void TdmInspCliSock::onReadyRead() {
    try {
        const QByteArray b = sock_->readAll();
        received_ += static_cast<uint64_t>(b.size());
        // TCP keeps no line boundaries, so a chunk may end in the middle of a line. Bytes are
        // therefore appended to what is already waiting and not interpreted here.
        ConnOnReadString.append(b.constData(), static_cast<size_t>(b.size()));
        ConnAfterReceive = true;
    } catch (const std::exception& e) {
        ConnectOkOn = Inspektor_TickOK = false;
        ConnAnyErrOn = true;
        ConnAnyError += "Socket receive error : " + QString::fromLocal8Bit(e.what()) + '\r';
        ConnAfterExceptErr = true;
    }
}

void TdmInspCliSock::ShowConnStt2(char letter) {
    try {
        IInspektorView& view = InspektorView();
        switch (letter) {
            case 'A': Inspektor_AddLiToLogFiOrView("Client Connecting"); break;
            case 'C': Inspektor_AddLiToLogFiOrView("Client Connect"); break;
            case 'E':
            case 'X': Inspektor_AddLiToLogFiOrView("Client Error"); break;
            case 'D': Inspektor_AddLiToLogFiOrView("Client Disconnect"); break;
            default: break;
        }
        view.ConnState(letter);
        // Each CR-ended piece is a line of its own.
        int from = 0;
        for (;;) {
            const int cr = ConnAnyError.indexOf('\r', from);
            // With "a\rb\r" the first pass finds cr=1 and logs "a", the second starts at 2, finds
            // cr=3 and logs "b", and the third finds no CR and stops. Text without a closing CR is
            // not logged, so whoever appends to ConnAnyError must end the message with '\r'.
            if (cr < 0 || cr - from < 1) break;
            const QString piece = ConnAnyError.mid(from, cr - from);
            Inspektor_AddLiToLogFiOrView(piece);
            view.StatusText(piece);
            from = cr + 1;
        }
        ConnAnyError.clear();
        // The error code stays in the log; the status bar says it in words.
        if (letter == 'E' && !errorText_.isEmpty()) view.StatusText(errorText_);
        // Cleared for every letter, so the words of an old error cannot turn up with a later
        // event.
        errorText_.clear();
    } catch (const std::exception& e) {
        const QString text = "Error ShowConnStt " + QString::fromLocal8Bit(e.what());
        // The failure may come from the view itself or from its absence, so the event log serves
        // when no view is installed.
        if (InspektorViewInstalled()) InspektorView().StatusText(text);
        else InspEventLog(true, text);
    }
}
