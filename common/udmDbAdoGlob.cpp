/*
 * Writes log rows, configuration rows and work reports to a database through Qt SQL, either at
 * once on the calling thread or by way of a queue. AddToDbThrLog fills the queue; TDbAdoThr
 * periodically runs a pass that takes all queued rows, inserts them and puts back those a broken
 * connection left undone. Connections belong to single threads, as Qt requires, and are opened on
 * demand. Routines report by text, empty meaning success, and a failed pass reaches the producers
 * through DbThrErrStr. A journal, once opened, carries queued rows over to the next run.
 */
#include "common/udmDbAdoGlob.h"
#include "common/uXmlUtils.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "common/uProtectedSetting.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SpecialDirs.h"
#include "platform/ThreadName.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <iterator>

// Guards the queue, DbThrErrStr, the overflow counters and the journal together. It is not
// recursive, so code holding it must not call journalDone or endOverflowEpisode, which lock it
// themselves.
std::mutex csDbLogRec;
std::deque<TDbLogRec> aDbLogRec;
QString DbThrErrStr;
// Time until which connect refuses to try again. It is shared by all threads, so one failed
// attempt holds back the others too.
std::atomic<TDateTime> DbConNextTry{0.0};
TdmDbAdoGlobPtr dmDbAdoGlob;

namespace {

// Serials, unlike addresses, are not reused: a connection that a destroyed module left in some
// thread is not mistaken for one of a newer module.
std::atomic<uint64_t> gModuleSerial{0};
std::atomic<uint64_t> gConnSerial{0};

// The order is binding: AddToDbCmdLog and writeQueued bind their values by position in this
// sequence.
const std::vector<QString>& logColumns() {
    static const std::vector<QString> c{"datetime", "type1", "type2", "name", "input", "value", "xmlmix"};
    return c;
}

void dropConnection(const QString& name) {
    {
        // The handle lives in its own block because removeDatabase needs all handles to the
        // connection gone. The false keeps the lookup from opening a closed connection.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid()) db.close();
    }
    if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
}

// A text value as stored: apostrophes become double quotes; empty stays an empty text (a null
// QString would be bound as NULL).
QVariant textValue(AnsiString s) {
    std::replace(s.begin(), s.end(), '\'', '"');
    QString w = Wi(s);
    if (w.isNull()) w = QLatin1String("");
    return QVariant(w);
}

// The result must not be empty, since connect takes an empty reason to mean that nothing failed; a
// driver without a text therefore gives "?".
QString errorText(const QSqlError& e) {
    QString t = e.text().trimmed();
    return t.isEmpty() ? QString("?") : t;
}

// The database answered and the failure is one to retry rather than a verdict on the row:
// busy, locked, out of resources, deadlock, a broken link.
bool retryable(TDbKind kind, const QSqlError& e) {
    // The error type is no guide: the SQLite driver reports a refused row as a connection error.
    const QString code = e.nativeErrorCode().trimmed();
    bool isNumber = false;
    const int n = code.toInt(&isNumber);
    switch (kind) {
        case TDbKind::SQLite: {
            if (!isNumber) return false;
            // Extended result codes keep the primary code in the low byte: 522 gives 10, a read
            // error to retry, while 2067 gives 19, a constraint violation, which is a verdict on
            // the row.
            switch (n & 0xFF) {
                case 5:   // BUSY
                case 6:   // LOCKED
                case 7:   // NOMEM
                case 8:   // READONLY
                case 10:  // IOERR
                case 11:  // CORRUPT
                case 13:  // FULL
                case 14:  // CANTOPEN
                case 15:  // PROTOCOL
                case 26:  // NOTADB
                    return true;
                default: return false;
            }
        }
        case TDbKind::PostgreSQL:
            // SQLSTATE classes: connection, transaction rollback, resources, operator
            // intervention, system error.
            for (const char* cls : {"08", "40", "53", "57", "58", "XX"})
                if (code.startsWith(cls)) return true;
            return false;
        case TDbKind::MsSql:
            if (code.startsWith("08") || code == "40001" || code == "HYT00" || code == "HYT01") return true;
            return isNumber && (n == 1205 || n == 1222);  // deadlock victim, lock time-out
    }
    return false;
}

// Whether the connection still answers.
bool alive(const QSqlDatabase& db) {
    // isOpen only tells the local state of the handle; a server that has gone away shows up only
    // when a query is really run.
    if (!db.isOpen()) return false;
    QSqlQuery probe(db);
    return probe.exec("SELECT 1") && probe.next();
}

AnsiString safe(std::string_view v) { return DayLogSafeValue(v); }

// No flags are needed, because the result is used as element text, where quotes may stand as they
// are.
AnsiString xmlEscape(std::string_view v) { return XmlEscAn(v, 0); }

// The rows among the first `n` that the queue's journal keeps (a row without a time is never
// inserted, so it is not kept).
size_t keptRows(const std::deque<TDbLogRec>& rows, size_t n) {
    // n must not exceed the number of rows. The journal counts only rows with a time, so positions
    // in the queue have to be translated by this before they are reported to it.
    return static_cast<size_t>(
        std::count_if(rows.begin(), rows.begin() + static_cast<ptrdiff_t>(n), [](const TDbLogRec& r) { return !r.DTstr.empty(); }));
}

// An empty text gives false, though all_of alone would accept it.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- Per-thread connections ----

struct TdmDbAdoGlob::Conn {
    // Serial of the owning module; one thread may hold connections for several modules in the same
    // list.
    uint64_t module = 0;
    QString name;
    // Cleared by lost(), which makes the next operation on this thread reconnect.
    bool connected = false;
    // Meaningful only while connected is set; connect fills it in once the database is open.
    TDbKind kind = TDbKind::MsSql;
    QString secret;  // in memory only, to keep it out of error texts
    QString scrub(QString text) const {
        // Replacing an empty text would insert "***" between all the characters.
        if (secret.isEmpty()) return text;
        // The ODBC form goes first: where it wraps the plain password, replacing the plain one
        // first would leave the wrapping behind.
        text.replace(OdbcValue(secret), "***");  // as it stands in an ODBC connection string
        text.replace(secret, "***");
        return text;
    }
};

namespace {
// The connections of one thread, closed when the thread ends.
struct ThreadConns {
    // Held by pointer so that a Conn reference stays valid when the vector grows.
    std::vector<std::unique_ptr<TdmDbAdoGlob::Conn>> list;
    // Runs on the thread that made the connections, the only one allowed to close them.
    ~ThreadConns() {
        for (auto& c : list) dropConnection(c->name);
    }
};
thread_local ThreadConns tlsConns;
}  // namespace

TdmDbAdoGlob::Conn* TdmDbAdoGlob::findThreadConn() const {
    for (auto& c : tlsConns.list)
        if (c->module == serial_) return c.get();
    return nullptr;
}

// Adds an unconnected entry when the thread has none; opening is left to connect, so merely asking
// costs no database access.
TdmDbAdoGlob::Conn& TdmDbAdoGlob::threadConn() const {
    if (Conn* c = findThreadConn()) return *c;
    auto c = std::make_unique<Conn>();
    c->module = serial_;
    // Qt keeps connection names for the whole process, so the name carries both serials, for
    // example "dmDbAdoGlob.1.3" for the first module and the third connection entry.
    c->name = QString("dmDbAdoGlob.%1.%2").arg(serial_).arg(gConnSerial.fetch_add(1) + 1);
    tlsConns.list.push_back(std::move(c));
    return *tlsConns.list.back();
}

// Reaches the calling thread's connection only; those of other threads last until they call this
// themselves or end.
void TdmDbAdoGlob::ReleaseThreadConnection() {
    auto& list = tlsConns.list;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->module == serial_) {
            dropConnection((*it)->name);
            list.erase(it);
            return;
        }
    }
}

// Neither creates nor opens anything, and leaves kind alone on false, so it can be asked during
// shutdown.
bool TdmDbAdoGlob::ConnectedKind(TDbKind& kind) const {
    Conn* c = findThreadConn();
    if (!c || !c->connected) return false;
    kind = c->kind;
    return true;
}

// ---- Module ----

TdmDbAdoGlob::TdmDbAdoGlob() : serial_(gModuleSerial.fetch_add(1) + 1) {
    // The queue is global, not a member: creating a module discards whatever was queued before,
    // including rows of a module still in use.
    std::lock_guard<std::mutex> l(csDbLogRec);
    aDbLogRec.clear();
}

TdmDbAdoGlob::~TdmDbAdoGlob() {
    // Forced, so the number of dropped rows reaches the error log even if the queue is still full.
    endOverflowEpisode(true);
    ReleaseThreadConnection();
}

// A password kept in the ini file takes precedence over the one in the data link file. PassIniFile
// names that ini file, with the global configuration folder as fallback; a missing file or an
// empty setting leads to the data link's password.
QString TdmDbAdoGlob::password(const TDataLink& link) const {
    QString ini = PassIniFile;
    if (ini.isEmpty() && !CfgGlobDirX.isEmpty()) ini = IncludeTrailingSlash(CfgGlobDirX) + KordelIni::FileName;
    if (!ini.isEmpty() && QFile::exists(ini)) {
        plat::IniFile f(ini);
        QString pw = ReadProtectedSetting(f, KordelIni::Glob::Section, KordelIni::Glob::DBPass);
        if (!pw.isEmpty()) return pw;
    }
    return link.Password;
}

QString TdmDbAdoGlob::openFailed(const QString& reason) {
    // For one second connect then returns at once, so callers with many rows do not each wait for
    // an unreachable server.
    DbConNextTry.store(Now() + 1000.0 * OneMillisecond);
    ConnectedDB.store(false);
    return QString::fromUtf8("Chyba při připojování k databázi") + "\r" + reason;
}

QString TdmDbAdoGlob::ConnectToDB() { return connect(threadConn()); }

QString TdmDbAdoGlob::connect(Conn& c) {
    // During the pause after a failure the result is a single blank: not empty, so callers treat
    // it as a failure, yet without repeating the message.
    if (Now() <= DbConNextTry.load()) return " ";
    // Closes what lost() left behind and frees the name for addDatabase below.
    dropConnection(c.name);
    c.connected = false;
    c.secret.clear();

    const QString udl = plat::ToSlashes(CfgNameDB);
    TDataLink link;
    QString err;
    if (!ReadDataLinkFile(udl, link, &err)) return openFailed(err);
    if (!CatalogOverride.isEmpty()) link.InitialCatalog = CatalogOverride;
    // Stored before the parameters are built, so error texts from here on can be scrubbed of it.
    c.secret = password(link);
    TDbConnParams p;
    if (!DataLinkToConnParams(link, c.secret, QFileInfo(udl).absolutePath(), p, &err))
        return openFailed(c.scrub(err));

    // The outcome is carried out of the block in two variables, because the connection can be
    // dropped only after db has been destroyed.
    bool open = false;
    QString reason;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(p.Driver, c.name);
        if (!db.isValid()) {
            reason = "Qt SQL driver " + p.Driver + "?";
        } else {
            db.setDatabaseName(p.DatabaseName);
            if (!p.HostName.isEmpty()) db.setHostName(p.HostName);
            if (p.Port > 0) db.setPort(p.Port);
            if (!p.UserName.isEmpty()) db.setUserName(p.UserName);
            if (!p.Password.isEmpty()) db.setPassword(p.Password);
            if (!p.ConnectOptions.isEmpty()) db.setConnectOptions(p.ConnectOptions);
            if (db.open()) open = db.isOpen();
            else reason = errorText(db.lastError());
        }
    }
    if (!reason.isEmpty()) {
        dropConnection(c.name);
        return openFailed(c.scrub(reason));
    }
    if (!open) {
        dropConnection(c.name);
        ConnectedDB.store(false);
        return QString::fromUtf8("Nepodařilo se připojit k databázi");
    }
    // Set last, when the database is open, so no failed path leaves the entry marked as usable.
    c.connected = true;
    c.kind = p.Kind;
    ConnectedDB.store(true);
    return QString();
}

// Leaves the handle for connect to drop and starts no pause, so the next operation may reconnect
// immediately. ConnectedDB is one flag for the whole module and shows the latest outcome on any
// thread.
void TdmDbAdoGlob::lost(Conn& c) {
    c.connected = false;
    ConnectedDB.store(false);
}

// Queues one row and returns a problem reported by the writer, not the fate of this row, which is
// still unknown. An empty result therefore does not mean that the row is in the table.
QString TdmDbAdoGlob::AddToDbThrLog(const AnsiString& DTstr, int32_t Tp1, const AnsiString& Tp2,
                                    const AnsiString& nm, const AnsiString& inp, const AnsiString& val,
                                    const AnsiString& xml) {
    // Rows with inp "N" follow the switch for notes, all others the one for data. An unwanted row
    // returns early and leaves a pending error for the next caller.
    const bool wanted = (inp == "N") ? NoteToDB : DataToDB;
    if (!wanted) return QString();
    QString result;
    bool episodeStarts = false;
    TDbLogRec row{DTstr, Tp1, Tp2, nm, inp, val, xml};
    {
        std::lock_guard<std::mutex> l(csDbLogRec);
        // When full, the new row is dropped and the older ones stay, which bounds memory during a
        // long outage.
        if (aDbLogRec.size() >= MaxQueuedRows) {
            ++overflowCount_;
            episodeStarts = !overflowOn_;
            overflowOn_ = true;
        } else {
            // A row without a time is never inserted, so it is not kept either.
            if (journal_ && !row.DTstr.empty()) journal_->Append(row);
            // Moved only after the journal has read the row; both happen under one lock, so file
            // and queue keep the same order.
            aDbLogRec.push_back(std::move(row));
        }
        // The swap empties DbThrErrStr, so a pass's error is delivered to one caller only.
        result.swap(DbThrErrStr);
    }
    // Only the first row dropped in an episode is logged, and after the lock is released, so file
    // writing does not hold up other producers.
    if (episodeStarts) {
        const AnsiString msg = AnU8("Fronta záznamů pro databázi je plná (") + AnIntToStr(int64_t(MaxQueuedRows)) +
                               AnU8("), další záznamy se zahazují");
        AddStrToLogFi(msg);
        // An error waiting from the writer is more telling and is not overwritten.
        if (result.isEmpty()) result = Wi(msg);
    }
    return result;
}

// Closes a run of dropped rows with a single log line giving their number. Without force it waits
// until the queue has room again; outside an episode it does nothing.
void TdmDbAdoGlob::endOverflowEpisode(bool force) {
    uint64_t dropped = 0;
    {
        std::lock_guard<std::mutex> l(csDbLogRec);
        if (!overflowOn_ || (!force && aDbLogRec.size() >= MaxQueuedRows)) return;
        dropped = overflowCount_;
        overflowCount_ = 0;
        overflowOn_ = false;
    }
    AddStrToLogFi(AnU8("Fronta záznamů pro databázi byla plná, zahozeno záznamů: ") +
                  AnIntToStr(static_cast<int64_t>(dropped)));
}

// Inserts one row on the calling thread's own connection. On failure exactly one of connErr and
// execErr is filled, which is how callers tell a missing connection from a refused statement.
bool TdmDbAdoGlob::immediate(const TDbTable& table, const std::vector<QString>& columns, const QVariantList& values,
                             QString& connErr, QString& execErr, QString& sql) {
    Conn& c = threadConn();
    if (!c.connected) {
        connErr = connect(c);
        if (!connErr.isEmpty()) return false;
    }
    // Built after connecting, because the dialect depends on the kind of database, known only
    // then.
    sql = TDbDialect::Of(c.kind).Insert(table, columns);
    QSqlDatabase db = QSqlDatabase::database(c.name, false);
    QSqlQuery q(db);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const auto& v : values) q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        execErr = c.scrub(errorText(q.lastError()));
        // Any failure counts as a lost connection, even a refused row, so the next call begins
        // with a fresh one.
        lost(c);
    }
    return ok;
}

QString TdmDbAdoGlob::AddToDbCmdLog(const AnsiString& DTstr, int32_t Tp1, const AnsiString& Tp2,
                                    const AnsiString& nm, const AnsiString& inp, const AnsiString& val,
                                    const AnsiString& xml) {
    QString connErr, execErr, sql;
    QVariantList v{textValue(DTstr), Tp1, textValue(Tp2), textValue(nm), textValue(inp), textValue(val), textValue(xml)};
    if (immediate(DbTableLog(), logColumns(), v, connErr, execErr, sql)) return QString();
    // Passed on unchanged; during the pause between attempts this is the single blank from
    // connect.
    if (!connErr.isEmpty()) return connErr;
    return ">>> " + execErr + " >> " + sql;
}

QString TdmDbAdoGlob::AddToDbCmdCfg(const AnsiString& DTstr, int32_t Tp, const AnsiString& nm,
                                    const AnsiString& xml) {
    QString connErr, execErr, sql;
    QVariantList v{textValue(DTstr), Tp, textValue(nm), textValue(xml)};
    if (immediate(DbTableCfg(), {"datetime", "type", "name", "xmlmix"}, v, connErr, execErr, sql)) return QString();
    if (!connErr.isEmpty()) return connErr;
    return LngWi("DbWrErr", "Chyba při zápisu do databáze") + " " + execErr;
}

// Common body of both work report forms; withIds decides whether StNo and WorkID are part of the
// statement. Names and values are built side by side and must stay in the same order, as binding
// is by position.
QString TdmDbAdoGlob::workReports(const AnsiString& EndTime, bool withIds, int32_t No, int32_t ID,
                                  const AnsiString& Who, const AnsiString& What, const AnsiString& Why,
                                  const AnsiString& Where, int32_t HowMuch, int32_t WorkMin, int32_t WorkOn,
                                  double DurMin, const AnsiString& StartTime, const AnsiString& Note) {
    // Seconds rounded to nearest, halves to even (the default rounding mode); a value outside
    // the column's range reaches the server, which refuses it, instead of overflowing here.
    double sec = std::nearbyint(DurMin * 60.0);
    // Must precede the clamp: a NaN would pass through it, and converting a NaN to an integer is
    // undefined.
    if (!std::isfinite(sec)) sec = 0.0;
    // Within this limit a double still holds whole numbers exactly and the conversion below cannot
    // overflow.
    sec = std::clamp(sec, -9.0e15, 9.0e15);
    const qlonglong durSec = static_cast<qlonglong>(sec);
    std::vector<QString> cols{"EndTime"};
    QVariantList v{textValue(EndTime)};
    if (withIds) {
        cols.insert(cols.end(), {"StNo", "WorkID"});
        v << No << ID;
    }
    cols.insert(cols.end(),
                {"Who", "What", "Why", "WPlace", "HowMuch", "WorkMin", "WorkOn", "DurSec", "StartTime", "Note"});
    v << textValue(Who) << textValue(What) << textValue(Why) << textValue(Where) << HowMuch << WorkMin << WorkOn
      << durSec << textValue(StartTime) << textValue(Note);
    QString connErr, execErr, sql;
    if (immediate(DbTableWorkReports(), cols, v, connErr, execErr, sql)) return QString();
    if (!connErr.isEmpty()) return connErr;
    return LngWi("DbWrErr", "Chyba při zápisu do databáze ") + execErr;
}

QString TdmDbAdoGlob::AddToDbWorkReports(const AnsiString& EndTime, const AnsiString& Who, const AnsiString& What,
                                         const AnsiString& Why, const AnsiString& Where, int32_t HowMuch,
                                         int32_t WorkMin, int32_t WorkOn, double DurMin, const AnsiString& StartTime,
                                         const AnsiString& Note) {
    return workReports(EndTime, false, 0, 0, Who, What, Why, Where, HowMuch, WorkMin, WorkOn, DurMin, StartTime,
                       Note);
}

// This form writes No and ID, as StNo and WorkID; AddToDbWorkReports leaves both columns out of
// the statement.
QString TdmDbAdoGlob::AddToDbWorkReportsNoId(const AnsiString& EndTime, int32_t No, int32_t ID, const AnsiString& Who,
                                             const AnsiString& What, const AnsiString& Why, const AnsiString& Where,
                                             int32_t HowMuch, int32_t WorkMin, int32_t WorkOn, double DurMin,
                                             const AnsiString& StartTime, const AnsiString& Note) {
    return workReports(EndTime, true, No, ID, Who, What, Why, Where, HowMuch, WorkMin, WorkOn, DurMin, StartTime,
                       Note);
}

// Connects when needed and runs the text as given, without bound values. A statement that fails
// also costs the connection, so temporary objects or session settings do not outlive an error.
QString TdmDbAdoGlob::ExecSql(const QString& sql) {
    Conn& c = threadConn();
    if (!c.connected) {
        QString r = connect(c);
        if (!r.isEmpty()) return r;
    }
    QSqlQuery q(QSqlDatabase::database(c.name, false));
    if (q.exec(sql)) return QString();
    QString msg = c.scrub(errorText(q.lastError()));
    lost(c);
    return msg;
}

QString TdmDbAdoGlob::SelectRows(const QString& sql, const QVariantList& params,
                                 const std::function<void(QSqlQuery&)>& row) {
    Conn& c = threadConn();
    // Unlike the writing routines this does not connect by itself; ConnectToDB or a successful
    // write must come first on the same thread.
    if (!c.connected) return QString::fromUtf8("Nepodařilo se připojit k databázi");
    QSqlQuery q(QSqlDatabase::database(c.name, false));
    // Rows are visited once in order, so the driver need not cache those already passed.
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant& p : params) q.addBindValue(p);
    ok = ok && q.exec();
    if (ok) {
        while (q.next()) row(q);
        // next() returns false both at the end and on a read error, and only lastError tells them
        // apart. After such an error the callback has already received the earlier rows.
        if (!q.lastError().isValid()) return QString();
    }
    QString msg = c.scrub(errorText(q.lastError()));
    lost(c);
    return msg;
}

QString TdmDbAdoGlob::CreateTables() {
    Conn& c = threadConn();
    // The connection has to exist before the loop, since c.kind selects the dialect of the
    // statements.
    if (!c.connected) {
        QString r = connect(c);
        if (!r.isEmpty()) return r;
    }
    for (const TDbTable* t : DbTables()) {
        // Stops at the first failure; tables created before it remain.
        QString r = ExecSql(TDbDialect::Of(c.kind).CreateTable(*t));
        if (!r.isEmpty()) return r;
    }
    return QString();
}

// ---- Queue journal ----

QString TdmDbAdoGlob::OpenQueueJournal(const QString& path) {
    auto journal = std::make_unique<TDbLogJournal>();
    std::deque<TDbLogRec> pending;
    QString err;
    // Held through the whole opening, so no row can slip in between reading the file and joining
    // the two lists. On failure the queue and the current journal are unchanged.
    std::lock_guard<std::mutex> l(csDbLogRec);
    if (!journal->Open(path, pending, err)) return err;
    // Rows queued before the journal was open follow the ones it held back.
    for (const TDbLogRec& r : aDbLogRec)
        if (!r.DTstr.empty()) journal->Append(r);
    aDbLogRec.insert(aDbLogRec.begin(), std::make_move_iterator(pending.begin()),
                     std::make_move_iterator(pending.end()));
    journal_ = std::move(journal);
    return QString();
}

void TdmDbAdoGlob::journalTaken(size_t n) {
    std::lock_guard<std::mutex> l(csDbLogRec);
    if (journal_) journal_->Taken(n);
}

// n counts journal rows, not queue positions, so callers translate with keptRows first.
void TdmDbAdoGlob::journalDone(size_t n) {
    std::lock_guard<std::mutex> l(csDbLogRec);
    if (!journal_) return;
    journal_->Done(n);
    // Every row kept is in the table: the file starts again empty.
    if (aDbLogRec.empty()) journal_->Clear();
}

// Finds how many leading rows an interrupted pass had already inserted, so they are not written
// twice. Rows go in by queue order, hence those present come first and a binary search suffices.
// On false err is filled and present is not set.
bool TdmDbAdoGlob::presentPrefix(Conn& c, const std::deque<TDbLogRec>& rows, size_t& present, QString& err) {
    // Only the unbroken run of marked rows at the front is searched.
    size_t lo = 0, hi = 0;
    while (hi < rows.size() && rows[hi].CheckFirst) ++hi;
    if (hi == 0) {
        present = 0;
        return true;
    }
    const TDbDialect& d = TDbDialect::Of(c.kind);
    const QString sql = d.SelectTop(1, "1",
                                    "FROM " + d.QuoteIdent("log") + " WHERE " + d.QuoteIdent("datetime") + " = " +
                                        d.DateTimeFromText("?") + " AND " + d.QuoteIdent("type1") + " = ? AND " +
                                        d.QuoteIdent("type2") + " = ? AND " + d.QuoteIdent("name") + " = ? AND " +
                                        d.QuoteIdent("input") + " = ? AND " + d.QuoteIdent("value") + " = ?");
    QSqlDatabase db = QSqlDatabase::database(c.name, false);
    auto inTable = [&](const TDbLogRec& r, bool& found) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        // Uses the same conversion as the insert: a text with apostrophes is stored with double
        // quotes and would not be found in its raw form.
        for (const QVariant& v : {textValue(r.DTstr), QVariant(r.Tp1), textValue(r.Tp2), textValue(r.nm),
                                  textValue(r.inp), textValue(r.val)})
            q.addBindValue(v);
        ok = ok && q.exec();
        if (!ok) {
            err = "DB err >> " + c.scrub(errorText(q.lastError())) + " >> " + sql;
            return false;
        }
        // No row is an answer, not an error, so it is reported through found while the return
        // value covers the query itself.
        found = q.next();
        return true;
    };
    // The rows found form a prefix: halve the range until its border is known.
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        bool found = false;
        if (!inTable(rows[mid], found)) return false;
        if (found)
            lo = mid + 1;
        else
            hi = mid;
    }
    present = lo;
    return true;
}

// ---- Writer pass ----

QString TdmDbAdoGlob::writeQueued(bool& careful) {
    bool empty;
    {
        std::lock_guard<std::mutex> l(csDbLogRec);
        // Tested first so that an idle program opens no connection.
        empty = aDbLogRec.empty();
    }
    if (empty) {
        endOverflowEpisode();
        return QString();
    }

    Conn& c = threadConn();
    // Comes before the queue is taken: if connecting fails, the rows simply stay where they are.
    if (!c.connected) {
        QString r = connect(c);
        if (!r.isEmpty()) return r;
    }

    std::deque<TDbLogRec> rows;
    {
        std::lock_guard<std::mutex> l(csDbLogRec);
        // The swap keeps the lock short, so producers go on queuing while the database works.
        rows.swap(aDbLogRec);
        // Noted before the first insert: a pass that dies now is looked up by the next start.
        if (journal_) journal_->Taken(keptRows(rows, rows.size()));
    }
    // The queue has just been emptied, so an overflow episode can be closed before the slow part
    // begins.
    endOverflowEpisode();

    // Rows before `from` are done (in the table, or refused as data); those from `from` on go
    // back ahead of the rows queued meanwhile.
    auto putBack = [this, &rows](size_t from) {
        const size_t done = keptRows(rows, from);
        {
            std::lock_guard<std::mutex> l(csDbLogRec);
            aDbLogRec.insert(aDbLogRec.begin(), std::make_move_iterator(rows.begin() + static_cast<ptrdiff_t>(from)),
                             std::make_move_iterator(rows.end()));
        }
        // Called after the block above, because it takes csDbLogRec itself.
        journalDone(done);
    };

    // Rows of a pass of the last run that may have reached the table: those found there are done.
    size_t first = 0;
    {
        QString e;
        if (!presentPrefix(c, rows, first, e)) {
            // Nothing is known to be done, and the rows keep their CheckFirst marks, so the next
            // pass repeats the search.
            putBack(0);
            lost(c);
            return e;
        }
        // The answer is now in first; rows put back later need no second lookup.
        for (TDbLogRec& r : rows) r.CheckFirst = false;
    }

    const QString sql = TDbDialect::Of(c.kind).Insert(DbTableLog(), logColumns());
    auto failure = [&](const QString& reason) { return "DB err >> " + c.scrub(reason) + " >> " + sql; };

    QSqlDatabase db = QSqlDatabase::database(c.name, false);
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        // The statement itself (table, columns) is refused: no row is to blame.
        QString e = failure(errorText(q.lastError()));
        putBack(first);
        lost(c);
        return e;
    }
    // Binds by position, so the sequence has to match logColumns().
    auto insert = [&q](const TDbLogRec& r) {
        q.addBindValue(textValue(r.DTstr));
        q.addBindValue(r.Tp1);
        q.addBindValue(textValue(r.Tp2));
        q.addBindValue(textValue(r.nm));
        q.addBindValue(textValue(r.inp));
        q.addBindValue(textValue(r.val));
        q.addBindValue(textValue(r.xml));
        return q.exec();
    };

    // careful belongs to the caller and outlives the pass: if a row by row pass is cut short by a
    // lost connection, the next one continues in the same way.
    if (!careful) {
        // One transaction per pass. When a row fails, the pass is rolled back whole and, as long
        // as the connection answers, done again row by row to find the row to blame.
        if (!db.transaction()) {
            QString e = failure(errorText(db.lastError()));
            putBack(first);
            lost(c);
            return e;
        }
        bool failed = false;
        QSqlError err;
        for (size_t i = first; i < rows.size(); ++i) {
            const TDbLogRec& r = rows[i];
            // Such rows are passed over here and not counted by keptRows, so they vanish with the
            // pass.
            if (r.DTstr.empty()) continue;
            if (!insert(r)) {
                // Saved at once, because the rollback further down may replace the driver's last
                // error.
                err = q.lastError();
                failed = true;
                break;
            }
        }
        // Releases the statement before the transaction ends; an active one can get in the way of
        // a commit or rollback.
        q.finish();
        if (!failed) {
            if (db.commit()) {
                journalDone(keptRows(rows, rows.size()));
                return QString();
            }
            err = db.lastError();
        }
        db.rollback();
        QString e = failure(errorText(err));
        if (retryable(c.kind, err) || !alive(db)) {
            // From first, not from the failing row: the rollback has removed the rows inserted
            // before it as well.
            putBack(first);
            lost(c);
            return e;
        }
        // Execution falls through to the loop below, which repeats the same rows with the
        // statement already prepared.
        careful = true;
    }

    QString passErr;
    for (size_t i = first; i < rows.size(); ++i) {
        // Without a transaction each insert stands by itself, so a later failure does not undo the
        // rows before it.
        const TDbLogRec& r = rows[i];
        if (r.DTstr.empty()) continue;
        if (insert(r)) continue;
        const QSqlError err = q.lastError();
        QString e = failure(errorText(err));
        if (retryable(c.kind, err) || !alive(db)) {
            // Here the rows before i are settled, and only row i and its followers return to the
            // queue.
            putBack(i);
            lost(c);
            return e;
        }
        // The database refused this row as data: it is dropped, and kept in the error log.
        AddStrToLogFi(An(e) + " >> " + safe(r.DTstr) + ";" + AnIntToStr(r.Tp1) + ";" + safe(r.Tp2) + ";" +
                      safe(r.nm) + ";" + safe(r.inp) + ";" + safe(r.val) + ";" + safe(r.xml));
        // The loop goes on after a refused row, so one bad row does not block the queue; the last
        // such error becomes the result of the pass.
        passErr = e;
    }
    // Reached only when all rows are settled, so the next pass can use the faster single
    // transaction again.
    careful = false;
    journalDone(keptRows(rows, rows.size()));
    return passErr;
}

// ---- Writer thread ----

TDbAdoThr::TDbAdoThr(TdmDbAdoGlob* module, bool start, std::chrono::milliseconds period)
    : module_(module), period_(period) {
    // Without start no thread runs, and the owner may call Pass itself or Start later.
    if (start) Start();
}

TDbAdoThr::~TDbAdoThr() {
    // Both steps are needed: destroying a std::thread that is still joinable ends the program.
    Terminate();
    WaitFor();
}

void TDbAdoThr::Start() {
    // Also true for a thread that has finished but was not joined, so a restart needs Stop()
    // first.
    if (thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> l(stopLock_);
        // Reset before the thread exists; otherwise a restarted one would see the old request and
        // leave at once.
        stop_ = false;
    }
    thread_ = std::thread([this] { Execute(); });
}

void TDbAdoThr::Terminate() {
    {
        std::lock_guard<std::mutex> l(stopLock_);
        // Changed under the lock so the request cannot fall between the waiting thread's test and
        // its going to sleep.
        stop_ = true;
    }
    wake_.notify_all();
}

void TDbAdoThr::WaitFor() {
    // A thread cannot join itself, so a call from the writer thread returns without waiting.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool TDbAdoThr::Terminated() const {
    std::lock_guard<std::mutex> l(stopLock_);
    return stop_;
}

void TDbAdoThr::Stop() {
    Terminate();
    WaitFor();
}

QString TDbAdoThr::Pass() {
    // Passes may be asked for from several threads; one at a time keeps the rows in order and
    // protects careful_ and lastReported_.
    std::lock_guard<std::mutex> l(passLock_);
    TdmDbAdoGlob* m = module();
    if (!m) return QString();
    QString err = m->writeQueued(careful_);
    // A failure that repeats pass after pass is posted once, so producers are not handed the same
    // text every period.
    if (!err.isEmpty() && err != lastReported_) {
        {
            std::lock_guard<std::mutex> q(csDbLogRec);
            DbThrErrStr = err;
        }
        lastReported_ = err;
    }
    return err;
}

void TDbAdoThr::Execute() {
    plat::SetCurrentThreadName("TDbAdoThr");
    for (;;) {
        {
            std::unique_lock<std::mutex> l(stopLock_);
            // Waits first, so the first pass comes one period after the start. A stop request ends
            // the wait early, while an elapsed period leads on to the pass.
            if (wake_.wait_for(l, period_, [this] { return stop_; })) break;
        }
        Pass();
    }
    // Rows accepted in the last moments still go out while the connection is open; no new
    // connection is attempted on the way out.
    if (TdmDbAdoGlob* m = module()) {
        TDbKind kind;
        if (m->ConnectedKind(kind)) Pass();
        // Must happen on this thread, since the connection is in its thread-local list.
        m->ReleaseThreadConnection();
    }
}

// ---- Notes ----

void AddNoteToDbThrLog(const AnsiString& fileName, const AnsiString& workplace, const AnsiString& hour,
                       QString& error, const AnsiString& computer, const AnsiString& user, const AnsiString& source,
                       const AnsiString& text) {
    // Cleared first: the early returns below drop the note without an error text.
    error.clear();
    // The name must be "Log", six digits and an extension, so at least nine characters are needed
    // for the substr calls below.
    if (fileName.size() < 9 || fileName.compare(0, 3, "Log") != 0) return;
    const AnsiString yymmdd = fileName.substr(3, 6);
    const AnsiString ext = fileName.substr(9);
    // The digits are not checked as a calendar date; only "000000" is turned away here.
    if (!allDigits(yymmdd) || AnStrToIntDef(yymmdd, 0) <= 0 || (ext != ".csv" && ext != ".tvkd")) return;

    AnsiString hh = hour;
    if (hh.size() == 1) hh = "0" + hh;
    // Hours 00 to 23: the notes of the first hour of the day count as much as any other's.
    if (hh.size() != 2 || !allDigits(hh) || AnStrToIntDef(hh, -1) > 23) return;

    // "Log240315.csv" with hour "7" gives "2024-03-15 07:01:00".
    const AnsiString DTstr = "20" + yymmdd.substr(0, 2) + "-" + yymmdd.substr(2, 2) + "-" + yymmdd.substr(4, 2) +
                             " " + hh + ":01:00";
    // The row's own time is only the hour it belongs to, so the moment of entry is kept here.
    AnsiString xml = "<root><InsDaTi>" + FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", Now(), vFmtISO) + "</InsDaTi>";
    if (!source.empty()) xml += "<Source>" + xmlEscape(source) + "</Source>";
    if (!user.empty()) xml += "<CompUserName>" + xmlEscape(user) + "</CompUserName>";
    if (!computer.empty()) xml += "<ComputerName>" + xmlEscape(computer) + "</ComputerName>";
    xml += "</root>";
    // The "N" puts the row under the switch for notes. What comes back in error is a pending
    // problem of the writer or a full queue; without a module the note is dropped and error stays
    // empty.
    if (TdmDbAdoGlob* db = dmDbAdoGlob) error = db->AddToDbThrLog(DTstr, 7, "1", workplace, "N", text, xml);
}
