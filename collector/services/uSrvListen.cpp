/*
 * Opens a server's listeners, one on the loopback address and one for each configured address of
 * this computer, and decides which connections get in. Each accepted descriptor runs through take,
 * which checks the peer against the allowed list, asks the shared slot table for a place and only
 * then builds a socket; a refused one is closed and reported. Taken sockets wait in their listener
 * until the onNew callback fetches them with Next. Limits set by SetLimits count from the next
 * Open. A separate small class thins out repeated refusal lines.
 */
#include "collector/services/uSrvListen.h"

#include "common/uAnsiCompat.h"
#include "platform/Clock.h"
#include "platform/SocketAddress.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>
#include <string>

AnsiString SrvRefusalReason(TSrvRefusal why) {
    switch (why) {
        case TSrvRefusal::NotAllowed: return {};
        case TSrvRefusal::Address: return AnU8(" (příliš mnoho spojení z této adresy)");
        case TSrvRefusal::Full: return AnU8(" (všechna spojení obsazena)");
    }
    return {};
}

namespace {

// A connection of the set: its slot is given back when it goes.
class TSlotSocket final : public QTcpSocket {
public:
    TSlotSocket(std::shared_ptr<plat::ConnSlots> table, uint64_t id) : slots_(std::move(table)), id_(id) {}
    ~TSlotSocket() override { slots_->release(id_); }

private:
    std::shared_ptr<plat::ConnSlots> slots_;
    uint64_t id_;
};

}  // namespace

// A listener that looks at a connection before it makes a socket object of it.
class TSrvListenSet::Listener final : public QTcpServer {
public:
    explicit Listener(TSrvListenSet& set) : set_(set) {}

protected:
    void incomingConnection(qintptr fd) override {
        // Null means that take has already closed the descriptor, so nothing is queued.
        if (QTcpSocket* s = set_.take(fd)) addPendingConnection(s);
    }

private:
    TSrvListenSet& set_;
};

TSrvListenSet::~TSrvListenSet() { Close(); }

void TSrvListenSet::SetLimits(int total, int perAddress) {
    limits_.total = std::max(1, total);
    limits_.perAddress = std::max(1, perAddress);
    // The reserve is a quarter rounded down: a total of 64 keeps 16 back, a total of 3 keeps none.
    limits_.reserve = limits_.total / 4;
}

int TSrvListenSet::Connections() const { return slots_->held(); }

QTcpSocket* TSrvListenSet::take(intptr_t fd) {
    const std::string text = plat::SocketPeerText(fd);
    const QHostAddress peer(QString::fromStdString(text));
    TSrvRefusal why = TSrvRefusal::NotAllowed;
    if (Allowed(peer)) {
        // Asked only for an allowed peer, so that strangers never use up a slot.
        const plat::ConnSlots::Admission a = slots_->admit(text, GetTickCount64());
        if (a.id) {
            auto* s = new TSlotSocket(slots_, a.id);
            if (s->setSocketDescriptor(fd)) return s;
            // Deleting the socket gives its slot back; the descriptor it did not take over must be
            // closed on its own, and no refusal is reported.
            delete s;
            plat::CloseSocket(fd);
            return nullptr;
        }
        why = a.refusal == plat::ConnSlots::Refusal::Address ? TSrvRefusal::Address : TSrvRefusal::Full;
    }
    plat::CloseSocket(fd);
    if (refused_) refused_(peer, why);
    return nullptr;
}

QTcpServer* TSrvListenSet::listenOn(const QHostAddress& a, int port) {
    auto* s = new Listener(*this);
    // A failed listener is returned too, outside servers_, so that the caller can read its error;
    // the caller must then delete it.
    if (!s->listen(a, static_cast<quint16>(port))) return s;
    QObject::connect(s, &QTcpServer::newConnection, s, [this, s] {
        if (onNew_) onNew_(s);
    });
    servers_.push_back(s);
    return s;
}

void TSrvListenSet::Open(int port, const QString& list, const char* listName, std::function<void(QTcpServer*)> onNew,
                         RefusedFn refused, std::vector<AnsiString>& rejected) {
    Close();
    // A number beyond the port range would otherwise be cut to some other port.
    if (port < 0 || port > 65535) throw std::runtime_error("port " + std::to_string(port) + " out of range");
    onNew_ = std::move(onNew);
    refused_ = std::move(refused);
    slots_->setLimits(limits_);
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
        // Put in before listening is tried, so that an address of another machine is accepted as a
        // client although its listener fails.
        allowed_.push_back(a);
        // Loopback, also when written as a mapped IPv6 address, is open already and needs no
        // second listener.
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

// The front listener is the loopback one, which Open creates first.
int TSrvListenSet::Port() const { return servers_.empty() ? -1 : servers_.front()->serverPort(); }

bool TSrvListenSet::Allowed(const QHostAddress& peer) const {
    for (const QHostAddress& x : allowed_)
        if (x.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4)) return true;
    return false;
}

QTcpSocket* TSrvListenSet::Next(QTcpServer* srv) {
    QTcpSocket* s = srv->nextPendingConnection();
    // The listener is the socket's parent and would delete it on Close; without a parent it lives
    // on, and the caller owns it.
    if (s) s->setParent(nullptr);
    return s;
}

QHostAddress TSrvListenSet::PeerOf(const QTcpSocket& s) {
    QHostAddress peer = s.peerAddress();
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    if (v4) peer = QHostAddress(ip4);
    return peer;
}

void TSrvRefusalLog::Note(const AnsiString& line) {
    const uint64_t now = GetTickCount64();
    AnsiString out;
    {
        std::lock_guard g(m_);
        // With an interval of 10000, a line at tick 50000 is written, those at 53000 and 55000 are
        // counted, and one at 61000 goes out with (+2).
        if (last_ != 0 && now - last_ < intervalMs_) {
            ++skipped_;
            lastSkipped_ = line;
            return;
        }
        out = line;
        if (skipped_ > 0) out += " (+" + AnIntToStr(skipped_) + ")";
        last_ = now;
        skipped_ = 0;
    }
    // Written after the lock is released, so that a slow write does not hold up other threads
    // calling Note.
    write_(out);
}

void TSrvRefusalLog::Flush() {
    const uint64_t now = GetTickCount64();
    AnsiString out;
    {
        std::lock_guard g(m_);
        if (skipped_ == 0 || now - last_ < intervalMs_) return;
        // The last refusal itself, with the number of the others before it.
        out = lastSkipped_;
        // Three skipped lines give the text of the third with (+2).
        if (skipped_ > 1) out += " (+" + AnIntToStr(skipped_ - 1) + ")";
        last_ = now;
        skipped_ = 0;
    }
    write_(out);
}
