#pragma once
// The database connection dialog without its widgets: what it shows, the data-link files it
// creates and tests, and its save into the settings and Tarvex.ini [Glob]. A new data-link file
// holds no password (common/uDataLink.h); the password comes from [Glob] DBPass, kept
// protected, when the connection opens.
#include <QString>

struct TSqlDbSetForm {
    QString lblLogFiName;          // the default data link of the system database
    bool chkNoteToDb = false;
    QString edtCfgNameDB;
    QString lblExtFiName;          // the default data link of the external database
    QString edtExtDbToTvgCliName;
    QString edtExtDbToTvgCliTable;
};
// FormShow: the controls from the settings in memory.
TSqlDbSetForm SqlDbSetShow(const QString& appExeFolder);
// "Uložit": NoteToDB, CfgNameDB, ExtDbToTvgCliName and ExtDbToTvgCliTable into memory and
// Tarvex.ini [Glob]; a failed write shows "Nepodařilo se zapsat do soubou" and the file path.
bool SqlDbSetSave(const TSqlDbSetForm& form);
// The connection through a data-link file, as the program opens it: empty when it opened,
// else the reason.
QString SqlDbSetTest(const QString& dataLinkPath);
