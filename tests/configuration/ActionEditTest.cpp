// The action dialog's logic and its test sends: an SMS to a modem on a pseudo-terminal, an
// e-mail to the loopback SMTP server, and a barcode to a running QuillonServer.
#include "configuration/uSetDoIt.h"
#include "configuration/uSetSave.h"
#include "tests/configuration/SetTestSupport.h"
#include "tests/support/FakeModem.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/Utf8Text.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QTcpServer>

#include <gtest/gtest.h>

using testsupport::cp;

namespace {


class ActionEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto act = [&](const char* name, const char* begin, const char* end) {
            m.D.Activity.emplace_back();
            m.D.Activity.back().R.Name = name;
            m.D.Activity.back().R.BeginCode = begin;
            m.D.Activity.back().R.EndCode = end;
        };
        act("Oprava", "OP-1", "OP-1-K");
        act("Servis", "S-1", "");
        act("Oprava", "OP-2", "OP-2-K");  // the last of a name wins
        m.D.Units.emplace_back();
        m.D.Units.back().R.TvkName = "Lis 1";
        TSetNode<TvstDoItRec> a;
        a.Checked = true;
        a.R.Name = "SMS mistr";
        a.R.PutMode = "XYZ";
        a.R.PutComPort = 3;
        a.R.PutBarAct = "SERVIS";
        a.R.PutBarStt = "Mark";
        a.R.SMTPport = 587;
        a.R.Password.Text = "tajne";
        m.D.DoIt.push_back(a);
        m.SetLoadingFinished();
    }
    TSetModel m;
};

TEST_F(ActionEditTest, ANewSmsActionKeepsTheMailPresets) {
    TActionEdit e(m, -1);
    e.F.Name = "Nova";
    ASSERT_EQ(e.CheckClose(), "");
    e.Apply(m);
    ASSERT_EQ(m.D.DoIt.size(), 2u);
    const TvstDoItRec& r = m.D.DoIt[1].R;
    EXPECT_TRUE(m.D.DoIt[1].Checked);
    EXPECT_EQ(r.PutMode, "PutSMS");
    EXPECT_EQ(r.PutComPort, 1);
    EXPECT_EQ(r.PutTelNo, "+420 123 456 789");
    EXPECT_EQ(r.SMTPport, 25);
    EXPECT_TRUE(r.SSLOn);
    EXPECT_FALSE(r.Authentication);
    EXPECT_EQ(r.ServerName + r.UserName + r.EmlFrom + r.EmlTo + r.EmlSubj + r.EmlBody, "");
    EXPECT_EQ(r.PutBarStt, "Begin");
    EXPECT_TRUE(m.AreaChanged(5));
}

TEST_F(ActionEditTest, StoredValuesTheListsDoNotKnow) {
    TActionEdit e(m, 0);
    ASSERT_TRUE(e.Valid());
    EXPECT_EQ(e.F.Mode, 0);            // "XYZ" opens as SMS ...
    EXPECT_EQ(e.F.BarAct, "Servis");   // the combo found its item, letter case ignored
    EXPECT_EQ(e.F.BeginEnd, "Konec");  // anything but "Begin"
    EXPECT_EQ(e.F.Mail.Pass, "tajne");
    TvstDoItRec r = e.Record();
    EXPECT_EQ(r.PutMode, "PutSMS");  // ... and is saved as SMS
    EXPECT_EQ(r.PutBarStt, "End");
    EXPECT_EQ(r.Password.Text, "tajne");

    // A meaning typed that is neither item saves "End"; ports without a number.
    e.F.BeginEnd = "Zacatek";
    e.F.ComPort = "COM";
    e.F.Mail.Port = "";
    r = e.Record();
    EXPECT_EQ(r.PutBarStt, "End");
    EXPECT_EQ(r.PutComPort, 3);
    EXPECT_EQ(r.SMTPport, 25);
    EXPECT_FALSE(TActionEdit(m, 1).Valid());
}

TEST_F(ActionEditTest, TheCodeFollowsTheChosenActivity) {
    TActionEdit e(m, -1);
    const struct {
        const char* act;
        const char* meaning;
        const char* code;
    } cases[] = {
        {"Oprava", "Začátek", "OP-2"},  // the last activity of the name
        {"Oprava", "Konec", "OP-2-K"},
        {"Servis", "Konec", ""},  // no end code
        {"servis", "Začátek", ""},  // the exact name only
        {"", "Začátek", ""},
    };
    for (const auto& c : cases) {
        e.F.BarCode = "old";
        e.F.BarAct = c.act;
        e.F.BeginEnd = u8(c.meaning);
        e.BarChoiceChanged();
        EXPECT_EQ(e.F.BarCode, c.code) << c.act << " " << c.meaning;
    }
}

TEST_F(ActionEditTest, CloseCheck) {
    const struct {
        int row;
        const char* name;
        const char* message;
    } cases[] = {
        {-1, "", "Nelze zadat akci bez názvu"},
        {-1, "sms MISTR", "Nelze zadat dalšá akci s názvem : \"sms MISTR\""},
        {0, "sms MISTR", ""},
        {-1, "a..b", "Název nesmí obsahovat \"..\""},
    };
    for (const auto& c : cases) {
        TActionEdit e(m, c.row);
        e.F.Name = u8(c.name);
        EXPECT_EQ(e.CheckClose(), u8(c.message)) << c.name;
    }
}

// ---- Test sends ----

TEST(ActionTestSendTest, SmsToTheModemAndItsAnswers) {
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    {
        testsupport::FakeModem modem(clock, testsupport::ModemScript{});
        const TSmsTestResult r = SendTestSms(modem.slavePath(), "+420 601 234 567", u8("Stroj stojí"));
        EXPECT_EQ(r.Code, 0);
        EXPECT_EQ(r.Text, u8("SMS odeslána"));
        EXPECT_EQ(r.BoxText, "");
        const std::string sent = "AT\r\nAT+CMGF=1\r\nAT+CMGS=\"+420601234567\"\r" + cp("Stroj stojí") + "\x1A";
        EXPECT_EQ(modem.received(sent), sent);
    }
    testsupport::ModemScript error;
    error.at = "ERROR";
    testsupport::FakeModem modem(clock, error);
    const TSmsTestResult r = SendTestSms(modem.slavePath(), "+420601234567", "x");
    EXPECT_EQ(r.Code, 3);
    EXPECT_EQ(r.BoxText, u8("Testovací SMS - modem vrací chybu"));
    EXPECT_EQ(SendTestSms("/nonexistent/tty", "1", "x").Text, u8("nepodařelo se aktivovat komunikační interface"));
}

using MailTestSendTest = testsupport::WithSmtpServer<::testing::Test>;

TEST_F(MailTestSendTest, TheMemoTellsWhereItWentOrWhyNot) {
    TMailFields f;
    f.Host = "127.0.0.1";
    f.Port = QString::number(smtp_->port("starttls"));
    f.Ssl = true;
    f.Auth = true;
    f.User = kSmtpUser;
    f.Pass = kSmtpPassword;
    f.From = "kordel@example.test";
    f.To = "spravce@example.test";
    f.Subj = u8("Zkouška");
    f.Body = "Text";
    const QStringList ok = SendTestMail(f);
    ASSERT_EQ(ok.size(), 3) << ok.join("\n").toStdString();
    EXPECT_TRUE(ok[0].startsWith("--- ") && ok[0].endsWith(" ---"));
    EXPECT_EQ(ok[1], u8("odeslán E-mailem na adresu :"));
    EXPECT_EQ(ok[2], "spravce@example.test");
    const auto got = smtp_->take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["login"].toString(), "mailer");
    EXPECT_EQ(got[0]["subject"].toString(), u8("Zkouška"));

    // A port box without a number sends to port 0, the standard port, where nothing listens here.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    f.Port = QString::number(closed.serverPort());
    closed.close();
    const QStringList failed = SendTestMail(f);
    ASSERT_EQ(failed.size(), 3);
    EXPECT_EQ(failed[1], u8("E-mailem se nepodařilo odeslat"));
    EXPECT_TRUE(failed[2].startsWith(u8("Chyba :"))) << failed[2].toStdString();
    EXPECT_FALSE(failed.join("\n").contains(kSmtpPassword));
}

// A running QuillonServer takes the action's code for a workplace through barcode.xml and
// evaluates it: the activity's begin record follows in its temporary day file.
using BarcodeTestSendTest = settest::CollectorTest;

TEST_F(BarcodeTestSendTest, TheCodeReachesTheCollectorsEvaluation) {
    if (!collectorBuilt()) GTEST_SKIP() << "QuillonServer is not built";
    const int http = testsupport::freeFixedPort(), insp = testsupport::freeFixedPort(),
              device = testsupport::freeFixedPort();
    writeKordel("[Glob]\r\nHttpPort=" + std::to_string(http) + "\r\nInspPort=" + std::to_string(insp) +
                "\r\n[ModuleNameList]\r\nA0=Lis 1\r\n[ModulNameCfg - Lis 1]\r\nSwitchActivity=1\r\nIPAdr=127.0.0.1\r\n"
                "EthPort=" + std::to_string(device) +
                "\r\n[ActivityNameList]\r\nA0=Oprava\r\n[ActivityNameCfg - Oprava]\r\nSwitchActivity=1\r\n"
                "BeginCode=OP-1\r\n");
    ASSERT_TRUE(start());
    TSetNode<TvstDoItRec> a;
    a.R.Name = "Kod";
    a.R.PutMode = "PutBarCode";
    a.R.PutBarAct = "Oprava";
    a.R.PutBarCode = "OP-1";
    m.D.DoIt.push_back(a);
    m.D.Glob.HttpGet = "http://127.0.0.1:" + std::to_string(http);

    ASSERT_TRUE(startCollector());

    TActionEdit e(m, 0);
    e.F.TestTvk = "Lis 1";
    EXPECT_EQ(e.CollectorUrl(), "http://127.0.0.1:" + QString::number(http) + "/");
    // Until the collector has loaded its workplaces (its HTTP server answers before that; a
    // hang guard, not a timing).
    QString detail, result;
    QElapsedTimer t;
    t.start();
    QByteArray out;
    do {
        result = e.TestBarcode(&detail);
        if (result == "OK") break;
        out += collector_.read(100);
    } while (t.elapsed() < 30000);
    ASSERT_EQ(result, "OK") << detail.toStdString() << out.constData();

    // In the temporary day file, or in the data folder once the collector has moved it.
    std::string records;
    while (records.find("\"OP-1\";\"Begin\"") == std::string::npos && t.elapsed() < 30000) {
        out += collector_.read(100);
        records.clear();
        for (const QString& dir : {cfg() + "Temp/", cfg() + "Data/"})
            for (const QString& f : QDir(dir).entryList({"Log*.tvkd"}, QDir::Files)) records += testsupport::readBytes(dir + f);
    }
    EXPECT_NE(records.find("\"Lis 1\";\"Oprava\";"), std::string::npos) << records;

    // A workplace the collector does not know.
    e.F.TestTvk = "Nikdo";
    EXPECT_EQ(e.TestBarcode(&detail), "Error");
    EXPECT_TRUE(detail.contains("Error")) << detail.toStdString();
}

TEST(BarcodeUrlTest, ValuesTravelInTheDollarEscapes) {
    EXPECT_EQ(BarcodeTestUrl("http://h:1/", u8("Lis 1&x"), u8("50% č")),
              "http://h:1/barcode.xml?tvk=Lis$201$26x&Text=50$25$20$E8");
}

}  // namespace
