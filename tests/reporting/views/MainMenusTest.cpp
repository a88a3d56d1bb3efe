// The main window's menus without widgets: Kordel and the collector started from fake programs
// of the program folder (or found running), the export files mailed to the loopback SMTP
// server, where a printout lands on the page, the user-rights list, and the print and view
// settings surviving a restart.
#include "AppVersion.h"
#include "common/uTvgGlob.h"
#include "platform/AnsiCodec.h"
#include "platform/Process.h"
#include "platform/ProcessIdentity.h"
#include "platform/SpecialDirs.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uMainMenus.h"
#include "reporting/views/uUserAuth.h"
#include "reporting/views/uTarvexIni.h"
#include "reporting/views/uViewSet.h"
#include "tests/reporting/views/MonitorTestSupport.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>

using montest::MonitorTest;

namespace {

// Turns a UTF-8 literal with Czech letters into a QString, which also lets a path be appended to
// it with +.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Every test starts with a running monitor whose program and settings folders belong to the test.
// Messages go to `prompt_`, which records them, so no dialog waits for an answer.
class MainMenusTest : public MonitorTest {
protected:
    // The base prepares the folders and prompts that start() relies on, so it goes first.
    void SetUp() override {
        MonitorTest::SetUp();
        ASSERT_TRUE(start());
    }
    // A program of the folder that writes its arguments, one a line, beside itself.
    void fakeProgram(const QString& name) {
        ASSERT_TRUE(testsupport::writeArgsEchoProgram(env_.ExeDir + name));
    }
    // The arguments the started program got; "-" when it was not started.
    QString argsOf(const TProgramStart& s) {
        // No process means no argument file, and the "-" differs from the empty text of a program
        // started without arguments. Waiting for the child, at most 10 seconds, ensures that the
        // file is complete before it is read.
        if (s.Pid <= 0) return "-";
        EXPECT_TRUE(plat::WaitChild(s.Pid, 10000));
        return QString::fromStdString(testsupport::readBytes(s.Program + ".args"));
    }
    // As a member of the derived class this is built after `tmp_`, whose path it needs, and
    // destroyed before it.
    testsupport::ScopedEnv runtime_{plat::kEnvRuntimeDir, tmp_.path() + "run"};
};

// Both programs: the start with its arguments, a running copy found by its window class, and a
// program file that is missing.
struct TStartCase {
    // File name of the program, used both for the fake file in the program folder and for choosing
    // the start function.
    const char* program;
    const char* windowClass;
    // Expected content of the argument file, one argument a line. Empty means started without
    // arguments.
    QString args;
    const char* runningText;
    const char* failedText;  // nullptr: a failed start is not told
};

// Each program goes through three states in a fixed order: its file is missing, then it can be
// started, then a copy is already running. The order matters, because the fake file made in the
// second state has to exist in the third, where nothing may be started all the same.
TEST_F(MainMenusTest, KordelAndTheCollectorStartOnceFromTheProgramFolder) {
    const TStartCase cases[] = {
        {"Kordel", "TfMainSet", "*P\n", "Program pro nastavení - Kordel - je již spuštěn", nullptr},
        {"Quillon", "TfMainCore", "", "Program pro čtení dat - Quillon - je již spuštěn",
         "Chyba při spuštění programu"},
    };
    for (const TStartCase& c : cases) {
        SCOPED_TRACE(c.program);
        // The name is compared as a QByteArray because == on two char pointers would compare
        // addresses. The same form is used below for the image flag.
        auto startIt = [&] { return QByteArray(c.program) == "Kordel" ? miSetClick(env_.ExeDir) : CoreStart(*mon_); };
        const QString path = env_.ExeDir + c.program;
        // Messages pile up over the whole test, so each state is judged by how many were added
        // since this count.
        size_t asked = prompt_.asked().size();

        // Missing.
        mon_->ImgQuillonOnOf = false;
        TProgramStart s = startIt();
        EXPECT_EQ(s.Result, TProgramStart::Failed);
        EXPECT_FALSE(mon_->ImgQuillonOnOf);
        if (c.failedText) {
            // back() on an empty list is undefined, so a wrong count ends the test before the text
            // is read.
            ASSERT_EQ(prompt_.asked().size(), asked + 1);
            EXPECT_EQ(prompt_.asked().back().text, u8(c.failedText) + "\r" + path);
        } else {
            EXPECT_EQ(prompt_.asked().size(), asked);
        }

        // Started with its arguments; the collector's image turns on.
        fakeProgram(c.program);
        // Counted anew, since the missing file may have added a message.
        asked = prompt_.asked().size();
        s = startIt();
        EXPECT_EQ(s.Result, TProgramStart::Started);
        EXPECT_EQ(s.Program, path);
        // Reading the arguments also waits for the fake program to end. The running copy found in
        // the next state is therefore the identity taken there and not a leftover process.
        EXPECT_EQ(argsOf(s), c.args);
        EXPECT_EQ(mon_->ImgQuillonOnOf, QByteArray(c.program) == "Quillon");
        EXPECT_EQ(prompt_.asked().size(), asked);

        // Running: told, nothing started.
        QFile::remove(path + ".args");
        // Holds the window class until the end of the loop pass, so the next program begins
        // without a running copy.
        plat::ProcessIdentity running;
        ASSERT_TRUE(running.Acquire(c.windowClass));
        s = startIt();
        EXPECT_EQ(s.Result, TProgramStart::AlreadyRunning);
        EXPECT_EQ(s.Pid, 0);
        ASSERT_EQ(prompt_.asked().size(), asked + 1);
        EXPECT_EQ(prompt_.asked().back().text, u8(c.runningText));
        EXPECT_FALSE(QFile::exists(path + ".args"));
    }
}

TEST_F(MainMenusTest, ACollectorWithoutItsWindowClassIsFoundByItsProgramFile) {
    const QString quillon = env_.ExeDir + "Quillon";
    // A real program copied under the collector's name runs from the collector's path but never
    // registers a window class. Only a search by program file can find it.
    ASSERT_TRUE(QFile::copy("/bin/sleep", quillon));
    const pid_t running = plat::SpawnProcess(quillon, {"30"}, QString());
    ASSERT_GT(running, 0);
    const TProgramStart s = CoreStart(*mon_);
    // Stopped before the checks, so a failed expectation does not leave a process that sleeps for
    // 30 seconds.
    plat::KillProcess(running);
    EXPECT_EQ(s.Result, TProgramStart::AlreadyRunning);
    EXPECT_EQ(s.Pid, 0);
}

// PrintTargetRect gets the screen size in pixels at 96 dpi and answers in printer dots at 600 dpi.
// The result starts in the page's top left corner and keeps the proportions of the window.
TEST_F(MainMenusTest, ThePrintedWindowFitsThePageOrKeepsItsScreenSize) {
    const QRect page(0, 0, 4800, 6800);  // 8 x 11.3 inches at 600 dpi
    struct TCase {
        QSize shot;
        bool fit;
        QSize printed;
    } cases[] = {
        {{400, 200}, true, {4800, 2400}},   // fit: as large as the page allows, in proportion
        {{400, 200}, false, {2500, 1250}},  // the screen size: 400 px at 96 dpi are 4 1/6 inches
        {{1180, 720}, false, {4800, 2928}}, // wider than the page: made smaller, not cut off
        {{300, 1200}, true, {1700, 6800}},
    };
    for (const TCase& c : cases) {
        const QRect r = PrintTargetRect(c.shot, 96, page, 600, c.fit);
        EXPECT_EQ(r.topLeft(), page.topLeft());
        EXPECT_EQ(r.size(), c.printed) << c.shot.width() << "x" << c.shot.height() << " fit " << c.fit;
    }
}

// The click does not export by itself. It sets the next export time to the current time of day,
// and the timer then finds it due and starts the countdown.
TEST_F(MainMenusTest, ThePanelMakesTheAutomaticExportDueOnTheNextTick) {
    EmlAuto = true;
    AutoExpNextTime = EmlTimeNone;
    pnl3Click(Now());
    // Now() is asked twice, once for the click and once here, which agrees only while the test
    // clock stands still.
    EXPECT_DOUBLE_EQ(AutoExpNextTime, TimeOf(Now()));
    clock_.advanceMs(400);
    mon_->tmr1Timer();
    EXPECT_EQ(AutoExpNextTime, 0.0) << "the countdown runs";
    EXPECT_EQ(window_.autoStarts, 1);
    // These are globals of the program and would otherwise reach the next test.
    EmlAuto = false;
    AutoExpNextTime = EmlTimeNone;
}

// The list is joined from three sources in this order: configured, allowed, loaded. A name that is
// in several of them appears once, at its first place. The tick depends on the allowed list alone.
TEST_F(MainMenusTest, TheUserRightsListHoldsConfiguredAllowedAndLoadedWorkplaces) {
    QDir().mkpath(cfgDirLo() + "LocalSet");
    ASSERT_TRUE(testsupport::writeBytes(cfgDirLo() + "LocalSet/Kordel.ini",
                                        testsupport::iniBytes("[ModuleNameList]\nA0=Lis 1\nA1=Pila\nA2=Soustruh\n")));
    // Pila is also configured and must not be listed twice. Stará linka is known only from here
    // and still has to appear, or the right could not be taken away.
    UserSelWorkPlaceLi = {"Pila", "Stará linka"};
    TTvk_E_valDayRec loaded;
    loaded.E_TvkName = plat::WideToAnsi(u8("Soustruh"));
    // push_back stores a copy, so the same variable can be filled again for the second workplace.
    aTvk_Eval.push_back(loaded);
    loaded.E_TvkName = plat::WideToAnsi(u8("Nová pec"));
    aTvk_Eval.push_back(loaded);
    UserRestrPass.clear();
    TUserAuth auth;
    auth.Prepare(TUserAuth::ConfigWorkplaces(), TUserAuth::DayWorkplaces());
    QStringList names;
    std::vector<bool> ticked;
    for (const TUserAuth::TItem& i : auth.Items) {
        names << i.Name;
        ticked.push_back(i.Checked);
    }
    EXPECT_EQ(names, QStringList({"Lis 1", "Pila", "Soustruh", u8("Stará linka"), u8("Nová pec")}));
    // In the order of the names above: Pila and Stará linka are allowed and ticked, the other
    // three are not.
    EXPECT_EQ(ticked, std::vector<bool>({false, true, false, true, false}));
    EXPECT_TRUE(auth.PassOK) << "no password: the window takes any";
    // With a password stored, Prepare starts as not confirmed. The second call also shows that an
    // earlier confirmation does not carry over.
    UserRestrPass = "hash";
    auth.Prepare(TUserAuth::ConfigWorkplaces(), TUserAuth::DayWorkplaces());
    EXPECT_FALSE(auth.PassOK);
    UserRestrPass.clear();
    UserSelWorkPlaceLi.clear();
}

// ---- Print and view settings ----

TEST_F(MainMenusTest, PrintAndViewSettingsSurviveARestart) {
    // A fresh Tarvex.ini has no widths: the program's defaults stand, whatever a test before set.
    dwGFixCoWi = 155, ExtDbToTvgCliWidth = 100;
    // Reads the initial choice: the main window is fitted to the page and the detail window is
    // not. The save below reverses both.
    EXPECT_TRUE(PrintSetShow().rb1);
    EXPECT_FALSE(PrintSetShow().rbA);
    ASSERT_TRUE(PrintSetSave(TPrintSetForm{false, true}));

    TViewSetForm f = ViewSetShow();
    EXPECT_EQ(f.edtdwGFixCoWix, "155");
    EXPECT_EQ(f.edtExtDbToTvgCli, "100");
    f.chkActToMain = f.chkWinActOnTop = f.chkWinMainShowConTvk = f.chkFiltLiOptSortAct = true;
    f.chkWebJsonToFile = f.chkIn2OnMinCnt = f.chkExtDbToTvgCli = f.chkWinMainAverHodShow = true;
    f.edtdwGFixCoWix = "180";
    f.edtExtDbToTvgCli = "60";
    ASSERT_TRUE(ViewSetSave(f));
    // Saving recomputes the width of the fixed columns at once: 180 for the names plus 60 for the
    // external columns, as these are switched on.
    EXPECT_EQ(DaySet.FixColWidthUsed, 240);

    // The next start reads them back.
    mon_.reset();
    // A restart inside one process keeps the globals. They are set to the opposite of what was
    // saved, so the right values can come back only from the file.
    PrnFitMain = true, PrnFitDetail = false;
    dwGFixCoWi = 155, ExtDbToTvgCliWidth = 100;
    WinActOnTop = WinMainShowConTvk = FiltLiOptSortAct = WinMainAverHodShow = In2OnMinCntShow = false;
    DaySet.FixColWidthUsed = 0;
    ASSERT_TRUE(start());
    EXPECT_FALSE(PrnFitMain);
    EXPECT_TRUE(PrnFitDetail);
    const TViewSetForm back = ViewSetShow();
    EXPECT_EQ(back.edtdwGFixCoWix, "180");
    EXPECT_EQ(back.edtExtDbToTvgCli, "60");
    EXPECT_TRUE(back.chkActToMain && back.chkWinActOnTop && back.chkWinMainShowConTvk && back.chkFiltLiOptSortAct);
    EXPECT_TRUE(back.chkWebJsonToFile && back.chkIn2OnMinCnt && back.chkExtDbToTvgCli && back.chkWinMainAverHodShow);
    // Switches that were not ticked have to come back as off, so reading does not simply turn
    // everything on.
    EXPECT_FALSE(back.chkWinActShowRunAct || back.chkFiltLiOptShowAllTvk || back.chkAutoAddNewToFilter);
    EXPECT_EQ(DaySet.FixColWidthUsed, 240);

    // The keys in the order of the dialog, Booleans as 0 and 1.
    const std::string ini = tarvexIniBytes();
    // The line end belongs to the searched text. Without it, WinActOnTop=1 would also match a
    // longer value that begins with 1.
    const char* order[] = {"PrnFitMain=0",          "PrnFitDetail=1",       "ActToMain=1",
                           "dwGFixCoWi=180",        "WinActOnTop=1",        "AutoAddNewToFilter=0",
                           "WinActShowRunAct=0",    "WinMainShowRunTvk=0",  "WinMainShowConTvk=1",
                           "WinMainHidePickTvk=0",  "WinMainAverHodShow=1", "FiltLiOptShowAllTvk=0",
                           "FiltLiOptSortTvk=0",    "FiltLiOptShowAllAct=0", "FiltLiOptSortAct=1",
                           "WebJsonToFile=1",       "In2OnMinCntShow=1",    "ExtDbToTvgCliSw=1",
                           "ExtDbToTvgCliWidth=60"};
    size_t at = 0;
    for (const char* line : order) {
        // The search goes on from the previous hit, so a key written out of order is not found
        // even though it is in the file.
        const size_t next = ini.find(std::string(line) + "\r\n", at);
        ASSERT_NE(next, std::string::npos) << line;
        at = next;
    }
    // Back to the defaults, since later tests read the same globals, such as the width of 155.
    WinActOnTop = WinMainShowConTvk = FiltLiOptSortAct = WinMainAverHodShow = In2OnMinCntShow = false;
    PrnFitMain = true, PrnFitDetail = false;
    dwGFixCoWi = 155, ExtDbToTvgCliWidth = 100;
}

// One width is a word and the other a negative number, and both are refused without an error: the
// save succeeds and keeps the old widths, in memory and in the file.
TEST_F(MainMenusTest, AWidthThatIsNoNumberKeepsTheOldOne) {
    TViewSetForm f = ViewSetShow();
    f.edtdwGFixCoWix = "široký";
    f.edtExtDbToTvgCli = "-20";
    f.chkExtDbToTvgCli = false;
    ASSERT_TRUE(ViewSetSave(f));
    EXPECT_EQ(dwGFixCoWi, 155);
    EXPECT_EQ(ExtDbToTvgCliWidth, 100);
    // With the external columns off, the sum is 155 and not 155 + 100 = 255.
    EXPECT_EQ(DaySet.FixColWidthUsed, 155) << "the external width only while its columns are on";
    const plat::IniDocument d = plat::IniFile(cfgDirLo() + "Tarvex.ini").Snapshot();
    EXPECT_EQ(d.readString("Glob", "dwGFixCoWi", ""), "155");
    EXPECT_EQ(d.readString("Glob", "ExtDbToTvgCliWidth", ""), "100");
}

// The choice is applied to memory first and then written, so a failed write returns false and
// shows a message but does not undo the choice.
TEST_F(MainMenusTest, ASettingsFileThatCannotBeWrittenIsTold) {
    const QString ini = cfgDirLo() + "Tarvex.ini";
    QFile::remove(ini);
    // A folder of the same name makes the write fail for any user, whereas a read-only file could
    // still be written by a privileged one.
    ASSERT_TRUE(QDir().mkpath(ini));  // a folder in the file's place
    EXPECT_FALSE(PrintSetSave(TPrintSetForm{false, false}));
    EXPECT_FALSE(PrnFitMain) << "the setting in memory holds the choice";
    ASSERT_FALSE(prompt_.asked().empty());
    EXPECT_EQ(prompt_.asked().back().text, u8("Nepodařilo se zapsat do soubou") + "\r" + ini);
    PrnFitMain = true;
}

TEST_F(MainMenusTest, TheAboutBoxShowsTheProgramsVersion) {
    // The numbers come from the version header, so this check needs no change when the version
    // rises.
    EXPECT_EQ(AboutVersionText(), QString("%1.%2.%3.%4")
                                      .arg(APP_VERSION_MAJOR)
                                      .arg(APP_VERSION_MINOR)
                                      .arg(APP_VERSION_RELEASE)
                                      .arg(APP_VERSION_BUILD));
    EXPECT_EQ(AboutVersionText("/bin/sh"), "1.0.0.0") << "a file without our version";
}

// ---- The export files by e-mail ----

// Answers every question with Cancel and records it.
class CancelPrompt final : public plat::IPrompt {
public:
    plat::PromptAnswer ask(const plat::PromptRequest& r) override {
        asked.push_back(r);
        return plat::PromptAnswer::Cancel;
    }
    std::vector<plat::PromptRequest> asked;
};

// Adds a local SMTP server to the menu tests and points the mail settings at it. The settings are
// globals, so SetUp saves the texts and TearDown puts them back.
class SendEmlTest : public testsupport::WithSmtpServer<MainMenusTest> {
protected:
    void SetUp() override {
        testsupport::WithSmtpServer<MainMenusTest>::SetUp();
        // The order has to match the pointer list in TearDown, because values are returned by
        // position. A new text setting must be added to both lists at the same place.
        saved_ = {EmlServerName, EmlUserName, EmlPassword, EmlFrom, EmlTo, EmlSubj, EmlBody, EmlAttach1, EmlAttach2};
        EmlServerName = "127.0.0.1";
        // The port is known only once the server runs, so the base SetUp comes before this line.
        EmlSMTPport = smtp_->port("starttls");
        EmlSslOn = EmlAuthOn = true;
        EmlUserName = kSmtpUser;
        EmlPassword = kSmtpPassword;
        EmlFrom = "tarvex@example.test";
        EmlTo = "vedouci@example.test";
        EmlSubj = u8("Směna");
        EmlBody = u8("Přehled směny");
        EmlAttach1 = tmp_.path() + "export.csv";
        EmlAttach2 = tmp_.path() + "graf.bmp";
        // Both files need real content, as the mail test compares the first one byte by byte after
        // the transfer.
        ASSERT_TRUE(testsupport::writeBytes(EmlAttach1, "Pracoviste;Kusy\r\nLis 1;42\r\n"));
        ASSERT_TRUE(testsupport::writeBytes(EmlAttach2, "BM-picture"));
    }
    void TearDown() override {
        QString* g[] = {&EmlServerName, &EmlUserName, &EmlPassword, &EmlFrom, &EmlTo,
                        &EmlSubj,       &EmlBody,     &EmlAttach1,  &EmlAttach2};
        // The loop is bounded by what was saved, so it does nothing when SetUp stopped before
        // saving.
        for (size_t i = 0; i < saved_.size(); ++i) *g[i] = saved_[i];
        EmlSMTPport = 465;
        // The server is stopped last, after the settings no longer point to it.
        testsupport::WithSmtpServer<MainMenusTest>::TearDown();
    }
    std::vector<QString> saved_;
};

// The answer Yes leads to two messages, the question and the result, and to one mail on the
// server. Both ends are checked, so a success message without a delivery would fail.
TEST_F(SendEmlTest, YesMailsBothExportFiles) {
    EXPECT_EQ(mniSendEmlClick(), TSendEmlResult::Sent);
    const auto asked = prompt_.asked();
    ASSERT_EQ(asked.size(), 2u);
    // Each file stands on its own line, and an empty line separates the files from the address.
    EXPECT_EQ(asked[0].text, u8("Chcete odeslat soubor :\r") + EmlAttach1 + "\r" + EmlAttach2 + "\r\r" +
                                 u8("E-mailem na adresu :\rvedouci@example.test\r\rAno - Odeslat, Ne - Nastavit jinak."));
    EXPECT_EQ(asked[0].buttons, plat::PromptButtons::YesNoCancel);
    EXPECT_TRUE(asked[0].systemModal);
    EXPECT_EQ(asked[1].text, u8("E-mail byl úspěšně odeslán"));
    EXPECT_EQ(asked[1].icon, plat::PromptIcon::Information);

    // Takes the mails the server has received. The size is asserted because the checks below use
    // the first one.
    const auto got = smtp_->take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["login"].toString(), "mailer");
    EXPECT_EQ(got[0]["subject"].toString(), u8("Směna"));
    EXPECT_EQ(got[0]["rcpt_tos"].toArray().at(0).toString(), "vedouci@example.test");
    const QJsonArray files = got[0]["attachments"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toObject()["filename"].toString(), "export.csv");
    // The server hands attachments over as Base64. Comparing the decoded bytes shows that the line
    // ends survive the transfer.
    EXPECT_EQ(QByteArray::fromBase64(files[0].toObject()["data"].toString().toLatin1()),
              "Pracoviste;Kusy\r\nLis 1;42\r\n");
    EXPECT_EQ(files[1].toObject()["filename"].toString(), "graf.bmp");
}

// No asks the caller to open the settings, while Cancel ends the action. Neither may send
// anything.
TEST_F(SendEmlTest, NoAsksForOtherSettingsAndCancelDoesNothing) {
    // An empty second path has to drop its line from the question and not leave a blank one.
    EmlAttach2.clear();
    plat::RecordingPrompt no(false);
    {
        // The other prompt replaces the fixture's for this block, so `prompt_` sees nothing of the
        // question.
        plat::ScopedPrompt scoped(no);
        EXPECT_EQ(mniSendEmlClick(), TSendEmlResult::Settings);
    }
    ASSERT_EQ(no.asked().size(), 1u);
    EXPECT_TRUE(no.asked()[0].text.startsWith(u8("Chcete odeslat soubor :\r") + EmlAttach1 + "\r\r" +
                                              u8("E-mailem na adresu")))
        << "one file only";
    CancelPrompt cancel;
    {
        plat::ScopedPrompt scoped(cancel);
        EXPECT_EQ(mniSendEmlClick(), TSendEmlResult::Cancelled);
    }
    // One question and no result message after it.
    EXPECT_EQ(cancel.asked.size(), 1u);
    // Covers both answers, since nothing was taken from the server between them.
    EXPECT_TRUE(smtp_->take().empty());
}

// The server refuses the wrong password, so the send fails after the question was answered with
// Yes.
TEST_F(SendEmlTest, AFailedSendIsToldWithItsReason) {
    EmlPassword = "spatne";
    EXPECT_EQ(mniSendEmlClick(), TSendEmlResult::Failed);
    const auto asked = prompt_.asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].text.startsWith(u8("Při odeslání e-mailu nastala chyba:"))) << asked[1].text.toStdString();
    // The text has to be longer than its fixed beginning, which means a reason follows. The
    // wording of the reason is left open.
    EXPECT_GT(asked[1].text.size(), u8("Při odeslání e-mailu nastala chyba:").size());
    EXPECT_FALSE(asked[1].text.contains("spatne")) << "the password never shows";
    EXPECT_EQ(asked[1].icon, plat::PromptIcon::Error);
    EXPECT_TRUE(smtp_->take().empty());
}

}  // namespace
