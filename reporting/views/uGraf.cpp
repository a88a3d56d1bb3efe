#include "reporting/views/uGraf.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "reporting/data/uSumArrMon.h"

namespace {

void collectUnit(const AnsiString& workplace, QStringList& units) {
    for (const TTvk_S_etDayRec& s : aTvk_Set)
        if (s.S_TvkName == workplace && !units.contains(Wi(s.S_In1unit))) units << Wi(s.S_In1unit);
}

}  // namespace

TGrafData GrafFill(const TGrafIn& in) {
    TGrafData g;
    g.Title << (in.ActNdx == -1 ? LngWi("NazevPracoviste", "Název pracoviště") : LngWi("NazevAktivity", "Název aktivity")) +
                   " : " + in.AnyName;
    g.Title << LngWi("CasovyUsekOd", "Časový úsek od: ") + in.OdStr + " " + LngWi("do", "do") + ": " + in.DoStr;
    const int F = in.OdDo ? in.From : FtrMinFrom, T = in.OdDo ? in.To : FtrMinTo;
    const int last = T / 60 + (T % 60 > 0 ? 1 : 0);
    const AnsiString name = An(in.AnyName);
    QStringList units;
    for (int h = HodSlotFirst; h <= HodSlotLast; ++h) {
        if (h < F / 60 || h > last) continue;
        double M = 0, C = 0;
        const auto& slot = aTvk_Hod[h];
        if (in.ActNdx == -1) {
            const int k = in.OdDo ? -1 : LastByName(slot, &TTvk_H_ourSumRec::H_TvkName, name);
            if (k >= 0) {
                M = slot[static_cast<size_t>(k)].H_In2StatMinSum;
                C = slot[static_cast<size_t>(k)].H_In1CntSumR;
                collectUnit(name, units);
            }
        } else {
            for (const TTvk_H_ourSumRec& r : slot)
                for (size_t m = 0; m < 60; ++m)
                    for (const int32_t a : r.H_ActNameNdx[m]) {
                        if (a != in.ActNdx) continue;
                        if (r.H_In2StatMin[m]) M += 1;
                        if (r.H_In1CntMinR[m] > 0) C += r.H_In1CntMinR[m];
                        collectUnit(r.H_TvkName, units);
                    }
        }
        const int clock = h > 23 ? h - 24 : (h < 0 ? h + 24 : h);
        const double divisor = in.Divide == 1 ? 60 : (in.Divide == 2 ? 3600 : 1);
        g.Points.push_back({h, QString::number(clock), M, C / divisor});
    }
    g.Unit = units.isEmpty() ? "???" : units.join(",");
    return g;
}
