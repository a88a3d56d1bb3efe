/*
 * Receives record lines over a TCP socket and turns them into screen output in two steps. The
 * socket's readyRead handler appends the raw bytes to a buffer under csBuf and raises TcpApiCliSw;
 * TimerProc later cuts the complete lines out of that buffer and passes each one to showLine. The
 * timer side reaches the client through the atomic dmCoreApiCli pointer, which is null while no
 * client exists, by way of the object that CoreApiCliRegister installs.
 */
#include "collector/services/udmCoreApiCli.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/services/udmCoreApiSrv.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uXmlUtils.h"
#include "platform/Clock.h"

#include <QTcpSocket>

#include <shared_mutex>
#include <string_view>

std::atomic<TdmCoreApiCli*> dmCoreApiCli{nullptr};

namespace {

AnsiString attr(std::string_view line, std::string_view name) {
    // A blank before the name, so that one name is never found inside another.
    return XmlUnEscAn(ApiInstrAttr(line, " " + std::string(name)).value_or(""));
}

// When two entries share a name the last one wins; -1 when none matches. The index is good only
// while csTvkCoreSize is held.
int tvkIndex(const AnsiString& name) {
    int found = -1;
    for (size_t i = 0; i < aTvkCore.size(); ++i)
        if (aTvkCore[i].ModulName == name) found = static_cast<int>(i);
    return found;
}

// One received line.
void showLine(std::string_view line) {
    if (line.find("<data ") == std::string_view::npos) return;
    const AnsiString lrtp = attr(line, "LRTP");
    if (lrtp == "9") return;
    const AnsiString lrts = attr(line, "LRTS");
    const int input = AnStrToIntDef(attr(line, "InNum"), 0);
    std::shared_lock size(csTvkCoreSize);
    const int ndx = tvkIndex(attr(line, "ModulName"));
    // A line that names an unknown module or has another LRTP or LRTS is shown raw in red instead
    // of being lost.
    if (ndx < 0 || lrtp != "3" || (lrts != "31" && lrts != "60")) {
        AddLiToScr(line, clScrRed, false);
        return;
    }
    if (!CoreWindows) return;
    const uint16_t in = static_cast<uint16_t>(input);
    if (lrts == "31") {
        // Only the number 1 counts as on; 2, a missing or an unreadable value gives 0.
        const uint8_t state = AnStrToIntDef(attr(line, "InStatN"), 0) == 1 ? 1 : 0;
        CoreWindows->ScrModulLine(ndx, false, 'A', clScrNavy, attr(line, "InStatN"), -1, state, state, in);
    } else {
        const int count = AnStrToIntDef(attr(line, "InCount"), -1);
        CoreWindows->ScrModulLine(ndx, false, 'A', clScrNavy, attr(line, "InCount"), count, 1, 1, in);
    }
}

}  // namespace

struct TdmCoreApiCli::Impl {
    QTcpSocket sock;
};

TdmCoreApiCli::TdmCoreApiCli() : d_(std::make_unique<Impl>()) {
    QTcpSocket& s = d_->sock;
    QObject::connect(&s, &QTcpSocket::connected, &s, [] { AddLiToScr(AnU8(" API client připojen"), clScrBlack, false); });
    QObject::connect(&s, &QTcpSocket::disconnected, &s, [this] {
        AddLiToScr(" API server odpojen", clScrBlack, false);
        TcpApiCliSw = true;
    });
    QObject::connect(&s, &QTcpSocket::errorOccurred, &s, [](QAbstractSocket::SocketError e) {
        AddLiToScr(AnU8(" !!!  Chyba ") + AnIntToStr(static_cast<int>(e)) + "  !!!", clScrRed, false);
    });
    QObject::connect(&s, &QTcpSocket::readyRead, &s, [this] {
        const QByteArray b = d_->sock.readAll();
        {
            std::lock_guard g(csBuf);
            TcpApiCliBuf.append(b.constData(), static_cast<size_t>(b.size()));
        }
        TcpApiCliSw = true;
    });
    dmCoreApiCli = this;
}

TdmCoreApiCli::~TdmCoreApiCli() {
    dmCoreApiCli = nullptr;
    // The handlers capture this, so they are cut off before abort, which would otherwise emit
    // disconnected into an object being destroyed.
    d_->sock.disconnect();
    d_->sock.abort();
}

void TdmCoreApiCli::Connect() { d_->sock.connectToHost(Host, static_cast<quint16>(ApiPort)); }

void TdmCoreApiCli::TimerProc() {
    // Cleared before the buffer is read: text that arrives during the pass raises it again and is
    // not left waiting.
    TcpApiCliSw = false;
    AnsiString text;
    {
        std::lock_guard g(csBuf);
        // A line not ended yet stays for the next pass.
        const size_t end = TcpApiCliBuf.rfind("\r\n");
        // If the buffer holds one line of 40 bytes with its CR LF and 7 bytes of the next, 42
        // bytes are taken and 7 stay.
        if (end != AnsiString::npos) {
            text = TcpApiCliBuf.substr(0, end + 2);
            TcpApiCliBuf.erase(0, end + 2);
        }
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t e = rest.find("\r\n");
        showLine(rest.substr(0, e));
        rest.remove_prefix(e == std::string_view::npos ? rest.size() : e + 2);
    }
    CommAliveTime = Now();
}

void CoreApiCliRegister() {
    CoreModuleRegister(TCoreModuleId::ApiCli, [] { return std::make_unique<TdmCoreApiCli>(); });
    struct Seam final : ICoreApiClient {
        bool Active() override {
            // Read once into a local, so that the test and the use see the same pointer.
            TdmCoreApiCli* c = dmCoreApiCli;
            return c && c->TcpApiCliSw;
        }
        void TimerProc() override {
            if (TdmCoreApiCli* c = dmCoreApiCli) c->TimerProc();
        }
    };
    static Seam seam;
    CoreApiClient = &seam;
}
