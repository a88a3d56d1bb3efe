/*
 * Holds the table definitions as data and builds SQL text from them for each kind of server.
 * TDbDialect::Of hands out a shared, unchanging dialect whose methods branch on its kind;
 * CreateTable and Insert combine a table's columns with the quoting, type and date conversion
 * methods. Nothing here runs a statement: callers get strings, or an empty result where a server
 * has no such step, and bind the values themselves. Setting up a database follows the order
 * database, login, user, rights, since each step names what the one before it made.
 */
#include "common/uDbSchema.h"

#include <QStringList>

// Compares names exactly, letter case included, and returns null for an unknown one. The pointer
// leads into Columns, so it holds only as long as the table does.
const TDbColumn* TDbTable::Column(const QString& name) const {
    for (const auto& c : Columns)
        if (c.Name == name) return &c;
    return nullptr;
}

const TDbTable& DbTableLog() {
    // Built on the first call and kept until the program ends, so references and column pointers
    // taken from it stay valid.
    static const TDbTable t{"log",
                            {{"id", TDbColType::Identity},
                             {"datetime", TDbColType::DateTime},
                             {"type1", TDbColType::Int},
                             {"type2", TDbColType::NVarChar, 10},
                             {"name", TDbColType::NVarChar, 50},
                             {"input", TDbColType::NVarChar, 10},
                             {"value", TDbColType::NVarChar, 200},
                             {"xmlmix", TDbColType::Xml}}};
    return t;
}

const TDbTable& DbTableCfg() {
    static const TDbTable t{"cfg",
                            {{"id", TDbColType::Identity},
                             {"datetime", TDbColType::DateTime},
                             {"type", TDbColType::Int},
                             {"name", TDbColType::NVarChar, 50},
                             {"xmlmix", TDbColType::Xml}}};
    return t;
}

const TDbTable& DbTableWorkReports() {
    static const TDbTable t{"WorkReports",
                            {{"id", TDbColType::Identity},
                             {"EndTime", TDbColType::DateTime},
                             {"StNo", TDbColType::Int},
                             {"WorkID", TDbColType::Int},
                             {"Who", TDbColType::NVarChar, 50},
                             {"What", TDbColType::NVarChar, 50},
                             {"Why", TDbColType::NVarChar, 50},
                             {"WPlace", TDbColType::NVarChar, 50},
                             {"HowMuch", TDbColType::Int},
                             {"WorkMin", TDbColType::Int},
                             {"WorkOn", TDbColType::Int},
                             {"DurSec", TDbColType::Int},
                             {"StartTime", TDbColType::DateTime},
                             {"Note", TDbColType::NVarChar, 255}}};
    return t;
}

const std::vector<const TDbTable*>& DbTables() {
    // Calling the functions here builds the tables first, so the stored pointers refer to finished
    // objects whatever is called first.
    static const std::vector<const TDbTable*> all{&DbTableLog(), &DbTableCfg(), &DbTableWorkReports()};
    return all;
}

const TDbDialect& TDbDialect::Of(TDbKind kind) {
    static const TDbDialect ms(TDbKind::MsSql), lite(TDbKind::SQLite), pg(TDbKind::PostgreSQL);
    switch (kind) {
        case TDbKind::MsSql: return ms;
        case TDbKind::SQLite: return lite;
        case TDbKind::PostgreSQL: return pg;
    }
    // Reached only by a value outside the enumeration, which is treated as SQL Server.
    return ms;
}

QString TDbDialect::QuoteIdent(const QString& name) const {
    // Works on a copy because replace changes the string in place. a]b becomes [a]]b], so a
    // bracket in a name cannot end the identifier early.
    if (kind_ == TDbKind::MsSql) return "[" + QString(name).replace("]", "]]") + "]";
    // PostgreSQL folds unquoted names to lower case, so a table created as "WorkReports" is found
    // only when every statement quotes it too.
    return "\"" + QString(name).replace("\"", "\"\"") + "\"";
}

QString TDbDialect::QuoteLiteral(const QString& text) const {
    QString body = "'" + QString(text).replace("'", "''") + "'";
    // The N prefix makes the literal Unicode; without it SQL Server converts the text to the
    // database's code page and may lose letters. O'Neil becomes N'O''Neil'.
    return kind_ == TDbKind::MsSql ? "N" + body : body;
}

// expr enters the statement as SQL, unquoted, so it must be a placeholder, a column or another
// expression, not a raw value.
QString TDbDialect::DateTimeFromText(const QString& expr) const {
    switch (kind_) {
        case TDbKind::MsSql: return "CONVERT(datetime, " + expr + ", 121)";
        // One stored form with milliseconds, so that texts with and without them sort together.
        case TDbKind::SQLite: return "strftime('%Y-%m-%d %H:%M:%f', " + expr + ")";
        case TDbKind::PostgreSQL: return "CAST(" + expr + " AS timestamp(3))";
    }
    return expr;
}

QString TDbDialect::TextFromDateTime(const QString& expr) const {
    switch (kind_) {
        // 23 is the exact length of "yyyy-mm-dd hh:nn:ss.zzz": 10 for the date, 1 blank and 12 for
        // the time.
        case TDbKind::MsSql: return "CONVERT(varchar(23), " + expr + ", 121)";
        case TDbKind::SQLite: return "strftime('%Y-%m-%d %H:%M:%f', " + expr + ")";
        // In this pattern MI is minutes and MS milliseconds; MM would give the month again.
        case TDbKind::PostgreSQL: return "to_char(" + expr + ", 'YYYY-MM-DD HH24:MI:SS.MS')";
    }
    return expr;
}

QString TDbDialect::XmlAsText(const QString& expr) const {
    switch (kind_) {
        case TDbKind::MsSql: return "CAST(" + expr + " AS nvarchar(max))";
        // The column is plain TEXT in SQLite, so there is nothing to convert.
        case TDbKind::SQLite: return expr;
        case TDbKind::PostgreSQL: return "CAST(" + expr + " AS text)";
    }
    return expr;
}

QString TDbDialect::SelectTop(int n, const QString& columns, const QString& rest) const {
    if (kind_ == TDbKind::MsSql) return "SELECT TOP (" + QString::number(n) + ") " + columns + " " + rest;
    // LIMIT has to close the statement, so rest must not carry anything that belongs after it.
    // Without an ORDER BY in rest, which n rows come back is up to the server.
    return "SELECT " + columns + " " + rest + " LIMIT " + QString::number(n);
}

QString TDbDialect::ColumnType(const TDbColumn& c) const {
    // Used by NVarChar alone; the other types leave Size at 0.
    const QString size = QString::number(c.Size);
    switch (kind_) {
        case TDbKind::MsSql:
            switch (c.Type) {
                case TDbColType::Identity: return "[int] IDENTITY(1,1) NOT NULL";
                case TDbColType::DateTime: return "[datetime] NULL";
                case TDbColType::Int: return "[int] NULL";
                case TDbColType::NVarChar: return "[nvarchar](" + size + ") NULL";
                case TDbColType::Xml: return "[xml] NULL";
            }
            break;
        case TDbKind::SQLite:
            switch (c.Type) {
                // The type must be exactly INTEGER: SQLite accepts AUTOINCREMENT on no other, and
                // CreateTable appends it.
                case TDbColType::Identity: return "INTEGER NOT NULL";
                case TDbColType::DateTime: return "DATETIME NULL";
                case TDbColType::Int: return "INTEGER NULL";
                // SQLite does not enforce the length, so an overlong text that the other servers
                // refuse is stored whole here.
                case TDbColType::NVarChar: return "NVARCHAR(" + size + ") NULL";
                case TDbColType::Xml: return "TEXT NULL";
            }
            break;
        case TDbKind::PostgreSQL:
            switch (c.Type) {
                case TDbColType::Identity:
                    // BY DEFAULT still lets an insert supply its own id, which ALWAYS would
                    // refuse.
                    return "integer GENERATED BY DEFAULT AS IDENTITY (START WITH 1 INCREMENT BY 1) NOT NULL";
                case TDbColType::DateTime: return "timestamp(3) NULL";
                case TDbColType::Int: return "integer NULL";
                case TDbColType::NVarChar: return "varchar(" + size + ") NULL";
                case TDbColType::Xml: return "xml NULL";
            }
            break;
    }
    return QString();
}

QString TDbDialect::CreateTable(const TDbTable& t, const QString& database) const {
    const QString nl = "\r\n";
    QString name = QuoteIdent(t.Name);
    QString sql;
    switch (kind_) {
        case TDbKind::MsSql: {
            QString full = QuoteIdent("dbo") + "." + name;
            // With database "Plant" the table log becomes [Plant].[dbo].[log]; without one it
            // lands in the connection's current database. The other servers ignore the argument.
            if (!database.isEmpty()) full = QuoteIdent(database) + "." + full;
            sql = "CREATE TABLE " + full + "(" + nl;
            QString key;
            for (const auto& c : t.Columns) {
                // Each column line can end with a comma because the key constraint always follows.
                sql += "\t" + QuoteIdent(c.Name) + " " + ColumnType(c) + "," + nl;
                // The primary key is found by type, not by position, so a table needs an Identity
                // column to yield a valid statement.
                if (c.Type == TDbColType::Identity) key = c.Name;
            }
            sql += " CONSTRAINT " + QuoteIdent(t.KeyName()) + " PRIMARY KEY CLUSTERED " + nl + "(" + nl + "\t" +
                   QuoteIdent(key) + " ASC" + nl +
                   ")WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, "
                   "ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]" +
                   nl + ") ON [PRIMARY]" + nl;
            break;
        }
        case TDbKind::SQLite: {
            QStringList cols;
            for (const auto& c : t.Columns) {
                QString col = "\t" + QuoteIdent(c.Name) + " " + ColumnType(c);
                // The rowid alias keeps identity semantics: numbers are never given out twice.
                if (c.Type == TDbColType::Identity)
                    col += " CONSTRAINT " + QuoteIdent(t.KeyName()) + " PRIMARY KEY AUTOINCREMENT";
                cols << col;
            }
            sql = "CREATE TABLE " + name + " (" + nl + cols.join("," + nl) + nl + ")";
            break;
        }
        case TDbKind::PostgreSQL: {
            QStringList cols;
            QString key;
            for (const auto& c : t.Columns) {
                cols << "\t" + QuoteIdent(c.Name) + " " + ColumnType(c);
                if (c.Type == TDbColType::Identity) key = c.Name;
            }
            // Joined to the list like one more column, so the commas come out right.
            cols << "\tCONSTRAINT " + QuoteIdent(t.KeyName()) + " PRIMARY KEY (" + QuoteIdent(key) + ")";
            sql = "CREATE TABLE " + name + " (" + nl + cols.join("," + nl) + nl + ")";
            break;
        }
    }
    return sql;
}

// Callers must bind values in the order of columns. For log with datetime and name on SQL Server
// this gives INSERT INTO [log] ([datetime], [name]) VALUES (CONVERT(datetime, ?, 121), ?). Leaving
// out id lets the server number the row.
QString TDbDialect::Insert(const TDbTable& t, const std::vector<QString>& columns) const {
    QStringList names, values;
    for (const auto& n : columns) {
        names << QuoteIdent(n);
        const TDbColumn* c = t.Column(n);
        // A name the table does not know gets a plain placeholder, so the mistake shows only when
        // the server refuses the statement.
        values << ((c && c->Type == TDbColType::DateTime) ? DateTimeFromText("?") : QString("?"));
    }
    return "INSERT INTO " + QuoteIdent(t.Name) + " (" + names.join(", ") + ") VALUES (" + values.join(", ") + ")";
}

// ---- Setting up a database ----

QString TDbDialect::CreateDatabase(const QString& database) const { return "CREATE DATABASE " + QuoteIdent(database); }

// passwordSql goes in as it is, so it must already be a quoted literal or a placeholder. database
// matters only to SQL Server; SQLite yields an empty string, which is not a statement to run.
QString TDbDialect::CreateLogin(const QString& user, const QString& passwordSql, const QString& database) const {
    switch (kind_) {
        case TDbKind::MsSql:
            return "CREATE LOGIN " + QuoteIdent(user) + " WITH PASSWORD=" + passwordSql +
                   ", DEFAULT_DATABASE=" + QuoteIdent(database) + ", DEFAULT_LANGUAGE=[us_english]";
        case TDbKind::PostgreSQL: return "CREATE ROLE " + QuoteIdent(user) + " LOGIN PASSWORD " + passwordSql;
        case TDbKind::SQLite: break;  // a file has no logins
    }
    return QString();
}

QString TDbDialect::CreateUser(const QString& database, const QString& user) const {
    switch (kind_) {
        case TDbKind::MsSql:
            // USE stays in force on the connection, so the role calls of GrantRights sent over it
            // afterwards reach the same database.
            return "USE " + QuoteIdent(database) + "\r\nCREATE USER " + QuoteIdent(user) + " FOR LOGIN " +
                   QuoteIdent(user);
        case TDbKind::PostgreSQL:
            return "GRANT CONNECT, TEMPORARY ON DATABASE " + QuoteIdent(database) + " TO " + QuoteIdent(user);
        case TDbKind::SQLite: break;
    }
    return QString();
}

QStringList TDbDialect::GrantRights(const QString& database, const QString& user, bool wider) const {
    // Each entry is a statement of its own, to be run in order; for SQLite the list stays empty.
    QStringList out;
    switch (kind_) {
        case TDbKind::MsSql: {
            QStringList roles{"db_datareader", "db_datawriter"};
            if (wider) roles << "db_owner" << "db_ddladmin";
            for (const QString& role : roles)
                out << "EXEC sp_addrolemember " + QuoteLiteral(role) + ", " + QuoteLiteral(user);
            break;
        }
        case TDbKind::PostgreSQL: {
            const QString u = QuoteIdent(user);
            // Without USAGE on the schema the table rights below would not let the role reach the
            // tables. ALL TABLES covers those existing at that moment, so the tables should be
            // created first; the default privileges cover later ones, but only those created by
            // the role that runs these statements.
            out << "GRANT USAGE ON SCHEMA public TO " + u
                << "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + u
                << "GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO " + u
                << "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO " + u
                << "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT ON SEQUENCES TO " + u;
            if (wider)
                out << "GRANT ALL PRIVILEGES ON DATABASE " + QuoteIdent(database) + " TO " + u
                    << "GRANT CREATE ON SCHEMA public TO " + u
                    << "GRANT ALL PRIVILEGES ON ALL TABLES IN SCHEMA public TO " + u
                    << "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT ALL ON TABLES TO " + u;
            break;
        }
        case TDbKind::SQLite: break;
    }
    return out;
}
