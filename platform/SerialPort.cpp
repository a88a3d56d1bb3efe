/*
 * Drives a terminal device as a raw, non-blocking byte port. open publishes the descriptor in fd_
 * only once every setting has been accepted, so a non-negative fd_ stands for a port that is set
 * up. write and readAvailable loop over partial transfers, and only write waits, by poll.
 */
#include "SerialPort.h"

#include "Files.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace plat {
namespace {

// B0 doubles as the mark for an unsupported speed, which SupportedBaud and open test for; a baud
// of 0 ends there too.
speed_t baudToSpeed(int baud) {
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

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::SupportedBaud(int baud) { return baudToSpeed(baud) != B0; }

bool SerialPort::open(const QString& path, int baud) {
    if (fd_ >= 0) return true;
    const speed_t speed = baudToSpeed(baud);
    if (path.isEmpty() || speed == B0) return false;
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    // CSIZE is a mask over all the size bits, so it has to be cleared before CS8 is set.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once with what is there.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SerialPort::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// stallMs limits each wait, not the whole call: if 4 of 10 bytes are taken, the other 6 get a
// fresh stallMs. Empty data succeeds even on a closed port.
bool SerialPort::write(std::string_view data, int stallMs) {
    while (fd_ >= 0 && !data.empty()) {
        const int64_t n = WriteSome(fd_, data.data(), data.size());
        if (n > 0) {
            data.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, stallMs) <= 0) return false;
    }
    return data.empty();
}

std::string SerialPort::readAvailable() {
    std::string got;
    char buf[512];
    while (fd_ >= 0) {
        const int64_t n = ReadSome(fd_, buf, sizeof buf);
        if (n <= 0) break;  // nothing more now (EAGAIN), end of line or a fault: what came so far
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

}  // namespace plat
