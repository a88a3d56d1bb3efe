#pragma once
// The filter of the reporting program without its window: the three day lists (newest first),
// the time choice and its reactions (today, the current shift, 24 hours with an hour offset, the
// hour and day steps), and the rows the main grids show. The chosen window itself is the day
// model's period (SelHourOfset, SelMinFrom, SelMinTo); a change raises reload request 4 for the
// main timer. Main thread only.
#include "platform/AnsiCodec.h"

#include <QString>
#include <QStringList>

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
// The from-to grid sgOdDo: row 0 the header, then rows of a mark ("1" valid, "0" or "3" invalid,
// "5" the row in force) and the from and to times as "h:mm".
extern std::vector<QStringList> sgOdDo;
// The position of the hour-offset control (-12..12).
extern int32_t FtrOfsPosition;
extern int32_t SelDayMode;  // 1 one day, 2 from-to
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
// A new day choice in one of the lists.
void FtrDayListChange(TFtrSender sender);
// The shown rows: aTvk_RowNdx holds every evaluated workplace; then the main grids are sized.
void FtrSelectionApply();
// The day lists from the day files of LogDataDir, or from table `log` (false when it could not
// be read); the selected day is kept when it is still there, else the newest is selected.
void UpdateFiltrDateFile();
bool UpdateFiltrDateDB();
// Sets the hour-offset control when the offset lies within -12..12.
void edtOfs_PosProc(int32_t offset);

// Reactions of the filter window that a later step fills: the lists of workplaces and
// activities of the loaded period with their saved ticks, saving the filter, relative periods
// and the report start.
void LoadDay1Tvk();
void ReadTvkTarvoIni();
void LoadDay1Act();
void ReadActTarvoIni();
void FtrOld_SaveToIni();
bool RelOdDoDenFunc(int index);
void btnFilterStartClick();

// The filter back to its start (program start, tests).
void FilterReset();
