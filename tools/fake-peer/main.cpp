// fake-peer PORT [FILE]: listens on 127.0.0.1:PORT as a barcode reader or XML-API peer. Once
// the collector has connected, each line of FILE (or of the standard input) goes out ended by
// CR, one line a second; what the collector answers is printed.
#include "FakePeer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fake-peer PORT [FILE]\n");
        return 2;
    }
    FakePeer peer;
    if (!peer.listen(static_cast<quint16>(QByteArray(argv[1]).toUInt()))) {
        std::fprintf(stderr, "fake-peer: cannot listen on port %s\n", argv[1]);
        return 1;
    }
    QFile in;
    const bool opened = argc > 2 ? (in.setFileName(QString::fromLocal8Bit(argv[2])), in.open(QIODevice::ReadOnly))
                                 : in.open(stdin, QIODevice::ReadOnly);
    if (!opened) {
        std::fprintf(stderr, "fake-peer: cannot read the lines\n");
        return 1;
    }
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        QByteArray answer = peer.takeReceived();
        if (!answer.isEmpty()) {
            std::fwrite(answer.replace('\r', '\n').constData(), 1, static_cast<size_t>(answer.size()), stdout);
            std::fflush(stdout);
        }
        if (!peer.connected()) return;
        if (in.atEnd()) return;
        QByteArray line = in.readLine();
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        peer.send(line + '\r');
    });
    t.start(1000);
    return app.exec();
}
