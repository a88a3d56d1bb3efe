// Tarvex on a running collector: QuillonServer collects from the device simulator, the main
// window (offscreen, with nothing set but the collector's address in TarvoToCore.ini) mirrors
// its day file and loads today; the grid model's counts and worked minutes of each workplace and
// hour are what the simulator sent; a note written in the hour detail goes back to the collector,
// into its day file and, with note rows on, into table `log` of its database (SQLite, and
// PostgreSQL when the test server is given). Real time throughout (the collector runs on it): a
// minute and a half or so, bounded by a hang guard.
#include "VarnelSim.h"
#include "common/uAnsiCompat.h"
#include "common/uLogFiles.h"
#include "platform/SpecialDirs.h"
#include "reporting/app/ufAlarm.h"
#include "reporting/app/ufDetailWindows.h"
#include "reporting/app/ufHodFok.h"
#include "reporting/app/ufMainGrids.h"
#include "reporting/data/uWebThread.h"
#include "reporting/views/uMainGrids.h"
#include "tests/reporting/app/AppTestSupport.h"
#include "tests/reporting/data/DbTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Ports.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTime>

#include <QSqlQuery>

#include <map>
#include <optional>
#include <thread>
#include <unistd.h>

using apptest::MainWindowTest;
using testsupport::iniBytes;

namespace {

QString collectorExe() { return QString(VELKARO_BINARY_DIR) + "/collector/console/QuillonServer"; }

class CollectorEndToEndTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        plat::setClock(nullptr);  // the collector runs on the real clock, and so does Tarvex here
        YYMMDDNow.clear();
    }
    void TearDown() override {
        WebThreadTerminate.store(true);
        while (WebThreadRun.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        collector_.terminate();
        if (!collector_.waitFinished(20000)) collector_.kill();
        sim_.stop();
        MainWindowTest::TearDown();
    }
    // Two presses on addresses of this test's own, ports chosen by the system.
    void startSimulator() {
        for (int i = 0; i < 2; ++i) {
            varnelsim::DeviceConfig d;
            d.host = "127.0.0." + std::to_string(150 + 50 * i + ::getpid() % 50);
            d.port = 0;
            d.kind = varnelsim::DeviceKind::Pivex;
            d.kindName = "pivex";
            d.serial = static_cast<uint16_t>(400 + i);
            std::string err;
            ASSERT_GE(sim_.addDevice(d, &err), 0) << err;
        }
        std::string err;
        ASSERT_TRUE(sim_.start(&err)) << err;
        sim_.setInput(0, 2, true);  // Lis 1 works the whole time, Lis 2 stands
    }
    // share: the collector also keeps a backup of its day files with Kordel.ini and its index in
    // a shared folder; glob: more lines of its [Glob].
    void startCollector(bool share = false, const std::string& glob = {}) {
        const QString cfg = tmp_.path() + "collector/Velkaro/Tarvex/";
        QDir().mkpath(cfg + "Data");
        QDir().mkpath(tmp_.path() + "run");
        http_ = testsupport::freeFixedPort();
        ASSERT_TRUE(testsupport::writeBytes(cfg + "Ambrel.ini",
                                            iniBytes("[Folders]\nLogDirModeStr=Common\nCoreDirSel=" +
                                                     cfg.toStdString() + "\nCoreDirOwn=" + cfg.toStdString() + "\n")));
        std::string kordel = "[Glob]\nRunMonAuto=1\nIpOrMac=1\nHttpPort=" + std::to_string(http_) +
                             "\nInspPort=" + std::to_string(testsupport::freeFixedPort()) +
                             "\nDataToDB=0\n" + glob;
        if (share)
            kordel += "ShareDataSw=1\nBakDataSw=1\nBakDataDir=" + shareDir().toStdString() + "\n";
        kordel += "[ModuleNameList]\nA0=Lis 1\nA1=Lis 2\n";
        for (int i = 0; i < 2; ++i)
            kordel += "[ModulNameCfg - Lis " + std::to_string(i + 1) + "]\nSwitchActivity=1\nIPAdr=" + sim_.host(i) +
                      "\nEthPort=" + std::to_string(sim_.port(i)) + "\n";
        ASSERT_TRUE(testsupport::writeBytes(cfg + "Kordel.ini", iniBytes(kordel)));
        collector_.setEnv(plat::kEnvCommonAppData, tmp_.path() + "collector");
        collector_.setEnv(plat::kEnvLocalAppData, tmp_.path() + "collector-local");
        collector_.setEnv(plat::kEnvRuntimeDir, tmp_.path() + "run");
        ASSERT_TRUE(collector_.start(collectorExe(), {}, QFileInfo(collectorExe()).absolutePath(),
                                     testsupport::ChildProcess::Output::Discard));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {  // a hang guard: the server answers once it listens
            if (InetGetUrl(address() + "data.xml?name=logxxxxxx.tvkd&size=-1&probe=" + QString::number(t.elapsed()))
                    .find("<dir") != std::string::npos)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        FAIL() << "the collector does not answer";
    }
    QString address() const { return QString("http://127.0.0.1:%1/").arg(http_); }
    QString shareDir() const { return tmp_.path() + "share/"; }

    // Pieces sent now on input 1 of a press, counted for the hour they were sent in. Not in the
    // last seconds of an hour, whose minute record could fall into the next.
    void send(int dev, int pieces) {
        while (QTime::currentTime().minute() == 59 && QTime::currentTime().second() >= 45)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sent_[dev][QTime::currentTime().hour()] += pieces;
        sim_.addCount(dev, 1, static_cast<uint32_t>(pieces));
    }
    // The grid row of a workplace; -1 while it is not shown.
    int rowOf(const QString& name) {
        TMainGridModel* m = win_->HourGrid()->GridModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->headerData(r, Qt::Vertical, Qt::DisplayRole).toString() == name) return r;
        return -1;
    }
    double countAt(int row, int hour) {
        TMainGridModel* m = win_->HourGrid()->GridModel();
        const double c = m->data(m->index(row, hour - FtrHourOfs), TMainGridModel::CountRole).toDouble();
        return c < 0 ? 0 : c;
    }
    // Every piece sent is shown in its hour.
    bool allShown() {
        for (const auto& [dev, hours] : sent_) {
            const int r = rowOf(QString("Lis %1").arg(dev + 1));
            if (r < 0) return false;
            for (const auto& [hour, pieces] : hours)
                if (countAt(r, hour) != pieces) return false;
        }
        return true;
    }
    // No fetch kind is wanted or under way.
    static bool fetchIdle() {
        for (const auto& k : AnyFeState)
            if (k.load() != feIdle) return false;
        return true;
    }
    // The collector's day file has grown past the mirror's copy.
    bool collectorAhead() const {
        const QString day = TodayDayLogName();
        return GetFiSize(tmp_.path() + "collector/Velkaro/Tarvex/Data/" + day) > GetFiSize(LogDataDir + day);
    }
    // Ticks as the 400 ms timer would, until done holds (a hang guard bounds it). The fetch is
    // re-armed as soon as the collector has moved new records, instead of once a minute, when
    // the settings are taken over and nothing else is fetched.
    bool runUntil(const std::function<bool()>& done, int guardMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < guardMs) {
            if (GlobSetFetchOK && fetchIdle() && collectorAhead()) FetchReArmTime = 0;
            tick();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The collector collects, Tarvex (nothing set but the collector's address, and the shared
    // folder when asked) follows it until the pieces sent are in the grid.
    void followTheCollector(bool share) {
        if (!QFileInfo(collectorExe()).isExecutable()) GTEST_SKIP() << "QuillonServer is not built";
        startSimulator();
        startCollector(share);
        ASSERT_TRUE(sim_.waitConnected(0, true, 30000));
        ASSERT_TRUE(sim_.waitConnected(1, true, 30000));

        testsupport::writeBytes(env_.ExeDir + "TarvoToCore.ini", "[Glob]\r\nHttpGet=" + address().toStdString() + "\r\n");
        if (share)
            tarvexIni("[Glob]\nCliMonReadShare=1\nShareDataDir=" + shareDir().toStdString() + "\n");
        QDir().mkpath(cfgDirLo());
        ASSERT_TRUE(open());
        EXPECT_EQ(CmdLiToCore, address());
        // Over HTTP the list of day files names today's; the shared folder's index, written when
        // the collector started, does not: on-line, following the day, Tarvex selects today's
        // file as soon as it is here.
        if (share) click("btnDnes");
        // Once both presses are in the grid the collector has read their counters before: pieces
        // sent from then on are counted, not taken for the counter's start.
        ASSERT_TRUE(runUntil([&] { return rowOf("Lis 1") >= 0 && rowOf("Lis 2") >= 0; }, 180000))
            << "the collector's day did not reach the grid";
        send(0, 7);
        send(1, 3);
        send(0, 5);
        const bool shown = runUntil([&] { return allShown(); }, 240000);
        testsupport::SaveShot(*win_, share ? "tarvex-main-live-share" : "tarvex-main-live");
        ASSERT_TRUE(shown) << "the counts sent did not reach the grid";
        EXPECT_EQ(lstDayList1.Selected(), TodayDayLogName());
        EXPECT_TRUE(GlobSetFetchOK) << "the collector's Kordel.ini was taken over";
        EXPECT_TRUE(QFile::exists(cfgDirLo() + "LocalSet/Kordel.ini"));
        expectWorkedMinutes();
        const std::string alerts = AlertsFlush().alerts;
        EXPECT_EQ(alerts.find("!!!"), std::string::npos) << alerts;
    }
    // Lis 1 worked in every minute the collector logged, Lis 2 in none.
    void expectWorkedMinutes() {
        TMainGridModel* m = win_->HourGrid()->GridModel();
        const int lis1 = rowOf("Lis 1"), lis2 = rowOf("Lis 2");
        bool anyWorked = false;
        for (int c = 0; c < m->columnCount(); ++c) {
            const int h = c + FtrHourOfs;
            const int worked1 = m->data(m->index(lis1, c), TMainGridModel::WorkedMinutesRole).toInt();
            const int worked2 = m->data(m->index(lis2, c), TMainGridModel::WorkedMinutesRole).toInt();
            int logged = 0;
            const int k = LastByName(aTvk_Hod[h], &TTvk_H_ourSumRec::H_TvkName, AnsiString("Lis 1"));
            if (k >= 0)
                for (uint8_t on : aTvk_Hod[h][static_cast<size_t>(k)].H_InXConOk) logged += on ? 1 : 0;
            EXPECT_EQ(std::max(worked1, 0), logged) << "hour " << h;
            EXPECT_LE(worked2, 0) << "hour " << h;
            anyWorked = anyWorked || worked1 > 0;
        }
        EXPECT_TRUE(anyWorked);
    }

    varnelsim::Simulator sim_;
    testsupport::ChildProcess collector_;
    int http_ = 0;
    std::map<int, std::map<int, int>> sent_;  // device -> hour -> pieces
};

// Then a note written in the hour detail of this hour goes back to the collector, which files
// it in its day file.
TEST_F(CollectorEndToEndTest, TheGridsShowWhatTheSimulatorSentAndANoteGoesBack) {
    followTheCollector(false);
    if (HasFatalFailure() || IsSkipped()) return;
    HodFokShow(QTime::currentTime().hour() - FtrHourOfs + 1, rowOf("Lis 1") + 1);
    TfHodFok& d = win_->Details().HodFok();
    ASSERT_TRUE(d.isVisible());
    auto* state = d.findChild<QLabel*>("lblNoteStt");
    d.findChild<QComboBox*>("cbbNote")->setEditText(QString::fromUtf8("Výměna nože"));
    d.findChild<QPushButton*>("btn4")->click();
    EXPECT_EQ(state->text(), QString::fromUtf8("odesílá se"));
    const QString answered = QString::fromUtf8("Poznámka úspěšně odeslána");
    ASSERT_TRUE(runUntil([&] { return state->text() == answered; }, 60000)) << state->text().toStdString();
    testsupport::SaveShot(d, "tarvex-hour-detail-note-sent");
    const QString collectorDay = tmp_.path() + "collector/Velkaro/Tarvex/Data/" + TodayDayLogName();
    const QByteArray note = QByteArray::fromStdString(AnU8("Výměna nože"));
    EXPECT_TRUE(runUntil(
        [&] {
            QFile f(collectorDay);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains(note);
        },
        60000))
        << "the note is in the collector's day file";
}

TEST_F(CollectorEndToEndTest, FromTheSharedFolderTheGridsShowWhatTheSimulatorSent) { followTheCollector(true); }

// An alarm counted on input 3 of a press opens the press's alarm window once the fetch brings
// the collector's record of that minute.
TEST_F(CollectorEndToEndTest, AnAlarmOnInput3OfAPressOpensItsWindow) {
    followTheCollector(false);
    if (HasFatalFailure() || IsSkipped()) return;
    sim_.addCount(0, 3, 2);
    int alarm = -1;
    const bool shown = runUntil(
        [&] {
            const int i = LastByName(aTvk_Alr, &TTvk_A_larmRec::A_TvkName, AnsiString("Lis 1"));
            alarm = i >= 0 && AlarmFormState(i).Visible ? i : -1;
            return alarm >= 0;
        },
        240000);
    ASSERT_TRUE(shown) << "no alarm window for Lis 1";
    TfAlarm* f = win_->Alarms().Form(alarm);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->findChild<QLabel*>("lbl4")->text(), "Lis 1");
    EXPECT_TRUE(f->findChild<QLabel*>("lbl5")->text().startsWith(QDate::currentDate().toString("d.M.yyyy ")));
}

// With note rows on, the collector files a note it is sent in table `log` of its database too.
class CollectorNoteRowTest : public CollectorEndToEndTest, public testing::WithParamInterface<const char*> {
protected:
    struct TNoteRow {
        QString name, value, xml;
        QDateTime at;
    };
    // The note rows of the collector's database; false when there is none yet.
    bool noteRows(TdmDbAdoGlob& db, const QString& udl, std::vector<TNoteRow>& rows) {
        rows.clear();
        const QString saved = CfgNameDB;
        CfgNameDB = udl;
        QString err = db.ConnectToDB();
        if (err.isEmpty())
            err = db.SelectRows("SELECT name, value, xmlmix, datetime FROM log WHERE input = ?", {"N"},
                                [&](QSqlQuery& q) {
                                    rows.push_back({q.value(0).toString(), q.value(1).toString(),
                                                    q.value(2).toString(), q.value(3).toDateTime()});
                                });
        db.ReleaseThreadConnection();
        CfgNameDB = saved;
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return !rows.empty();
    }
};

TEST_P(CollectorNoteRowTest, ANoteFromTheHourDetailIsALogRowOfTheCollector) {
    if (!QFileInfo(collectorExe()).isExecutable()) GTEST_SKIP() << "QuillonServer is not built";
    const bool pg = std::string(GetParam()) == "PostgreSQL";
    const auto pgSettings = dbtest::pgSettings();
    if (pg && pgSettings.empty()) GTEST_SKIP() << "VELKARO_TEST_PG is not set";

    // The collector's database with its tables, reached through its own data link.
    const QString udl = tmp_.path() + "collector-db.udl";
    TdmDbAdoGlob db;
    std::optional<dbtest::PgScratchDb> scratch;
    std::string glob = "NoteToDB=1\nCfgNameDB=" + udl.toStdString() + "\n";
    {
        const QString saved = CfgNameDB;
        CfgNameDB = udl;
        if (pg) {
            scratch.emplace(db, "quillonnote");
            ASSERT_TRUE(scratch->ok());
            db.PassIniFile = CfgGlobDirX + "Kordel.ini";
            glob += "DBPass=" + pgSettings.at("password").toStdString() + "\n";
        } else {
            ASSERT_TRUE(dbtest::useSqlite(db, tmp_.path() + "collector.db"));
        }
        db.ReleaseThreadConnection();
        CfgNameDB = saved;
    }

    startSimulator();
    startCollector(false, glob);
    ASSERT_TRUE(sim_.waitConnected(0, true, 30000));
    testsupport::writeBytes(env_.ExeDir + "TarvoToCore.ini", "[Glob]\r\nHttpGet=" + address().toStdString() + "\r\n");
    QDir().mkpath(cfgDirLo());
    ASSERT_TRUE(open());
    // The hour detail of Lis 1 in the hour the collector has records of it.
    int col = 0, row = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            row = rowOf("Lis 1") + 1;
            col = QTime::currentTime().hour() - FtrHourOfs + 1;
            THodFokTexts t;
            return row > 0 && HodFokFill(col, row, t) && t.TvkY >= 0;
        },
        180000))
        << "Lis 1 did not reach the grid";
    HodFokShow(col, row);
    TfHodFok& d = win_->Details().HodFok();
    d.findChild<QComboBox*>("cbbNote")->setEditText(QString::fromUtf8("Výměna nože"));
    d.findChild<QPushButton*>("btn4")->click();
    auto* state = d.findChild<QLabel*>("lblNoteStt");
    const QString answered = QString::fromUtf8("Poznámka úspěšně odeslána");
    ASSERT_TRUE(runUntil([&] { return state->text() == answered; }, 60000)) << state->text().toStdString();

    std::vector<TNoteRow> rows;
    ASSERT_TRUE(runUntil([&] { return noteRows(db, udl, rows); }, 60000)) << "no note row in table log";
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Lis 1");
    EXPECT_EQ(rows[0].value, QString::fromUtf8("Výměna nože"));
    EXPECT_TRUE(rows[0].xml.contains("<Source>Server</Source>")) << rows[0].xml.toStdString();
    EXPECT_EQ(rows[0].at.date(), QDate::currentDate());
    EXPECT_EQ(rows[0].at.time().hour(), col + FtrHourOfs - 1) << "filed under the hour of the detail";
}

INSTANTIATE_TEST_SUITE_P(Databases, CollectorNoteRowTest, testing::Values("SQLite", "PostgreSQL"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
