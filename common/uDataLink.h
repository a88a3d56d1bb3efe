#pragma once
// Data-link files (.udl): the description of the database connection that Kordel writes and
// every program opens. UTF-16LE with a byte-order mark:
//   [oledb]
//   ; Everything after this line is an OLE DB initstring
//   Provider=SQLOLEDB.1;Persist Security Info=False;User ID=...;Initial Catalog=...;Data Source=...
// The password is never written into the file; it comes from the protected setting at connect
// time. A file that does hold one (made elsewhere) is still read.
#include "common/uDbSchema.h"

#include <QByteArray>
#include <QString>

struct TDataLink {
    QString Provider;
    QString DataSource;
    QString InitialCatalog;
    QString UserID;
    QString Password;  // only as read from a file that holds one
};

// Parses "Key=Value;Key=Value". Keys compare without letter case and "==" in a key stands for
// '='; a value may be enclosed in '"' or '\'' (the quote doubled inside); other values are
// trimmed. Unknown keys are skipped. False when there is no Provider.
bool ParseDataLinkInitString(const QString& text, TDataLink& link);
// "Provider=...;Persist Security Info=False;User ID=...;Initial Catalog=...;Data Source=...";
// values that need it are quoted. No password, whatever the record holds.
QString DataLinkInitString(const TDataLink& link);

// The file's bytes: UTF-16LE with BOM, also UTF-8 with BOM or 8-bit code-page text. The init
// string is the first line that is neither blank, a ';' comment nor a section line.
bool ParseDataLinkText(const QByteArray& bytes, TDataLink& link);
bool ReadDataLinkFile(const QString& path, TDataLink& link, QString* error = nullptr);
// Writes (replacing atomically) the file with mode 0600.
bool WriteDataLinkFile(const QString& path, const TDataLink& link, QString* error = nullptr);

// A new data-link file for the database server of this computer (provider SQLOLEDB.1, Data
// Source "localhost"), user DBUser and catalog DBName, or ExtDbName with externalCatalog. An
// existing file is replaced only when the user agrees. The password stays in the protected
// setting, never in the file (mode 0600). A failed write is reported naming the file; with
// showSuccess a success is reported too. Messages go through the prompt. True when written.
bool CreateUdlFile(const QString& path, bool showSuccess, bool externalCatalog);

// How to open the connection with Qt SQL.
struct TDbConnParams {
    TDbKind Kind = TDbKind::MsSql;
    QString Driver;          // "QODBC", "QSQLITE" or "QPSQL"
    QString DatabaseName;    // QODBC: the ODBC connection string; QSQLITE: the file; QPSQL: the catalog
    QString HostName;        // QPSQL
    int Port = -1;           // QPSQL
    QString UserName;        // QPSQL
    QString Password;        // QPSQL (QODBC carries it in its connection string)
    QString ConnectOptions;  // login time-out
};

// Maps the provider: SQLOLEDB, SQLOLEDB.1, MSOLEDBSQL*, SQLNCLI* -> QODBC with FreeTDS;
// "SQLite" (Data Source = the database file, a relative one taken from baseFolder) -> QSQLITE;
// "PostgreSQL" (Data Source = host[:port], Initial Catalog = database) -> QPSQL. password is the
// one to log in with. False with an error text for another provider or a bad Data Source.
bool DataLinkToConnParams(const TDataLink& link, const QString& password, const QString& baseFolder,
                          TDbConnParams& out, QString* error = nullptr);
// One value of an ODBC connection string, braced when it holds ';', '{', '}', '=' or outer blanks.
QString OdbcValue(const QString& value);
