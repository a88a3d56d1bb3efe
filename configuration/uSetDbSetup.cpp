#include "configuration/uSetDbSetup.h"

#include "common/uAnsiCompat.h"
#include "common/uDataLink.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

const QString kNl = "\r\n";

// The steps with the password as the SQL text given.
std::vector<TDbCreateStep> steps(const TDbCreateParams& p, const QString& passwordSql) {
    const TDbDialect& d = TDbDialect::Of(p.Kind);
    const bool pg = p.Kind == TDbKind::PostgreSQL;
    const bool file = p.Kind == TDbKind::SQLite;  // the data link's file is the database
    std::vector<TDbCreateStep> s(6);
    for (int i = 0; i < 6; ++i) s[static_cast<size_t>(i)].No = i + 1;
    if (!file) {
        s[0].Sql << d.CreateDatabase(p.Database);
        s[1].Sql << d.CreateLogin(p.User, passwordSql, p.Database);
        s[2].Sql << d.CreateUser(p.Database, p.User);
        const QStringList rights = d.GrantRights(p.Database, p.User, p.WiderRights);
        // On SQL Server the calls are one batch, each line ended.
        if (p.Kind == TDbKind::MsSql)
            s[3].Sql << rights.join(kNl) + kNl;
        else
            s[3].Sql << rights;
    }
    // SQL Server names the database in the table; elsewhere the connection chooses it.
    const QString inDb = p.Kind == TDbKind::MsSql ? p.Database : QString();
    s[4].Sql << d.CreateTable(DbTableLog(), inDb);
    s[5].Sql << d.CreateTable(DbTableCfg(), inDb);
    s[0].ErrText = u8("Chyba při vytvoření databáze");
    s[1].ErrText = u8("Chyba při vytvoření uživatele");
    s[2].ErrText = u8("Chyba při přiřazení uživatele k databázi");
    s[3].ErrText = u8("Chyba při nastavení oprávnění užiatele");
    s[4].ErrText = u8("Chyba při vytvoření tabulky logů");
    s[4].OkText = u8("Tabulka logů vytvořena");
    s[5].ErrText = u8("Chyba při vytvoření tabulky konfigurací");
    s[5].OkText = u8("Tabulka konfigurací vytvořena");
    s[5].Label = 2;
    if (pg)
        for (size_t i = 3; i < 6; ++i) s[i].OnNewDatabase = true;
    return s;
}

TDbCreateStep workReports(const TDbCreateParams& p) {
    TDbCreateStep s;
    s.No = 1;
    s.Sql << TDbDialect::Of(p.Kind).CreateTable(DbTableWorkReports(), p.Kind == TDbKind::MsSql ? p.Database : QString());
    s.OnNewDatabase = p.Kind == TDbKind::PostgreSQL;
    s.ErrText = u8("Chyba při vytvoření tabulky záznamů o práci");
    s.OkText = u8("Tabulka záznamů o práci vytvořena");
    return s;
}

// The script text of steps in the server's form.
QByteArray scriptOf(const TDbCreateParams& p, const std::vector<TDbCreateStep>& list) {
    QString t;
    bool connected = false;
    for (const TDbCreateStep& s : list) {
        if (s.Sql.isEmpty()) continue;
        if (p.Kind == TDbKind::MsSql) {
            // A batch that ends with its own line end (the calls, the tables) gets "GO" straight.
            const QString batch = s.Sql.join(kNl);
            t += batch + (batch.endsWith(kNl) ? QString() : kNl) + "GO" + kNl;
        } else {
            if (s.OnNewDatabase && !connected) {
                t += "\\connect " + TDbDialect::Of(p.Kind).QuoteIdent(p.Database) + kNl;
                connected = true;
            }
            for (const QString& sql : s.Sql) t += sql + ";" + kNl;
        }
    }
    return QByteArray::fromStdString(An(t));
}

// The head of the SQL Server script: how to pass the password, and a guard that stops the script
// outside SQLCMD mode, where $(DBPass) would not be replaced and the login would get the
// placeholder itself as its password. There the first batch fails on ":setvar", the variable
// stays unreplaced, and NOEXEC keeps every later batch from running.
QString sqlCmdGuard() {
    const QStringList lines = {
        u8("-- Vytvoří databázi, přihlašovací účet, uživatele databáze a tabulky log a cfg."),
        u8("-- Heslo účtu se předává proměnnou DBPass režimu SQLCMD (apostrof v hesle zdvojte), například:"),
        u8("--   sqlcmd -S server -E -i SQLQueryCREATE.sql -v DBPass=\"heslo\""),
        u8("-- V SQL Server Management Studio zapněte Dotaz > Režim SQLCMD a na začátek skriptu napište"),
        u8("--   :setvar DBPass \"heslo\""),
        u8("-- Mimo režim SQLCMD skript skončí chybou a nic nevytvoří."),
        ":setvar RezimSqlCmd \"ano\"",
        "GO",
        "IF N'$(RezimSqlCmd)' <> N'ano'",
        "BEGIN",
        u8("\tRAISERROR(N'Skript spusťte v režimu SQLCMD s proměnnou DBPass (sqlcmd -v DBPass=\"heslo\").', 16, 1)"),
        "\tSET NOEXEC ON",
        "END",
        "GO",
    };
    return lines.join(kNl) + kNl;
}

// A blank reason is the hold-off after a failed connection.
QString errorOf(const QString& reason) {
    return reason.trimmed().isEmpty() ? u8("Nepodařilo se připojit k databázi") : reason.trimmed();
}

// Runs the steps; `first` is connected already (or failed to).
void runSteps(TdmDbAdoGlob& db, const TDbCreateParams& p, const std::vector<TDbCreateStep>& list,
              std::vector<TDbStatus>& out) {
    std::unique_ptr<TdmDbAdoGlob> onNew;
    for (const TDbCreateStep& s : list) {
        if (s.Sql.isEmpty()) {
            if (!s.OkText.isEmpty()) out.push_back({s.Label, s.OkText, TDbStatus::Color::Green});
            continue;
        }
        TdmDbAdoGlob* target = &db;
        if (s.OnNewDatabase) {
            if (!onNew) {
                onNew = std::make_unique<TdmDbAdoGlob>();
                onNew->PassIniFile = db.PassIniFile;
                onNew->CatalogOverride = p.Database;
            }
            target = onNew.get();
        }
        QString err;
        for (const QString& sql : s.Sql) {
            err = target->ExecSql(sql);
            if (!err.isEmpty()) break;
        }
        if (err.isEmpty()) {
            if (!s.OkText.isEmpty()) out.push_back({s.Label, s.OkText, TDbStatus::Color::Green});
            continue;
        }
        out.push_back({s.Label, s.ErrText, TDbStatus::Color::Red});
        out.push_back({0, errorOf(err), TDbStatus::Color::Red});
        // ExecSql dropped the connection: the next step connects again.
        target->ConnectedDB = false;
    }
    if (onNew) onNew->ReleaseThreadConnection();
}

std::vector<TDbStatus> run(TdmDbAdoGlob& db, TDbCreateParams p, const QString& startText, bool tables) {
    std::vector<TDbStatus> out;
    out.push_back({1, startText, TDbStatus::Color::Black});
    out.push_back({2, QString(), TDbStatus::Color::Black});
    const QString err = db.ConnectToDB();
    TDbKind kind = DataLinkKind(CfgNameDB);
    if (err.isEmpty()) {
        db.ConnectedKind(kind);
        out.push_back({1, u8("Připojen k databázi"), TDbStatus::Color::Green});
    } else {
        out.push_back({1, errorOf(err), TDbStatus::Color::Red});
    }
    p.Kind = kind;
    if (tables)
        runSteps(db, p, DbCreateSteps(p), out);
    else
        runSteps(db, p, {DbWorkReportsStep(p)}, out);
    return out;
}

}  // namespace

QString DbPasswordPlaceholder(TDbKind kind) {
    return kind == TDbKind::PostgreSQL ? QString(":'DBPass'") : QString("N'$(DBPass)'");
}

std::vector<TDbCreateStep> DbCreateSteps(const TDbCreateParams& p) {
    return steps(p, TDbDialect::Of(p.Kind).QuoteLiteral(p.Password));
}

TDbCreateStep DbWorkReportsStep(const TDbCreateParams& p) { return workReports(p); }

QByteArray DbCreateScript(const TDbCreateParams& p) {
    QByteArray script = scriptOf(p, steps(p, DbPasswordPlaceholder(p.Kind)));
    if (p.Kind == TDbKind::MsSql) script.prepend(QByteArray::fromStdString(An(sqlCmdGuard())));
    return script;
}

QByteArray DbWorkReportsScript(const TDbCreateParams& p) { return scriptOf(p, {workReports(p)}); }

TDbKind DataLinkKind(const QString& udlPath) {
    TDataLink link;
    TDbConnParams c;
    if (ReadDataLinkFile(udlPath, link) && DataLinkToConnParams(link, QString(), QString(), c)) return c.Kind;
    return TDbKind::MsSql;
}

std::vector<TDbStatus> RunDbCreate(TdmDbAdoGlob& db, TDbCreateParams p) {
    return run(db, std::move(p), u8("Vytváří se nová databáze"), true);
}

std::vector<TDbStatus> RunDbWorkReports(TdmDbAdoGlob& db, TDbCreateParams p) {
    return run(db, std::move(p), u8("Vytváří se nová tabulka ") + "\"" + DbTableWorkReports().Name + "\"", false);
}
