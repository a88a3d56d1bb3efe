#pragma once
// What QuillonView decides without a widget: its own settings file QuillonView.ini, the rules of
// its settings window (start path, restart time, which controls may start the collector, what it
// writes to QuillonService.ini), the rows of its state windows, the trimming of its logs and the
// tab stops of its screen-log view. The windows only show these and forward input.
#include "common/uQuillonServiceIni.h"
#include "platform/AnsiCodec.h"

#include <QRect>
#include <QString>

#include <array>
#include <vector>

namespace QuillonViewIni {
inline constexpr const char* FileName = "QuillonView.ini";
namespace MainForm {
inline constexpr const char* Section = "MainForm";
}
namespace Glob {
inline constexpr const char* Section = "Glob";
inline constexpr const char* InspIfAppStartThenSockConect = "InspIfAppStartThenSockConect";
inline constexpr const char* InspIfSockErrThenReConect = "InspIfSockErrThenReConect";
inline constexpr const char* InspIfSockDiscThenReConect = "InspIfSockDiscThenReConect";
inline constexpr const char* InspIfCoreNotRunThenRestart = "InspIfCoreNotRunThenRestart";
inline constexpr const char* InspIpAdr = "InspIpAdr";
inline constexpr const char* InspPort = "InspPort";
inline constexpr const char* ViewStartDesktop = "ViewStartDesktop";
inline constexpr const char* LaunchNamePath = "LaunchNamePath";
}  // namespace Glob
// Placement keys of every window section (MainForm, fServiceLog, fCoreViewDebug).
inline constexpr const char* Visible = "Visible";
inline constexpr const char* Top = "Top";
inline constexpr const char* Left = "Left";
inline constexpr const char* Width = "Width";
inline constexpr const char* Height = "Height";
}  // namespace QuillonViewIni

// The program the viewer supervises: 1 Quillon, 0 QuillonServer, 2 none chosen (remote check).
extern int32_t ViewStartDesktop;

// Beside the viewer (its folder when writable, else the local application-data folder), unless
// QuillonViewIniFile names another file (tests).
QString QuillonViewIniPath();
extern QString QuillonViewIniFile;

// "Quillon" for 1 and 2, "QuillonServer" for any other value.
QString ViewProgramName(int desktop);
// Reads [Glob] of QuillonView.ini into the supervision globals: the four switches, address and
// port, ViewStartDesktop, the start path (the folder of LaunchNamePath + the program name) and
// CoreAppName. On a failure the start path falls back to the viewer's folder + the program.
void CoreViewReadIni(const QString& path);
// The program-name label: the start path's file name, or "!!! Nenastaveno !!!" when empty.
QString ViewProgramLabel(bool& missing);

// A window's placement; absent keys keep the defaults given.
struct TWindowPlace {
    bool visible = true;
    int top = 0, left = 0, width = 0, height = 0;
};
// A window's place moved, and shrunk where it is larger, so that it lies wholly on the screen's
// available area (a stored place from another monitor, a default right of the main window).
QRect FitOnScreen(const QRect& wanted, const QRect& available);

TWindowPlace ReadWindowPlace(const QString& path, const char* section, const TWindowPlace& def);
bool WriteWindowPlace(const QString& path, const char* section, const TWindowPlace& place, bool withVisible);

// ---- Settings window ----

// Hour 0..23 and minute 0..59 as the two edits hold them; -1 when either is not valid.
int RestartMinuteFromEdits(const QString& hour, const QString& minute);
// The path test of the start path: the file exists and names the program of `code` (1 or 2:
// Quillon, other: QuillonServer).
enum class TPathTest { Ok, NotFound, NotChosen };
TPathTest QuillonExecExistTest(int code, const QString& path);
QString PathTestText(TPathTest t);
// The start path once program `desktop` is chosen: the folder of `currentPath` (the viewer's
// own folder while there is none) and that program's file.
QString LaunchPathFor(int desktop, const QString& currentPath);
// The start controls may start the collector: nothing is chosen remote and the shared settings
// are usable.
bool LaunchCoreEnabled(bool remoteChosen, bool sharedMissing);

// The own page as the user left it.
struct TViewOwnPage {
    QString ip, port;
    int desktop = -1;  // the checked radio: 1, 0, 2, or -1 none
    QString launchPath;
    bool connectAtStart = true, reconnectOnError = true, reconnectOnDisconnect = true, startOrRestart = false;
};
// Writes QuillonView.ini [Glob] and the globals; dropConnection: the address or port changed
// while connected.
bool CoreViewSaveOwn(const QString& path, const TViewOwnPage& page, bool& dropConnection);

// The shared page: what QuillonService.ini says, or why it cannot be used.
struct TSharedPage {
    bool usable = false;
    QString message;  // empty when usable
    TQuillonServiceIni values;
    QString startCoreTout, program, mailSummary;
};
// The viewer's reading of QuillonService.ini: StartCoreTout and SvcStartServer required, no
// InspPort, no [Redir], no daily restart time computed. Errors go to the supervision log.
TSharedPage ReadSharedPage(const QString& path);
// Writes the viewer's keys to QuillonService.ini; every message goes to the supervision log.
bool CoreViewSaveServicePage(const QString& path, const TQuillonServiceIni& values);

// ---- State windows ----

// Rows of a grid; row 0 is the header, row 1 the first data row (empty after a reset).
using TGridRows = std::vector<std::vector<QString>>;
void GridReset(TGridRows& rows, const std::vector<QString>& header);
// Adds one received line: a new row when row 1 is taken, its row number in column 0, then each
// "|"-ended field from column `firstField` on; fields beyond the last column are dropped.
void GridAddRecvLi(TGridRows& rows, const AnsiString& line, int firstField);
// The states-and-actions line: its type (1 states, 2 actions, -1 not a number) and the rest.
int StateLineType(const AnsiString& line, AnsiString& rest);
// Colours of the states grid: a cell of columns 3..6 holding the integer 1 has a sky-blue
// background; a data row whose columns 3, 4 and 5 all hold "0" is written in silver. The
// actions grid writes a data row in silver when its column 3 holds "Off".
bool StateCellMarked(const TGridRows& rows, size_t row, size_t col);
bool StateRowQuiet(const TGridRows& rows, size_t row);
bool ActionRowQuiet(const TGridRows& rows, size_t row);

// ---- Logs ----

// Lines a text view of that height shows.
int VisibleLineCount(int clientHeight, int fontPixelHeight);
// Oldest lines to remove from the service log or the debug list: down to two fewer than the
// visible lines once the count reaches the visible lines minus one; 0 otherwise.
int LinesToTrim(int lines, int visible);
// The same for the screen-log view, which is trimmed whenever it holds more.
int ScreenLinesToTrim(int lines, int visible);
// Tab stops (in points) of the screen-log view: column i stops at four times the sum of the
// widths of the columns 0..i that are switched on.
std::array<int, 10> ViewTabStops(const std::array<bool, 10>& switchedOn);
