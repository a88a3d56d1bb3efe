/*
 * Loads the ini file into the settings globals at start-up and writes the window state back at
 * close. TarvexIniLoad takes one snapshot of the file and passes it through the read helpers, one
 * for each group of keys; TReader does the typed reading, with the current value of a variable as
 * the default. Values meant for the windows and the filter go into TTarvexIniStart rather than
 * into globals. The order matters, since readDatabase depends on the mode that readDataLocation
 * has read. TarvexIniSaveOnClose puts all its keys into a single Modify call.
 */
#include "reporting/views/uTarvexIni.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uProtectedSetting.h"
#include "common/uTvgGlob.h"
#include "platform/SpecialDirs.h"
#include "reporting/data/uKordelLoad.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uWebThread.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uMonFiltr.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// The initial values below double as the defaults of missing keys, because TReader hands the
// current value to the document as the fallback. Changing one changes what a file without that key
// gives.
QString HttpGet;
bool UserDataEnabled = true;
int32_t ExtDbToTvgCliWidth = 100;
QString ExtDbToTvgCliName;
bool PrnFitMain = true;
bool PrnFitDetail = false;
int32_t dwGFixCoWi = 155;
bool WinActOnTop = false;
bool WinMainAverHodShow = false;
bool In2OnMinCntShow = false;
int32_t TodayFiRePos = 0;
bool UserRestrSw = false;
AnsiString UserRestrPass;
AnsiString ExecMainItem;
int32_t ExecItemLen = 0;
QStringList ExecItemNames;

QString EmlServerName, EmlUserName;
int32_t EmlSMTPport = 465;
QString EmlPassword;
QString EmlFrom, EmlTo, EmlSubj, EmlBody, EmlAttach1, EmlAttach2;
bool EmlAuthOn = true, EmlSslOn = true;
QString EmlTempl;
TDateTime EmlTime = EmlTimeNone;
bool EmlAuto = false;

namespace {

constexpr const char* G = "Glob";

// Reads keys of one section with the current value of each global as its default.
class TReader {
public:
    // Keeps a reference to the document and the bare section pointer, so both must outlive the
    // reader.
    TReader(const plat::IniDocument& doc, const char* section) : d_(doc), s_(section) {}
    void get(const char* key, bool& v) const { v = d_.readBool(s_, key, v); }
    void get(const char* key, int32_t& v) const { v = d_.readInteger(s_, key, v); }
    void get(const char* key, AnsiString& v) const { v = d_.readString(s_, key, v); }
    // Text goes through the ANSI form in both directions: the default by An, the result by Wi.
    void get(const char* key, QString& v) const { v = Wi(d_.readString(s_, key, An(v))); }
    template <class Atomic>
    void getAtomic(const char* key, Atomic& v) const {
        v.store(d_.readBool(s_, key, v.load()));
    }
    // Tells a missing or non-numeric value apart from a real number: " 800 " gives 800, while
    // "abc" gives nullopt, and so does an absent key. The caller can then leave a window as it is.
    std::optional<int> opt(const char* key) const {
        std::string v;
        if (!d_.readValue(s_, key, v)) return std::nullopt;
        bool ok = false;
        const int i = QString::fromStdString(v).trimmed().toInt(&ok);
        return ok ? std::optional<int>(i) : std::nullopt;
    }

private:
    const plat::IniDocument& d_;
    const char* s_;
};

// A password kept protected; a plain value of an earlier version is stored protected at once.
QString secret(const plat::IniDocument& doc, const char* section, const char* key) {
    plat::SecretStatus status = plat::SecretStatus::Empty;
    const QString value = UnprotectStoredSetting(doc.readString(section, key, ""), section, key, TarvexIniPath(), &status);
    // The rewrite goes to the file through its own IniFile; the snapshot in doc keeps the old
    // text, and the value returned is the same either way.
    if (status == plat::SecretStatus::Legacy && !value.isEmpty()) {
        plat::IniFile ini(TarvexIniPath());
        WriteProtectedSetting(ini, section, key, value);
    }
    return value;
}

QString folderIfExists(const QString& dir) {
    // An empty result stands for "not usable", whether the name is empty or no such folder exists.
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? IncludeTrailingSlash(plat::ToSlashes(dir)) : QString();
}

void readDataLocation(const TReader& g) {
    g.get("CliMonReadFiDB", DaySet.CliMonReadFiDB);
    g.get("CliMonReadShare", CliMonReadShare);
    // A filled HttpGet wins outright, and the CmdLiToCore key is then not even read. Otherwise the
    // key is read over the built-in local address.
    if (!HttpGet.isEmpty()) {
        CmdLiToCore = HttpGet;
    } else {
        CmdLiToCore = DefaultCmdLiToCore();
        g.get("CmdLiToCore", CmdLiToCore);
    }
    g.get("UserDataEnabled", UserDataEnabled);
    g.get("UserDataSw", UserDataSw);
    // Cleared before the read because get falls back to the current value; a missing key would
    // otherwise keep the folder of an earlier load.
    UserDataDir.clear();
    g.get("UserDataDir", UserDataDir);
    UserDataDir = folderIfExists(UserDataDir);
    g.get("UserDataNotGet", UserDataNotGet);
    const QString localData = CfgDirLo + "LocalData/";
    // The own folder needs both the switch and an existing directory. With UserDataSw on and the
    // folder gone, UserDataDir is empty here and LocalData is used.
    LogDataDir = UserDataSw && !UserDataDir.isEmpty() ? UserDataDir : localData;
    // UserDataNotGet sends this one path back to LocalData even while LogDataDir points to the own
    // folder.
    LogDataDirNotGet = UserDataNotGet ? localData : LogDataDir;
    ShareDataDir.clear();
    g.get("ShareDataDir", ShareDataDir);
    // Unlike UserDataDir, this path is not tested for existence.
    ShareDataDir = IncludeTrailingSlash(plat::ToSlashes(ShareDataDir));
    FetchBlockMax = -1;
    g.get("FetchBlockMax", FetchBlockMax);
}

void readEml(const plat::IniDocument& doc) {
    const TReader e(doc, "Eml");
    e.get("ServerName", EmlServerName);
    e.get("UserName", EmlUserName);
    e.get("SMTPport", EmlSMTPport);
    EmlPassword = secret(doc, "Eml", "Password");
    e.get("EmlFrom", EmlFrom);
    e.get("EmlTo", EmlTo);
    e.get("EmlSubj", EmlSubj);
    e.get("EmlBody", EmlBody);
    e.get("EmlAttach", EmlAttach1);
    e.get("EmlAttach2", EmlAttach2);
    e.get("Authentication", EmlAuthOn);
    e.get("EmlSslOn", EmlSslOn);
    e.get("EmlTempl", EmlTempl);
    TDateTime t = 0;
    const std::string time = doc.readString("Eml", "EmlTime", "");
    // An empty or unreadable time leaves EmlTime as it was, which is EmlTimeNone on the first
    // load.
    EmlTime = !time.empty() && TryStrToTime(time, t, vFmtISO) ? t : EmlTime;
    e.get("EmlAuto", EmlAuto);
}

void readReports(const TReader& g) {
    // An empty type becomes "ReportBasic" before the read, so that name is the default of a
    // missing key. The detour through QString and back keeps DaySet.ReportType in its ANSI form.
    QString type = DaySet.ReportType.empty() ? QString("ReportBasic") : Wi(DaySet.ReportType);
    g.get("ReportType", type);
    DaySet.ReportType = An(type);
    g.get("ReportBroMaxLi", ReportBroMaxLi);
    g.get("ReportNoteToo", ReportNoteToo);
    g.get("ReportIdentHedSum", ReportIdentHedSum);
    g.get("ReportIdentHedCntSum", ReportIdentHedCntSum);
    ReportIdentHedCntSumProc();
    g.get("ReportIdentSumCol", ReportIdentSumCol);
    ReportIdentHedSumProc();
    g.get("ReportParIndepWPlac", ReportParIndepWPlac);
    g.get("ReportAddColIdAct", ReportAddColIdAct);
    g.get("ReportAddColParAct", ReportAddColParAct);
    g.get("ReportAddLiActTypeErr", ReportAddLiActTypeErr);
    g.get("ReportBasicAfterHours", ReportBasicAfterHours);
    g.get("ReportByActAddDuration", ReportByActAddDuration);
    g.get("PrnFitMain", PrnFitMain);
    g.get("PrnFitDetail", PrnFitDetail);
}

void readDatabase(const plat::IniDocument& doc, const TReader& g) {
    DBUser.clear();
    g.get("DBUser", DBUser);
    DBPass = secret(doc, G, "DBPass");
    // CliMonReadFiDB must already be read at this point. Outside database mode both settings are
    // forced off, whatever the file says, while DBUser and DBPass are read in either mode.
    if (DaySet.CliMonReadFiDB) {
        NoteToDB = false;
        CfgNameDB.clear();
        g.get("NoteToDB", NoteToDB);
        g.get("CfgNameDB", CfgNameDB);
        CfgNameDB = plat::ToSlashes(CfgNameDB);
    } else {
        NoteToDB = false;
        CfgNameDB.clear();
    }
}

void readView(const TReader& g) {
    // Settings reset just before their read return to a fixed default when the key is missing;
    // those without a reset keep the value they had.
    DaySet.ActToMain = false;
    g.get("ActToMain", DaySet.ActToMain);
    g.get("dwGFixCoWi", dwGFixCoWi);
    g.get("WinActOnTop", WinActOnTop);
    g.get("AutoAddNewToFilter", DaySet.AutoAddNewToFilter);
    g.get("WinActShowRunAct", WinActShowRunAct);
    g.get("WinMainShowRunTvk", WinMainShowRunTvk);
    g.get("WinMainShowConTvk", WinMainShowConTvk);
    g.get("WinMainHidePickTvk", WinMainHidePickTvk);
    g.get("WinMainAverHodShow", WinMainAverHodShow);
    g.get("FiltLiOptShowAllTvk", FiltLiOptShowAllTvk);
    g.get("FiltLiOptSortTvk", FiltLiOptSortTvk);
    g.get("FiltLiOptShowAllAct", FiltLiOptShowAllAct);
    g.get("FiltLiOptSortAct", FiltLiOptSortAct);
    DaySet.WebJsonToFile = false;
    g.get("WebJsonToFile", DaySet.WebJsonToFile);
    In2OnMinCntShow = false;
    g.get("In2OnMinCntShow", In2OnMinCntShow);
    DaySet.ExtDbToTvgCliSw = false;
    g.get("ExtDbToTvgCliSw", DaySet.ExtDbToTvgCliSw);
    ExtDbToTvgCliWidth = 100;
    g.get("ExtDbToTvgCliWidth", ExtDbToTvgCliWidth);
    ExtDbToTvgCliName.clear();
    g.get("ExtDbToTvgCliName", ExtDbToTvgCliName);
    ExtDbToTvgCliTable.clear();
    g.get("ExtDbToTvgCliTable", ExtDbToTvgCliTable);
    // Computed last, when both widths and the switch are known: 155 + 100 = 255 with the external
    // columns on, 155 with them off.
    DaySet.FixColWidthUsed = dwGFixCoWi + (DaySet.ExtDbToTvgCliSw ? ExtDbToTvgCliWidth : 0);
}

void readRightsStateMenu(const plat::IniDocument& doc, const TReader& g, TTarvexIniStart& start) {
    g.get("UserRestrSw", UserRestrSw);
    UserRestrPass.clear();
    g.get("UserRestrPass", UserRestrPass);
    QStringList allowed;
    for (const std::string& v : doc.sectionValues("UserSelWorkPlaceLi")) allowed << Wi(v);
    // The restriction takes effect when the switch is on and a password is set; the switch with an
    // empty password restricts nothing.
    UserRestrSet(!UserRestrPass.empty() && UserRestrSw, allowed);

    TodayFiRePos = 0;
    g.get("TodayFiRePos", TodayFiRePos);
    start.CloseDate = 0;
    TarvexIniDate(doc.readString(G, "CloseDate", "0"), start.CloseDate);
    // getAtomic takes the current value as the default, so the switches are turned off first to
    // make a missing key mean off.
    ShowEventsOnStart.store(false);
    ShowDebugToo.store(false);
    AlertsToLogFile.store(false);
    g.getAtomic("ShowEventsOnStart", ShowEventsOnStart);
    g.getAtomic("ShowDebugToo", ShowDebugToo);
    g.getAtomic("AlertsToLogFile", AlertsToLogFile);
    OnLineMode = 0;
    g.get("OnLineMode", OnLineMode);

    ExecItemNames.clear();
    for (const std::string& v : doc.sectionValues("ExecItemList")) ExecItemNames << Wi(v);
    ExecMainItem.clear();
    g.get("ExecMainItem", ExecMainItem);
    ExecItemLen = 0;
    g.get("ExecItemLen", ExecItemLen);
}

void readFilter(const plat::IniDocument& doc, const TReader& g, TTarvexIniStart& s) {
    g.get("SelestedDay", s.SelestedDay);
    g.get("SelDayFrom", s.SelDayFrom);
    g.get("SelDayTo", s.SelDayTo);
    g.get("SelDayMode", s.FtrDayMode);
    // A window may start in the previous day, so negative minutes are legal and -1 could not mean
    // "missing"; -3000 lies beyond the -2000 mark that is tested. The older hour keys then step
    // in: hour 6 gives 360.
    s.FtrMinFrom = doc.readInteger(G, "SelMinFrom", -3000);
    if (s.FtrMinFrom < -2000) s.FtrMinFrom = doc.readInteger(G, "SelHourFrom", 0) * 60;
    s.FtrMinTo = doc.readInteger(G, "SelMinTo", -3000);
    // The end is inclusive, so an old end hour covers its last minute: 13 gives 13 * 60 + 59 =
    // 839, and the default 23 gives 1439.
    if (s.FtrMinTo < -2000) s.FtrMinTo = doc.readInteger(G, "SelHourTo", 23) * 60 + 59;
    g.get("SelHourOfset", s.FtrHourOfs);
    g.get("RbTime", s.RbTime);
    for (const std::string& kv : doc.sectionKeys("FromToList"))
        s.FromToList << Wi(kv) + "=" + Wi(doc.readString("FromToList", kv, ""));
}

}  // namespace

QString TarvexIniPath() { return CfgDirLo + "Tarvex.ini"; }
QString DefaultCmdLiToCore() { return "http://127.0.0.1:8181/"; }

bool TarvexIniDate(const std::string& text, TDateTime& date) {
    const QString t = QString::fromStdString(text).trimmed();
    // "0" and empty text are a valid "no date": the result is true with date 0, the counterpart of
    // what TarvexIniDateText writes for it.
    if (t == "0" || t.isEmpty()) {
        date = 0;
        return true;
    }
    static const QRegularExpression iso("^(\\d{4})-(\\d{2})-(\\d{2})$");
    const auto m = iso.match(t);
    // Text in this pattern is decided here: "2024-13-01" fails in TryEncodeDate and is not tried
    // again in the locale's form.
    if (m.hasMatch()) return TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), date);
    return TryStrToDate(t.toStdString(), date);
}

std::string TarvexIniDateText(TDateTime date) { return date <= 0 ? "0" : FormatDateTime("yyyy-mm-dd", date, vFmtISO); }

// [fBarFoksgBar] Width<n> by column n; columns without a key keep their width.
static void readBarFokColWidths(const plat::IniDocument& doc, TTarvexIniStart& start) {
    const TReader cols(doc, "fBarFoksgBar");
    for (const std::string& key : doc.sectionKeys("fBarFoksgBar")) {
        // Six characters are the shortest useful key, "Width" and one digit; the case of the
        // letters does not matter.
        if (key.size() < 6 || QString::fromStdString(key.substr(0, 5)).compare("Width", Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int n = QString::fromStdString(key.substr(5)).toInt(&ok);
        // A grid of a few columns: a far-off number is no column of it.
        if (!ok || n < 0 || n >= 64) continue;
        const size_t i = static_cast<size_t>(n);
        // The list grows to the highest column seen: Width3 alone gives four entries, of which 0
        // to 2 are nullopt and so keep their width.
        if (start.BarFokColWidths.size() <= i) start.BarFokColWidths.resize(i + 1);
        start.BarFokColWidths[i] = cols.opt(key.c_str());
    }
}

bool TarvexIniLoad(TTarvexIniStart& start, QString* error) {
    try {
        // One snapshot serves every group, so all values come from the same state of the file. If
        // taking it throws, no global has been changed yet.
        const plat::IniDocument doc = plat::IniFile(TarvexIniPath()).Snapshot();
        const TReader g(doc, G);
        readDataLocation(g);
        readEml(doc);
        readReports(g);
        readDatabase(doc, g);
        readView(g);
        const TReader mf(doc, "MainForm");
        start.Width = mf.opt("Width");
        start.Height = mf.opt("Height");
        start.Top = mf.opt("Top");
        start.Left = mf.opt("Left");
        start.dwgHodLeft = mf.opt("dwgHodLeft");
        start.dwgHodTop = mf.opt("dwgHodTop");
        const TReader act(doc, "fActivityMon");
        // The values are matched by position, so they must follow the member order of TWinPlace.
        start.ActivityMon = {act.opt("Width"), act.opt("Height"), act.opt("Top"), act.opt("Left")};
        const TReader bar(doc, "fBarFok");
        start.BarFokWidth = bar.opt("Width");
        start.BarFokHeight = bar.opt("Height");
        readBarFokColWidths(doc, start);
        readRightsStateMenu(doc, g, start);
        readFilter(doc, g, start);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

bool TarvexIniSaveOnClose(const TMainFormState& s) {
    plat::IniFile ini(TarvexIniPath());
    // The lambda changes the document in memory and touches just the keys it names.
    return ini.Modify([&](plat::IniDocument& d) {
        auto num = [&](const char* sec, const char* key, int v) { d.setValue(sec, key, std::to_string(v)); };
        num("MainForm", "Top", s.Top);
        num("MainForm", "Left", s.Left);
        num("MainForm", "Width", s.Width);
        num("MainForm", "Height", s.Height);
        num("MainForm", "dwgHodLeft", s.dwgHodLeft);
        num("MainForm", "dwgHodTop", s.dwgHodTop);
        num(G, "TodayFiRePos", TodayFiRePos);
        num(G, "ShowEventsOnStart", ShowEventsOnStart.load() ? 1 : 0);
        num(G, "ShowDebugToo", ShowDebugToo.load() ? 1 : 0);
        num(G, "AlertsToLogFile", AlertsToLogFile.load() ? 1 : 0);
        num(G, "OnLineMode", OnLineMode);
        // DateOf drops the time of day; a TimerLast of 0 is written as "0".
        d.setValue(G, "CloseDate", TarvexIniDateText(DateOf(s.TimerLast)));
        num("fBarFok", "Width", s.BarFokWidth);
        num("fBarFok", "Height", s.BarFokHeight);
        // The key numbers are the column positions, which readBarFokColWidths reads back for
        // columns 0 to 63.
        for (size_t i = 0; i < s.BarFokColWidths.size(); ++i)
            num("fBarFoksgBar", ("Width" + std::to_string(i)).c_str(), s.BarFokColWidths[i]);
    });
}
