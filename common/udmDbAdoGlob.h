#pragma once
// The database module: the connection described by the data-link file CfgNameDB, immediate
// inserts into the tables `log`, `cfg` and `WorkReports`, and the queue of `log` rows that the
// writer thread TDbAdoThr inserts every 250 ms, so that no producer ever waits for the database.
// Writers never throw; they return an error text, the empty text meaning done.
//
// Connections: Qt allows a database connection to be used only by the thread that opened it, so
// every thread that touches the database has its own connection of the module (the writer
// thread one, each thread that calls an immediate insert one). Two commands therefore never run
// on one connection at the same time, and no thread waits for another's insert.
#include "common/uDataLink.h"
#include "common/uDbLogJournal.h"
#include "common/uDbSchema.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QSqlQuery;

// One queued row of table `log`; all texts 8-bit.
struct TDbLogRec {
    AnsiString DTstr;  // "yyyy-mm-dd hh:nn:ss" with optional ".zzz"; a row without it is skipped
    int32_t Tp1 = 0;   // type1: the day log's record type
    AnsiString Tp2;    // type2: record subtype
    AnsiString nm;     // name: workplace or other entity
    AnsiString inp;    // input: input or row kind ("N" notes, "B" activity codes)
    AnsiString val;    // value
    AnsiString xml;    // xmlmix: further values as an XML fragment, empty when none
    // A row of a pass that the last run did not see to its end: it may be in the table already,
    // so the writer looks it up before it inserts it (the queue's journal, below).
    bool CheckFirst = false;
};

// Lock: csDbLogRec guards aDbLogRec and DbThrErrStr (and the module's overflow count and queue
// journal). It is held only to append, take or put back rows (with their journal entries) and to
// hand over the error text, never during an insert.
extern std::mutex csDbLogRec;
// The queued rows in arrival order.
extern std::deque<TDbLogRec> aDbLogRec;
// The writer thread's last new error, handed to (and cleared by) the next AddToDbThrLog.
extern QString DbThrErrStr;
// No connection attempt (by any thread) before this moment; now + 1000 ms after a failed open.
extern std::atomic<TDateTime> DbConNextTry;

class TDbAdoThr;

class TdmDbAdoGlob {
public:
    // The queue is emptied, ConnectedDB is false and LastConDB -1.
    TdmDbAdoGlob();
    // Closes the calling thread's connection; the writer thread must have ended.
    ~TdmDbAdoGlob();
    TdmDbAdoGlob(const TdmDbAdoGlob&) = delete;
    TdmDbAdoGlob& operator=(const TdmDbAdoGlob&) = delete;

    // The state of the latest connect or use by any thread (for display); each thread's own
    // connection keeps its own state and reconnects on its next use after a failure.
    std::atomic<bool> ConnectedDB{false};
    // The reporting program keeps the last connection state it showed here.
    std::atomic<int32_t> LastConDB{-1};

    // Settings, set before other threads use the module:
    // The settings file whose [Glob] DBPass (protected, or plain from an earlier version) is the
    // database password; empty: CfgGlobDirX + "Kordel.ini". Without one, the password of the
    // data-link file (when it holds one) is used.
    QString PassIniFile;
    // Rows beyond this many queued rows are dropped, counted and reported in the error log.
    size_t MaxQueuedRows = 1000000;
    // The database to open instead of the data link's Initial Catalog (empty: the data link's).
    // Kordel's database setup reaches a database it has just created through it.
    QString CatalogOverride;

    // (Re)opens the calling thread's connection from CfgNameDB. " " within the hold-off after
    // a failed open, "Chyba při připojování k databázi" + CR + reason when the open fails,
    // "Nepodařilo se připojit k databázi" when it ends without an open connection.
    QString ConnectToDB();

    // The queue's journal (the collector; see common/uDbLogJournal.h): from now on every queued
    // row is also kept in the file at `path` until it is in the table, and the rows that the
    // file still holds from the last run (killed, or ended while the database was away) are put
    // at the front of the queue, each once: those of a pass that may have reached the table are
    // looked up there before they are inserted. The error text, empty when done; without a
    // journal the queue lives in memory only.
    QString OpenQueueJournal(const QString& path);

    // Queues a `log` row when its kind is switched on (inp "N": NoteToDB, others: DataToDB);
    // otherwise does nothing and returns empty. When it queues it hands out (and clears) the
    // writer thread's last new error. Safe from any thread; never waits for the database.
    QString AddToDbThrLog(const AnsiString& DTstr, int32_t Tp1, const AnsiString& Tp2, const AnsiString& nm,
                          const AnsiString& inp, const AnsiString& val, const AnsiString& xml);

    // Immediate inserts on the calling thread's connection (connecting first when needed; a
    // connect error is returned as it is). Every text has its apostrophes turned into double
    // quotes; the values are bound parameters.
    // Failure: ">>> " + reason + " >> " + the statement.
    QString AddToDbCmdLog(const AnsiString& DTstr, int32_t Tp1, const AnsiString& Tp2, const AnsiString& nm,
                          const AnsiString& inp, const AnsiString& val, const AnsiString& xml);
    // Failure: language text "DbWrErr" + " " + reason (a connect error as it is).
    QString AddToDbCmdCfg(const AnsiString& DTstr, int32_t Tp, const AnsiString& nm, const AnsiString& xml);
    // DurSec = DurMin * 60 rounded to the nearest second, halves to the even number.
    // Failure: language text "DbWrErr" + reason.
    QString AddToDbWorkReports(const AnsiString& EndTime, const AnsiString& Who, const AnsiString& What,
                               const AnsiString& Why, const AnsiString& Where, int32_t HowMuch, int32_t WorkMin,
                               int32_t WorkOn, double DurMin, const AnsiString& StartTime, const AnsiString& Note);
    QString AddToDbWorkReportsNoId(const AnsiString& EndTime, int32_t No, int32_t ID, const AnsiString& Who,
                                   const AnsiString& What, const AnsiString& Why, const AnsiString& Where,
                                   int32_t HowMuch, int32_t WorkMin, int32_t WorkOn, double DurMin,
                                   const AnsiString& StartTime, const AnsiString& Note);

    // Runs one statement without parameters on the calling thread's connection (database
    // creation); the error text, empty when done. A failure makes the next use reconnect.
    QString ExecSql(const QString& sql);
    // Runs one query with bound parameters on the calling thread's open connection and calls
    // row(query) for each row, in the order the server returns them. The error text, empty when
    // done; a failed query marks the connection lost so that the next use connects again.
    // Readers connect first (ConnectToDB) so that they can tell a failed connect from a failed read.
    QString SelectRows(const QString& sql, const QVariantList& params, const std::function<void(QSqlQuery&)>& row);
    // Creates the three tables in the calling thread's database; the first error, else empty.
    QString CreateTables();
    // The server kind of the calling thread's open connection; false when it has none.
    bool ConnectedKind(TDbKind& kind) const;
    // Closes the calling thread's connection (a thread that used the module calls it before it
    // ends; threads that do not are cleaned up when they end).
    void ReleaseThreadConnection();

    // A thread's connection of the module (kept in the thread's own storage).
    struct Conn;

private:
    friend class TDbAdoThr;
    Conn& threadConn() const;
    Conn* findThreadConn() const;
    QString connect(Conn& c);
    QString openFailed(const QString& reason);
    void lost(Conn& c);
    // Connects when needed and runs one insert; connErr or execErr (with sql) tell what failed.
    bool immediate(const TDbTable& table, const std::vector<QString>& columns, const QVariantList& values,
                   QString& connErr, QString& execErr, QString& sql);
    QString workReports(const AnsiString& EndTime, bool withIds, int32_t No, int32_t ID, const AnsiString& Who,
                        const AnsiString& What, const AnsiString& Why, const AnsiString& Where, int32_t HowMuch,
                        int32_t WorkMin, int32_t WorkOn, double DurMin, const AnsiString& StartTime,
                        const AnsiString& Note);
    QString password(const TDataLink& link) const;
    // One writer pass over the queue; careful: row by row without a transaction.
    QString writeQueued(bool& careful);
    // How many of the leading rows, those to be looked up first, are in the table already (they
    // are a prefix: a pass inserts in order); false when the table cannot be read.
    bool presentPrefix(Conn& c, const std::deque<TDbLogRec>& rows, size_t& present, QString& err);
    // Journal marks of a pass (csDbLogRec taken here).
    void journalTaken(size_t n);
    void journalDone(size_t n);
    // Reports the rows dropped in an overflow episode once the queue has room again (or always).
    void endOverflowEpisode(bool force = false);

    const uint64_t serial_;
    // Under csDbLogRec: rows dropped in the current overflow episode, and whether one is on.
    uint64_t overflowCount_ = 0;
    bool overflowOn_ = false;
    std::unique_ptr<TDbLogJournal> journal_;  // csDbLogRec; null: no journal
};

// The process's module: a pointer that the start-up sets while the writer thread may already
// be reading it, so it is loaded and stored whole. Null while there is none.
class TdmDbAdoGlobPtr {
public:
    operator TdmDbAdoGlob*() const { return p_.load(); }
    TdmDbAdoGlob* operator->() const { return p_.load(); }
    TdmDbAdoGlobPtr& operator=(TdmDbAdoGlob* p) {
        p_.store(p);
        return *this;
    }

private:
    std::atomic<TdmDbAdoGlob*> p_{nullptr};
};
// Created by the collector's start-up.
extern TdmDbAdoGlobPtr dmDbAdoGlob;

// The writer thread: every 250 ms (its period) one pass inserts the queued rows in arrival order.
// A row whose insert fails because the connection was lost goes back to the front of the queue
// and is written after the reconnect; a row that the database rejects as data (constraint,
// type) is dropped and written to the error log.
class TDbAdoThr {
public:
    static constexpr int kPeriodMs = 250;
    // Starts running at once unless start is false (a test runs passes itself). Without a
    // module each pass uses dmDbAdoGlob as it is then (nothing while it is null), so the thread
    // may start before the module exists.
    explicit TDbAdoThr(TdmDbAdoGlob* module = nullptr, bool start = true,
                       std::chrono::milliseconds period = std::chrono::milliseconds(kPeriodMs));
    // Stops and waits.
    ~TDbAdoThr();
    TDbAdoThr(const TDbAdoThr&) = delete;
    TDbAdoThr& operator=(const TDbAdoThr&) = delete;

    void Start();
    // Asks the thread to stop; it wakes at once.
    void Terminate();
    void WaitFor();
    // Terminate and WaitFor.
    void Stop();
    bool Terminated() const;

    // One pass; its error text, which also becomes DbThrErrStr when it differs from the last
    // one reported. Callable from any thread (passes never overlap).
    QString Pass();

private:
    void Execute();
    TdmDbAdoGlob* module() const { return module_ ? module_ : static_cast<TdmDbAdoGlob*>(dmDbAdoGlob); }
    TdmDbAdoGlob* module_;
    const std::chrono::milliseconds period_;
    std::thread thread_;
    mutable std::mutex stopLock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::mutex passLock_;
    QString lastReported_;  // never cleared: a repeated error is reported once
    bool careful_ = false;
};

// Queues a note of a client for table `log`: fileName must be a day-file name ("Log" + YYMMDD
// + ".csv"/".tvkd"), hour "0".."23" (one or two digits); the row gets "20YY-MM-DD hh:01:00",
// type 7, subtype "1", input "N". error receives AddToDbThrLog's result (empty when nothing was
// queued).
void AddNoteToDbThrLog(const AnsiString& fileName, const AnsiString& workplace, const AnsiString& hour,
                       QString& error, const AnsiString& computer, const AnsiString& user, const AnsiString& source,
                       const AnsiString& text);
