#pragma once
// The e-mail and automatic export settings dialog without its widgets: what it shows, the
// templates it offers, its save into the settings and Tarvex.ini [Eml] (the password kept
// protected), and its three tests: a test mail, a test export and the test of the automatic
// start.
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

struct TEmlSetForm {
    QString edtHost;
    QString edtPort;
    QString edtUser, edtPass, edtFrom, edtTo, edtSubj, edtBody;
    QString edtPrepExp;  // the CSV export file
    QString edtGrafExp;  // the chart picture; empty: no chart
    bool chkAuthOn = true, chkSslOn = true;
    QString cbbEmlTempl;
    TDateTime dtpEmlTime = 0;  // time of day
    bool chkEmlAuto = false;
};

// FormShow: the controls from the settings in memory; no test pending.
TEmlSetForm EmlSetShow();
// lblAttach: the CSV file, and on a line of its own the picture when there is one.
QString EmlSetAttachText(const TEmlSetForm& form);
// TemplListFill: the names of the templates in CfgDirLo with a filter part, and while a chart
// picture is asked for (chartToo) also a chart part; names that could not be used as file names
// again are left out.
QStringList EmlSetTemplates(bool chartToo);
// SablonySelectInfo: what the named template holds.
QString EmlSetTemplInfo(const QString& name);
// "Uložit": the controls into the settings and Tarvex.ini [Eml]; the time becomes the next
// automatic start at once. False, after "Nepodařilo se zapsat do soubou" and the file path in a
// message box, when the file could not be written.
bool EmlSetSave(const TEmlSetForm& form);
// "Testovací odeslání": the mail with the controls as they stand (saved or not); the lines for
// the result memo.
QStringList EmlSetTestMail(const TEmlSetForm& form);
// "Testovací export": the template's filter and chart parts applied and the report run started;
// its end exports and opens the files. The memo line when the template's selection holds no
// data (no test is left pending then), else empty.
QString EmlSetTestExport(const TEmlSetForm& form);
