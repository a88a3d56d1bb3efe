// Database setup from the page "Data": the SQL Server statements and script bytes (golden, with
// names and a password that need escaping), and the same setup run for real on SQLite and on a
// PostgreSQL server, where the application's login can then read and write and no more.
#include "common/uDataLink.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "configuration/uSetDataPage.h"
#include "tests/configuration/SetTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

using settest::pgSettings;
using testsupport::readBytes;

namespace {


TDbCreateParams msParams(bool wider = false) {
    TDbCreateParams p;
    p.Kind = TDbKind::MsSql;
    p.Database = u8("Tar]vex_č");
    p.User = "o'brien]";
    p.Password = "pa'ss]";
    p.WiderRights = wider;
    return p;
}

TEST(DbSetupStatementsTest, SqlServerStatementsEscapeEveryNameAndThePassword) {
    const std::vector<TDbCreateStep> s = DbCreateSteps(msParams());
    ASSERT_EQ(s.size(), 6u);
    const QStringList expected[] = {
        {u8("CREATE DATABASE [Tar]]vex_č]")},
        {u8("CREATE LOGIN [o'brien]]] WITH PASSWORD=N'pa''ss]', DEFAULT_DATABASE=[Tar]]vex_č], "
            "DEFAULT_LANGUAGE=[us_english]")},
        {u8("USE [Tar]]vex_č]\r\nCREATE USER [o'brien]]] FOR LOGIN [o'brien]]]")},
        // Reading and writing rows is what the programs need.
        {"EXEC sp_addrolemember N'db_datareader', N'o''brien]'\r\n"
         "EXEC sp_addrolemember N'db_datawriter', N'o''brien]'\r\n"},
    };
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s[i].Sql, expected[i]) << "step " << i + 1;
    EXPECT_TRUE(s[4].Sql.value(0).startsWith(u8("CREATE TABLE [Tar]]vex_č].[dbo].[log](\r\n\t[id] [int] IDENTITY(1,1) NOT NULL,")));
    EXPECT_TRUE(s[5].Sql.value(0).startsWith(u8("CREATE TABLE [Tar]]vex_č].[dbo].[cfg](")));
    EXPECT_EQ(s[5].Label, 2);
    EXPECT_EQ(s[4].OkText, u8("Tabulka logů vytvořena"));

    // The wider rights only when asked for.
    EXPECT_EQ(DbCreateSteps(msParams(true))[3].Sql,
              QStringList{"EXEC sp_addrolemember N'db_datareader', N'o''brien]'\r\n"
                          "EXEC sp_addrolemember N'db_datawriter', N'o''brien]'\r\n"
                          "EXEC sp_addrolemember N'db_owner', N'o''brien]'\r\n"
                          "EXEC sp_addrolemember N'db_ddladmin', N'o''brien]'\r\n"});
}

TEST(DbSetupStatementsTest, SqlServerScriptsAsTheAdministratorRunsThem) {
    const QByteArray script = DbCreateScript(msParams());
    EXPECT_EQ(script.toStdString(), testsupport::fixture("configuration/SQLQueryCREATE.sql"));
    EXPECT_FALSE(script.contains("pa'ss") || script.contains("pa''ss"));  // a placeholder instead
    EXPECT_TRUE(script.contains("PASSWORD=N'$(DBPass)'"));
    // Outside SQLCMD mode nothing may run with the placeholder as the password: the first
    // statement is ":setvar", and the guard's NOEXEC stands before the first CREATE.
    for (const QByteArray& line : script.split('\n')) {
        if (line.startsWith("--")) continue;
        EXPECT_TRUE(line.startsWith(":setvar ")) << line.toStdString();
        break;
    }
    EXPECT_TRUE(script.startsWith("-- "));
    EXPECT_GT(script.indexOf("SET NOEXEC ON"), 0);
    EXPECT_LT(script.indexOf("SET NOEXEC ON"), script.indexOf("CREATE "));
    EXPECT_EQ(DbWorkReportsScript(msParams()).toStdString(),
              testsupport::fixture("configuration/SQLQueryCREATE_table_WorkReports.sql"));
}

// ---- Run for real ----

class DbSetupRunTest : public settest::SetTest {
protected:
    void TearDown() override {
        db.ReleaseThreadConnection();
        DbConNextTry = 0.0;
        SetTest::TearDown();
    }
    // The page's values with a data link to the given server.
    void useLink(const TDataLink& link) {
        // Written by hand: an administrator's data link may hold its password (Kordel never
        // writes one).
        const QString init = "Provider=" + link.Provider + ";Password=" + link.Password + ";User ID=" + link.UserID +
                             ";Initial Catalog=" + link.InitialCatalog + ";Data Source=" + link.DataSource;
        QString text = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + init + "\r\n";
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        ASSERT_TRUE(testsupport::writeBytes(cfg() + "admin.udl", bytes.toStdString()));
        CfgNameDB = cfg() + "admin.udl";
        m.D.Glob.CfgNameDB = plat::WideToAnsi(CfgNameDB);
        // The link's own password logs in (no DBPass of the application in this settings file).
        db.PassIniFile = tmp.path() + "none.ini";
    }
    static QStringList texts(const std::vector<TDbStatus>& st, TDbStatus::Color c) {
        QStringList out;
        for (const TDbStatus& s : st)
            if (s.Colour == c && !s.Text.isEmpty()) out << QString::number(s.Label) + ":" + s.Text;
        return out;
    }
    TdmDbAdoGlob db;
};

TEST_F(DbSetupRunTest, SQLiteGetsItsTablesAndAFailedStepIsShownWithItsServerError) {
    useLink({"SQLite", cfg() + "Tarvex.db", "", "", ""});
    TDataPage page(m);
    const auto st = RunDbCreate(db, page.DbParams(false));
    EXPECT_EQ(texts(st, TDbStatus::Color::Red).join("\n").toStdString(), "");
    EXPECT_EQ(texts(st, TDbStatus::Color::Green),
              (QStringList{u8("1:Připojen k databázi"), u8("1:Tabulka logů vytvořena"), u8("2:Tabulka konfigurací vytvořena")}));
    // Again: the tables exist, each step fails with its text and the server's reason, and the
    // later step still runs.
    const auto again = RunDbCreate(db, page.DbParams(false));
    const QStringList red = texts(again, TDbStatus::Color::Red);
    ASSERT_EQ(red.size(), 4) << red.join("\n").toStdString();
    EXPECT_EQ(red[0], u8("1:Chyba při vytvoření tabulky logů"));
    EXPECT_TRUE(red[1].startsWith("0:") && red[1].contains("already exists")) << red[1].toStdString();
    EXPECT_EQ(red[2], u8("2:Chyba při vytvoření tabulky konfigurací"));
    const auto wr = RunDbWorkReports(db, page.DbParams(false));
    EXPECT_EQ(texts(wr, TDbStatus::Color::Green),
              (QStringList{u8("1:Připojen k databázi"), u8("1:Tabulka záznamů o práci vytvořena")}));
    db.ReleaseThreadConnection();
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "setup-check");
        c.setDatabaseName(cfg() + "Tarvex.db");
        ASSERT_TRUE(c.open());
        QStringList tables = c.tables();
        tables.sort();
        EXPECT_EQ(tables, (QStringList{"WorkReports", "cfg", "log", "sqlite_sequence"}));
    }
    QSqlDatabase::removeDatabase("setup-check");
}

// The database, its login and the tables are made by the administrator's connection; the
// application's login can then log in, write and read rows, and cannot change the tables.
TEST_F(DbSetupRunTest, PostgreSQLDatabaseLoginRightsAndTables) {
    auto s = pgSettings();
    if (s.empty()) GTEST_SKIP() << "VELKARO_TEST_PG is not set (scripts/test.sh starts a server)";
    const QString suffix = QString::number(::getpid());
    const QString database = "Tar\"vex " + suffix;  // a name that needs quoting
    const QString user = "app'" + suffix;
    const QString password = "he'slo\"" + suffix;
    auto admin = [&](const QString& sql) {
        QSqlDatabase c = QSqlDatabase::contains("pg-setup-admin") ? QSqlDatabase::database("pg-setup-admin")
                                                                   : QSqlDatabase::addDatabase("QPSQL", "pg-setup-admin");
        c.setHostName(s["host"]);
        c.setPort(s["port"].toInt());
        c.setUserName(s["user"]);
        c.setPassword(s["password"]);
        c.setDatabaseName(s["dbname"]);
        if (!c.isOpen()) c.open();
        QSqlQuery q(c);
        q.exec(sql);
    };
    const TDbDialect& pg = TDbDialect::Of(TDbKind::PostgreSQL);
    auto cleanup = [&] {
        admin("DROP DATABASE IF EXISTS " + pg.QuoteIdent(database));
        admin("DROP ROLE IF EXISTS " + pg.QuoteIdent(user));
    };
    cleanup();
    useLink({"PostgreSQL", s["host"] + ":" + s["port"], s["dbname"], s["user"], s["password"]});
    m.D.Glob.DBName = plat::WideToAnsi(database);
    m.D.Glob.DBUser = plat::WideToAnsi(user);
    m.D.Glob.DBPass.Text = password;
    TDataPage page(m);
    const auto st = RunDbCreate(db, page.DbParams(false));
    EXPECT_EQ(texts(st, TDbStatus::Color::Red).join("\n").toStdString(), "");
    EXPECT_EQ(texts(st, TDbStatus::Color::Green).size(), 3);
    db.ReleaseThreadConnection();

    {
        QSqlDatabase app = QSqlDatabase::addDatabase("QPSQL", "pg-setup-app");
        app.setHostName(s["host"]);
        app.setPort(s["port"].toInt());
        app.setUserName(user);
        app.setPassword(password);
        app.setDatabaseName(database);
        ASSERT_TRUE(app.open()) << app.lastError().text().toStdString();
        QSqlQuery q(app);
        EXPECT_TRUE(q.exec("INSERT INTO \"log\" (\"type1\", \"name\") VALUES (2, 'Lis 1')")) << q.lastError().text().toStdString();
        EXPECT_TRUE(q.exec("INSERT INTO \"cfg\" (\"type\", \"name\") VALUES (1, 'root')")) << q.lastError().text().toStdString();
        EXPECT_TRUE(q.exec("SELECT \"name\" FROM \"log\"") && q.next() && q.value(0).toString() == "Lis 1");
        EXPECT_FALSE(q.exec("DROP TABLE \"cfg\""));  // no wider rights unless asked for
    }
    QSqlDatabase::removeDatabase("pg-setup-app");

    // Creating it again: the database step fails with the server's reason, the others still run.
    const auto again = RunDbCreate(db, page.DbParams(false));
    const QStringList red = texts(again, TDbStatus::Color::Red);
    ASSERT_GE(red.size(), 2);
    EXPECT_EQ(red[0], u8("1:Chyba při vytvoření databáze"));
    EXPECT_TRUE(red.contains(u8("2:Chyba při vytvoření tabulky konfigurací"))) << red.join("\n").toStdString();
    db.ReleaseThreadConnection();
    QSqlDatabase::database("pg-setup-admin").close();
    admin("SELECT 1");
    cleanup();
    QSqlDatabase::removeDatabase("pg-setup-admin");
}

TEST_F(DbSetupRunTest, ScriptFilesAreReplacedOnlyWhenTheUserAgrees) {
    const QString path = tmp.path() + "SQLQueryCREATE.sql";
    ASSERT_TRUE(TDataPage::WriteSqlScript(path, DbCreateScript(msParams())));
    EXPECT_TRUE(prompt.texts().contains(u8("Soubor SQLQueryCREATE.sql vytvořen.")));
    ASSERT_TRUE(testsupport::writeBytes(path, "old"));
    prompt.answers = {plat::PromptAnswer::No};
    EXPECT_FALSE(TDataPage::WriteSqlScript(path, DbCreateScript(msParams())));
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_TRUE(prompt.texts().contains(u8("Soubor SQLQueryCREATE.sql už existuje.\nChcete soubor přepsat?")));
    EXPECT_FALSE(TDataPage::WriteSqlScript(tmp.path() + "no/such/dir/x.sql", DbCreateScript(msParams())));
    EXPECT_TRUE(prompt.texts().contains(u8("Chyba při zápisu do souboru")));
}

}  // namespace
