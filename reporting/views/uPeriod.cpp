#include "reporting/views/uPeriod.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uSumArrMon.h"

int MinOdDoShiftNo() {
    const TDaySettings& d = DaySet;
    const int from = SelMinFrom / 60, to = SelMinTo / 60;
    int sFrom = -1, sTo = -1;
    if (from == d.Shift1From - 24 && SelMinFrom < 0) sFrom = 1;
    if (from == d.Shift1From && SelMinFrom >= 0) sFrom = 1;
    if (from == d.Shift2From) sFrom = 2;
    if (to == d.Shift1To) sTo = 1;
    if (d.Shift3From == d.Shift3To + 1) {
        if (to == d.Shift2To && to < 24) sTo = 2;
        if (to == d.Shift2To + 24 && to > 23) sTo = 2;
    } else {
        if (from == d.Shift3From) sFrom = 3;
        if (to == d.Shift2To) sTo = 2;
        if (to == d.Shift3To && to < 24) sTo = 3;
        if (to == d.Shift3To + 24 && to > 23) sTo = 3;
    }
    return sFrom != -1 && sFrom == sTo ? sFrom : -1;
}

int HodToShiftNo(int h) {
    const TDaySettings& d = DaySet;
    if (h < d.Shift1From) return 3;
    if (d.Shift1From <= h && h <= d.Shift1To) return 1;
    if (d.Shift2From <= h && h <= d.Shift2To) return 2;
    if (d.Shift3From <= h && h <= d.Shift3To) return 3;
    if (d.Shift3To < d.Shift3From && h >= d.Shift3From) return 3;
    return -1;
}

TOdDoTexts OdDoTexts() {
    TOdDoTexts t;
    t.OdGrey = SelMinFrom < 0;
    t.Od = MinToHodMinStr(t.OdGrey ? SelMinFrom + 1440 : SelMinFrom);
    t.DoGrey = SelMinTo / 60 >= 24;
    t.Do = MinToHodMinStr(t.DoGrey ? SelMinTo - 1440 : SelMinTo);
    const QString od = LngWi("od", "od"), to = LngWi("do", "do");
    t.Lbl4x = od + "  " + MinToHodMinStr(SelMinFrom) + "  " + to + "  " + MinToHodMinStr(SelMinTo);
    t.Lbl1xVisible = t.OdGrey || t.DoGrey;
    if (t.Lbl1xVisible) t.Lbl1x = od + "  " + t.Od + "  " + to + "  " + t.Do;
    return t;
}

std::vector<QStringList> FromToListToGrid(const QStringList& list) {
    std::vector<QStringList> rows;
    if (list.isEmpty()) {
        rows.push_back({"0", "", ""});
        return rows;
    }
    auto time = [](const QString& text, QString& mark) {
        bool ok = false;
        int v = text.trimmed().toInt(&ok);
        if (!ok) v = -2000;
        if (v < -1999) {
            mark = "0";
            return QString("?");
        }
        return MinToHodMinStr(v);
    };
    for (const QString& line : list) {
        const QString value = line.mid(line.indexOf('=') + 1);
        const int bar = value.indexOf('|');
        if (bar < 0) {
            rows.push_back({"0", "?!", "?!"});
            continue;
        }
        QString mark = "1";
        const QString from = time(value.left(bar), mark);
        const QString to = time(value.mid(bar + 1), mark);
        rows.push_back({mark, from, to});
    }
    return rows;
}

QString SetGroupsText(int setNdx, const QString& text) {
    QString out = text.isEmpty() ? QString() : text + ",";
    if (setNdx >= 0 && setNdx < static_cast<int>(aTvk_Set.size()))
        for (const AnsiString& g : aTvk_Set[static_cast<size_t>(setNdx)].S_GroupsNames)
            if (Wi(g) != text) out += Wi(g) + ",";
    if (out.endsWith(',')) out.chop(1);
    return out.isEmpty() ? L_Nezarazene : out;
}
