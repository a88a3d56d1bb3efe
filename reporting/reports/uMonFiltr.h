#pragma once
// The filter of the reporting program without its window: the three day lists (newest first),
// the time choice and its reactions (today, the current shift, 24 hours with an hour offset, the
// hour and day steps), and the rows the main grids show. The chosen window itself is the day
// model's period (FtrHourOfs, FtrMinFrom, FtrMinTo); a change raises reload request 4 for the
// main timer. Main thread only.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// What the filter changes in the windows above this library. The main window installs one
// object; without one nothing is shown.
class IFilterViews {
public:
    virtual ~IFilterViews() = default;
    // The main window's period texts (edtOd, edtDo) and the filter window's labels.
    virtual void OdDoSetText() {}
    // Row counts and heights of the main grids after the shown rows changed, and a repaint.
    virtual void MainGridsSetRows() {}
    // The hour grid's first visible hour column (1..24) and how many columns fit.
    virtual int HourGridLeftCol() { return 1; }
    virtual int HourGridVisibleCols() { return 24; }
    virtual void HourGridSetLeftCol(int col) { (void)col; }
    // Scrolls the hour grid to its last columns.
    virtual void HourGridScrollToEnd() {}
    // One-day mode chosen: the main window's day page shows its first page and its export item
    // is disabled.
    virtual void DayModeOne() {}
    // The filter window shows the filter's state again (day texts, marks, start button).
    virtual void FilterShow() {}
    // The main window's start-up is running (relative periods wait for it).
    virtual bool StartupRunning() { return false; }
};
IFilterViews& FilterViews();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallFilterViews(IFilterViews* views);

// One day list: day-log names ("Log" + YYMMDD + ".tvkd" or ".csv"), newest first.
struct TDayList {
    QStringList Items;
    int ItemIndex = -1;  // the selected entry; -1 none
    // The selected entry (lstDayList_Text); empty when none.
    QString Selected() const;
    // Selects the last entry equal to name; false (selection unchanged) when there is none.
    bool Select(const QString& name);
};
extern TDayList lstDayList1;   // one day: its selected entry is the day the loading reads
extern TDayList lstDayListOd;  // from day of a from-to choice
extern TDayList lstDayListDo;  // to day

// The checked time button of the filter window, kept in a table 1..5.
enum class TFtrTime { Shift1 = 1, Shift2 = 2, Shift3 = 3, Hour24 = 4, FromTo = 5 };
extern TFtrTime FtrRbTime;
// The radio button's name as Tarvex.ini and the templates keep it ("rb24Hour", "rbShift1" ...).
const char* FtrRbTimeName(TFtrTime t);
// The from-to grid sgOdDo: row 0 the header, then rows of a mark ("1" valid, "0" or "3" invalid,
// "5" the row in force) and the from and to times as "h:mm".
extern std::vector<QStringList> sgOdDo;
// The position of the hour-offset control (-12..12).
extern int32_t FtrOfsPosition;
extern int32_t FtrDayMode;  // 1 one day, 2 from-to
extern bool Ftr_Change;     // the filter changed since it was saved

// The main window's on-line following, which the filter reads and restarts.
extern int32_t OnLineMode;  // 0 off-line, 1 follows the current shift, 2 the current day
extern int32_t OnLineLastDay, OnLineLastHour, OnLineLastMinute;  // last re-selection; -50 none
extern int32_t TodayWaitCount;  // misses of today's day log in on-line mode

// The control a reaction comes from.
enum class TFtrSender {
    None,
    MainDnes,      // the main window's "Dnes"
    MainActual,    // the main window's "Aktuální směna"
    FiltrDnes,     // the filter window's "Dnes", "Včera", "Aktuální směna", "Minulá směna"
    FiltrVcera,
    FiltrActual,
    FiltrLastS,
    Rb24Hour,
    EdtOfs,
    RbShift1,
    RbShift2,
    RbShift3,
    RbFromTo,
    SgOdDo,
    BtnHoDec,
    BtnHoInc,
    DayList1,
    DayListOd,
    DayListDo,
    CbbSablony,  // the template combo
    CbbOdDoDen,  // the relative-period combo
    ChklSelTvk,  // the selection lists and buttons
    ChklGrpTvk,
    ChklSelAct,
    ChklGrpAct,
};

// The time window from the control given: today's 24 hours, the shift of now, 24 hours from
// the offset, a shift. Nothing when no day is selected or while it runs already.
void FtrTimeChange(TFtrSender sender);
// One hour earlier (BtnHoDec) or later; past -12 or 12 the neighbouring day's file is selected
// and the offset moves by 24 hours.
void FtrHourStep(TFtrSender sender);
// The next older, respectively newer, day of the one-day list.
void FtrDayDec();
void FtrDayInc();
// Today's day file selected and the window computed; false when it is missing.
bool FtrToday(TFtrSender sender);
// Selects today's day file in the one-day list; false when it is missing (in on-line mode the
// miss is counted and reported).
bool Ftr_FiLoadDnesProc();
// Selects yesterday's day file; false, with a warning box, when it is missing.
bool Ftr_FiLoadVceraProc();
// The date of the selected entry of a list; -1 when none is selected or it holds no date.
TDateTime lstDayListToDateTime(const TDayList& list);
// Selects the last entry that holds the date as YYMMDD; false when none does.
bool DateTimeToLstDayList(TDateTime date, TDayList& list);
// A calendar date chosen for one of the day lists (sender DayList1, DayListOd or DayListDo): its
// day log (".tvkd", then ".csv") selected and the day-list reaction run; status gets the text
// of the calendar's status bar. False, with only the status text, when the day has no log.
bool FtrCalendarPick(TFtrSender list, TDateTime date, QString& status);
// The first and last day, as YYMMDD numbers, of relative period 0..7 (today, yesterday, this
// and last week, month and year) seen from the given day; false for another index.
bool RelPeriodDays(int index, TDateTime today, int& from, int& to);

// What the filter window shows of the day choice, kept by FtrDayListChange.
struct TFtrDayTexts {
    QString Day1, From, To;  // date and weekday of the selected entries, empty when none
    QString DayMode;         // "Vybrán jeden den" or "Vybráno Od - Do"
    QString WorkDays;        // "Vybráno pracovních dnů : " + count, empty without both ends
    bool FromToRed = false;  // the from-to choice is not valid
    bool StartVisible = false, StartEnabled = false;
};
extern TFtrDayTexts FtrDayTexts;

// The filter window's "Dnes", "Včera", "Aktuální směna" and "Minulá směna": today's (or
// yesterday's) log selected and the window computed; false when the log is missing.
bool FtrDayButton(TFtrSender sender);
// The offset edit's Enter: a number within -12..12 is taken and the window computed; the text
// the edit shows afterwards (the offset in force for any other input).
QString FtrOfsEnter(const QString& text);

// The from-to grid: whether data row r (from 1) holds two valid times.
bool FromToRowValid(size_t r);
// Every data row marked "1" when valid, else "3".
void FromToMarkRows();
// A click on the mark column with row r selected: the valid row is put in force ("5") and the
// window computed from it; false (only the marks change) for an invalid row.
bool FromToRowApply(size_t r);
// The check after an edit of row r: mark "1" (or "5" kept when its minutes are still c1..c2) or
// "3", and the text of the time label ("6:00 .. 13:59", or "??:?? .. ??:??").
QString FromToRowCheck(size_t r, int c1, int c2);
// A cell left: a valid time is rewritten as H:MM.
void FromToNormalise(size_t r, size_t col);
// "Přidat řádek" appends an empty row; "Smazat řádek" removes data row r (from 1).
void FromToAddRow();
void FromToDeleteRow(size_t r);
// A new day choice in one of the lists.
void FtrDayListChange(TFtrSender sender);
// The choice applied with the modes as they are (the day load, the template applier).
void FtrSelectionApply();
// The day lists from the day files of LogDataDir, or from table `log` (false when it could not
// be read); the selected day is kept when it is still there, else the newest is selected.
void UpdateFiltrDateFile();
bool UpdateFiltrDateDB();
// Sets the hour-offset control when the offset lies within -12..12.
void edtOfs_PosProc(int32_t offset);

// Reactions of the filter window that a later step fills: the lists of workplaces and
// activities of the loaded period with their saved ticks, and the report start (a run of the
// chosen report type over the from-to days).
void LoadDay1Tvk();
void ReadTvkTarvoIni();
void LoadDay1Act();
void ReadActTarvoIni();
void btnFilterStartClick();

// The from and to lists set to relative period 0..7 on the clock's today; false (lists as they
// were) while the start-up runs or when the logs hold no day of the period.
bool RelOdDoDenFunc(int index);

// The filter window's place, written with the filter.
// The names of the templates of CfgDirLo (Template_<name>.ini holding a section [Glob]),
// sorted, for the filter window's template combo.
QStringList TemplateNames();

struct TFtrWinPlace {
    int Top = 0, Left = 0, Width = 1088, Height = 473;
};
extern TFtrWinPlace FtrWinPlace;
// The place from Tarvex.ini [fMonFiltr] (Top and Left 0 when none is saved).
void FtrWinPlaceRead();
// The filter into Tarvex.ini (days, window, from-to rows, the window's place); false, after an
// error box, when the file could not be written.
bool FtrOld_SaveToIni();

// ---- The workplace and activity choice ----
// One entry of a check list: its text and its mark; a group list not in force is drawn greyed
// and keeps its marks for the next group choice.
struct TCheckItem {
    AnsiString Text;
    bool Checked = false;
    bool Grey = false;
};
using TCheckList = std::vector<TCheckItem>;
extern TCheckList chklSelTvk, chklGrpTvk;  // workplaces, workplace groups
extern TCheckList chklSelAct, chklGrpAct;  // activities, activity groups ("=Cre1" ... for the types)
extern int32_t FtrPlaceMode;               // 1 workplaces one by one, 0 by group
extern int32_t FtrActMode;                 // the same for activities
// Name and "1" (chosen) or "0" for every workplace, respectively activity, the filter offered.
using TNameValues = std::vector<std::pair<AnsiString, AnsiString>>;
extern TNameValues SelPlaceList, SelActList;

// View options of Tarvex.ini that decide the lists and the shown rows: all configured items
// instead of those of the period, sorted lists, only running / connected workplaces, no
// collecting workplaces of the XML interface, only running activities.
extern bool FiltLiOptShowAllTvk, FiltLiOptSortTvk, FiltLiOptShowAllAct, FiltLiOptSortAct;
extern bool WinMainShowRunTvk, WinMainShowConTvk, WinMainHidePickTvk, WinActShowRunAct;

// The check lists of the period's workplaces (LoadDay1Tvk) and activities (LoadDay1Act) and
// their ticks from Tarvex.ini (ReadTvkTarvoIni, ReadActTarvoIni) are declared above.
// The choice applied: a click on a list sets its mode (item list 1, group list 0), a group
// choice checks the items of the groups, SelPlaceList / SelActList follow the ticks and the
// shown rows aTvk_RowNdx (and, with the activity view, aAct_RowNdx) are rebuilt, sorted by name.
void FtrSelectionApply(TFtrSender sender);
// "Vybrat všechny" (all = true) or "Zrušit výběr všech" on the page shown (groups: byGroup).
void FtrSelectAll(bool activities, bool byGroup, bool all);
// The main window's group text: the checked workplace groups joined by ",", empty in single mode.
extern QString FtrSelGroupText;

// The main window's day texts. One day (FtrDayMode 1): the date of `day` (d.m.20YY), its weekday,
// and "dnes" or "včera" when it is today's or yesterday's day log (either form), else nothing.
// From-to: the from date, "..", the to date; weekday and mark empty.
struct TMainDayTexts {
    QString Datum, DayName, VceraDnes;
};
TMainDayTexts MainDayTexts(const QString& day);

// The filter back to its start (program start, tests).
void FilterReset();
