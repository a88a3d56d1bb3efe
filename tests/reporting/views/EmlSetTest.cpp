// The e-mail and automatic export settings without the dialog: a save read back by the next
// start (the password never in the clear), the port that is not a number, the templates offered
// and described, and the test mail through the loopback SMTP server.
#include "common/uSendMailRX.h"
#include "reporting/views/uAutoExport.h"
#include "reporting/views/uEmlSet.h"
#include "tests/reporting/views/EmlTestSupport.h"
#include "tests/reporting/views/MonitorTestSupport.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/Utf8Text.h"

#include <QJsonArray>

using testsupport::writeBytes;

namespace {


// The tests fill a TEmlSetForm, pass it to EmlSetSave or EmlSetTestMail, and look at the three
// places it may reach: the Eml globals, Tarvex.ini and the loopback SMTP server. A save goes to
// the globals and the file, and the next start() reads the file back into the globals that
// EmlSetShow puts on a form. A test mail takes its values from the form alone. As the globals
// outlive a test, they are reset both before start() and after the test.
class EmlSetTest : public testsupport::WithSmtpServer<montest::MonitorTest> {
protected:
    // The reset comes before start(), and the empty Tarvex.ini is written before it too, so the
    // program starts with no mail settings from an earlier test.
    void SetUp() override {
        WithSmtpServer::SetUp();
        emltest::resetExportState();
        tarvexIni("");
        ASSERT_TRUE(start());
    }
    void TearDown() override {
        emltest::resetExportState();
        WithSmtpServer::TearDown();
    }
    // SSL off, the automatic export on and port 587 differ from the values resetExportState sets,
    // so a setting that is lost shows. The password holds a semicolon and an equals sign, which
    // have a meaning in an ini file, and an accented letter.
    static TEmlSetForm filled() {
        TEmlSetForm f;
        f.edtHost = "smtp.plant.test";
        f.edtPort = "587";
        f.edtUser = "tarvex";
        f.edtPass = U("Tajné;heslo=1");
        f.edtFrom = "tarvex@plant.test";
        f.edtTo = "a@plant.test, Vedoucí <b@plant.test>";
        f.edtSubj = U("Výkaz směny");
        f.edtBody = U("Dobrý den, v příloze.");
        f.edtPrepExp = "/srv/export/vykaz.csv";
        f.edtGrafExp = "/srv/export/graf.png";
        f.chkAuthOn = true;
        f.chkSslOn = false;
        f.cbbEmlTempl = U("Ranní");
        f.dtpEmlTime = EncodeTime(5, 45, 30, 0);
        f.chkEmlAuto = true;
        return f;
    }
};

TEST_F(EmlSetTest, ASaveIsWhatTheNextStartReads) {
    const TEmlSetForm f = filled();
    ASSERT_TRUE(EmlSetSave(f));
    EXPECT_DOUBLE_EQ(AutoExpNextTime, EncodeTime(5, 45, 30, 0)) << "the new time is the next start at once";
    const std::string bytes = tarvexIniBytes();
    // The plain ASCII part of the password is searched for, so the result does not depend on how
    // the accented letter is encoded.
    EXPECT_EQ(bytes.find("heslo"), std::string::npos) << "the password is stored protected";
    EXPECT_NE(bytes.find("EmlTime=05:45:30"), std::string::npos);

    // These values are wiped from memory so that the ones compared below must have come from
    // Tarvex.ini.
    EmlServerName = EmlPassword = EmlTo = EmlTempl = "";
    EmlAuto = false;
    ASSERT_TRUE(start());
    const TEmlSetForm back = EmlSetShow();
    EXPECT_EQ(back.edtHost, f.edtHost);
    EXPECT_EQ(back.edtPort, "587");
    EXPECT_EQ(back.edtPass, f.edtPass);
    EXPECT_EQ(back.edtTo, f.edtTo);
    EXPECT_EQ(back.edtSubj, f.edtSubj);
    EXPECT_EQ(back.edtBody, f.edtBody);
    EXPECT_EQ(back.edtPrepExp, f.edtPrepExp);
    EXPECT_EQ(back.edtGrafExp, f.edtGrafExp);
    EXPECT_FALSE(back.chkSslOn);
    EXPECT_EQ(back.cbbEmlTempl, f.cbbEmlTempl);
    EXPECT_DOUBLE_EQ(back.dtpEmlTime, f.dtpEmlTime);
    EXPECT_TRUE(back.chkEmlAuto);
    // The two attachment paths are joined by a single CR, with no LF.
    EXPECT_EQ(EmlSetAttachText(back), "/srv/export/vykaz.csv\r/srv/export/graf.png");

    TEmlSetForm text = back;
    // The form carries the port as text, so a word can get this far. Saving still succeeds and
    // falls back to 25, unlike the test mail, which reports an error for the same word.
    text.edtPort = "smtp";
    ASSERT_TRUE(EmlSetSave(text));
    EXPECT_EQ(EmlSMTPport, 25) << "a port that is not a number is saved as 25";
}

TEST_F(EmlSetTest, TheTemplatesOfferedAreThoseThatCanServe) {
    // The five files cover a filter part alone, both parts, a chart part alone, no content, and a
    // name with two dots whose content would otherwise qualify.
    writeBytes(cfgDirLo() + "Template_Filtr.ini", "[Glob]\r\nSelDayMode=1\r\n");
    writeBytes(cfgDirLo() + "Template_Obojí.ini", "[Glob]\r\nSelDayMode=1\r\n[ChartSet]\r\nGrXD=2\r\n");
    writeBytes(cfgDirLo() + "Template_Graf.ini", "[ChartSet]\r\nGrXD=2\r\n");
    writeBytes(cfgDirLo() + "Template_Prázdná.ini", "");
    writeBytes(cfgDirLo() + "Template_a..b.ini", "[Glob]\r\nSelDayMode=1\r\n");
    // Without a chart picture a filter part is enough, so Filtr and Obojí are offered. Graf lacks
    // the filter part and is left out of both lists.
    EXPECT_EQ(EmlSetTemplates(false), (QStringList{"Filtr", U("Obojí")}));
    EXPECT_EQ(EmlSetTemplates(true), QStringList{U("Obojí")}) << "a chart picture needs a chart part";

    // The file for a..b does exist, yet it is reported as missing like Nová: a name that is not
    // accepted is answered the same way as a file that is not there. ../Filtr is treated alike.
    const std::pair<const char*, const char*> info[] = {
        {"Filtr", "Šablona obsahuje nastavení Filtrace"},
        {"Obojí", "Šablona obsahuje nastavení Filtrace a Grafu sestavy"},
        {"Graf", "Šablona obsahuje nastavení Grafu sestavy"},
        {"Prázdná", "Šablona neobdahuje nastavení"},
        {"Nová", "Soubor se šablonou neexistuje"},
        {"a..b", "Soubor se šablonou neexistuje"},
        {"../Filtr", "Soubor se šablonou neexistuje"},
    };
    for (const auto& [name, text] : info) EXPECT_EQ(EmlSetTemplInfo(U(name)), U(text)) << name;
}

TEST_F(EmlSetTest, TheTestMailGoesOutWithTheDialogsValuesUnsaved) {
    QDir().mkpath(cfgDirLo() + "out");
    writeBytes(cfgDirLo() + "out/vykaz.csv", "\"a\";\"b\"\r\n");
    writeBytes(cfgDirLo() + "out/graf.png", "PNG");
    // The filled form is pointed at the loopback server with its own account, SSL on and
    // attachments that exist. The port is asked for at run time.
    TEmlSetForm f = filled();
    f.edtHost = "127.0.0.1";
    f.edtPort = QString::number(smtp_->port("starttls"));
    f.edtUser = kSmtpUser;
    f.edtPass = kSmtpPassword;
    f.chkSslOn = true;
    f.edtTo = "vedouci@plant.test";
    f.edtPrepExp = cfgDirLo() + "out/vykaz.csv";
    f.edtGrafExp = cfgDirLo() + "out/graf.png";
    EXPECT_EQ(EmlSetTestMail(f), (QStringList{"Soubor : " + f.edtPrepExp, "a soubor : " + f.edtGrafExp,
                                              U("odeslán E-mailem na adresu : vedouci@plant.test")}));
    const auto mails = smtp_->take();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].value("attachments").toArray().size(), 2);
    // The reset left the server name empty, so it being empty still shows that the mail used the
    // form's host without storing it.
    EXPECT_EQ(EmlServerName, "") << "nothing was saved";

    f.edtPort = "smtp";
    const QStringList failed = EmlSetTestMail(f);
    // The size is asserted first because both lines are then read by index: the failure message
    // and the error with its code.
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0], U("E-mailem se nepodařilo odeslat"));
    EXPECT_TRUE(failed[1].startsWith(U("Chyba :")) && failed[1].contains("-1")) << failed[1].toStdString();
    // The earlier take() removed the delivered mail, so an empty result here means that the failed
    // attempt sent nothing.
    EXPECT_TRUE(smtp_->take().empty());
}

}  // namespace
