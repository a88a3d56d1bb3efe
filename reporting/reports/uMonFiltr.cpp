/*
 * Holds the state of the report filter in globals and turns each control's action into a day
 * selection and a window of minutes. The two list builders collect day-log names and pass them to
 * one filler, which sorts them into the three day lists and runs the day reaction. That reaction
 * refreshes the texts and, for the one-day list, requests a reload; the time reaction writes the
 * day model's offset and minutes and requests one too. A day has to be selected before the time
 * reaction, which otherwise does nothing. Windows are reached only through the installed view
 * object, and the state is written to Tarvex.ini in one modification.
 */
#include "reporting/reports/uMonFiltr.h"

#include "common/uAnsiCompat.h"
#include "common/uDbSchema.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/reports/uReportRun.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {
IFilterViews* gViews = nullptr;

// OR-ed into ReloadBitsPending, so requests already waiting there are kept.
constexpr int32_t kReloadBitDay = 4;
// Set while FtrTimeChange runs. The views it calls may react by calling it again, and that inner
// call then returns without touching a half-computed window.
bool FromToChangeRun = false;

int currentHour() {
    int h, m, s, ms;
    DecodeTime(Now(), h, m, s, ms);
    return h;
}

// Newest first, into all three lists; the one-day selection is kept (the last equal entry),
// else the newest is taken.
void fillDayLists(QStringList names) {
    const QString was = lstDayList1.Selected();
    // Text order equals date order because the names have a fixed-width YYMMDD after "Log". unique
    // needs the sorted order, and the reversal afterwards puts the newest first; of two files of
    // one day, ".tvkd" then stands before ".csv".
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::reverse(names.begin(), names.end());
    for (TDayList* l : {&lstDayList1, &lstDayListOd, &lstDayListDo}) {
        const QString sel = l->Selected();
        l->Items = names;
        // Select leaves the index alone on a miss, so the old index, which belongs to the old
        // items, is cleared first.
        l->ItemIndex = -1;
        if (sel.isEmpty() || !l->Select(sel)) l->ItemIndex = names.isEmpty() ? -1 : 0;
    }
    if (!was.isEmpty()) lstDayList1.Select(was);
    // The reaction runs even when the same day stays selected, so a refill that finds a day raises
    // the reload request and sets one-day mode.
    if (lstDayList1.ItemIndex >= 0) FtrDayListChange(TFtrSender::DayList1);
}

// A shift branch applies when its radio button was clicked or when the clock gave that shift
// number. The number is -1 for the other senders, so only the button counts there.
bool isShiftSender(TFtrSender s, TFtrSender rb, int shift, int n) { return s == rb || shift == n; }

// YYMMDD of a day-file name ("Log" + YYMMDD + extension); -1 for another text.
int yymmddOf(const QString& name) {
    // "Log240315.csv" gives 240315. The length test demands something after the six digits, and -1
    // lets callers treat no selection and a foreign name alike.
    bool ok = false;
    const int v = name.mid(3, 6).toInt(&ok);
    return ok && name.size() > 9 && name.startsWith("Log") ? v : -1;
}
// Gives the same number as the name version, so dates and file names compare directly: 15 March
// 2024 is 24 * 10000 + 3 * 100 + 15 = 240315.
int yymmddOf(TDateTime day) {
    int y, m, d;
    DecodeDate(day, y, m, d);
    return (y % 100) * 10000 + m * 100 + d;
}

QString dayText(const TDayList& l) {
    const QString n = l.Selected();
    return n.isEmpty() ? QString() : FiNameToDateStr(n) + " " + FiNameToDayName(n);
}

void missingDayBox(const QString& first) {
    plat::ShowMessage("Tarvex",
                      first + "\r" +
                          LngWi("ZkontrolujteJeLi", "Zkontrolujte, je li spuštěn a je li dostupný program Quillon."),
                      plat::PromptIcon::Warning);
}


const char* checkValue(const TCheckItem& i) { return i.Checked ? "1" : "0"; }

}  // namespace

// Falls back to an object whose methods do nothing, so the callers here need no null test.
IFilterViews& FilterViews() {
    static IFilterViews none;
    return gViews ? *gViews : none;
}
void InstallFilterViews(IFilterViews* views) { gViews = views; }

TDayList lstDayList1, lstDayListOd, lstDayListDo;
TFtrTime FtrRbTime = TFtrTime::Hour24;
std::vector<QStringList> sgOdDo;
int32_t FtrOfsPosition = 0;
int32_t FtrDayMode = 1;
bool Ftr_Change = false;
int32_t OnLineMode = 0;
int32_t OnLineLastDay = -50, OnLineLastHour = -50, OnLineLastMinute = -50;
int32_t TodayWaitCount = 0;
TFtrDayTexts FtrDayTexts;
TFtrWinPlace FtrWinPlace;
TCheckList chklSelTvk, chklGrpTvk, chklSelAct, chklGrpAct;
int32_t FtrPlaceMode = 1, FtrActMode = 1;
TNameValues SelPlaceList, SelActList;
QString FtrSelGroupText;
bool FiltLiOptShowAllTvk = false, FiltLiOptSortTvk = false, FiltLiOptShowAllAct = false, FiltLiOptSortAct = false;
bool WinMainShowRunTvk = false, WinMainShowConTvk = false, WinMainHidePickTvk = false, WinActShowRunAct = false;

// The bounds are tested on each read because Items and ItemIndex are public and can be changed
// separately.
QString TDayList::Selected() const {
    return ItemIndex >= 0 && ItemIndex < Items.size() ? Items[ItemIndex] : QString();
}

// A miss must not disturb the selection: callers chain two calls with || to try one file extension
// after the other.
bool TDayList::Select(const QString& name) {
    const int i = static_cast<int>(Items.lastIndexOf(name));
    if (i < 0) return false;
    ItemIndex = i;
    return true;
}

// Resets the filter's own state only. The day model's FtrHourOfs, FtrMinFrom and FtrMinTo, the
// view options and the installed view object stay as they are.
void FilterReset() {
    for (TDayList* l : {&lstDayList1, &lstDayListOd, &lstDayListDo}) *l = TDayList();
    FtrRbTime = TFtrTime::Hour24;
    sgOdDo.clear();
    FtrOfsPosition = 0;
    FtrDayMode = 1;
    Ftr_Change = false;
    FromToChangeRun = false;
    OnLineMode = 0;
    OnLineLastDay = OnLineLastHour = OnLineLastMinute = -50;
    TodayWaitCount = 0;
    FtrDayTexts = TFtrDayTexts();
    FtrWinPlace = TFtrWinPlace();
    for (TCheckList* l : {&chklSelTvk, &chklGrpTvk, &chklSelAct, &chklGrpAct}) l->clear();
    FtrPlaceMode = FtrActMode = 1;
    SelPlaceList.clear();
    SelActList.clear();
    FtrSelGroupText.clear();
}

// An offset out of range is ignored, not clamped. FtrHourStep relies on this when it compares the
// position afterwards to see whether the step was taken.
void edtOfs_PosProc(int32_t offset) {
    if (offset >= -12 && offset <= 12) FtrOfsPosition = offset;
}

// Works in three stages: the sender sets the checked button and perhaps a shift number, one branch
// computes the window and the offset shown, and the end updates the marks, the texts and the
// reload request.
void FtrTimeChange(TFtrSender sender) {
    using S = TFtrSender;
    if (lstDayList1.ItemIndex < 0 || FromToChangeRun) return;
    FromToChangeRun = true;
    int shift = -1;
    // None of the window branches further down matches these senders, so the full day set here, 0
    // to 1439, stands.
    if (sender == S::MainDnes || sender == S::FiltrDnes || sender == S::FiltrVcera) {
        // Columns count from 1, so hour 0 is column 1.
        const int h = currentHour() + 1;
        IFilterViews& v = FilterViews();
        const int f = v.HourGridLeftCol(), n = v.HourGridVisibleCols();
        // Scrolls only when the current hour is out of view, and makes it the last visible column
        // where the limits allow. At 14:xx h is 15; with 10 columns from column 1 the new left
        // column is 15 - 10 + 1 = 6.
        if (h < f || h > f + n) v.HourGridSetLeftCol(std::max(1, std::min(h - n + 1, 24 - n)));
        FtrRbTime = TFtrTime::Hour24;
        FtrHourOfs = 0;
        edtOfs_PosProc(0);
        FtrMinFrom = 0;
        FtrMinTo = 1439;
    }
    if (sender == S::MainActual || sender == S::FiltrActual || sender == S::FiltrLastS) {
        // Shift 0 is handled as the third shift that began the day before, shift 3 as the one that
        // begins on the selected day.
        shift = HodNdxToShiftNo(currentHour());
        // Steps from 2 to 1 and from 1 to 0, the third shift begun the day before. With -1 no
        // branch below matches and the window keeps its minutes.
        if (sender == S::FiltrLastS) shift = shift - 1 < 0 ? -1 : shift - 1;
        if (shift == 1) FtrRbTime = TFtrTime::Shift1;
        if (shift == 2) FtrRbTime = TFtrTime::Shift2;
        if (shift == 3 || shift == 0) FtrRbTime = TFtrTime::Shift3;
    }
    // The radio button a click came from is the one checked.
    if (sender == S::Rb24Hour || sender == S::EdtOfs) FtrRbTime = TFtrTime::Hour24;
    if (sender == S::RbShift1) FtrRbTime = TFtrTime::Shift1;
    if (sender == S::RbShift2) FtrRbTime = TFtrTime::Shift2;
    if (sender == S::RbShift3) FtrRbTime = TFtrTime::Shift3;
    const TDaySettings& d = DaySet;
    // Moves the day model's offset and the control together; the control itself takes only
    // -12..12.
    auto showOffset = [](int ofs) {
        FtrHourOfs = ofs;
        edtOfs_PosProc(ofs);
    };
    if (sender == S::EdtOfs || sender == S::Rb24Hour) {
        // Always 24 full hours: offset 6 gives 360 to 29 * 60 + 59 = 1799, offset -3 gives -180 to
        // 1259.
        FtrHourOfs = FtrOfsPosition;
        FtrMinFrom = FtrHourOfs * 60;
        FtrMinTo = (FtrHourOfs + 23) * 60 + 59;
    } else if (shift == 0) {
        // Both ends are first moved to the day before, then the end is moved forward again if the
        // shift crosses midnight. From 22 to 5 gives -120 and -1081, the latter corrected to 359,
        // with offset -2.
        FtrMinFrom = (d.Shift3From - 24) * 60;
        FtrMinTo = (d.Shift3To - 24) * 60 + 59;
        if (FtrMinTo < FtrMinFrom) FtrMinTo += 1440;
        showOffset(FtrMinFrom / 60);
    } else if (isShiftSender(sender, S::RbShift1, shift, 1)) {
        // A first shift that crosses midnight belongs to the day on which it ends: from 22 to 5 is
        // -120 to 359.
        if (d.Shift1To < d.Shift1From) {
            FtrMinFrom = (d.Shift1From - 24) * 60;
            FtrMinTo = d.Shift1To * 60 + 59;
            showOffset(FtrMinFrom / 60);
        } else {
            FtrMinFrom = d.Shift1From * 60;
            FtrMinTo = d.Shift1To * 60 + 59;
        }
    } else if (isShiftSender(sender, S::RbShift2, shift, 2)) {
        if (d.Shift2To < d.Shift2From) {
            // Decides to which day a second shift crossing midnight belongs: it starts on the
            // selected day when its two hours add up to less than 24. From 14 to 1 gives 840 to
            // 1559; from 22 to 5 gives -120 to 359.
            if (12 - d.Shift2From > d.Shift2To - 12) {
                FtrMinFrom = d.Shift2From * 60;
                FtrMinTo = (d.Shift2To + 24) * 60 + 59;
            } else {
                FtrMinFrom = (d.Shift2From - 24) * 60;
                FtrMinTo = d.Shift2To * 60 + 59;
            }
        } else {
            FtrMinFrom = d.Shift2From * 60;
            FtrMinTo = d.Shift2To * 60 + 59;
        }
        // The offset moves only if the shift does not fit in the 24 columns shown. For 840 to 1559
        // at offset 0 the last hour is 25, beyond 23, so the offset becomes 2.
        if (FtrMinFrom / 60 < FtrHourOfs) showOffset(FtrMinFrom / 60);
        if (FtrMinTo / 60 > FtrHourOfs + 23) showOffset(FtrMinTo / 60 - 23);
    } else if (isShiftSender(sender, S::RbShift3, shift, 3)) {
        // A third shift that crosses midnight belongs to the day on which it starts, unlike the
        // first: from 22 to 5 is 1320 to 1799. The offset becomes 29 - 23 = 6, so the last hour is
        // the last column.
        if (d.Shift3To < d.Shift3From) {
            FtrMinFrom = d.Shift3From * 60;
            FtrMinTo = (d.Shift3To + 24) * 60 + 59;
            showOffset(FtrMinTo / 60 - 23);
        } else {
            FtrMinFrom = d.Shift3From * 60;
            FtrMinTo = d.Shift3To * 60 + 59;
        }
    } else if (sender == S::SgOdDo || sender == S::RbFromTo) {
        // The caller has already put the row's minutes into FtrMinFrom and FtrMinTo; this branch
        // only fits the offset to them.
        if (FtrMinFrom / 60 < FtrHourOfs) showOffset(FtrMinFrom / 60);
        // The 24 hour columns from the offset must cover the row, as for shift 2.
        if (FtrMinTo / 60 > FtrHourOfs + 23) showOffset(FtrMinTo / 60 - 23);
        FtrRbTime = TFtrTime::FromTo;
    }
    // A choice outside the from-to grid takes its row out of force: a "5" falls back to "1" or
    // "3". For the grid's own senders the marks must stay, or the "5" just set would be lost.
    if (sender != S::SgOdDo && sender != S::RbFromTo) {
        if (FtrRbTime == TFtrTime::FromTo) FtrRbTime = TFtrTime::Hour24;
        FromToMarkRows();
    }
    // Called after the window is final, because the texts show it, and before the guard is
    // cleared.
    FilterViews().OdDoSetText();
    ReloadBitsPending |= kReloadBitDay;
    FromToChangeRun = false;
    Ftr_Change = true;
}

// Counts on a local copy, since the control cannot hold the value 13 or -13 that signals the
// change of day.
void FtrHourStep(TFtrSender sender) {
    int o = FtrOfsPosition;
    if (sender == TFtrSender::BtnHoDec) {
        --o;
        FilterViews().HourGridSetLeftCol(1);
    } else {
        ++o;
        FilterViews().HourGridScrollToEnd();
    }
    // Hour 13 of one day is hour -11 of the next, so 13 becomes 13 - 24 = -11 once the
    // neighbouring log is selected. Without such a log o keeps its out-of-range value.
    if (o < -12 || o > 12) {
        TDateTime day = 0;
        if (TryFiNameToDate(lstDayList1.Selected(), day)) {
            const QString base = "Log" + QString::fromLatin1(FormatDateTime("yymmdd", day + (o < 0 ? -1.0 : 1.0)).c_str());
            if (lstDayList1.Select(base + ".tvkd") || lstDayList1.Select(base + ".csv")) {
                o = o < 0 ? o + 24 : o - 24;
                FtrDayListChange(TFtrSender::DayList1);
            }
        }
    }
    FtrRbTime = TFtrTime::Hour24;
    edtOfs_PosProc(o);
    // The window follows the new offset at once: the buttons move what the grids show.
    if (FtrOfsPosition == o) FtrTimeChange(TFtrSender::Rb24Hour);
    Ftr_Change = true;
}

// Older days have higher indexes, as the list is newest first. With nothing selected the newest
// day is taken; at the oldest day the selection stays.
void FtrDayDec() {
    if (lstDayList1.ItemIndex < 0 && !lstDayList1.Items.isEmpty()) {
        lstDayList1.ItemIndex = 0;
        FtrDayListChange(TFtrSender::DayList1);
    } else if (lstDayList1.ItemIndex >= 0 && lstDayList1.ItemIndex < lstDayList1.Items.size() - 1) {
        ++lstDayList1.ItemIndex;
        FtrDayListChange(TFtrSender::DayList1);
    }
    Ftr_Change = true;
}

void FtrDayInc() {
    if (lstDayList1.ItemIndex > 0) {
        --lstDayList1.ItemIndex;
        FtrDayListChange(TFtrSender::DayList1);
    }
    Ftr_Change = true;
}

void FtrDayListChange(TFtrSender sender) {
    using S = TFtrSender;
    TFtrDayTexts& t = FtrDayTexts;
    if (sender == S::DayListOd || sender == S::DayListDo || sender == S::CbbSablony || sender == S::CbbOdDoDen) {
        // No selection gives -1, which marks the choice as invalid just like a to day before the
        // from day. The mode then stays what it was.
        const int from = yymmddOf(lstDayListOd.Selected()), to = yymmddOf(lstDayListDo.Selected());
        t.StartVisible = true;
        t.FromToRed = from < 0 || to < 0 || to < from;
        t.StartEnabled = !t.FromToRed;
        if (!t.FromToRed) {
            // The index can be carried over because fillDayLists gives the three lists the same
            // items.
            if (from == to) lstDayList1.ItemIndex = lstDayListOd.ItemIndex;
            FtrDayMode = 2;
        }
    }
    if (sender == S::DayList1) {
        // Only the one-day list requests a reload here; the from-to senders change just the mode,
        // the texts and the start button.
        FtrDayMode = 1;
        t.StartVisible = t.StartEnabled = false;
        FilterViews().DayModeOne();
        Ftr_Change = true;
        ReloadBitsPending |= kReloadBitDay;
    }
    t.Day1 = dayText(lstDayList1);
    t.From = dayText(lstDayListOd);
    t.To = dayText(lstDayListDo);
    t.DayMode = FtrDayMode == 1 ? LngWi("VybranJedenDen", "Vybrán jeden den") : LngWi("VybranoOdDo", "Vybráno Od - Do");
    t.WorkDays.clear();
    // Counts list entries, not calendar days. The from day has the higher index: from at 6 and to
    // at 2 make 6 - 2 + 1 = 5.
    if (lstDayListOd.ItemIndex >= 0 && lstDayListDo.ItemIndex >= 0)
        t.WorkDays = LngWi("VybranoPracovnic", "Vybráno pracovních dnů : ") +
                     QString::number(lstDayListOd.ItemIndex - lstDayListDo.ItemIndex + 1);
    FilterViews().FilterShow();
}

bool Ftr_FiLoadDnesProc() {
    // An empty list in on-line mode is a miss like a missing day: the timer refills the lists
    // at its next minute, instead of at the next hour.
    if (lstDayList1.Items.isEmpty() && OnLineMode == 0) return false;
    if (lstDayList1.Select(TodayDayLogName()) || lstDayList1.Select(TodayCsvLogName())) {
        FtrDayMode = 1;
        FtrDayListChange(TFtrSender::DayList1);
        return true;
    }
    if (OnLineMode == 0) {
        missingDayBox(LngWi("DataZDnesnihoDne", "Data z dnešního dne neexistují."));
    } else {
        // The first three misses only clear the last hour and log a waiting line; later ones raise
        // the alert. The count is not set back here on success.
        if (TodayWaitCount < 3) {
            OnLineLastHour = -50;
            ++TodayWaitCount;
            AddEventsInfo(AnU8("Čeká se na data") + "\r");
        } else {
            AddStrToAlerts(AnU8("! ! ! ! !\rJste v režimu OnLine.\rData z dnešního dne neexistují.\r"
                                "Zkontrolujte, je li spuštěn a je li dostupný program Quillon.\r"
                                "Filtr se přepne po obnovení spojení a doplnění dat...\r========="));
        }
    }
    return false;
}

bool Ftr_FiLoadVceraProc() {
    if (lstDayList1.Items.isEmpty()) return false;
    // The CSV name is tried first, the opposite of today's order, so it wins when yesterday has
    // both forms.
    if (lstDayList1.Select(YesterdayCsvLogName()) || lstDayList1.Select(YesterdayDayLogName())) {
        FtrDayMode = 1;
        FtrDayListChange(TFtrSender::DayList1);
        return true;
    }
    missingDayBox(LngWi("DataZVcerejsihoD", "Data z včerejšího dne neexistují."));
    return false;
}

TDateTime lstDayListToDateTime(const TDayList& list) {
    TDateTime d = 0;
    return TryFiNameToDate(list.Selected(), d) ? d : -1;
}

// Moves the index only. The caller has to run FtrDayListChange if the texts and the reload request
// should follow.
bool DateTimeToLstDayList(TDateTime date, TDayList& list) {
    const QString day = QString::fromLatin1(FormatDateTime("yymmdd", date).c_str());
    for (int i = static_cast<int>(list.Items.size()) - 1; i >= 0; --i)
        if (list.Items[i].contains(day)) {
            list.ItemIndex = i;
            return true;
        }
    return false;
}

bool FtrCalendarPick(TFtrSender list, TDateTime date, QString& status) {
    // A sender other than the from and to lists acts on the one-day list.
    TDayList& l = list == TFtrSender::DayListOd ? lstDayListOd : list == TFtrSender::DayListDo ? lstDayListDo : lstDayList1;
    const QString base = "Log" + QString::fromLatin1(FormatDateTime("yymmdd", date).c_str());
    const QString shown = QString::fromLatin1(FormatDateTime("d.m.yyyy", date).c_str());
    if (!l.Select(base + ".tvkd") && !l.Select(base + ".csv")) {
        status = "! ! !  " + LngWi("Den", "Den") + " " + shown + LngWi("VDatabaziNenalez", " v databázi nenalezen  ! ! !");
        return false;
    }
    FtrDayListChange(list);
    status = LngWi("VybranyDen", "Vybraný den : ") + shown;
    return true;
}

bool RelPeriodDays(int index, TDateTime today, int& from, int& to) {
    today = DateOf(today);
    int y, m, d;
    DecodeDate(today, y, m, d);
    // Sunday counts as 1 here: Monday 2 gives (2 + 5) % 7 = 0 and Sunday 1 gives 6.
    const int monday = (DayOfWeek(today) + 5) % 7;  // days since Monday
    TDateTime f = today, t = today;
    switch (index) {
        case 0: break;
        case 1: f = t = today - 1; break;
        // The current week, month and year end today, not at their last calendar day.
        case 2: f = today - monday; break;
        // On a Wednesday monday is 2, so the period runs from today - 9 to today - 3, Monday to
        // Sunday.
        case 3: f = today - monday - 7, t = today - monday - 1; break;
        case 4: f = EncodeDate(y, m, 1); break;
        // The end is the day before the first of this month, which avoids month lengths. In
        // January the start moves to December of the previous year.
        case 5: t = EncodeDate(y, m, 1) - 1, f = EncodeDate(m == 1 ? y - 1 : y, m == 1 ? 12 : m - 1, 1); break;
        case 6: f = EncodeDate(y, 1, 1); break;
        case 7: f = EncodeDate(y - 1, 1, 1), t = EncodeDate(y - 1, 12, 31); break;
        default: return false;
    }
    from = yymmddOf(f);
    to = yymmddOf(t);
    return true;
}

// Both indexes are found before either list is changed, so a failure leaves the old choice. The
// day-list reaction is left to the caller.
bool RelOdDoDenFunc(int index) {
    int first = 0, last = 0;
    if (FilterViews().StartupRunning() || !RelPeriodDays(index, Now(), first, last)) return false;
    // The lists are newest first: the to entry is the newest day not after the period, the from
    // entry the oldest day from there on not before it.
    const QStringList& to = lstDayListDo.Items;
    const QStringList& from = lstDayListOd.Items;
    int toNdx = -1, fromNdx = -1;
    // In a newest-first list the first entry not after the period is the newest one.
    for (int i = 0; i < to.size() && toNdx < 0; ++i)
        if (yymmddOf(to[i]) >= 0 && yymmddOf(to[i]) <= last) toNdx = i;
    // Runs on to the end, so the last hit, the oldest day, remains. With logs 240315, 240311 and
    // 240308 and a period from 240311, from becomes index 1; entries without a date give -1 and
    // drop out.
    for (int i = std::max(toNdx, 0); toNdx >= 0 && i < from.size(); ++i)
        if (yymmddOf(from[i]) >= first) fromNdx = i;
    // Also catches a period without logs: a to entry older than the period is found, but no from
    // entry, and fromNdx stays -1.
    if (toNdx < 0 || fromNdx < toNdx) return false;
    lstDayListOd.ItemIndex = fromNdx;
    lstDayListDo.ItemIndex = toNdx;
    return true;
}

// Refuses the header row and rows with fewer than three cells, so after true the callers can index
// columns 0 to 2.
bool FromToRowValid(size_t r) {
    if (r < 1 || r >= sgOdDo.size() || sgOdDo[r].size() < 3) return false;
    return MinOfDayValid(HodMinStrToMin(sgOdDo[r][1])) && MinOfDayValid(HodMinStrToMin(sgOdDo[r][2]));
}

void FromToMarkRows() {
    for (size_t r = 1; r < sgOdDo.size(); ++r)
        if (!sgOdDo[r].isEmpty()) sgOdDo[r][0] = FromToRowValid(r) ? "1" : "3";
}

bool FromToRowApply(size_t r) {
    // Has to come before the "5" is set, because it rewrites the mark of each data row.
    FromToMarkRows();
    if (!FromToRowValid(r)) return false;
    sgOdDo[r][0] = "5";
    // FtrTimeChange does not read the grid, so the minutes are stored before the call.
    FtrMinFrom = HodMinStrToMin(sgOdDo[r][1]);
    FtrMinTo = HodMinStrToMin(sgOdDo[r][2]);
    FtrTimeChange(TFtrSender::SgOdDo);
    return true;
}

QString FromToRowCheck(size_t r, int c1, int c2) {
    if (r < 1 || r >= sgOdDo.size() || sgOdDo[r].size() < 3) return QString();
    if (!FromToRowValid(r)) {
        sgOdDo[r][0] = "3";
        return "??:?? .. ??:??";
    }
    const int from = HodMinStrToMin(sgOdDo[r][1]), to = HodMinStrToMin(sgOdDo[r][2]);
    // The "5" survives only if the edit left the minutes in force unchanged: with 360 and 839,
    // "6:00" and "13:59" keep it, while another time turns it into "1".
    if (!(sgOdDo[r][0] == "5" && from == c1 && to == c2)) sgOdDo[r][0] = "1";
    return MinToHodMinStr(from) + " .. " + MinToHodMinStr(to);
}

void FromToNormalise(size_t r, size_t col) {
    if (r < 1 || r >= sgOdDo.size() || col < 1 || col > 2 || static_cast<int>(col) >= sgOdDo[r].size()) return;
    const int m = HodMinStrToMin(sgOdDo[r][col]);
    // Invalid text stays as typed, so it can still be corrected.
    if (MinOfDayValid(m)) sgOdDo[r][col] = MinToHodMinStr(m);
}

// The header must already be there: the functions here count data rows from 1, and a row added to
// an empty grid becomes row 0.
void FromToAddRow() { sgOdDo.push_back({"", "", ""}); }

void FromToDeleteRow(size_t r) {
    if (r >= 1 && r < sgOdDo.size()) sgOdDo.erase(sgOdDo.begin() + static_cast<std::ptrdiff_t>(r));
}

bool FtrDayButton(TFtrSender sender) {
    const bool found = sender == TFtrSender::FiltrVcera ? Ftr_FiLoadVceraProc() : Ftr_FiLoadDnesProc();
    if (!found) return false;
    // The day has to be selected first, since FtrTimeChange returns at once without one.
    FtrTimeChange(sender);
    Ftr_Change = true;
    return true;
}

QString FtrOfsEnter(const QString& text) {
    bool ok = false;
    int v = text.trimmed().toInt(&ok);
    // 50 lies outside the range, so unreadable text takes the same path as a number too large:
    // nothing changes and the offset in force is returned.
    if (!ok) v = 50;
    if (v >= -12 && v <= 12) {
        edtOfs_PosProc(v);
        FtrTimeChange(TFtrSender::EdtOfs);
    }
    return QString::number(FtrOfsPosition);
}

// These texts are stored in the ini file, so changing one would break settings already saved. A
// value outside the enum also ends at "rb24Hour".
const char* FtrRbTimeName(TFtrTime t) {
    switch (t) {
        case TFtrTime::Shift1: return "rbShift1";
        case TFtrTime::Shift2: return "rbShift2";
        case TFtrTime::Shift3: return "rbShift3";
        case TFtrTime::FromTo: return "rbFromTo";
        case TFtrTime::Hour24: break;
    }
    return "rb24Hour";
}

QStringList TemplateNames() {
    QStringList names;
    for (const plat::DirEntry& e : plat::ListDirectory(CfgDirLo))
        if (e.regular && e.name.startsWith("Template_") && e.name.endsWith(".ini") && e.name.size() > 13 &&
            plat::IniFile(CfgDirLo + e.name).SectionExists("Glob"))
            names << e.name.mid(9, e.name.size() - 13);
    names.sort();
    return names;
}

void FtrWinPlaceRead() {
    const plat::IniDocument d = plat::IniFile(CfgDirLo + "Tarvex.ini").Snapshot();
    const TFtrWinPlace def;
    // The lower limits keep a tiny or damaged saved size from giving an unusable window; the
    // position is taken as stored.
    FtrWinPlace = {d.readInteger("fMonFiltr", "Top", 0), d.readInteger("fMonFiltr", "Left", 0),
                   std::max(200, d.readInteger("fMonFiltr", "Width", def.Width)),
                   std::max(150, d.readInteger("fMonFiltr", "Height", def.Height))};
}

// Gathers the changes in one Modify call. Ftr_Change is not cleared here.
bool FtrOld_SaveToIni() {
    const QString path = CfgDirLo + "Tarvex.ini";
    const bool act = DayViews().ActivityViewVisible();
    const bool ok = plat::IniFile(path).Modify([&](plat::IniDocument& d) {
        auto put = [&](const char* sec, std::string_view key, std::string_view v) { d.setValue(sec, key, v); };
        auto num = [&](const char* sec, const char* key, int v) { put(sec, key, std::to_string(v)); };
        num("Glob", "SelPlaceMode", FtrPlaceMode);
        for (const TCheckItem& i : chklGrpTvk)
            if (!i.Text.empty()) put("SelectedGroup", i.Text, checkValue(i));
        for (const TCheckItem& i : chklSelTvk) put("SelectedPlace", i.Text, checkValue(i));
        // With the activity view hidden the activity keys are not written, so the ticks saved
        // earlier stay in the file.
        if (act) {
            num("Glob", "SelActivityMode", FtrActMode);
            // The "=" that starts a type group is dropped, as it separates key and value in an ini
            // file: "=Cre1" is stored under "Cre1".
            for (const TCheckItem& i : chklGrpAct)
                if (!i.Text.empty()) put("SelectedActGroup", i.Text[0] == '=' ? i.Text.substr(1) : i.Text, checkValue(i));
            for (const TCheckItem& i : chklSelAct) put("SelectedActivity", i.Text, checkValue(i));
        }
        // Without this the keys of deleted rows would stay in the file. Invalid rows are skipped
        // but keep their number, so gaps such as I1, I3 occur; a value looks like "360|839".
        d.eraseSection("FromToList");
        for (size_t r = 1; r < sgOdDo.size(); ++r)
            if (FromToRowValid(r))
                put("FromToList", "I" + std::to_string(r),
                    std::to_string(HodMinStrToMin(sgOdDo[r][1])) + "|" + std::to_string(HodMinStrToMin(sgOdDo[r][2])));
        // The key spellings are part of the file format and must stay letter for letter.
        put("Glob", "SelestedDay", lstDayList1.Selected().toStdString());
        put("Glob", "SelDayFrom", lstDayListOd.Selected().toStdString());
        put("Glob", "SelDayTo", lstDayListDo.Selected().toStdString());
        num("Glob", "SelDayMode", FtrDayMode);
        num("Glob", "SelMinFrom", FtrMinFrom);
        num("Glob", "SelMinTo", FtrMinTo);
        num("Glob", "SelHourOfset", FtrOfsPosition);
        put("Glob", "RbTime", FtrRbTimeName(FtrRbTime));
        num("fMonFiltr", "Top", FtrWinPlace.Top);
        num("fMonFiltr", "Left", FtrWinPlace.Left);
        num("fMonFiltr", "Width", FtrWinPlace.Width);
        num("fMonFiltr", "Height", FtrWinPlace.Height);
    });
    if (!ok) plat::ShowMessage("Tarvex", Wi(L_NeZapsSoubor) + "\r" + path, plat::PromptIcon::Error);
    return ok;
}

bool FtrToday(TFtrSender sender) {
    if (!Ftr_FiLoadDnesProc()) return false;
    FtrTimeChange(sender);
    Ftr_Change = true;
    return true;
}


void UpdateFiltrDateFile() {
    // The pattern covers the whole name, so other files in the directory, and names with more or
    // fewer digits, stay out of the lists.
    static const QRegularExpression day("^Log\\d{6}\\.(csv|tvkd)$");
    QStringList names;
    for (const plat::DirEntry& e : plat::ListDirectory(LogDataDir))
        if (e.regular && day.match(e.name).hasMatch()) names << e.name;
    fillDayLists(names);
}

bool UpdateFiltrDateDB() {
    TdmDbAdoGlob* db = dmDbAdoGlob;
    if (!db) return false;
    const QString err = db->ConnectToDB();
    if (!err.isEmpty()) {
        // An error text of a single character counts as a failure but raises no alert.
        if (err.size() > 1) AddWStrToAlerts(err + " >>UpdateFiltrDateDB");
        // Empties the lists and with them the selection, unlike the return above for a missing
        // database object, which leaves them alone.
        fillDayLists({});
        return false;
    }
    TDbKind kind = TDbKind::SQLite;
    db->ConnectedKind(kind);
    const TDbDialect& d = TDbDialect::Of(kind);
    // The distinct days of the rows as "yyyy-mm-dd"; SUBSTRING is understood by all three servers.
    const QString day = "SUBSTRING(" + d.TextFromDateTime(d.QuoteIdent("datetime")) + ", 1, 10)";
    QStringList names;
    const QString qerr = db->SelectRows("SELECT " + day + " AS aaa FROM " + d.QuoteIdent("log") + " GROUP BY " + day +
                                            " ORDER BY aaa",
                                        {}, [&](QSqlQuery& q) {
                                            // "2024-03-15" becomes "Log240315.tvkd", so database
                                            // days look like file days to the rest of the filter.
                                            // Shorter values, such as a NULL date, are skipped.
                                            const QString v = q.value(0).toString();
                                            if (v.size() >= 10)
                                                names << "Log" + v.mid(2, 2) + v.mid(5, 2) + v.mid(8, 2) + ".tvkd";
                                        });
    if (!qerr.isEmpty()) {
        AddWStrToAlerts(QString::fromUtf8("Chyba při přístupu do databáze"));
        db->ConnectedDB = false;
    }
    // Runs after a failed query too, with the rows received until then; the return value tells the
    // caller that the list may be incomplete.
    fillDayLists(names);
    return qerr.isEmpty();
}

void btnFilterStartClick() { FiltrExecProc(); }
