// The database writer against a plain insert loop, both into a real SQLite file:
//  - rows per second through the running writer thread while a producer queues as fast as it can;
//  - the time to drain a backlog of 100 000 queued rows, by the running thread (wall time, with
//    the wait for its next pass) and by one pass alone;
//  - the same 100 000 rows through one prepared statement in one transaction (what one pass
//    would be without the module), printed as a ratio against the pass. One run each.
#include "common/udmDbAdoGlob.h"
#include "common/uDataLink.h"
#include "common/uDbSchema.h"
#include "common/uTvgGlob.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

AnsiString valueOf(int i) { return "S" + std::to_string(i); }

void queueRows(TdmDbAdoGlob& m, int first, int count) {
    for (int i = first; i < first + count; ++i)
        m.AddToDbThrLog("2024-03-15 07:15:02.125", 2, "0F", "Lis 3", "1", valueOf(i), "<r a=\"1\"/>");
}

size_t queued() {
    std::lock_guard<std::mutex> l(csDbLogRec);
    return aDbLogRec.size();
}

long long storedRows(const QString& file) {
    long long n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-count");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("SELECT COUNT(*) FROM \"log\"") && q.next()) n = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase("bench-count");
    return n;
}

// Waits (polling, this is a benchmark) until the queue is empty and the file holds `want` rows.
bool waitStored(const QString& file, long long want, double timeoutSec) {
    const auto t0 = Clock::now();
    while (secondsSince(t0) < timeoutSec) {
        if (queued() == 0 && storedRows(file) >= want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    const QString root = dir.path() + "/";
    CfgGlobDirX = root + "Cfg/";
    LogDataDir = root + "Data/";
    CfgNameDB = root + "Tarvex.udl";
    DataToDB = true;
    const QString file = root + "bench.sqlite";
    if (!WriteDataLinkFile(CfgNameDB, TDataLink{"SQLite", file, "", "", ""})) {
        std::fprintf(stderr, "cannot write the data-link file\n");
        return 1;
    }

    TdmDbAdoGlob module;
    dmDbAdoGlob = &module;
    const QString created = module.CreateTables();
    if (!created.isEmpty()) {
        std::fprintf(stderr, "cannot create the tables: %s\n", qPrintable(created));
        return 1;
    }

    constexpr int kStream = 200000;
    constexpr int kBacklog = 100000;
    int next = 0;

    // 1. Throughput while a producer queues at full speed.
    double streamSec = 0;
    {
        TDbAdoThr writer(&module);
        const auto t0 = Clock::now();
        queueRows(module, next, kStream);
        next += kStream;
        if (!waitStored(file, next, 300)) {
            std::fprintf(stderr, "the writer did not store the stream\n");
            return 1;
        }
        streamSec = secondsSince(t0);
        writer.Stop();
    }

    // 2. A backlog of 100 000 rows drained by the running thread.
    double backlogThreadSec = 0;
    {
        queueRows(module, next, kBacklog);
        next += kBacklog;
        const auto t0 = Clock::now();
        TDbAdoThr writer(&module);
        if (!waitStored(file, next, 300)) {
            std::fprintf(stderr, "the writer did not drain the backlog\n");
            return 1;
        }
        backlogThreadSec = secondsSince(t0);
        writer.Stop();
    }

    // 3. The same backlog by one pass alone.
    double passSec = 0;
    {
        queueRows(module, next, kBacklog);
        next += kBacklog;
        TDbAdoThr writer(&module, false);
        const auto t0 = Clock::now();
        const QString err = writer.Pass();
        passSec = secondsSince(t0);
        if (!err.isEmpty() || queued() != 0) {
            std::fprintf(stderr, "the pass failed: %s\n", qPrintable(err));
            return 1;
        }
    }

    // 4. The same rows through a plain prepared statement in one transaction.
    double plainSec = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-plain");
        db.setDatabaseName(file);
        if (!db.open()) return 1;
        const TDbDialect& d = TDbDialect::Of(TDbKind::SQLite);
        QSqlQuery q(db);
        const auto t0 = Clock::now();
        bool ok = q.prepare(d.Insert(DbTableLog(), {"datetime", "type1", "type2", "name", "input", "value", "xmlmix"})) &&
                  db.transaction();
        for (int i = next; ok && i < next + kBacklog; ++i) {
            q.addBindValue(QString("2024-03-15 07:15:02.125"));
            q.addBindValue(2);
            q.addBindValue(QString("0F"));
            q.addBindValue(QString("Lis 3"));
            q.addBindValue(QString("1"));
            q.addBindValue(QString::fromStdString(valueOf(i)));
            q.addBindValue(QString("<r a=\"1\"/>"));
            ok = q.exec();
        }
        q.finish();
        ok = ok && db.commit();
        plainSec = secondsSince(t0);
        if (!ok) {
            std::fprintf(stderr, "the plain loop failed: %s\n", qPrintable(q.lastError().text()));
            return 1;
        }
    }
    QSqlDatabase::removeDatabase("bench-plain");
    dmDbAdoGlob = nullptr;

    std::printf("writer thread, producer at full speed: %d rows in %.3f s = %.0f rows/s\n", kStream, streamSec,
                kStream / streamSec);
    std::printf("backlog of %d rows drained by the thread: %.3f s (includes the wait for its next pass, up to %d ms)\n",
                kBacklog, backlogThreadSec, TDbAdoThr::kPeriodMs);
    std::printf("backlog of %d rows by one pass: %.3f s = %.0f rows/s\n", kBacklog, passSec, kBacklog / passSec);
    std::printf("plain prepared insert loop, one transaction: %.3f s = %.0f rows/s\n", plainSec, kBacklog / plainSec);
    std::printf("ratio one pass / plain loop: %.2f\n", passSec / plainSec);
    std::printf("ratio thread drain / plain loop: %.2f\n", backlogThreadSec / plainSec);
    return 0;
}
