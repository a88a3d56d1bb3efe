// QuillonService.ini as Kordel, QuillonView and the service write and read it: each writer
// touches only its own keys, the password never stands in the file in the clear.
#include "common/uQuillonServiceIni.h"
#include "tests/support/CommonFixture.h"

#include <gtest/gtest.h>

#include <QDir>

using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

class QuillonServiceIniTest : public testsupport::CommonFolderTest {
protected:
    // The base class goes first, and the folder is then made from CommonAppDataDir as it stands
    // after that, because the tests put the ini file there directly.
    void SetUp() override {
        CommonFolderTest::SetUp();
        QDir().mkpath(CommonAppDataDir);
    }
    QString path() const { return QuillonServiceIniPath(); }

    // A full set of the keys Kordel writes, with accented letters in the password, subject and
    // body to test the conversion of text. The automatic restart fields are left at their
    // defaults, since they are not among those keys.
    static TQuillonServiceIni kordelValues() {
        TQuillonServiceIni s;
        s.InspPort = 8282;
        s.StartCoreTout = 45;
        s.ErrToAdminEml = true;
        s.SvcStartServer = 1;
        s.Eml.ServerName = "smtp.example.test";
        s.Eml.UserName = "mailer";
        s.Eml.SMTPport = 587;
        s.Eml.Password = QString::fromUtf8("Tajné-heslo");
        s.Eml.EmlFrom = "quillon@example.test";
        s.Eml.EmlTo = "vedouci@example.test";
        s.Eml.EmlSubj = QString::fromUtf8("Sběr dat");
        s.Eml.EmlBody = QString::fromUtf8("Hlášení z haly 2");
        s.Eml.Authentication = true;
        s.Eml.EmlSslOn = false;
        return s;
    }
};

TEST_F(QuillonServiceIniTest, KordelWritesItsKeysInOrderAndTheyReadBack) {
    plat::IniFile ini(path());
    ASSERT_TRUE(WriteQuillonServiceIniKordel(ini, kordelValues()));

    const std::string bytes = readBytes(path());
    // The stored form of the password is not fixed by this test. It is cut out of the file, after
    // the 9 characters of the key and its equals sign, and put into the expected text, so that
    // everything around it can still be compared byte for byte.
    const size_t pw = bytes.find("Password=");
    ASSERT_NE(pw, std::string::npos);
    const size_t pwEnd = bytes.find("\r\n", pw);
    const std::string stored = bytes.substr(pw + 9, pwEnd - pw - 9);
    // Searches for the plain ASCII start of the password, so the check does not depend on how its
    // accented letter would be encoded.
    EXPECT_EQ(bytes.find("Tajn"), std::string::npos) << "the password stands in the clear";
    std::string expected = "[Inspektor]\r\nInspPort=8282\r\nStartCoreTout=45\r\nErrToAdminEml=1\r\nSvcStartServer=1\r\n"
                           "[Eml]\r\nServerName=smtp.example.test\r\nUserName=mailer\r\nSMTPport=587\r\nPassword=" +
                           stored + "\r\nEmlFrom=quillon@example.test\r\nEmlTo=vedouci@example.test\r\nEmlSubj=" +
                           cp("Sběr dat") + "\r\nEmlBody=" + cp("Hlášení z haly 2") +
                           "\r\nAuthentication=1\r\nEmlSslOn=0\r\n";
    // Comparing the whole file fixes the order of sections and keys, the CR LF line ends, switches
    // written as 1 and 0, and 8-bit accented text. It also shows that no key beyond these is
    // written.
    EXPECT_EQ(bytes, expected);

    TQuillonServiceIni back;
    // A second IniFile on the same path reads the values, so they come from the file and not from
    // the object that wrote them.
    ReadQuillonServiceIni(plat::IniFile(path()), back);
    const TQuillonServiceIni want = kordelValues();
    EXPECT_EQ(back.InspPort, 8282);
    EXPECT_EQ(back.StartCoreTout, 45);
    EXPECT_EQ(back.SvcStartServer, 1);
    EXPECT_TRUE(back.ErrToAdminEml);
    EXPECT_EQ(back.Eml.Password, want.Eml.Password);
    EXPECT_EQ(back.Eml.EmlSubj, want.Eml.EmlSubj);
    EXPECT_EQ(back.Eml.SMTPport, 587);
    EXPECT_FALSE(back.Eml.EmlSslOn);
    // Keys nobody wrote keep their defaults.
    EXPECT_TRUE(back.InspAutoRestartSw);
    EXPECT_EQ(back.InspAutoRestartTime, 190);
}

TEST_F(QuillonServiceIniTest, EachWriterLeavesTheOthersKeysAlone) {
    ASSERT_TRUE(writeBytes(path(), "[Inspektor]\r\nInspAutoRestartTime=75\r\nIdleCloseToAdminEml=1\r\n"
                                   "[Redir]\r\nQuillonServer=/opt/quillon/QuillonServer\r\n"));
    // The file already holds keys that Kordel does not write. They have to survive its write and
    // still be there when everything is read back.
    plat::IniFile ini(path());
    ASSERT_TRUE(WriteQuillonServiceIniKordel(ini, kordelValues()));

    TQuillonServiceIni s;
    ReadQuillonServiceIni(ini, s);
    EXPECT_EQ(s.InspAutoRestartTime, 75);
    EXPECT_TRUE(s.IdleCloseToAdminEml);
    EXPECT_EQ(s.RedirQuillonServer, "/opt/quillon/QuillonServer");
    EXPECT_EQ(s.InspPort, 8282);

    // The viewer: its switches, a restart time only when it is a minute of the day, and never
    // a key of Kordel's or [Redir].
    struct Case {
        // The order of the cases matters. The first stores 1439, the last minute of a day; 1440
        // and -1 are then refused, so 1439 is still what gets read. The final 0 is midnight, a
        // valid time that must replace it.
        int time;
        int stored;
    } cases[] = {{1439, 1439}, {1440, 1439}, {-1, 1439}, {0, 0}};
    for (const Case& c : cases) {
        // Starts from the values read above, then changes the port, the server start and the
        // redirection as well. Those three must not reach the file, so the checks below expect the
        // old values for them.
        TQuillonServiceIni v = s;
        v.InspPort = 1;
        v.SvcStartServer = 0;
        v.RedirQuillonServer = "/tmp/other";
        v.IdleReOpenToAdminEml = true;
        v.InspAutoRestartSw = false;
        v.InspAutoRestartTime = c.time;
        ASSERT_TRUE(WriteQuillonServiceIniViewer(ini, v));
        TQuillonServiceIni r;
        ReadQuillonServiceIni(ini, r);
        EXPECT_EQ(r.InspAutoRestartTime, c.stored) << c.time;
        EXPECT_TRUE(r.IdleReOpenToAdminEml);
        EXPECT_FALSE(r.InspAutoRestartSw);
        EXPECT_EQ(r.InspPort, 8282);
        EXPECT_EQ(r.SvcStartServer, 1);
        EXPECT_EQ(r.RedirQuillonServer, "/opt/quillon/QuillonServer");
        // The password must still decode to the same text after the viewer has written to the
        // file.
        EXPECT_EQ(r.Eml.Password, kordelValues().Eml.Password);
    }
}

TEST_F(QuillonServiceIniTest, MissingRequiredKeysReadAsMissingAndOthersKeepTheCallersValues) {
    ASSERT_TRUE(writeBytes(path(), "[Inspektor]\r\nStartCoreTout=30\r\n[Eml]\r\nEmlTo=a@example.test\r\n"
                                   "[Redir]\r\nQuillon=C:\\Program Files\\Quillon.exe\r\n"));
    TQuillonServiceIni s;
    // Values the caller sets beforehand, to tell apart two kinds of absent key. The port is
    // replaced by Missing, so an old number cannot pass for a configured one, while the sender and
    // the password stay as they were.
    s.InspPort = 8182;
    s.Eml.EmlFrom = "kept@example.test";
    s.Eml.Password = "kept";
    ReadQuillonServiceIni(plat::IniFile(path()), s);
    EXPECT_EQ(s.InspPort, QuillonServiceIni::Missing);
    EXPECT_EQ(s.SvcStartServer, QuillonServiceIni::Missing);
    EXPECT_EQ(s.StartCoreTout, 30);
    EXPECT_EQ(s.Eml.EmlTo, "a@example.test");
    EXPECT_EQ(s.Eml.EmlFrom, "kept@example.test");
    EXPECT_EQ(s.Eml.Password, "kept");
    // Neither the file nor this test sets the port of the mail server, so the default of the
    // structure remains.
    EXPECT_EQ(s.Eml.SMTPport, 465);
    // Backslashes in a redirected path come back as forward slashes, while the drive letter and
    // the space stay.
    EXPECT_EQ(s.RedirQuillon, "C:/Program Files/Quillon.exe");
}

}  // namespace
