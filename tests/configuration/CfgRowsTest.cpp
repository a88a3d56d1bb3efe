// The rows of table `cfg` that a save appends: the document of each row type, and the rows in
// real SQLite and PostgreSQL databases (the SQL Server statement by its text), with a row the
// database refuses and a database that cannot be reached.
#include "common/uDataLink.h"
#include "common/uDbSchema.h"
#include "common/udmDbAdoGlob.h"
#include "configuration/uSetSave.h"
#include "tests/configuration/SetTestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <map>

using settest::pgSettings;
using settest::SetTest;
using testsupport::cp;

namespace {

std::vector<TCfgRow> rowsOf(TSetModel& m) {
    std::vector<TIniOp> ops;
    std::vector<TCfgRow> rows;
    BuildKordelWrites(m, m.D, "/cfg/", true, ops, &rows);
    return rows;
}

const TCfgRow* rowNamed(const std::vector<TCfgRow>& rows, int type, const std::string& name) {
    for (const auto& r : rows)
        if (r.Type == type && r.Name == name) return &r;
    return nullptr;
}

}  // namespace

TEST(CfgRowDocuments, EachTypeInTheKeyOrderOfItsSections) {
    TSetModel m;
    TSetNode<TvstActivityRec> act;
    act.Checked = true;
    act.R.Name = cp("Seřízení");
    act.R.EndTOut = 10;
    m.D.Activity.push_back(act);
    TSetNode<TvstTVKonRec> unit;
    unit.R.TvkName = "Lis 1";
    unit.R.AlarmStr = "Tlak < 5 & teplota > 80";
    unit.R.Groups = {{true, "Lisovna"}, {false, cp("Montáž")}};
    unit.R.NotePreSet = {"Porucha", cp("Čeká")};
    unit.R.In1multi = 1.5;
    m.D.Units.push_back(unit);
    TSetNode<TvstClientsRec> term;
    term.R.Name = "Panel";
    term.R.Mode = "panel";
    term.R.Title = "Stroj,,Kusy";
    term.R.TVkOn = {{true, "Lis 1", 85}, {false, "Lis 2", 90}};
    m.D.Clients.push_back(term);
    m.D.Glob.DBUser = "sa_Tarvex";
    m.D.Glob.DBName = "Tarvex";
    m.D.Glob.CfgNameDB = "/cfg/Tarvex.udl";

    const auto rows = rowsOf(m);
    const TCfgRow* a = rowNamed(rows, 3, cp("Seřízení"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Xml,
              "<root><SwitchActivity>1</SwitchActivity><Group></Group><BeginCode></BeginCode><EndCode></EndCode>"
              "<AutoEnd>0</AutoEnd><EndTOut>10</EndTOut><BegTOut>0</BegTOut><ActTypCre>0</ActTypCre>"
              "<ActTypSrv>0</ActTypSrv><ActEvalSw>0</ActEvalSw><MinOrCycl>0</MinOrCycl><SpeedChe>0</SpeedChe>"
              "<SpeedReq>0</SpeedReq><SpeedInt>0</SpeedInt><ActRedPerc>0</ActRedPerc><Act100perc>0</Act100perc>"
              "<ActMaxLen>0</ActMaxLen><ActInsLen>0</ActInsLen><ActInsSw>0</ActInsSw><ActInsPerc>0</ActInsPerc></root>");

    // Texts are escaped, groups and presets nested; preset elements cannot be bare numbers.
    const TCfgRow* u = rowNamed(rows, 2, "Lis 1");
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(u->FirstUnit);
    EXPECT_NE(u->Xml.find(cp("<ModulToGroup></ModulToGroup><Group><On0>Lisovna</On0><Off1>Montáž</Off1></Group><ConMode>")),
              std::string::npos);
    EXPECT_NE(u->Xml.find("<AlarmStr>Tlak &lt; 5 &amp; teplota &gt; 80</AlarmStr>"), std::string::npos);
    EXPECT_NE(u->Xml.find("<In1multi>1,5</In1multi>"), std::string::npos);
    EXPECT_TRUE(u->Xml.ends_with(cp("<NotePreSet><N0>Porucha</N0><N1>Čeká</N1></NotePreSet></root>"))) << u->Xml;

    const TCfgRow* t = rowNamed(rows, 6, "Panel");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Xml,
              "<root><type user=\"Daxo\" device=\"TV\" mode=\"panel\" ver=\"1\" /><workplaces><title>Stroj</title>"
              "<title>Kusy</title><workplace wname=\"Lis 1\" eff=\"85\" /></workplaces></root>");

    // The whole-operation row carries no database account.
    const TCfgRow* g = rowNamed(rows, 1, "root");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Xml.find("DBUser"), std::string::npos);
    EXPECT_EQ(g->Xml.find("DBName"), std::string::npos);
    EXPECT_EQ(g->Xml.find("DBPass"), std::string::npos);
    EXPECT_NE(g->Xml.find("<WorkRepToDB>0</WorkRepToDB><CfgNameDB>/cfg/Tarvex.udl</CfgNameDB>"), std::string::npos);
    EXPECT_TRUE(g->Xml.starts_with("<root><NoteColorStat>50</NoteColorStat><Shift1From>0</Shift1From>"));
}

TEST(CfgRowDocuments, SqlServerStatementConvertsTheDateTextOnTheServer) {
    EXPECT_EQ(TDbDialect::Of(TDbKind::MsSql).Insert(DbTableCfg(), {"datetime", "type", "name", "xmlmix"}),
              "INSERT INTO [cfg] ([datetime], [type], [name], [xmlmix]) VALUES (CONVERT(datetime, ?, 121), ?, ?, ?)");
}

namespace {

class CfgRowsDbTest : public SetTest {
protected:
    void startDemoWithDatabase(const TDataLink& link, const QString& password = QString()) {
        writeKordel(settest::demoKordelIni(cfg()));
        ASSERT_TRUE(WriteDataLinkFile(cfg() + "Tarvex.udl", link));
        ASSERT_TRUE(start());
        m.D.Glob.DBPass.Text = password;
        SetApplyGlobals(m);
    }
    TSetSaveResult saveAll() {
        m.PrepareSaveAll();
        return SaveAllSettings(m, &db);
    }
    // type -> names of the stored rows, in id order.
    std::map<int, QStringList> stored(QSqlDatabase c) {
        std::map<int, QStringList> out;
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec("SELECT \"type\", \"name\", \"xmlmix\" FROM \"cfg\" ORDER BY \"id\""))
            << q.lastError().text().toStdString();
        while (q.next()) out[q.value(0).toInt()] << q.value(1).toString();
        return out;
    }
    void TearDown() override {
        db.ReleaseThreadConnection();
        DbConNextTry = 0.0;  // a failed open holds every connection back for a second
        SetTest::TearDown();
    }
    TdmDbAdoGlob db;
};

}  // namespace

TEST_F(CfgRowsDbTest, SQLiteGetsARowPerEntityAtEverySave) {
    startDemoWithDatabase({"SQLite", cfg() + "Tarvex.db", "", "", ""});
    ASSERT_EQ(db.CreateTables(), "");
    ASSERT_TRUE(saveAll().Completed);
    ASSERT_TRUE(saveAll().Completed);
    QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "cfg-check");
    c.setDatabaseName(cfg() + "Tarvex.db");
    ASSERT_TRUE(c.open());
    auto rows = stored(c);
    const QStringList units{"Lis 1", QString::fromUtf8("Terminál 1"), "Lis 2", "Analog 1"};
    EXPECT_EQ(rows[2], units + units);
    EXPECT_EQ(rows[3].size(), 6);
    EXPECT_EQ(rows[1], (QStringList{"root", "root"}));
    c.close();
    c = QSqlDatabase();
    QSqlDatabase::removeDatabase("cfg-check");
}

TEST_F(CfgRowsDbTest, AnUnreachableDatabaseIsReportedOnceAndTheFilesAreStillWritten) {
    startDemoWithDatabase({"SQLite", tmp.path() + "no/such/folder/Tarvex.db", "", "", ""});
    const TSetSaveResult r = saveAll();
    EXPECT_TRUE(r.Completed);
    int connectionBoxes = 0;
    for (const auto& a : prompt.asked) connectionBoxes += a.text.contains(QString::fromUtf8("k databázi")) ? 1 : 0;
    EXPECT_EQ(connectionBoxes, 1) << prompt.texts().toStdString();
    EXPECT_NE(kordel().find("[ModulNameCfg - Lis 1]"), std::string::npos);
}

namespace {

QSqlDatabase pgConnect(const QString& name, const QString& database) {
    auto s = pgSettings();
    QSqlDatabase c = QSqlDatabase::contains(name) ? QSqlDatabase::database(name) : QSqlDatabase::addDatabase("QPSQL", name);
    c.setHostName(s["host"]);
    c.setPort(s["port"].toInt());
    c.setUserName(s["user"]);
    c.setPassword(s["password"]);
    c.setDatabaseName(database);
    if (!c.isOpen()) {
        EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
    }
    return c;
}

}  // namespace

// A row the server refuses (a name longer than its column) is reported; the other rows go in,
// and texts with '&' and '<' are well-formed XML that the server's xml column accepts.
TEST_F(CfgRowsDbTest, PostgreSQLKeepsCopyingAfterARefusedRow) {
    auto s = pgSettings();
    if (s.empty()) GTEST_SKIP() << "VELKARO_TEST_PG is not set (scripts/test.sh starts a server)";
    const QString database = QString("velkaro_k%1").arg(::getpid());
    {
        QSqlQuery q(pgConnect("pg-admin-k", s["dbname"]));
        q.exec("DROP DATABASE IF EXISTS " + database);
        ASSERT_TRUE(q.exec("CREATE DATABASE " + database)) << q.lastError().text().toStdString();
    }
    {
        QSqlQuery q(pgConnect("pg-check-k", database));
        for (const TDbTable* t : DbTables())
            ASSERT_TRUE(q.exec(TDbDialect::Of(TDbKind::PostgreSQL).CreateTable(*t))) << q.lastError().text().toStdString();
    }
    // The password reaches the database module through Kordel.ini, written before the rows.
    startDemoWithDatabase({"PostgreSQL", s["host"] + ":" + s["port"], database, s["user"], ""}, s["password"]);
    m.D.Glob.DBUser = An(s["user"]);
    const std::string longName(60, 'L');
    m.D.Units[1].R.TvkName = longName;
    m.D.Units[2].R.AlarmStr = "Tlak < 5 & teplota > 80";
    m.MarkSettingsChanged(2);
    const TSetSaveResult r = saveAll();
    ASSERT_TRUE(r.Completed);
    ASSERT_EQ(r.RowErrors.size(), 1) << prompt.texts().toStdString();
    EXPECT_TRUE(r.RowErrors[0].startsWith(QString::fromStdString(longName)));
    EXPECT_TRUE(prompt.texts().contains(QString::fromUtf8("Do tabulky cfg se nepodařilo zapsat")));
    {
        QSqlDatabase c = pgConnect("pg-check-k", database);
        auto rows = stored(c);
        EXPECT_EQ(rows[2], (QStringList{"Lis 1", "Lis 2", "Analog 1"}));
        EXPECT_EQ(rows[3].size(), 3);
        EXPECT_EQ(rows[1], QStringList{"root"});
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec("SELECT xpath('/root/AlarmStr/text()', xmlmix)::text FROM cfg WHERE name = 'Lis 2'"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "{\"Tlak &lt; 5 &amp; teplota &gt; 80\"}");
        c.close();
    }
    db.ReleaseThreadConnection();
    QSqlDatabase::removeDatabase("pg-check-k");
    QSqlQuery q(pgConnect("pg-admin-k", s["dbname"]));
    q.exec("DROP DATABASE IF EXISTS " + database);
}
