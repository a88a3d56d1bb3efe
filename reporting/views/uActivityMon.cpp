/*
 * Turns the evaluated activity data into what the activity monitor shows: the row order, column
 * widths, painted cells and the texts of its detail windows. ActRowsApply must run first, as it
 * builds the row index through which grid rows find their evaluation. A click goes to a Show
 * function, which lets a Fill function collect all texts and passes them to the installed windows
 * only on success. The hour detail also leaves its sums in ActHodSums, from which CapEvalSet later
 * makes the captions of a chosen workplace; the run detail leaves its evaluation in ActOdDoEval.
 */
#include "reporting/views/uActivityMon.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uAct_OdDoFok.h"
#include "reporting/views/uDrawRect.h"
#include "reporting/views/uHodFok.h"
#include "reporting/views/uMainGrids.h"
#include "reporting/views/uPeriod.h"
#include "reporting/views/uSumFok.h"
#include "reporting/views/uTarvexIni.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

// Sums of the hour last filled by ActHodFokFill, kept because CapEvalSet is called separately for
// each list item.
TActHodSums ActHodSums;

namespace {

// Null until InstallActivityWindows is called; not owned here.
IActivityWindows* gActivityWindows = nullptr;
const QColor kFixed = TColorToQColor(0xBFFFFF);

QString u8(const char* s) { return QString::fromUtf8(s); }
QString fmt(const char* pattern, double v) { return Wi(AnFormatFloat(pattern, v)); }
// Minutes as hours and two-digit minutes: 125 gives "2:05". The hours are not limited to 24.
QString hodMin(int minutes) { return QString::asprintf("%d:%.2d", minutes / 60, minutes % 60); }
QString general(double v) { return Wi(AnFloatToStr(v)); }
QString dateTime(TDateTime dt) { return Wi(FormatDateTime("c", dt)); }
// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// std::lround, used for times below, would give 3 and 4.
long evenRound(double v) { return std::lrint(std::nearbyint(v)); }
// Slots of the neighbouring days as clock hours: -2 gives 22 and 25 gives 1. One day is added or
// taken off, so the slot must lie in -24..47.
int clockHour(int h) { return h < 0 ? h + 24 : (h > 23 ? h - 24 : h); }

// The aAct_Eval index of activity row r (from 1); -1 when the row shows none.
int actOf(int row) {
    // Grid row 0 is the head, so row r uses element r - 1. Rows below the last activity end here.
    if (row < 1 || row > static_cast<int>(aAct_RowNdx.size())) return -1;
    const int e = aAct_RowNdx[static_cast<size_t>(row - 1)];
    // The stored index is checked again, since aAct_RowNdx stays as it was until ActRowsApply runs
    // again, while the evaluation may have changed size.
    return e >= 0 && e < static_cast<int>(aAct_Eval.size()) ? e : -1;
}
// Null when the activity has no settings, which every caller has to handle. The pointer leads into
// aAct_Set and must not be kept across a change of that vector.
const TAct_S_etDayRec* settingOf(const AnsiString& name) {
    const int s = LastByName(aAct_Set, &TAct_S_etDayRec::S_ActName, name);
    return s < 0 ? nullptr : &aAct_Set[static_cast<size_t>(s)];
}
// Each name followed by a comma.
QString commaList(const std::vector<AnsiString>& names) {
    QString t;
    for (const AnsiString& n : names) t += Wi(n) + ",";
    return t;
}
bool holds(const std::vector<int32_t>& list, int a) { return std::find(list.begin(), list.end(), a) != list.end(); }
// Slots below 0 belong to the previous day, 0..23 to the selected day and those from 24 to the
// next one.
QString slotDate(int h) {
    return FiNameToDateStr(h < 0 ? PrevDayFiName : (h < 24 ? SelDayFiName : NextDayFiName));
}
// The day of a day file ("Log" + YYMMDD + ...) at a clock time; 0 when it cannot be encoded.
TDateTime fileDayAt(const QString& name, int hour, int minute) {
    // The digits stand behind the three letters: "Log240315" is read as 24, 03 and 15.
    bool ok1 = false, ok2 = false, ok3 = false;
    const int y = name.mid(3, 2).toInt(&ok1), m = name.mid(5, 2).toInt(&ok2), d = name.mid(7, 2).toInt(&ok3);
    TDateTime day = 0, time = 0;
    // Two-digit years count from 2000. The date is the whole part and the time the fraction of a
    // TDateTime, so the two can simply be added.
    if (!ok1 || !ok2 || !ok3 || !TryEncodeDate(2000 + y, m, d, day) || !TryEncodeTime(hour, minute, 0, 0, time)) return 0;
    return day + time;
}
QString alarmText(int count, const THodMin& at) {
    if (count < 1) return LngWi("NebylVyvolanZadn", "Nebyl vyvolán žádný alarm");
    return QString::number(at.Hod) + LngWi("Hod", " hod. ") + QString::number(at.Min) + LngWi("Min", " min.");
}
// The hour alone carries the NoTime mark, so it is tested before the minutes are used.
QString timeOrUnknown(const THodMin& t) {
    return t.Hod == NoTime ? LngWi("Nezjisteno", "Nezjištěno") : QString::asprintf("%d:%.2d", t.Hod, t.Min);
}

// Counts per hour and minute of a span and of the worked minutes, the worked time and its share
// of the monitored minutes; "---" where the divisor is 0.
struct TRates {
    QString perHour, perMinute, perWorkedHour, perWorkedMinute, worked, workedPerHour, workedShare;
};
TRates ratesOf(double count, int span, int worked, int monitored, const char* percent) {
    TRates r;
    r.perHour = span != 0 ? fmt("0.00", count / (span / 60.0)) : "---";
    r.perMinute = span != 0 ? fmt("0.00", count / span) : "---";
    r.perWorkedHour = worked != 0 ? fmt("0.00", count * 60 / worked) : "---";
    r.perWorkedMinute = worked != 0 ? fmt("0.00", count / worked) : "---";
    r.worked = hodMin(worked);
    r.workedPerHour = monitored != 0 ? QString::number(evenRound(worked * 60.0 / monitored)) : "---";
    r.workedShare = monitored != 0 ? QString::number(evenRound(worked * 100.0 / monitored)) + percent : "---";
    return r;
}

}  // namespace

void ActRowsApply() {
    std::vector<std::pair<QString, int>> names;
    // Taken once, so that all activities are measured against the same moment.
    const TDateTime recent = Now() - 120 * OneSecond;
    for (size_t i = 0; i < aAct_Eval.size(); ++i) {
        const AnsiString& name = aAct_Eval[i].V_ActName;
        // When only running activities are wanted, one stays if some record of that name in
        // aAct_MStt has a last time within the past 120 seconds.
        if (WinActShowRunAct &&
            std::none_of(aAct_MStt.begin(), aAct_MStt.end(),
                         [&](const TAct_M_MinSttRec& m) { return m.M_ActName == name && m.M_LastTime > recent; }))
            continue;
        names.push_back({Wi(name), static_cast<int>(i)});
    }
    // Sorting moves names together with their evaluation index, ignoring case. Being stable, it
    // keeps the evaluation order for names that compare equal.
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    aAct_RowNdx.clear();
    for (const auto& n : names) aAct_RowNdx.push_back(n.second);
}

std::vector<int> ActColumnWidths(int gridWidth, int fixWidth) {
    // Whole hours of the filter. With a negative start the division rounds toward zero.
    const int a = FtrMinFrom / 60, b = FtrMinTo / 60;
    const int b2 = FtrMinTo % 60 > 0 ? b + 1 : b;
    int n = 0;
    for (int c = 1; c <= 24; ++c) {
        const int h = c + FtrHourOfs - 1;
        if (h >= a && h <= b2) ++n;
    }
    const int T = fixWidth + n * 65;
    // The free width is shared out only when the columns at 65 pixels do not fill the grid. With a
    // fixed part of 200 and 9 hours the sum is 785, so a grid of 1100 gives 100 each. The test of
    // n keeps the division from a zero divisor.
    const int w = gridWidth > T && n > 0 ? (gridWidth - fixWidth) / n : 65;
    std::vector<int> widths(24);
    for (int c = 1; c <= 24; ++c) {
        const int h = c + FtrHourOfs - 1;
        // Hours outside the filter stay in the list with width 0, so column numbers keep their
        // meaning for the drawing and click code.
        widths[static_cast<size_t>(c - 1)] = h >= a && h <= b ? w : 0;
    }
    return widths;
}

// Fills the cell in stages: nothing for a row without activity, the name alone without settings,
// then the bar, and the speed only when it is watched and has been measured.
TActNameCell ActNameCellOf(int row) {
    TActNameCell n;
    const int e = actOf(row);
    if (e < 0) return n;
    const TAct_eValDayRec& v = aAct_Eval[static_cast<size_t>(e)];
    n.Name = Wi(v.V_ActName);
    const TAct_S_etDayRec* s = settingOf(v.V_ActName);
    if (!s) return n;
    n.Bar = true;
    n.BarColor = kFixed;
    // The second condition also guards the division in the next line.
    if (s->S_ActSpeedChe && v.V_SpeedUseInt != 0) {
        const double speed = v.V_SpeedCntSumR / v.V_SpeedUseInt;
        // A required speed of 0 has no percentage and shows "-". With 120 pieces in 60 minutes the
        // speed is 2; against a required 4 this is 50 % and a red bar.
        const QString perc = s->S_ActSpeedReq != 0 ? QString::number(evenRound(100 * speed / s->S_ActSpeedReq)) : "-";
        n.Speed = u8("prům.r.") + fmt("0.00", speed) + " ks/min ~ " + perc + "%";
        // Reaching the required speed exactly is already green.
        n.BarColor = TColorToQColor(s->S_ActSpeedReq > speed ? clCellBarRed : clCellBarGreen);
    }
    return n;
}

void DrawActHodGridCell(QPainter& p, int col, int row, QRect rect) {
    p.setPen(Qt::SolidLine);
    // The corner cell is left out here, as it belongs to the name column below.
    if (row == 0 && col >= 1) {
        DrawHodGridCell(p, col, 0, rect);  // the hour heads of the main grid
        return;
    }
    if (col == 0) {
        p.fillRect(rect, kFixed);
        QFont f("Arial", 10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        const QFontMetrics fm(f);
        if (row == 0) {
            // drawText takes the baseline, so the ascent is added to the wanted top edge of the
            // text; the same is done for the other texts.
            p.drawText(rect.left() + 8, (rect.top() + rect.bottom() - fm.height()) / 2 - 1 + fm.ascent(),
                       LngWi("Aktivity", "Aktivity"));
            return;
        }
        const TActNameCell n = ActNameCellOf(row);
        if (n.Name.isEmpty()) return;
        // Set three pixels above the middle, with the bar over it and the speed text under it.
        p.drawText(rect.left() + 8, (rect.top() + rect.bottom() - fm.height() - 6) / 2 + fm.ascent(), n.Name);
        if (n.Bar) {
            p.setPen(QPen(n.BarColor, 7));
            p.drawLine(rect.left() + 10, rect.top() + 5, rect.right() - 10, rect.top() + 5);
        }
        if (!n.Speed.isEmpty()) {
            QFont s("Arial", 8);
            p.setFont(s);
            p.setPen(Qt::gray);
            const QFontMetrics sm(s);
            // The text width is taken off the right edge, so the speed ends five pixels before it.
            p.drawText(rect.right() - sm.horizontalAdvance(n.Speed) - 5, rect.bottom() - 16 + sm.ascent(), n.Speed);
        }
        return;
    }
    DrawActHodCell(p, col, row, FtrHourOfs, rect, false, "<+>");
}

void DrawActSumGridCell(QPainter& p, int col, int row, QRect rect) {
    // This grid has a single column.
    if (col != 0) return;
    if (row == 0) {
        p.fillRect(rect, kFixed);
        QFont f("Arial", 10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        const QFontMetrics fm(f);
        const QString t = LngWi("Celkem", "Celkem");
        p.drawText((rect.left() + rect.right() - fm.horizontalAdvance(t)) / 2 - 8,
                   (rect.top() + rect.bottom() - fm.height()) / 2 - 1 + fm.ascent(), t);
        p.setPen(QPen(QColor(192, 192, 192), 1));
        p.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom() - 1);
        p.drawLine(rect.left(), rect.bottom() - 1, rect.right(), rect.bottom() - 1);
        return;
    }
    DrawActSumCell(p, col, row, rect, 36);
}

// The colour of a workplace by its place in the list. From the fourth on all are red, as the index
// is clamped to the table.
QColor ActLineColor(int k) {
    static const QColor colours[4] = {Qt::blue, QColor(255, 0, 255), QColor(0, 128, 0), Qt::red};
    return colours[std::clamp(k, 0, 3)];
}

// Collects the detail of one activity in one hour and its sums per workplace. Texts are cleared
// first, so a false result leaves them empty, while ActHodSums keeps the values of the last
// successful fill.
bool ActHodFokFill(int col, int row, int x, int cellWidth, TActHodFokTexts& t) {
    t = TActHodFokTexts{};
    if (aAct_Eval.empty() || col < 1 || col > 24 || cellWidth <= 0) return false;
    const int s = actOf(row);
    // With offset 0, column 1 is hour 0. A negative offset moves the first columns into the
    // previous day.
    const int h = col + FtrHourOfs - 1;
    if (s < 0 || !THodSlots::valid(h)) return false;
    TActHodSums sums;
    sums.HodN = h;
    const auto& slot = aTvk_Hod[h];
    // Looks through all minutes of all workplaces without stopping, so the last workplace with
    // this activity is kept. CapEvalSet takes the colour limits from it.
    for (size_t j = 0; j < slot.size(); ++j)
        for (size_t m = 0; m < 60; ++m)
            if (holds(slot[j].H_ActNameNdx[m], s)) sums.TvkNx = static_cast<int>(j);
    // The activity does not occur in this hour, so there is nothing to show.
    if (sums.TvkNx < 0) return false;

    t.Col = col, t.Row = row, t.ActNdx = s, t.HodX = h, t.TvkY = sums.TvkNx;
    // The click position as a minute: x = 30 in a cell of 120 pixels gives 15.
    t.MinX = static_cast<int>(evenRound(60.0 * x / cellWidth));
    const int H = clockHour(h);
    t.Scale = {QString("%1:00").arg(H), QString("%1:15").arg(H), QString("%1:30").arg(H), QString("%1:45").arg(H),
               QString("%1:00").arg(H + 1)};
    const QString date = slotDate(h);
    t.lbl10x = date + " " + QString::number(H) + "h";
    t.SelDT = fileDayAt(h < 0 ? PrevDayFiName : (h < 24 ? SelDayFiName : NextDayFiName), H, t.MinX);
    // The hour cut to the filter. Both ends belong to the range, which is why 1 is added for the
    // length below.
    const int from = std::max(60 * h, FtrMinFrom), to = std::min(60 * h + 59, FtrMinTo);
    // Brings minutes of neighbouring days back to clock time: slot -2 begins at -120, and -120 +
    // 1440 = 1320 is 22:00.
    const int shift = h < 0 ? 1440 : (h >= 24 ? -1440 : 0);
    t.lbl10a = date + " " + MinToHodMinStr(from + shift);
    t.lbl10b = date + " " + MinToHodMinStr(to + shift);
    t.lbl10c = QString::number(to - from + 1);

    // Collects one line for each occurrence of the activity in a minute. All 60 minutes are taken
    // here, while the sums further down respect the filter.
    for (int m = 0; m < 60; ++m) {
        // Starts anew in each minute, so that lines of the same minute get different slots. Two
        // workplaces in minute 5 give {5, 0, 0} and {5, 1, 1}.
        int g = 0;
        for (size_t j = 0; j < slot.size(); ++j) {
            const TTvk_H_ourSumRec& r = slot[j];
            if (r.H_TvkName.empty()) continue;
            for (const int32_t a : r.H_ActNameNdx[static_cast<size_t>(m)]) {
                if (a != s) continue;
                const QString name = Wi(r.H_TvkName);
                int u = static_cast<int>(t.Workplaces.indexOf(name));
                if (u < 0) {
                    // Name and slot index are added together, so Workplaces and aTvkNc stay
                    // parallel. The order is that of first appearance, and the colours follow it.
                    t.Workplaces << name;
                    sums.aTvkNc.push_back(static_cast<int>(j));
                    u = static_cast<int>(t.Workplaces.size()) - 1;
                }
                t.Lines.push_back({m, g++, u});
            }
        }
    }
    const size_t n = sums.aTvkNc.size();
    // One element per workplace, in the order of Workplaces; CapEvalSet relies on the three
    // vectors having the same length.
    sums.aL_Con.assign(n, 0), sums.aL_Stt.assign(n, 0), sums.aL_CntR.assign(n, 0.0);
    for (size_t k = 0; k < n; ++k) {
        const TTvk_H_ourSumRec& r = slot[static_cast<size_t>(sums.aTvkNc[k])];
        for (size_t m = 0; m < 60; ++m) {
            const int idx = 60 * h + static_cast<int>(m);
            // The minute counted from the start of the selected day, the scale FtrMinFrom and
            // FtrMinTo use. Unmonitored minutes and those outside the filter add nothing.
            if (!r.H_InXConOk[m] || idx < FtrMinFrom || idx > FtrMinTo) continue;
            for (const int32_t a : r.H_ActNameNdx[m]) {
                if (a != s) continue;
                ++sums.aL_Con[k];
                // Only positive counts are added, so a negative value cannot lower the sum.
                if (r.H_In1CntMinR[m] > 0) sums.aL_CntR[k] += r.H_In1CntMinR[m];
                if (r.H_In2StatMin[m]) ++sums.aL_Stt[k];
            }
        }
        sums.sL_Con += sums.aL_Con[k], sums.sL_Stt += sums.aL_Stt[k], sums.sL_CntR += sums.aL_CntR[k];
    }
    // Published only now, when the sums are complete.
    ActHodSums = sums;
    const TAct_eValDayRec& v = aAct_Eval[static_cast<size_t>(s)];
    t.lbl11 = Wi(v.V_ActName);
    const TAct_S_etDayRec* set = settingOf(v.V_ActName);
    t.edt12 = set ? commaList(set->S_ActGroups) : QString();
    return true;
}

// Item 0 is the total of the hour and item n the workplace n - 1 of the list. Needs a successful
// ActHodFokFill before it, since it reads the sums kept there.
bool CapEvalSet(int item, TActEvalCaptions& c) {
    const TActHodSums& s = ActHodSums;
    if (item < 0 || item > static_cast<int>(s.aL_Con.size())) return false;
    // For item 0 this wraps to a huge value, but the choices below do not use it then.
    const size_t k = static_cast<size_t>(item - 1);
    const int con = item == 0 ? s.sL_Con : s.aL_Con[k];
    const double cnt = item == 0 ? s.sL_CntR : s.aL_CntR[k];
    const int stt = item == 0 ? s.sL_Stt : s.aL_Stt[k];
    c.lbl10d = QString::number(con);
    c.lbl13a = general(cnt);
    c.lbl14 = QString::number(stt);
    // Per worked hour, while the next rate divides by the full 60 minutes. With 30 pieces and 45
    // worked minutes this gives 40, then 0.50 per minute of the hour and 0.67 per worked minute.
    c.lbl20a = stt == 0 ? "-" : fmt("0.00", cnt * 60 / stt);
    c.lbl13c = fmt("0.00", cnt / 60);
    c.lbl20c = stt == 0 ? "-" : fmt("0.00", cnt / stt);
    const int n = HodNdxToShiftNo(s.HodN);
    c.lbl17 = QString::number(n);
    const TTvk_H_ourSumRec* r = nullptr;
    // The hour data is looked up afresh, so slot and workplace are checked again before the
    // pointer is taken.
    if (THodSlots::valid(s.HodN) && s.TvkNx >= 0 && s.TvkNx < static_cast<int>(aTvk_Hod[s.HodN].size()))
        r = &aTvk_Hod[s.HodN][static_cast<size_t>(s.TvkNx)];
    // A workplace with its own colouring shows its limit for the shift; otherwise the common
    // percentage of the day settings is shown.
    if (r && r->H_ColorSw == 1) {
        c.lbl15 = LngWi("Vlastni", "Vlastní ") + (r->H_MinOrCycl ? LngWi("vyrobkycyklyVHod", "(výrobky/cykly v hodině)")
                                                                 : LngWi("minutyVHodine", "(minuty v hodině)"));
        // The shift number is tested before it is used as an index into H_WrShiftNo.
        c.lbl16 = LngWi("pod", "pod ") +
                  (n < 1 || n > 3 ? LngWi("nepodariloSeUrci", "nepodařilo se určit směnu")
                                  : QString::number(r->H_WrShiftNo[static_cast<size_t>(n)]) + " " +
                                        (r->H_MinOrCycl ? LngWi("cykuZaHodinu", "cyků za hodinu")
                                                        : LngWi("minutZaHodinu", "minut za hodinu")));
    } else {
        c.lbl15 = LngWi("SpolecneOdpracca", "Společné (% odprac.času)");
        c.lbl16 = LngWi("pod", "pod ") + QString::number(DaySet.NoteColorStat) + LngWi("CasuZaDen", " % času za den");
    }
    return true;
}

void DrawActHodFokScale(QPainter& p, QSize size, const TActHodFokTexts& t) {
    std::vector<TScaleLine> lines;
    // The line's workplace index becomes a colour here, so a list coloured with ActLineColor
    // matches the scale.
    for (const TActHodLine& l : t.Lines) lines.push_back({l.Minute, l.Slot, ActLineColor(l.Workplace)});
    DrawHourScale(p, size, t.Scale, lines);
}

bool ActPracFokFill(int row, TActPracFokTexts& t) {
    t = TActPracFokTexts{};
    const int e = actOf(row);
    if (e < 0) return false;
    const TAct_eValDayRec& v = aAct_Eval[static_cast<size_t>(e)];
    t.lbl11 = Wi(v.V_ActName);
    t.edt12 = commaList(v.V_GroupNames);
    t.lbl20 = "-";
    const TAct_S_etDayRec* s = settingOf(v.V_ActName);
    // Without settings this still counts as success: the window shows the name, the groups and
    // "-".
    if (!s) return true;
    const QString undetermined = LngWi("Neurceno", "Neurčeno");
    const QString cre = s->S_ActTypCre == 1 ? LngWi("Vyrobni", "Výrobní")
                        : s->S_ActTypCre == 2 ? LngWi("Nevyrobni", "Nevýrobní") : undetermined;
    const QString srv = s->S_ActTypSrv == 1 ? LngWi("Obsluha", "Obsluha")
                        : s->S_ActTypSrv == 2 ? LngWi("Ident", "Ident")
                        : s->S_ActTypSrv == 3 ? LngWi("Prostoj", "Prostoj") : undetermined;
    t.lbl20 = cre + "," + srv;
    // Page 1 shows the activity's own evaluation limits, page 0 the common percentage. The own
    // evaluation always shows the speed panel, the common one only when the speed is watched.
    if (s->S_ActEvalSw) {
        t.Page = 1;
        t.lbl10 = s->S_MinOrCycl ? u8("počet výrobků/cyklů") : u8("odpracovaný čas");
        t.lbl16x = QString::number(s->S_Act100perc);
        t.lbl4x = hodMin(s->S_ActMaxLen);
        t.lbl14 = u8("odpracováno pod ") + QString::number(s->S_ActRedPerc) + " %";
        t.SpeedPanel = true;
        t.lbl43 = s->S_ActInsSw ? "ano" : "ne";
        t.lbl4 = QString::number(s->S_ActInsPerc) + " %";
        t.lbl17 = QString::number(s->S_ActInsLen);
    } else {
        t.Page = 0;
        t.lbl38 = u8("odpracováno pod ") + QString::number(DaySet.NoteColorStat) + " %";
        t.SpeedPanel = s->S_ActSpeedChe;
    }
    if (t.SpeedPanel) {
        t.lbl24 = s->S_ActSpeedChe ? "ano" : "ne";
        // A negative required speed means there is none to show; 0 is shown as a value.
        t.lbl26 = s->S_ActSpeedReq >= 0 ? fmt("0.00", s->S_ActSpeedReq) : "-";
        // Three cases: negative shows "-", a positive value is the number of last minutes used,
        // and 0 means the whole run since its beginning.
        t.lbl29 = s->S_ActSpeedInt < 0   ? "-"
                  : s->S_ActSpeedInt > 0 ? u8("posledních  ") + QString::number(s->S_ActSpeedInt) + "  minut"
                                         : u8("celý úsek od začátku aktivity");
        t.lbl45x = QString::number(v.V_SpeedUseInt) + " minut";
    }
    return true;
}

bool ActSumFokFill(int row, TActSumFokTexts& t) {
    t = TActSumFokTexts{};
    const int e = actOf(row);
    if (e < 0) return false;
    const TAct_eValDayRec& v = aAct_Eval[static_cast<size_t>(e)];
    t.Row = row, t.ActNdx = e;
    const QString D = FiNameToDateStr(lstDayList1.Selected());
    // A negative start lies on the previous day: -120 becomes 22:00 there. When no previous day is
    // loaded, the start of the selected day is shown instead.
    if (FtrMinFrom >= 0)
        t.lbl10a = D + " " + MinToHodMinStr(FtrMinFrom);
    else
        t.lbl10a = PrevDayFiName.isEmpty() ? D + " 00:00"
                                           : FiNameToDateStr(PrevDayFiName) + " " + MinToHodMinStr(FtrMinFrom + 1440);
    // Hours from 24 on lie on the next day, and without one the text stops at 23:59.
    if (FtrMinTo / 60 <= 23)
        t.lbl10b = D + " " + MinToHodMinStr(FtrMinTo);
    else
        t.lbl10b = NextDayFiName.isEmpty() ? D + " 23:59"
                                           : FiNameToDateStr(NextDayFiName) + " " + MinToHodMinStr(FtrMinTo - 1440);
    t.lbl10g = timeOrUnknown(v.V_FirstTime);
    t.lbl10h = timeOrUnknown(v.V_LastTime);
    // Both ends count: 0 to 1439 is 1440 minutes.
    const int L = FtrMinTo - FtrMinFrom + 1;
    t.lbl10c = MinToHodMinStr(L);
    t.lbl10d = hodMin(v.V_InXConOkSum);
    t.lbl10e = QString::number(v.V_InXErrorSum);
    t.lbl10f = dateTime(Now());
    t.lbl11 = Wi(v.V_ActName);
    t.edt12 = commaList(v.V_GroupNames);
    for (const AnsiString& w : v.V_TvkName) t.Workplaces << Wi(w);
    for (size_t i = 0; i < aActToTvk.size(); ++i) {
        const TActToTvkRec& c = aActToTvk[i];
        // Runs whose end is not after their beginning are left out. The filter's time range is not
        // applied to this list.
        if (c.C_ActName != v.V_ActName || c.C_EndTime <= c.C_BegTime) continue;
        // The entry must begin with the index and one blank, since RunIndexOf reads the run back
        // from this text.
        t.Runs << QString::number(i) + " " + dateTime(c.C_BegTime) + "   " + dateTime(DateOrNow(c.C_EndTime)) + "   " +
                      Wi(c.C_TvkName);
    }
    const double C = v.V_In1CntSumR;
    const int S = v.V_In2StatSum, K = v.V_InXConOkSum;
    t.lbl13b = general(C);
    // The span is the filter's length, the monitored minutes are the activity's own.
    const TRates r = ratesOf(C, L, S, K, "%");
    t.lbl13c = r.perHour, t.lbl13d = r.perMinute, t.lbl13f = r.perWorkedHour, t.lbl13g = r.perWorkedMinute;
    t.lbl14b = r.worked, t.lbl14c = r.workedPerHour, t.lbl14d = r.workedShare;
    const TAct_S_etDayRec* set = settingOf(v.V_ActName);
    // The set-up estimate needs settings that ask for it and at least one run to count.
    t.SetUp = set && set->S_ActInsSw && !t.Runs.isEmpty();
    if (t.SetUp) {
        // Expected set-up time against the time not worked: 4 runs of 15 minutes are 60, and 480 -
        // 360 leaves 120, which gives 50 %.
        const int I = static_cast<int>(t.Runs.size()) * set->S_ActInsLen, O = L - S;
        t.lbl14h = hodMin(I);
        t.lbl14i = hodMin(O);
        t.lbl14j = O == 0 ? "---" : QString::number(evenRound(100.0 * I / O)) + " %";
    }
    const int shift = MinOdDoShiftNo();
    // A range that fits none of the shifts 1..3 gets a text instead of a number.
    t.lbl17 = shift >= 1 && shift <= 3 ? QString::number(shift)
                                       : LngWi("VybranyCasovyUse", "Vybraný časový úsek nepřísluší ke směně");
    t.lbl18a = QString::number(v.V_In3AlarmCnt) + "/" + QString::number(v.V_In3AlarmStt);
    t.lbl18b = alarmText(v.V_In3AlarmCnt, v.V_In3AlarmTime);
    return true;
}

// Reads the leading number of a Runs entry: "12 ..." gives 12. A text without a blank or number
// gives -1, as does an index beyond the present end of aActToTvk.
int RunIndexOf(const QString& entry) {
    const qsizetype blank = entry.indexOf(' ');
    if (blank < 0) return -1;
    bool ok = false;
    const int i = entry.left(blank).toInt(&ok);
    return ok && i >= 0 && i < static_cast<int>(aActToTvk.size()) ? i : -1;
}

// Evaluates one run over its own minutes rather than the filter's. On success it replaces the
// shared ActOdDoEval and ActOdDoSetNdx; an invalid index leaves both as they were.
bool ActOdDoFill(int ftrNdx, TActOdDoTexts& t) {
    t = TActOdDoTexts{};
    if (ftrNdx < 0 || ftrNdx >= static_cast<int>(aActToTvk.size())) return false;
    const TActToTvkRec& run = aActToTvk[static_cast<size_t>(ftrNdx)];
    t.FtrNdx = ftrNdx;
    const TDateTime end = DateOrNow(run.C_EndTime);
    // The fraction of the day as minutes, rounded because the stored fraction is not exact.
    t.ActFOd = static_cast<int>(std::lround(TimeOf(run.C_BegTime) * 1440));
    // A run that ends on a later day than it began ends at that day's minute past the first day,
    // so the span stays positive and the range ordered.
    const int days = std::max(0, static_cast<int>(std::lround(DateOf(end) - DateOf(run.C_BegTime))));
    // A run from 22:00 to 2:00 of the next day covers 1320 to 120 + 1440 = 1560.
    t.ActFDo = static_cast<int>(std::lround(TimeOf(end) * 1440)) + 1440 * days;
    for (size_t i = 0; i < aAct_Eval.size(); ++i)
        if (aAct_Eval[i].V_ActName == run.C_ActName) {
            t.ActNdx = static_cast<int>(i);
            break;
        }
    ActOdDoSetNdx = LastByName(aAct_Set, &TAct_S_etDayRec::S_ActName, run.C_ActName);
    // Needs the activity index and both range ends set above. The results are read through the
    // shared record from here on.
    ActEvalByIdMinRange(t.ActNdx, t.ActFOd, t.ActFDo, ActOdDoEval);
    const TAct_eValDayRec& v = ActOdDoEval;
    const double cnt = v.V_In1CntSumR;
    const int worked = v.V_In2StatSum, mon = v.V_InXConOkSum;

    t.lbl10a = dateTime(run.C_BegTime);
    t.lbl10b = dateTime(end);
    t.lbl10g = timeOrUnknown(v.V_FirstTime);
    t.lbl10h = timeOrUnknown(v.V_LastTime);
    // Both end minutes count, so 1320 to 1560 is 241 minutes.
    const int n = t.ActFDo - t.ActFOd + 1;
    t.lbl10c = MinToHodMinStr(n);
    t.lbl10d = hodMin(mon);
    t.lbl10e = QString::number(v.V_InXErrorSum);
    t.lbl10f = dateTime(Now());
    t.lbl11 = Wi(run.C_ActName);
    t.lbl4 = Wi(run.C_TvkName);
    const TAct_S_etDayRec* s = ActOdDoSetNdx >= 0 ? &aAct_Set[static_cast<size_t>(ActOdDoSetNdx)] : nullptr;
    t.Groups = s != nullptr;
    if (s) t.edt12 = commaList(s->S_ActGroups);
    t.lbl13b = general(cnt);
    // The span is the run's own length here.
    const TRates r = ratesOf(cnt, n, worked, mon, " %");
    t.lbl13c = r.perHour, t.lbl13d = r.perMinute, t.lbl13f = r.perWorkedHour, t.lbl13g = r.perWorkedMinute;
    t.lbl14b = r.worked, t.lbl14c = r.workedPerHour, t.lbl14d = r.workedShare;
    t.lbl18a = QString::number(v.V_In3AlarmCnt) + "/" + QString::number(v.V_In3AlarmStt);
    t.lbl18b = alarmText(v.V_In3AlarmCnt, v.V_In3AlarmTime);
    if (!s) {
        t.lbl15 = t.lbl16 = t.lbl17 = t.lbl18c = "---";
    } else {
        const int target = s->S_Act100perc;
        // The target is in pieces or in minutes, and the value has to be of the same kind: 360
        // worked minutes against 480 give 75 %.
        const double value = s->S_MinOrCycl ? cnt : worked;
        t.lbl15 = target == 0 ? "---" : QString::number(evenRound(value * 100 / target)) + " %";
        if (s->S_MinOrCycl) {
            t.lbl16 = LngWi("pocetVyrobkucykl", "počet výrobků/cyklů");
            t.lbl17 = QString::number(target);
        } else {
            t.lbl16 = LngWi("odpracovanyCas", "odpracovaný čas");
            t.lbl17 = hodMin(target) + "  " + LngWi("Hodmin", "hod:min");
        }
        // Monitored time beyond the allowed length: 500 minutes against 480 show "0:20". A shorter
        // run shows "0:00" and not a negative time.
        t.lbl18c = hodMin(std::max(0, mon - s->S_ActMaxLen));
    }
    return true;
}

// Gives a default object while nothing is installed, so callers need no test for null.
IActivityWindows& ActivityWindows() {
    static IActivityWindows none;
    return gActivityWindows ? *gActivityWindows : none;
}
// Only the pointer is stored, so the object must live as long as it is installed. Passing null
// returns to the default object.
void InstallActivityWindows(IActivityWindows* windows) { gActivityWindows = windows; }

void ActHodFokShow(int col, int row, int x, int cellWidth) {
    // The name column opens the activity's settings and the hour columns the detail of that hour.
    // A failed fill opens nothing.
    if (col == 0) {
        TActPracFokTexts p;
        if (ActPracFokFill(row, p)) ActivityWindows().ActPracFokShow(p);
        return;
    }
    TActHodFokTexts t;
    if (ActHodFokFill(col, row, x, cellWidth, t)) ActivityWindows().ActHodFokShow(t);
}

void ActSumFokShow(int row) {
    TActSumFokTexts t;
    if (ActSumFokFill(row, t)) ActivityWindows().ActSumFokShow(t);
}

void ActViewPlacementSave(int top, int left, int width, int height) {
    plat::IniFile ini(TarvexIniPath());
    // The four values are set within one Modify call, so the window's place is stored as a whole.
    const bool ok = ini.Modify([&](plat::IniDocument& d) {
        // The first pair is written out to fix the element type; the others are converted to it.
        for (const auto& [key, v] : {std::pair{"Top", top}, {"Left", left}, {"Width", width}, {"Height", height}})
            d.setValue("fActivityMon", key, std::to_string(v));
    });
    if (!ok) plat::ShowMessage("Tarvex", Wi(L_NeZapsSoubor) + "\r" + TarvexIniPath(), plat::PromptIcon::Error);
}
