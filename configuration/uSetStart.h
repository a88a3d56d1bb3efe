#pragma once
// Kordel's start-up without its windows: which folders and settings files it uses (Ambrel.ini
// in the common, local or program folder, else the installation's read-only setting, else the
// defaults), what it creates when something is missing, the start-up checks, and the reading
// of the whole configuration into the model in the order the main window needs it.
#include "configuration/uSetModel.h"

// Kordel's own settings (window placement, pages, export and import), in the program's folder.
inline constexpr const char* KordelAppIniName = "KordelApp.ini";

// The folders a start works with; tests pass their own.
struct TSetEnv {
    QString CommonAppDataDir;  // common application data + "Velkaro/Tarvex/"
    QString LocalAppDataDir;   // local application data + "Velkaro/Tarvex/"
    QString AppExeFolder;      // where the program keeps its own files, ending with '/'
    QString ExePath;           // the program file
    QString EtcFile;           // the installation's read-only setting ([Tarvex] CoreDir)
};
// The platform's folders: application data, the program's own folder (or the local folder when
// that is not writable), /etc/velkaro/Tarvex.ini.
TSetEnv DefaultSetEnv();

// The first part of the start (the main window's creation): fills m.Dirs from Ambrel.ini or the
// installation setting, and creates Ambrel.ini when none was found. Returns the texts for the
// information window (empty when there is nothing to tell).
QString SetFormCreateFolders(TSetModel& m, const TSetEnv& env);

// The start-up routine: the local-disk check, the question about a missing Kordel.ini, the
// folders it creates, warnings about settings files it cannot open, and the reading of Kordel.ini into the model. False ends the program.
// Afterwards (unless the user refused to start from a network drive) loading is finished and
// every change marks its area.
bool SetInit(TSetModel& m);

// Sets the folder globals of the common units (data, temporary and settings folders) and the
// database settings they use (CfgNameDB, DBName, DBUser, DBPass) from the model.
void SetApplyGlobals(const TSetModel& m);

// What the page "Data" shows for a folder mode.
struct TDataFolderView {
    QString CoreDirSel;     // the configuration folder the mode selects ("???????" for no mode)
    QString CoreDirOwn;     // the own folder as entered, ending with '/'
    QString LogDataDir;     // CoreDirSel + "Data/"
    QString MoveWarning;    // shown when the selection differs from the folder in use
    QString Description;    // what the folder holds
    bool CommonBold = false;
    bool LocalBold = false;
    bool OwnEditable = false;
    bool ModeError = false;
};
// Recomputes CoreDirSel (and CoreDirOwn from the text of the own-folder box) for a mode and
// describes the selected folder.
TDataFolderView CheckDataFolder(TSetModel& m, const QString& mode, const QString& ownFolderText);
