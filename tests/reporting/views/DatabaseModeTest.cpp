// Database mode: the start-up and the first ticks read the settings of table `cfg`, the day list
// and the day of table `log` through the data link of Tarvex.ini, on a real SQLite file and, when
// one is given, on the PostgreSQL test server; no request goes over HTTP.
#include "common/uDataLink.h"
#include "common/uProtectedSetting.h"
#include "common/udmDbAdoGlob.h"
#include "reporting/reports/uMonFiltr.h"
#include "tests/reporting/data/DbTestSupport.h"
#include "tests/reporting/views/MonitorTestSupport.h"

using montest::MonitorTest;

namespace {

class DatabaseModeTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        DbConNextTry = 0.0;
        udl_ = tmp_.path() + "Tarvex.udl";
    }
    // Rows the collector writes while Lis 1 works and counts, and the workplace's settings row.
    static void collectorRows(TdmDbAdoGlob& db) {
        for (int m = 0; m < 5; ++m) {
            const AnsiString t = "2024-03-15 07:0" + std::to_string(m) + ":59";
            ASSERT_EQ(db.AddToDbCmdLog(t, 3, "31", "Lis 1", "2", "1", ""), "");
            ASSERT_EQ(db.AddToDbCmdLog(t, 3, "60", "Lis 1", "1", "4", ""), "");
        }
        ASSERT_EQ(db.AddToDbCmdLog("2024-03-14 22:00:59", 3, "60", "Lis 1", "1", "9", ""), "");
        ASSERT_EQ(db.AddToDbCmdCfg("2024-03-15 06:00:00", 2, "Lis 1", "<root><ModulToGroup>Lisovna</ModulToGroup></root>"),
                  "");
    }
    void startAndLoad() {
        tarvexIni("[Glob]\nCliMonReadFiDB=1\nCfgNameDB=" + udl_.toStdString() + "\n");
        ASSERT_TRUE(start());
        EXPECT_EQ(lstDayList1.Items, (QStringList{"Log240315.tvkd", "Log240314.tvkd"}));
        mon_->tmr1Timer();
        const int row = LastByName(aTvk_Eval, &TTvk_E_valDayRec::E_TvkName, AnsiString("Lis 1"));
        ASSERT_GE(row, 0) << AlertsFlush().alerts;
        EXPECT_EQ(aTvk_Eval[static_cast<size_t>(row)].E_In1CntSumR, 20.0);
        EXPECT_EQ(aTvk_Eval[static_cast<size_t>(row)].E_In2StatSum, 5);
        EXPECT_EQ(aTvk_RowNdx.size(), 1u);
        EXPECT_EQ(window_.images, (std::vector<int>{0, 5})) << "the database is connected";
        EXPECT_TRUE(window_.eventsSource.startsWith("DefaultDatabase : ")) << window_.eventsSource.toStdString();
        mon_->tmr1Timer();
        EXPECT_FALSE(WebThreadRun.load()) << "no fetch thread in database mode";
        EXPECT_TRUE(GlobSetFetchOK) << "the settings kind is taken over from table cfg";
    }
    QString udl_;
};

TEST_F(DatabaseModeTest, SqliteDay) {
    ASSERT_TRUE(WriteDataLinkFile(udl_, TDataLink{"SQLite", tmp_.path() + "t.db", "", "", ""}));
    {
        const QString saved = CfgNameDB;
        CfgNameDB = udl_;
        TdmDbAdoGlob db;
        ASSERT_EQ(db.CreateTables(), "");
        collectorRows(db);
        db.ReleaseThreadConnection();
        CfgNameDB = saved;
    }
    startAndLoad();
}

TEST_F(DatabaseModeTest, PostgreSqlDayWithThePasswordOfTarvexIni) {
    const auto pg = dbtest::pgSettings();
    if (pg.empty()) GTEST_SKIP() << "VELKARO_TEST_PG is not set";
    TdmDbAdoGlob admin;
    const QString saved = CfgNameDB;
    CfgNameDB = tmp_.path() + "admin.udl";
    dbtest::PgScratchDb scratch(admin, "tarvexdb");
    ASSERT_TRUE(scratch.ok());
    collectorRows(admin);
    admin.ReleaseThreadConnection();
    // Tarvex's own data link to the same database, without a password: it comes from Tarvex.ini.
    TDataLink link;
    ASSERT_TRUE(ReadDataLinkFile(CfgNameDB, link));
    link.Password.clear();
    ASSERT_TRUE(WriteDataLinkFile(udl_, link));
    CfgNameDB = saved;
    QDir().mkpath(cfgDirLo());
    plat::IniFile tarvex(cfgDirLo() + "Tarvex.ini");
    ASSERT_TRUE(WriteProtectedSetting(tarvex, "Glob", "DBPass", pg.at("password")));
    tarvex.WriteString("Glob", "CliMonReadFiDB", "1");
    tarvex.WriteString("Glob", "CfgNameDB", An(udl_));
    ASSERT_TRUE(start());
    EXPECT_EQ(lstDayList1.Items, (QStringList{"Log240315.tvkd", "Log240314.tvkd"}));
    mon_->tmr1Timer();
    EXPECT_GE(LastByName(aTvk_Eval, &TTvk_E_valDayRec::E_TvkName, AnsiString("Lis 1")), 0) << AlertsFlush().alerts;
}

}  // namespace
