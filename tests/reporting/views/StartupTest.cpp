// Start-up and close of the main window's logic: the folders of a first run, the whole of
// Tarvex.ini read into the settings, the collector's address from TarvoToCore.ini, the filter
// restored, passwords of earlier versions stored protected, dates that survive a locale change,
// the data link of the database mode, AlertsLog.txt kept from the last run, the companion web
// server.
#include "common/uProtectedSetting.h"
#include "common/udmDbAdoGlob.h"
#include "platform/FormatSettings.h"
#include "reporting/data/uKordelLoad.h"
#include "reporting/reports/uExportSet.h"
#include "tests/reporting/views/MonitorTestSupport.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <thread>

using montest::MonitorTest;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

TEST_F(MonitorTest, AFirstStartCreatesTheFolderTakesTheDefaultsAndAsksWhereTheDataAre) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(QFileInfo(cfgDirLo()).isDir());
    // With no data location known, start-up posts the dialog and leaves the fetch idle instead of
    // using the default address at once.
    EXPECT_FALSE(mon_->DataAdrExists);
    EXPECT_EQ(window_.corePathPosts, 1) << "the data location dialog once the window is up";
    EXPECT_EQ(AnyFeState[4].load(), feIdle) << "nothing is fetched before the restart";
    EXPECT_EQ(CmdLiToCore, "http://127.0.0.1:8181/");
    EXPECT_EQ(LogDataDir, cfgDirLo() + "LocalData/");
    EXPECT_EQ(FetchBlockMax, -1);
    // The fixed column is as wide as its own setting here. With the external database switched on,
    // the width of its column is added to it.
    EXPECT_EQ(dwGFixCoWi, 155);
    EXPECT_EQ(DaySet.FixColWidthUsed, 155);
    EXPECT_TRUE(window_.caption.startsWith(QString::fromUtf8("Monitor výroby - Provoz strojů v.")));
    EXPECT_TRUE(window_.caption.endsWith(" (RX)"));
}

// No Tarvex.ini is written here: the folders and files laid down below are all that sets this
// start apart from a first one.
TEST_F(MonitorTest, ASecondStartArmsTheSettingsFetchAndEmptiesTheTemporaryFolder) {
    QDir().mkpath(cfgDirLo() + "LocalTemp");
    // A leftover of an interrupted fetch. It has the same name as the day in LocalData, so the
    // test also shows that just the temporary copy is deleted.
    writeBytes(cfgDirLo() + "LocalTemp/Log240315.tvkd", "half a block");
    QDir().mkpath(cfgDirLo() + "LocalData");
    writeBytes(cfgDirLo() + "LocalData/Log240315.tvkd", "");
    ASSERT_TRUE(start());
    EXPECT_TRUE(mon_->DataAdrExists);
    EXPECT_EQ(window_.corePathPosts, 0);
    EXPECT_EQ(AnyFeState[4].load(), feWanted);
    EXPECT_TRUE(FetchStartWanted);
    // The exact comparison holds only if Now() gives the same value here as it did during start(),
    // so the clock must stand still in this test.
    EXPECT_DOUBLE_EQ(FetchReArmTime, Now() + 60 * OneSecond);
    EXPECT_FALSE(QFile::exists(cfgDirLo() + "LocalTemp/Log240315.tvkd"));
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
    // Only the lowest bit is checked; other reloads may be pending beside it.
    EXPECT_EQ(ReloadBitsPending & 1, 1) << "the first tick loads the selected day";
    EXPECT_EQ(window_.eventsSource, cfgDirLo() + "LocalData/Log240315.tvkd");
}

TEST_F(MonitorTest, TheCollectorsAddressFromTarvoToCoreReplacesTheSetting) {
    // Both files give an address, so the result shows which one wins and not merely that one of
    // them was read.
    tarvexIni("[Glob]\nCmdLiToCore=http://10.0.0.9:8181/\n");
    writeBytes(env_.ExeDir + "TarvoToCore.ini", "[Glob]\r\nHttpGet=http://192.168.1.5:8181/\r\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(CmdLiToCore, "http://192.168.1.5:8181/");
    EXPECT_TRUE(prompt_.asked().empty()) << "with an address no question about the drive";
}

TEST_F(MonitorTest, TheSettingsOfTarvexIniReachTheirGlobals) {
    QDir().mkpath(tmp_.path() + "own");
    // One file sets nearly all keys to values other than their defaults, so a key that is not read
    // shows up below. The own folder has to exist, or it would be dropped in favour of LocalData.
    tarvexIni("[Glob]\nCmdLiToCore=http://10.0.0.9:8181/\nUserDataSw=1\nUserDataDir=" + tmp_.path().toStdString() +
              "own\nUserDataNotGet=1\nShareDataDir=\\\\server\\share\nFetchBlockMax=64\nReportType=ReportByMinutes\n"
              "ReportBroMaxLi=200\nReportIdentSumCol=0\nActToMain=1\ndwGFixCoWi=180\nExtDbToTvgCliSw=1\n"
              "ExtDbToTvgCliWidth=40\nWinMainAverHodShow=1\nIn2OnMinCntShow=1\nShowDebugToo=1\nOnLineMode=2\n"
              "TodayFiRePos=77\nUserRestrSw=1\nUserRestrPass=x\nSelMinFrom=-3000\nSelHourFrom=6\nSelMinTo=-3000\n"
              "SelHourTo=14\nSelHourOfset=-2\nRbTime=rbShift1\n"
              "[Eml]\nServerName=smtp.example.test\nSMTPport=587\nEmlTime=06:30:00\nEmlAuto=1\n"
              "[UserSelWorkPlaceLi]\nA1=Lis 1\nA2=Pila\n[ExecItemList]\nI0=Report\nI1=Mapa\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(CmdLiToCore, "http://10.0.0.9:8181/");
    EXPECT_EQ(UserDataDir, tmp_.path() + "own/");
    EXPECT_EQ(LogDataDir, tmp_.path() + "own/");
    EXPECT_EQ(LogDataDirNotGet, cfgDirLo() + "LocalData/") << "AlertsLog.txt stays in the program's own folder";
    // The file holds \\server\share; backslashes become slashes and a closing slash is added, so
    // file names can be appended directly.
    EXPECT_EQ(ShareDataDir, "//server/share/");
    EXPECT_EQ(FetchBlockMax, 64);
    EXPECT_EQ(DaySet.ReportType, "ReportByMinutes");
    EXPECT_EQ(ReportBroMaxLi, 200);
    EXPECT_FALSE(ReportIdentSumCol);
    EXPECT_TRUE(DaySet.ActToMain);
    // 180 from dwGFixCoWi plus 40 from ExtDbToTvgCliWidth, which counts because ExtDbToTvgCliSw is
    // 1.
    EXPECT_EQ(DaySet.FixColWidthUsed, 220);
    EXPECT_TRUE(WinMainAverHodShow);
    EXPECT_TRUE(In2OnMinCntShow);
    EXPECT_TRUE(ShowDebugToo.load());
    EXPECT_EQ(OnLineMode, 2);
    EXPECT_EQ(window_.onlineShown.last(), QString::fromUtf8("2 po dnech 0"));
    EXPECT_EQ(TodayFiRePos, 77);
    EXPECT_TRUE(UserRestrActive);
    // Only the values of the section are kept, in the order of the file; the key names A1 and A2
    // are dropped.
    EXPECT_EQ(UserSelWorkPlaceLi, (QStringList{"Lis 1", "Pila"}));
    EXPECT_EQ(ExecItemNames, (QStringList{"Report", "Mapa"}));
    EXPECT_EQ(EmlServerName, "smtp.example.test");
    EXPECT_EQ(EmlSMTPport, 587);
    EXPECT_DOUBLE_EQ(EmlTime, EncodeTime(6, 30, 0, 0));
    EXPECT_TRUE(EmlAuto);
    // Both minute keys hold -3000, so the hour keys decide: 6 * 60 = 360. The closing hour belongs
    // to the window, so 14 gives 14 * 60 + 59 = 899.
    EXPECT_EQ(FtrMinFrom, 360) << "the older hour keys";
    EXPECT_EQ(FtrMinTo, 899);
    EXPECT_EQ(FtrHourOfs, -2);
    EXPECT_EQ(FtrOfsPosition, -2);
    EXPECT_EQ(FtrRbTime, TFtrTime::Shift1);
}

// The missing folder does not stop the start: the setting is emptied in memory and the logs go to
// the default place.
TEST_F(MonitorTest, AnOwnFolderThatIsGoneFallsBackToTheLocalData) {
    tarvexIni("[Glob]\nUserDataSw=1\nUserDataDir=/nowhere/at/all\n");
    ASSERT_TRUE(start());
    EXPECT_TRUE(UserDataDir.isEmpty());
    EXPECT_EQ(LogDataDir, cfgDirLo() + "LocalData/");
}

TEST_F(MonitorTest, PlainPasswordsOfAnEarlierVersionAreStoredProtectedAtOnce) {
    tarvexIni("[Glob]\nDBUser=tarvex\nDBPass=db-secret\n[Eml]\nPassword=mail-secret\n");
    ASSERT_TRUE(start());
    // The settings in memory hold the readable passwords, which the mail and database connections
    // need; only their form in the file changes.
    EXPECT_EQ(EmlPassword, "mail-secret");
    EXPECT_EQ(DBPass, "db-secret");
    const std::string file = tarvexIniBytes();
    EXPECT_EQ(file.find("mail-secret"), std::string::npos) << file;
    EXPECT_EQ(file.find("db-secret"), std::string::npos) << file;
    plat::IniFile ini(cfgDirLo() + "Tarvex.ini");
    plat::SecretStatus status;
    // Reading back shows that the stored form still yields the same password, and the status Ok
    // that it was accepted as a protected value.
    EXPECT_EQ(ReadProtectedSetting(ini, "Eml", "Password", &status), "mail-secret");
    EXPECT_EQ(status, plat::SecretStatus::Ok);
    EXPECT_EQ(ReadProtectedSetting(ini, "Glob", "DBPass", &status), "db-secret");
    EXPECT_EQ(status, plat::SecretStatus::Ok);
}

TEST_F(MonitorTest, TheCloseDateSurvivesALocaleChange) {
    ASSERT_TRUE(start());
    // Late in the evening on purpose: only the day goes into CloseDate, and the time of 22:10 must
    // not move it.
    mon_->TimerLast = EncodeDateTime(2024, 3, 4, 22, 10, 0, 0);
    OnLineMode = 1;
    // In order: top, left, width and height of the window, the left column and top row of the hour
    // grid, the last timer time, then width, height and column widths of the bar window. The
    // sections checked below show which value goes where.
    mon_->FormClose({100, 50, 1000, 700, 3, 2, mon_->TimerLast, 520, 310, {90, 90, 140}});
    const std::string file = tarvexIniBytes();
    EXPECT_NE(file.find("[fBarFok]\r\nWidth=520\r\nHeight=310\r\n[fBarFoksgBar]\r\nWidth0=90\r\nWidth1=90\r\n"
                        "Width2=140\r\n"),
              std::string::npos)
        << file;
    // Year first, whatever the locale, so the file can be read back under any date setting.
    EXPECT_NE(file.find("CloseDate=2024-03-04\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("[MainForm]\r\nTop=100\r\nLeft=50\r\nWidth=1000\r\nHeight=700\r\ndwgHodLeft=3\r\ndwgHodTop=2\r\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("OnLineMode=1\r\n"), std::string::npos);

    // Read back under a locale that writes the month first.
    plat::FormatSettings us = plat::FormatSettings::Czech();
    us.DateSeparator = '/';
    us.ShortDateFormat = "mm/dd/yyyy";
    // The default format is shared by the whole process, so it has to be put back for later tests.
    // The checks in between are EXPECT and not ASSERT, so a failure does not skip the restore.
    const plat::FormatSettings saved = plat::DefaultFormatSettings();
    plat::SetDefaultFormatSettings(us);
    TTarvexIniStart s;
    EXPECT_TRUE(TarvexIniLoad(s));
    // Day 4 and month 3 could be swapped without an error, so a reader that followed the
    // month-first locale would be caught here.
    EXPECT_DOUBLE_EQ(s.CloseDate, EncodeDate(2024, 3, 4));
    plat::SetDefaultFormatSettings(saved);

    // A date an earlier version wrote in the locale's form is still read.
    tarvexIni("[Glob]\nCloseDate=04.03.2024\n");
    // Day first: 04.03.2024 is 4 March, not 3 April.
    EXPECT_TRUE(TarvexIniLoad(s));
    EXPECT_DOUBLE_EQ(s.CloseDate, EncodeDate(2024, 3, 4));
}

TEST_F(MonitorTest, TheDatabaseModeWritesItsDataLinkWithoutThePassword) {
    // CfgNameDB points to a file that does not exist, so start-up falls back to Tarvex.udl in the
    // program's folder, writes it from the settings and puts its path in CfgNameDB.
    tarvexIni("[Glob]\nCliMonReadFiDB=1\nCfgNameDB=/nowhere/x.udl\nDBUser=tarvex\nDBPass=db-secret\nNoteToDB=1\n");
    start();
    const QString udl = env_.AppExeFolder + "Tarvex.udl";
    EXPECT_EQ(CfgNameDB, udl);
    ASSERT_TRUE(QFile::exists(udl));
    // Only the owner may read or write the file.
    EXPECT_EQ(testsupport::fileMode(udl), 0600u);
    // The data link file is UTF-16 with a two-byte mark at its start. The mark is skipped, and the
    // remaining bytes are halved to get the number of characters.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(readBytes(udl).data() + 2),
                                            static_cast<qsizetype>((readBytes(udl).size() - 2) / 2));
    EXPECT_TRUE(text.contains("Persist Security Info=False")) << text.toStdString();
    EXPECT_TRUE(text.contains("User ID=tarvex"));
    EXPECT_FALSE(text.contains("db-secret"));
    EXPECT_FALSE(text.contains("Password"));
    EXPECT_TRUE(NoteToDB);
    EXPECT_EQ(mon_->Db()->PassIniFile, cfgDirLo() + "Tarvex.ini") << "the password comes from Tarvex.ini at connect time";
}

TEST_F(MonitorTest, AlertsLogOfTheLastRunIsKeptAsOld) {
    QDir().mkpath(cfgDirLo() + "LocalData");
    // Both files exist beforehand, so the test shows that the newer log replaces the older .old
    // file instead of failing on a name already taken.
    writeBytes(cfgDirLo() + "LocalData/AlertsLog.txt", "last run");
    writeBytes(cfgDirLo() + "LocalData/AlertsLog.old", "the run before");
    tarvexIni("[Glob]\nAlertsToLogFile=1\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(readBytes(cfgDirLo() + "LocalData/AlertsLog.old"), "last run");
    EXPECT_FALSE(QFile::exists(cfgDirLo() + "LocalData/AlertsLog.txt"));
}

TEST_F(MonitorTest, AStartFromAnotherDriveWithoutAnAddressAsksFirst) {
    plat::RecordingPrompt no(false);
    // It takes the place of the fixture's prompt until the end of the test. The prompt is declared
    // first because it has to outlive the scope that refers to it.
    plat::ScopedPrompt scoped(no);
    env_.ExePath = "//server/share/Tarvex";  // a network path
    // The answer no makes start() return false, so the program does not go on.
    EXPECT_FALSE(start());
    ASSERT_EQ(no.asked().size(), 1u);
    EXPECT_TRUE(no.asked()[0].text.contains(QString::fromUtf8("Chcete program opravdu spustit?")));
}

TEST_F(MonitorTest, TheFilterIsRestoredWithItsFromToRow) {
    QDir().mkpath(cfgDirLo() + "LocalData");
    for (const char* d : {"Log240313.tvkd", "Log240314.tvkd", "Log240315.tvkd"}) writeBytes(cfgDirLo() + "LocalData/" + d, "");
    // Log240399.tvkd has no file in LocalData, while the other two days have. The second row of
    // the list has a start that is no number.
    tarvexIni("[Glob]\nSelestedDay=Log240314.tvkd\nSelDayFrom=Log240313.tvkd\nSelDayTo=Log240399.tvkd\nSelMinFrom=-120\n"
              "SelMinTo=1500\nRbTime=rbFromTo\n[FromToList]\nA=360|839\nB=abc|600\n");
    ASSERT_TRUE(start());
    // Three lists are restored separately: the single day, and the first and last day of the
    // range.
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.tvkd");
    EXPECT_EQ(lstDayListOd.Selected(), "Log240313.tvkd");
    EXPECT_EQ(lstDayListDo.Selected(), "Log240315.tvkd") << "a day that is gone: the newest";
    // Row 0 comes before the two rows of the list, and the window in force follows them. The count
    // is asserted because the lines below index up to 3.
    ASSERT_EQ(sgOdDo.size(), 4u);
    // Minutes from midnight are shown as times: 360 is 6:00 and 839 is 13:59.
    EXPECT_EQ(sgOdDo[1], (QStringList{"1", "6:00", "13:59"}));
    // The unreadable start becomes a question mark, and the readable end, 600, is still shown as
    // 10:00. The row is not dropped.
    EXPECT_EQ(sgOdDo[2], (QStringList{"0", "?", "10:00"}));
    // Times outside the day are not wrapped: -120 is -2:00 and 1500 is 25:00, so the window keeps
    // its distance from the chosen day.
    EXPECT_EQ(sgOdDo[3], (QStringList{"5", "-2:00", "25:00"})) << "the window in force, appended";
    EXPECT_EQ(FtrRbTime, TFtrTime::FromTo);
}

// The placement depends only on the arguments, so no monitor has to be started.
TEST(MainFormPlacementTest, AWindowOnAScreenThatIsGoneIsCentred) {
    const TRectI desktop{0, 0, 1920, 1080}, current{0, 0, 800, 600};
    TTarvexIniStart s;
    s.Width = 1000, s.Height = 700, s.Left = 2500, s.Top = 100;
    const TRectI r = MainFormPlacement(s, current, desktop, {desktop});
    // The saved size is kept and centred on the desktop: (1920 - 1000) / 2 = 460 and (1080 - 700)
    // / 2 = 190.
    EXPECT_EQ(r.left, 460);
    EXPECT_EQ(r.top, 190);
    EXPECT_EQ(r.width, 1000);
    s.Left = 2500;
    // The second screen covers x from 1920 to 3839, so a window from 2500 to 3499 lies on it and
    // its saved position is kept.
    const TRectI second = MainFormPlacement(s, current, desktop, {desktop, TRectI{1920, 0, 1920, 1080}});
    EXPECT_EQ(second.left, 2500) << "the second screen is there";
    EXPECT_EQ(second.top, 100);
}

// ---- The companion web server ----

class WebServerStartTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        tarvexIni("[Glob]\nWebJsonToFile=1\n");
        // Port 0 lets the system choose a free port. The probe stops listening when SetUp returns,
        // so nothing answers there unless a test opens the port itself.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        env_.WebServerPort = probe.serverPort();
    }
    // A stand-in for the outside program: it leaves a mark in its working folder.
    void pelmo() {
        // The script writes its mark to $PWD, so the mark turns up in ExeDir only if the program
        // was started with that folder as its working folder.
        writeBytes(env_.ExeDir + "Pelmo", "#!/bin/sh\necho started > \"$PWD/pelmo-ran\"\n");
        // Without the execute permission the system would refuse to start the script.
        QFile::setPermissions(env_.ExeDir + "Pelmo", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(env_.ExeDir + "webparts/data");
    }
    // A hang guard, not a timing: the mark comes as soon as the program has run.
    bool ran(int waitMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < waitMs) {
            if (QFile::exists(env_.ExeDir + "pelmo-ran")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // One more look, for a mark that was made during the last sleep.
        return QFile::exists(env_.ExeDir + "pelmo-ran");
    }
};

TEST_F(WebServerStartTest, AMissingProgramIsReportedAndNothingStarted) {
    // pelmo() is not called, so the web server is wanted but its program is not there. The monitor
    // itself still starts; the lack is just an alert.
    ASSERT_TRUE(start());
    EXPECT_EQ(mon_->WebServerStart, TMainMonitor::TWebServer::ProgramMissing);
    const std::string alerts = AlertsFlush().alerts;
    EXPECT_NE(alerts.find(cp("nebyl nalezen program Pelmo")), std::string::npos) << alerts;
}

TEST_F(WebServerStartTest, ItIsStartedWhenItsPortDoesNotAnswer) {
    pelmo();
    ASSERT_TRUE(start());
    EXPECT_EQ(mon_->WebServerStart, TMainMonitor::TWebServer::Started);
    // The program runs as a process of its own, so its mark may come after start() has returned.
    EXPECT_TRUE(ran(20000)) << "started with an argument list in its own folder";
    EXPECT_TRUE(AlertsFlush().alerts.empty());
}

TEST_F(WebServerStartTest, ARunningServerIsLeftAlone) {
    // The program is present here too, so the one thing that can keep it from being started is the
    // server that already answers.
    pelmo();
    QTcpServer running;
    // The system completes connections to a listening socket by itself, so the probe succeeds
    // although this test never accepts one.
    ASSERT_TRUE(running.listen(QHostAddress::LocalHost, static_cast<quint16>(env_.WebServerPort)));
    ASSERT_TRUE(start());
    EXPECT_EQ(mon_->WebServerStart, TMainMonitor::TWebServer::AlreadyRunning) << "probed by connecting, not by binding";
    EXPECT_TRUE(AlertsFlush().alerts.empty());
}

}  // namespace
