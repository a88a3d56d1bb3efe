/*
 * Resolves the folders at start-up, loads the configuration into the model and judges a data
 * folder picked afterwards. SetFormCreateFolders fills m.Dirs from the environment and Ambrel.ini
 * and has to run before SetInit, which takes the folder of Kordel.ini from there. SetInit reads
 * that file once, passes the document through the loaders and keeps it as the base for later
 * merges. SetApplyGlobals copies folders and database settings from the model to process-wide
 * variables, so a later change in the model needs another call. CheckDataFolder works on the same
 * m.Dirs and leaves CfgGlobDirRef, the folder loaded from, as it is.
 */
#include "configuration/uSetStart.h"

#include "common/uAmbrelIni.h"
#include "common/uAnsiCompat.h"
#include "common/uKordelIni.h"
#include "common/uQuillonServiceIni.h"
#include "common/uDataLink.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "common/uUtils.h"
#include "configuration/uSetLoad.h"
#include "configuration/uSetUi.h"
#include "configuration/u_ARPTx.h"
#include "platform/Prompt.h"
#include "platform/SpecialDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace A = AmbrelIni;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }
QString caption() { return QCoreApplication::applicationName(); }

bool fileExists(const QString& path) { return QFileInfo(path).isFile(); }

// The answer is dropped: a warning informs the user and the caller carries on with its work.
void warn(const QString& text) {
    plat::PromptRequest r;
    r.caption = caption();
    r.text = text;
    r.icon = plat::PromptIcon::Warning;
    r.systemModal = true;
    plat::prompt().ask(r);
}

// A folder of the system's own notation (backslashes) with exactly one trailing '/'.
QString folderText(const QString& text) { return text.isEmpty() ? text : IncludeTrailingSlash(text); }

// A folder text read from Ambrel.ini or the installation setting.
QString readFolder(const plat::IniFile& ini, const char* section, const char* key) {
    // An absent key gives empty text and folderText keeps it empty, so SetFormCreateFolders can
    // still tell that no folder was named and use its default. A lone "/" would pass for a chosen
    // folder.
    return folderText(plat::ToSlashes(Wi(ini.ReadString(section, key, ""))));
}

void createFolder(const QString& folder, const QString& failText) {
    if (!QFileInfo(folder).isDir() && !plat::ForceDirectories(folder)) warn(failText + folder);
}

// A settings file that is there and can be read, or that can be made where it is missing.
void checkSettingsFile(const QString& path) {
    const QFileInfo f(path);
    // Nothing is created here: a missing file passes when its folder exists. A folder that bears
    // the file's name fails, because f.exists() is true but f.isFile() is not.
    const bool usable = f.exists() ? f.isFile() && f.isReadable() : QFileInfo(f.absolutePath()).isDir();
    if (!usable) warn(u8("Chyba při vytváření souboru ") + path);
}

}  // namespace

TSetEnv DefaultSetEnv() {
    const TFolderSettings f = DefaultFolderSettings();
    TSetEnv e;
    e.CommonAppDataDir = f.CommonAppDataDir;
    e.LocalAppDataDir = f.LocalAppDataDir;
    e.AppExeFolder = IncludeTrailingSlash(plat::ExeSideDir());
    e.ExePath = plat::ExecutablePath();
    e.EtcFile = plat::EtcDir() + "/Tarvex.ini";
    return e;
}

// Errors are collected in the returned text instead of being prompted; an empty result means there
// were none. All paths come from env, so a caller can point the whole start at other folders.
QString SetFormCreateFolders(TSetModel& m, const TSetEnv& env) {
    TSetFolders& d = m.Dirs;
    QString info;
    d.CommonAppDataDir = folderText(env.CommonAppDataDir);
    d.LocalAppDataDir = folderText(env.LocalAppDataDir);
    d.AppExeFolder = folderText(env.AppExeFolder);
    d.ExePath = env.ExePath;
    d.CoreDirOwn.clear();
    d.CoreDirSel.clear();
    d.LogDirModeStr.clear();

    // Ambrel.ini: the common folder, the local one, the program's folder; the first one found.
    d.CommonFileFound = false;
    for (const QString& dir : {d.CommonAppDataDir, d.LocalAppDataDir, d.AppExeFolder}) {
        // An empty folder is skipped because the bare file name would be looked up in the current
        // directory.
        if (dir.isEmpty() || !fileExists(dir + A::FileName)) continue;
        plat::IniFile ini(dir + A::FileName);
        d.CoreDirOwn = readFolder(ini, A::Folders::Section, A::Folders::CoreDirOwn);
        d.CoreDirSel = readFolder(ini, A::Folders::Section, A::Folders::CoreDirSel);
        d.LogDirModeStr = Wi(ini.ReadString(A::Folders::Section, A::Folders::LogDirModeStr, ""));
        d.CommonFileFound = true;
        // The first file found decides alone: a key missing in it is not looked up in the later
        // folders but gets its default below.
        break;
    }
    // Without one, the installation's own setting names the folder.
    if (!d.CommonFileFound && !env.EtcFile.isEmpty() && fileExists(env.EtcFile)) {
        plat::IniFile etc(env.EtcFile);
        // CommonFileFound stays false here, so the folder taken from this setting is still written
        // to a new Ambrel.ini at the end.
        d.CoreDirOwn = d.CoreDirSel = readFolder(etc, "Tarvex", "CoreDir");
    }

    // The local folder only when the configuration lives there and not in the common one.
    auto byDefault = [&] {
        // With Kordel.ini in both folders, or in neither, the common folder wins.
        if (fileExists(d.LocalAppDataDir + KordelIni::FileName) && !fileExists(d.CommonAppDataDir + KordelIni::FileName))
            return d.LocalAppDataDir;
        return d.CommonAppDataDir;
    };
    if (d.CoreDirOwn.isEmpty()) d.CoreDirOwn = byDefault();
    if (d.CoreDirSel.isEmpty()) d.CoreDirSel = byDefault();

    // A mode is recognised only as written; otherwise it follows from the folders.
    if (d.LogDirModeStr != A::ModeOwn && d.LogDirModeStr != A::ModeLocal && d.LogDirModeStr != A::ModeCommon) {
        // The order counts when folders coincide: if CoreDirSel and CoreDirOwn both equal the
        // common folder, the mode is common, not own. A CoreDirSel of "D:/X/" matching only
        // CoreDirOwn gives own.
        if (d.CoreDirSel == d.CommonAppDataDir) {
            d.LogDirModeStr = A::ModeCommon;
        } else if (d.CoreDirSel == d.LocalAppDataDir) {
            d.LogDirModeStr = A::ModeLocal;
        } else if (d.CoreDirSel == d.CoreDirOwn) {
            d.LogDirModeStr = A::ModeOwn;
        } else {
            // The selected folder matches none of the three, so no mode can describe it; the
            // selection itself is moved to the common folder to keep mode and folder in agreement.
            d.LogDirModeStr = A::ModeCommon;
            d.CoreDirSel = d.CommonAppDataDir;
        }
    }
    // From here CfgGlobDirRef stands for the folder in use, while CoreDirSel may change with the
    // user's choice; a difference between the two means a move.
    d.CfgGlobDirRef = d.CoreDirSel;
    d.CfgGlobDirEdit.clear();
    d.GlobDirChanged = false;

    // A first start: Ambrel.ini names the folder this start uses.
    if (!d.CommonFileFound) {
        QString folder = d.CommonAppDataDir;
        if (!plat::ForceDirectories(folder)) folder = d.AppExeFolder;
        const QString path = folder + A::FileName;
        // Opening for read and write creates the file when it is missing and proves write access,
        // without emptying an existing one. The temporary QFile is closed again before IniFile
        // takes over.
        if (!QFile(path).open(QIODevice::ReadWrite)) {
            info += u8("Chyba přístupu do souboru ") + path + "\n";
        } else {
            plat::IniFile ambrel(path);
            const bool ok = ambrel.Modify([&](plat::IniDocument& doc) {
                doc.setValue(A::Folders::Section, A::Folders::LogDirModeStr, An(d.LogDirModeStr));
                doc.setValue(A::Folders::Section, A::Folders::CoreDirSel, An(d.CoreDirSel));
                // Without an Ambrel.ini both folders came from the same source, so CoreDirSel
                // equals CoreDirOwn here and serves for both keys.
                doc.setValue(A::Folders::Section, A::Folders::CoreDirOwn, An(d.CoreDirSel));
            });
            if (!ok) info += u8("Chyba při zápisu do souboru ") + path + "\n";
        }
    }
    return info;
}

void SetApplyGlobals(const TSetModel& m) {
    TFolderSettings f;
    f.CommonAppDataDir = m.Dirs.CommonAppDataDir;
    f.LocalAppDataDir = m.Dirs.LocalAppDataDir;
    // The folder settings get the folder the configuration is read from, whereas the global
    // CoreDirSel below gets the selected one; they differ while a move is pending.
    f.CoreDirSel = m.Dirs.CfgGlobDirRef;
    QString exe = m.Dirs.AppExeFolder;
    if (exe.endsWith('/')) exe.chop(1);
    f.ExeFolder = exe;
    ApplyFolderSettings(f);
    ::LogDirModeStr = m.Dirs.LogDirModeStr;
    ::CoreDirSel = m.Dirs.CoreDirSel;
    ::CoreDirOwn = m.Dirs.CoreDirOwn;
    ::CfgNameDB = plat::ToSlashes(Wi(m.D.Glob.CfgNameDB));
    ::DBName = Wi(m.D.Glob.DBName);
    ::DBUser = Wi(m.D.Glob.DBUser);
    ::DBPass = m.D.Glob.DBPass.Text;
}

// Returns false when the user declines to start or when loading throws. Only a complete load
// replaces m.KordelBase and m.Loaded.
bool SetInit(TSetModel& m) {
    ISetWindow& ui = SetWindow();
    TSetFolders& d = m.Dirs;
    ui.SplashText(u8("Příprava čtení nastavení"));

    // Started from a network share or a removable drive, the settings may vanish under it.
    const QString kind = DriveTypeStr(d.ExePath);
    if (kind != sHardDrive) {
        plat::PromptRequest r;
        r.caption = caption();
        r.text = LngWi("PozorProgramNesp", "!!! Pozor !!!, program nespouštíte z lokálního disku.") + "\n" +
                 LngWi("TypZarizeniJe", "Typ zařízení je : -  ") + kind + " -\n" +
                 LngWi("CestaOdkudProgra", "Cesta odkud program spouštíte je : ") + "\n" + d.ExePath + "\n\n" +
                 LngWi("DoporucujemeProg", "!!! Doporučujeme program spouštět pouze z lokálního disku !!!") + "\n" +
                 LngWi("ChceteProgramOpr", "Chcete program opravdu spustit?");
        r.icon = plat::PromptIcon::Warning;
        r.buttons = plat::PromptButtons::YesNo;
        r.systemModal = true;
        // Declining leaves before anything is loaded, so the steps after the try block do not run
        // either.
        if (plat::prompt().ask(r) != plat::PromptAnswer::Yes) return false;
    }

    bool ok = false;
    TSetLoadIssues issues;
    try {
        // Ambrel.ini names a folder without a configuration: perhaps it lives elsewhere.
        if (d.CommonFileFound && !fileExists(d.CfgGlobDirRef + KordelIni::FileName)) {
            plat::PromptRequest r;
            r.caption = caption();
            r.text = u8("Nebyl nalezen soubor s nastavením") + "\n" + d.CfgGlobDirRef + KordelIni::FileName + "\n" +
                     u8("Chete vybrat jiné umístění souboru Kordel.ini s nastavením a složky pro data?");
            r.icon = plat::PromptIcon::Question;
            r.buttons = plat::PromptButtons::YesNo;
            if (plat::prompt().ask(r) == plat::PromptAnswer::Yes) {
                const QString chosen = ui.ChooseKordelIni(d.CfgGlobDirRef);
                // Only CfgGlobDirRef follows the chosen file; CoreDirSel keeps the folder from
                // Ambrel.ini, so the two may differ from here on. A cancelled choice changes
                // nothing.
                if (!chosen.isEmpty()) d.CfgGlobDirRef = folderText(QFileInfo(chosen).absolutePath());
            }
        }
        // Comes before the check of Kordel.ini, which accepts a missing file only if its folder
        // exists.
        createFolder(d.CfgGlobDirRef + "Data/", u8("Nepodařilo se vytvořit složku "));
        checkSettingsFile(d.CfgGlobDirRef + KordelIni::FileName);
        checkSettingsFile(d.AppExeFolder + KordelAppIniName);
        m.KordelIni = std::make_unique<plat::IniFile>(d.CfgGlobDirRef + KordelIni::FileName);
        // One read serves all loaders below, so they see the same state even if the collector
        // writes to the file meanwhile.
        plat::IniDocument doc = m.KordelIni->ReadDocument();
        // The reference survives the reset on the next line: assigning to m.D replaces the values
        // in place and g still names its Glob.
        TSetGlob& g = m.D.Glob;
        m.D = TSetData{};

        ReadSupervision(doc, g, issues);
        LoadEntityLists(doc, m.D, issues);
        ui.SplashText(u8("Čte se nastavení klientů"));
        LoadClientTerminals(doc, m.D, issues);
        ui.SplashText(u8("Čte se společné nastavení"));
        ReadGlobOperation(doc, g);

        createFolder(d.CommonAppDataDir + "Temp/", u8("Není možné vytvořit složku "));
        createFolder(d.CoreDirSel + "Data/", u8("Není možné vytvořit složku "));
        d.CfgGlobDirEdit.clear();

        ReadGlobData(doc, g, An(d.CommonAppDataDir + "Bak/"), issues);
        g.BakDataDir = An(plat::ToSlashes(Wi(g.BakDataDir)));
        // The connection file: the stored one, else the program's default one, made when missing.
        QString udl = plat::ToSlashes(Wi(g.CfgNameDB));
        if (udl.isEmpty() || !fileExists(udl)) {
            udl = d.AppExeFolder + "Tarvex.udl";
            if (!fileExists(udl)) {
                // The file is made after the globals have received the database settings just
                // loaded. They still hold the old CfgNameDB, which is one reason for the second
                // call at the end.
                SetApplyGlobals(m);
                CreateUdlFile(udl, false, false);
            }
        }
        g.CfgNameDB = An(udl);
        ReadGlobServices(doc, g);
        // The address is built from g.HttpPort, so this has to follow the reading of the settings.
        if (g.HttpGet.empty()) g.HttpGet = An(FirstAdapterHttpUrl(g.HttpPort));

        m.KordelBase = std::move(doc);
        // Taken after the connection file, backup folder and address were filled in, so m.D and
        // m.Loaded start out equal. The document was moved away just before and must not be used
        // any more.
        m.Loaded = m.D;
        SetApplyGlobals(m);
        ok = true;
    } catch (const std::exception&) {
        ok = false;
    }
    // Runs after a failed load too, so the model leaves its loading state and list users are told
    // in both cases.
    m.SetLoadingFinished();
    m.NotifyListsReloaded();

    // issues is declared outside the try block, so values found out of range before an exception
    // are still reported.
    if (!issues.OutOfRange.isEmpty()) {
        warn(LngWi("HodnotyMimoRozsah", "Pozor, v souboru Kordel.ini jsou hodnoty mimo rozsah, použity výchozí:") +
             "\n" + issues.OutOfRange.join("\n"));
    }
    // Passwords of an earlier version, stored in the clear: the next save protects them.
    if (issues.LegacyGlobSecret) m.MarkSettingsChanged(1);
    // Global and action passwords are marked separately, as areas 1 and 5, so one kind alone does
    // not mark the other.
    if (issues.LegacyActionSecret) m.MarkSettingsChanged(5);
    // Without the supervision file the next save creates it.
    if (!fileExists(QuillonServiceIniPath(d.CommonAppDataDir))) m.MarkSettingsChanged(8);
    return ok;
}

// Besides building the view this changes the model: CoreDirOwn is stored in each mode, even when
// the own folder is not selected, and CoreDirSel follows the mode. Nothing is written to disk.
TDataFolderView CheckDataFolder(TSetModel& m, const QString& mode, const QString& ownFolderText) {
    TSetFolders& d = m.Dirs;
    TDataFolderView v;
    d.CoreDirOwn = folderText(plat::ToSlashes(ownFolderText));
    v.CoreDirOwn = d.CoreDirOwn;
    if (mode == A::ModeCommon) {
        d.CoreDirSel = d.CommonAppDataDir;
    } else if (mode == A::ModeLocal) {
        d.CoreDirSel = d.LocalAppDataDir;
    } else if (mode == A::ModeOwn) {
        d.CoreDirSel = d.CoreDirOwn;
    } else {
        // An unknown mode puts this marker in the model, so CoreDirSel names no real folder until
        // a valid mode is checked. The disk is not examined in that case.
        d.CoreDirSel = "???????";
        v.ModeError = true;
    }
    v.CoreDirSel = d.CoreDirSel;
    v.LogDataDir = d.CoreDirSel + "Data/";
    // With the configuration loaded from "C:/A/" and "D:/B/" selected, the warning names "D:/B/";
    // selecting "C:/A/" again leaves it empty.
    if (d.CoreDirSel != d.CfgGlobDirRef)
        v.MoveWarning = u8("Pozor !!! data a nastavení bude nově umístěno do složky:") + "\n" + d.CoreDirSel;
    v.CommonBold = mode == A::ModeCommon;
    v.LocalBold = mode == A::ModeLocal;
    v.OwnEditable = mode == A::ModeOwn;
    if (v.ModeError) {
        v.Description = u8("Chyba při výběru složky");
        return v;
    }

    const QString folder = d.CoreDirSel;
    // The tests below go from the folder to the file to its readability, so the description names
    // the first obstacle met.
    const QFileInfo ini(folder + KordelIni::FileName);
    if (!QFileInfo(folder).isDir()) {
        v.Description = u8("Složka neexistuje");
    } else if (!ini.exists()) {
        v.Description = u8("Složka již existuje ale neobsahuje konfigurační soubor Kordel.ini");
    } else if (!ini.isReadable()) {
        v.Description = u8("Chyba při kontrole souboru Kordel.ini");
    } else {
        v.Description = u8("Složka obsahuje soubor Kordel.ini , velikost : ") + QString::number(ini.size()) +
                        u8("B , datum změny : ") + Wi(AnDateTimeToStr(QDateTimeToDateTime(ini.lastModified()))) +
                        "\n";
        const QString data = folder + "Data/";
        // Each question mark stands for one character: Log240131.tvkd is counted, Log2401.tvkd is
        // not. A missing folder also gives an empty list, which is why isDir is tested before
        // isEmpty.
        const QFileInfoList days = QDir(data).entryInfoList({"Log??????.tvkd"}, QDir::Files);
        if (!QFileInfo(data).isDir()) {
            v.Description += u8("Složka neobsahuje složku pro data ") + data;
        } else if (days.isEmpty()) {
            v.Description += u8("Složka ") + data + u8(" neobsahuje žádné soubory s daty");
        } else {
            // Starts invalid so that the first file is taken unconditionally; the newest is then
            // found by modification time, not by file name.
            QDateTime newest;
            for (const QFileInfo& f : days)
                if (!newest.isValid() || f.lastModified() > newest) newest = f.lastModified();
            v.Description += u8("Složka pro data ") + data + u8(" obsahuje ") + QString::number(days.size()) +
                             u8(" souborů s daty") + "\n" + u8("Poslední datum změny v datových souborech je ") +
                             Wi(AnDateTimeToStr(QDateTimeToDateTime(newest)));
        }
    }
    return v;
}
