// Start-up and loading: which folders a start uses and creates, and how Kordel.ini becomes the
// model - defaults, clamps, older value forms, repeated names - for small hand-made files, the
// demo's configuration, a file of the Windows programs and a large generated one.
#include "KordelGen.h"
#include "common/uDataLink.h"
#include "configuration/uSetLoad.h"
#include "platform/IniFile.h"
#include "tests/configuration/SetTestSupport.h"

#include <QFileInfo>

#include <sys/stat.h>

using settest::findNode;
using settest::SetTest;
using testsupport::cp;
using testsupport::fileExists;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

class LoadTest : public SetTest {};

// Every rule of the loader on one small file.
const char* kRules =
    "[ModuleNameList]\r\nA1=Lis\r\nA2=Vrtačka\r\nA3=Lis\r\nA4=Pec\r\nA5=Špatný]název\r\n"
    "[ModulNameCfg - Lis]\r\nSwitchActivity=1\r\nConMode=5\r\n"
    "[ModulNameCfg - Vrtačka]\r\nConMode=1\r\nIn2asIn1eq0=1\r\nEthPort=70000\r\n"
    "[ModulNameGroups - Vrtačka]\r\nOn0=Vrtačky\r\nOff1=Frézy\r\nOn2=Vrtačky\r\nOn3=\r\nOn4=Nezařazené\r\n"
    "[ModulNameCfg - Pec]\r\nIn2asIn1eq0=1\r\nNo012WorkMode=1\r\n"
    "[ActivityNameList]\r\nA0=Frézování\r\nA1=Lakování\r\n"
    "[ActivityNameGroups - Frézování]\r\nOff1=Frézy\r\n"
    "[ActivityNameGroups - Lakování]\r\nOff0=Nezařazené\r\nOn1=Lakovna\r\n"
    "[ActionNameList]\r\nA0=Mail\r\nA1=Kód\r\n"
    "[ActionNameCfg - Mail]\r\nPutMode=2\r\n"
    "[ActionNameCfg - Kód]\r\nPutMode=1\r\n"
    "[ClientsNameList]\r\nA0=Panel\r\n"
    "[ClientNameCfg - Panel]\r\nModulCheLi=A,B,C,\r\nShiftEffLi=80,x,\r\n"
    "[Glob]\r\nNoteColorStat=150\r\n";

}  // namespace

TEST_F(LoadTest, LoaderRulesForDefaultsClampsOlderFormsAndRepeatedNames) {
    writeKordel(cp(kRules));
    ASSERT_TRUE(start());
    const TSetData& d = m.D;

    // Repeated and unusable names are skipped, the first of a name wins, each list reports once.
    ASSERT_EQ(d.Units.size(), 3u);
    EXPECT_EQ(d.Units[0].R.TvkName, "Lis");
    EXPECT_TRUE(d.Units[0].Checked);
    const QString boxes = prompt.texts();
    EXPECT_TRUE(boxes.contains(QString::fromUtf8("Pozor, chyba v Kordel.ini sekce [ModuleNameList].\nOpakuje se text:\nLis\n")))
        << boxes.toStdString();
    EXPECT_TRUE(boxes.contains(QString::fromUtf8("Špatný]název"))) << boxes.toStdString();
    for (const plat::PromptRequest& r : prompt.asked) {
        if (r.text.contains("Opakuje se text:")) {
            EXPECT_EQ(r.icon, plat::PromptIcon::None) << "a plain box";
        }
    }

    // Connection mode outside 0..2 becomes 0 and takes that mode's port; a port beyond the field
    // takes the default of its mode and is reported.
    const auto* lis = findNode(d.Units, "Lis");
    EXPECT_EQ(lis->R.ConMode, 0);
    EXPECT_EQ(lis->R.IpPort, 10001);
    const auto* vrt = findNode(d.Units, cp("Vrtačka"));
    EXPECT_EQ(vrt->R.ConMode, 1);
    EXPECT_EQ(vrt->R.IpPort, 8181);
    EXPECT_TRUE(boxes.contains("EthPort=70000")) << boxes.toStdString();
    // The older switch for the working state from input 1, unless the newer key is there.
    EXPECT_EQ(vrt->R.No012WorkMode, 2);
    EXPECT_EQ(findNode(d.Units, "Pec")->R.No012WorkMode, 1);
    // Workplace groups: empty values, repeats and the unassigned group are skipped.
    EXPECT_EQ(vrt->R.Groups, (std::vector<TGroups>{{true, cp("Vrtačky")}, {false, cp("Frézy")}}));
    EXPECT_EQ(lis->R.PvGroup, cp("Nezařazené"));

    // Activities: one that belongs to no group falls into the unassigned one.
    EXPECT_EQ(findNode(d.Activity, cp("Frézování"))->R.Groups,
              (std::vector<TGroups>{{false, cp("Frézy")}, {true, cp("Nezařazené")}}));
    EXPECT_EQ(findNode(d.Activity, cp("Lakování"))->R.Groups,
              (std::vector<TGroups>{{false, cp("Nezařazené")}, {true, cp("Lakovna")}}));

    // Actions stored by their mode index.
    EXPECT_EQ(findNode(d.DoIt, "Mail")->R.PutMode, "PutEmail");
    EXPECT_EQ(findNode(d.DoIt, cp("Kód"))->R.PutMode, "PutBarCode");

    // A terminal's lists: a number that is none gives -1; a name without a number is not shown.
    EXPECT_EQ(d.Clients[0].R.TVkOn,
              (std::vector<TTVkToTerm>{{true, "A", 80}, {true, "B", -1}, {false, "C", 0}}));

    EXPECT_EQ(d.Glob.NoteColorStat, 100);
    EXPECT_TRUE(m.LoadingFinished());
}

TEST_F(LoadTest, DemoConfiguration) {
    writeKordel(settest::demoKordelIni(cfg()));
    TDataLink sqlite{"SQLite", cfg() + "Tarvex.db", "", "", ""};
    ASSERT_TRUE(WriteDataLinkFile(cfg() + "Tarvex.udl", sqlite));
    ASSERT_TRUE(start());
    const TSetData& d = m.D;
    ASSERT_EQ(d.Units.size(), 4u);
    EXPECT_EQ(d.Units[1].R.TvkName, cp("Terminál 1"));
    EXPECT_EQ(d.Units[1].R.IpAdr, "127.0.0.3");
    EXPECT_EQ(d.Units[2].R.PvGroup, "Lisovna");
    EXPECT_EQ(d.Units[3].R.ShiftCrosPerc, 20);
    ASSERT_EQ(d.Activity.size(), 3u);
    EXPECT_EQ(d.Activity[1].R.BeginCode, "PRODUCT-A7");
    EXPECT_EQ(d.Activity[1].R.ActTypSrv, 2);
    EXPECT_EQ(d.Activity[1].R.Act100perc, 480);
    EXPECT_TRUE(d.Glob.DataToDB);
    EXPECT_EQ(d.Glob.CfgNameDB, An(cfg() + "Tarvex.udl"));
    // No stored address of the collector: the first adapter with an address proposes one.
    EXPECT_EQ(d.Glob.HttpGet, "http://192.168.5.10:8181/");
    // Without the supervision file the next save creates it: the save buttons are on.
    EXPECT_TRUE(m.SaveButtonsEnabled());
    EXPECT_EQ(m.ChangedAreasText(), QString::fromUtf8("Společném"));
}

TEST_F(LoadTest, FileOfTheWindowsPrograms) {
    writeKordel(testsupport::fixture("configuration/Kordel-windows.ini"));
    ASSERT_TRUE(start());
    const TSetData& d = m.D;
    ASSERT_EQ(d.Units.size(), 3u);
    const auto* lis = findNode(d.Units, cp("Lis Šmeral 1"));
    ASSERT_NE(lis, nullptr);
    EXPECT_DOUBLE_EQ(lis->R.In1multi, 1.5);
    EXPECT_EQ(lis->R.NotePreSet, (std::vector<std::string>{cp("Čeká na materiál"), cp("Výměna nástroje")}));
    EXPECT_EQ(lis->R.SerialNo, 4711);
    EXPECT_TRUE(findNode(d.Units, cp("Součet lisů"))->R.IsVirtual());
    EXPECT_EQ(findNode(d.Units, cp("Vrtačka č. 2"))->R.IpPort, 10101);
    EXPECT_DOUBLE_EQ(d.Activity[0].R.SpeedReq, 12.5);
    EXPECT_EQ(d.Glob.Shift3To, 5);
    EXPECT_FALSE(d.Glob.IpOrMac);
    EXPECT_EQ(d.Glob.OperAnyEndStr, "KONEC");
    EXPECT_EQ(d.Glob.StartCoreTout, 90);
    EXPECT_FALSE(d.Glob.SvcStartServer);
    EXPECT_EQ(d.Glob.EmlSubj, cp("Sběr dat neběží"));
    // Backslash paths become '/' paths.
    EXPECT_EQ(d.Glob.BakDataDir, cp("D:/Záloha/Tarvex/"));

    // Passwords of an earlier version in the clear are read, and the next save protects them.
    EXPECT_EQ(d.Glob.DBPass.Text, "Heslo123");
    EXPECT_EQ(d.Glob.Password.Text, "PostaHeslo");
    EXPECT_EQ(d.DoIt[0].R.Password.Text, "AkceHeslo");
    EXPECT_TRUE(m.AreaChanged(1));
    EXPECT_TRUE(m.AreaChanged(5));

    // The stored connection file is not on this computer: the program's own one is made, for
    // the stored account but without its password, readable by its owner only.
    const QString udl = env.AppExeFolder + "Tarvex.udl";
    EXPECT_EQ(d.Glob.CfgNameDB, An(udl));
    TDataLink link;
    ASSERT_TRUE(ReadDataLinkFile(udl, link));
    EXPECT_EQ(link.UserID, "sa_Tarvex");
    EXPECT_EQ(link.InitialCatalog, "Tarvex");
    EXPECT_TRUE(link.Password.isEmpty());
    EXPECT_EQ(QFileInfo(udl).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(LoadTest, LargeGeneratedConfiguration) {
    writeKordel(kordelgen::MakeKordelIni({500, 2000}));
    ASSERT_TRUE(start());
    ASSERT_EQ(m.D.Units.size(), 500u);
    ASSERT_EQ(m.D.Activity.size(), 2000u);
    EXPECT_EQ(m.D.Units[499].R.SerialNo, 1499);
    EXPECT_EQ(m.D.Activity[1999].R.EndCode, "E2999");
    EXPECT_EQ(m.D.Clients[0].R.TVkOn.size(), 2u);
    EXPECT_TRUE(prompt.asked.empty() || !prompt.texts().contains("Opakuje")) << prompt.texts().toStdString();
}

// ---- Folders of a start ----

struct FolderCase {
    const char* name;
    const char* ambrel;          // Ambrel.ini in the common folder, "" for none; @LOCAL@, @OWN@
    const char* kordelWhere;     // "common", "local", "own" or "" (where a Kordel.ini lies)
    const char* etc;             // CoreDir of the installation setting, "" for none
    const char* mode;            // expected LogDirModeStr
    const char* cfgFolder;       // expected folder in use: "common", "local", "own"
    bool asked;                  // the question about a missing Kordel.ini
};

class StartFolderTest : public SetTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(StartFolderTest, DecidesFoldersAndCreatesWhatIsMissing) {
    const FolderCase& c = GetParam();
    const QString own = tmp.path() + "own/";
    auto folder = [&](const std::string& w) {
        return w == "local" ? env.LocalAppDataDir : (w == "own" ? own : env.CommonAppDataDir);
    };
    auto fill = [&](QString t) {
        return t.replace("@LOCAL@", env.LocalAppDataDir).replace("@OWN@", own).replace("@COMMON@", env.CommonAppDataDir);
    };
    if (*c.ambrel) {
        ASSERT_TRUE(writeBytes(env.CommonAppDataDir + "Ambrel.ini", fill(c.ambrel).toStdString()));
    }
    if (*c.kordelWhere) writeKordel("[Glob]\r\n", folder(c.kordelWhere));
    if (*c.etc) {
        QDir().mkpath(tmp.path() + "etc");
        ASSERT_TRUE(writeBytes(env.EtcFile, "[Tarvex]\r\nCoreDir=" + fill(c.etc).toStdString() + "\r\n"));
    }
    prompt.answers = {plat::PromptAnswer::No};
    ASSERT_TRUE(start());
    EXPECT_EQ(m.Dirs.LogDirModeStr, c.mode);
    EXPECT_EQ(m.Dirs.CfgGlobDirRef, folder(c.cfgFolder));
    EXPECT_EQ(prompt.texts().contains("Nebyl nalezen soubor"), c.asked) << prompt.texts().toStdString();
    EXPECT_TRUE(QFileInfo(m.Dirs.CfgGlobDirRef + "Data").isDir());
    EXPECT_TRUE(QFileInfo(env.CommonAppDataDir + "Temp").isDir());
    if (!*c.ambrel) {
        // A first start writes Ambrel.ini naming the folder it uses.
        plat::IniFile a(env.CommonAppDataDir + "Ambrel.ini");
        EXPECT_EQ(a.ReadString("Folders", "LogDirModeStr", ""), c.mode);
        EXPECT_EQ(Wi(a.ReadString("Folders", "CoreDirSel", "")), folder(c.cfgFolder));
        EXPECT_EQ(Wi(a.ReadString("Folders", "CoreDirOwn", "")), folder(c.cfgFolder));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFolderTest,
    ::testing::Values(FolderCase{"CleanMachine", "", "", "", "Common", "common", false},
                      FolderCase{"OnlyLocalConfiguration", "", "local", "", "Local", "local", false},
                      FolderCase{"InstallationSetting", "", "own", "@OWN@", "Own", "own", false},
                      FolderCase{"OwnFolderWithoutKordelIni",
                                 "[Folders]\r\nLogDirModeStr=Own\r\nCoreDirSel=@OWN@\r\nCoreDirOwn=@OWN@\r\n", "", "",
                                 "Own", "own", true},
                      FolderCase{"ModeInLowerCaseIsRecomputed",
                                 "[Folders]\r\nLogDirModeStr=common\r\nCoreDirSel=@LOCAL@\r\n", "local", "", "Local",
                                 "local", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadTest, SettingsFilesThatCannotBeOpenedAreNamedAtStart) {
    // Folders stand where the files would go.
    const QString kordelIni = cfg() + "Kordel.ini", appIni = env.AppExeFolder + "KordelApp.ini";
    for (const QString& f : {cfg() + "Ambrel.ini", kordelIni, appIni}) ASSERT_TRUE(QDir().mkpath(f));
    EXPECT_EQ(SetFormCreateFolders(m, env), QString::fromUtf8("Chyba přístupu do souboru ") + cfg() + "Ambrel.ini\n");
    SetInit(m);
    QStringList warnings;
    for (const plat::PromptRequest& r : prompt.asked)
        if (r.icon == plat::PromptIcon::Warning && r.systemModal) warnings << r.text;
    const QString text = QString::fromUtf8("Chyba při vytváření souboru ");
    EXPECT_EQ(warnings, (QStringList{text + kordelIni, text + appIni}));
}

TEST_F(LoadTest, StartFromANetworkShareEndsOnNo) {
    env.ExePath = "//server/share/Kordel";
    writeKordel("[ModuleNameList]\r\nA0=Lis\r\n");
    prompt.answers = {plat::PromptAnswer::No};
    SetFormCreateFolders(m, env);
    EXPECT_FALSE(SetInit(m));
    EXPECT_TRUE(prompt.texts().contains(QString::fromUtf8("nespouštíte z lokálního disku")));
    EXPECT_FALSE(m.LoadingFinished());
    EXPECT_EQ(m.KordelIni, nullptr);
    EXPECT_TRUE(m.D.Units.empty());
}
