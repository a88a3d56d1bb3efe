/*
 * Turns the evaluated day of one workplace into ready label texts, and draws the percent ruler.
 * SumFokFill finds the evaluation record of a grid row, looks up the workplace's hour record and
 * the shift that fits the window, and hands them to periodTexts, rateTexts, warningTexts and
 * units, which fill their parts of one TSumFokTexts. PracFokFill starts from the same row lookup
 * but describes the settings record instead. Both read the shared day arrays, and SumFokFill also
 * the window globals FtrMinFrom and FtrMinTo, so these must be filled beforehand.
 */
#include "reporting/views/uSumFok.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uDrawRect.h"
#include "reporting/views/uMainGrids.h"
#include "reporting/views/uPeriod.h"

#include <QFontMetrics>

#include <cmath>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }
QString fmt(const char* pattern, double v) { return Wi(AnFormatFloat(pattern, v)); }
// 125 minutes give "2:05": the precision .2 pads the minutes to two digits.
QString hodMin(int minutes) { return QString::asprintf("%d:%.2d", minutes / 60, minutes % 60); }
// Nearest integer, a half going to the even neighbour.
long evenRound(double v) { return std::lrint(std::nearbyint(v)); }

// The hour settings of the workplace for the window: its record in the first hour of the
// window that has one.
const TTvk_H_ourSumRec* windowHour(const AnsiString& name) {
    // A begun hour rounds the end up: FtrMinTo 479 gives 7 + 1 = 8, and 480 gives 8 as well.
    const int last = FtrMinTo / 60 + (FtrMinTo % 60 > 0 ? 1 : 0);
    for (int h = FtrMinFrom / 60; h <= last; ++h) {
        if (!THodSlots::valid(h)) continue;
        const int k = LastByName(aTvk_Hod[h], &TTvk_H_ourSumRec::H_TvkName, name);
        // The result points into aTvk_Hod, so it holds as long as the records of that hour stay in
        // place.
        if (k >= 0) return &aTvk_Hod[h][static_cast<size_t>(k)];
    }
    return nullptr;
}

void units(const QString& unit, TSumFokTexts& t) {
    t.UnitHod = unit + " /" + LngWi("Hod", "hod");
    t.UnitMin = unit + " /" + LngWi("Min", "min");
    t.UnitSec = unit + " /" + LngWi("Sec", "sec");
}

void periodTexts(const TTvk_E_valDayRec& e, TSumFokTexts& t) {
    const QString D = FiNameToDateStr(lstDayList1.Selected());
    // Negative minutes lie in the previous day: -120 + 1440 = 1320, which is 22:00 of that day.
    // With no previous day file the text falls back to the start of the selected day.
    if (FtrMinFrom < 0)
        t.lbl10a = PrevDayFiName.isEmpty() ? D + " 00:00"
                                           : FiNameToDateStr(PrevDayFiName) + " " + MinToHodMinStr(FtrMinFrom + 1440);
    else
        t.lbl10a = D + " " + MinToHodMinStr(FtrMinFrom);
    // Minutes from 1440 on lie in the next day: 1500 - 1440 = 60, one hour past midnight. With no
    // next day file the text stops at 23:59 of the selected day.
    if (FtrMinTo / 60 > 23)
        t.lbl10b = NextDayFiName.isEmpty() ? D + " 23:59"
                                           : FiNameToDateStr(NextDayFiName) + " " + MinToHodMinStr(FtrMinTo - 1440);
    else
        t.lbl10b = D + " " + MinToHodMinStr(FtrMinTo);
    // Both ends belong to the window, hence the + 1: 360 to 839 is 480 minutes.
    t.lbl10c = MinToHodMinStr(FtrMinTo - FtrMinFrom + 1);
    t.lbl10d = hodMin(e.E_InXConOkSum);
    t.lbl10e = QString::number(e.E_InXErrorSum);
    t.lbl10f = Wi(FormatDateTime("c", Now()));
}

void rateTexts(const TTvk_E_valDayRec& e, const TTvk_H_ourSumRec* R, int shift, TSumFokTexts& t) {
    const double cnt = e.E_In1CntSumR;
    // A target exists when the window is exactly one shift and the hour record has H_ColorSw 1.
    // H_MinOrCycl then decides what the target measures: a count, shown in lbl13a and lbl13e, or
    // worked minutes, shown in lbl14a and lbl14e. The labels of the other kind get "---" in the
    // "a" label and an empty "e" label.
    const bool own = shift >= 1 && shift <= 3 && R && R->H_ColorSw == 1;
    const int T = own ? R->H_Shift100perc[static_cast<size_t>(shift)] : 0;
    t.lbl13b = Wi(AnFloatToStr(cnt));
    if (own && R->H_MinOrCycl) {
        t.lbl13a = QString::number(T);
        // A target of 0 makes no share.
        t.lbl13e = T == 0 ? "---" : Wi(AnFloatToStr(cnt * 100 / T)) + "% z " + QString::number(T);
    } else {
        t.lbl13a = "---";
    }
    // Rates over the whole window: 240 pieces in 480 minutes are 30 per hour and 0.5 per minute.
    const int L = FtrMinTo - FtrMinFrom + 1;
    if (L != 0) {
        t.lbl13c = fmt("0.00", cnt / (L / 60.0));
        t.lbl13d = fmt("0.000", cnt / L);
        t.lbl13h = fmt("0.00000", cnt / (L * 60.0));
    } else {
        t.lbl13c = t.lbl13d = t.lbl13h = "---";
    }
    // The same count over the worked minutes alone: 240 pieces in 400 minutes are 36 per hour, 0.6
    // per minute and 0.01 per second. Zero worked minutes would divide by zero, so they show
    // "---".
    const int Wk = e.E_In2StatSum;
    if (Wk != 0) {
        t.lbl13f = fmt("0.00", cnt * 60 / Wk);
        t.lbl13g = fmt("0.000", cnt / Wk);
        t.lbl13i = fmt("0.00000", cnt / (Wk * 60.0));
    } else {
        t.lbl13f = t.lbl13g = t.lbl13i = "---";
    }
    t.lbl14b = hodMin(Wk);
    if (own && !R->H_MinOrCycl) {
        t.lbl14a = hodMin(T);
        // Integer division cuts the share: 400 of 480 minutes is 40000 / 480 = 83%. The shares
        // below are rounded instead.
        t.lbl14e = T == 0 ? "---" : QString::number(Wk * 100 / T) + "% z " + t.lbl14a + " " + LngWi("Hodmin", "hod:min");
    } else {
        t.lbl14a = "---";
    }
    // Worked time against connected time, as minutes per hour and as a percentage: 450 of 480
    // gives 56.25, shown as 56, and 93.75, shown as 94%.
    if (e.E_InXConOkSum != 0) {
        t.lbl14c = QString::number(evenRound(Wk * 60.0 / e.E_InXConOkSum));
        t.lbl14d = QString::number(evenRound(Wk * 100.0 / e.E_InXConOkSum)) + "%";
    } else {
        t.lbl14c = t.lbl14d = "---";
    }
}

void warningTexts(const TTvk_H_ourSumRec* R, int shift, TSumFokTexts& t) {
    const bool own = R && R->H_ColorSw == 1;
    t.lbl15a = own ? LngWi("IndividualniPodl", "Individuální - Podle pracoviště a směny")
                   : LngWi("SpolecneProCelyP", "Společné pro celý provoz - výchozí");
    // Without own settings the limit is the common percentage of DaySet, which needs no shift, so
    // this case returns before the shift is looked at.
    if (!own) {
        t.lbl15b = LngWi("PomerOdpracovane", "Poměr odpracovaného času k délce sledování");
        t.lbl16 = LngWi("pod", "Pod ") + QString::number(DaySet.NoteColorStat) +
                  LngWi("OdpracovanehoCas", "% odpracovaného času z délky sledování");
        return;
    }
    t.lbl15b = R->H_MinOrCycl ? LngWi("PocetVyrobkuNebo", "Počet výrobků nebo cyklů ve směně")
                              : LngWi("PocetOdpracovany", "Počet odpracovaných minut ve směně");
    // An own limit is a share of one shift's target, so it has no value until the window matches a
    // shift. This check also keeps the array index below within 1 to 3.
    if (shift < 1 || shift > 3) {
        t.lbl16 = LngWi("LzeUrcitPoVybran", "Lze určit po vybrání směny");
        return;
    }
    // Integer arithmetic, multiplied before it is divided: 80% of 450 is 36000 / 100 = 360, shown
    // as 360 cycles or as 6:00. A fraction is dropped.
    const int V = R->H_ShiftRedPerc * R->H_Shift100perc[static_cast<size_t>(shift)] / 100;
    t.lbl16 = LngWi("pod", "Pod ") + (R->H_MinOrCycl ? QString::number(V) + LngWi("CykuZaSmenu", " cyků za směnu")
                                                     : hodMin(V) + LngWi("HodminZaSmenu", " hod:min za směnu")) +
              " (" + QString::number(R->H_ShiftRedPerc) + "%)";
}

}  // namespace

bool SumFokFill(int row, TSumFokTexts& t) {
    // The texts are cleared first, so a row without a workplace leaves no text of an earlier row
    // behind.
    t = TSumFokTexts{};
    const int ei = MainGridEvalIndex(row);
    if (ei < 0) return false;
    t.Row = row;
    const TTvk_E_valDayRec& e = aTvk_Eval[static_cast<size_t>(ei)];
    // R is null when no hour of the window has a record of this workplace; rateTexts and
    // warningTexts then treat it as having no own settings.
    const TTvk_H_ourSumRec* R = windowHour(e.E_TvkName);
    periodTexts(e, t);
    t.lbl11x = Wi(e.E_TvkName);
    t.edt12 = Wi(e.E_GroupName);
    const int shift = MinOdDoShiftNo();
    rateTexts(e, R, shift, t);
    warningTexts(R, shift, t);
    t.lbl17 = shift >= 1 && shift <= 3 ? QString::number(shift)
                                       : LngWi("VybranyCasovyUse", "Vybraný časový úsek nepřísluší ke směně");
    t.lbl18a = QString::number(e.E_In3AlarmCnt) + "/" + QString::number(e.E_In3AlarmStt);
    // An alarm time counts as present when both its hour and its minute are set; NoTime in either
    // one means that no alarm is shown.
    t.lbl18bx = e.E_In3AlarmTime.Hod == NoTime || e.E_In3AlarmTime.Min == NoTime
                    ? LngWi("NebylVyvolanZadn", "Nebyl vyvolán žádný alarm")
                    : QString::number(e.E_In3AlarmTime.Hod) + LngWi("Hod", " hod. ") +
                          QString::number(e.E_In3AlarmTime.Min) + LngWi("Min", " min.");
    const int s = TvkSetNdx(e.E_TvkName);
    if (s < 0) {
        units("???", t);
    } else {
        const TTvk_S_etDayRec& set = aTvk_Set[static_cast<size_t>(s)];
        t.edt12 = SetGroupsText(s, t.edt12);
        t.lbl18c = Wi(set.S_AlarmText);
        units(Wi(set.S_In1unit), t);
    }
    return true;
}

void DrawPercentRuler(QPainter& p, QSize size) {
    p.fillRect(QRect(QPoint(0, 0), size), TColorToQColor(clBtnFace));
    p.setPen(Qt::black);
    // The scale is drawn from right to left: at width 336, W is 300, so 100% stands at x = 300,
    // 50% at 150 and 10% at 30. The loop ends at k = 99, so the left end gets no 0% label.
    const int W = size.width() - 36;
    const QFontMetrics fm(p.font());
    for (int k = 0; k < 100; ++k) {
        const int x = W - W * k / 100;
        // All ticks end at 24 and differ in where they start: 15 for the labelled tens, 20 for the
        // fives between them and 23 for the rest.
        int top = k % 5 == 0 ? 20 : 23;
        if (k % 10 == 0) {
            p.drawText(x - 6, 2 + fm.ascent(), QString::number(100 - k) + "%");
            top = 15;
        }
        p.drawLine(x, top, x, 24);
    }
}

// shiftNo indexes the target array directly. A target of 450 minutes reads as 450 followed by 7:30
// in brackets; a count stands alone.
QString HodCntOrMinText(const TTvk_S_etDayRec& set, int shiftNo) {
    const int N = set.S_Shift100perc[static_cast<size_t>(shiftNo)];
    if (set.S_MinOrCyclx) return QString::number(N) + LngWi("Vyrobkucyklu", " výrobků/cyklů");
    return QString::number(N) + " " + LngWi("Minut", "minut") + " (" + QString::number(N / 60) + ":" +
           QString::asprintf("%.2d", N % 60) + " " + LngWi("Hodmin", "hod:min") + ")";
}

QString HodUnderLimitText(const TTvk_S_etDayRec& set, int shiftNo) {
    // The limit is stored per shift and shown as it is; warningTexts works its limit out from the
    // target and a percentage instead.
    const int N = set.S_WrShiftNo[static_cast<size_t>(shiftNo)];
    if (set.S_MinOrCyclx) return LngWi("pod", "pod ") + QString::number(N) + LngWi("Vyrobkucyklu", " výrobků/cyklů");
    return u8("pod ") + QString::number(N) + " " + LngWi("minut", "minut") + " ";
}

bool PracFokFill(int row, TPracFokTexts& t) {
    t = TPracFokTexts{};
    const int ei = MainGridEvalIndex(row);
    if (ei < 0) return false;
    const TTvk_E_valDayRec& e = aTvk_Eval[static_cast<size_t>(ei)];
    t.lbl11 = Wi(e.E_TvkName);
    t.edt12 = Wi(e.E_GroupName);
    const int si = TvkSetNdx(e.E_TvkName);
    // A workplace without settings is still a valid row: the result is true, HasSettings stays
    // false and both page numbers stay -1.
    if (si < 0) return true;
    t.HasSettings = true;
    const TTvk_S_etDayRec& s = aTvk_Set[static_cast<size_t>(si)];
    t.edt12 = SetGroupsText(si, t.edt12);
    // A filled S_IfVirtThenRealA is what marks a virtual workplace. The connection labels stay
    // empty for it, and lbl54 to lbl57 stay empty for a real one.
    if (!s.S_IfVirtThenRealA.empty()) {
        t.RealPage = 1;
        t.lbl54 = Wi(s.S_IfVirtThenRealA), t.lbl55 = Wi(s.S_IfVirtThenRealB);
        t.lbl56 = Wi(s.S_VirtFuncCnt), t.lbl57 = Wi(s.S_VirtFuncStt);
    } else {
        t.RealPage = 0;
        static const char* const modes[] = {"Varnel  -  zařízení typu Tarvex",
                                            "HttpGet  -  program co posílá informace o stavu pomocí Http get",
                                            "XmlApi  -  program co postytuje data o stavu pomocí Xml Api"};
        t.lbl43 = s.S_ConMode >= 0 && s.S_ConMode <= 2 ? u8(modes[s.S_ConMode]) : "???";
        t.lbl1 = Wi(s.S_IpAdresa);
        // The DEMO note goes to an address that is filled in but that IpAdrErr rejects; an empty
        // address stays plain.
        if (!s.S_IpAdresa.empty() && IpAdrErr(s.S_IpAdresa)) t.lbl1 += LngWi("RezimDEMO", " - režim DEMO");
        t.lbl4 = s.S_EthPortx < 0 ? QString() : QString::number(s.S_EthPortx);
        // Product and serial number apply to mode 0 alone, and -1 in either of them counts as not
        // known.
        if (s.S_ConMode != 0)
            t.lbl45 = "-";
        else if (s.S_ProductID == -1 || s.S_SerialNo == -1)
            t.lbl45 = "-/-";
        else
            t.lbl45 = QString::number(s.S_ProductID) + "/" + QString::number(s.S_SerialNo);
        if (s.S_ConMode == 0) t.lbl47 = u8("Typ zařízení :");
        if (s.S_ConMode == 1 || s.S_ConMode == 2) t.lbl47 = u8("Typ pracoviště :");
        const QString unknown = LngWi("Nezjisteno", "Nezjištěno");
        if (s.S_ConMode == 1) {
            t.lbl48 = "TarvexSWI";
        } else if (s.S_ConMode == 2) {
            static const char* const api[] = {"Pevné", "Sběrné", "Pohyblivé"};
            t.lbl48 = s.S_ApiMode >= 0 && s.S_ApiMode <= 2 ? u8(api[s.S_ApiMode]) : unknown;
        } else if (s.S_ConMode != 0) {
            t.lbl48 = unknown;
        } else {
            switch (s.S_ProductID) {
            case 231: t.lbl48 = "Pivex ETH 3/0"; break;
            case 503: t.lbl48 = "Tarvex"; break;
            case 293: t.lbl48 = "UlvarETH"; break;
            case 683: t.lbl48 = "TarvoPlus"; break;
            case 228: t.lbl48 = "Pivex ETH 10/1"; break;
            case 1226: t.lbl48 = "Tarvex v3"; break;
            // A product number outside the list can still be named by its port: HttpPort gives
            // "TarvexSWI", any other port the unknown text.
            default: t.lbl48 = s.S_EthPortx == HttpPort ? "TarvexSWI" : unknown;
            }
        }
        t.lbl49 = s.S_AlarmMode ? LngWi("StavVstupu", "Stav vstupu") : LngWi("PocetPulzu", "Počet pulzů");
        t.lbl60 = Wi(AnFloatToStr(s.S_In1multi));
        t.lbl62 = Wi(s.S_In1unit);
    }
    const QString under = LngWi("odpracovanoPod", "odpracováno pod ");
    // S_ColorSw picks the page: 0 the common percentage, 1 the shift targets and limits, any other
    // value page 2 with no texts of its own.
    if (s.S_ColorSw == 0) {
        t.EvalPage = 0;
        t.lbl38 = under + QString::number(DaySet.NoteColorStat) + " %";
    } else if (s.S_ColorSw == 1) {
        t.EvalPage = 1;
        t.lbl10 = s.S_MinOrCyclx ? LngWi("pocetVyrobkucykl", "počet výrobků/cyklů") : LngWi("odpracovanyCas", "odpracovaný čas");
        t.lbl16 = HodCntOrMinText(s, 1), t.lbl19 = HodCntOrMinText(s, 2), t.lbl20 = HodCntOrMinText(s, 3);
        t.lbl24 = HodUnderLimitText(s, 1), t.lbl25 = HodUnderLimitText(s, 2), t.lbl26 = HodUnderLimitText(s, 3);
        t.lbl14 = u8("odpracováno pod ") + QString::number(s.S_ShiftRedPerc) + " %";
        t.lbl29 = u8("odpracováno pod ") + QString::number(DaySet.NoteColorStat) + " %";
        t.lbl63 = s.S_ShiftCrosSw ? u8("rozmezí ") + QString::number(s.S_ShiftCrosPerc) + " %" : u8("vypnuto");
    } else {
        t.EvalPage = 2;
    }
    return true;
}
