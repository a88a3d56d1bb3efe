#pragma once
// The serial channel provider "SERIAL_PORT" (keys comport and baudrate) on a termios device.
//
// Which device a comport names:
// - a value that begins with '/' is the device path itself ("/dev/ttyUSB0");
// - "COMn" or "n" (n >= 1, letters in any case) is the value of key "COMn" in section
//   [SerialPorts] of Kordel.ini in the configuration folder when that key is set, else
//   "/dev/ttyS<n-1>" (COM1 = /dev/ttyS0);
// - anything else names no device, and the channel does not open.
// The port is opened raw, 8 data bits, no parity, one stop bit, no flow control; a path that is
// not a terminal does not open.
#include "common/uci_ICommunicationInterface.h"
#include "platform/SerialPort.h"

#include <QString>

class TSerialPortComm : public TMyInterfacedObject, public ICommunicationInterface {
public:
    // Processed connection text (one key=value a line).
    explicit TSerialPortComm(const AnsiString& connText);
    ~TSerialPortComm() override;

    bool GetActive() const override { return port_.isOpen(); }
    void SetActive(bool value) override;
    void WriteStr(const AnsiString& text) override;
    AnsiString ReadStr() override;

    const QString& DevicePath() const { return path_; }

private:
    QString path_;
    int baud_ = 0;
    plat::SerialPort port_;
};

// The device path of a comport value (rules above); empty when it names none.
QString SerialPortDevicePath(const QString& comport);

void RegisterSerialPortProvider(TCommProviderList& list);
