#pragma once
// Workplaces and activities as CSV files: one table of columns per list drives the export, the
// import, the export and import settings of KordelApp.ini and the settings dialog, so that a
// column's key, its field and its import default are named in one place.
//
// The file: 8-bit text (windows-1250), CR LF after every line, a header of the enabled keys
// joined by ";", one line per entry with every value in double quotes joined by ";". Imported
// rows become pending entries (ImpTyp 1 new, 2 duplicate, 3 overwritten) until the user confirms
// or cancels the import. Main thread only.
#include "configuration/uSetModel.h"

#include <QStringList>

#include <array>
#include <map>
#include <string_view>
#include <variant>
#include <vector>

// ---- Import defaults: the value of every column that a row does not set ----

struct TTvkImportRec {
    AnsiString TvkCode;
    int32_t ConMode = 0;
    AnsiString MacAdr;
    AnsiString IpAdr = "192.168.1.254";
    int32_t IpPort = 10001;
    int32_t ProductID = 0;
    int32_t SerialNo = 0;
    bool ExtBarStrSw = false;
    AnsiString ExtBarIpAdr;
    int32_t ExtBarPort = 10001;
    int32_t ApiMode = 0;
    bool AutoEndIgnor = false;
    bool HodColorSw = false;
    bool MinOrCycl = false;
    int32_t HodShiftNo = 30;  // all three shifts
    int32_t ShiftRedPerc = 50;
    int32_t Shift100perc = 480;  // all three shifts
    bool In1ifIn2on = false;
    double In1multi = 1.0;
    AnsiString In1unit = "ks";
    bool In1PerMinShow = false;
    bool In1OnOff = false;
    bool SaveAutoNotify2 = false;
    int32_t No012WorkMode = 0;
    int32_t In1WorkMode = 1;
    int32_t In1WorkDelOff = 1;
    double In1WorkCntOff = 1.0;
    double In1WorkCntOn = 2.0;
    int32_t In2WorkMode = 1;
    int32_t In2WorkDelOff = 1;
    int32_t In2WorkCntOff = 1;
    int32_t In2WorkCntOn = 2;
    bool AlarmShow = true;
    AnsiString AlarmStr;
    bool AlarmMode = false;
    bool SaveAutoNotify3 = false;
    bool operator==(const TTvkImportRec&) const = default;
};

struct TActImportRec {
    AnsiString EndCode;
    bool AutoEnd = false;
    int32_t BegTOut = 0;
    int32_t EndTOut = 10;
    int32_t ActTypCre = 0;
    int32_t ActTypSrv = 0;
    bool ActEvalSw = false;
    int32_t MinOrCycl = 0;
    int32_t Act100perc = 480;
    int32_t ActMaxLen = 600;
    int32_t ActRedPerc = 50;
    bool ActInsSw = false;
    int32_t ActInsLen = 10;
    int32_t ActInsPerc = 50;
    bool SpeedChe = false;
    double SpeedReq = 10.0;
    int32_t SpeedInt = 10;
    bool operator==(const TActImportRec&) const = default;
};

// Everything the export and import settings dialog edits (KordelApp.ini, five sections).
struct TActImExSettings {
    std::array<bool, 40> WorkPlaceExportCols;  // per workplace slot; slots without a switch stay false
    std::array<bool, 20> ActivityExportCols;
    TTvkImportRec TvkImportDef;
    TActImportRec ActImportDef;
    bool AllOrChe = true;       // export every entry, not only the checked ones
    bool AddNewChe = true;      // a newly imported entry is checked
    bool DuplAddOrRepl = true;  // a row whose name exists is added as "-duplicita", else it overwrites
    bool AddDuplChe = true;     // such a duplicate is added unchecked
    TActImExSettings();
    bool operator==(const TActImExSettings&) const = default;
};

// ---- Column tables ----

// The field of a record that a column carries. Name and Group are the two columns with rules of
// their own.
struct TNameField {};
struct TGroupField {};
template <typename Rec>
using TCsvField = std::variant<TNameField, TGroupField, AnsiString Rec::*, int32_t Rec::*, bool Rec::*, double Rec::*,
                               uint16_t Rec::*, std::array<uint16_t, 4> Rec::*, std::array<int32_t, 4> Rec::*>;
// The import default of a column; monostate where the default is no setting (false or empty).
template <typename Def>
using TCsvDefault = std::variant<std::monostate, AnsiString Def::*, int32_t Def::*, bool Def::*, double Def::*>;

template <typename Rec, typename Def>
struct TCsvColumn {
    int Slot;              // index of the export switch
    const char* Key;       // CSV key, and key of the settings sections
    bool Switch;           // the export writes it when its switch is on; false: import only
    TCsvField<Rec> Field;
    TCsvDefault<Def> Default;
    // The dialog's control of the import default: one edit, or radios joined by "|" with their
    // captions and values (a switch: the "on" radio first).
    const char* Controls;
    const char* Captions;  // UTF-8
    std::array<int, 4> Values;
    const char* Description;  // UTF-8, shown beside the column in the dialog
};

using TTvkCsvColumn = TCsvColumn<TvstTVKonRec, TTvkImportRec>;
using TActCsvColumn = TCsvColumn<TvstActivityRec, TActImportRec>;

// In file order (the activity file puts slots 12 and 13 before 11).
const std::vector<TTvkCsvColumn>& UnitCsvColumns();
const std::vector<TActCsvColumn>& ActivityCsvColumns();

// A real number as the user's regional settings or another computer's write it: "," and "." are
// both the decimal separator; blanks around it are ignored. False for no number.
bool TryRegionalReal(std::string_view text, double& value);

// ---- Export ----

// The whole file text of a list: empty when no entry qualifies or no column is enabled.
AnsiString BuildUnitsCsv(const TSetData& d, const TActImExSettings& s);
AnsiString BuildActivitiesCsv(const TSetData& d, const TActImExSettings& s);
// "Exportovat": the text of the list, or the message that there is nothing to export (then
// empty). The window asks for the file only when there is a text.
AnsiString ExportText(const TSetData& d, TSetList list, const TActImExSettings& s);
// Writes the text to the chosen file: asks before overwriting, reports a file that cannot be
// created and a short write. True when written.
bool WriteCsvFile(const QString& path, const AnsiString& text);

// ---- Import ----

// Entries that a pending import overwrote, as they were before it, by upper-cased name:
// cancelling the import puts them back instead of losing them.
struct TSetPending {
    std::map<AnsiString, TSetNode<TvstTVKonRec>> Units;
    std::map<AnsiString, TSetNode<TvstActivityRec>> Activity;
};

struct TCsvImportResult {
    bool Imported = false;  // rows were looked at (false: a message told why not)
    int New = 0;
    int Duplicates = 0;
    int Replaced = 0;
    QStringList Skipped;  // one text per line left out, beginning with its line number
};

// The rows of a file text (windows-1250, or UTF-8 after a byte-order mark) added to or applied
// to the list as pending entries. A line that cannot become an entry is left out and named.
TCsvImportResult ImportCsvText(TSetData& d, TSetList list, const TActImExSettings& s, TSetPending& pending,
                               std::string_view bytes);
// "Importovat" once the open dialog closed (path empty: cancelled): reads the file, imports it
// and shows the summary, or tells why nothing was imported. Marks no change.
TCsvImportResult ImportCsvFile(TSetData& d, TSetList list, const TActImExSettings& s, TSetPending& pending,
                               const QString& path);
// "Celkem importováno : ..." with the lines left out.
QString ImportSummary(const TCsvImportResult& r);

// Whether the list holds entries of an import not confirmed or cancelled yet.
bool ImportPending(const TSetData& d, TSetList list);
// "Potvrdit import": the pending entries become ordinary ones, to be saved.
void ConfirmImport(TSetModel& m, TSetList list, TSetPending& pending);
// "Zrušit import": added entries go, overwritten ones come back as they were.
void CancelImport(TSetData& d, TSetList list, TSetPending& pending);
// "Vybrat vše" / Vybrat "nic" and "Smazat vybrané" of the workplace and activity pages.
void SetAllChecked(TSetModel& m, TSetList list, bool checked);
void DeleteChecked(TSetModel& m, TSetList list);
// The text colour of an entry by its import state (0xRRGGBB): black, green new, navy duplicate,
// maroon overwritten; pending entries are drawn bold.
uint32_t PendingRgb(uint8_t impTyp);

// ---- The activity page's options of automatically added activities ----
// Hours between the begin and the end code of such an activity ([Glob] AutoActEndTOut): text
// that is no integer keeps the value. Marks the activity area and the whole-operation one, whose
// save writes [Glob].
void AutoActEndTOutEdited(TSetModel& m, const QString& text);
// Such an activity ends when another one begins on the same workplace ([Glob] AutoActAutoEnd).
// Marks the same areas.
void AutoActAutoEndClicked(TSetModel& m, bool checked);
