// Save-all: the files it writes, byte for byte where other programs read them, the merge with
// the collector's writes, the folder switch and its confirmation, and the failures it reports.
#include "KordelGen.h"
#include "common/uDataLink.h"
#include "configuration/uSetLists.h"
#include "configuration/uSetSave.h"
#include "platform/IniFile.h"
#include "common/uProtectedSetting.h"
#include "platform/SecretStore.h"
#include "tests/configuration/SetTestSupport.h"

#include <QCryptographicHash>
#include <QFileInfo>

using settest::findNode;
using settest::SetTest;
using testsupport::cp;
using testsupport::fileExists;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

class SaveTest : public SetTest {
protected:
    void startDemo() {
        writeKordel(settest::demoKordelIni(cfg()));
        TDataLink sqlite{"SQLite", cfg() + "Tarvex.db", "", "", ""};
        ASSERT_TRUE(WriteDataLinkFile(cfg() + "Tarvex.udl", sqlite));
        ASSERT_TRUE(start());
    }
    TSetSaveResult saveAll() {
        m.PrepareSaveAll();
        TSetSaveResult r = SaveAllSettings(m, nullptr);
        if (r.Completed) m.AfterSave();
        return r;
    }
    // The saved Kordel.ini against the digest and size of its bytes, with the test's folders
    // written as @CFG@ and @TMP@; a differing file is left in the temporary folder for a look.
    void expectPinned(const char* sha256, size_t size) {
        std::string b = portable(kordel());
        const std::string root = An(tmp.path());
        for (size_t p; (p = b.find(root)) != std::string::npos;) b.replace(p, root.size(), "@TMP@");
        const std::string digest =
            QCryptographicHash::hash(QByteArray::fromStdString(b), QCryptographicHash::Sha256).toHex().toStdString();
        const QString keep = QDir::tempPath() + "/velkaro-saved-" + QString::fromStdString(digest) + ".ini";
        if (digest != sha256) writeBytes(keep, b);
        EXPECT_EQ(b.size(), size);
        EXPECT_EQ(digest, sha256) << "the saved file is in " << keep.toStdString();
    }
    // The file with the test's folder written as @CFG@.
    std::string portable(std::string bytes) {
        const std::string folder = An(cfg());
        for (size_t p; (p = bytes.find(folder)) != std::string::npos;) bytes.replace(p, folder.size(), "@CFG@");
        return bytes;
    }
};

}  // namespace

TEST_F(SaveTest, DemoSavedWritesTheGoldenFileAndALoadSaveRoundTripKeepsItsBytes) {
    startDemo();
    ASSERT_TRUE(saveAll().Completed);
    const std::string golden = testsupport::fixture("configuration/demo-saved.ini");
    ASSERT_EQ(portable(kordel()), golden);

    // Loaded again and saved without a change: the same bytes.
    TSetModel again;
    SetFormCreateFolders(again, env);
    ASSERT_TRUE(SetInit(again));
    again.PrepareSaveAll();
    ASSERT_TRUE(SaveAllSettings(again, nullptr).Completed);
    EXPECT_EQ(portable(kordel()), golden);
}

TEST_F(SaveTest, SaveWithoutChangesWritesOnlyTheAlwaysWrittenSections) {
    writeKordel("[ModuleNameList]\r\nA0=Lis\r\n[ModulNameCfg - Lis]\r\nIPAdr=10.0.0.1\r\n");
    ASSERT_TRUE(start());
    m.AfterSave();  // no area marked, even the supervision file's
    ASSERT_TRUE(SaveAllSettings(m, nullptr).Completed);
    EXPECT_EQ(kordel(),
              "[ModuleNameList]\r\nA0=Lis\r\n[ModulNameCfg - Lis]\r\nIPAdr=10.0.0.1\r\n[Glob]\r\nLogDirMode=0\r\n"
              "[Inspektor]\r\nInspPort=8182\r\nStartCoreTout=60\r\nErrToAdminEml=0\r\nSvcStartServer=1\r\n"
              "[Eml]\r\nServerName=\r\nUserName=\r\nSMTPport=465\r\nPassword=\r\nEmlFrom=\r\nEmlTo=\r\nEmlSubj=\r\n"
              "EmlBody=\r\nAuthentication=1\r\nEmlSslOn=1\r\n");
    // The supervision file was missing, so it is made with Kordel's keys.
    plat::IniFile svc(cfg() + "QuillonService.ini");
    EXPECT_EQ(svc.ReadInteger("Inspektor", "InspPort", 0), 8182);
    EXPECT_EQ(svc.ReadInteger("Eml", "SMTPport", 0), 465);
}

TEST_F(SaveTest, ChangesOnlyWritesTheEditedWorkplaceAndListsThemAll) {
    startDemo();
    auto& t = m.D.Units[1];
    t.R.IpAdr = "127.0.0.77";
    t.R.AnyChSave = true;
    m.MarkSettingsChanged(2);
    m.PrepareSaveChanges();
    ASSERT_TRUE(SaveAllSettings(m, nullptr).Completed);
    plat::IniFile ini(cfg() + "Kordel.ini");
    EXPECT_EQ(ini.ReadSectionValues("ModuleNameList"),
              (std::vector<std::string>{"A0=Lis 1", cp("A1=Terminál 1"), "A2=Lis 2", "A3=Analog 1"}));
    EXPECT_EQ(ini.ReadString(cp("ModulNameCfg - Terminál 1"), "IPAdr", ""), "127.0.0.77");
    EXPECT_TRUE(ini.ValueExists(cp("ModulNameCfg - Terminál 1"), "ConMode"));
    // The others were not written: their sections hold only the demo's keys.
    EXPECT_FALSE(ini.ValueExists("ModulNameCfg - Lis 2", "ConMode"));
    EXPECT_FALSE(m.D.Units[1].R.AnyChSave);
}

// A check box switched on the list is a change of the record that "Uložit změny v nastavení"
// writes, not only a marked area.
TEST_F(SaveTest, ChangesOnlyWritesAWorkplaceSwitchedOffOnTheList) {
    startDemo();
    TSetListModel list(m, TSetList::Units);
    ASSERT_TRUE(list.setData(list.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(list.data(list.index(2, 5), Qt::DisplayRole).toString(), "OK");
    m.PrepareSaveChanges();
    ASSERT_TRUE(SaveAllSettings(m, nullptr).Completed);
    plat::IniFile ini(cfg() + "Kordel.ini");
    EXPECT_EQ(ini.ReadString("ModulNameCfg - Lis 2", "SwitchActivity", ""), "0");
}

TEST_F(SaveTest, RenamedWorkplaceLeavesItsOldSection) {
    startDemo();
    m.D.Units[0].R.TvkName = "Lis 9";
    m.MarkSettingsChanged(2);
    saveAll();
    plat::IniFile ini(cfg() + "Kordel.ini");
    EXPECT_EQ(ini.ReadString("ModuleNameList", "A0", ""), "Lis 9");
    EXPECT_EQ(ini.ReadString("ModulNameCfg - Lis 9", "IPAdr", ""), "127.0.0.2");
    EXPECT_TRUE(ini.SectionExists("ModulNameCfg - Lis 1"));
}

// The collector writes Kordel.ini while Kordel is open: device serial numbers and activities
// made from unknown codes. A save keeps them and reports a key both changed.
TEST_F(SaveTest, KeysTheCollectorWroteSinceTheLoadAreKeptAndAConflictIsReported) {
    startDemo();
    {
        plat::IniFile collector(cfg() + "Kordel.ini");
        ASSERT_TRUE(collector.WriteInteger("ModulNameCfg - Lis 1", "ProductID", 231));
        ASSERT_TRUE(collector.WriteInteger("ModulNameCfg - Lis 1", "SerialNo", 101));
        ASSERT_TRUE(collector.WriteInteger("ModulNameCfg - Lis 2", "SerialNo", 555));
        ASSERT_TRUE(collector.Modify([](plat::IniDocument& d) {
            d.setValue("ActivityNameList", "A3", "(AUTO-7)");
            d.setValue("ActivityNameCfg - (AUTO-7)", "SwitchActivity", "1");
            d.setValue("ActivityNameCfg - (AUTO-7)", "BeginCode", "(AUTO-7");
        }));
    }
    m.D.Units[2].R.SerialNo = 777;  // the user types another number for Lis 2
    m.D.Units[1].R.IpAdr = "127.0.0.77";
    m.MarkSettingsChanged(2);
    const TSetSaveResult r = saveAll();
    ASSERT_TRUE(r.Completed);

    plat::IniFile ini(cfg() + "Kordel.ini");
    EXPECT_EQ(ini.ReadInteger("ModulNameCfg - Lis 1", "SerialNo", 0), 101);
    EXPECT_EQ(ini.ReadInteger("ModulNameCfg - Lis 1", "ProductID", 0), 231);
    EXPECT_EQ(ini.ReadInteger("ModulNameCfg - Lis 2", "SerialNo", 0), 777);
    EXPECT_EQ(ini.ReadString("ActivityNameList", "A3", ""), "(AUTO-7)");
    EXPECT_EQ(ini.ReadString("ActivityNameCfg - (AUTO-7)", "BeginCode", ""), "(AUTO-7");
    EXPECT_EQ(ini.ReadString(cp("ModulNameCfg - Terminál 1"), "IPAdr", ""), "127.0.0.77");
    ASSERT_EQ(r.Conflicts.size(), 1);
    EXPECT_TRUE(r.Conflicts[0].startsWith("[ModulNameCfg - Lis 2] SerialNo")) << r.Conflicts[0].toStdString();
    EXPECT_TRUE(prompt.texts().contains("[ModulNameCfg - Lis 2] SerialNo (555 -> 777)")) << prompt.texts().toStdString();

    // The model took the collector's values, so the next save does not undo them.
    EXPECT_EQ(findNode(m.D.Units, "Lis 1")->R.SerialNo, 101);
    ASSERT_NE(findNode(m.D.Activity, "(AUTO-7)"), nullptr);
    EXPECT_TRUE(saveAll().Conflicts.isEmpty());
    EXPECT_EQ(ini.ReadInteger("ModulNameCfg - Lis 1", "SerialNo", 0), 101);
    EXPECT_EQ(ini.ReadString("ActivityNameList", "A3", ""), "(AUTO-7)");
}

// A large plant's file through a save with edits of every kind and the collector's writes since
// the load, then loaded again and saved whole: the bytes of both saves are pinned by their
// digests (the generator always gives the same bytes).
TEST_F(SaveTest, LargeConfigurationSavesTheSameBytes) {
    writeKordel(kordelgen::MakeKordelIni({500, 2000}));
    ASSERT_TRUE(start());
    {
        plat::IniFile collector(cfg() + "Kordel.ini");
        ASSERT_TRUE(collector.Modify([](plat::IniDocument& d) {
            d.setValue(cp("ModulNameCfg - Pracoviště 71"), "SerialNo", "9071");
            d.setValue(cp("ModulNameCfg - Pracoviště 72"), "ProductID", "232");
            d.setValue(cp("ModulNameCfg - Pracoviště 63"), "SerialNo", "9063");
            d.setValue("ActivityNameList", "A2000", "(AUTO-1)");
            d.setValue("ActivityNameCfg - (AUTO-1)", "BeginCode", "(AUTO-1");
        }));
    }
    m.D.Units[60].R.IpAdr = "10.9.9.9";
    m.D.Units[61].R.Groups.push_back({true, "Sklad"});
    m.D.Units[65].R.NotePreSet = {cp("Údržba"), "Pauza", "Test"};
    m.D.Units[62].R.SerialNo = 7777;  // also changed by the collector: a conflict
    m.D.Activity[100].R.Name = cp("Výrobek přejmenovaný");
    m.D.Activity.erase(m.D.Activity.begin() + 200);
    TSetNode<TvstActivityRec> added;
    added.Checked = true;
    added.R.Name = cp("Nový");
    added.R.BeginCode = "N1";
    m.D.Activity.push_back(added);
    const TSetSaveResult r = saveAll();
    ASSERT_TRUE(r.Completed);
    EXPECT_EQ(r.Conflicts.size(), 1);

    expectPinned("4c4825f9a0cfaea434a7302c27227790ceb3142a7628fa1dcb9363ed4a3d875e", 1216291);

    // Loaded again and saved whole: the sections the collector wrote get every key now.
    TSetModel again;
    SetFormCreateFolders(again, env);
    ASSERT_TRUE(SetInit(again));
    again.PrepareSaveAll();
    ASSERT_TRUE(SaveAllSettings(again, nullptr).Completed);
    expectPinned("ef2bfba4792edeeb1f7e419b0bc7f628f52210ffbf5a6bd8eebf97b940d78a8e", 1216624);
}

TEST_F(SaveTest, SupervisionFileKeepsTheViewersKeys) {
    startDemo();
    ASSERT_TRUE(writeBytes(cfg() + "QuillonService.ini",
                           "[Inspektor]\r\nInspPort=9000\r\nInspAutoRestartTime=300\r\n[Redir]\r\nQuillon=/opt/q\r\n"));
    m.D.Glob.InspPort = 8190;
    m.D.Glob.ServerName = "smtp.example.org";
    m.MarkSettingsChanged(8);
    m.PrepareSaveChanges();
    ASSERT_TRUE(SaveAllSettings(m, nullptr).Completed);
    plat::IniFile svc(cfg() + "QuillonService.ini");
    EXPECT_EQ(svc.ReadInteger("Inspektor", "InspPort", 0), 8190);
    EXPECT_EQ(svc.ReadInteger("Inspektor", "InspAutoRestartTime", 0), 300);
    EXPECT_EQ(svc.ReadString("Redir", "Quillon", ""), "/opt/q");
    EXPECT_EQ(svc.ReadString("Eml", "ServerName", ""), "smtp.example.org");
    // The port goes to Kordel.ini's [Glob] too, which area 8 marks.
    plat::IniFile ini(cfg() + "Kordel.ini");
    EXPECT_EQ(ini.ReadInteger("Glob", "InspPort", 0), 8190);
}

TEST_F(SaveTest, ASupervisionPortWrittenOnlyInGlobSurvivesTheFirstSave) {
    struct Case {
        const char* file;
        int port;
    } cases[] = {
        {"[Glob]\r\nInspPort=9191\r\n", 9191},
        {"[Inspektor]\r\nInspPort=9292\r\n[Glob]\r\nInspPort=9191\r\n", 9292},
        {"[Glob]\r\n", 8182},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeKordel(c.file);
        TSetModel model;
        SetFormCreateFolders(model, env);
        ASSERT_TRUE(SetInit(model));
        model.PrepareSaveAll();
        ASSERT_TRUE(SaveAllSettings(model, nullptr).Completed);
        plat::IniFile ini(cfg() + "Kordel.ini");
        EXPECT_EQ(ini.ReadInteger("Inspektor", "InspPort", 0), c.port);
        EXPECT_EQ(ini.ReadInteger("Glob", "InspPort", 0), c.port);
        EXPECT_EQ(plat::IniFile(cfg() + "QuillonService.ini").ReadInteger("Inspektor", "InspPort", 0), c.port);
    }
}

TEST_F(SaveTest, PasswordsAreStoredProtectedAndAnUnchangedOneKeepsItsBytes) {
    writeKordel(testsupport::fixture("configuration/Kordel-windows.ini"));
    ASSERT_TRUE(start());
    m.D.Glob.DBPass.Text = "nove-heslo";
    ASSERT_TRUE(saveAll().Completed);
    const std::string first = kordel();
    EXPECT_EQ(first.find("nove-heslo"), std::string::npos);
    EXPECT_EQ(first.find("PostaHeslo"), std::string::npos);  // the earlier clear ones are protected now
    EXPECT_EQ(first.find("AkceHeslo"), std::string::npos);
    plat::IniFile ini(cfg() + "Kordel.ini");
    struct Stored {
        std::string section, key;
        QString plain;
    };
    for (const Stored& p : {Stored{"Glob", "DBPass", "nove-heslo"}, Stored{"Eml", "Password", "PostaHeslo"},
                            Stored{cp("ActionNameCfg - E-mail údržbě"), "Password", "AkceHeslo"}}) {
        const auto& [sec, key, plain] = p;
        const std::string stored = ini.ReadString(sec, key, "");
        QString back;
        EXPECT_TRUE(plat::SecretStore::isProtected(stored)) << stored;
        EXPECT_EQ(InstallationSecretStore().unprotectText(stored, back), plat::SecretStatus::Ok);
        EXPECT_EQ(back, plain);
    }

    // Loaded again and saved without a change: the protected values keep their bytes.
    TSetModel again;
    SetFormCreateFolders(again, env);
    ASSERT_TRUE(SetInit(again));
    again.PrepareSaveAll();
    ASSERT_TRUE(SaveAllSettings(again, nullptr).Completed);
    EXPECT_EQ(kordel(), first);
}

TEST_F(SaveTest, AFailedWriteNamesTheFileAndKeepsTheChangesMarked) {
    startDemo();
    // Kordel.ini cannot be replaced when a folder stands in its place.
    ASSERT_TRUE(QFile::remove(cfg() + "Kordel.ini"));
    ASSERT_TRUE(QDir().mkpath(cfg() + "Kordel.ini"));
    m.D.Units[0].R.IpAdr = "127.0.0.9";
    m.MarkSettingsChanged(2);
    m.PrepareSaveAll();
    EXPECT_FALSE(SaveAllSettings(m, nullptr).Completed);
    EXPECT_TRUE(prompt.texts().contains(QString::fromUtf8("Nelze zapisovat do souboru ") + cfg() + "Kordel.ini"))
        << prompt.texts().toStdString();
    EXPECT_TRUE(m.AreaChanged(2));
}

// ---- A new configuration folder ----

struct SwitchCase {
    const char* name;
    bool existing;                // the new folder already holds a Kordel.ini
    plat::PromptAnswer answer;    // to the overwrite question
    bool switched;                // the configuration is written into the new folder
    bool written;                 // anything was written at all
    bool dataBlocked = false;     // the new folder's Data/ cannot be made
};

class FolderSwitchTest : public SaveTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(FolderSwitchTest, AmbrelIniNamesTheFolderActuallyUsedAndOnlyAfterTheConfirmation) {
    const SwitchCase& c = GetParam();
    startDemo();
    const std::string oldKordel = kordel();
    const std::string oldAmbrel = readBytes(cfg() + "Ambrel.ini");
    const QString newDir = tmp.path() + "new/";
    const std::string foreign = "[Glob]\r\nForeign=1\r\n";
    if (c.existing) writeKordel(foreign, newDir);
    if (c.dataBlocked) {
        // A file stands where the data folder would go.
        QDir().mkpath(newDir);
        ASSERT_TRUE(testsupport::writeBytes(newDir + "Data", "x"));
    }
    // The folder page: mode "Own" with a new folder.
    m.Dirs.CoreDirOwn = newDir;
    m.Dirs.CoreDirSel = newDir;
    m.Dirs.LogDirModeStr = "Own";
    m.Dirs.CfgGlobDirEdit = newDir;
    m.MarkSettingsChanged(1);
    // Only changes are saved, yet a new folder must get the whole configuration.
    m.PrepareSaveChanges();
    prompt.answers = {c.answer};
    const TSetSaveResult r = SaveAllSettings(m, nullptr);

    EXPECT_EQ(prompt.texts().contains(QString::fromUtf8("Chcete tento soubor přepsat")), c.existing);
    EXPECT_EQ(prompt.texts().contains(QString::fromUtf8("Nelze vytvořit složku ") + newDir + "Data/"), c.dataBlocked);
    EXPECT_EQ(r.Completed, c.written);
    if (!c.written) {
        EXPECT_EQ(kordel(), oldKordel);
        EXPECT_EQ(readBytes(newDir + "Kordel.ini"), foreign);
        EXPECT_EQ(readBytes(cfg() + "Ambrel.ini"), oldAmbrel);
        EXPECT_FALSE(fileExists(cfg() + "QuillonService.ini"));
        return;
    }
    plat::IniFile ambrel(cfg() + "Ambrel.ini");
    if (c.switched) {
        EXPECT_EQ(m.Dirs.CfgGlobDirRef, newDir);
        plat::IniFile ini(newDir + "Kordel.ini");
        EXPECT_EQ(ini.ReadSectionValues("ModuleNameList").size(), 4u);
        EXPECT_EQ(ini.ReadString("ModulNameCfg - Lis 2", "IPAdr", ""), "127.0.0.4");
        EXPECT_EQ(ini.ReadString("Glob", "RunMonAuto", ""), "1");  // the collector's own keys move too
        EXPECT_EQ(ambrel.ReadString("Folders", "LogDirModeStr", ""), "Own");
        EXPECT_EQ(Wi(ambrel.ReadString("Folders", "CoreDirSel", "")), newDir);
        EXPECT_EQ(Wi(ambrel.ReadString("Folders", "CoreDir", "")), newDir);
        EXPECT_EQ(readBytes(env.AppExeFolder + "Ambrel.ini"), readBytes(cfg() + "Ambrel.ini"));
        EXPECT_TRUE(QFileInfo(newDir + "Data").isDir());
    } else {
        // Refused: the configuration stays where it was and Ambrel.ini keeps naming it.
        EXPECT_EQ(m.Dirs.CfgGlobDirRef, cfg());
        EXPECT_EQ(m.Dirs.CoreDirSel, cfg());
        EXPECT_TRUE(m.Dirs.CfgGlobDirEdit.isEmpty());
        if (c.existing)
            EXPECT_EQ(readBytes(newDir + "Kordel.ini"), foreign);
        else
            EXPECT_FALSE(fileExists(newDir + "Kordel.ini"));
        EXPECT_FALSE(fileExists(env.AppExeFolder + "Ambrel.ini"));
        EXPECT_EQ(readBytes(cfg() + "Ambrel.ini"), oldAmbrel);
        EXPECT_EQ(m.Dirs.LogDirModeStr, "Common");
        EXPECT_NE(kordel().find("LogDirMode=0"), std::string::npos);
    }
    EXPECT_TRUE(fileExists(cfg() + "QuillonService.ini"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderSwitchTest,
                         ::testing::Values(SwitchCase{"OverwriteYes", true, plat::PromptAnswer::Yes, true, true},
                                           SwitchCase{"KeepOldNo", true, plat::PromptAnswer::No, false, true},
                                           SwitchCase{"Cancel", true, plat::PromptAnswer::Cancel, false, false},
                                           SwitchCase{"EmptyNewFolder", false, plat::PromptAnswer::Yes, true, true},
                                           SwitchCase{"DataFolderCannotBeMade", false, plat::PromptAnswer::Yes, false,
                                                      true, true}),
                         [](const auto& info) { return std::string(info.param.name); });
