// The page "Data" without its widgets: port boxes, the proposed collector address with and
// without network adapters, TarvoToCore.ini, the folder modes, and the change areas its values
// mark (the supervision and mail values reach QuillonService.ini, the password protected).
#include "common/uQuillonServiceIni.h"
#include "configuration/uSetDataPage.h"
#include "configuration/uSetSave.h"
#include "platform/IniFile.h"
#include "tests/configuration/SetTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

using testsupport::readBytes;
using testsupport::writeBytes;

namespace {


// Drives a TDataPage directly over the model m and checks what its setters leave behind: values in
// m.D.Glob and m.Dirs, marks on the change areas, and the contents of the files written. SetUp
// writes the demo settings, loads them with start() and then clears the marks, so a mark found
// later was made by the test itself. The last test goes the whole way, from page fields through
// PrepareSaveChanges and SaveAllSettings to the supervision file, which it then reads back.
class DataPageTest : public settest::SetTest {
protected:
    void SetUp() override {
        SetTest::SetUp();
        writeKordel(settest::demoKordelIni(cfg()));
        ASSERT_TRUE(start());
        m.AfterSave();  // no change marked yet
    }
};

// The cases share one page and depend on their order: 9090 is stored first, then 90a and the empty
// text both leave it in place, and the last case is trimmed to 8080. SetPort returns the value now
// stored and marks the area given as its last argument.
TEST_F(DataPageTest, PortBoxesKeepThePreviousValueForTextThatIsNoNumber) {
    TDataPage page(m);
    const struct {
        const char* text;
        int stored;
    } cases[] = {{"9090", 9090}, {"90a", 9090}, {"", 9090}, {" 8080 ", 8080}};
    for (const auto& c : cases) EXPECT_EQ(page.SetPort(&TSetGlob::HttpPort, c.text, 1), c.stored) << c.text;
    EXPECT_EQ(m.D.Glob.HttpPort, 8080);
    EXPECT_TRUE(m.AreaChanged(1));
    EXPECT_FALSE(m.AreaChanged(8));
    page.SetPort(&TSetGlob::InspPort, "9999", 8);
    EXPECT_TRUE(m.AreaChanged(8));
}

TEST_F(DataPageTest, TheProposedAddressIsTheFirstAdaptersAndNothingWithoutOne) {
    TDataPage page(m);
    // The first adapter has only 0.0.0.0: the second one's address, at the HTTP port.
    EXPECT_EQ(page.DefaultHttpGet(), "http://192.168.5.10:8181/");
    // The proposal is also stored in the model, not just returned, so the failed query further
    // down has to empty this field too.
    EXPECT_EQ(m.D.Glob.HttpGet, "http://192.168.5.10:8181/");
    TARPManager none([](std::vector<plat::NetAdapter>& out) {
        out.clear();
        return false;  // the system could not even be asked
    });
    SetARPManager(&none);
    EXPECT_EQ(page.DefaultHttpGet(), "");
    EXPECT_EQ(m.D.Glob.HttpGet, "");
}

TEST_F(DataPageTest, TarvoToCoreKeepsTheFilesOtherContent) {
    TDataPage page(m);
    page.SetHttpGet("http://10.0.0.7:8181/");
    // Clears any mark left by SetHttpGet, so the later check shows that writing this file marks
    // nothing for saving.
    m.AfterSave();
    const QString path = tmp.path() + "TarvoToCore.ini";
    ASSERT_TRUE(writeBytes(path, "[Other]\r\nKey=1\r\n[Glob]\r\nHttpGet=http://old/\r\nKeep=2\r\n"));
    EXPECT_EQ(page.WriteTarvoToCore(path), "");
    EXPECT_EQ(readBytes(path), "[Other]\r\nKey=1\r\n[Glob]\r\nHttpGet=http://10.0.0.7:8181/\r\nKeep=2\r\n");
    EXPECT_FALSE(m.SaveButtonsEnabled());  // nothing marked
    const QString bad = testsupport::unwritableFolder(tmp) + "/TarvoToCore.ini";
    EXPECT_EQ(page.WriteTarvoToCore(bad), u8("Nepodařilo se zapsat do soubou") + "\n" + bad);
}

TEST_F(DataPageTest, FolderModesAndTheFolderTheyChooseForTheNextSave) {
    TDataPage page(m);
    const QString own = tmp.path() + "own/";
    const TDataFolderView v = page.SetFolderMode("Own", own);
    EXPECT_TRUE(v.OwnEditable);
    EXPECT_EQ(v.LogDataDir, own + "Data/");
    EXPECT_EQ(m.Dirs.CfgGlobDirEdit, own);
    EXPECT_TRUE(v.MoveWarning.contains(own));
    EXPECT_TRUE(m.AreaChanged(1));
    EXPECT_FALSE(page.SetFolderMode("Common", own).OwnEditable);
    EXPECT_FALSE(page.SetFolderMode("Local", own).OwnEditable);
    // Local ignores the folder passed in and takes the local application data folder instead.
    EXPECT_EQ(m.Dirs.CfgGlobDirEdit, env.LocalAppDataDir);
    EXPECT_EQ(TDataPage::ChosenFolder("/srv/zaloha"), "/srv/zaloha/");
}

TEST_F(DataPageTest, SupervisionAndMailSettingsReachTheSupervisionFileWithTheirPasswordProtected) {
    TDataPage page(m);
    page.SetSvcStartServer(false);
    // Starting from the current fields keeps the ones this test does not set.
    TMailFields f = page.Mail();
    f.Host = "smtp.example.test";
    f.Port = "x25";  // not a number: the previous port stays
    f.Pass = "Tajne-Heslo-9";
    f.To = "spravce@example.test";
    page.SetMail(f);
    EXPECT_TRUE(m.AreaChanged(8));
    EXPECT_EQ(m.D.Glob.SMTPport, 465);
    m.PrepareSaveChanges();
    ASSERT_TRUE(SaveAllSettings(m, nullptr).Completed) << prompt.texts().toStdString();
    const std::string file = readBytes(QuillonServiceIniPath(cfg()));
    EXPECT_NE(file.find("SvcStartServer=0"), std::string::npos) << file;
    EXPECT_NE(file.find("ServerName=smtp.example.test"), std::string::npos) << file;
    EXPECT_EQ(file.find("Tajne-Heslo-9"), std::string::npos) << file;
    TQuillonServiceIni s;
    ReadQuillonServiceIni(plat::IniFile(QuillonServiceIniPath(cfg())), s);
    // The file must hold the password in a form the reader can turn back, so protection that
    // cannot be reversed would break this check.
    EXPECT_EQ(s.Eml.Password, "Tajne-Heslo-9");
    EXPECT_EQ(kordel().find("Tajne-Heslo-9"), std::string::npos);
}

}  // namespace
