#pragma once
// The system's tables (`log`, `cfg`, `WorkReports`) defined once, and what differs between the
// SQL of the three database servers: T-SQL of Microsoft SQL Server (the system's own), SQLite and
// PostgreSQL. Statements take every value as a positional parameter ('?').
#include <QString>

#include <vector>

enum class TDbKind { MsSql, SQLite, PostgreSQL };

enum class TDbColType {
    Identity,  // int, identity from 1 step 1, not null, the primary key
    DateTime,
    Int,
    NVarChar,  // with Size
    Xml,
};

struct TDbColumn {
    QString Name;
    TDbColType Type;
    int Size = 0;
};

struct TDbTable {
    QString Name;
    std::vector<TDbColumn> Columns;  // the identity column first
    QString KeyName() const { return "PK_" + Name; }
    const TDbColumn* Column(const QString& name) const;
};

const TDbTable& DbTableLog();
const TDbTable& DbTableCfg();
const TDbTable& DbTableWorkReports();
// The three tables in the order they are created.
const std::vector<const TDbTable*>& DbTables();

class TDbDialect {
public:
    static const TDbDialect& Of(TDbKind kind);
    TDbKind Kind() const { return kind_; }

    // A delimited identifier: [name] with ']' doubled, or "name" with '"' doubled.
    QString QuoteIdent(const QString& name) const;
    // A string literal with the quote doubled (N'...' on SQL Server). For statements that cannot
    // take parameters (creating a login); everything else binds its values.
    QString QuoteLiteral(const QString& text) const;

    // The server's date-time from the text "yyyy-mm-dd hh:nn:ss[.zzz]" of the expression
    // (usually "?"): CONVERT(datetime, x, 121) on SQL Server.
    QString DateTimeFromText(const QString& expr) const;
    // A date-time column as the text "yyyy-mm-dd hh:nn:ss.zzz".
    QString TextFromDateTime(const QString& expr) const;

    // An XML column as text (the servers that have an xml type hand it out only so).
    QString XmlAsText(const QString& expr) const;

    // "SELECT <columns> <rest>" limited to n rows: TOP (n) on SQL Server, LIMIT n elsewhere.
    // rest holds FROM, WHERE and ORDER BY.
    QString SelectTop(int n, const QString& columns, const QString& rest) const;

    QString ColumnType(const TDbColumn& column) const;
    // CREATE TABLE of one table; on SQL Server in the schema dbo of database (when given), with
    // the clustered primary key and its index options. Lines end with CR LF.
    QString CreateTable(const TDbTable& table, const QString& database = QString()) const;
    // INSERT of the named columns in the order given, one parameter each; date-time columns are
    // converted from their text on the server.
    QString Insert(const TDbTable& table, const std::vector<QString>& columns) const;

    // ---- Setting up a database (run by an administrator's connection) ----
    // Names enter as delimited identifiers; the password as the SQL text given (a literal made
    // by QuoteLiteral, or a script's placeholder).
    // CREATE DATABASE.
    QString CreateDatabase(const QString& database) const;
    // The server login of the application: with its password, and on SQL Server its default
    // database and English as its language. PostgreSQL: a role that may log in.
    QString CreateLogin(const QString& user, const QString& passwordSql, const QString& database) const;
    // The login's user in the database: on SQL Server "USE" and CREATE USER (one batch, lines
    // ended by CR LF); on PostgreSQL the right to connect to it.
    QString CreateUser(const QString& database, const QString& user) const;
    // The rights of the application: reading and writing the rows of every table; wider adds
    // owning the database and changing its tables. SQL Server: sp_addrolemember calls in the
    // current database (db_datareader, db_datawriter; wider: db_owner, db_ddladmin).
    // PostgreSQL: run while connected to the database, also for tables made later.
    QStringList GrantRights(const QString& database, const QString& user, bool wider) const;

private:
    explicit TDbDialect(TDbKind kind) : kind_(kind) {}
    TDbKind kind_;
};
