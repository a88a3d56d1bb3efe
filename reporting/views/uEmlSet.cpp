/*
 * Moves the e-mail and automatic export settings between the Eml globals, an editable TEmlSetForm
 * and the "Eml" section of the ini file. EmlSetShow fills a form from the globals, and only
 * EmlSetSave carries edits back into them and into the file. The test mail and the test export
 * work from the form as passed in, so values can be tried before they are saved. The test export
 * hands its request to the report run through the global EmlTestExport. The template helpers list
 * and describe the files a form can name.
 */
#include "reporting/views/uEmlSet.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"
#include "common/uProtectedSetting.h"
#include "common/uSendMailRX.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uTemplate.h"
#include "reporting/views/uAutoExport.h"
#include "reporting/views/uMainMonitor.h"
#include "reporting/views/uTarvexIni.h"
#include "reporting/views/uTemplates.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The port as typed; fallback when it is not a number.
int portOf(const QString& text, int fallback) {
    // Surrounding spaces are accepted, so " 587 " gives 587, while an empty text or "25x" gives
    // the fallback. The range is not checked here.
    bool ok = false;
    const int p = text.trimmed().toInt(&ok);
    return ok ? p : fallback;
}

std::string timeText(TDateTime t) { return FormatDateTime("hh:nn:ss", TimeOf(t), vFmtISO); }

}  // namespace

TEmlSetForm EmlSetShow() {
    // Opening the form drops a test export request still waiting from before.
    EmlTestExport.Pending = false;
    EmlTestAutoExpRun = false;
    TEmlSetForm f;
    f.edtHost = EmlServerName;
    f.edtPort = QString::number(EmlSMTPport);
    f.edtUser = EmlUserName;
    f.edtPass = EmlPassword;
    f.edtFrom = EmlFrom;
    f.edtTo = EmlTo;
    f.edtSubj = EmlSubj;
    f.edtBody = EmlBody;
    f.edtPrepExp = EmlAttach1;
    f.edtGrafExp = EmlAttach2;
    f.chkAuthOn = EmlAuthOn;
    f.chkSslOn = EmlSslOn;
    f.cbbEmlTempl = EmlTempl;
    // EmlTimeNone has no time of day to show, so the form gets 0, which is midnight.
    f.dtpEmlTime = EmlTime == EmlTimeNone ? 0 : TimeOf(EmlTime);
    f.chkEmlAuto = EmlAuto;
    return f;
}

QString EmlSetAttachText(const TEmlSetForm& f) {
    // The carriage return separates the two paths: "a.csv" and "b.png" become "a.csv\rb.png".
    // Without a second file no separator is added.
    return f.edtGrafExp.isEmpty() ? f.edtPrepExp : f.edtPrepExp + "\r" + f.edtGrafExp;
}

QStringList EmlSetTemplates(bool chartToo) {
    QStringList names;
    const QStringList files = QDir(CfgDirLo).entryList({"Template_*.ini"}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // "Template_" takes 9 characters and ".ini" 4, together 13. "Template_Week.ini" has 17, so
        // 4 are taken from position 9: "Week".
        const QString name = file.mid(9, file.size() - 13);
        if (!TemplateNameValid(name)) continue;
        const plat::IniDocument d = plat::IniFile(CfgDirLo + file).Snapshot();
        if (d.sectionExists("Glob") && (!chartToo || d.sectionExists("ChartSet"))) names << name;
    }
    return names;
}

QString EmlSetTemplInfo(const QString& name) {
    // The name is checked first, so no path is built from an invalid one.
    if (!TemplateNameValid(name) || !QFileInfo::exists(TemplatePath(name))) return u("Soubor se šablonou neexistuje");
    const plat::IniDocument d = plat::IniFile(TemplatePath(name)).Snapshot();
    const bool filter = d.sectionExists("Glob"), chart = d.sectionExists("ChartSet");
    if (!filter && !chart) return u("Šablona neobdahuje nastavení");
    return u("Šablona obsahuje nastavení ") +
           u(filter && chart ? "Filtrace a Grafu sestavy" : filter ? "Filtrace" : "Grafu sestavy");
}

bool EmlSetSave(const TEmlSetForm& f) {
    bool protectedOk = true;
    // Protection runs first because its result decides below whether the file is touched at all.
    const AnsiString pass = ProtectSetting(f.edtPass, &protectedOk);
    EmlServerName = f.edtHost;
    EmlUserName = f.edtUser;
    EmlSMTPport = portOf(f.edtPort, 25);
    EmlPassword = f.edtPass;
    EmlFrom = f.edtFrom;
    EmlTo = f.edtTo;
    EmlSubj = f.edtSubj;
    EmlBody = f.edtBody;
    EmlAttach1 = f.edtPrepExp;
    EmlAttach2 = f.edtGrafExp;
    EmlAuthOn = f.chkAuthOn;
    EmlSslOn = f.chkSslOn;
    EmlTempl = f.cbbEmlTempl;
    // Only the time of day is kept: 45000.25 becomes 0.25, which is 06:00:00.
    EmlTime = TimeOf(f.dtpEmlTime);
    EmlAuto = f.chkEmlAuto;
    // The globals, this one included, already hold the new values when the file is written, so
    // they stay in force even if false is returned.
    AutoExpNextTime = EmlTime;
    plat::IniFile ini(TarvexIniPath());
    // A password that cannot be protected is not written at all, never in the clear.
    const bool ok = protectedOk && ini.Modify([&](plat::IniDocument& d) {
        const char* s = "Eml";
        auto b = [](bool v) { return std::string(v ? "1" : "0"); };
        d.setValue(s, "ServerName", An(EmlServerName));
        d.setValue(s, "UserName", An(EmlUserName));
        d.setValue(s, "SMTPport", std::to_string(EmlSMTPport));
        d.setValue(s, "Password", pass);
        d.setValue(s, "EmlFrom", An(EmlFrom));
        d.setValue(s, "EmlTo", An(EmlTo));
        d.setValue(s, "EmlSubj", An(EmlSubj));
        d.setValue(s, "EmlBody", An(EmlBody));
        d.setValue(s, "EmlAttach", An(EmlAttach1));
        d.setValue(s, "EmlAttach2", An(EmlAttach2));
        d.setValue(s, "Authentication", b(EmlAuthOn));
        d.setValue(s, "EmlSslOn", b(EmlSslOn));
        d.setValue(s, "EmlTempl", An(EmlTempl));
        d.setValue(s, "EmlTime", timeText(EmlTime));
        d.setValue(s, "EmlAuto", b(EmlAuto));
    });
    if (!ok) plat::ShowMessage("Tarvex", Wi(L_NeZapsSoubor) + "\r" + TarvexIniPath(), plat::PromptIcon::Error);
    return ok;
}

QStringList EmlSetTestMail(const TEmlSetForm& f) {
    QString e;
    // An unreadable port is passed as -1 here, whereas saving replaces it with 25.
    const bool sent = SendMail2(e, f.edtFrom, f.edtTo, f.edtSubj, f.edtBody, EmlSetAttachText(f), f.edtHost, f.edtUser,
                                f.edtPass, portOf(f.edtPort, -1), f.chkSslOn, f.chkAuthOn);
    if (!sent) return {u("E-mailem se nepodařilo odeslat"), u("Chyba :") + e};
    // SendMail2 can return true and still fill in an error text, so success is reported only when
    // both agree.
    if (!e.isEmpty()) return {u("při odesílání nastala chyba :"), e};
    QStringList lines{LngWi("Soubor", "Soubor") + " : " + f.edtPrepExp};
    if (!f.edtGrafExp.isEmpty()) lines << u("a soubor : ") + f.edtGrafExp;
    return lines << LngWi("xEml19", "odeslán E-mailem na adresu") + " : " + f.edtTo;
}

QString EmlSetTestExport(const TEmlSetForm& f) {
    // The request must be in place before btnFilterStartClick starts the report run. An empty
    // result means the run was started.
    EmlTestExport = {true, f.edtPrepExp, f.edtGrafExp, f.cbbEmlTempl};
    if (cbbSablonyClickFunc3('X', f.cbbEmlTempl, TTemplateAsker::User)) {
        btnFilterStartClick();
        return {};
    }
    // Left pending, the next report run of the user would be exported and opened unasked.
    EmlTestExport.Pending = false;
    return LngWi("xEml20", "Vybraná šablona pro výběr neobsahuje data");
}
