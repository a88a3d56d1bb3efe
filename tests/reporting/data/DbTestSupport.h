#pragma once
// The reporting data's database tests: a SQLite file, or a scratch database on the PostgreSQL
// server that scripts/test.sh starts (VELKARO_TEST_PG="host=... port=... user=... password=...
// dbname=..."), each reached through a data-link file as the program reaches its database.
#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <map>
#include <unistd.h>

namespace dbtest {

inline std::map<QString, QString> pgSettings() {
    std::map<QString, QString> m;
    for (const QString& part : qEnvironmentVariable("VELKARO_TEST_PG").split(' ', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        if (eq > 0) m[part.left(eq)] = part.mid(eq + 1);
    }
    return m;
}

// Writes CfgNameDB for a SQLite file and creates the tables.
inline bool useSqlite(TdmDbAdoGlob& module, const QString& file) {
    return testsupport::writeBytes(CfgNameDB, "[oledb]\r\nProvider=SQLite;Data Source=" + An(file) + "\r\n") &&
           module.CreateTables().isEmpty();
}

// A database of its own on the test server for the lifetime of the object; CfgNameDB and the
// password in Kordel.ini point the module at it. ok() false when no server is given.
class PgScratchDb {
public:
    PgScratchDb(TdmDbAdoGlob& module, const char* tag) : module_(module), s_(pgSettings()) {
        if (s_.empty()) return;
        db_ = QString("velkaro_%1%2").arg(tag).arg(::getpid());
        admin_ = QString("admin-") + tag;
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", admin_);
            admin.setHostName(s_["host"]);
            admin.setPort(s_["port"].toInt());
            admin.setUserName(s_["user"]);
            admin.setPassword(s_["password"]);
            admin.setDatabaseName(s_["dbname"]);
            if (!admin.open()) return;
            QSqlQuery q(admin);
            q.exec("DROP DATABASE IF EXISTS " + db_);
            if (!q.exec("CREATE DATABASE " + db_)) return;
        }
        QDir().mkpath(CfgGlobDirX);
        plat::IniFile(CfgGlobDirX + "Kordel.ini").WriteString("Glob", "DBPass", An(s_["password"]));
        ok_ = testsupport::writeBytes(CfgNameDB, "[oledb]\r\nProvider=PostgreSQL;User ID=" + An(s_["user"]) +
                                                     ";Initial Catalog=" + An(db_) + ";Data Source=" +
                                                     An(s_["host"] + ":" + s_["port"]) + "\r\n") &&
              module_.CreateTables().isEmpty();
    }
    ~PgScratchDb() {
        if (admin_.isEmpty()) return;
        module_.ReleaseThreadConnection();
        {
            QSqlQuery q(QSqlDatabase::database(admin_));
            q.exec("DROP DATABASE IF EXISTS " + db_ + " WITH (FORCE)");
        }
        QSqlDatabase::removeDatabase(admin_);
    }
    bool given() const { return !s_.empty(); }
    bool ok() const { return ok_; }

private:
    TdmDbAdoGlob& module_;
    std::map<QString, QString> s_;
    QString db_, admin_;
    bool ok_ = false;
};

}  // namespace dbtest
