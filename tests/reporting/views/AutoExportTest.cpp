// The daily automatic export on the injected clock, end to end: at the set time the countdown,
// the template, the report run, the CSV file and the chart picture, and the mail with both on the
// loopback SMTP server. Its trigger when ticks were held up or the day's run was already made
// (also by an earlier run of the program), the export's failures one by one, the test export of
// the e-mail settings, and the template applier's refusals.
#include "DayLogGen.h"
#include "common/uSendMailRX.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uLoadDay.h"
#include "reporting/reports/uReportRun.h"
#include "reporting/views/uAutoExport.h"
#include "reporting/views/uEmlSet.h"
#include "reporting/views/uReportWindow.h"
#include "reporting/views/uTemplates.h"
#include "tests/reporting/views/EmlTestSupport.h"
#include "tests/reporting/views/MonitorTestSupport.h"
#include "tests/reporting/views/ReportFixtures.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/Utf8Text.h"

#include <QImage>
#include <QJsonArray>

using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {


// The report window as the export drives it: the chart choices of the templates it was given,
// and a small picture for the chart.
struct FakeReportWindow : IReportWindow {
    void ChartSetApply(const QString& file) override { applied << file; }
    QString PrepData() override { return prepError; }
    void ChartRefreshShow() override { ++refreshes; }
    QString ChartSaveToBitmap(const QString& file) override {
        if (!saveError.isEmpty()) return saveError;
        QImage picture(24, 12, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        return picture.save(file, "PNG") ? QString() : QString("e2 not saved");
    }
    QStringList applied;
    QString prepError, saveError;
    int refreshes = 0;
};

struct FakeExportViews : IAutoExportViews {
    void AutoStartLine(const QString& t) override { lines << t; }
    void AutoStartExportEnded() override { ++ended; }
    bool EmlSetVisible() override { return emlVisible; }
    void EmlSetMemoAdd(const QString& l) override { memo << l; }
    void EmlSetToFront() override { ++front; }
    QString OpenFile(const QString& path) override {
        opened << path;
        return openError;
    }
    QStringList lines, memo, opened;
    QString openError;
    bool emlVisible = false;
    int ended = 0, front = 0;
};

class AutoExportTest : public testsupport::WithSmtpServer<montest::MonitorTest> {
protected:
    void SetUp() override {
        WithSmtpServer::SetUp();
        emltest::resetExportState();
        InstallReportWindow(&chart_);
        InstallAutoExportViews(&views_);
    }
    void TearDown() override {
        ReportRunStop();
        WebThreadRun.store(false);
        InstallAutoExportViews(nullptr);
        InstallReportWindow(nullptr);
        emltest::resetExportState();
        WithSmtpServer::TearDown();
    }
    void at(int h, int m, int s, int day = 15) { clock_.set(EncodeDateTime(2024, 3, day, h, m, s, 0)); }
    void tick() { mon_->tmr1Timer(); }
    void tickAfterMs(int64_t ms) {
        clock_.advanceMs(ms);
        tick();
    }
    // Two generated days, the template "Daily" (yesterday, the whole day, and a chart part) and
    // the program started with the automatic export at 06:00 mailing through the server.
    void startWithDays(const std::string& extraEml = "") {
        QDir().mkpath(cfgDirLo() + "LocalData");
        for (const char* d : {"Log240314.tvkd", "Log240315.tvkd"}) {
            daylog::TGenOptions o;
            o.workplaces = 2;
            o.firstHour = 6, o.lastHour = 14;
            ASSERT_TRUE(daylog::WriteDayLog(cfgDirLo() + "LocalData/" + d, o));
        }
        writeBytes(cfgDirLo() + "Template_Daily.ini",
                   "[Glob]\r\nSelDayMode=2\r\nSelDayFromTo=Yesterday\r\nRbTime=rb24Hour\r\nSelHourOfset=0\r\n"
                   "[ChartSet]\r\nGrXD=2\r\nNdxXa=5\r\nNdxY=7\r\n");
        tarvexIni("[Glob]\nReportType=ReportBasic\n[Eml]\nServerName=127.0.0.1\nSMTPport=" +
                  std::to_string(smtp_->port("starttls")) + "\nUserName=" + kSmtpUser + "\nPassword=" + kSmtpPassword +
                  "\nEmlFrom=tarvex@plant.test\nEmlTo=vedouci@plant.test\nEmlSubj=Směna\nEmlBody=Výkaz za včerejšek\n"
                  "EmlAttach=" + (cfgDirLo() + "out/vykaz.csv").toStdString() +
                  "\nEmlAttach2=" + (cfgDirLo() + "out/graf.png").toStdString() +
                  "\nEmlTempl=Daily\nEmlTime=06:00:00\nEmlAuto=1\n" + extraEml);
        ASSERT_TRUE(start());
        WebThreadRun.store(true);  // no fetch thread from these ticks
        StartLoadGuard = false;
    }
    // Ticks of 400 ms until the report run has gone through its days and its end was posted;
    // then the main window's handler of that message.
    void runReportToItsEnd() {
        const int before = window_.reportDone;
        for (int i = 0; i < 100 && window_.reportDone == before; ++i) tickAfterMs(400);
        ASSERT_EQ(window_.reportDone, before + 1) << "the report run did not end";
        MsgAutoExport();
    }
    static QStringList names(const QJsonObject& mail) {
        QStringList n;
        for (const QJsonValue& a : mail.value("attachments").toArray()) n << a.toObject().value("filename").toString();
        return n;
    }
    static QByteArray attachment(const QJsonObject& mail, int i) {
        return QByteArray::fromBase64(mail.value("attachments").toArray().at(i).toObject().value("data").toString().toLatin1());
    }

    FakeReportWindow chart_;
    FakeExportViews views_;
};

TEST_F(AutoExportTest, AtTheSetTimeTheReportGoesOutWithItsCsvAndChart) {
    startWithDays();
    at(5, 59, 59);
    tick();
    at(6, 0, 1);
    tick();
    ASSERT_EQ(window_.autoStarts, 1) << "the countdown dialog comes first";
    EXPECT_FALSE(AutoExpRunning);
    tickAfterMs(10400);
    ASSERT_TRUE(AutoExpRunning);
    EXPECT_FALSE(AutoExpError) << AlertsFlush().alerts;
    EXPECT_TRUE(ReportRunning()) << "the template's days are being reported";
    EXPECT_EQ(lstDayListOd.Selected(), "Log240314.tvkd");
    ASSERT_NO_FATAL_FAILURE(runReportToItsEnd());

    const std::string csv = readBytes(cfgDirLo() + "out/vykaz.csv");
    EXPECT_NE(csv.find("2024-03-14"), std::string::npos) << csv;
    const auto mails = smtp_->take();
    ASSERT_EQ(mails.size(), 1u) << AlertsFlush().alerts;
    const QJsonObject& m = mails[0];
    EXPECT_EQ(m.value("subject").toString(), U("Směna"));
    EXPECT_EQ(m.value("rcpt_tos").toArray().at(0).toString(), "vedouci@plant.test");
    EXPECT_EQ(m.value("tls").toString().left(3), "TLS");
    ASSERT_EQ(names(m), (QStringList{"vykaz.csv", "graf.png"}));
    EXPECT_EQ(attachment(m, 0).toStdString(), csv);
    EXPECT_EQ(QImage::fromData(attachment(m, 1), "PNG").size(), QSize(24, 12));
    EXPECT_EQ(chart_.applied, QStringList{cfgDirLo() + "Template_Daily.ini"}) << "the chart part of the template";
    EXPECT_TRUE(AutoExpMailOK);
    EXPECT_EQ(views_.lines.last(), U("E-mail úspěšně odeslán."));
    EXPECT_NE(AlertsFlush().info.find(cp("Automatický export byl úspěšně odeslán v 2024-03-15 06:00")), std::string::npos);

    // The run window ends; the next day's run is armed, today's is over, also for a new start.
    tickAfterMs(61000);
    EXPECT_FALSE(AutoExpRunning);
    EXPECT_DOUBLE_EQ(AutoExpNextTime, EmlTime);
    EXPECT_NE(tarvexIniBytes().find("AutoExpLastDay=2024-03-15"), std::string::npos);
    ASSERT_TRUE(start());
    at(6, 0, 2);
    tick();
    EXPECT_EQ(window_.autoStarts, 1) << "a restart in the window does not run it again";
}

// When the countdown starts: within 5 s of the set time, or later when the tick before was
// still waiting for it (the main thread was busy through the window); never a second time on a
// day whose run was made, as Tarvex.ini remembers.
TEST_F(AutoExportTest, TheDailyRunStartsOnceADayAlsoAfterABusySpell) {
    struct TCase {
        const char* what;
        int prevH, prevM, prevS;  // the tick before; -1 none since the start
        int h, m, s;
        const char* lastDay;      // AutoExpLastDay; "" none
        bool countdown;
    };
    const TCase cases[] = {
        {"in the window", -1, 0, 0, 6, 0, 2, "", true},
        {"busy through the window", 5, 59, 59, 6, 0, 9, "", true},
        {"busy for minutes", 5, 59, 58, 6, 4, 30, "", true},
        {"started after the window", -1, 0, 0, 6, 0, 9, "", false},
        {"made before a restart", -1, 0, 0, 6, 0, 2, "2024-03-15", false},
        {"busy, made before a restart", 5, 59, 59, 6, 0, 20, "2024-03-15", false},
        {"made yesterday", -1, 0, 0, 6, 0, 2, "2024-03-14", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        emltest::resetExportState();
        tarvexIni(std::string("[Eml]\nEmlTime=06:00:00\nEmlAuto=1\nEmlTempl=Daily\n") +
                  (*c.lastDay ? std::string("AutoExpLastDay=") + c.lastDay + "\n" : ""));
        ASSERT_TRUE(start());
        WebThreadRun.store(true);
        window_.autoStarts = 0;
        if (c.prevH >= 0) {
            at(c.prevH, c.prevM, c.prevS);
            tick();
        }
        at(c.h, c.m, c.s);
        tick();
        EXPECT_EQ(window_.autoStarts, c.countdown ? 1 : 0);
        WebThreadRun.store(false);
    }
}

// "Spustit později" puts the day's run off by 55 s and "Spustit teď" asks for a run by hand:
// neither counts as the day's repeat.
TEST_F(AutoExportTest, ARunPutOffOrAskedForByHandStillStarts) {
    tarvexIni("[Eml]\nEmlTime=06:00:00\nEmlAuto=1\nEmlTempl=Daily\n");
    ASSERT_TRUE(start());
    WebThreadRun.store(true);
    at(6, 0, 2);
    tick();
    ASSERT_EQ(window_.autoStarts, 1);
    mon_->MsgAutoStartShowing();
    mon_->MsgAutoStartResult(102);
    tickAfterMs(400);
    tickAfterMs(10400);
    EXPECT_FALSE(AutoExpRunning) << "put off";
    tickAfterMs(45000);
    EXPECT_EQ(window_.autoStarts, 2) << "55 s later";
    tickAfterMs(10400);
    ASSERT_TRUE(AutoExpRunning);
    EXPECT_NE(tarvexIniBytes().find("AutoExpLastDay=2024-03-15"), std::string::npos);
    tickAfterMs(61000);
    ASSERT_FALSE(AutoExpRunning);

    mon_->AutoStartNowClick();
    tickAfterMs(400);
    EXPECT_EQ(window_.autoStarts, 3) << "by hand, after the day's run";
}

// Each failure of the export on its own: what still goes out, and what the user is told.
TEST_F(AutoExportTest, AFailedPartOfTheExportIsReportedAndTheRestGoesOut) {
    struct TCase {
        const char* what;
        const char* picture;   // below out/; "" none
        const char* templ;
        const char* prepError;
        const char* saveError;
        const char* password;
        bool csvBlocked;       // the CSV's name is taken by a folder
        QStringList sent;      // attachments of the mail; empty: no mail
        const char* told;      // in the progress lines, the alerts or the memo
    };
    const TCase cases[] = {
        {"everything", "graf.png", "Daily", "", "", kSmtpPassword, false, {"vykaz.csv", "graf.png"}, "E-mail úspěšně odeslán."},
        {"no picture asked for", "", "Daily", "", "", kSmtpPassword, false, {"vykaz.csv"},
         "Graf sestavy se nevytváří - není zadáno jméno souboru"},
        {"no table in the report", "graf.png", "Daily", "Chyba přístupu do tabulky", "", kSmtpPassword, false, {"vykaz.csv"},
         "Chyba při přípravě dat grafu : Chyba přístupu do tabulky"},
        {"template name leading out", "graf.png", "../Daily", "", "", kSmtpPassword, false, {"vykaz.csv"},
         "Šablona ../Daily neobsahuje data pro nastavení grafu"},
        {"picture not saved", "graf.png", "Daily", "", "e1 Nelze odstranit", kSmtpPassword, false, {"vykaz.csv"},
         "Chyba : e1 Nelze odstranit při uložení grafu sestavy do souboru"},
        {"CSV not written", "graf.png", "Daily", "", "", kSmtpPassword, true, {},
         "Nepodařilo se vytvořit export sestavy - soubor"},
        {"login refused", "graf.png", "Daily", "", "", "spatne", false, {}, "Nepodařilo se odeslat automatický export"},
    };
    tarvexIni("[Glob]\nReportType=ReportBasic\nReportBasicAfterHours=0\n");
    ASSERT_TRUE(start());
    writeBytes(cfgDirLo() + "Template_Daily.ini", "[Glob]\r\nSelDayMode=2\r\n[ChartSet]\r\nGrXD=3\r\n");
    reportfix::writeBasic(CfgDirLo);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        emltest::resetExportState();
        AlertsFlush();
        views_ = FakeExportViews();
        chart_.prepError = U(c.prepError), chart_.saveError = U(c.saveError);
        QDir(cfgDirLo() + "out").removeRecursively();
        if (c.csvBlocked) QDir().mkpath(cfgDirLo() + "out/vykaz.csv/x");
        EmlServerName = "127.0.0.1", EmlSMTPport = smtp_->port("starttls");
        EmlUserName = kSmtpUser, EmlPassword = c.password;
        EmlFrom = "tarvex@plant.test", EmlTo = "vedouci@plant.test";
        EmlAttach1 = cfgDirLo() + "out/vykaz.csv";
        EmlAttach2 = *c.picture ? cfgDirLo() + "out/" + c.picture : QString();
        EmlTempl = U(c.templ);
        AutoExpRunning = true;
        AutoExportAfterReport();

        const QString told = (views_.lines + views_.memo).join('\n') + '\n' + plat::AnsiToWide(AlertsFlush().alerts);
        const auto mails = smtp_->take();
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(mails.empty());
        } else {
            ASSERT_EQ(mails.size(), 1u) << told.toStdString();
            EXPECT_EQ(names(mails[0]), c.sent);
        }
        EXPECT_EQ(AutoExpMailOK, !c.sent.isEmpty());
        EXPECT_TRUE(told.contains(U(c.told))) << told.toStdString();
        EXPECT_FALSE(told.contains(kSmtpPassword)) << "the password is never shown";
        EXPECT_EQ(views_.ended, 1) << "the run's end is shown in every case";
    }
}

// A run started by the e-mail settings' test of the automatic start ends the test: with the
// dialog still open the countdown is not started again by the due time the test set.
TEST_F(AutoExportTest, TheEndOfATestOfTheAutomaticStartClearsIt) {
    tarvexIni("");
    ASSERT_TRUE(start());
    for (const bool dialogOpen : {true, false}) {
        SCOPED_TRACE(dialogOpen ? "dialog open" : "dialog closed");
        emltest::resetExportState();
        views_.emlVisible = dialogOpen;
        EmlTestAutoExpRun = AutoExpManual = AutoExpRunning = true;
        AutoExpStartAt = 5.0;
        AutoExportAfterReport();
        EXPECT_FALSE(EmlTestAutoExpRun);
        EXPECT_FALSE(AutoExpManual);
        EXPECT_DOUBLE_EQ(AutoExpStartAt, dialogOpen ? MaxDateTime : 5.0);
    }
}

// The e-mail settings' test export: the files are made from the dialog's values and opened for
// the user; nothing is mailed. A template without data leaves no test pending behind.
TEST_F(AutoExportTest, ATestExportOpensItsFilesInsteadOfMailingThem) {
    tarvexIni("[Glob]\nReportType=ReportBasic\nReportBasicAfterHours=0\n");
    ASSERT_TRUE(start());
    writeBytes(cfgDirLo() + "Template_Daily.ini", "[Glob]\r\nSelDayMode=2\r\n[ChartSet]\r\nGrXD=2\r\n");
    reportfix::writeBasic(CfgDirLo);
    views_.emlVisible = true;
    EmlTestExport = {true, cfgDirLo() + "test/t.csv", cfgDirLo() + "test/t.png", "Daily"};
    MsgAutoExport();
    EXPECT_FALSE(EmlTestExport.Pending);
    EXPECT_EQ(views_.opened, (QStringList{cfgDirLo() + "test/t.csv", cfgDirLo() + "test/t.png"}));
    EXPECT_EQ(views_.memo, (QStringList{U("Export sestavy připraven a uložen do souboru ") + cfgDirLo() + "test/t.csv",
                                        U("Graf sestavy přpraven a uložen do souboru ") + cfgDirLo() + "test/t.png"}));
    EXPECT_EQ(views_.front, 1);
    EXPECT_TRUE(smtp_->take().empty());

    views_.memo.clear();
    views_.opened.clear();
    MsgAutoExport();
    EXPECT_TRUE(views_.opened.isEmpty()) << "a report run without a test pending is only shown";

    TEmlSetForm f;
    f.cbbEmlTempl = "Daily";
    f.edtPrepExp = cfgDirLo() + "test/t.csv";
    EXPECT_EQ(EmlSetTestExport(f), U("Vybraná šablona pro výběr neobsahuje data")) << "no workplace in the selection";
    EXPECT_FALSE(EmlTestExport.Pending);
    EXPECT_FALSE(ReportRunning());
}

// "Testovací export" at once: the dialog's template (saved or not) chooses the days, the report
// runs, and its end makes the files from the dialog's paths and opens them.
TEST_F(AutoExportTest, TheTestExportRunsTheTemplatesReportAtOnce) {
    startWithDays();
    at(10, 0, 0);
    tick();
    TEmlSetForm f;
    f.cbbEmlTempl = "Daily";
    f.edtPrepExp = cfgDirLo() + "test/t.csv";
    f.edtGrafExp = cfgDirLo() + "test/t.png";
    EXPECT_EQ(EmlSetTestExport(f), QString());
    EXPECT_TRUE(EmlTestExport.Pending);
    ASSERT_TRUE(ReportRunning());
    ASSERT_NO_FATAL_FAILURE(runReportToItsEnd());
    EXPECT_EQ(views_.opened, (QStringList{f.edtPrepExp, f.edtGrafExp}));
    EXPECT_NE(readBytes(f.edtPrepExp).find("2024-03-14"), std::string::npos);
    EXPECT_EQ(chart_.applied.size(), 2) << "both parts: when applied, and again before the chart is drawn";
    EXPECT_TRUE(smtp_->take().empty()) << "a test export mails nothing";
    EXPECT_EQ(window_.autoStarts, 0);
}

// Template names become file names: refused when they would lead out of the program's folder,
// told to a user in a box and to the automatic export in the alerts.
TEST_F(AutoExportTest, TheTemplateApplierRefusesNamesAndFilesItCannotUse) {
    tarvexIni("");
    ASSERT_TRUE(start());
    writeBytes(cfgDirLo() + "Template_Chart.ini", "[ChartSet]\r\nGrXD=3\r\n");
    writeBytes(cfgDirLo() + "Template_Plain.ini", "[Glob]\r\nSelDayMode=1\r\n");
    QDir().mkpath(cfgDirLo() + "Template_Folder.ini");
    struct TCase {
        char mode;
        const char* name;
        TTemplateAsker asker;
        bool result;
        int charts;        // chart parts handed to the report window
        const char* told;  // "" nothing
    };
    const TCase cases[] = {
        {'G', "Chart", TTemplateAsker::Program, true, 1, ""},
        {'G', "Plain", TTemplateAsker::Program, true, 0, ""},
        {'G', "Missing", TTemplateAsker::Program, true, 0, ""},
        {'F', "Missing", TTemplateAsker::Program, false, 0, ""},
        {'Q', "Chart", TTemplateAsker::Program, true, 0, ""},
        {'G', "", TTemplateAsker::Program, false, 0, ""},
        {'G', "../Chart", TTemplateAsker::Program, false, 0, "Neplatné jméno šablony : \"../Chart\""},
        {'X', "sub/Chart", TTemplateAsker::User, false, 0, "Neplatné jméno šablony : \"sub/Chart\""},
        {'G', "..", TTemplateAsker::Program, false, 0, "Neplatné jméno šablony"},
        {'G', "Folder", TTemplateAsker::User, false, 0, "Nepodařilo se číst soubor"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(1, c.mode) + " " + c.name);
        chart_.applied.clear();
        const size_t asked = prompt_.asked().size();
        AlertsFlush();
        EXPECT_EQ(cbbSablonyClickFunc3(c.mode, U(c.name), c.asker), c.result);
        EXPECT_EQ(chart_.applied.size(), c.charts);
        const QString alerts = plat::AnsiToWide(AlertsFlush().alerts);
        QString boxes;
        const auto requests = prompt_.asked();
        for (size_t i = asked; i < requests.size(); ++i) boxes += requests[i].text + '\n';
        if (!*c.told) {
            EXPECT_TRUE(alerts.isEmpty() && boxes.isEmpty()) << alerts.toStdString() << boxes.toStdString();
        } else {
            const QString& where = c.asker == TTemplateAsker::User ? boxes : alerts;
            EXPECT_TRUE(where.contains(U(c.told))) << where.toStdString();
        }
    }
}

}  // namespace
