// The database module against a real SQLite file and, when the test script has started one, a
// real PostgreSQL server; the SQL Server dialect by the statements it builds; data-link files.
#include "common/uAnsiCompat.h"
#include "common/uDataLink.h"
#include "common/uDbSchema.h"
#include "common/udmDbAdoGlob.h"
#include "common/uProtectedSetting.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"
#include "tests/support/CommonFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

// Readable failure output for wide texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using testsupport::cp;
using testsupport::fixture;
using testsupport::readBytes;

namespace {

// ---- Data-link files ----

TEST(DataLinkTest, WrittenFileMatchesTheFormatAndHoldsNoPassword) {
    // The link is given a password on purpose: the checks below compare the written file with the
    // stored sample and then look for the password in its bytes.
    testsupport::TempDir dir;
    const QString path = dir.file("sub/Tarvex.udl");
    TDataLink link{"SQLOLEDB.1", ".", "Tarvex", "sa_Tarvex", "Secret-123"};
    ASSERT_TRUE(WriteDataLinkFile(path, link));
    EXPECT_EQ(readBytes(path), fixture("datalink.udl"));
    // The file is UTF-16, so each letter is followed by a zero byte. The length 11 (six letters
    // and the five zeros between them) has to be passed, because a plain C string would end after
    // the "S" and the search would prove nothing.
    EXPECT_EQ(readBytes(path).find("S\0e\0c\0r\0e\0t", 0, 11), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask 0777 strips the file-type bits from st_mode, so that only the permission bits are
    // compared; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An existing file readable by others is replaced by one that is not.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // A semicolon separates the parts of a connection string, so this value comes back whole only
    // if the writer quotes it.
    link.DataSource = "srv;x";
    link.InitialCatalog = "=odd";  // must not read as the "==" of a key name
    ASSERT_TRUE(WriteDataLinkFile(path, link));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The link still carries its password at this point; the empty field read back shows that the
    // writer leaves it out here too, and not only for the sample values.
    TDataLink back;
    ASSERT_TRUE(ReadDataLinkFile(path, back));
    EXPECT_EQ(back.DataSource, "srv;x");
    EXPECT_EQ(back.InitialCatalog, "=odd");
    EXPECT_TRUE(back.Password.isEmpty());
}

// Feeds raw bytes to the parser, since the encoding is part of what is tested: UTF-16 with a byte
// order mark, UTF-8 with one, and 8-bit text with none. Key names are matched whatever their case,
// blanks around names and values go, and a doubled quote inside quotes stands for one, so 'x''y'
// gives x'y.
TEST(DataLinkTest, ReadsFilesMadeElsewhere) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool ok;
        QString provider, source, catalog, user, password;
    };
    // Builds UTF-16 with the low byte first behind the mark FF FE: "[" (U+005B) becomes 5B 00. The
    // mark is given its length and the text is appended byte by byte, so zero bytes are kept.
    auto u16 = [](const QString& s) {
        QByteArray b("\xFF\xFE", 2);
        for (QChar c : s) b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return b;
    };
    // For rows with ok false only the return value is compared; the loop goes on before it reaches
    // the field checks.
    const Case cases[] = {
        {"ours", QByteArray::fromStdString(fixture("datalink.udl")), true, "SQLOLEDB.1", ".", "Tarvex", "sa_Tarvex", ""},
        {"with a quoted password", QByteArray::fromStdString(fixture("datalink_password.udl")), true, "SQLNCLI11.1",
         "SRV\\SQLEXPRESS", QString::fromUtf8("Výroba"), "sa", "ab;c\"d"},
        {"UTF-8, LF, keys in other case and blanks", "\xEF\xBB\xBF[oledb]\n; c\n provider = SQLite ; DATA SOURCE= db.sqlite ;user id='x''y'\n",
         true, "SQLite", "db.sqlite", "", "x'y", ""},
        {"8-bit text", QByteArray::fromStdString("[oledb]\r\nProvider=PostgreSQL;Initial Catalog=" + cp("Výroba") + "\r\n"),
         true, "PostgreSQL", "", QString::fromUtf8("Výroba"), "", ""},
        {"no provider", u16("[oledb]\r\n; x\r\nData Source=.;User ID=sa\r\n"), false, "", ".", "", "sa", ""},
        {"no init string", u16("[oledb]\r\n; x\r\n"), false, "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        // A fresh link for each case, so that a field the parser leaves untouched cannot pass with
        // the value of the case before.
        TDataLink link;
        EXPECT_EQ(ParseDataLinkText(c.bytes, link), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(link.Provider, c.provider) << c.what;
        EXPECT_EQ(link.DataSource, c.source) << c.what;
        EXPECT_EQ(link.InitialCatalog, c.catalog) << c.what;
        EXPECT_EQ(link.UserID, c.user) << c.what;
        EXPECT_EQ(link.Password, c.password) << c.what;
    }
    TDataLink link;
    QString err;
    // A failed read has to name the path in its error text, as the caller may show nothing else.
    EXPECT_FALSE(ReadDataLinkFile("/nonexistent/Tarvex.udl", link, &err));
    EXPECT_TRUE(err.contains("/nonexistent/Tarvex.udl"));
}

TEST(DataLinkTest, ProvidersMapToQtDrivers) {
    struct Case {
        QString provider, source;
        bool ok;
        const char* driver;
        QString database;
        QString host;
        int port;
    };
    // In an ODBC string a value in braces may hold semicolons, and a closing brace inside it is
    // doubled: the password p;w}d is written {p;w}}d}. Without this the driver would end the value
    // at the semicolon.
    const QString odbcTail = ";DATABASE=Tarvex;UID=sa;PWD={p;w}}d};TDS_Version=7.4";
    // Port -1 means that none is set on the connection. For QODBC it stays -1 even with
    // "srv,1433", because the port goes into the driver string as PORT=1433. "." and "(local)"
    // both become localhost, 99999 is beyond the highest TCP port 65535 and is refused, a relative
    // SQLite path is joined to the base folder with its backslashes turned, and an IPv6 host loses
    // its brackets.
    const Case cases[] = {
        {"SQLOLEDB", ".", true, "QODBC", "DRIVER={FreeTDS};SERVER=localhost" + odbcTail, "", -1},
        {"SQLOLEDB.1", "srv\\SQLEXPRESS", true, "QODBC", "DRIVER={FreeTDS};SERVER=srv\\SQLEXPRESS" + odbcTail, "", -1},
        {"MSOLEDBSQL", "srv,1433", true, "QODBC", "DRIVER={FreeTDS};SERVER=srv;PORT=1433" + odbcTail, "", -1},
        {"sqlncli11", "(local)", true, "QODBC", "DRIVER={FreeTDS};SERVER=localhost" + odbcTail, "", -1},
        {"MSOLEDBSQL", "srv,99999", false, "", "", "", -1},
        {"SQLite", "data\\tarvex.sqlite", true, "QSQLITE", "/base/data/tarvex.sqlite", "", -1},
        {"SQLite", "/var/db.sqlite", true, "QSQLITE", "/var/db.sqlite", "", -1},
        {"SQLite", "", false, "", "", "", -1},
        {"PostgreSQL", "db.example:5433", true, "QPSQL", "Tarvex", "db.example", 5433},
        {"PostgreSQL", "[::1]:5432", true, "QPSQL", "Tarvex", "::1", 5432},
        {"PostgreSQL", "dbhost", true, "QPSQL", "Tarvex", "dbhost", -1},
        {"PostgreSQL", "dbhost:x", false, "", "", "", -1},
        {"Microsoft.Jet.OLEDB.4.0", "x.mdb", false, "", "", "", -1},
    };
    for (const auto& c : cases) {
        TDataLink link{c.provider, c.source, "Tarvex", "sa", ""};
        TDbConnParams p;
        QString err;
        // The password is handed over apart from the link, whose own field is empty. ASSERT rather
        // than EXPECT, because the checks below read p, which means nothing after an unexpected
        // result.
        ASSERT_EQ(DataLinkToConnParams(link, "p;w}d", "/base", p, &err), c.ok) << c.provider.toStdString() << " "
                                                                                << c.source.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(err.isEmpty());
            // A refused link must give a reason, but the password may not show up in it.
            EXPECT_FALSE(err.contains("p;w}d"));
            continue;
        }
        EXPECT_EQ(p.Driver, c.driver);
        EXPECT_EQ(p.DatabaseName, c.database);
        EXPECT_EQ(p.HostName, c.host);
        EXPECT_EQ(p.Port, c.port);
        // Only this driver gets user and password as separate fields; for SQL Server they are
        // already inside the DatabaseName string compared above.
        if (p.Driver == "QPSQL") {
            EXPECT_EQ(p.UserName, "sa");
            EXPECT_EQ(p.Password, "p;w}d");
        }
    }
}

// ---- Statements of the three dialects ----

TEST(DbDialectTest, TSqlStatements) {
    // These statements are compared as text only, with no server behind them, so a change in a
    // single blank or line end fails the test. The date column gets its placeholder wrapped in a
    // conversion, the others a bare one.
    const TDbDialect& ms = TDbDialect::Of(TDbKind::MsSql);
    EXPECT_EQ(ms.Insert(DbTableLog(), {"datetime", "type1", "type2", "name", "input", "value", "xmlmix"}),
              "INSERT INTO [log] ([datetime], [type1], [type2], [name], [input], [value], [xmlmix]) VALUES "
              "(CONVERT(datetime, ?, 121), ?, ?, ?, ?, ?, ?)");
    // Columns come out in the order of the list passed in, and the conversion follows the type of
    // the column, not its place: EndTime comes first and StartTime last, and both are wrapped.
    EXPECT_EQ(ms.Insert(DbTableWorkReports(), {"EndTime", "StNo", "Who", "DurSec", "StartTime"}),
              "INSERT INTO [WorkReports] ([EndTime], [StNo], [Who], [DurSec], [StartTime]) VALUES "
              "(CONVERT(datetime, ?, 121), ?, ?, ?, CONVERT(datetime, ?, 121))");
    // The optional second argument puts the database name in front of the table. Its closing
    // bracket is doubled, so Tar]vex becomes [Tar]]vex] and cannot end the name early.
    EXPECT_EQ(ms.CreateTable(DbTableCfg(), "Tar]vex"),
              "CREATE TABLE [Tar]]vex].[dbo].[cfg](\r\n"
              "\t[id] [int] IDENTITY(1,1) NOT NULL,\r\n"
              "\t[datetime] [datetime] NULL,\r\n"
              "\t[type] [int] NULL,\r\n"
              "\t[name] [nvarchar](50) NULL,\r\n"
              "\t[xmlmix] [xml] NULL,\r\n"
              " CONSTRAINT [PK_cfg] PRIMARY KEY CLUSTERED \r\n(\r\n\t[id] ASC\r\n)"
              "WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, "
              "ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]\r\n) ON [PRIMARY]\r\n");
    // The quote is doubled and the N prefix makes it a Unicode literal; without the prefix,
    // letters outside the code page of the database would be lost.
    EXPECT_EQ(ms.QuoteLiteral("it's"), "N'it''s'");
    EXPECT_TRUE(ms.CreateTable(DbTableWorkReports()).contains("[Note] [nvarchar](255) NULL"));
}

TEST(DbDialectTest, WhatDiffersBetweenServers) {
    struct Case {
        TDbKind kind;
        const char* ident;
        const char* top;
        const char* date;
    } cases[] = {
        {TDbKind::MsSql, "[a]]b\"c]", "SELECT TOP (5) * FROM t ORDER BY id", "CONVERT(datetime, ?, 121)"},
        {TDbKind::SQLite, "\"a]b\"\"c\"", "SELECT * FROM t ORDER BY id LIMIT 5", "strftime('%Y-%m-%d %H:%M:%f', ?)"},
        {TDbKind::PostgreSQL, "\"a]b\"\"c\"", "SELECT * FROM t ORDER BY id LIMIT 5", "CAST(? AS timestamp(3))"},
    };
    for (const auto& c : cases) {
        const TDbDialect& d = TDbDialect::Of(c.kind);
        // The name a]b"c holds the closing sign of both styles. Only the one that ends the name in
        // a given dialect is doubled: SQL Server doubles the bracket and leaves the quote, the
        // other two do the reverse.
        EXPECT_EQ(d.QuoteIdent("a]b\"c"), c.ident);
        // Columns and the rest of the query are separate arguments because the limit goes to
        // different places: TOP stands before the columns, LIMIT after the ORDER BY.
        EXPECT_EQ(d.SelectTop(5, "*", "FROM t ORDER BY id"), c.top);
        EXPECT_EQ(d.DateTimeFromText("?"), c.date);
    }
}

// ---- The module against real databases ----

struct Row {
    // Holds a date as the text the dialect makes of it, with milliseconds, so the same expected
    // strings serve for both servers.
    QString dt;
    int type1;
    QString type2, name, input, value, xml;
};

// Runs the database module and its queue writer under control of the test. The module's switches,
// data-link path, queue and last error are globals that outlive a test, so they are saved or reset
// around each one. A derived class writes the data-link file and supplies check(), a second
// connection that reads back what the module stored. Rows usually go through queue(), then
// writer().Pass(), then logRows() or logValues().
class DbFixture : public testsupport::CommonFolderTest {
protected:
    // The base set-up runs first because the path of the data-link file is taken from its
    // temporary folder. Clearing DbConNextTry lifts a hold-off that a failed connection in an
    // earlier test may have left.
    void SetUp() override {
        CommonFolderTest::SetUp();
        savedCfgNameDB_ = CfgNameDB;
        savedData_ = DataToDB;
        savedNote_ = NoteToDB;
        DataToDB = true;
        NoteToDB = false;
        DbConNextTry = 0.0;
        DbThrErrStr.clear();
        CfgNameDB = tmp_.file("Tarvex.udl");
    }
    // The writer holds a pointer to the module, so it goes first, and the global pointer is
    // cleared before the module it names is destroyed. Removing the connection "check" frees its
    // name; otherwise the next test would read from the database of this one.
    void TearDown() override {
        thr_.reset();
        dmDbAdoGlob = nullptr;
        db_.reset();
        if (QSqlDatabase::contains("check")) QSqlDatabase::removeDatabase("check");
        {
            // Queue and error text share this mutex; the block releases it before the base class
            // takes down the folder.
            std::lock_guard<std::mutex> l(csDbLogRec);
            aDbLogRec.clear();
            DbThrErrStr.clear();
        }
        DbConNextTry = 0.0;
        CfgNameDB = savedCfgNameDB_;
        DataToDB = savedData_;
        NoteToDB = savedNote_;
        CommonFolderTest::TearDown();
    }

    // The password does not go into the data-link file but into Kordel.ini as the protected
    // setting Glob/DBPass, where the module looks for it. An ASSERT in a helper leaves only the
    // helper, so the test itself goes on after a failure here.
    void writeUdl(const QString& provider, const QString& source, const QString& catalog = {},
                  const QString& user = {}, const QString& password = {}) {
        ASSERT_TRUE(WriteDataLinkFile(CfgNameDB, TDataLink{provider, source, catalog, user, {}}));
        if (!password.isEmpty()) {
            QDir().mkpath(CfgGlobDirX);
            plat::IniFile ini(CfgGlobDirX + "Kordel.ini");
            ASSERT_TRUE(WriteProtectedSetting(ini, "Glob", "DBPass", password));
        }
    }
    // Creates the module on first use, so a test can change files and switches before it exists,
    // and a call after db_.reset() yields a new one. There is no lock: the first call has to come
    // from the test's own thread before others are started.
    TdmDbAdoGlob& module() {
        if (!db_) {
            db_ = std::make_unique<TdmDbAdoGlob>();
            dmDbAdoGlob = db_.get();
        }
        return *db_;
    }
    // This writer is driven by hand: rows leave the queue only when a test calls Pass(), which
    // makes the state between two passes exact.
    TDbAdoThr& writer() {
        if (!thr_) thr_ = std::make_unique<TDbAdoThr>(&module(), false);
        return *thr_;
    }
    // Type 2 counts as a device row, so it is accepted under the default switches of SetUp. The
    // result is ignored; a test that cares about the returned error calls AddToDbThrLog itself.
    void queue(const AnsiString& value, const AnsiString& dt = "2024-03-15 07:15:02") {
        module().AddToDbThrLog(dt, 2, "0F", "Lis 3", "1", value, "");
    }
    // Copies the values out under the lock, oldest first, so the comparison runs without holding
    // it.
    std::vector<AnsiString> queuedValues() {
        std::lock_guard<std::mutex> l(csDbLogRec);
        std::vector<AnsiString> v;
        for (const auto& r : aDbLogRec) v.push_back(r.val);
        return v;
    }
    // Takes the pending error the way a producer does: the swap leaves the shared text empty, so a
    // second call gives "" until the writer reports something new.
    QString takeThrErr() {
        std::lock_guard<std::mutex> l(csDbLogRec);
        QString e;
        e.swap(DbThrErrStr);
        return e;
    }

    // An independent connection for reading back.
    virtual QSqlDatabase check() = 0;
    // Picks the dialect logRows() uses for the date column; it has to match the database behind
    // check().
    TDbKind kind_ = TDbKind::SQLite;

    // Turns each value into text. NULL becomes an empty string, so an expected "" matches both.
    std::vector<QStringList> select(const QString& sql) {
        std::vector<QStringList> rows;
        QSqlQuery q(check());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " / " << sql.toStdString();
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i) r << q.value(i).toString();
            rows.push_back(r);
        }
        return rows;
    }
    // Sorting by id gives the order of insertion, which is what the tests on queue order rely on;
    // the dates alone would not do, as many queued rows share one.
    std::vector<Row> logRows() {
        const TDbDialect& d = TDbDialect::Of(kind_);
        std::vector<Row> out;
        for (const auto& r : select("SELECT " + d.TextFromDateTime("\"datetime\"") +
                                    ", type1, type2, name, input, value, xmlmix FROM \"log\" ORDER BY id"))
            out.push_back(Row{r[0], r[1].toInt(), r[2], r[3], r[4], r[5], r[6]});
        return out;
    }
    QStringList logValues() {
        QStringList v;
        for (const auto& r : logRows()) v << r.value;
        return v;
    }

    std::unique_ptr<TdmDbAdoGlob> db_;
    // Declared after db_ and therefore destroyed before it, which keeps the module alive for as
    // long as the writer can use it.
    std::unique_ptr<TDbAdoThr> thr_;
    QString savedCfgNameDB_;
    bool savedData_ = false, savedNote_ = false;
};

// Runs the tests on a new SQLite file in the temporary folder. SetUp makes no tables, because some
// tests need a database that has none; the others call createTables() first.
class SqliteDbTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        file_ = tmp_.file("tarvex.sqlite");
        writeUdl("SQLite", "tarvex.sqlite");  // beside the data-link file
    }
    void createTables() { ASSERT_EQ(module().CreateTables(), ""); }
    // A connection apart from the module's sees only committed rows, so a pass that left its
    // transaction open would show up as missing rows. It is opened on the first call and found
    // again by name.
    QSqlDatabase check() override {
        if (!QSqlDatabase::contains("check")) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
            db.setDatabaseName(file_);
            EXPECT_TRUE(db.open());
        }
        return QSqlDatabase::database("check");
    }
    QString file_;
};

TEST_F(SqliteDbTest, WriterPassStoresQueuedRowsInOrder) {
    createTables();
    module().AddToDbThrLog("2024-03-15 07:15:02", 2, "0F", "Lis 3", "1", "it's on", "<r a='1'/>");
    module().AddToDbThrLog("2024-03-15 07:15:03.250", 1, "01", cp("Seřízení"), "B", "S123", "");
    module().AddToDbThrLog("", 1, "01", "skipped", "B", "no time", "");
    // Notes are switched off: nothing queued, nothing reported.
    EXPECT_EQ(module().AddToDbThrLog("2024-03-15 07:01:00", 7, "1", "Lis 3", "N", "note", ""), "");
    // The row without a time is still queued; it is the pass that leaves it out, hence three rows
    // here and two in the table.
    EXPECT_EQ(queuedValues().size(), 3u);

    EXPECT_EQ(writer().Pass(), "");
    EXPECT_TRUE(queuedValues().empty());
    auto rows = logRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].dt, "2024-03-15 07:15:02.000");
    EXPECT_EQ(rows[0].type1, 2);
    EXPECT_EQ(rows[0].type2, "0F");
    EXPECT_EQ(rows[0].name, "Lis 3");
    EXPECT_EQ(rows[0].input, "1");
    // Apostrophes are stored as double quotes, in the value as well as in the XML: it's on becomes
    // it"s on, and a='1' becomes a="1".
    EXPECT_EQ(rows[0].value, "it\"s on");
    EXPECT_EQ(rows[0].xml, "<r a=\"1\"/>");
    EXPECT_EQ(rows[1].dt, "2024-03-15 07:15:03.250");
    EXPECT_EQ(rows[1].name, QString::fromUtf8("Seřízení"));

    // With data rows off and notes on, only notes go to the queue.
    DataToDB = false;
    NoteToDB = true;
    module().AddToDbThrLog("2024-03-15 07:01:00", 7, "1", "Lis 3", "N", "note", "");
    module().AddToDbThrLog("2024-03-15 07:15:02", 2, "0F", "Lis 3", "1", "device", "");
    // The switches are applied when a row is queued, so of the note (type 7) and the device row
    // (type 2) just the first gets in.
    EXPECT_EQ(queuedValues(), std::vector<AnsiString>{"note"});
}

// The queue dies with the process (a kill): the rows it held reach the table after the
// restart, and rows already in the table are not written twice.
class DbJournalTest : public SqliteDbTest {
protected:
    // The tables are made before the journal is opened, so the first pass of a test can already
    // write.
    void SetUp() override {
        SqliteDbTest::SetUp();
        journal_ = tmp_.file("Temp/DbLogQueue.dat");
        QDir().mkpath(tmp_.file("Temp"));
        createTables();
        ASSERT_EQ(module().OpenQueueJournal(journal_), "");
    }
    // The process ends without another pass; the next one opens the same journal.
    void killAndRestart() {
        // Drops writer, module and queue with no pass in between, so the journal file is the one
        // place where the waiting rows still exist.
        thr_.reset();
        dmDbAdoGlob = nullptr;
        db_.reset();
        {
            // The lock ends with this block. Opening the journal fills the same queue again, and a
            // std::mutex cannot be locked twice by one thread.
            std::lock_guard<std::mutex> l(csDbLogRec);
            aDbLogRec.clear();
        }
        // module() builds a new object here, and OpenQueueJournal puts the rows of the file back
        // into the queue.
        ASSERT_EQ(module().OpenQueueJournal(journal_), "");
    }
    QString journal_;
};

TEST_F(DbJournalTest, RowsQueuedWhenTheProcessDiesReachTheTableAfterTheRestartEachOnce) {
    queue("r1");
    queue("r2");
    EXPECT_EQ(writer().Pass(), "");
    EXPECT_EQ(readBytes(journal_), "") << "every row is in the table: nothing is kept";
    queue("r3");
    module().AddToDbThrLog("", 1, "01", "skipped", "B", "no time", "");
    // Line ends and a semicolon inside a value must survive the journal, which keeps one line per
    // row.
    queue("r'4\r\n;x", "2024-03-15 07:15:03.125");
    killAndRestart();
    // r1 and r2 are in the table and the row without a time is not worth keeping, so two rows come
    // back, with the apostrophe still as it was queued; it is replaced only on the way to the
    // table.
    EXPECT_EQ(queuedValues(), (std::vector<AnsiString>{"r3", "r'4\r\n;x"}));
    queue("r5");
    EXPECT_EQ(writer().Pass(), "");
    EXPECT_EQ(logValues(), (QStringList{"r1", "r2", "r3", "r\"4\r\n;x", "r5"}));
    EXPECT_EQ(logRows()[3].dt, "2024-03-15 07:15:03.125");

    // The table cannot be written when the program ends: the rows wait for the next run.
    queue("r6");
    // Renaming the table makes the insert fail while the connection stays up, so the row goes back
    // to the queue and remains in the journal.
    ASSERT_EQ(module().ExecSql("ALTER TABLE \"log\" RENAME TO away"), "");
    EXPECT_NE(writer().Pass(), "");
    killAndRestart();
    ASSERT_EQ(module().ExecSql("ALTER TABLE away RENAME TO \"log\""), "");
    EXPECT_EQ(writer().Pass(), "");
    EXPECT_EQ(logValues().last(), "r6");
    // Six rows in all: r6 was tried, failed and restored, yet is stored once.
    EXPECT_EQ(logValues().size(), 6);
}

// A pass had taken five rows when the process died: it may have stored none, some (row by row)
// or all of them (one transaction). Rows queued after it come after them.
TEST_F(DbJournalTest, RowsOfAPassCutShortAreLookedUpAndOnlyTheMissingOnesInserted) {
    const std::vector<AnsiString> taken{"p1", "p2", "p3", "p4", "p5"};
    // Plays the three ways the pass may have ended. With 2, p1 and p2 are already in the table,
    // and the pass after the restart has to find them and insert just p3, p4 and p5.
    for (size_t stored : {0u, 2u, 5u}) {
        SCOPED_TRACE(stored);
        // Empties the table, which still holds the six rows of the round before.
        ASSERT_EQ(module().ExecSql("DELETE FROM \"log\""), "");
        std::string bytes;
        for (size_t i = 0; i < taken.size(); ++i) {
            // Gives each row its own time with milliseconds: i = 3 makes 07:15:03.530. The lookup
            // has to match the stored time to the millisecond to recognise a row.
            const AnsiString dt = "2024-03-15 07:15:0" + std::to_string(i) + ".5" + std::to_string(i) + "0";
            TDbLogRec r{dt, 2, "0F", "Lis 3", "1", taken[i], "<x/>"};
            bytes += TDbLogJournal::RowLine(r);
            if (i < stored) {
                ASSERT_EQ(module().AddToDbCmdLog(r.DTstr, r.Tp1, r.Tp2, r.nm, r.inp, r.val, r.xml), "");
            }
        }
        // The mark of a pass that had taken five rows, written after their lines. The row added
        // below it was never part of that pass.
        bytes += "T5\n";
        bytes += TDbLogJournal::RowLine(TDbLogRec{"2024-03-15 07:16:00", 2, "0F", "Lis 3", "1", "later", ""});
        ASSERT_TRUE(testsupport::writeBytes(journal_, bytes));
        killAndRestart();
        // The same rows again after a second kill before any pass: still looked up.
        killAndRestart();
        EXPECT_EQ(writer().Pass(), "");
        // The same result for 0, 2 and 5 stored rows: none missing, none doubled, and the later
        // row still last.
        EXPECT_EQ(logValues(), (QStringList{"p1", "p2", "p3", "p4", "p5", "later"}));
        EXPECT_EQ(readBytes(journal_), "");
    }
}

TEST_F(SqliteDbTest, ImmediateInsertsOfAllTables) {
    createTables();
    // These calls write at once and return the error text, empty on success; neither the queue nor
    // the writer takes part.
    EXPECT_EQ(module().AddToDbCmdLog("2024-03-15 08:00:00", 7, "1", "Lis 3", "N", "o'clock", ""), "");
    EXPECT_EQ(module().AddToDbCmdCfg("2024-03-15 08:00:01", 2, "Lis 3", "<cfg n='x'/>"), "");
    auto log = logRows();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].value, "o\"clock");
    EXPECT_EQ(select("SELECT type, name, xmlmix FROM cfg"), (std::vector<QStringList>{{"2", "Lis 3", "<cfg n=\"x\"/>"}}));

    // Minutes are turned into whole seconds with halves going to the even number: 0.125 min is 7.5
    // s and gives 8, 0.025 is 1.5 and gives 2, but 0.375 is 22.5 and gives 22. That last case
    // tells this rounding from the usual one, which would give 23.
    struct Case {
        double durMin;
        int durSec;
    } cases[] = {{2.5, 150}, {0.0125, 1}, {0.125, 8}, {0.375, 22}, {0.025, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(module().AddToDbWorkReports("2024-03-15 08:10:00", "Novak", "Op 1", "", "Lis 3", 5, 10, 1, c.durMin,
                                              "2024-03-15 08:00:00", "it's done"),
                  "");
    // This variant also takes StNo and WorkID, 12 and 345 here. Rows of the other method leave
    // both columns NULL, which select() shows as empty texts.
    EXPECT_EQ(module().AddToDbWorkReportsNoId("2024-03-15 08:20:00", 12, 345, "Novak", "Op 2", "Why", "Lis 3", 6, 11, 0,
                                              1.0, "2024-03-15 08:19:00", ""),
              "");
    auto wr = select("SELECT DurSec, StNo, WorkID, Who, WPlace, HowMuch, WorkMin, WorkOn, Note, " +
                     TDbDialect::Of(TDbKind::SQLite).TextFromDateTime("StartTime") + " FROM WorkReports ORDER BY id");
    ASSERT_EQ(wr.size(), 6u);
    // Rows sorted by id line up with the cases; the sixth row, from the other method, is checked
    // on its own below.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(wr[i][0].toInt(), cases[i].durSec) << cases[i].durMin;
    EXPECT_EQ(wr[0], (QStringList{"150", "", "", "Novak", "Lis 3", "5", "10", "1", "it\"s done", "2024-03-15 08:00:00.000"}));
    EXPECT_EQ(wr[5], (QStringList{"60", "12", "345", "Novak", "Lis 3", "6", "11", "0", "", "2024-03-15 08:19:00.000"}));
}

TEST_F(SqliteDbTest, DatabaseDownKeepsRowsAndReportsEachNewErrorOnce) {
    // SQLite creates a missing file but not a missing folder, so this connection fails each time
    // it is tried.
    writeUdl("SQLite", tmp_.file("missing/folder/tarvex.sqlite"));
    queue("r1");
    queue("r2");
    const QString connErr = writer().Pass();
    EXPECT_TRUE(connErr.startsWith(QString::fromUtf8("Chyba při připojování k databázi") + "\r")) << connErr.toStdString();
    // A pass hands its error over twice: as its result and as the shared text that waits for the
    // next producer.
    EXPECT_EQ(takeThrErr(), connErr);

    // Within the hold-off no attempt is made; the blank is a new text and is reported once.
    clock_.advanceMs(500);
    EXPECT_EQ(writer().Pass(), " ");
    // The producer that queues a row receives the pending text, here the blank left by the pass,
    // and thereby uses it up; the next one gets an empty string. Both rows are queued all the
    // same.
    EXPECT_EQ(module().AddToDbThrLog("2024-03-15 07:15:04", 2, "0F", "Lis 3", "1", "r3", ""), " ");
    EXPECT_EQ(module().AddToDbThrLog("2024-03-15 07:15:05", 2, "0F", "Lis 3", "1", "r4", ""), "")
        << "each error reaches one producer";
    EXPECT_EQ(writer().Pass(), " ");
    EXPECT_EQ(takeThrErr(), "") << "the same text again is not reported again";
    EXPECT_EQ(queuedValues(), (std::vector<AnsiString>{"r1", "r2", "r3", "r4"}));
    EXPECT_FALSE(module().ConnectedDB);

    // The database comes back: after the hold-off the rows go in, in order.
    writeUdl("SQLite", "tarvex.sqlite");
    // With the 500 ms above, 1001 ms have now passed since the failed attempt, which is past the
    // hold-off.
    clock_.advanceMs(501);
    createTables();
    EXPECT_EQ(writer().Pass(), "");
    EXPECT_EQ(logValues(), (QStringList{"r1", "r2", "r3", "r4"}));
    EXPECT_TRUE(module().ConnectedDB);
}

// The connection works here, and the fault lies with the table, not with any row. No row may be
// dropped for that: both stay queued in order and go in once the table exists.
TEST_F(SqliteDbTest, MissingTableKeepsRowsQueued) {
    queue("r1");
    queue("r2");
    const QString err = writer().Pass();
    EXPECT_TRUE(err.startsWith("DB err >> ")) << err.toStdString();
    EXPECT_TRUE(err.contains("INSERT INTO \"log\""));
    EXPECT_EQ(queuedValues(), (std::vector<AnsiString>{"r1", "r2"}));
    createTables();
    EXPECT_EQ(writer().Pass(), "");
    EXPECT_EQ(logValues(), (QStringList{"r1", "r2"}));
}

TEST_F(SqliteDbTest, RowRejectedAsDataIsDroppedAndLoggedOthersStay) {
    createTables();
    // A rule of the database that refuses one value (as a constraint or a type would).
    ASSERT_EQ(module().ExecSql("CREATE TRIGGER refuse BEFORE INSERT ON \"log\" WHEN NEW.value = 'bad' "
                               "BEGIN SELECT RAISE(ABORT, 'value refused'); END"),
              "");
    // The refused row stands between good ones, so the test shows both that the rows after it are
    // still written and that their order holds.
    for (const char* v : {"r1", "bad", "r3", "r4", "r5"}) queue(v);
    // The pass reports the error although four of the five rows were stored; a non-empty result
    // does not mean that the rows are still waiting.
    const QString err = writer().Pass();
    EXPECT_TRUE(err.startsWith("DB err >> ")) << err.toStdString();
    EXPECT_TRUE(err.contains("value refused"));
    EXPECT_EQ(takeThrErr(), err);
    EXPECT_EQ(logValues(), (QStringList{"r1", "r3", "r4", "r5"}));
    EXPECT_TRUE(queuedValues().empty());
    const std::string log = errLog();
    EXPECT_NE(log.find("value refused"), std::string::npos);
    // The dropped row is written to the error log with its fields separated by semicolons, so its
    // content is not lost for good.
    EXPECT_NE(log.find(";Lis 3;1;bad;"), std::string::npos) << log;

    // The next pass is an ordinary one again.
    queue("r6");
    EXPECT_EQ(writer().Pass(), "");
    EXPECT_EQ(logValues().last(), "r6");
}

TEST_F(SqliteDbTest, QueueOverflowIsCountedAndLoggedOncePerEpisode) {
    createTables();
    // A limit of two makes the third row overflow. New rows are turned away and the queued ones
    // kept, so r1 and r2 survive.
    module().MaxQueuedRows = 2;
    queue("r1");
    queue("r2");
    const QString first = module().AddToDbThrLog("2024-03-15 07:15:02", 2, "0F", "Lis 3", "1", "lost1", "");
    EXPECT_TRUE(first.contains(QString::fromUtf8("plná"))) << "the first producer that meets the full queue hears of it";
    queue("lost2");
    queue("lost3");
    EXPECT_EQ(queuedValues(), (std::vector<AnsiString>{"r1", "r2"}));
    // Counts how often a text occurs, to tell one log line per episode from one line per lost row.
    auto count = [](const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(errLog(), cp("je plná")), 1u);

    EXPECT_EQ(writer().Pass(), "");
    // The number is logged by the pass that makes room again: lost1, lost2 and lost3 make 3.
    EXPECT_NE(errLog().find(cp("zahozeno záznamů: 3")), std::string::npos) << errLog();
    EXPECT_EQ(logValues(), (QStringList{"r1", "r2"}));

    // A later overflow is a new episode with its own lines.
    queue("r3");
    queue("r4");
    queue("lost4");
    EXPECT_EQ(writer().Pass(), "");
    EXPECT_EQ(count(errLog(), cp("je plná")), 2u);
    // The count is 1 and not 4, so it starts again with each episode.
    EXPECT_NE(errLog().find(cp("zahozeno záznamů: 1")), std::string::npos);
}

TEST_F(SqliteDbTest, NotesOfClients) {
    createTables();
    // SetUp switches notes off; without this line nothing would be queued.
    NoteToDB = true;
    // The date comes from the file name, the hour from the second text, and the minute is set to
    // 01: Log240315 with "7" gives 2024-03-15 07:01:00. Refused are hours outside 0 to 23 or with
    // other signs, names with another start or ending, and digits that form no date, such as month
    // 00.
    struct Case {
        const char* file;
        const char* hour;
        const char* dt;  // nullptr: nothing queued
    } cases[] = {
        {"Log240315.tvkd", "7", "2024-03-15 07:01:00.000"},
        {"Log240315.csv", "13", "2024-03-15 13:01:00.000"},
        {"Log240316.tvkd", "0", "2024-03-16 00:01:00.000"},
        {"Log240316.tvkd", "00", "2024-03-16 00:01:00.000"},
        {"Log240316.tvkd", "23", "2024-03-16 23:01:00.000"},
        {"Log240316.tvkd", "24", nullptr},
        {"Log240316.tvkd", "", nullptr},
        {"Log240316.tvkd", "7a", nullptr},
        {"Log240316.txt", "7", nullptr},
        {"Lg240316.tvkd", "7", nullptr},
        {"Log000000.tvkd", "7", nullptr},
        {"Log$00001.tvkd", "7", nullptr},
    };
    std::vector<QString> expected;
    for (const auto& c : cases) {
        // The old text shows that the call clears err in each case, also when it queues nothing; a
        // name that does not fit is not reported as an error.
        QString err = "old";
        AddNoteToDbThrLog(c.file, "Lis 3", c.hour, err, "PC1", "novak", "Server", "it's a <note> & more");
        EXPECT_EQ(err, "") << c.file << " " << c.hour;
        if (c.dt) expected.push_back(c.dt);
    }
    ASSERT_EQ(writer().Pass(), "");
    auto rows = logRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].dt, expected[i]);
        EXPECT_EQ(rows[i].type1, 7);
        EXPECT_EQ(rows[i].type2, "1");
        EXPECT_EQ(rows[i].input, "N");
        EXPECT_EQ(rows[i].value, "it\"s a <note> & more");
    }
    // InsDaTi is the time of the call by the test's clock, 07:15:02, while the datetime column of
    // the same row holds 07:01:00 from the file name and hour.
    EXPECT_EQ(rows[0].xml,
              "<root><InsDaTi>2024-03-15 07:15:02.000</InsDaTi><Source>Server</Source>"
              "<CompUserName>novak</CompUserName><ComputerName>PC1</ComputerName></root>");

    // Outside texts cannot break the XML fragment; empty ones are left out.
    QString err;
    // The user name tries to close its own element; it has to arrive escaped. Source and computer
    // name are empty, so their elements are missing altogether.
    AddNoteToDbThrLog("Log240315.tvkd", "Lis 3", "8", err, "", "</CompUserName><x>", "", "n");
    ASSERT_EQ(writer().Pass(), "");
    EXPECT_EQ(logRows().back().xml,
              "<root><InsDaTi>2024-03-15 07:15:02.000</InsDaTi><CompUserName>&lt;/CompUserName&gt;&lt;x&gt;"
              "</CompUserName></root>");
}

TEST_F(SqliteDbTest, WriterThreadDrainsTheQueueAndStopsAtOnce) {
    createTables();
    for (int i = 0; i < 50; ++i) queue("t" + std::to_string(i));
    {
        TDbAdoThr thr(&module());
        // The thread works on real time: wait until its first pass has written the rows.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Watches the table through the separate connection; the deadline turns a writer that
        // never writes into a failed test instead of an endless wait.
        while (logValues().size() < 50 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(queuedValues().empty());
        queue("last");  // taken by the final pass when the thread is told to stop
        // Stop() returns after the final pass, so the table can be read right after the block.
        thr.Stop();
    }
    const QStringList v = logValues();
    ASSERT_EQ(v.size(), 51);
    EXPECT_EQ(v.front(), "t0");
    EXPECT_EQ(v.back(), "last");

    // The stop wakes the thread: it does not wait out the period between passes.
    TDbAdoThr idle(&module(), true, std::chrono::minutes(10));
    const auto t0 = std::chrono::steady_clock::now();
    idle.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::minutes(5));
}

TEST_F(SqliteDbTest, ConnectionsBelongToTheirThreads) {
    createTables();
    // Immediate inserts from several threads at once, each on its own connection.
    std::vector<std::thread> threads;
    // The module already exists, made by createTables(), so the threads do not race to create it
    // inside module().
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(module().AddToDbCmdLog("2024-03-15 08:00:00", 1, "01", "T" + std::to_string(t), "B", "x", ""),
                          "");
            // A Qt database connection may be used only by the thread that opened it, so each
            // thread has to give up its own before it ends.
            module().ReleaseThreadConnection();
        });
    for (auto& th : threads) th.join();
    // Four threads with ten inserts each.
    EXPECT_EQ(select("SELECT COUNT(*) FROM \"log\"")[0][0], "40");
}

// ---- PostgreSQL ----

std::map<QString, QString> pgSettings() {
    // Splits a text such as "host=db port=5433" at the blanks and each part at its first "=", so a
    // value may hold further equal signs but no blank. Parts without a name are skipped. An unset
    // variable gives an empty map, by which the PostgreSQL tests know to skip.
    std::map<QString, QString> m;
    for (const QString& part : qEnvironmentVariable("VELKARO_TEST_PG").split(' ', Qt::SkipEmptyParts)) {
        int eq = part.indexOf('=');
        if (eq > 0) m[part.left(eq)] = part.mid(eq + 1);
    }
    return m;
}

// Looks for an existing connection of that name first, because adding one under the same name
// would replace it and break queries still using it.
QSqlDatabase pgConnect(const QString& name, const QString& database) {
    auto s = pgSettings();
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name) : QSqlDatabase::addDatabase("QPSQL", name);
    db.setHostName(s["host"]);
    db.setPort(s["port"].toInt());
    db.setUserName(s["user"]);
    db.setPassword(s["password"]);
    db.setDatabaseName(database);
    if (!db.isOpen()) {
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    return db;
}

// Runs the tests on a PostgreSQL server in a database of its own, created once for the whole suite
// and dropped at the end. Each test starts with newly made tables. Without server settings the
// suite hooks do nothing and each test is skipped.
class PgDbTest : public DbFixture {
protected:
    // The process number keeps runs at the same time apart. The name is all lower case because the
    // statements below use it unquoted, and PostgreSQL folds such names to lower case.
    static QString database() { return QString("velkaro_t%1").arg(::getpid()); }
    // Works through a second connection to an existing database, as the new one cannot be
    // connected to before it is created. The drop before it clears what an earlier process with
    // the same number may have left.
    static void SetUpTestSuite() {
        if (pgSettings().empty()) return;
        QSqlQuery q(pgConnect("pg-admin", pgSettings()["dbname"]));
        q.exec("DROP DATABASE IF EXISTS " + database());
        EXPECT_TRUE(q.exec("CREATE DATABASE " + database())) << q.lastError().text().toStdString();
    }
    static void TearDownTestSuite() {
        if (pgSettings().empty()) return;
        {
            // The query must be gone before its connection is removed, hence the inner block.
            // FORCE ends sessions that are still open, which would otherwise stop the drop.
            QSqlQuery q(pgConnect("pg-admin", pgSettings()["dbname"]));
            q.exec("DROP DATABASE IF EXISTS " + database() + " WITH (FORCE)");
        }
        QSqlDatabase::removeDatabase("pg-admin");
    }
    // The fixture set-up comes before the skip, because TearDown runs for a skipped test too and
    // puts back the globals saved there.
    void SetUp() override {
        DbFixture::SetUp();
        if (pgSettings().empty())
            GTEST_SKIP() << "VELKARO_TEST_PG is not set: no PostgreSQL server to test against "
                            "(scripts/test.sh starts one with scripts/pg-test-server.sh)";
        kind_ = TDbKind::PostgreSQL;
        auto s = pgSettings();
        writeUdl("PostgreSQL", s["host"] + ":" + s["port"], database(), s["user"], s["password"]);
        QSqlQuery q(check());
        // Names are quoted since some have capitals, such as WorkReports. Dropping a table takes
        // its triggers with it, so the one of the lost-connection test does not reach other tests.
        for (const TDbTable* t : DbTables()) q.exec("DROP TABLE IF EXISTS \"" + t->Name + "\"");
        q.exec("DROP SEQUENCE IF EXISTS die_once");
        ASSERT_EQ(module().CreateTables(), "");
    }
    QSqlDatabase check() override { return pgConnect("check", database()); }
};

TEST_F(PgDbTest, WriterAndImmediateInsertsWithServerTypes) {
    module().AddToDbThrLog("2024-03-15 07:15:02.125", 2, "0F", cp("Seřízení"), "1", "it's", "<r a='1'/>");
    module().AddToDbThrLog("2024-03-15 07:15:03", 1, "01", "Lis 3", "B", "S123", "");
    EXPECT_EQ(writer().Pass(), "");
    auto rows = logRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].dt, "2024-03-15 07:15:02.125");
    EXPECT_EQ(rows[0].name, QString::fromUtf8("Seřízení"));
    EXPECT_EQ(rows[0].value, "it\"s");
    EXPECT_EQ(rows[0].xml, "<r a=\"1\"/>");
    EXPECT_EQ(rows[1].dt, "2024-03-15 07:15:03.000");

    EXPECT_EQ(module().AddToDbCmdCfg("2024-03-15 08:00:01", 2, "Lis 3", "<cfg/>"), "");
    EXPECT_EQ(module().AddToDbWorkReportsNoId("2024-03-15 08:20:00", 12, 345, "Novak", "Op", "", "Lis 3", 6, 11, 0,
                                              0.125, "2024-03-15 08:19:00", "done"),
              "");
    EXPECT_EQ(select("SELECT \"DurSec\", \"StNo\", \"WorkID\", \"Note\" FROM \"WorkReports\""),
              (std::vector<QStringList>{{"8", "12", "345", "done"}}));
    // An insert the server refuses reports the method's text.
    const QString err = module().AddToDbCmdLog("not a date", 1, "01", "Lis 3", "B", "x", "");
    EXPECT_TRUE(err.startsWith(">>> ")) << err.toStdString();
    EXPECT_TRUE(err.endsWith(TDbDialect::Of(TDbKind::PostgreSQL)
                                 .Insert(DbTableLog(), {"datetime", "type1", "type2", "name", "input", "value", "xmlmix"})));
    EXPECT_TRUE(module().AddToDbCmdCfg("bad", 2, "Lis 3", "").startsWith(QString::fromUtf8("Chyba při zápisu do databáze")));
}

TEST_F(PgDbTest, RowsOfALostConnectionGoBackAndFollowAfterTheReconnect) {
    // The server ends the writer's session in the middle of the third row, once.
    ASSERT_EQ(module().ExecSql("CREATE SEQUENCE die_once"), "");
    // The sleep gives the server time to act on the termination before the function can return the
    // row.
    ASSERT_EQ(module().ExecSql("CREATE FUNCTION die() RETURNS trigger AS $$ BEGIN "
                               "IF NEW.value = 'r3' AND nextval('die_once') = 1 THEN "
                               "PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(5); END IF; "
                               "RETURN NEW; END $$ LANGUAGE plpgsql"),
              "");
    ASSERT_EQ(module().ExecSql("CREATE TRIGGER die BEFORE INSERT ON \"log\" FOR EACH ROW EXECUTE FUNCTION die()"), "");
    for (const char* v : {"r1", "r2", "r3", "r4", "r5"}) queue(v);
    const QString err = writer().Pass();
    EXPECT_TRUE(err.startsWith("DB err >> ")) << err.toStdString();
    EXPECT_FALSE(module().ConnectedDB);
    // r1 and r2 had been sent before the break but were never committed, so they return to the
    // queue as well, in front of the rows queued later.
    EXPECT_EQ(queuedValues(), (std::vector<AnsiString>{"r1", "r2", "r3", "r4", "r5"}));
    queue("r6");
    queue("r7");
    // The clock has not moved since the failure, so a lost connection is opened again by the next
    // pass with no hold-off.
    EXPECT_EQ(writer().Pass(), "");
    EXPECT_EQ(logValues(), (QStringList{"r1", "r2", "r3", "r4", "r5", "r6", "r7"}));
    EXPECT_EQ(errLog().find("r3"), std::string::npos) << "nothing was dropped";
}

TEST_F(PgDbTest, RowsRejectedAsDataAreDroppedOthersKept) {
    queue("r1");
    // SQLite does not enforce declared text lengths, and neither does it check XML, so both
    // refusals in this test need the real server.
    queue(std::string(201, 'x'));  // longer than the column
    queue("r3");
    module().AddToDbThrLog("2024-03-15 07:15:02", 2, "0F", "Lis 3", "1", "r4", "<open>");  // not XML
    queue("r5");
    const QString err = writer().Pass();
    EXPECT_TRUE(err.startsWith("DB err >> ")) << err.toStdString();
    EXPECT_EQ(logValues(), (QStringList{"r1", "r3", "r5"}));
    EXPECT_TRUE(queuedValues().empty());
    EXPECT_NE(errLog().find(";r4;<open>"), std::string::npos);
    // The overlong value is logged in full, not cut to the width of the column.
    EXPECT_NE(errLog().find(std::string(201, 'x')), std::string::npos);
}

TEST_F(PgDbTest, PasswordComesFromTheSettingsAndStaysOutOfErrors) {
    auto s = pgSettings();
    const QString kordel = CfgGlobDirX + "Kordel.ini";
    // Covers the places a password can come from. With an empty setting the one in the data-link
    // file is used; the last case shows that a wrong password fails and does not leak.
    struct Case {
        const char* what;
        bool protectedForm;  // else the plain text of an earlier version
        QString setting;
        QString inUdl;
        bool ok;
    } cases[] = {
        {"protected", true, s["password"], "", true},
        {"plain from an earlier version", false, s["password"], "", true},
        {"only in a data-link file made elsewhere", false, "", s["password"], true},
        {"wrong", true, "Wrong-Pass-4711", "", false},
    };
    QDir().mkpath(CfgGlobDirX);
    for (const auto& c : cases) {
        // Each case starts without the settings of the one before, so no earlier password can make
        // it pass.
        QFile::remove(kordel);
        plat::IniFile ini(kordel);
        if (c.protectedForm) ASSERT_TRUE(WriteProtectedSetting(ini, "Glob", "DBPass", c.setting));
        else ASSERT_TRUE(ini.WriteString("Glob", "DBPass", An(c.setting)));
        // The text is put together by hand because WriteDataLinkFile leaves the password out, and
        // one case needs it in the file.
        AnsiString udl = "[oledb]\r\nProvider=PostgreSQL;User ID=" + An(s["user"]) + ";Initial Catalog=" +
                         An(database()) + ";Data Source=127.0.0.1:" + An(s["port"]);
        if (!c.inUdl.isEmpty()) udl += ";Password=" + An(c.inUdl);
        ASSERT_TRUE(testsupport::writeBytes(CfgNameDB, udl + "\r\n"));

        // A new module has no open connection, so ConnectToDB has to read the files again and log
        // in with the password of this case.
        db_.reset();
        DbConNextTry = 0.0;
        const QString err = module().ConnectToDB();
        EXPECT_EQ(err.isEmpty(), c.ok) << c.what << ": " << err.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(err.startsWith(QString::fromUtf8("Chyba při připojování k databázi") + "\r"));
            EXPECT_FALSE(err.contains(c.setting)) << c.what;
        }
    }
    // The error log is checked as well as the returned text, since a failed connection may be
    // written to both.
    EXPECT_EQ(errLog().find("Wrong-Pass"), std::string::npos);
}

}  // namespace
