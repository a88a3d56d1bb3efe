#pragma once
// A configuration for a real QuillonServer in a temporary folder, laid out like the demo's: the
// common folder with Ambrel.ini and Kordel.ini, a few workplaces whose devices do not answer
// (their port is closed), and ports of its own for HTTP and supervision. The environment moves
// the collector's folders there; a child started afterwards inherits it.
#include "tests/supervision/SupervisionFixture.h"

#include <QDir>

namespace suptest {

class CollectorConfig {
public:
    // root: a folder of the test; the collector's common, local and runtime folders go below it.
    explicit CollectorConfig(const QString& root) : root_(root) {
        inspPort = freeFixedPort();
        httpPort = freeFixedPort();
        const int devicePort = freeFixedPort();
        cfg = root + "common/Velkaro/Tarvex/";
        QDir().mkpath(cfg);
        QDir().mkpath(root + "local");
        auto ini = [](const std::string& utf8) {
            std::string out;
            for (char c : utf8) {
                if (c == '\n') out += '\r';
                out += c;
            }
            return plat::WideToAnsi(QString::fromStdString(out));
        };
        testsupport::writeBytes(cfg + "Ambrel.ini", ini("[Folders]\nLogDirModeStr=Common\nCoreDirSel=" + cfg.toStdString() +
                                                        "\nCoreDirOwn=" + cfg.toStdString() + "\n"));
        std::string kordel = "[Glob]\nRunMonAuto=1\nIpOrMac=1\nHttpPort=" + std::to_string(httpPort) +
                             "\nInspPort=" + std::to_string(inspPort) + "\n[ModuleNameList]\n";
        const char* places[] = {"Lis 1", "Terminál 1", "Lis 2"};
        for (int i = 0; i < 3; ++i) kordel += "A" + std::to_string(i) + "=" + places[i] + "\n";
        for (const char* p : places)
            kordel += std::string("[ModulNameCfg - ") + p + "]\nSwitchActivity=1\nIPAdr=127.0.0.1\nEthPort=" +
                      std::to_string(devicePort) + "\n";
        testsupport::writeBytes(cfg + "Kordel.ini", ini(kordel));
        for (const char* name : {"VELKARO_COMMON_APPDATA", "VELKARO_LOCAL_APPDATA"}) saved_.push_back(qgetenv(name));
        qputenv("VELKARO_COMMON_APPDATA", QFile::encodeName(root + "common"));
        qputenv("VELKARO_LOCAL_APPDATA", QFile::encodeName(root + "local"));
    }
    ~CollectorConfig() {
        const char* names[] = {"VELKARO_COMMON_APPDATA", "VELKARO_LOCAL_APPDATA"};
        for (int i = 0; i < 2; ++i) {
            if (saved_[i].isEmpty()) qunsetenv(names[i]);
            else qputenv(names[i], saved_[i]);
        }
    }
    CollectorConfig(const CollectorConfig&) = delete;
    CollectorConfig& operator=(const CollectorConfig&) = delete;

    QString cfg;  // the common folder + "Velkaro/Tarvex/", holding Kordel.ini
    int inspPort = 0;
    int httpPort = 0;

private:
    QString root_;
    std::vector<QByteArray> saved_;
};

// Runs the event loop (the supervision timer included) until cond holds or `ms` passed.
template <typename Cond>
bool runUntil(Cond cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return cond();
}

}  // namespace suptest
