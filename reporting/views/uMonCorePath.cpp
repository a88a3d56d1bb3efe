/*
 * Moves the data location settings between the global variables and the dialog's form.
 * MonCorePathShow fills the form from the globals; MonCorePathSave takes the edited form, sets
 * each global and writes it to the "Glob" section of the settings file. Saving runs as a chain in
 * which the first failure skips the remaining settings.
 */
#include "reporting/views/uMonCorePath.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/SpecialDirs.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebThread.h"
#include "reporting/views/uTarvexIni.h"

#include <QFileInfo>

TMonCorePathForm MonCorePathShow() {
    TMonCorePathForm f;
    // Reading from the share takes precedence if both switches are set.
    f.Mode = CliMonReadShare ? 2 : DaySet.CliMonReadFiDB ? 1 : 0;
    f.edtCmdLiToCore = CmdLiToCore;
    f.edt1 = QString::number(FetchBlockMax);
    f.OwnEnabled = UserDataEnabled;
    f.chkUserDataSw = UserDataSw;
    f.edtUserDataDir = UserDataDir;
    f.chkUserDataNotGet = UserDataNotGet;
    f.edtShareDataDir = ShareDataDir;
    f.lbl2 = DefaultCmdLiToCore();
    f.lbl3 = LngWi("LokalniNastaveni", "Lokální nastavení    ") + TarvexIniPath();
    return f;
}

bool MonCorePathSave(const TMonCorePathForm& f) {
    plat::IniFile ini(TarvexIniPath());
    const char* g = "Glob";
    bool ok = true;
    // Once ok is false it stays false, so a later success cannot hide an earlier failure.
    auto step = [&](bool written) { ok = ok && written; };
    DaySet.CliMonReadFiDB = f.Mode == 1;
    step(ini.WriteBool(g, "CliMonReadFiDB", DaySet.CliMonReadFiDB));
    if (ok) {
        // Depends on the switch set just above, so that both are never on after this step.
        CliMonReadShare = f.Mode == 2 && !DaySet.CliMonReadFiDB;
        step(ini.WriteBool(g, "CliMonReadShare", CliMonReadShare));
    }
    if (ok) {
        CmdLiToCore = Wi(An(f.edtCmdLiToCore));
        step(ini.WriteStringW(g, "CmdLiToCore", CmdLiToCore));
    }
    if (ok) {
        // Empty text, "12a" or a number too large for int counts as a failed step: FetchBlockMax
        // keeps its value and the settings after it are not saved.
        bool number = false;
        const int block = f.edt1.trimmed().toInt(&number);
        step(number);
        if (number) {
            FetchBlockMax = block;
            step(ini.WriteInteger(g, "FetchBlockMax", FetchBlockMax));
        }
    }
    if (ok) {
        UserDataSw = f.chkUserDataSw;
        step(ini.WriteBool(g, "UserDataSw", UserDataSw));
    }
    if (ok) {
        const QString dir = f.edtUserDataDir.trimmed();
        // A folder that does not exist is stored as an empty path and is not treated as an error.
        UserDataDir = !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
        step(ini.WriteStringW(g, "UserDataDir", UserDataDir));
    }
    if (ok) {
        UserDataNotGet = f.chkUserDataNotGet;
        step(ini.WriteBool(g, "UserDataNotGet", UserDataNotGet));
    }
    if (ok) {
        QString share = plat::ToSlashes(f.edtShareDataDir.trimmed());
        // A closing slash is added when missing, so "share/day" becomes "share/day/"; an empty
        // path stays empty and does not turn into the root "/".
        if (!share.isEmpty() && !share.endsWith('/')) share += '/';
        ShareDataDir = share;
        step(ini.WriteStringW(g, "ShareDataDir", ShareDataDir));
    }
    if (!ok) plat::ShowMessage("Tarvex", Wi(L_NeZapsSoubor) + "\r" + TarvexIniPath(), plat::PromptIcon::Error);
    // Appears after a failure too, when the globals handled before the failing step have already
    // changed.
    plat::ShowMessage("Tarvex", LngWi("ProgramUkoncete", "Program ukončete a spusťte znovu"), plat::PromptIcon::Information);
    return ok;
}
