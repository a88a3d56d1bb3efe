#include "common/uSerialPortComm.h"

#include "common/uAnsiCompat.h"
#include "common/uKordelIni.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t BaudToSpeed(int baud) {
    switch (baud) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        default: return B0;
    }
}

// A write that the port does not take within this time is given up (a modem that holds the
// line must not block the caller for ever).
constexpr int kWriteStallMs = 2000;

}  // namespace

QString SerialPortDevicePath(const QString& comport) {
    const QString value = comport.trimmed();
    if (value.startsWith('/')) return value;
    QString digits = value;
    if (digits.startsWith("COM", Qt::CaseInsensitive)) digits = digits.mid(3);
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok || n < 1 || digits.startsWith('+')) return {};
    if (!CfgGlobDirX.isEmpty() && QFileInfo(CfgGlobDirX + KordelIni::FileName).isFile()) {
        plat::IniFile ini(CfgGlobDirX + KordelIni::FileName);
        QString mapped = ini.ReadStringW(KordelIni::SerialPorts::Section, "COM" + QString::number(n), QString()).trimmed();
        mapped.replace('\\', '/');
        if (!mapped.isEmpty()) return mapped;
    }
    return "/dev/ttyS" + QString::number(n - 1);
}

TSerialPortComm::TSerialPortComm(const AnsiString& connText)
    : path_(SerialPortDevicePath(Wi(CommConnValue(connText, "comport")))),
      baud_(AnStrToIntDef(CommConnValue(connText, "baudrate"), 9600)) {}

TSerialPortComm::~TSerialPortComm() { Close(); }

void TSerialPortComm::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TSerialPortComm::SetActive(bool value) {
    if (!value) {
        Close();
        return;
    }
    if (fd_ >= 0) return;
    const speed_t speed = BaudToSpeed(baud_);
    if (path_.isEmpty() || speed == B0) return;
    const QByteArray path = path_.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

void TSerialPortComm::WriteStr(const AnsiString& text) {
    size_t done = 0;
    while (fd_ >= 0 && done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, kWriteStallMs) <= 0) return;
    }
}

AnsiString TSerialPortComm::ReadStr() {
    AnsiString got;
    char buf[512];
    while (fd_ >= 0) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // nothing more now (EAGAIN), end of line or a fault: what came so far
    }
    return got;
}

void RegisterSerialPortProvider(TCommProviderList& list) {
    list.Register("SERIAL_PORT", [](const AnsiString& connText) -> std::shared_ptr<TMyInterfacedObject> {
        return TMyInterfacedObject::Create<TSerialPortComm>(connText);
    });
}
