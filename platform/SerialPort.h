#pragma once
// A serial port (GSM modem and the like) on a terminal device: raw, 8 data bits, no parity, one
// stop bit, no flow control, never blocking the caller for long.
#include <QString>

#include <string>
#include <string_view>

namespace plat {

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Speeds the port can be set to: 1200 to 230400 baud in the usual steps.
    static bool SupportedBaud(int baud);

    // Opens and sets up the device; false (and closed) when the path is no terminal, the speed
    // is not supported or the device cannot be set up. A port already open stays as it is.
    bool open(const QString& path, int baud);
    bool isOpen() const { return fd_ >= 0; }
    void close();

    // Writes all bytes; a port that takes nothing for stallMs is given up. False when not every
    // byte went out.
    bool write(std::string_view data, int stallMs);
    // Every byte waiting now (empty when there is none); never waits.
    std::string readAvailable();

private:
    int fd_ = -1;
};

}  // namespace plat
