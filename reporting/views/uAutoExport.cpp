/*
 * Turns a finished report into a CSV file and, where possible, a chart picture, then either mails
 * them or opens them on screen. MsgAutoExport finishes the report run, shows the report and passes
 * control on only when an automatic run or a pending test export waits for it. Both kinds share
 * one export path and differ in where paths, template and messages go. AutoExpRunning decides
 * between them. The last two functions keep the day of the last run in Tarvex.ini.
 */
#include "reporting/views/uAutoExport.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"
#include "common/uSendMailRX.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/reports/uReportRun.h"
#include "reporting/views/uMainMonitor.h"
#include "reporting/views/uReportCsv.h"
#include "reporting/views/uReportWindow.h"
#include "reporting/views/uTarvexIni.h"
#include "reporting/views/uTemplates.h"

TTestExport EmlTestExport;
bool EmlTestAutoExpRun = false;

namespace {

// Not owned: an installed object must stay alive until another one or nullptr replaces it.
IAutoExportViews* gViews = nullptr;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr const char* kLastDayKey = "AutoExpLastDay";

// The chart of the shown report drawn with the template's chart part and saved; true when the
// picture was written. Every failure is a progress line; the mail then goes out without it.
bool chartPicture(const QString& picture, const QString& templ) {
    // Without a picture name the note goes to the settings memo even in an automatic run, and no
    // alert is raised, unlike the failures below.
    if (picture.isEmpty()) {
        AutoExportViews().EmlSetMemoAdd(u("Graf sestavy se nevytváří - není zadáno jméno souboru"));
        return false;
    }
    IReportWindow& rw = ReportWindow();
    QString e = rw.PrepData();
    if (!e.isEmpty()) {
        AutoExpInfoAdd(u("Chyba při přípravě dat grafu : ") + e);
        return false;
    }
    // The template's chart part has to be applied before the redraw, as the saved picture shows
    // the chart as last drawn.
    if (!cbbSablonyClickFunc3('G', templ)) {
        AutoExpInfoAdd(u("Šablona ") + templ + u(" neobsahuje data pro nastavení grafu"));
        return false;
    }
    rw.ChartRefreshShow();
    e = rw.ChartSaveToBitmap(picture);
    if (!e.isEmpty()) {
        AutoExpInfoAdd(u("Chyba : ") + e + u(" při uložení grafu sestavy do souboru ") + picture);
        return false;
    }
    return true;
}

void mail(const QString& csv, const QString& picture, bool chartMade) {
    IAutoExportViews& v = AutoExportViews();
    v.AutoStartLine(LngWi("xEml02", "Odesílání souboru e-mailem") + " ...");
    // SendMail2 takes several attachments as one string, with a carriage return between the paths.
    const QString attachments = chartMade ? csv + "\r" + picture : csv;
    QString e;
    if (SendMail2(e, EmlFrom, EmlTo, EmlSubj, EmlBody, attachments, EmlServerName, EmlUserName, EmlPassword,
                  EmlSMTPport, EmlSslOn, EmlAuthOn)) {
        v.AutoStartLine(LngWi("xEml03", "E-mail úspěšně odeslán."));
        AddEventsInfo(An(LngWi("xEml04", "Automatický export byl úspěšně odeslán v") + " " +
                         QString::fromLatin1(FormatDateTime("yyyy-mm-dd hh:nn:ss", Now(), vFmtISO).c_str())) +
                      "\r");
        // Set as soon as SendMail2 returns true, even when it also hands back an error text; that
        // text is then only reported.
        AutoExpMailOK = true;
        if (!e.isEmpty()) {
            v.AutoStartLine(u("E-mail byl odeslán ale nastala chyba:") + e);
            AddWStrToAlerts(u("Při odesílání nastala chyba:") + e);
        }
    } else {
        AutoExpError = true;
        MainWindow().AutoStartError(LngWi("xEml05", "Chyba při odeslání E-mailu."));
        AddWStrToAlerts("!!! " + LngWi("xEml06", "Nepodařilo se odeslat automatický export") + " !!!");
        AddWStrToAlerts(LngWi("Error", "Chyba") + " : " + e);
    }
}

void open(const QString& csv, const QString& picture, bool chartMade) {
    IAutoExportViews& v = AutoExportViews();
    QString e = v.OpenFile(csv);
    v.EmlSetMemoAdd(e.isEmpty() ? u("Export sestavy připraven a uložen do souboru ") + csv
                                : u("Chyba ") + e + u(" při otevírání souboru ") + csv);
    // Without a chart made now, the picture path may be empty or name an older file, so it is not
    // opened.
    if (!chartMade) return;
    e = v.OpenFile(picture);
    v.EmlSetMemoAdd(e.isEmpty() ? u("Graf sestavy přpraven a uložen do souboru ") + picture
                                : u("Chyba ") + e + u(" při otevírání souboru ") + picture);
}

}  // namespace

IAutoExportViews& AutoExportViews() {
    static IAutoExportViews none;
    return gViews ? *gViews : none;
}
void InstallAutoExportViews(IAutoExportViews* views) { gViews = views; }

void AutoExpInfoAdd(const QString& text) {
    // An automatic run also leaves its messages in the alerts; a test export writes only to the
    // settings memo.
    if (AutoExpRunning) {
        AutoExportViews().AutoStartLine(text);
        AddWStrToAlerts(text);
    } else {
        AutoExportViews().EmlSetMemoAdd(text);
    }
}

void MsgAutoExport() {
    const QString path = ReportRunFinish();
    MainWindow().ReportShow(path);
    if (AutoExpRunning || EmlTestExport.Pending) AutoExportAfterReport();
}

void AutoExportAfterReport() {
    IAutoExportViews& v = AutoExportViews();
    // Read once, so that the start and the end of the function take the same branch even if a call
    // in between changes the flag.
    const bool automatic = AutoExpRunning;
    QString csv, picture, templ;
    if (automatic) {
        // TDateTime counts days, so 60000 ms divided by the milliseconds of a day is one minute:
        // at 10:00:00 the end time becomes 10:01:00.
        AutoExpEndTime = Now() + 60000.0 / MSecsPerDay;
        v.AutoStartLine(LngWi("xEml01", "Vytváření souboru pro export") + " ...");
        csv = EmlAttach1, picture = EmlAttach2, templ = EmlTempl;
    } else {
        csv = EmlTestExport.CsvPath, picture = EmlTestExport.PicturePath, templ = EmlTestExport.Template;
    }
    // Cleared before the export, so the next finished report does not repeat it. An automatic run
    // takes precedence and drops a pending test too.
    EmlTestExport.Pending = false;

    // The CSV comes first: without it no chart is drawn and nothing is mailed or opened.
    if (!csv.isEmpty() && ExportReportToCsv(csv)) {
        const bool chartMade = chartPicture(picture, templ);
        if (automatic)
            mail(csv, picture, chartMade);
        else
            open(csv, picture, chartMade);
    } else {
        AutoExpInfoAdd(u("Nepodařilo se vytvořit export sestavy - soubor ") + csv);
    }

    if (automatic) {
        v.AutoStartExportEnded();
        // After a test of the automatic run with the settings still visible, the start time moves
        // to the largest date, so it does not come due again.
        if (v.EmlSetVisible() && EmlTestAutoExpRun) AutoExpStartAt = MaxDateTime;
        EmlTestAutoExpRun = false;
        AutoExpManual = false;
    } else {
        v.EmlSetToFront();
    }
}

// Compares whole days, so the time of day does not matter. A missing or unreadable entry counts as
// not run.
bool AutoExpRanOn(TDateTime day) {
    TDateTime last = 0;
    const std::string text = plat::IniFile(TarvexIniPath()).Snapshot().readString("Eml", kLastDayKey, "");
    return !text.empty() && TarvexIniDate(text, last) && DateOf(last) == DateOf(day);
}

void AutoExpRanSet(TDateTime day) {
    plat::IniFile ini(TarvexIniPath());
    // A failed write only raises an alert; AutoExpRanOn then keeps answering from what the file
    // holds.
    if (!ini.WriteString("Eml", kLastDayKey, TarvexIniDateText(day)))
        AddWStrToAlerts(Wi(L_NeZapsSoubor) + " " + TarvexIniPath());
}
