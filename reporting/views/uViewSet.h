#pragma once
// The print settings, the view options and the About box without their widgets: what the
// dialogs show, and their saves into the settings and Tarvex.ini [Glob]. A failed write shows
// "Nepodařilo se zapsat do soubou" and the file path; the settings in memory keep the new values.
#include <QString>

// "Nastavení tisků": how printed windows are scaled.
struct TPrintSetForm {
    bool rb1 = true;   // the main window and the activity view fit the page (else rb2)
    bool rbA = false;  // the detail and chart windows fit the page (else rbB)
};
TPrintSetForm PrintSetShow();
bool PrintSetSave(const TPrintSetForm& form);

// "Možnosti zobrazení": the controls, the two widths as typed.
struct TViewSetForm {
    bool chkActToMain = false;
    QString edtdwGFixCoWix;
    bool chkWinActOnTop = false;
    bool chkAutoAddNewToFilter = false;
    bool chkWinActShowRunAct = false;
    bool chkWinMainShowRunTvk = false;
    bool chkWinMainShowConTvk = false;
    bool chkWinMainHidePickTvk = false;
    bool chkWinMainAverHodShow = false;
    bool chkFiltLiOptShowAllTvk = false, chkFiltLiOptSortTvk = false;
    bool chkFiltLiOptShowAllAct = false, chkFiltLiOptSortAct = false;
    bool chkWebJsonToFile = false;
    bool chkIn2OnMinCnt = false;
    bool chkExtDbToTvgCli = false;
    QString edtExtDbToTvgCli;
};
TViewSetForm ViewSetShow();
// Every option into memory and Tarvex.ini; a width that is no number keeps the old one and
// writes it again. The name column of the main grid then gets the new width: the external
// columns' width is added while they are switched on, as at start-up.
bool ViewSetSave(const TViewSetForm& form);

// The About box's version: the program file's four numbers "major.minor.release.build"; a file
// without a version keeps the designed "1.0.0.0". Empty: the program's own file.
QString AboutVersionText(const QString& exeFile = QString());
