#include "reporting/views/uHodFok.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uWebThread.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uDrawRect.h"
#include "reporting/views/uMainGrids.h"
#include "reporting/views/uPeriod.h"

#include <QFontMetrics>

#include <algorithm>

THodFokSel HodFokSel;

namespace {

IDetailWindows* gDetailWindows = nullptr;

QString u8(const char* s) { return QString::fromUtf8(s); }
QString general(double v) { return Wi(AnFloatToStr(v)); }
QString fmt(const char* pattern, double v) { return Wi(AnFormatFloat(pattern, v)); }

// The clock hour of an hour slot.
int clockHour(int h) { return h < 0 ? h + 24 : (h > 23 ? h - 24 : h); }

// The date text of the day a slot belongs to, as the main window's date edit shows it.
QString slotDate(int h) {
    if (h < 0) return FiNameToDateStr(PrevDayFiName);
    if (h < 24) return FiNameToDateStr(SelDayFiName);
    return FiNameToDateStr(NextDayFiName);
}
QString slotFiName(int h) { return h < 0 ? PrevDayFiName : (h < 24 ? SelDayFiName : NextDayFiName); }
// A minute index shifted into the day of its slot.
int slotMinute(int h, int minute) { return h < 0 ? minute + 1440 : (h >= 24 ? minute - 1440 : minute); }

TTvk_H_ourSumRec* hodRec(int h, int k) {
    if (!THodSlots::valid(h) || k < 0 || k >= static_cast<int>(aTvk_Hod[h].size())) return nullptr;
    return &aTvk_Hod[h][static_cast<size_t>(k)];
}

void unitTexts(const QString& unit, THodFokTexts& t) {
    t.UnitHod = unit + " /" + LngWi("Hod", "hod.");
    t.UnitMin = unit + " /" + LngWi("Min", "min.");
    t.UnitSec = unit + " /" + LngWi("Sec", "sec.");
}

void hourTexts(int h, const TTvk_H_ourSumRec& r, THodFokTexts& t) {
    t.BarCodes = !r.H_ActBarList.empty();
    const int hh = clockHour(h);
    t.Scale = {QString("%1:00").arg(hh), QString("%1:15").arg(hh), QString("%1:30").arg(hh), QString("%1:45").arg(hh),
               QString("%1:00").arg(hh + 1)};
    const QString date = slotDate(h);
    t.lbl10 = date + " " + QString::number(hh) + "h";
    const int from = std::max(h * 60, FtrMinFrom);
    const int to = std::min(h * 60 + 59, FtrMinTo);
    t.lbl10a = date + " " + MinToHodMinStr(slotMinute(h, from));
    t.lbl10b = date + " " + MinToHodMinStr(slotMinute(h, to));

    for (int m = 0; m < 60; ++m) {
        const auto& list = r.H_ActNameNdx[static_cast<size_t>(m)];
        for (size_t j = 0; j < list.size(); ++j) {
            if (list[j] < 0 || list[j] >= static_cast<int>(aAct_Eval.size())) continue;
            const QString name = Wi(aAct_Eval[static_cast<size_t>(list[j])].V_ActName);
            if (name.isEmpty()) continue;
            int i = static_cast<int>(t.Activities.indexOf(name));
            if (i < 0) {
                t.Activities << name;
                i = static_cast<int>(t.Activities.size()) - 1;
            }
            t.Lines.push_back({m, static_cast<int>(j), i});
        }
    }
    t.lbl10c = QString::number(to - from + 1);

    int conMin = 0, workMin = 0;
    double sum = 0;
    for (int m = 0; m < 60; ++m) {
        const int idx = h * 60 + m;
        if (!r.H_InXConOk[static_cast<size_t>(m)] || idx < FtrMinFrom || idx > FtrMinTo) continue;
        ++conMin;
        if (r.H_In2StatMin[static_cast<size_t>(m)]) ++workMin;
        const double c = r.H_In1CntMinR[static_cast<size_t>(m)];
        if (r.H_Virtual || c > 0) sum += c;
    }
    t.lbl10d = QString::number(conMin);
    t.lbl11 = Wi(r.H_TvkName);
    t.edt12 = Wi(r.H_GroupName);
    const int s = TvkSetNdx(r.H_TvkName);
    if (s < 0) {
        unitTexts("???", t);
    } else {
        t.edt12 = SetGroupsText(s, t.edt12);
        unitTexts(Wi(aTvk_Set[static_cast<size_t>(s)].S_In1unit), t);
        for (const AnsiString& p : aTvk_Set[static_cast<size_t>(s)].S_NotePreSet) t.NotePresets << Wi(p);
    }
    t.lbl13a = general(sum);
    t.lbl13c = fmt("0.00", sum / 60);
    t.lbl13e = fmt("0.0000", sum / 3600);
    if (workMin > 0) {
        t.lbl20a = sum > 10000000 ? "-" : fmt("0.00", sum * 60 / workMin);
        t.lbl20c = fmt("0.00", sum / workMin);
        t.lbl20e = fmt("0.0000", sum / 60 / workMin);
    } else {
        t.lbl20a = t.lbl20c = t.lbl20e = "-";
    }
    t.lbl14 = QString::number(workMin);

    const int shift = HodNdxToShiftNo(h);
    if (r.H_ColorSw == 1) {
        t.lbl15 = LngWi("Vlastni", "Vlastní ") + (r.H_MinOrCycl ? LngWi("vyrobkycyklyVHod", "(výrobky/cykly v hodině)")
                                                               : LngWi("minutyVHodine", "(minuty v hodině)"));
        t.lbl16 = LngWi("pod", "pod ");
        if (shift < 1 || shift > 3)
            t.lbl16 += LngWi("nepodariloSeUrci", "nepodařilo se určit směnu");
        else
            t.lbl16 += QString::number(r.H_WrShiftNo[static_cast<size_t>(shift)]) + " " +
                       (r.H_MinOrCycl ? LngWi("cykuZaHodinu", "cyků za hodinu") : LngWi("minutZaHodinu", "minut za hodinu"));
    } else {
        t.lbl15 = LngWi("SpolecneOdpracca", "Společné (% odprac.času)");
        t.lbl16 = LngWi("pod", "pod ") + QString::number(DaySet.NoteColorStat) + LngWi("CasuZaDen", " % času za den");
    }
    t.lbl17 = QString::number(shift);
}

}  // namespace

QColor HodFokActColor(int i) {
    static const QColor colours[4] = {Qt::blue, QColor(255, 0, 255), QColor(0, 128, 0), Qt::red};
    return colours[((i % 4) + 4) % 4];
}

bool HodFokFill(int col, int row, THodFokTexts& t) {
    t = THodFokTexts{};
    const int e = MainGridEvalIndex(row);
    if (col < 1 || col > 24 || e < 0) return false;
    const int h = MainGridHourOf(col, FtrHourOfs);
    t.Col = col, t.Row = row;
    t.HodX = h;
    t.TvkY = THodSlots::valid(h) ? LastByName(aTvk_Hod[h], &TTvk_H_ourSumRec::H_TvkName, aTvk_Eval[static_cast<size_t>(e)].E_TvkName)
                                 : -1;
    t.FiNameS = slotFiName(h);
    if (const TTvk_H_ourSumRec* r = hodRec(h, t.TvkY)) {
        hourTexts(h, *r, t);
    } else {
        for (QString* l : {&t.lbl10, &t.lbl10a, &t.lbl10b, &t.lbl10c, &t.lbl10d, &t.lbl11, &t.edt12, &t.lbl13a, &t.lbl13c,
                           &t.lbl13e, &t.lbl14, &t.lbl15, &t.lbl16, &t.lbl17, &t.lbl20a, &t.lbl20c, &t.lbl20e})
            *l = "-";
    }
    return true;
}

void DrawHourScale(QPainter& p, QSize size, const QStringList& scale, const std::vector<TScaleLine>& lines) {
    const int W = size.width(), H = size.height();
    p.fillRect(QRect(QPoint(0, 0), size), TColorToQColor(clBtnFace));
    p.setPen(Qt::black);
    const QFontMetrics fm(p.font());
    if (scale.size() == 5) {
        const int y = 1 + fm.ascent();
        p.drawText(1, y, scale[0]);
        for (int q = 1; q <= 3; ++q) p.drawText((W / 4) * q - fm.horizontalAdvance(scale[q]) / 2, y, scale[q]);
        p.drawText(W - fm.horizontalAdvance(scale[4]), y, scale[4]);
    }
    for (const TScaleLine& l : lines) {
        p.setPen(QPen(l.Color, 3));
        const int y = H - 3 * l.Slot - 3;
        p.drawLine(W * l.Minute / 60, y, W * (l.Minute + 1) / 60, y);
    }
    p.setPen(QPen(Qt::black, 1));
    for (int m = 0; m < 60; ++m) {
        const int x = W - W * m / 60 - 1;
        p.drawLine(x, m % 15 == 0 ? 13 : (m % 5 == 0 ? 18 : 23), x, 25);
    }
}

void DrawHodFokScale(QPainter& p, QSize size, const THodFokTexts& t) {
    std::vector<TScaleLine> lines;
    for (const THodFokLine& l : t.Lines) lines.push_back({l.Minute, l.Slot, HodFokActColor(l.Activity)});
    DrawHourScale(p, size, t.Scale, lines);
}

std::vector<QStringList> NoteGridRows(bool stamp, TDateTime now) {
    std::vector<QStringList> rows{{"No.", u8("Text poznámky"), u8("Čas uložení")}};
    TTvk_H_ourSumRec* r = hodRec(HodFokSel.HodX, HodFokSel.TvkY);
    if (!r || r->H_NoteList.empty()) {
        rows.push_back({"-", "-", "-"});
        return rows;
    }
    const int n = static_cast<int>(r->H_NoteList.size());
    for (int i = n - 1; i >= 0; --i) {
        TNoteList& note = r->H_NoteList[static_cast<size_t>(i)];
        if (stamp && note.N_DaTi.empty()) note.N_DaTi = An(DateTimeToIsoWi(now));
        rows.push_back({QString::number(i + 1), Wi(note.N_Txt), Wi(note.N_DaTi)});
    }
    return rows;
}

QString NoteSend(const QString& text) {
    AnsiString note = An(text);
    while (!note.empty() && static_cast<unsigned char>(note.back()) <= ' ') note.pop_back();
    size_t lead = 0;
    while (lead < note.size() && static_cast<unsigned char>(note[lead]) <= ' ') ++lead;
    note.erase(0, lead);
    if (note.empty()) return u8("Není co poslat");
    if (FetchNote.Pending) return u8("Poznámku nelze odeslat");
    // An hour without a record of the workplace has no note list: nothing is set or sent.
    TTvk_H_ourSumRec* r = hodRec(HodFokSel.HodX, HodFokSel.TvkY);
    if (!r) return u8("Poznámku nelze odeslat - pracoviště v této hodině nemá záznam");

    // The collector files the note under the clock hour of the day file it names.
    const int hour = clockHour(HodFokSel.HodX);
    FetchNote.Pending = true;
    FetchNote.Hod = hour;
    FetchNote.FiName = HodFokSel.FiNameS;
    FetchNote.TvkName = An(HodFokSel.TvkName);
    FetchNote.Text = note;
    FetchNote.ToThr = 2958465.99999;
    FetchNote.Sent = false;
    FetchNote.OK = false;
    FetchNote.Err = -1;

    r->H_NoteList.push_back({note, AnsiString()});
    const int e = LastByName(aTvk_Eval, &TTvk_E_valDayRec::E_TvkName, r->H_TvkName);
    if (e >= 0) aTvk_Eval[static_cast<size_t>(e)].E_Note = true;
    FtrSelectionApply();

    FetchStartWanted = true;
    AnyFeState[5].store(feWanted, std::memory_order_release);
    if (NoteToDB) {
        QString error;
        AddNoteToDbThrLog(An(HodFokSel.FiNameS), FetchNote.TvkName, std::to_string(hour), error, An(ComputerName),
                          An(CompUserName), "Client", note);
        if (!error.isEmpty()) AddStrToAlerts(An(error));
    }
    return u8("odesílá se");
}

std::vector<QStringList> BarFokRows(int hodX, int pracY) {
    std::vector<QStringList> rows{{LngWi("Minuty", "Minuty"), LngWi("Aktivity", "Aktivity"), LngWi("Kody", "Kódy"),
                                   LngWi("Stavy", "Stavy"), LngWi("Cykly", "Cykly")}};
    const TTvk_H_ourSumRec* r = hodRec(hodX, pracY);
    if (!r) return rows;
    for (const TBarTvkEventRec& b : r->H_ActBarList)
        rows.push_back({QString::number(b.B_Min), Wi(b.B_ActName), Wi(b.B_BarCode),
                        Wi(b.B_BarStat) + (b.B_BarSig == -1 ? " (sys.)" : ""),
                        b.B_BarCount < 0 ? "-" : QString::number(b.B_BarCount)});
    return rows;
}

IDetailWindows& DetailWindows() {
    static IDetailWindows none;
    return gDetailWindows ? *gDetailWindows : none;
}
void InstallDetailWindows(IDetailWindows* windows) { gDetailWindows = windows; }

void HodFokShow(int col, int row) {
    if (col == 0) {
        TPracFokTexts p;
        if (PracFokFill(row, p)) DetailWindows().PracFokShow(p);
        return;
    }
    THodFokTexts t;
    if (!HodFokFill(col, row, t)) return;
    HodFokSel = {t.HodX, t.TvkY, t.FiNameS, t.lbl11};
    DetailWindows().HodFokShow(t);
}

void SumFokShow(int row) {
    TSumFokTexts t;
    if (SumFokFill(row, t)) DetailWindows().SumFokShow(t);
}
