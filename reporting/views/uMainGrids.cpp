#include "reporting/views/uMainGrids.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uDrawRect.h"
#include "reporting/views/uTarvexIni.h"

namespace {

const QColor kFixed(226, 226, 250);      // fixed cells
const QColor kHeaderText(204, 255, 255); // behind the hour texts
const QColor kBtnFace(240, 240, 240);    // the bands
const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);

// The cell as the drawing rules count it: right and bottom lie just outside.
struct TBox {
    int L, T, R, B;
    explicit TBox(QRect r) : L(r.left()), T(r.top()), R(r.left() + r.width()), B(r.top() + r.height()) {}
};

QFont arial(int points, bool bold) {
    QFont f("Arial");
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Text with its top-left corner at (x, y), its background filled when given.
void textAt(QPainter& p, int x, int y, const QString& text, const QColor& color, const QColor& back = QColor()) {
    const QFontMetrics fm(p.font());
    if (back.isValid()) p.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), back);
    p.setPen(color);
    p.drawText(x, y + fm.ascent(), text);
}

void line(QPainter& p, const QColor& c, int width, int x1, int y1, int x2, int y2) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(x1, y1, x2, y2);
}

// The cell cut to the height of the hour cells, and the band below it.
QRect upperOf(QRect r) { return r.height() > HodRowHeightDef ? QRect(r.left(), r.top(), r.width(), HodRowHeightDef) : r; }

int lastHodRecord(int h, const AnsiString& name) {
    if (!THodSlots::valid(h)) return -1;
    const auto& slot = aTvk_Hod[h];
    for (int i = static_cast<int>(slot.size()) - 1; i >= 0; --i)
        if (slot[static_cast<size_t>(i)].H_TvkName == name && slot[static_cast<size_t>(i)].H_AnyLogLi) return i;
    return -1;
}

const TTvk_E_valDayRec* evalOf(int row) {
    const int e = MainGridEvalIndex(row);
    return e < 0 ? nullptr : &aTvk_Eval[static_cast<size_t>(e)];
}

void drawHeader(QPainter& p, int col, QRect cell) {
    const TBox b(upperOf(cell));
    p.fillRect(upperOf(cell), kFixed);
    const THourHeader hh = HourHeaderOf(col);
    const bool dated = !hh.Date.isEmpty();
    p.setFont(arial(10, !dated));
    const int th = QFontMetrics(p.font()).height();
    const int x = b.L + 4;
    textAt(p, x, (b.T + b.B - th) / 2 + (dated ? 2 : -1), hh.Hour, dated ? kGray : Qt::black, kHeaderText);
    if (dated) textAt(p, x, b.T + 1, hh.Date, kGray, kHeaderText);
    const QColor mark = hh.ShiftStart ? Qt::black : kSilver;
    line(p, mark, 1, b.L + 11, b.B - 12, b.L, b.B - 1);
    line(p, mark, 1, b.L + 4, b.B - 9, b.L + 1, b.B - 2);
    line(p, mark, 1, b.L + 1, b.B - 2, b.L + 9, b.B - 5);
}

void drawName(QPainter& p, int row, QRect cell) {
    const TBox b(cell);
    p.fillRect(cell, kFixed);
    if (MainGridEvalIndex(row) < 0) return;
    const TNameCell n = NameCellOf(row);
    if (n.Line) line(p, n.LineColor, 7, b.L + 10, b.B - 8, b.L + dwGFixCoWi - 10, b.B - 8);
    if (!n.Rate.isEmpty()) {
        p.setFont(arial(8, false));
        const int w = QFontMetrics(p.font()).horizontalAdvance(n.Rate);
        textAt(p, b.L + dwGFixCoWi - 5 - w, b.T, n.Rate, kGray);
    }
    p.setFont(arial(10, true));
    const int th = QFontMetrics(p.font()).height();
    textAt(p, b.L + 8, (b.T + b.B - th - 6) / 2, n.Name, Qt::black);
    if (!n.ExtLines.isEmpty()) {
        const int x = b.L + dwGFixCoWi + 1;
        p.setFont(arial(7, true));
        for (int i = 0; i < n.ExtLines.size(); ++i) textAt(p, x, b.T + 12 * i, n.ExtLines[i], kGray);
        line(p, n.ExtColor, 5, x + 2, b.B - 6, b.R - 6, b.B - 6);
    }
}

void drawBand(QPainter& p, int row, int col, QRect cell) {
    const TBox b(cell);
    const int bandTop = b.T + HodRowHeightDef;
    p.fillRect(QRect(b.L, bandTop, b.R - b.L, b.B - bandTop), kBtnFace);
    const THodBand band = HodBandOf(row, col);
    auto countBox = [&](int y) {
        if (!band.NoteCount.isEmpty()) {
            p.save();
            p.setClipRect(QRect(b.R - 20, y, 21, b.B - y));
            textAt(p, b.R - 20, y, band.NoteCount, Qt::black);
            p.restore();
        }
    };
    p.save();
    p.setClipRect(QRect(b.L, bandTop, b.R - b.L, b.B - bandTop));
    p.setFont(QFont(p.font().family(), p.font().pointSize(), QFont::Normal));
    if (!band.Note.isEmpty() && !band.Activities.isEmpty()) {
        const int half = (b.B - bandTop) / 2;
        p.save();
        p.setClipRect(QRect(b.L, bandTop, b.R - b.L, half));
        textAt(p, b.L + 1, bandTop + half - 14, band.Note, Qt::black);
        countBox(bandTop + half - 14);
        p.restore();
        textAt(p, b.L + 1, b.B - 14, band.Activities, Qt::black);
    } else if (!band.Activities.isEmpty()) {
        textAt(p, b.L + 1, b.B - 14, band.Activities, Qt::black);
    } else if (!band.Note.isEmpty()) {
        textAt(p, b.L + 1, b.B - 14, band.Note, Qt::black);
        countBox(b.B - 14);
    }
    p.restore();
}

}  // namespace

std::vector<int> MainGridRowHeights() {
    const size_t n = aTvk_RowNdx.size();
    std::vector<int> heights(std::max<size_t>(2, n + 1), HodRowHeightDef);
    for (size_t i = 0; i < n; ++i) {
        const int e = aTvk_RowNdx[i];
        if (e < 0 || e >= static_cast<int>(aTvk_Eval.size())) continue;
        const TTvk_E_valDayRec& r = aTvk_Eval[static_cast<size_t>(e)];
        int extra = (r.E_Note ? HodBandHeight : 0) + (r.E_ActToMain ? HodBandHeight : 0);
        if (r.E_DbToMain && extra == 0) extra = HodBandHeight;
        heights[i + 1] = HodRowHeightDef + extra;
    }
    return heights;
}

int MainGridEvalIndex(int row) {
    if (row < 1 || row > static_cast<int>(aTvk_RowNdx.size())) return -1;
    const int e = aTvk_RowNdx[static_cast<size_t>(row - 1)];
    return e >= 0 && e < static_cast<int>(aTvk_Eval.size()) ? e : -1;
}

THourHeader HourHeaderOf(int col) {
    THourHeader hh;
    int h = MainGridHourOf(col, SelHourOfset);
    if (h < 0) {
        h += 24;
        hh.Date = FiNameToDateStr(PrevDayFiName);
    } else if (h > 23) {
        h -= 24;
        hh.Date = FiNameToDateStr(NextDayFiName);
    }
    hh.Hour = QString(" %1:00 ").arg(h);
    hh.ShiftStart = h == DaySet.Shift1From || h == DaySet.Shift2From || h == DaySet.Shift3From;
    return hh;
}

TNameCell NameCellOf(int row) {
    TNameCell n;
    const TTvk_E_valDayRec* e = evalOf(row);
    if (!e) return n;
    n.Name = Wi(e->E_TvkName);
    const int q = LastByName(aTvk_QStt, &TTvk_Q_State::Q_TvkName, e->E_TvkName);
    if (q >= 0) {
        const TTvk_Q_State& s = aTvk_QStt[static_cast<size_t>(q)];
        n.Line = true;
        n.LineColor = s.Q_In2State == 0 ? QColor(231, 120, 68) : s.Q_In2State == 1 ? QColor(0, 143, 0) : kFixed;
        if (s.Q_In1Cnt >= 0)
            n.Rate = QString::fromUtf8("okamž.r. ") + QString::number(s.Q_In1Cnt) + " " + LngWi("ksmin", "ks/min");
    }
    if (DaySet.ExtDbToTvgCliSw) {
        const TExtDbRec* x = nullptr;
        for (const TExtDbRec& r : aExtDbTab)
            if (r.UseOn && r.Pracoviste == e->E_TvkName) x = &r;
        if (x) {
            n.ExtLines = {"V:" + Wi(x->Vyrobek), "N:" + Wi(x->VyrobekNazev), "M:" + Wi(x->Material),
                          QString::fromUtf8("Š:") + Wi(x->SarzeMaterialu)};
            static const QColor states[] = {kGray, Qt::blue, Qt::red, QColor(128, 0, 128), Qt::green, Qt::yellow};
            n.ExtColor = x->Stav >= 1 && x->Stav <= 5 ? states[x->Stav] : kGray;
        }
    }
    return n;
}

THodBand HodBandOf(int row, int col) {
    THodBand band;
    const int h = MainGridHourOf(col, SelHourOfset);
    const TTvk_E_valDayRec* e = evalOf(row);
    if (!e || !THodSlots::valid(h)) return band;
    const int k = lastHodRecord(h, e->E_TvkName);
    if (k < 0) return band;
    const TTvk_H_ourSumRec& r = aTvk_Hod[h][static_cast<size_t>(k)];
    auto addName = [&](const AnsiString& name) {
        const QString item = Wi(name) + ",";
        if (!band.Activities.contains(item)) band.Activities += item;
    };
    if (DaySet.ActToMain) {
        if (ActViewShown) {
            for (size_t m = 0; m < 60; ++m)
                for (int32_t i : r.H_ActNameNdx[m])
                    if (i >= 0 && i < static_cast<int>(aAct_Eval.size())) addName(aAct_Eval[static_cast<size_t>(i)].V_ActName);
        } else {
            for (const TBarTvkEventRec& b : r.H_ActBarList) addName(b.B_ActName);
        }
    }
    const size_t n = r.H_NoteList.size();
    if (n > 1) band.NoteCount = "|+" + QString::number(n - 1);
    if (n > 0) band.Note = Wi(r.H_NoteList.back().N_Txt);
    return band;
}

THodValues HodValuesOf(int row, int col) {
    THodValues v;
    const TTvk_E_valDayRec* e = evalOf(row);
    const int h = MainGridHourOf(col, SelHourOfset);
    if (!e || col < 1) return v;
    const int k = lastHodRecord(h, e->E_TvkName);
    if (k < 0) return v;
    const TTvk_H_ourSumRec& r = aTvk_Hod[h][static_cast<size_t>(k)];
    v.Count = r.H_AnyLogDataLi && r.H_In1CntSumOkR ? r.H_In1CntSumR : -1;
    v.WorkedMinutes = r.H_In2StatMinSumOK ? r.H_In2StatMinSum : -1;
    return v;
}

void DrawHodGridCell(QPainter& p, int col, int row, QRect rect) {
    if (col < 0 || col > 24 || row < 0 || rect.width() <= 0) return;
    p.save();
    if (col == 0 && row == 0) {
        const TBox b(rect);
        p.fillRect(rect, kFixed);
        p.setFont(arial(10, true));
        const int th = QFontMetrics(p.font()).height();
        textAt(p, b.L + 8, (b.T + b.B - th) / 2 - 1, LngWi("Pracoviste", "Pracoviště"), Qt::black);
    } else if (row == 0) {
        drawHeader(p, col, rect);
    } else if (col == 0) {
        drawName(p, row, rect);
    } else {
        DrawTvkHodCell(p, col, row, SelHourOfset, upperOf(rect), false);
        if (rect.height() > HodRowHeightDef) {
            const TBox b(rect);
            const int bandTop = b.T + HodRowHeightDef;
            drawBand(p, row, col, rect);
            line(p, Qt::black, 1, b.L, b.B - 1, b.R - 1, b.B - 1);
            line(p, kSilver, 1, b.R - 1, b.B - 1, b.R - 1, bandTop - 1);
            line(p, kGray, 1, b.R - 1, bandTop - 1, b.L - 1, bandTop - 1);
        }
    }
    p.restore();
}

void DrawSumGridCell(QPainter& p, int col, int row, QRect rect) {
    if (col != 0 || row < 0) return;
    p.save();
    const TBox b(rect);
    if (row == 0) {
        p.fillRect(rect, kFixed);
        p.setFont(arial(10, true));
        const QFontMetrics fm(p.font());
        const QString text = LngWi("Celkem", "Celkem");
        textAt(p, (b.L + b.R - fm.horizontalAdvance(text)) / 2 - 8, (b.T + b.B - fm.height()) / 2 - 1, text, Qt::black);
        line(p, kSilver, 1, b.L, b.T, b.L, b.B - 1);
        line(p, kSilver, 1, b.L, b.B - 1, b.R, b.B - 1);
    } else {
        DrawTvkSumCell(p, 0, row, upperOf(rect), 36);
        if (rect.height() > HodRowHeightDef) {
            const int bandTop = b.T + HodRowHeightDef;
            p.fillRect(QRect(b.L, bandTop, b.R - b.L, b.B - bandTop), kBtnFace);
            line(p, Qt::black, 1, b.R, b.B - 1, b.L, b.B - 1);
            line(p, kSilver, 1, b.L, b.B - 1, b.L, bandTop - 1);
            line(p, kGray, 1, b.L, bandTop - 1, b.R - 1, bandTop - 1);
        }
    }
    p.restore();
}

// ---- Models ----

TMainGridModel::TMainGridModel(bool summary, QObject* parent) : QAbstractTableModel(parent), summary_(summary) {}

void TMainGridModel::Reset() {
    beginResetModel();
    endResetModel();
}

int TMainGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(MainGridRowHeights().size()) - 1;
}

int TMainGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : summary_ ? 1 : 24; }

QVariant TMainGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row() + 1, col = summary_ ? 0 : index.column() + 1;
    if (role == EvalIndexRole) return MainGridEvalIndex(row);
    const TTvk_E_valDayRec* e = evalOf(row);
    if (!e) return {};
    if (summary_) {
        if (role == Qt::DisplayRole) return Wi(e->E_TvkName);
        if (role == CountRole) return e->E_In1CntSumR;
        if (role == WorkedMinutesRole) return e->E_In2StatSum;
        return {};
    }
    if (role == CountRole || role == WorkedMinutesRole) {
        const THodValues v = HodValuesOf(row, col);
        return role == CountRole ? QVariant(v.Count) : QVariant(v.WorkedMinutes);
    }
    return {};
}

QVariant TMainGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return summary_ ? LngWi("Celkem", "Celkem") : HourHeaderOf(section + 1).Hour.trimmed();
    const TTvk_E_valDayRec* e = evalOf(section + 1);
    return e ? Wi(e->E_TvkName) : QString();
}
