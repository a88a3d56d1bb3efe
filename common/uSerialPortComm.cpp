/*
 * Turns the comport and baudrate of a connection text into a serial device and passes the
 * channel's text to it. The constructor fixes path and speed, SetActive opens or closes the port
 * with them, and RegisterSerialPortProvider enters the class in a provider list.
 */
#include "common/uSerialPortComm.h"

#include "common/uAnsiCompat.h"
#include "common/uKordelIni.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"

#include <QFileInfo>

namespace {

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
    // toInt accepts a leading plus sign, so "+3" has to be refused separately.
    if (!ok || n < 1 || digits.startsWith('+')) return {};
    if (!CfgGlobDirX.isEmpty() && QFileInfo(CfgGlobDirX + KordelIni::FileName).isFile()) {
        plat::IniFile ini(CfgGlobDirX + KordelIni::FileName);
        // The key is rebuilt from the number, so "com03" looks up COM3.
        QString mapped = ini.ReadStringW(KordelIni::SerialPorts::Section, "COM" + QString::number(n), QString()).trimmed();
        mapped.replace('\\', '/');
        if (!mapped.isEmpty()) return mapped;
    }
    return "/dev/ttyS" + QString::number(n - 1);
}

TSerialPortComm::TSerialPortComm(const AnsiString& connText)
    : path_(SerialPortDevicePath(Wi(CommConnValue(connText, "comport")))),
      baud_(AnStrToIntDef(CommConnValue(connText, "baudrate"), 9600)) {}

TSerialPortComm::~TSerialPortComm() = default;

// The result of opening is not passed on; GetActive tells afterwards whether the port is open.
void TSerialPortComm::SetActive(bool value) {
    if (!value)
        port_.close();
    else
        port_.open(path_, baud_);
}

void TSerialPortComm::WriteStr(const AnsiString& text) { port_.write(text, kWriteStallMs); }

AnsiString TSerialPortComm::ReadStr() { return port_.readAvailable(); }

void RegisterSerialPortProvider(TCommProviderList& list) {
    list.Register("SERIAL_PORT", [](const AnsiString& connText) -> std::shared_ptr<TMyInterfacedObject> {
        return TMyInterfacedObject::Create<TSerialPortComm>(connText);
    });
}
