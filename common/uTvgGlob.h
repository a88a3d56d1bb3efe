#pragma once
// Process-wide settings, folders, localized fixed texts and the text codecs of the network
// interfaces. Written by the start-up before worker threads run; read freely afterwards.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

// ---- Localized fixed texts (LoadGlobTexts) ----
extern QString L_Nezarazene;
extern AnsiString L_Vse;
extern QString sHardDrive;
extern AnsiString L_NeVySoubor;
extern AnsiString L_NeVySlozku;
extern AnsiString L_NeCistSoubor;
extern AnsiString L_NeZapsSoubor;
extern AnsiString L_NeSmazSoubor;
extern QString L_NeCopySoubor;
extern AnsiString L_Vyslano;
extern AnsiString L_ZmenaStavu;
extern AnsiString L_Prijatox;
extern AnsiString L_VysPrij;
extern AnsiString L_Automat;
extern AnsiString L_Pozor;
extern AnsiString L_Error;

// ---- Marker texts and prefix lists of the code evaluation ----
extern AnsiString BarAsNotePre;
extern const AnsiString BarAsNotePreDef;
extern AnsiString BarAsNoteCut;
extern std::vector<AnsiString> BarAsNotePreArr;
extern AnsiString NoteAsPlanPre;
extern const AnsiString NoteAsPlanPreDef;
extern std::vector<AnsiString> NoteAsPlanPreArr;
extern AnsiString NoteToEmlPre;
extern const AnsiString NoteToEmlPreDef;
extern AnsiString OperAnyEndStr;
extern AnsiString IdentAnyEndStr;
extern AnsiString IdleAnyEndStr;
extern QString AutoActPreBegin;
extern QString AutoActPreEnd;

// ---- Identity of the program ----
extern QString Application_ExeNameStr;
extern QString Application_NameStr;
extern QString Application_DefDataDir;

// The current day as "YYMMDD": read by the log routines of every thread, renewed by the timer
// thread at midnight, so it is handed over under a lock.
class TSyncDayText {
public:
    QString get() const;
    void set(const QString& value);
    // The value, first set from today's date when it is still empty.
    QString ensure();
    void clear() { set(QString()); }

private:
    mutable std::mutex m_;
    QString v_;
};
extern TSyncDayText YYMMDDNow;

// ---- Folder and database globals (folder texts end with '/') ----
extern QString CommonAppDataDir;
extern QString LocalAppDataDir;
extern QString LogDirModeStr;
extern QString CoreDirSel;
extern QString CoreDirOwn;
extern QString RegDataDir;
extern QString LogReportDir;
extern QString CfgGlobDirOff;
extern QString CfgDirLo;
extern QString UserDataDir;
extern QString DBName;
extern QString DBUser;
extern QString DBPass;
extern QString ExtDbName;
extern QString ExtTable;
extern QString CfgNameDB;
extern QString LogDataDir;
extern QString LogTempDir;
extern QString CfgGlobDirX;
extern bool UserDataNotGet;
extern QString LogDataDirNotGet;

// ---- Settings of the collector, [Glob] of Kordel.ini (read by the start-up before worker
// threads run; defaults as the program starts) ----
extern bool RunMonAuto;       // 1
extern bool Debug;            // 0
extern bool IpOrMac;          // 1
extern int32_t HttpPort;      // 8181
extern int32_t ApiPort;       // 10010
extern bool ApiSw;            // 0
extern bool BakDataSw;        // 0
extern QString BakDataDir;    // empty
extern bool ShareDataSw;      // 0
extern int32_t InspPort;      // 8182
extern bool DataToDB;         // 0
extern bool NoteToDB;         // 0
extern bool WorkRepToDB;      // 0
extern bool UdpSw;            // 0
extern int32_t UdpPort;       // 10011
// Where the barcode broadcast and the discovery query go: the broadcast address unless a
// setting names another (a test network, or loopback in the tests).
extern AnsiString UdpAdr;         // 255.255.255.255
extern AnsiString LantronixAdr;   // 255.255.255.255
extern int32_t LantronixPort;     // 30718; replies are taken from this port only
extern bool AutoActAdd;       // 0
extern bool AutoActAutoEnd;   // 0
extern int32_t AutoActEndTOut;  // 10
extern bool Act1OnTvkSw, Act1TypDownTiSw, Act1TypSrvSw, Act1TypIdentSw, Act1TypNilSw;  // 0
extern bool BarAsNoteSw;      // 0
extern bool NoteAsPlanSw;     // 0
extern bool NoteToEmlSw;      // 0
extern bool OperAnyEndSw;     // 0
extern bool IdentAnyEndSw;    // 0
extern bool IdleAnyEndSw;     // 0
extern int32_t CountQueryPeriod;  // [Timers], 1
extern bool ErrTestSw;        // 0: the error self-tests are refused

// The administrator's mail account, [Eml] of Kordel.ini. The password is held in memory only.
struct TEmlAccount {
    QString ServerName;
    QString UserName;
    int32_t SMTPport = 465;
    QString Password;
    QString EmlFrom, EmlTo, EmlSubj, EmlBody;
    bool Authentication = true;
    bool EmlSslOn = true;
};
extern TEmlAccount EmlAdmin;

// Identity of the computer and the process (set by the start-up).
extern QString ProgUserName;
extern QString ComputerName;
extern QString CompUserName;

// What the start-up decided about the folders; ApplyFolderSettings derives the folder globals.
struct TFolderSettings {
    QString CommonAppDataDir;  // common application data + "Velkaro/Tarvex/"
    QString LocalAppDataDir;   // local application data + "Velkaro/Tarvex/"
    QString CoreDirSel;        // the configuration folder (holds Kordel.ini, Quillon.ini)
    QString ExeFolder;         // the executable's folder (no trailing '/'); empty: keep AppExeFolder
};
// Folders as the platform gives them and the configuration folder equal to the common one.
TFolderSettings DefaultFolderSettings();
// Sets CommonAppDataDir, LocalAppDataDir, Application_DefDataDir, CfgGlobDirX, CfgDirLo,
// LogDataDir (config + "Data/"), LogReportDir (parent of the data folder + "/WorkReports/"),
// LogTempDir (common + "Temp/"), RegDataDir (empty) and AppExeFolder.
void ApplyFolderSettings(const TFolderSettings& s);
// A folder text with exactly one trailing '/'; backslashes become '/'; empty stays empty.
QString IncludeTrailingSlash(const QString& folder);

// ---- Routines ----
void BarAsNotePreToArr();
void NoteAsPlanPreToArr();
QString GetNumWithRightDecimaslSeparatorW(const QString& text);
AnsiString GetNumWithRightDecimaslSeparatorA(std::string_view text);
// EnCodeString as wide text (the values of the reporting program's note requests).
QString EnCodeStringW(std::string_view text);
// Empty for a shell start result above 32, else "ShellExecute " + the reason of the code.
QString ShellExecuteErrStr(int code);
// The value when above 0, else the clock's now.
TDateTime DateOrNow(TDateTime dt);

// ---- Minute indexes of the reporting program's periods: minutes from 00:00 of the selected
// day, negative on the day before, 1440 and more on the day after ----
// -720 .. 2160.
bool MinOfDayValid(int minutes);
// "h:mm" of an index (-90 -> "-1:30", 1500 -> "25:00"); minute -1: taken from the index.
QString MinToHodMinStr(int minutes, int minute = -1);
// The inverse: "h" or "h:mm"; an hour that is no number counts as -40, minutes that are none as
// -2000, so that the result fails MinOfDayValid.
int HodMinStrToMin(const QString& text);

struct EConvertError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Dollar escapes of the HTTP interface: "$" + up to two hex digits is one byte. A '$' without a
// hexadecimal number after it throws EConvertError.
AnsiString DeCodeString(std::string_view text);
bool TryDeCodeString(std::string_view text, AnsiString& out);
AnsiString EnCodeString(std::string_view text);
// Bytes that may not stand in a CDATA section of data.xml become 127, '@'+high, '@'+low.
AnsiString EnCodeCData(std::string_view text);
// The same, appended to out (whole day files of tens of megabytes pass through here).
void EnCodeCDataAppend(AnsiString& out, std::string_view text);
// The same, written to `out`, which has room for 3 * text.size() + kEnCodeCDataSlack bytes (the
// bytes after the code may be overwritten); the length of the code.
inline constexpr size_t kEnCodeCDataSlack = 16;
size_t EnCodeCDataTo(char* out, std::string_view text);
// The length of EnCodeCData(text), without making it.
size_t EnCodeCDataSize(std::string_view text);
AnsiString DeCodeCData(std::string_view text);

// The three shift labels: "1 - od 06:00 do 13:59 hod:min" for shift 1 from 6 to 13 (whole
// hours: a shift runs from its first hour's :00 to its last hour's :59).
QStringList ShiftLabelsSetTexts(const int (&from)[3], const int (&to)[3]);

int64_t GetFiSize(const QString& path);
bool PortRangeOk(int64_t first, int64_t second);
QString DriveTypeStr(const QString& path);
bool IpAdrErr(std::string_view text);
// What the collector cannot connect a device to, and so runs as a simulated device (DEMO), and
// what Kordel therefore warns of: an address that is given but is no IPv4 address of four
// decimal numbers 0..255 (beyond IpAdrErr: too few parts, a host name), and a TCP port outside
// 1..65535. An empty address is none of them: a device found by its MAC address has none yet.
bool TvkIpAdrInvalid(std::string_view ip);
bool TvkPortInvalid(int64_t port);
void LoadGlobTexts();

// One row of the external product table (reporting program).
struct TExtDbRec {
    int32_t ResourceId = 0;
    AnsiString Pracoviste;  // workplace name
    AnsiString Vyrobek;     // product
    AnsiString Material;
    AnsiString SarzeMaterialu;  // material batch
    int32_t Stav = 0;           // state 1..5
    AnsiString VyrobekNazev;    // product name
    bool UseOn = false;         // the row applies
};
extern std::vector<TExtDbRec> aExtDbTab;
