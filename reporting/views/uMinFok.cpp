/*
 * Builds the minute table and bar values for one hour slot from the hour records in aTvk_Hod.
 * MinFill first chooses, minute by minute, which records count: the given workplace, or those
 * whose activity list holds the wanted activity. addRecord then folds each chosen record into a
 * fresh TMinuteSum, and MinFill turns that sum into cells, a bar and a window flag. The unit names
 * are gathered across all 60 minutes and become the axis title at the end.
 */
#include "reporting/views/uMinFok.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "reporting/data/uSumArrMon.h"

#include <vector>

namespace {

// A count of -1 means that no record has supplied one and is shown as "-", unlike a real 0. in3Cnt
// has no such state and starts at 0.
struct TMinuteSum {
    double value = 0;
    bool valid = false;
    QString mark;  // the short form's "_" or "!"
    QString in1Stt, in2Stt, in3Stt, conn, err, actId, barText = "-";
    int in2Cnt = -1, barCnt = -1, in3Cnt = 0;
};

void addRecord(const TTvk_H_ourSumRec& r, size_t i, TMinuteSum& s, QStringList& units) {
    const bool conn = r.H_InXConOk[i] != 0, err = r.H_InXError[i] != 0;
    const double c = r.H_In1CntMinR[i];
    // A virtual record adds its value whatever its sign, and its connection flag decides validity.
    // For other records a negative value means no data and must stay out of the sum.
    if (r.H_Virtual) {
        s.value += c;
        if (conn) s.valid = true;
    } else if (c >= 0) {
        s.value += c;
        s.valid = true;
    }
    s.mark = err ? "!" : (!conn ? "_" : QString());
    const uint8_t in1 = r.H_In1SttMin[i];
    s.in1Stt += in1 > 1 ? "-" : QString::number(in1);
    // The first real count replaces the -1 marker by 0 before adding, so counts of 3 and 4 give 7
    // and not 6.
    if (r.H_In2CntMinY[i] >= 0) s.in2Cnt = (s.in2Cnt < 0 ? 0 : s.in2Cnt) + r.H_In2CntMinY[i];
    s.in2Stt += r.H_In2StatMin[i] ? "1" : "0";
    s.in3Cnt += r.H_In3AlarmCnt[i];
    s.in3Stt += r.H_In3AlarmStt[i] ? "1" : "0";
    if (r.H_ActBarCnt[i] >= 0) s.barCnt = (s.barCnt < 0 ? 0 : s.barCnt) + r.H_ActBarCnt[i];
    s.barText = s.barCnt < 0 ? "-" : QString::number(s.barCnt);
    for (const TBarTvkEventRec& b : r.H_ActBarList)
        if (b.B_Min == static_cast<int>(i)) s.barText += b.B_BarSig >= 0 ? "M" : (b.B_BarSig == -1 ? "S" : "?");
    s.conn += conn ? "1" : "0";
    s.err += err ? "1" : "0";
    for (const int32_t id : r.H_ActID[i]) s.actId += QString::number(id) + ",";
    if (s.actId.size() > 1) s.actId.chop(1);
    if (!r.H_Virtual)
        for (const TTvk_S_etDayRec& set : aTvk_Set)
            if (set.S_TvkName == r.H_TvkName && !units.contains(Wi(set.S_In1unit))) units << Wi(set.S_In1unit);
}

}  // namespace

TMinFokOut MinFill(const TMinFokIn& in, bool seconds, bool full) {
    TMinFokOut out;
    out.Title = in.lbl11_Caption + "   " + in.lbl10_Caption;
    out.lbl2 = seconds ? QString::fromUtf8("vyneseny jsou průměry po minutách") : QString();
    out.Labels << LngWi("Minuty", "Minuty") << LngWi("Hodnoty", "Hodnoty");
    // The ten labels replace the single value label and must keep the order in which the cells are
    // appended below.
    if (full) {
        out.Labels.removeLast();
        out.Labels << "In1-Val" << "In1-Stt" << "In2-Cnt" << "In2-Stt" << "In3-Cnt" << "In3-Stt" << "BarCode"
                   << "Conn OK" << "Error" << "ActID";
    }
    out.TvkY = in.TvkY;
    QStringList units;
    // With an invalid slot n stays 0, so no record is chosen, aTvk_Hod is not indexed and each
    // column shows "?".
    const bool slot = THodSlots::valid(in.HodX);
    const int n = slot ? static_cast<int>(aTvk_Hod[in.HodX].size()) : 0;
    for (size_t i = 0; i < 60; ++i) {
        std::vector<int> list;
        if (in.ActNdx < 0) {
            if (in.TvkY >= 0 && in.TvkY < n) list.push_back(in.TvkY);
        } else {
            out.TvkY = -1;
            for (int j = 0; j < n; ++j) {
                const TTvk_H_ourSumRec& r = aTvk_Hod[in.HodX][static_cast<size_t>(j)];
                for (const int32_t a : r.H_ActNameNdx[i]) {
                    if (a != in.ActNdx) continue;
                    out.TvkY = j;
                    // A named workplace replaces the list with its one record, while "<+>"
                    // collects the matching records so that their values are added up.
                    if (r.H_TvkName == in.ActTvkName)
                        list = {j};
                    else if (in.ActTvkName == "<+>")
                        list.push_back(j);
                }
            }
        }
        QStringList& col = out.Columns[i];
        col << QString::number(i);
        double value = 0;
        if (list.empty()) {
            while (col.size() < out.Labels.size()) col << "?";
        } else {
            TMinuteSum s;
            for (const int j : list) addRecord(aTvk_Hod[in.HodX][static_cast<size_t>(j)], i, s, units);
            value = s.value;
            QString v = s.valid ? Wi(AnFloatToStr(s.value)) : "-";
            // In the short form "!" or "_" hides the number in the cell, but the bar still gets
            // the summed value.
            if (!full && !s.mark.isEmpty()) v = s.mark;
            col << v;
            if (full)
                col << s.in1Stt << (s.in2Cnt < 0 ? "-" : QString::number(s.in2Cnt)) << s.in2Stt
                    << QString::number(s.in3Cnt) << s.in3Stt << s.barText << s.conn << s.err << s.actId;
        }
        // Only the bar is divided, as the cell text is already made: 120 in a minute stays 120 in
        // the table and gives a bar of 2.
        if (seconds) value /= 60;
        out.Bars[i] = value;
        // Minutes count from the start of hour slot 0, so slot 7 minute 30 is 450 and slot -1
        // minute 30 is -30. Both window limits are inclusive.
        const int m = in.HodX * 60 + static_cast<int>(i);
        out.InWindow[i] = m >= FtrMinFrom && m <= FtrMinTo;
    }
    out.AxisTitle = units.isEmpty() ? "???" : units.join(",");
    return out;
}
