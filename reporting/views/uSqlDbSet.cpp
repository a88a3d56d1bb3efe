/*
 * Moves the connection settings between the dialog's form and the globals, and tries out a data
 * link. SqlDbSetShow fills the form from memory, SqlDbSetSave sets the globals first and then
 * writes them to the ini file, and SqlDbSetTest borrows the global CfgNameDB for the length of one
 * connection.
 */
#include "reporting/views/uSqlDbSet.h"

#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uKordelLoad.h"
#include "reporting/views/uTarvexIni.h"

TSqlDbSetForm SqlDbSetShow(const QString& appExeFolder) {
    TSqlDbSetForm f;
    f.lblLogFiName = appExeFolder + "Tarvex.udl";
    f.chkNoteToDb = NoteToDB;
    f.edtCfgNameDB = CfgNameDB;
    f.lblExtFiName = appExeFolder + "ExtTvgInfo.udl";
    f.edtExtDbToTvgCliName = ExtDbToTvgCliName;
    f.edtExtDbToTvgCliTable = ExtDbToTvgCliTable;
    return f;
}

bool SqlDbSetSave(const TSqlDbSetForm& f) {
    NoteToDB = f.chkNoteToDb;
    CfgNameDB = f.edtCfgNameDB;
    ExtDbToTvgCliName = f.edtExtDbToTvgCliName;
    ExtDbToTvgCliTable = f.edtExtDbToTvgCliTable;
    plat::IniFile ini(TarvexIniPath());
    // The && chain stops at the first failed write, so later keys stay unwritten while the globals
    // already hold the new values.
    const bool ok = ini.WriteBool("Glob", "NoteToDB", NoteToDB) && ini.WriteStringW("Glob", "CfgNameDB", CfgNameDB) &&
                    ini.WriteStringW("Glob", "ExtDbToTvgCliName", ExtDbToTvgCliName) &&
                    ini.WriteStringW("Glob", "ExtDbToTvgCliTable", ExtDbToTvgCliTable);
    if (!ok) plat::ShowMessage("Tarvex", Wi(L_NeZapsSoubor) + "\r" + TarvexIniPath(), plat::PromptIcon::Error);
    return ok;
}

QString SqlDbSetTest(const QString& dataLinkPath) {
    const QString saved = CfgNameDB;
    CfgNameDB = dataLinkPath;
    QString err;
    {
        // The inner block destroys db before CfgNameDB gets its saved name back.
        TdmDbAdoGlob db;
        db.PassIniFile = TarvexIniPath();
        DbConNextTry = 0.0;  // the user asks now: no hold-off from an earlier failure
        err = db.ConnectToDB().trimmed();
        db.ReleaseThreadConnection();
    }
    CfgNameDB = saved;
    return err;
}
