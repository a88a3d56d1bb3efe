#pragma once
// The data location dialog without its widgets: how the data come (database, files over HTTP,
// files from a shared folder), the collector's address, the block size, the own and the shared
// folder. The settings take effect at the next start of the program.
#include <QString>

struct TMonCorePathForm {
    int Mode = 0;  // 0 files over HTTP, 1 the database, 2 files from a shared folder
    QString edtCmdLiToCore;
    QString edt1;  // FetchBlockMax
    bool chkUserDataSw = false;
    QString edtUserDataDir;
    bool chkUserDataNotGet = false;
    QString edtShareDataDir;
    bool OwnEnabled = true;  // the own-folder and shared-folder controls (UserDataEnabled)
    QString lbl2;            // the default address
    QString lbl3;            // "Lokální nastavení    " and the settings file
};
// FormShow: the controls from the settings in memory.
TMonCorePathForm MonCorePathShow();
// "Uložit", key by key in this order: CliMonReadFiDB, CliMonReadShare (not with the database),
// CmdLiToCore, FetchBlockMax, UserDataSw, UserDataDir (empty unless the folder exists),
// UserDataNotGet, ShareDataDir (with a final '/'). A block size that is no whole number or a
// failed write stops there with "Nepodařilo se zapsat do soubou" and the path; the keys before
// it stay written. Then, in every case, "Program ukončete a spusťte znovu". False when stopped.
bool MonCorePathSave(const TMonCorePathForm& form);
