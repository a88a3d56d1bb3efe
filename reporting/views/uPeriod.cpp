/*
 * Turns the filter's minutes, saved period lines and workplace group names into texts for the
 * windows. The three functions do not call each other: they read their arguments and the program's
 * globals and return a new value, so nothing shared changes here.
 */
#include "reporting/views/uPeriod.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uSumArrMon.h"

TOdDoTexts OdDoTexts() {
    TOdDoTexts t;
    t.OdGrey = FtrMinFrom < 0;
    t.Od = MinToHodMinStr(t.OdGrey ? FtrMinFrom + 1440 : FtrMinFrom);
    // Only one day is taken off. 1439 / 60 is 23 and stays as it is; 1440 / 60 is 24, so the text
    // turns grey and shows minute 0.
    t.DoGrey = FtrMinTo / 60 >= 24;
    t.Do = MinToHodMinStr(t.DoGrey ? FtrMinTo - 1440 : FtrMinTo);
    const QString od = LngWi("od", "od"), to = LngWi("do", "do");
    t.Lbl4x = od + "  " + MinToHodMinStr(FtrMinFrom) + "  " + to + "  " + MinToHodMinStr(FtrMinTo);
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
        // An unreadable number joins the stored values below -1999. The mark is only ever lowered
        // to "0", so one bad time invalidates the row while the other is still shown.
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
    // With text "A" and the groups A and B this grows to "A,B,", and the last comma is cut below.
    QString out = text.isEmpty() ? QString() : text + ",";
    if (setNdx >= 0 && setNdx < static_cast<int>(aTvk_Set.size()))
        for (const AnsiString& g : aTvk_Set[static_cast<size_t>(setNdx)].S_GroupsNames)
            if (Wi(g) != text) out += Wi(g) + ",";
    if (out.endsWith(',')) out.chop(1);
    return out.isEmpty() ? L_Nezarazene : out;
}
