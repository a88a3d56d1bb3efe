/*
 * Tests the start and the end of the engine: which folders and language file are chosen, what is
 * read from Kordel.ini, in which order the servers open, which failures stop the start, and in
 * which order everything is released. A test first writes its ini files into a temporary tree and
 * registers fake modules, and only then calls AppCore_Create or MainCore_Init, because the files
 * are read during those calls. Results are read from the global settings, the journal, the screen
 * lines, the prompts and log_, where the fakes note their calls in sequence. A further group runs
 * two procedures that serve requests of the timer thread.
 */
#include "tests/collector/engine/EngineTestSupport.h"

#include "common/uLogFiles.h"
#include "common/udmDbAdoGlob.h"
#include "common/uLanguage.h"
#include "common/uProtectedSetting.h"
#include "common/uTvgLang.h"
#include "common/uUtils.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <thread>

using enginetest::EngineTest;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

class StartupTest : public EngineTest {
protected:
    // The temporary path ends with a slash. It is cut off here so that "@ROOT@/jinde" has a single
    // one.
    QString root() const { return tmp_.path().chopped(1); }
    QString commonDir() const { return tmp_.path() + "croot/Velkaro/Tarvex/"; }
    QString localDir() const { return tmp_.path() + "lroot/Velkaro/Tarvex/"; }
    // Puts the real paths into the texts of the case tables, which are constants written before
    // the temporary folder exists. @COMMON@ and @LOCAL@ end with a slash, @ROOT@ does not;
    // @BSROOT@ is the root with backslashes.
    QString fill(QString text) const {
        QString bsRoot = root();
        bsRoot.replace('/', '\\');
        return text.replace("@COMMON@", commonDir()).replace("@LOCAL@", localDir()).replace("@BSROOT@", bsRoot)
            .replace("@ROOT@", root());
    }
    void writeKordel(const std::string& text) {
        // The folder has to be made here, since the settings are written before the start creates
        // its folders.
        QDir().mkpath(commonDir());
        ASSERT_TRUE(writeBytes(commonDir() + "Kordel.ini", text));
    }
    // The calls of the fakes, as one text, to look for a sequence.
    std::string calls() const {
        std::string all;
        // The bar after each call lets a test search for several calls in a row: a match means
        // that nothing else was called between them.
        for (const auto& c : log_.get()) all += c + "|";
        return all;
    }
};

// ---- Folders ----

struct FolderCase {
    // Also becomes the suffix of the test's name, so only letters, digits and underscores are
    // allowed.
    const char* name;
    const char* where;   // folder holding Ambrel.ini: "", "common", "local", "exe"
    const char* ambrel;  // its text; "fixture" for the sample file
    const char* prepare;  // "kordel": a Kordel.ini in @ROOT@/jinde; "file": a file where a folder should be
    const char* cfg;     // the configuration folder expected
    bool warning;        // the lines about values that do not fit
    const char* line;    // one more journal line expected, UTF-8
};

class FolderTest : public StartupTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderTest, AmbrelDecidesTheConfigurationFolder) {
    const FolderCase& c = GetParam();
    QString ambrelFolder = QString(c.where) == "common" ? commonDir()
                           : QString(c.where) == "local" ? localDir()
                           : QString(c.where) == "exe"   ? tmp_.path() + "bin/"
                                                         : QString();
    // An empty folder means that no Ambrel.ini is written at all, which is the case "Missing".
    if (!ambrelFolder.isEmpty()) {
        QDir().mkpath(ambrelFolder);
        std::string text = std::string(c.ambrel) == "fixture" ? testsupport::fixture("engine/Ambrel.ini") : c.ambrel;
        ASSERT_TRUE(writeBytes(ambrelFolder + "Ambrel.ini", fill(QString::fromStdString(text)).toStdString()));
    }
    if (std::string(c.prepare) == "kordel") {
        QDir().mkpath(tmp_.path() + "jinde");
        // An almost empty Kordel.ini is enough: its presence decides whether the folder counts as
        // one with settings.
        writeBytes(tmp_.path() + "jinde/Kordel.ini", "[Glob]\r\n");
    } else if (std::string(c.prepare) == "file") {
        // A plain file in the middle of the path makes the creation of soubor/cfg fail whatever
        // rights the user has, which denied permissions would not do for root.
        writeBytes(tmp_.path() + "soubor", "x");
    }

    AppCore_Create();

    const QString cfg = fill(c.cfg);
    EXPECT_EQ(CfgGlobDirX, cfg);
    // The data folder follows the chosen configuration folder, while Temp stays in the common
    // folder in every case, even when the start is redirected to the local one.
    EXPECT_EQ(LogDataDir, cfg + "Data/");
    EXPECT_TRUE(QFileInfo(cfg + "Data").isDir());
    EXPECT_TRUE(QFileInfo(commonDir() + "Temp").isDir());
    ASSERT_TRUE(IniFiGl && IniFiCore);
    EXPECT_EQ(IniFiGl->fileName(), cfg + "Kordel.ini");
    EXPECT_EQ(IniFiCore->fileName(), cfg + "Quillon.ini");
    const std::string j = journal();
    EXPECT_TRUE(contains(j, "CfgGlobDir : " + cfg.toStdString() + "\r\n")) << j;
    EXPECT_TRUE(contains(j, "AppCore_Create OK"));
    // Checked in both directions, so a case without a mismatch must not print the warning either.
    EXPECT_EQ(contains(j, cp("Pozor !!! ve Ambrel.ini neodpovídají hodnoty")), c.warning) << j;
    if (*c.line) {
        EXPECT_TRUE(contains(j, cp(fill(QString::fromUtf8(c.line)).toUtf8().constData()))) << j;
    }
    // The common folder made on a fresh machine is no folder that Ambrel.ini named.
    if (!*c.where) {
        EXPECT_FALSE(contains(j, cp("neexistovala"))) << j;
    }
}

// The mode is case-sensitive: "common" is unknown and falls back with a warning, although
// CoreDirSel names the very folder used, while "Common" is accepted. In Local mode another folder
// is used only if it holds a Kordel.ini, otherwise the common one is. In Own mode a missing folder
// is created, and if that fails the start goes to the local folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderTest,
    ::testing::Values(
        FolderCase{"OwnWithBackslashes", "common", "fixture", "", "@ROOT@/Konfigurace/", false, ""},
        FolderCase{"LowerCaseModeIsUnknown", "common", "[Folders]\r\nLogDirModeStr=common\r\nCoreDirSel=@COMMON@\r\n",
                   "", "@COMMON@", true, "Budou použity výchozí hodnoty : @COMMON@"},
        FolderCase{"Missing", "", "", "", "@COMMON@", true, "Nebyl nalezen soubor Ambrel.ini s umístěním složek "},
        FolderCase{"LocalModeWithSettingsElsewhere", "local",
                   "[Folders]\r\nLogDirModeStr=Local\r\nCoreDirSel=@ROOT@/jinde\r\n", "kordel", "@ROOT@/jinde/", true,
                   "Nastavení systému Tarvex je ve složce @ROOT@/jinde/"},
        FolderCase{"LocalModeWithoutSettings", "local", "[Folders]\r\nLogDirModeStr=Local\r\nCoreDirSel=@ROOT@/jinde\r\n",
                   "", "@COMMON@", true, "Ve složce @ROOT@/jinde/ nebylo nalezeno nastavení systému"},
        FolderCase{"BesideTheExecutable", "exe", "[Folders]\r\nLogDirModeStr=Common\r\nCoreDirSel=@COMMON@\r\n", "",
                   "@COMMON@", false, "Pro nastavení složky použit soubor @ROOT@/bin/Ambrel.ini"},
        FolderCase{"OwnFolderThatIsMissing", "common",
                   "[Folders]\r\nLogDirModeStr=Own\r\nCoreDirSel=@ROOT@/chybi/cfg\r\nCoreDirOwn=@ROOT@/chybi/cfg\r\n",
                   "", "@ROOT@/chybi/cfg/", false,
                   "Pozor - složka nastavení @ROOT@/chybi/cfg/, kterou uvádí @COMMON@Ambrel.ini, neexistovala: byla "
                   "vytvořena prázdná"},
        FolderCase{"FolderThatCannotBeMade", "common",
                   "[Folders]\r\nLogDirModeStr=Own\r\nCoreDirSel=@ROOT@/soubor/cfg\r\nCoreDirOwn=@ROOT@/soubor/cfg\r\n",
                   "file", "@LOCAL@", false, "Přesměrováno do složky : @LOCAL@"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, CzechLanguageFileFirstThenTheLangFolder) {
    // The files have the same content, so only the name of the loaded file tells which one was
    // chosen.
    const std::string lng = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<language name=\"t\"/>\r\n";
    writeBytes(tmp_.path() + "bin/Lng.English.xml", lng);
    writeBytes(tmp_.path() + "bin/Lng.Cesky.xml", lng);
    AppCore_Create();
    EXPECT_EQ(Language->FileName(), tmp_.path() + "bin/Lng.Cesky.xml");

    // Both files beside the executable must go, otherwise the search would end there and never
    // reach the Lang folder.
    QFile::remove(tmp_.path() + "bin/Lng.English.xml");
    QFile::remove(tmp_.path() + "bin/Lng.Cesky.xml");
    QDir().mkpath(tmp_.path() + "Lang");
    writeBytes(tmp_.path() + "Lang/Lng.English.xml", lng);
    // The language file is looked for in AppCore_Create, so the engine has to be freed and created
    // again before a changed set of files has an effect.
    AppCore_Free();
    AppCore_Create();
    EXPECT_EQ(LangFiName, tmp_.path() + "Lang/Lng.English.xml");
    EXPECT_EQ(Language->FileName(), tmp_.path() + "Lang/Lng.English.xml");

    // An executable's folder that cannot be written keeps its files in the local folder, where
    // the start-up looks first.
    AppExeFolder = testsupport::unwritableFolder(tmp_);
    QDir().mkpath(localDir());
    writeBytes(localDir() + "Lng.Cesky.xml", lng);
    AppCore_Free();
    AppCore_Create();
    // The Lang folder still holds its English file from the step before, so this result also
    // proves that the local folder comes first.
    EXPECT_EQ(Language->FileName(), localDir() + "Lng.Cesky.xml");
}

// ---- Start-up ----

TEST_F(StartupTest, InitReadsTheSettingsOpensTheServersAndEnablesTheTimer) {
    // Mixes settings that must be taken with some that must not: NoteToEmlPre and IdentAnyEndStr
    // are given without the switches that enable them. BarAsNoteCut is the separator of
    // BarAsNotePre, so "#;*" gives the two prefixes "#" and "*". The passwords under DBPass and
    // the Alarm action are plain text on purpose.
    writeKordel(
        "[Glob]\r\nRunMonAuto=1\r\nHttpPort=18181\r\nInspPort=18182\r\nApiSw=1\r\nApiPort=20010\r\n"
        "BakDataDir=\\\\server\\share\\zaloha\r\nBarAsNoteSw=1\r\nBarAsNoteCut=;\r\nBarAsNotePre=#;*\r\n"
        "NoteToEmlPre=@@\r\nOperAnyEndSw=1\r\nOperAnyEndStr=KONEC\r\nIdentAnyEndStr=XX\r\nDBPass=sa-Heslo\r\n"
        "[Eml]\r\nServerName=127.0.0.1\r\nSMTPport=2525\r\n[ActionNameCfg - Alarm]\r\nPassword=akce-Heslo\r\n");
    {
        // The password as an earlier version stored it: protected with the key it kept in the
        // common folder.
        std::string stored;
        ASSERT_TRUE(plat::SecretStore(commonDir()).protectText("Heslo-123", stored));
        plat::IniFile kordel(commonDir() + "Kordel.ini");
        ASSERT_TRUE(kordel.WriteString("Eml", "Password", stored));
    }
    registerModules();
    // Created here so that log_ can show it being switched on. MainCore_Init also succeeds without
    // it, as other tests below rely on.
    CoreModuleCreate(TCoreModuleId::MainTimer);
    // A start with the usual low soft limit of open descriptors.
    rlimit rl{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &rl), 0);
    // Only the soft limit is lowered. The hard limit stays, so the start can raise the soft one
    // again without special rights; with a hard limit of 512 or less there is nothing to lower.
    if (rl.rlim_max > 512) {
        rlimit low = rl;
        low.rlim_cur = 512;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    }

    ASSERT_TRUE(MainCore_Init());

    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &rl), 0);
    EXPECT_EQ(rl.rlim_cur, rl.rlim_max) << "the start raises the soft limit";
    EXPECT_EQ(Application_NameStr, "engine_tests");
    EXPECT_EQ(HttpPort, 18181);
    // Backslashes of the network path are turned into slashes: \\server\share\zaloha becomes
    // //server/share/zaloha.
    EXPECT_EQ(BakDataDir, "//server/share/zaloha");
    EXPECT_EQ(BarAsNotePreArr, (std::vector<AnsiString>{"#", "*"}));
    EXPECT_EQ(NoteToEmlPre, "");    // switched off: not read
    EXPECT_EQ(OperAnyEndStr, "KONEC");
    EXPECT_EQ(IdentAnyEndStr, "");  // switched off: not read
    EXPECT_EQ(EmlAdmin.SMTPport, 2525);
    EXPECT_EQ(EmlAdmin.Password, "Heslo-123");
    // The key file leaves the common folder for Keys. It has to be the same key, as the e-mail
    // password protected with it was read correctly just above.
    EXPECT_FALSE(QFile::exists(commonDir() + "secret.key"));
    EXPECT_EQ(readBytes(commonDir() + "Keys/secret.key").size(), 32u);
    EXPECT_EQ(LogReportDir, tmp_.path() + "croot/Velkaro/Tarvex/WorkReports/");
    EXPECT_TRUE(QFile::exists(LogTempDir + "DbLogQueue.dat")) << "the database queue is kept from the start";

    // The supervision server opens first, then HTTP and API, and the timer comes last, so that it
    // never runs beside a server that failed to open. The text is matched literally, including the
    // HTTP port being set twice.
    EXPECT_TRUE(contains(calls(),
                         "InspSrv.port 18182|InspSrv.on|HttpSrv.off|HttpSrv.port 18181|HttpSrv.port 18181|HttpSrv.on|"
                         "ApiSrv.port 20010|ApiSrv.on|MainTimer.on|"))
        << calls();
    // The start only requests monitoring: the state is still 0 while StartMonitoringGo is set.
    // After a failed start the state is -1 instead.
    EXPECT_EQ(MonitorStt, 0);
    EXPECT_TRUE(StartMonitoringGo);
    EXPECT_TRUE(CoreTimerThrOn);
    // The largest possible date stands for no deadline, because the clock never reaches it.
    EXPECT_EQ(DataWriDeadline.load(), MaxDateTime);
    {
        std::lock_guard g(RecTypeLiLock);
        EXPECT_EQ(TodayRecTypeLi.size(), 10u);
    }
    EXPECT_TRUE(prompt_.asked().empty());

    const std::string j = journal();
    EXPECT_TRUE(contains(j, "LogDataDir : " + commonDir().toStdString() + "Data/"));
    EXPECT_TRUE(contains(j, cp("----------- Načítá se nastavení ------------")));
    auto lines = screen();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().S, cp("----------- Načítá se nastavení ------------"));
    // Passwords typed in by hand are stored protected at once.
    EXPECT_FALSE(contains(readBytes(commonDir() + "Kordel.ini"), "Heslo"));
    {
        // The file is opened afresh and read through the decoding function, which shows that
        // protecting the values has not damaged them.
        const plat::IniFile kordel(commonDir() + "Kordel.ini");
        EXPECT_EQ(ReadProtectedSetting(kordel, "Glob", "DBPass"), "sa-Heslo");
        EXPECT_EQ(ReadProtectedSetting(kordel, "ActionNameCfg - Alarm", "Password"), "akce-Heslo");
        EXPECT_EQ(ReadProtectedSetting(kordel, "Eml", "Password"), "Heslo-123");
    }
    // The password reaches no journal and no log.
    EXPECT_FALSE(contains(j, "Heslo-123"));
    EXPECT_FALSE(contains(readBytes(commonDir() + "Data/ErrDir/ErrLog_240315.txt"), "Heslo-123"));
}

// Whoever starts the collector by hand sees on the screen (QuillonServer: the console) where its
// folders are and every warning that used to reach the start journal only; a setting that is no
// number keeps its default and names the key, on the screen and in the error log.
TEST_F(StartupTest, ANewUserSeesTheFoldersAndEveryWarningOnTheScreen) {
    struct Case {
        const char* name;
        const char* kordel;  // nullptr: no Kordel.ini
        // Each of these lines must be on the screen exactly once and also in the journal; those in
        // the next list must be in the error log exactly once.
        std::vector<const char*> shown;
        std::vector<const char*> logged;
    } cases[] = {
        {"fresh machine", nullptr,
         {"Nebyl nalezen soubor Ambrel.ini s umístěním složek ",
          "Pozor !!! ve Ambrel.ini neodpovídají hodnoty nastavení skutečnému stavu:",
          "Budou použity výchozí hodnoty : @COMMON@",
          "Pozor - ve složce nastavení @COMMON@ není soubor Kordel.ini: platí výchozí nastavení a nesleduje se žádné "
          "pracoviště",
          "Složka nastavení : @COMMON@", "Složka dat : @COMMON@Data/", "Deník startu : @ROOT@/bin/StartInfoDskCore.txt",
          "Chybový log : @COMMON@Data/ErrDir/"},
         {}},
        {"settings that are no numbers", "[Glob]\r\nAutoActEndTOut=abc\r\nDataToDB=ano\r\n",
         {"Pozor - Kordel.ini [Glob] AutoActEndTOut=abc není platná hodnota, platí výchozí 10",
          "Pozor - Kordel.ini [Glob] DataToDB=ano není platná hodnota, platí výchozí 0"},
         {"Pozor - Kordel.ini [Glob] AutoActEndTOut=abc není platná hodnota, platí výchozí 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a machine as if never started: the engine is released, the registry
        // emptied before the modules are registered again, and the settings file of the case
        // before removed.
        AppCore_Free();
        CoreModuleRegistryClear();
        QFile::remove(commonDir() + "Kordel.ini");
        if (c.kordel) writeKordel(c.kordel);
        registerModules();
        ASSERT_TRUE(MainCore_Init());
        std::string shown;
        for (const TCoreLmScrRec& l : screen()) shown += l.S + "\n";
        for (const char* line : c.shown) {
            const std::string want = plat::WideToAnsi(fill(QString::fromUtf8(line)));
            // The line end is part of the search, so a wanted line ending in "10" cannot be
            // satisfied by a longer one such as "100".
            EXPECT_EQ(testsupport::countOf(shown, want + "\n"), 1u) << want << "\n" << shown;
            EXPECT_TRUE(contains(journal(), want));
        }
        for (const char* line : c.logged)
            EXPECT_EQ(testsupport::countOf(errLog(), plat::WideToAnsi(fill(QString::fromUtf8(line)))), 1u) << line;
    }
    // Neither case sets HttpPort, so its default must hold. The value "ano" is no number and
    // leaves DataToDB off.
    EXPECT_EQ(HttpPort, 8181);
    EXPECT_FALSE(DataToDB);
}

struct InitFailCase {
    const char* name;
    const char* glob;                          // [Glob] lines of Kordel.ini
    // The fakes of these modules refuse to open, which stands in for a port held by another
    // program.
    std::vector<TCoreModuleId> failing;        // modules that cannot open
    bool netDrive;                             // not started from a fixed disk
    bool answerYes;
    bool ok;                                   // MainCore_Init's result
    const char* box;                           // UTF-8 text the message box shows (start), "" none
    // An empty text means that the journal is not checked.
    const char* journalLine;                   // UTF-8
};

class InitFailTest : public StartupTest, public ::testing::WithParamInterface<InitFailCase> {};

TEST_P(InitFailTest, FailedStepEndsTheStartUpBeforeTheTimerRuns) {
    const InitFailCase& c = GetParam();
    writeKordel(std::string("[Glob]\r\n") + c.glob);
    registerModules(c.failing);
    // The timer must exist here: only then does a missing "MainTimer.on" prove that the start
    // stopped before it, and not that there was nothing to switch on.
    CoreModuleCreate(TCoreModuleId::MainTimer);
    if (c.netDrive) system_.drive = QString::fromUtf8("síťová cesta");
    plat::RecordingPrompt answer(c.answerYes);
    // Declared after the prompt it installs and therefore destroyed before it, so the installed
    // prompt is never a dead object.
    plat::ScopedPrompt scoped(answer);

    EXPECT_EQ(MainCore_Init(), c.ok);

    EXPECT_EQ(log_.has("MainTimer.on"), c.ok);
    EXPECT_EQ(MonitorStt, c.ok ? 0 : -1);
    auto asked = answer.asked();
    if (*c.box) {
        ASSERT_EQ(asked.size(), 1u);
        // Only the beginning is compared, because the tables give just the opening part of some
        // longer messages.
        EXPECT_TRUE(asked[0].text.startsWith(QString::fromUtf8(c.box))) << asked[0].text.toStdString();
        EXPECT_EQ(asked[0].caption, "engine_tests");
        EXPECT_TRUE(asked[0].systemModal);
        EXPECT_EQ(asked[0].icon, plat::PromptIcon::Warning);
    } else {
        EXPECT_TRUE(asked.empty());
    }
    if (*c.journalLine) {
        EXPECT_TRUE(contains(journal(), cp(c.journalLine))) << journal();
    }
}

// Covers ports that are taken, values that are no port, and a start from a network drive, where
// the user's answer decides. 70000 lies above 65535 and "10 010" contains a space, so both are
// refused by value. A bad supervision port opens no message box, just as a taken one in the next
// test. With ApiSw=0 an API server that cannot open does no harm, since it is not opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitFailTest,
    ::testing::Values(
        InitFailCase{"HttpPortTaken", "", {TCoreModuleId::HttpSrv}, false, true, false,
                     "!!! Nelze spustit HTTP server na portu 8181\n!!! Zkontrolujte jestli není obsazen jiným programem.",
                     "Err - IdHttpSrv.Active:=true Address already in use"},
        // A port that cannot be a port is refused with that reason, not as a port taken.
        InitFailCase{"HttpPortOutOfRange", "HttpPort=70000\r\n", {}, false, true, false,
                     "!!! Nelze spustit HTTP server na portu 70000\n!!! Hodnota HttpPort=70000 v Kordel.ini není číslo "
                     "portu 0 až 65535.",
                     "!!! Nelze spustit HTTP server na portu 70000"},
        InitFailCase{"HttpPortNoNumber", "HttpPort=abc\r\n", {}, false, true, false,
                     "!!! Nelze spustit HTTP server na portu abc\n!!! Hodnota HttpPort=abc v Kordel.ini není číslo "
                     "portu 0 až 65535.",
                     "Err - IdHttpSrv.Active:=true port abc je mimo rozsah 0..65535"},
        InitFailCase{"InspPortOutOfRange", "InspPort=-1\r\n", {}, false, true, false, "",
                     "!!! Hodnota InspPort=-1 v Kordel.ini není číslo portu 0 až 65535."},
        InitFailCase{"ApiPortNoNumber", "ApiSw=1\r\nApiPort=10 010\r\n", {}, false, true, false,
                     "Nelze spustit API server na portu 10 010\n!!! Hodnota ApiPort=10 010 v Kordel.ini není číslo "
                     "portu 0 až 65535.",
                     "Nelze spustit API server na portu 10 010"},
        InitFailCase{"ApiPortTaken", "ApiSw=1\r\n", {TCoreModuleId::ApiSrv}, false, true, false,
                     "Nelze spustit API server na portu 10010", "Err - TcpApiSrv.Active:=True Address already in use"},
        InitFailCase{"ApiSwitchedOff", "ApiSw=0\r\n", {TCoreModuleId::ApiSrv}, false, true, true, "", ""},
        InitFailCase{"NetworkDriveAnsweredNo", "", {}, true, false, false,
                     "!!! Pozor !!!, program nespouštíte z lokálního disku.\nTyp zařízení je : - síťová cesta -\n", ""},
        InitFailCase{"NetworkDriveAnsweredYes", "", {}, true, true, true,
                     "!!! Pozor !!!, program nespouštíte z lokálního disku.", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, SupervisionPortTakenShowsTheInformationWindowAndNoTimerRuns) {
    registerModules({TCoreModuleId::InspSrv});
    CoreModuleCreate(TCoreModuleId::MainTimer);

    EXPECT_FALSE(MainCore_Init());

    ASSERT_EQ(win_.info.size(), 2u);
    EXPECT_EQ(win_.info[0], QString::fromUtf8("!!! Nelze spustit server pro kontrolu funkce programu 8182"));
    EXPECT_EQ(win_.info[1], QString::fromUtf8("!!! Zkontrolujte jestli není obsazen jiným programem."));
    // The flag is still set when MainCore_Init returns; the pause for the window is made later, by
    // MainCore_Failed.
    EXPECT_TRUE(CoreInfoPending);
    EXPECT_TRUE(contains(journal(), "InspSrvSck.Active Except:Address already in use"));
    // The supervision port is the first to open, so after its failure the HTTP server must not
    // even be tried.
    EXPECT_FALSE(log_.has("HttpSrv.on"));
    EXPECT_FALSE(log_.has("MainTimer.on"));
    EXPECT_TRUE(prompt_.asked().empty());

    // The program block: the window for 5 s, then the end of the loop.
    MainCore_Failed();
    EXPECT_TRUE(log_.has("pause 5000"));
    EXPECT_TRUE(AppClosing);
}

TEST_F(StartupTest, DataModuleThatCannotBeCreatedFailsTheStartUp) {
    registerModules();
    // Registering the same module again replaces the fake with a factory that throws. The
    // exception must not leave MainCore_Init: it becomes a false result, one message box and a
    // journal line.
    CoreModuleRegister(TCoreModuleId::UdpSrv, []() -> std::unique_ptr<TCoreDataModule> {
        throw std::runtime_error("no socket");
    });
    EXPECT_FALSE(MainCore_Init());
    ASSERT_EQ(prompt_.asked().size(), 1u);
    EXPECT_EQ(prompt_.asked()[0].text, "MainCore_Init Error");
    EXPECT_TRUE(contains(journal(), "-> MainCore_Init Error"));
}

// ---- End ----

TEST_F(StartupTest, TerminateFromAnotherThreadReleasesTheEngineAndEndsTheLoop) {
    registerModules();
    CoreModuleCreate(TCoreModuleId::MainTimer);
    ASSERT_TRUE(MainCore_Init());

    // Joined before the event loop starts, so the request is certainly waiting when exec() is
    // called. AppClosing is already set by then, ahead of the release itself.
    std::thread([] { CoreAppTerminate(); }).join();
    EXPECT_TRUE(AppClosing);

    QTimer guard;
    guard.setSingleShot(true);
    // If the end never arrived, exec() would block the whole test run. The guard leaves the loop
    // after 5 s with code 7, which then fails the comparison with 0.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(5000);
    // Posted before the loop runs, the end still comes as soon as it runs.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(log_.has("free HttpSrv"));
    EXPECT_EQ(IniFiGl, nullptr);
    EXPECT_EQ(static_cast<TdmDbAdoGlob*>(dmDbAdoGlob), nullptr);
}

TEST_F(StartupTest, ReleaseEndsTheThreadsFirstAndASecondCallReleasesNothing) {
    registerModules();
    // The factory must be in place before MainCore_Init, which creates the timer thread through
    // it.
    CoreTimerThrFactory = [this] { return std::make_unique<enginetest::FakeThread>("timer", log_); };
    CoreModuleCreate(TCoreModuleId::MainTimer);
    ASSERT_TRUE(MainCore_Init());
    aTvkThr.push_back(std::make_unique<enginetest::FakeThread>("tvk0", log_));
    aTvkThr.push_back(std::make_unique<enginetest::FakeThread>("tvk1", log_));
    static int dummy;
    for (int i = 0; i < 2; ++i) {
        TModulRec& r = aTvkCore.emplace_back();
        r.ModulName = "Lis " + std::to_string(i + 1);
        // The shared pointer is built with an empty owner: it is not null, so the workplace counts
        // as having a device, but it owns nothing and never deletes the dummy. The target is not a
        // real object and must not be dereferenced.
        r.ExtBarXapiObj = std::shared_ptr<TExtBarXapiObj>(std::shared_ptr<void>(), reinterpret_cast<TExtBarXapiObj*>(&dummy));
    }
    // Index 1 reports an error. It must reach the error log under the workplace's name, "Lis 2",
    // without stopping the release of what follows.
    devices_.extRelease = [this](int ndx) -> AnsiString {
        log_.add("ext " + std::to_string(ndx));
        return ndx == 1 ? AnU8("Chyba při CloseSocket timeout") : AnsiString();
    };
    // Marks where the calls of the start end, so that only those of the release are compared.
    const size_t before = log_.get().size();

    AppCore_Free();

    std::vector<std::string> got = log_.get();
    got.erase(got.begin(), got.begin() + static_cast<long>(before));
    // The timer thread is ended and waited for first. The workplace threads are then all told to
    // stop before the first is waited for, so they wind down side by side. Devices and modules
    // follow only after that, as a running thread might still use them.
    EXPECT_EQ(got, (std::vector<std::string>{"timer.terminate", "timer.wait", "tvk0.terminate", "tvk1.terminate",
                                             "tvk0.wait", "tvk1.wait", "ext 0", "ext 1", "free ApiCli", "free InspSrv",
                                             "free UdpSrv", "free MainTimer", "free UdpLnx", "free ApiSrv",
                                             "free HttpSrv"}));
    EXPECT_TRUE(aTvkCore.empty());
    EXPECT_TRUE(aTvkThr.empty());
    EXPECT_EQ(CoreTimerThr, nullptr);
    EXPECT_EQ(IniFiGl, nullptr);
    EXPECT_EQ(static_cast<TdmDbAdoGlob*>(dmDbAdoGlob), nullptr);
    EXPECT_TRUE(contains(errLog(), cp("AppCore_Free Lis 2 Chyba při CloseSocket timeout")));

    const size_t after = log_.get().size();
    AppCore_Free();
    // No new call may appear in the log, so AppCore_Free can be called again after the engine is
    // gone.
    EXPECT_EQ(log_.get().size(), after);
}

// The orderly end completes the day file in Data/ with what the last 20 s left in Temp/; a start
// that never monitored (a second instance whose port is taken) leaves the files alone.
TEST_F(StartupTest, TheEndMovesTheLastRecordsIntoTheDataFolderAfterAMonitoringRun) {
    const std::string recs = "\"07:15:01\";\"1\";\"07\";\"-\";\"-\";\"last\";\r\n";
    // The run without monitoring has to come first. The file it leaves in Temp is simply
    // overwritten by the next pass, whereas a data file left by the monitored run would spoil the
    // check for an empty one.
    for (const bool monitored : {false, true}) {
        SCOPED_TRACE(monitored);
        registerModules();
        CoreTimerThrFactory = [this] { return std::make_unique<enginetest::FakeThread>("timer", log_); };
        ASSERT_TRUE(MainCore_Init());
        // The state is set by hand instead of running a real monitoring, as it is what
        // AppCore_Free goes by.
        if (monitored) MonitorStt = 2;
        QDir().mkpath(LogTempDir);
        ASSERT_TRUE(writeBytes(LogTempDir + "Log240315.tvkd", recs));
        AppCore_Free();
        // readBytes gives an empty text for a file that does not exist. The data file of the
        // monitored run is new, so the header comes before the moved records.
        EXPECT_EQ(readBytes(LogDataDir + "Log240315.tvkd"), monitored ? DayLogHeaderText() + recs : "");
        EXPECT_EQ(QFileInfo::exists(LogTempDir + "Log240315.tvkd"), !monitored);
        CoreModuleRegistryClear();
    }
}

// ---- Requests of the timer thread ----

class TimerRequestTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        static int dummy;
        for (int i = 0; i < 3; ++i) {
            TModulRec& r = aTvkCore.emplace_back();
            r.ModulName = "Lis " + std::to_string(i);
            // Workplaces 0 and 1 get a driver pointer that is not null but owns nothing, as above;
            // workplace 2 is left without one on purpose.
            if (i < 2) r.RPivex = std::shared_ptr<ITarvoPlus>(std::shared_ptr<void>(), reinterpret_cast<ITarvoPlus*>(&dummy));
        }
    }
};

TEST_F(TimerRequestTest, NextBarcodeGoesToEveryListedTerminalAndKeepsRequestsQueuedMeanwhile) {
    // There are three workplaces, so 7 is an index without one: it must be skipped and 1 still
    // served.
    LeBarArr = {0, 7, 1};
    SendNextBarcodeGo = true;
    bool first = true;
    devices_.sendNextBarcode = [&](int ndx) {
        log_.add("send " + std::to_string(ndx));
        if (first) {
            first = false;
            std::lock_guard g(csLeBarArr);  // a barcode evaluated meanwhile asks again
            // Added while the round is under way. The procedure has to take the waiting list out
            // before it sends, or this request would be served in the same round or wiped at its
            // end; afterwards exactly {0} must remain.
            LeBarArr.push_back(0);
        }
    };
    SendNextBarcodeProc();
    EXPECT_EQ(log_.get(), (std::vector<std::string>{"send 0", "send 1"}));
    EXPECT_EQ(LeBarArr, (std::vector<int32_t>{0}));
    EXPECT_FALSE(SendNextBarcodeGo);
}

TEST_F(TimerRequestTest, TerminalWithoutDriverEndsTheRound) {
    // Unlike an unknown index, a terminal without a driver ends the round. Workplace 0 behind it
    // gets nothing, the list is emptied all the same, and the error log names the procedure.
    LeBarArr = {2, 0};
    devices_.sendNextBarcode = [&](int ndx) { log_.add("send " + std::to_string(ndx)); };
    SendNextBarcodeProc();
    EXPECT_TRUE(log_.get().empty());
    EXPECT_TRUE(LeBarArr.empty());
    EXPECT_TRUE(contains(errLog(), "SendNextBarcodeProc cmdSend "));
}

TEST_F(TimerRequestTest, DiscoveryForgetsExpiredAddressesAndAddressesTakenByAConverter) {
    registerModules();
    CoreModuleCreate(TCoreModuleId::UdpLnx);
    const TDateTime now = Now();
    aTvkCore[0].MacAdresa = "00-20-4A-00-00-01";
    // This deadline passed one second ago, so the found address is forgotten together with
    // IpAdresa. The deadline of workplace 1 is one second ahead, and its address stays.
    aTvkCore[0].IpMacTOut = now - OneSecond;
    aTvkCore[0].IpMacAdr = aTvkCore[0].IpAdresa = "10.0.0.5";
    aTvkCore[0].IpMacRecv = true;
    aTvkCore[1].MacAdresa = "00-20-4A-00-00-02";
    aTvkCore[1].IpMacTOut = now + OneSecond;
    aTvkCore[1].IpMacAdr = aTvkCore[1].IpAdresa = "10.0.0.7";
    // The same address as the one found for workplace 1, but here without a MAC address behind it.
    // The converter found by its MAC keeps the address and this workplace loses it.
    aTvkCore[2].IpAdresa = "10.0.0.7";
    LantronixSearchGo = true;

    LantronixSearchProc();

    EXPECT_EQ(aTvkCore[0].IpMacAdr, "");
    EXPECT_EQ(aTvkCore[0].IpAdresa, "");
    EXPECT_FALSE(aTvkCore[0].IpMacRecv);
    EXPECT_EQ(aTvkCore[1].IpAdresa, "10.0.0.7");
    EXPECT_EQ(aTvkCore[2].IpAdresa, "");
    EXPECT_TRUE(log_.has("UdpLnx.search"));
    EXPECT_FALSE(LantronixSearchGo);
}

}  // namespace

TEST_F(StartupTest, StartUpHoldsThePidFileOfItsWindowClass) {
    // Points the runtime folder into the temporary tree, so the test neither sees nor disturbs the
    // pid file of a collector running on the same machine.
    qputenv(plat::kEnvRuntimeDir, QFile::encodeName(tmp_.path() + "run"));
    writeKordel("[Glob]\r\nRunMonAuto=0\r\n");
    registerModules();
    // Has to be set before MainCore_Init, which takes the pid file under this name.
    CoreWindowClass = "TfMainCoreServer";
    // The result is kept and asserted only after the clean-up. A failed ASSERT leaves the test at
    // once and would hand the class name and the environment variable on to the tests that follow.
    const bool ok = MainCore_Init();
    // Looked up before Release(), because the process can be found only while it holds the file.
    const pid_t found = plat::FindWindowProcess("TfMainCoreServer");
    CoreWindowIdentity.Release();
    CoreWindowClass.clear();
    qunsetenv(plat::kEnvRuntimeDir);
    ASSERT_TRUE(ok);
    EXPECT_EQ(found, ::getpid());
}
