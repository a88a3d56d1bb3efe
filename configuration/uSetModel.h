#pragma once
// Kordel's configuration while its main window is open: six ordered lists of entity records
// (workplaces, activities, system states, actions, identifiers, client terminals), the
// whole-operation settings, the folders in use and the eight change areas with their save
// buttons. Loading fills it (uSetLoad), the list models and dialogs change it, save-all writes
// it (uSetSave). Main thread only.
//
// Text fields are 8-bit (windows-1250) as the settings files hold them; passwords are wide text
// kept in memory only and stored through the installation's secret store.
#include "platform/AnsiCodec.h"
#include "platform/IniFile.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// One group membership of a workplace or an activity.
struct TGroups {
    bool OnOf = false;  // member
    AnsiString Text;    // group name
    bool operator==(const TGroups&) const = default;
};

// A password as entered, with the protected form it was loaded from, so that an unchanged
// password is written back in the same bytes instead of a new encryption of itself.
struct TSecret {
    QString Text;        // as entered
    AnsiString Stored;   // the stored form it was read from; empty when none
    QString StoredText;  // what Stored holds
    bool operator==(const TSecret&) const = default;
};

// Analog input limits of an Ulvar module input.
struct TLoHi {
    int32_t Lo = 0;
    int32_t Hi = 0;
    bool operator==(const TLoHi&) const = default;
};

// One workplace, real or virtual (VirtNameA not empty). A new record is zero-filled; the loader
// and the dialogs give it its values.
struct TvstTVKonRec {
    bool AnyChSave = false;  // edited since loading ("OK" in the list's column "Změněno")
    uint8_t ImpTyp = 0;      // state of a pending CSV import
    AnsiString TvkName;
    AnsiString TvkCode;
    AnsiString VirtNameA;
    AnsiString VirtNameB;
    AnsiString VirtFuncCnt;
    AnsiString VirtFuncStt;
    AnsiString PvGroup;
    std::vector<TGroups> Groups;
    int32_t ConMode = 0;  // 0 Varnel device, 1 HTTP get, 2 XML API
    AnsiString MacAddr;
    AnsiString IpAdr;
    uint16_t IpPort = 0;
    int32_t ProductID = 0;
    int32_t SerialNo = 0;
    bool ExtBarStrSw = false;
    AnsiString ExtBarIpAdr;
    int32_t ExtBarPort = 0;
    int32_t ApiMode = 0;  // 0 fixed, 1 collecting, 2 mobile
    int32_t ApiTimeModex = 0;
    bool AutoEndIgnor = false;
    bool HodColorSw = false;
    bool MinOrCycl = false;
    std::array<uint16_t, 4> HodShiftNo{};  // [1..3]
    bool HodSpdShow = false;
    int32_t ShiftRedPerc = 0;
    bool ShiftCrosSw = false;
    int32_t ShiftCrosPerc = 0;
    std::array<int32_t, 4> Shift100perc{};  // [1..3]
    bool In1ifIn2on = false;
    double In1multi = 0.0;
    AnsiString In1unit;
    bool In1PerMinShow = false;
    bool In1OnOff = false;
    bool In1OnAs1p = false;
    bool AutoNotifyOff = false;
    bool SaveAutoNotify2 = false;
    int32_t No012WorkMode = 0;
    int32_t In1WorkMode = 0;
    int32_t In1WorkDelOff = 0;
    double In1WorkCntOff = 0.0;
    double In1WorkCntOn = 0.0;
    int32_t In2WorkMode = 0;
    int32_t In2WorkDelOff = 0;
    int32_t In2WorkCntOff = 0;
    int32_t In2WorkCntOn = 0;
    bool AlarmShow = false;
    bool AlarmHide = false;
    AnsiString AlarmStr;
    bool AlarmMode = false;
    bool SaveAutoNotify3 = false;
    std::array<TLoHi, 4> ADLoHi{};  // [1..3]
    std::vector<AnsiString> NotePreSet;

    bool IsVirtual() const { return !VirtNameA.empty(); }
    bool operator==(const TvstTVKonRec&) const = default;
};

struct TvstActivityRec {
    bool AnyChSave = false;
    uint8_t ImpTyp = 0;
    AnsiString Name;
    std::vector<TGroups> Groups;
    AnsiString BeginCode;
    AnsiString EndCode;
    int32_t EndTOut = 0;
    int32_t BegTOut = 0;
    bool AutoEnd = false;
    int32_t ActTypCre = 0;  // 0 unspecified, 1 productive, 2 non-productive
    int32_t ActTypSrv = 0;  // 0 unspecified, 1 operator, 2 product, 3 downtime
    bool ActEvalSw = false;
    int32_t MinOrCycl = 0;
    bool SpeedChe = false;
    double SpeedReq = 0.0;
    int32_t SpeedInt = 0;
    int32_t ActRedPerc = 0;
    int32_t Act100perc = 0;
    int32_t ActMaxLen = 0;
    bool ActInsSw = false;
    int32_t ActInsLen = 0;
    int32_t ActInsPerc = 0;

    bool operator==(const TvstActivityRec&) const = default;
};

struct TvstEvtSttRec {
    AnsiString Name;
    AnsiString EvtActType;  // "Idle", "downtime", "inactivity"
    AnsiString EvtTvkWatchLi;
    AnsiString EvtBeginPutAct;
    AnsiString EvtEndPutAct;
    AnsiString SwitchBarLi;
    int32_t EvtSttBegTvkOffTi = 0;
    int32_t EvtSttEndTvkOnTi = 0;
    int32_t MaxCallPutAct = 0;
    int32_t SttToutHoldOn = 0;

    bool operator==(const TvstEvtSttRec&) const = default;
};

struct TvstDoItRec {
    AnsiString Name;
    AnsiString PutMode;  // "PutSMS", "PutBarCode", "PutEmail"
    int32_t PutComPort = 0;
    AnsiString PutTelNo;
    AnsiString PutTextSMS;
    AnsiString PutBarAct;
    AnsiString PutBarStt;
    AnsiString PutBarCode;
    AnsiString ServerName;
    AnsiString UserName;
    int32_t SMTPport = 0;
    TSecret Password;
    AnsiString EmlFrom;
    AnsiString EmlTo;
    AnsiString EmlSubj;
    AnsiString EmlBody;
    bool Authentication = false;
    bool SSLOn = false;

    bool operator==(const TvstDoItRec&) const = default;
};

struct TvstBarMarkRec {
    AnsiString Name;
    AnsiString MarkBarCode;
    AnsiString ActName;

    bool operator==(const TvstBarMarkRec&) const = default;
};

// One workplace shown on a client terminal.
struct TTVkToTerm {
    bool Che = false;  // shown
    AnsiString Name;
    int32_t C1 = 0;  // shift efficiency
    bool operator==(const TTVkToTerm&) const = default;
};

struct TvstClientsRec {
    AnsiString Name;
    AnsiString Mode;  // "panel" or "Tarvex"
    std::vector<TTVkToTerm> TVkOn;
    AnsiString Title;  // column titles separated by ","

    bool operator==(const TvstClientsRec&) const = default;
};

// The entity name of a record (the key of everything).
inline const AnsiString& RecName(const TvstTVKonRec& r) { return r.TvkName; }
template <typename Rec>
const AnsiString& RecName(const Rec& r) {
    return r.Name;
}

// One list node: the record and the list's check box (the entity's active switch, not part of
// the record; client terminals have none).
template <typename Rec>
struct TSetNode {
    Rec R;
    bool Checked = false;
    bool operator==(const TSetNode&) const = default;
};

// Puts the record of a dialog into its list: over the node at row, or as a new node at the end
// when row is -1 (or outside the list); sets the node's check box. Returns the row.
template <typename Rec>
int StoreNode(std::vector<TSetNode<Rec>>& list, int row, Rec rec, bool checked) {
    if (row < 0 || row >= static_cast<int>(list.size())) {
        list.emplace_back();
        row = static_cast<int>(list.size()) - 1;
    }
    TSetNode<Rec>& n = list[static_cast<size_t>(row)];
    n.R = std::move(rec);
    n.Checked = checked;
    return row;
}

// The six lists in the order of the main window's pages.
enum class TSetList { Units, Activity, EvtStt, DoIt, BarMark, Clients };
// The change area of each list: 2 workplaces, 3 activities, 4 states, 5 actions, 7 identifiers,
// 6 client terminals.
int ListArea(TSetList list);

// Whole-operation settings of Kordel.ini [Glob], [Inspektor] and [Eml], one field per key with
// the defaults a missing key gives.
struct TSetGlob {
    // [Glob]
    int32_t NoteColorStat = 50;
    int32_t Shift1From = 0, Shift1To = 7, Shift2From = 8, Shift2To = 16, Shift3From = 17, Shift3To = 23;
    bool IpOrMac = true;
    bool Act1OnTvkSw = false, Act1TypDownTiSw = false, Act1TypSrvSw = false, Act1TypIdentSw = false,
         Act1TypNilSw = false;
    bool BakDataSw = false;
    AnsiString BakDataDir;
    bool ShareDataSw = false;
    bool DataToDB = false;
    bool NoteToDB = false;
    bool WorkRepToDB = false;
    AnsiString DBName;
    AnsiString DBUser;
    TSecret DBPass;
    AnsiString CfgNameDB;
    int32_t HttpPort = 8181;
    AnsiString HttpGet;
    int32_t ApiPort = 10010;
    bool ApiSw = false;
    int32_t UdpPort = 10011;
    bool UdpSw = false;
    bool AutoActAdd = false;
    AnsiString AutoActPreBegin = "(";
    AnsiString AutoActPreEnd = ")";
    bool AutoActAutoEnd = false;
    int32_t AutoActEndTOut = 10;
    bool BarAsNoteSw = false;
    AnsiString BarAsNotePre = "#,!,?";
    AnsiString BarAsNoteCut = ",";
    bool NoteAsPlanSw = false;
    AnsiString NoteAsPlanPre = "#";
    bool NotePreDeleteToReport = true;
    bool NoteToEmlSw = false;
    AnsiString NoteToEmlPre = "@";
    bool OperAnyEndSw = false;
    AnsiString OperAnyEndStr = "OperEnd";
    bool IdentAnyEndSw = false;
    AnsiString IdentAnyEndStr = "IdentEnd";
    bool IdleAnyEndSw = false;
    AnsiString IdleAnyEndStr = "IdleEnd";
    // [Inspektor] (InspPort also goes to [Glob])
    int32_t InspPort = 8182;
    int32_t StartCoreTout = 60;
    bool ErrToAdminEml = false;
    bool SvcStartServer = true;
    // [Eml]: the administrator's account
    AnsiString ServerName;
    AnsiString UserName;
    int32_t SMTPport = 465;
    TSecret Password;
    AnsiString EmlFrom, EmlTo, EmlSubj, EmlBody;
    bool Authentication = true;
    bool EmlSslOn = true;

    bool operator==(const TSetGlob&) const = default;
};

// Folders in use; every folder text ends with '/'.
struct TSetFolders {
    QString CommonAppDataDir;  // common application data + "Velkaro/Tarvex/"
    QString LocalAppDataDir;   // local application data + "Velkaro/Tarvex/"
    QString AppExeFolder;      // the program's folder (its own files: KordelApp.ini, Tarvex.udl)
    QString ExePath;           // the program file
    QString CfgGlobDirRef;     // folder of the Kordel.ini in use; its "Data/" is the data folder
    QString CfgGlobDirEdit;    // a new configuration folder chosen and not yet saved
    QString CoreDirSel;        // configuration folder selected by the mode
    QString CoreDirOwn;        // folder of mode "Own"
    QString LogDirModeStr;     // "Common", "Local" or "Own"
    bool GlobDirChanged = false;
    bool CommonFileFound = false;  // an Ambrel.ini was found at start
};

// The six lists and the whole-operation settings: what is loaded and saved.
struct TSetData {
    std::vector<TSetNode<TvstTVKonRec>> Units;
    std::vector<TSetNode<TvstActivityRec>> Activity;
    std::vector<TSetNode<TvstEvtSttRec>> EvtStt;
    std::vector<TSetNode<TvstDoItRec>> DoIt;
    std::vector<TSetNode<TvstBarMarkRec>> BarMark;
    std::vector<TSetNode<TvstClientsRec>> Clients;
    TSetGlob Glob;
    bool operator==(const TSetData&) const = default;
};

// The node list that holds records of type Rec.
template <typename Rec>
std::vector<TSetNode<Rec>>& NodesOf(TSetData& d) {
    if constexpr (std::is_same_v<Rec, TvstTVKonRec>) return d.Units;
    else if constexpr (std::is_same_v<Rec, TvstActivityRec>) return d.Activity;
    else if constexpr (std::is_same_v<Rec, TvstEvtSttRec>) return d.EvtStt;
    else if constexpr (std::is_same_v<Rec, TvstDoItRec>) return d.DoIt;
    else if constexpr (std::is_same_v<Rec, TvstBarMarkRec>) return d.BarMark;
    else return d.Clients;
}
template <typename Rec>
const std::vector<TSetNode<Rec>>& NodesOf(const TSetData& d) {
    return NodesOf<Rec>(const_cast<TSetData&>(d));
}

// Checks a name that becomes part of an INI section name (an entity name): empty when it may
// be used, else the reason. No control characters, none of [ ] = ;, no path separator, no "..",
// not empty, no blanks at either end (the file would not keep them).
QString CheckEntityName(const QString& name);

// The row of the list's node named `name` with letter case ignored (as the settings file
// compares section names), leaving out the row skipRow; -1 when there is none. Two entities of
// one list would otherwise share their sections.
int FindEntityName(const TSetData& d, TSetList list, const AnsiString& name, int skipRow = -1);

class TSetModel : public QObject {
    Q_OBJECT
public:
    TSetModel();
    ~TSetModel() override;

    TSetData D;
    TSetFolders Dirs;

    // The main settings file in use (CfgGlobDirRef + "Kordel.ini"); null before start-up opened it.
    std::unique_ptr<plat::IniFile> KordelIni;
    // What the loader read and what the lists held then (and after each save): a save takes the
    // keys that another program changed meanwhile from the file instead of overwriting them.
    plat::IniDocument KordelBase;
    TSetData Loaded;

    // ---- Change areas ----
    // Records that an area changed (1 whole operation, 2 workplaces, 3 activities, 4 states,
    // 5 actions, 6 client terminals, 7 identifiers, 8 supervision and administrator mail, which
    // also marks 1). Nothing before loading has finished; an area outside 1..8 only enables the
    // save buttons.
    void MarkSettingsChanged(int area);
    bool AreaChanged(int area) const { return area >= 1 && area <= 8 && areas_[area]; }
    // The names of the marked areas in the order 2,3,4,5,6,7,1 without the final comma; "---"
    // after a save.
    QString ChangedAreasText() const { return changedText_; }
    bool SaveButtonsEnabled() const { return saveEnabled_; }
    bool LoadingFinished() const { return loadingFinished_; }
    void SetLoadingFinished();
    // The save buttons: "Uložit vše" marks every area and clears the changes-only flag, "Uložit
    // změny v nastavení" sets it; ChangesOnly tells save-all which records to write.
    void PrepareSaveAll();
    void PrepareSaveChanges();
    bool ChangesOnly = false;
    // After a save: areas cleared, buttons disabled, text "---", the folder-changed mark cleared.
    void AfterSave();

    // Count texts under the workplace and activity lists: "Celkem n", "Zatrženo n", "Nezatrženo n".
    static std::array<QString, 3> CheckedCountTexts(int total, int checked);
    template <typename Rec>
    static std::array<QString, 3> CheckedCountTexts(const std::vector<TSetNode<Rec>>& list) {
        int checked = 0;
        for (const auto& n : list) checked += n.Checked ? 1 : 0;
        return CheckedCountTexts(static_cast<int>(list.size()), checked);
    }

signals:
    // The change areas, their text or the save buttons changed.
    void changesMarked();
    // A list's nodes were replaced wholesale (load, merge after a save).
    void listsReloaded();

public:
    // Announces a wholesale change of the lists (the list models reset themselves).
    void NotifyListsReloaded() { emit listsReloaded(); }

private:
    void rebuildText();
    std::array<bool, 9> areas_{};
    bool saveEnabled_ = false;
    bool loadingFinished_ = false;
    QString changedText_;
};
