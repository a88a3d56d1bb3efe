#pragma once
// Tarvex.ini, the reporting program's own settings in CfgDirLo: the settings globals named
// after their keys, the start-up's read of the whole file, and the writes at close. The other
// writers (the settings dialogs, the filter) write their keys themselves, key by key.
//
// Forms: Booleans 0 and 1, integers in decimal. Dates are written "yyyy-mm-dd" so that a change
// of the locale cannot swap day and month; the locale's short date form of earlier versions is
// still read. Passwords ([Eml] Password, [Glob] DBPass) are kept protected (common/
// uProtectedSetting.h); a plain value of an earlier version is read and at once stored protected.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "reporting/reports/uMonFiltr.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The standard width of an hour column of the main grid.
constexpr int HodColWidthDef = 65;
// EmlTime of no export: never due.
constexpr TDateTime EmlTimeNone = 4294967295.0;

// TarvoToCore.ini [Glob] HttpGet beside the program: the collector's address that replaces
// CmdLiToCore; empty when there is none.
extern QString HttpGet;

// ---- [Glob] settings kept here (the others live with the libraries that use them) ----
extern bool UserDataEnabled;        // the own-folder controls of the data location dialog are enabled (1)
extern int32_t ExtDbToTvgCliWidth;  // extra width of the name column with the external columns (100)
extern QString ExtDbToTvgCliName;   // data-link file of the external database
extern bool PrnFitMain;             // main window print fits the page (1)
extern bool PrnFitDetail;           // detail prints fit the page (0)
extern int32_t dwGFixCoWi;          // width of the workplace name column (155)
extern bool WinActOnTop;
extern bool WinMainAverHodShow;
// The options of the filter's lists and shown rows live with the filter (uMonFiltr.h).
extern bool In2OnMinCntShow;        // the chart shows the minutes of continuous machine run
extern int32_t TodayFiRePos;        // carried from run to run; 0 at each day change
extern bool UserRestrSw;            // user restriction switched on
extern AnsiString UserRestrPass;    // its password in the user-rights form
extern AnsiString ExecMainItem;     // caption of the user menu
extern int32_t ExecItemLen;         // user-menu items, up to 9
extern QStringList ExecItemNames;   // [ExecItemList] values in file order

// ---- [Eml]: e-mail and automatic export ----
extern QString EmlServerName, EmlUserName;
extern int32_t EmlSMTPport;  // 465
extern QString EmlPassword;  // in memory only in the clear
extern QString EmlFrom, EmlTo, EmlSubj, EmlBody, EmlAttach1, EmlAttach2;
extern bool EmlAuthOn, EmlSslOn;  // 1, 1
extern QString EmlTempl;
extern TDateTime EmlTime;  // time of day of the automatic export; EmlTimeNone: never
extern bool EmlAuto;

QString TarvexIniPath();  // CfgDirLo + "Tarvex.ini"
// The collector's address on this computer: "http://127.0.0.1:8181/".
QString DefaultCmdLiToCore();

// A date of the file: "yyyy-mm-dd", or the locale's short date form of earlier versions.
bool TarvexIniDate(const std::string& text, TDateTime& date);
std::string TarvexIniDateText(TDateTime date);

// A window's placement as saved; a missing key keeps what the window has.
struct TWinPlace {
    std::optional<int> Width, Height, Top, Left;
};

// What the start-up takes from the file for its windows and the filter.
struct TTarvexIniStart {
    // [MainForm]: placement and the first scrolling column / top row of the main grids.
    std::optional<int> Width, Height, Top, Left, dwgHodLeft, dwgHodTop;
    TDateTime CloseDate = 0;  // the last tick's date of the previous run
    // Filter state.
    QString SelestedDay, SelDayFrom, SelDayTo;
    int32_t FtrDayMode = 1;
    int32_t FtrMinFrom = 0, FtrMinTo = 1439;  // the older hour keys already applied
    int32_t FtrHourOfs = 0;
    QString RbTime = "rb24Hour";
    QStringList FromToList;  // "name=value" lines of [FromToList]
    TWinPlace ActivityMon;   // [fActivityMon], written when the activity view hides
    // The bar-code detail: [fBarFok] Width and Height, and [fBarFoksgBar] Width0, Width1, ...
    // by column.
    std::optional<int> BarFokWidth, BarFokHeight;
    std::vector<std::optional<int>> BarFokColWidths;
};

// Reads the whole file (a missing file gives every default) into the globals, in the order of
// the start-up: the data location and the data folders (LogDataDir, LogDataDirNotGet), the
// e-mail keys, the report and print keys, the database keys (NoteToDB and CfgNameDB only in
// database mode), the view keys, the rights, the state and the user menu. False with the reason
// when the file exists and cannot be read.
bool TarvexIniLoad(TTarvexIniStart& start, QString* error = nullptr);

// What the main window writes when it closes.
struct TMainFormState {
    int Top = 0, Left = 0, Width = 0, Height = 0;
    int dwgHodLeft = 1, dwgHodTop = 1;
    TDateTime TimerLast = 0;
    int BarFokWidth = 0, BarFokHeight = 0;
    std::vector<int> BarFokColWidths;
};
// [MainForm], the [Glob] state keys (TodayFiRePos, the events switches, OnLineMode, CloseDate)
// and the bar-code detail's size and column widths in one write; false when the file could not
// be written.
bool TarvexIniSaveOnClose(const TMainFormState& state);
