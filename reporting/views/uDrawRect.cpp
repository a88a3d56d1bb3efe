/*
 * Paints single grid cells with a QPainter: hour cells with a minute strip for a workplace or an
 * activity, and summary cells with bars and a percentage; one function fills a record with the
 * same summary values instead of painting. A grid row is mapped to an evaluation row, hour records
 * come through the cell index, and the layers go on in order: background, bars, hatch, texts, then
 * badges or borders, so that later ones cover earlier ones. The helpers share one small canvas
 * that remembers pen, brush and font colour, so each depends on the state the previous one left.
 * Model, settings and the chosen time window are read from globals.
 */
#include "reporting/views/uDrawRect.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uAct_OdDoFok.h"
#include "reporting/views/uCellIndex.h"
#include "reporting/views/uPeriod.h"
#include "reporting/views/uTarvexIni.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QPolygon>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <vector>

// A TColor holds red in its lowest byte, then green, then blue, so 0x0000FF is pure red. clBtnFace
// is no such triple and is resolved through the palette, which needs a running QGuiApplication;
// without one a fixed light grey stands in.
QColor TColorToQColor(TColor c) {
    if (c == clBtnFace) {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return QGuiApplication::palette().color(QPalette::Button);
        return QColor(240, 240, 240);
    }
    const auto u = static_cast<uint32_t>(c);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

namespace {

enum class TBrushStyle { Solid, Clear, DiagCross };

// The drawing state of a grid canvas on a QPainter: pen, brush and font colour are kept apart as
// the cell rules set them, and shapes follow the grid canvas's pixel rules: a line leaves out its
// end point, a rectangle's right and bottom edges lie outside it, a text fills the box behind it
// with a solid brush, and giving a clear brush a colour makes it solid again. What was set last
// stays on the painter for the caller.
class TCellCanvas {
public:
    // Takes over what the painter has now. A pen width of 0, Qt's hairline, becomes 1 because the
    // line and rectangle code counts in whole pixels. A pattern brush is taken over as solid, so a
    // hatch left on the painter does not carry into the next cell.
    explicit TCellCanvas(QPainter& p) : p_(p) {
        p_.setRenderHint(QPainter::Antialiasing, false);
        const QPen& pen = p.pen();
        penColor_ = pen.color();
        penWidth_ = std::max(1, pen.width());
        const QBrush& b = p.brush();
        brushColor_ = b.color();
        brushStyle_ = b.style() == Qt::NoBrush ? TBrushStyle::Clear : TBrushStyle::Solid;
        fontColor_ = pen.color();
    }
    // Shapes and texts change the painter's own pen and brush on the way, so the remembered ones
    // are written back here. Font changes go straight to the painter and need no such step.
    ~TCellCanvas() {
        applyPen();
        applyBrush();
    }
    TCellCanvas(const TCellCanvas&) = delete;
    TCellCanvas& operator=(const TCellCanvas&) = delete;

    void pen(TColor c) { penColor_ = TColorToQColor(c); }
    void pen(TColor c, int width) {
        pen(c);
        penWidth_ = width;
    }
    void penWidth(int width) { penWidth_ = width; }
    void penDotted(bool on) { penDotted_ = on; }
    // Makes only a clear brush solid; a hatched one stays hatched in the new colour. Code that
    // hatches must therefore set the style back before a helper that expects a plain fill.
    void brush(TColor c) {
        brushColor_ = TColorToQColor(c);
        if (brushStyle_ == TBrushStyle::Clear) brushStyle_ = TBrushStyle::Solid;
    }
    void brush(TColor c, TBrushStyle style) {
        brushColor_ = TColorToQColor(c);
        brushStyle_ = style;
    }
    void brushStyle(TBrushStyle s) { brushStyle_ = s; }

    void fontName(const QString& family) {
        QFont f = p_.font();
        f.setFamily(family);
        p_.setFont(f);
    }
    void fontSize(int points) {
        QFont f = p_.font();
        f.setPointSize(points);
        p_.setFont(f);
    }
    void fontStyle(bool bold, bool underline = false) {
        QFont f = p_.font();
        f.setBold(bold);
        f.setUnderline(underline);
        p_.setFont(f);
    }
    void fontBold(bool bold) {
        QFont f = p_.font();
        f.setBold(bold);
        p_.setFont(f);
    }
    void fontColor(TColor c) { fontColor_ = TColorToQColor(c); }

    // The brush over the rectangle, edges included (right and bottom outside).
    void fillRect(int x1, int y1, int x2, int y2) {
        if (x2 > x1 && y2 > y1) p_.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), qbrush());
    }

    void line(int x1, int y1, int x2, int y2) {
        if (x1 == x2 && y1 == y2) return;
        if (x1 != x2 && y1 != y2) {
            applyPen();
            p_.drawLine(x1, y1, x2, y2);
            return;
        }
        // Axis-aligned, which is every line of the cells: the pixels from the start up to, not
        // including, the end; a wider pen grows to both sides.
        const int dx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
        const int dy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
        const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        // Offset of the first pixel row or column of a wide pen. Width 2 gives -1, so a horizontal
        // line at y covers y - 1 and y; width 1 gives 0 and covers y alone.
        const int lo = -(penWidth_ / 2);
        if (!penDotted_) {
            // Steps back from the excluded end, since a QRect built from two points includes both.
            // A line from x = 10 to x = 5 has dx = -1 and ex = 6, and so covers 6 to 10.
            const int ex = x2 - dx, ey = y2 - dy;
            QRect r = QRect(QPoint(std::min(x1, ex), std::min(y1, ey)), QPoint(std::max(x1, ex), std::max(y1, ey)));
            if (dx == 0) r.adjust(lo, 0, lo + penWidth_ - 1, 0);
            else r.adjust(0, lo, 0, lo + penWidth_ - 1);
            p_.fillRect(r, penColor_);
            return;
        }
        // A dotted line sets every second pixel counted from its start: a line of 5 steps has dots
        // at 0, 2 and 4. Drawing the same edge from the other end can shift the dots by one.
        for (int i = 0; i < steps; i += 2) {
            const int x = x1 + dx * i, y = y1 + dy * i;
            p_.fillRect(dx == 0 ? QRect(x + lo, y, penWidth_, 1) : QRect(x, y + lo, 1, penWidth_), penColor_);
        }
    }

    // Outlined with the pen and filled with the brush; the corners in any order.
    void rectangle(int x1, int y1, int x2, int y2) {
        // Callers may give the lower edge first, as the work bar does with c + 7 and c + 2. After
        // the swap the rows c + 2 to c + 6 are covered. Equal edges draw nothing, which is why
        // narrow passes are drawn as lines instead.
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        if (x2 <= x1 || y2 <= y1) return;
        // Most rectangles of a minute strip are one or two pixels wide or filled in the pen's
        // colour: one fill draws them.
        if (x2 - x1 <= 2 || y2 - y1 <= 2 || (brushStyle_ == TBrushStyle::Solid && brushColor_ == penColor_)) {
            p_.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), penColor_);
            return;
        }
        // The fill leaves a one pixel frame free for the four edges below. With a clear brush the
        // inside keeps what was painted before.
        if (brushStyle_ != TBrushStyle::Clear)
            p_.fillRect(QRect(x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2), qbrush());
        p_.fillRect(QRect(x1, y1, x2 - x1, 1), penColor_);
        p_.fillRect(QRect(x1, y2 - 1, x2 - x1, 1), penColor_);
        p_.fillRect(QRect(x1, y1, 1, y2 - y1), penColor_);
        p_.fillRect(QRect(x2 - 1, y1, 1, y2 - y1), penColor_);
    }

    void polygon(const QPolygon& points) {
        applyPen();
        applyBrush();
        p_.drawPolygon(points);
    }

    void pixel(int x, int y, TColor c) { p_.fillRect(QRect(x, y, 1, 1), TColorToQColor(c)); }

    int textWidth(const QString& s) const { return QFontMetrics(p_.font(), p_.device()).horizontalAdvance(s); }
    int textHeight(const QString&) const { return QFontMetrics(p_.font(), p_.device()).height(); }

    // The text with its top left corner at (x, y), on the brush colour when the brush is solid.
    void textOut(int x, int y, const QString& s) {
        const QFontMetrics fm(p_.font(), p_.device());
        if (brushStyle_ == TBrushStyle::Solid) p_.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), brushColor_);
        p_.setPen(fontColor_);
        // drawText takes the baseline, so the ascent is added to turn the given top edge into one.
        // The pen is set directly on the painter and the remembered pen colour stays as it was;
        // polygon applies it again before drawing.
        p_.drawText(x, y + fm.ascent(), s);
    }
    // The same, clipped to the box (x1, y1) - (x2, y2), which a solid brush fills first.
    void textRect(int x1, int y1, int x2, int y2, int x, int y, const QString& s) {
        if (x2 <= x1 || y2 <= y1) return;
        const QRect box(x1, y1, x2 - x1, y2 - y1);
        // Save and restore undo the clip and the text pen. The clip is intersected with the
        // present one, so the text cannot leave an area the caller has already restricted.
        p_.save();
        p_.setClipRect(box, Qt::IntersectClip);
        if (brushStyle_ == TBrushStyle::Solid) p_.fillRect(box, brushColor_);
        p_.setPen(fontColor_);
        p_.drawText(x, y + QFontMetrics(p_.font(), p_.device()).ascent(), s);
        p_.restore();
    }

private:
    QBrush qbrush() const {
        switch (brushStyle_) {
            case TBrushStyle::Solid: return QBrush(brushColor_);
            case TBrushStyle::DiagCross: return QBrush(brushColor_, Qt::DiagCrossPattern);
            case TBrushStyle::Clear: break;
        }
        return QBrush(Qt::NoBrush);
    }
    void applyPen() {
        QPen pen(penColor_, penWidth_, penDotted_ ? Qt::DotLine : Qt::SolidLine);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p_.setPen(pen);
    }
    void applyBrush() { p_.setBrush(qbrush()); }

    QPainter& p_;
    QColor penColor_, brushColor_, fontColor_;
    int penWidth_ = 1;
    bool penDotted_ = false;
    TBrushStyle brushStyle_ = TBrushStyle::Solid;
};

// The rectangle as the cell rules see it: right and bottom lie just outside, c is the middle.
struct TBox {
    // R and B are exclusive, so the last pixel column is R - 1. The middle is an integer division:
    // T = 0 and B = 41 give c = 20. The vertical positions of the strips and bars are mostly
    // offsets from c.
    explicit TBox(const QRect& r)
        : L(r.x()), T(r.y()), R(r.x() + r.width()), B(r.y() + r.height()), c((T + B) / 2) {}
    int L, T, R, B, c;
};

QString general(double v) { return Wi(AnFloatToStr(v)); }
// Hours and minutes of a number of minutes, "h:mm".
QString hourMin(int minutes) { return QString::asprintf("%d:%.2d", minutes / 60, minutes % 60); }

// Background for an evaluation code: 1 green, 2 orange, and any other value the neutral button
// face, as for a cell that was not judged.
TColor baseColor(int code) {
    return code == 1 ? clCellPaleGreen : code == 2 ? clCellPaleOrange : clBtnFace;
}
// The tolerance band around target t with half width b.
TColor bandColor(double p, int t, int b) {
    // With t = 80 and b = 5, 74 is orange, 75 to just under 85 yellow, and 85 green. A half width
    // below 1 leaves no yellow zone, so the target itself divides orange from green; that test has
    // to come before the yellow one.
    if (p < t - b) return clCellPaleOrange;
    if (b < 1) return clCellPaleGreen;
    if (p < t + b) return clCellPaleYellow;
    return clCellPaleGreen;
}
TColor stripColor(int code) { return code == 1 ? clCellStripGreen : code == 2 ? clCellStripOrange : clGray; }

// Grid rows count from 1, so row 1 reads aTvk_RowNdx[0] and row 0 belongs to no workplace. The
// stored index is checked against aTvk_Eval as well, and -1 covers both a row outside the grid and
// an index that no longer fits; callers then draw nothing.
int tvkEvalOfRow(int aRow) {
    if (aRow < 1 || aRow > static_cast<int>(aTvk_RowNdx.size())) return -1;
    const int e = aTvk_RowNdx[static_cast<size_t>(aRow - 1)];
    return e >= 0 && e < static_cast<int>(aTvk_Eval.size()) ? e : -1;
}
int actEvalOfRow(int aRow) {
    if (aRow < 1 || aRow > static_cast<int>(aAct_RowNdx.size())) return -1;
    const int a = aAct_RowNdx[static_cast<size_t>(aRow - 1)];
    return a >= 0 && a < static_cast<int>(aAct_Eval.size()) ? a : -1;
}

// Settings of a workplace as the cells use them, with the values for one without settings.
struct TCellSettings {
    bool ownTarget = false;
    int red = 50;
    bool band = false;
    int halfBand = 0;
};
// Reads the workplace's last settings entry. Without one the defaults apply: no own target and no
// tolerance band. The half band is an integer division, so a width of 5 gives 2, and a width of 1
// gives 0, which bandColor treats as no band.
TCellSettings cellSettings(const AnsiString& name) {
    TCellSettings s;
    const int i = TvkSetLastOf(name);
    if (i < 0) return s;
    const TTvk_S_etDayRec& set = aTvk_Set[static_cast<size_t>(i)];
    s.ownTarget = set.S_ColorSw == 1;
    s.red = set.S_ShiftRedPerc;
    s.band = set.S_ShiftCrosSw;
    s.halfBand = set.S_ShiftCrosPerc / 2;
    return s;
}

// The first record of the workplace in the hour slots of the chosen window.
const TTvk_H_ourSumRec* firstRecordInWindow(const AnsiString& name) {
    const int first = SelMinFrom / 60;
    const int last = SelMinTo / 60 + (SelMinTo % 60 > 0 ? 1 : 0);
    for (int h = first; h <= last; ++h) {
        if (!THodSlots::valid(h)) continue;
        const std::span<const int> pos = HodRecsOf(h, name);
        // Hours are searched upwards and the first hit ends the search. The pointer leads into the
        // slot itself, so it is good only as long as the slot is not refilled.
        if (!pos.empty()) return &aTvk_Hod[h][static_cast<size_t>(pos.front())];
    }
    return nullptr;
}

// Shift ends are hours of one day while h spans three, so the day before and the day after are
// compared too. A shift ending at 22 matches the hours -2, 22 and 46.
bool shiftEndHour(int h) {
    for (int to : {DaySet.Shift1To, DaySet.Shift2To, DaySet.Shift3To})
        if (h == to || h == to + 24 || h == to - 24) return true;
    return false;
}

// The two silver lines of an hour without records: the neighbouring day's file is missing, or
// the workplace wrote nothing.
void noRecordLines(TCellCanvas& cv, const TBox& b, int h) {
    // Only the neighbouring days can lack a file here: hours below 0 depend on the first entry of
    // DayRangeLoaded and hours above 23 on the third. For the hours 0 to 23 the text says that
    // there are no records.
    const bool noFile = (h < 0 && !DayRangeLoaded[0]) || (h > 23 && !DayRangeLoaded[2]);
    const QString first = noFile ? LngWi("Soubor", "soubor") : LngWi("zadne", "žádné");
    const QString second = noFile ? LngWi("neexistuje", "neexistuje") : LngWi("zaznamy", "záznamy");
    cv.fontColor(clSilver);
    cv.fontStyle(false);
    cv.textOut((b.L + b.R - cv.textWidth(first)) / 2, b.c - cv.textHeight(first) - 1, first);
    cv.textOut((b.L + b.R - cv.textWidth(second)) / 2, b.c + 1, second);
}

// Bottom edge, right edge (dotted black where a shift ends) and the line under the count bars.
void hourBorders(TCellCanvas& cv, const TBox& b, int h) {
    cv.pen(clBlack, 1);
    cv.penDotted(false);
    cv.line(b.L, b.B - 1, b.R - 1, b.B - 1);
    // At a shift end the pen stays black from the bottom edge and is only switched to dotted;
    // otherwise it turns silver and stays solid.
    if (shiftEndHour(h)) {
        cv.penDotted(true);
    } else {
        cv.pen(clSilver);
    }
    // Runs upwards to T - 1, which is left out, so the edge covers T to B - 1. The dotted mode
    // must be switched off afterwards, or the line under the count bars would be dotted too.
    cv.line(b.R - 1, b.B - 1, b.R - 1, b.T - 1);
    cv.pen(clBtnFace, 1);
    cv.penDotted(false);
    cv.line(b.L, b.c + 2, b.R - 1, b.c + 2);
}

// The x of minute pass boundaries: one pass per minute, or one per second in detail mode (over
// 3605 parts of the width, so the strip ends a little before the right edge).
struct TPasses {
    TPasses(const TBox& b, bool detail) : L(b.L), W(b.R - b.L), detail(detail) {}
    int count() const { return detail ? 60 : 1; }
    // The end of a pass is the start of the next, so the strip has no gaps. At a width of 90,
    // minute 0 covers x 0 up to 1 and minute 1 covers 1 up to 3. At a width of 30, minute 0 starts
    // and ends at 0, the case of m == n that the bars draw as a line.
    int m(int o, int s) const { return detail ? L + W * (o * 60 + s) / 3605 : L + W * o / 60; }
    int n(int o, int s) const { return detail ? L + W * (o * 60 + s + 1) / 3605 : L + W * (o + 1) / 60; }
    int L, W;
    bool detail;
};

// Where the chosen window starts or ends inside the hour; the part outside is hatched.
struct TWindowMark {
    enum Kind { None, Start, End } kind = None;
    int x = 0;
    void pass(int h, int o, int m, int n) {
        // Window limits are minutes counted from midnight of the middle day: in hour 6 a start of
        // 375 is met at o = 15. A start at minute 0 or an end at minute 59 leaves nothing of the
        // hour outside, so it sets no mark. The end takes the right edge of its pass because that
        // minute still belongs to the window.
        if (o > 0 && h * 60 + o == SelMinFrom) kind = Start, x = m;
        if (o < 59 && h * 60 + o == SelMinTo) kind = End, x = n;
    }
    void hatch(TCellCanvas& cv, const TBox& b) const {
        if (kind == None) return;
        cv.pen(clSilver);
        cv.line(x, b.T, x, b.B - 1);
        cv.brush(clSilver, TBrushStyle::DiagCross);
        if (kind == Start) cv.polygon({{b.L, b.T}, {x, b.T}, {x, b.B}, {b.L, b.B}});
        else cv.polygon({{x, b.T}, {b.R, b.T}, {b.R, b.B}, {x, b.B}});
        // Setting a colour alone would keep the hatch, and the texts drawn next fill their boxes
        // only with a solid brush.
        cv.brushStyle(TBrushStyle::Solid);
    }
};

// A bar from y1 to y2 over the pass: a line when the pass is a single x.
void passBar(TCellCanvas& cv, int m, int n, int y1, int y2) {
    // A rectangle without width draws nothing, so a pass squeezed into a single x would lose its
    // bar. The line still sets that one column.
    if (m == n) cv.line(m, y1, m, y2);
    else cv.rectangle(m, y1, n, y2);
}

// Alarm, connection strip and bars of one pass of one record, shared by the workplace and the
// activity cells; the count bar's top is given, because the two cells scale it differently.
struct TStripPass {
    const TTvk_H_ourSumRec& r;
    int o, s, m, n, code;
    bool detail;
    // In detail mode the single second decides, otherwise the whole minute. Counts, alarms and
    // errors are kept per minute, so in detail mode they repeat over the minute's 60 passes.
    bool works() const { return detail ? r.H_In2StatSec[static_cast<size_t>(o)][static_cast<size_t>(s)] == 1 : r.H_In2StatMin[static_cast<size_t>(o)] != 0; }

    void alarm(TCellCanvas& cv, const TBox& b) const {
        const auto i = static_cast<size_t>(o);
        if (!r.H_In3AlarmCnt[i] && !r.H_In3AlarmStt[i]) return;
        cv.pen(clRed);
        // A counted alarm takes the full height of the cell. A minute in which just the alarm
        // state was on gets two marks of 8 rows, 9 rows away from the top and the bottom edge.
        if (r.H_In3AlarmCnt[i]) {
            cv.rectangle(m, b.T, n, b.B - 1);
        } else {
            cv.rectangle(m, b.T + 9, n, b.T + 17);
            cv.rectangle(m, b.B - 17, n, b.B - 9);
        }
    }
    void connection(TCellCanvas& cv, const TBox& b) const {
        const auto i = static_cast<size_t>(o);
        // A minute with an error is left out here because bars gives it silver instead.
        if (!r.H_InXConOk[i] || r.H_InXError[i]) return;
        const TColor c = code == 1 ? clCellStripGreen : code == 2 ? clCellStripOrange : clSilver;
        cv.pen(c);
        cv.brush(c);
        if (m == n) cv.line(m, b.c + 4, m, b.c);
        else cv.rectangle(m, b.c + 5, n, b.c);
    }
    // countTop < 0: no count bar.
    void bars(TCellCanvas& cv, const TBox& b, int countTop, bool in1State) const {
        const auto i = static_cast<size_t>(o);
        const bool work = works();
        // -1 stands for no colour and ends the pass without a bar. Count or work gives a colour
        // only for codes 1 and 2. An error replaces it with silver whatever the code, but a bar
        // still needs a count, an input state or work of its own.
        TColor q = -1;
        if (r.H_In1CntMinR[i] > 0 || work) q = code == 1 ? clCellBarGreen : code == 2 ? clCellBarRed : -1;
        if (r.H_InXError[i]) q = clSilver;
        if (q == -1) return;
        cv.pen(q, 1);
        cv.brush(q);
        // Counts grow upwards from the base line at c + 2 and work hangs below it, so the two
        // share a column without covering each other. The short mark for the input state lies at c
        // - 4, over a tall count bar, and is therefore drawn after it.
        if (r.H_In1CntMinR[i] > 0 && countTop >= 0) passBar(cv, m, n, countTop, b.c + 2);
        if (in1State && r.H_In1SttMin[i] == 1) passBar(cv, m, n, b.c - 4, b.c - 2);
        if (work) passBar(cv, m, n, b.c + 7, b.c + 2);
    }
};

bool holds(const std::vector<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Begin and end triangles of an activity at x = m, top and bottom.
void endTriangle(TCellCanvas& cv, int m, int y, int dir) { cv.polygon({{m - 3, y}, {m, y}, {m, y + 3 * dir}}); }
void beginTriangle(TCellCanvas& cv, int m, int y, int dir) { cv.polygon({{m + 3, y}, {m, y}, {m, y + 3 * dir}}); }

// Worked share of the monitored time as the lower half of a summary cell, with the general limit.
void shareBar(TCellCanvas& cv, const TBox& b, int right, int width, int worked, int monitored) {
    // Divides by the monitored time, so callers test it for zero first. 45 worked of 60 monitored
    // minutes give a share of 75, and at a width of 120 the boundary e lies 90 pixels from the
    // left edge.
    const int share = RoundHalfEven(worked * 100.0 / monitored);
    const int e = b.L + share * width / 100;
    const QPolygon done({{b.L + 2, b.B}, {e, b.B}, {e, b.c + 5}, {b.L + 2, b.c + 5}});
    const QPolygon rest({{e, b.B}, {right, b.B}, {right, b.c + 5}, {e, b.c + 5}});
    // Above the limit the rest is solid orange under a green hatch and the done part only
    // hatched orange; below it the done part is solid green under an orange hatch and the rest
    // only hatched green.
    const bool above = share > DaySet.NoteColorStat;
    const TColor outline = above ? clCellPaleGreen : clCellPaleOrange;
    const TColor solid = above ? clCellPaleOrange : clCellPaleGreen;
    const QPolygon& solidPart = above ? rest : done;
    const QPolygon& hatchedPart = above ? done : rest;
    cv.pen(outline);
    cv.brush(solid, TBrushStyle::Solid);
    cv.polygon(solidPart);
    cv.brush(outline, TBrushStyle::DiagCross);
    // The same polygon is drawn twice: the hatch leaves gaps through which the solid fill beneath
    // it shows. The other part gets its hatch straight on the cell's background.
    cv.polygon(solidPart);
    cv.brush(solid, TBrushStyle::DiagCross);
    cv.polygon(hatchedPart);
    const int xl = b.L + DaySet.NoteColorStat * width / 100;
    cv.pen(clGray);
    cv.brush(clGray, TBrushStyle::Solid);
    cv.polygon({{xl - 4, b.c + 1}, {xl, b.c + 5}, {xl + 4, b.c + 1}});
    // The brush is left clear so that the texts that follow do not paint boxes over the bar. A
    // later badge makes it solid again by setting a colour.
    cv.brushStyle(TBrushStyle::Clear);
}

// Progress towards a target as the upper (count) or lower (minutes) half of a summary cell,
// green up to e, red after it, with the grey limit marker at `limit` percent.
void targetBar(TCellCanvas& cv, const TBox& b, int right, int width, int e, bool upper, int limit) {
    // e and right are x positions the caller has worked out, with e already capped at the bar's
    // full width. The two halves keep several rows away from c, which leaves room for the middle
    // line and the limit marker.
    const int y1 = upper ? b.T + 1 : b.B - 2;
    const int y2 = upper ? b.c - 6 : b.c + 6;
    cv.pen(clCellBarGreen);
    cv.brush(clCellBarGreen, TBrushStyle::Solid);
    cv.polygon({{b.L + 1, y1}, {e, y1}, {e, y2}, {b.L + 1, y2}});
    cv.pen(clCellBarRed);
    cv.brush(clCellBarRed);
    cv.polygon({{e, y1}, {right, y1}, {right, y2}, {e, y2}});
    // The marker sits between the middle line and the bar with its tip pointing into the bar,
    // upwards for the count half and downwards for the minutes half. A limit of 80 at a width of
    // 150 puts it 120 pixels from the left edge.
    const int xl = b.L + limit * width / 100;
    const int yq = upper ? b.c - 1 : b.c + 1;
    const int yr = upper ? b.c - 5 : b.c + 5;
    cv.pen(clGray);
    cv.brush(clGray, TBrushStyle::Solid);
    cv.polygon({{xl - 4, yq}, {xl, yr}, {xl + 4, yq}});
    cv.pixel(xl, yr, clWhite);
    cv.brushStyle(TBrushStyle::Clear);
}

// Count above, worked time below, bold unless wider than half the bar, centred over the bar.
void summaryTexts(TCellCanvas& cv, const TBox& b, int margin, int width, const QString& cnt, TColor cntColor,
                  const QString& worked, TColor workedColor) {
    cv.fontSize(10);
    cv.fontColor(cntColor);
    cv.fontBold(true);
    // The width is measured in bold first, and the text is measured again below for centring,
    // since the normal weight is narrower.
    if (cv.textWidth(cnt) > width / 2) cv.fontBold(false);
    // Taking the margin off centres the text over the bar and not over the whole cell. With L = 0,
    // R = 200, a margin of 40 and a text 60 wide, x is 50 and the text spans 50 to 110 around the
    // bar's middle at 80.
    cv.textOut((b.L + b.R - cv.textWidth(cnt) - margin) / 2, b.T + 1, cnt);
    cv.fontColor(workedColor);
    cv.fontBold(true);
    if (cv.textWidth(worked) > width / 2) cv.fontBold(false);
    cv.textOut((b.L + b.R - cv.textWidth(worked) - margin) / 2, b.B - cv.textHeight(worked) - 1, worked);
    // The dotted separator before the percentage box.
    cv.pen(clSilver, 1);
    cv.penDotted(true);
    cv.line(b.R - margin, b.T, b.R - margin, b.B);
    // Switched back because the percentage box and the summary borders are drawn with the same
    // pen.
    cv.penDotted(false);
}

// Centres the text in the last `margin` pixels of the cell. Whether it gets a filled box depends
// on the brush the caller leaves: clear after a bar, or the box colour after the percentage box
// was drawn.
void percentText(TCellCanvas& cv, const TBox& b, int margin, const QString& text, TColor color, bool bold) {
    cv.fontColor(color);
    cv.fontBold(bold);
    cv.textOut(b.R - margin + (margin - cv.textWidth(text)) / 2, (b.T + b.B - cv.textHeight(text)) / 2, text);
}

void badge(TCellCanvas& cv, TColor font, TColor back, const QString& text, int x, int y) {
    cv.fontColor(font);
    // After a bar the brush is clear; giving it a colour makes it solid, and that is what paints
    // the badge's box behind the text.
    cv.brush(back);
    cv.fontSize(8);
    cv.textOut(x, y, text);
}
void errorBadge(TCellCanvas& cv, const TBox& b, int errors) {
    const QString t = QString::number(errors);
    // The size has to be set before the width is measured. The summary texts leave the font at 10
    // points, and a width taken with that would place the badge too far to the left.
    cv.fontSize(8);
    badge(cv, clBlack, clSilver, t, b.R - cv.textWidth(t) - 1, b.T);
}
void alarmBadge(TCellCanvas& cv, const TBox& b, int count, int stateMinutes, int raise) {
    // Reads as count and minutes of alarm state, for example "3/12". raise lifts the badge off the
    // bottom edge by that many pixels.
    const QString t = QString::number(count) + "/" + QString::number(stateMinutes);
    cv.fontSize(8);
    badge(cv, clWhite, clRed, t, b.R - cv.textWidth(t) - 1, b.B - cv.textHeight(t) - raise);
}

void summaryBorders(TCellCanvas& cv, const TBox& b) {
    cv.pen(clSilver, 1);
    cv.line(b.L, b.T, b.L, b.B - 1);
    cv.pen(clBlack);
    cv.line(b.L, b.B - 1, b.R, b.B - 1);
}

// ---- The workplace hour cell ----

struct THourTexts {
    QString count = "-", worked = "-", cycle = "-";
    bool countUnderlined = false, workedUnderlined = false;
};
THourTexts hourTexts(const TTvk_H_ourSumRec& r) {
    THourTexts t;
    if (r.H_AnyLogDataLi) t.count = r.H_In1CntSumOkR ? general(r.H_In1CntSumR) : "-";
    if (r.H_In2StatMinSumOK) {
        // Seconds are shown only when they say more than the minutes: a second sum of 754 beside
        // 13 minutes gives "12:34", while 720 beside 12 minutes gives plain "12".
        t.worked = r.H_In2StatMinSum * 60 != r.H_In2StatSecSum
                       ? QString::number(r.H_In2StatSecSum / 60) + ":" + Wi(AnFormatFloat("00", r.H_In2StatSecSum % 60))
                       : QString::number(r.H_In2StatMinSum);
    }
    // The mean time per count in seconds: 60 worked minutes and 20 counts give 180. Without valid
    // sums, or with a count of zero that would be divided by, the dash stays.
    if (r.H_AnyLogDataLi && r.H_In1CntSumOkR && r.H_In2StatMinSumOK && r.H_In1CntSumR != 0)
        t.cycle = Wi(AnFormatFloat("0.00", r.H_In2StatMinSum / r.H_In1CntSumR * 60));
    // The underline marks the value the workplace is judged by, the count when H_MinOrCycl is set
    // and the worked time otherwise.
    if (r.H_ColorSw == 1) (r.H_MinOrCycl ? t.countUnderlined : t.workedUnderlined) = true;
    return t;
}

// Counts the minutes of the run of work that ended before minute o: backwards from o - 1, on
// into the previous hour when the run started there.
int runLength(const TTvk_H_ourSumRec& r, const TTvk_H_ourSumRec* prev, int o) {
    int g = 0;
    int i = o - 1;
    while (i >= 0 && r.H_In2StatMin[static_cast<size_t>(i)]) ++g, --i;
    // Reached only when the run goes back to minute 0 of this hour. With minutes 50 to 59 worked
    // in the previous hour and 0 to 4 in this one, a run ending before o = 5 counts 5 + 10 = 15.
    // It looks back one hour and no further.
    if (i < 0 && prev)
        for (i = 59; i >= 0 && prev->H_In2StatMin[static_cast<size_t>(i)]; --i) ++g;
    return g;
}

const TTvk_H_ourSumRec* previousHourRecord(int h, int k, const AnsiString& name) {
    // The first slot has no hour before it, and the test must come before aTvk_Hod is indexed with
    // h - 1.
    if (h - 1 < HodSlotFirst) return nullptr;
    const auto& slot = aTvk_Hod[h - 1];
    // A workplace often stands at the same position in neighbouring slots, so that position is
    // tried first. Otherwise the index is asked and the workplace's last record in the slot is
    // taken.
    if (k < static_cast<int>(slot.size()) && slot[static_cast<size_t>(k)].H_TvkName == name)
        return &slot[static_cast<size_t>(k)];
    const std::span<const int> pos = HodRecsOf(h - 1, name);
    return pos.empty() ? nullptr : &slot[static_cast<size_t>(pos.back())];
}

void hourCellTexts(TCellCanvas& cv, const TBox& b, const THourTexts& t, TColor bg) {
    cv.fontSize(8);
    cv.brush(bg);
    cv.fontColor(clGray);
    cv.fontStyle(false, t.countUnderlined);
    int w = cv.textWidth(t.count);
    int x = (b.L + b.R - w) / 2;
    // The box starts two rows below the text's top and ends at T + 14, so the filled background
    // covers little more than the digits and leaves the strip below it visible.
    cv.textRect(x, b.T + 3, x + w, b.T + 14, x, b.T + 1, t.count);

    cv.fontStyle(false, t.workedUnderlined);
    const int y = b.B - cv.textHeight(t.worked) - 2;
    const int boxTop = b.B - cv.textHeight(t.worked);
    w = cv.textWidth(t.worked);
    // With the cycle time shown the two values share the bottom row: for a cell from 0 to 100 the
    // worked time is centred at 25 and the cycle time at 75. Without it the worked time is centred
    // at 50.
    x = WinMainAverHodShow ? (b.L + b.R - (b.R - b.L) / 2 - w) / 2 : (b.L + b.R - w) / 2;
    cv.textRect(x, boxTop, x + w, y + 13, x, y, t.worked);
    if (!WinMainAverHodShow) return;
    cv.fontColor(clBlack);
    w = cv.textWidth(t.cycle);
    x = (b.L + b.R + (b.R - b.L) / 2 - w) / 2;
    cv.textRect(x, boxTop, x + w, y + 13, x, y, t.cycle);
}

}  // namespace

void DrawTvkHodCell(QPainter& canvas, int aCol, int aRow, int hourOffset, QRect rect, bool detailMode) {
    if (aCol < 1) return;
    const int e = tvkEvalOfRow(aRow);
    // Column 1 shows the hour hourOffset itself, so an offset of 6 puts hour 8 into column 3.
    // Offsets may lead into the neighbouring days, and hours without a slot are left unpainted.
    const int h = aCol + hourOffset - 1;
    if (e < 0 || !THodSlots::valid(h)) return;
    TCellCanvas cv(canvas);
    cv.penDotted(false);
    const TBox b(rect);
    const AnsiString& name = aTvk_Eval[static_cast<size_t>(e)].E_TvkName;
    const auto& slot = aTvk_Hod[h];

    int k = -1;
    bool judged = false;
    // A workplace can have several records in one hour. The last one with a log line supplies the
    // figures, while one record with data, or a virtual one, is enough for the cell to count as
    // judged. An unjudged cell keeps code 0 and the neutral background.
    for (int i : HodRecsOf(h, name)) {
        const TTvk_H_ourSumRec& r = slot[static_cast<size_t>(i)];
        if (r.H_AnyLogLi) k = i;
        if (r.H_AnyLogDataLi || r.H_Virtual) judged = true;
    }
    int code = 0, perc = 0;
    if (k >= 0 && judged) {
        code = slot[static_cast<size_t>(k)].H_ColorOkRG;
        perc = slot[static_cast<size_t>(k)].H_ColorPerc;
    }
    const TCellSettings set = cellSettings(name);
    TColor bg = baseColor(code);
    if (set.band && (code == 1 || code == 2)) {
        bg = bandColor(perc, DaySet.NoteColorStat, set.halfBand);
        // The workplace's own target replaces the general one as the middle of the band. Codes
        // other than 1 and 2 skip the band and keep the neutral colour.
        if (set.ownTarget) bg = bandColor(perc, set.red, set.halfBand);
    }
    cv.penWidth(1);
    cv.brush(bg);
    cv.fillRect(b.L, b.T, b.R, b.B);
    if (k < 0) {
        noRecordLines(cv, b, h);
        hourBorders(cv, b, h);
        return;
    }
    const TTvk_H_ourSumRec& rec = slot[static_cast<size_t>(k)];
    const THourTexts texts = hourTexts(rec);

    const TTvk_H_ourSumRec* prevRec = nullptr;
    bool prev = false;
    if (In2OnMinCntShow) {
        prevRec = previousHourRecord(h, k, name);
        // State of the minute before this hour. Without a previous record minute 0 stands in for
        // it, so the comparison at o = 0 finds no change and no run is reported as ended there.
        prev = prevRec ? prevRec->H_In2StatMin[59] != 0 : rec.H_In2StatMin[0] != 0;
    }
    double maxCount = rec.H_In1CntMinMaxH;
    TWindowMark mark;
    const TPasses passes(b, detailMode);
    const int mid = (b.L + b.R) / 2;
    for (int o = 0; o < 60; ++o) {
        int m = 0, n = 0;
        for (int s = 0; s < passes.count(); ++s) {
            m = passes.m(o, s);
            n = passes.n(o, s);
            const TStripPass p{rec, o, s, m, n, code, detailMode};
            p.alarm(cv, b);
            p.connection(cv, b);
            int top = -1;
            const double cnt = rec.H_In1CntMinR[static_cast<size_t>(o)];
            if (cnt > 0) {
                // An unknown maximum of 0 gives a full bar instead of a division by zero.
                // Otherwise the height is the share of 8 pixels: a count of 3 with a maximum of 12
                // gives 2 pixels, so top = c.
                double r = maxCount == 0 ? 1.0 : cnt / maxCount;
                r = std::clamp(r, 0.0, 1.0);
                top = b.c + 2 - RoundHalfEven(8 * r);
            }
            p.bars(cv, b, top, true);
            if (In2OnMinCntShow) {
                const bool was = prev;
                prev = rec.H_In2StatMin[static_cast<size_t>(o)] != 0;
                // A run is reported at the first idle minute after it. In detail mode prev already
                // holds this minute's state from the second pass on, so the number is drawn once
                // and not 60 times.
                const int g = was && !prev ? runLength(rec, prevRec, o) : 0;
                if (g > 0) {
                    const QString t = QString::number(g);
                    cv.fontStyle(false);
                    cv.fontColor(clGray);
                    cv.brush(bg);
                    const int y0 = b.c + 7;
                    // x is the right edge of the number, which so ends where the run ended. Close
                    // to the middle of the cell it moves 10 pixels to the left.
                    const int x = m >= mid - 5 && m <= mid + 5 ? m - 10 : m;
                    const int w = cv.textWidth(t);
                    cv.textRect(x - w, y0 + 1, x, y0 + 13, x - w, y0 - 1, t);
                }
            }
            mark.pass(h, o, m, n);
        }
        const auto& now = rec.H_ActNameNdx[static_cast<size_t>(o)];
        // At o = 59 this reads list 60, which lies past the hour's last minute, so an activity
        // that begins or ends at the hour boundary is marked as well.
        const auto& next = rec.H_ActNameNdx[static_cast<size_t>(o + 1)];
        cv.pen(clBlue);
        for (int32_t a : now)
            if (!holds(next, a)) {
                // m still holds the last pass of the minute. In detail mode the marks therefore
                // stand at its last second, otherwise at the minute's left edge.
                endTriangle(cv, m, b.T, 1);
                endTriangle(cv, m, b.B - 2, -1);
            }
        for (int32_t a : next)
            if (!holds(now, a)) {
                beginTriangle(cv, m, b.T, 1);
                beginTriangle(cv, m, b.B - 2, -1);
            }
        if (rec.H_ActBarCnt[static_cast<size_t>(o)] > 0) {
            cv.pen(clBlue);
            cv.line(m, b.T, m, b.T + 4);
            cv.line(m, b.T + 13, m, b.T + 17);
            cv.line(m, b.B - 14, m, b.B - 18);
            cv.line(m, b.B - 1, m, b.B - 6);
        }
    }
    // The hatch goes over the finished strip, and the texts go over the hatch with their own
    // background so that they stay readable.
    mark.hatch(cv, b);
    hourCellTexts(cv, b, texts, bg);
    hourBorders(cv, b, h);
}

// The bar area is W pixels wide and the last `margin` pixels hold the percentage. A workplace with
// a switched-on shift target gets a target bar; any other one gets its worked share of the
// monitored time.
void DrawTvkSumCell(QPainter& canvas, int, int aRow, QRect rect, int margin) {
    TCellCanvas cv(canvas);
    cv.fontName("Ariel");
    const int e = tvkEvalOfRow(aRow);
    if (e < 0) return;
    const TTvk_E_valDayRec& ev = aTvk_Eval[static_cast<size_t>(e)];
    const TBox b(rect);
    const int W = b.R - margin - b.L;
    TCellSettings set = cellSettings(ev.E_TvkName);
    // The half band is used below for the percentage box too, where the switch is not tested
    // again. Zeroing it here makes that box plain red or green when the band is off.
    if (!set.band || set.halfBand < 0) set.halfBand = 0;
    const TTvk_H_ourSumRec* hr = firstRecordInWindow(ev.E_TvkName);
    const int shift = MinOdDoShiftNo();
    const int code = ev.E_ColorOkRG;
    const bool shiftMode = hr && hr->H_ColorSw == 1 && shift >= 1 && shift <= 3;
    // -1 means that there is no shift target and is tested further down to choose the percentage
    // text. -100 marks a target of 0 or a value too large to compare, so the two must stay
    // different.
    double w = -1;
    int target = 0;
    if (shiftMode) {
        const double value = hr->H_MinOrCycl ? ev.E_In1CntSumR : ev.E_In2StatSum;
        target = hr->H_Shift100perc[static_cast<size_t>(shift)];
        // A value of 150 against a target of 200 gives 75, and at W = 160 the green part ends 120
        // pixels from the left edge. The bar is clamped to 0 to 100 while the text shows the real
        // percentage.
        w = target != 0 && value <= 10'000'000 ? value * 100 / target : -100;
        // Percentages outside 0 to 100 skip the tolerance band and keep the colour of the
        // evaluation code.
        TColor bg = baseColor(code);
        if (set.band && (code == 1 || code == 2) && w >= 0 && w <= 100) bg = bandColor(w, hr->H_ShiftRedPerc, set.halfBand);
        cv.brush(bg);
        cv.fillRect(b.L, b.T, b.R, b.B);
        cv.pen(stripColor(code), 2);
        cv.line(b.L, b.c, b.R - margin, b.c);
        const double x = std::clamp(w, 0.0, 100.0);
        targetBar(cv, b, b.R - margin, W, b.L + RoundHalfEven(W * x / 100), hr->H_MinOrCycl, hr->H_ShiftRedPerc);
    } else {
        TColor bg = baseColor(code);
        if (set.band && (code == 1 || code == 2)) {
            bg = bandColor(ev.E_ColorPerc, DaySet.NoteColorStat, set.halfBand);
            if (set.ownTarget) bg = bandColor(ev.E_ColorPerc, set.red, set.halfBand);
        }
        cv.brush(bg);
        cv.fillRect(b.L, b.T, b.R, b.B);
        cv.pen(stripColor(code), 2);
        cv.line(b.L, b.c, b.R - margin, b.c);
        cv.brushStyle(TBrushStyle::Solid);
        cv.penWidth(1);
        // shareBar divides by the monitored sum, so a workplace without any gets no bar.
        if (ev.E_InXConOkSum != 0) shareBar(cv, b, b.R - margin, W, ev.E_In2StatSum, ev.E_InXConOkSum);
    }

    QString cnt = "-", worked = "-";
    TColor cntColor = clBlack, workedColor = clBlack;
    if (hr) {
        cnt = general(ev.E_In1CntSumR);
        worked = hourMin(ev.E_In2StatSum);
        if (shiftMode && hr->H_MinOrCycl) {
            // The target is added to whichever value is judged, and that text turns white because
            // it lies on the strong bar colours.
            cnt += " z " + QString::number(target);
            cntColor = clWhite;
        } else if (shiftMode) {
            worked += " z " + hourMin(target);
            workedColor = clWhite;
        }
    }
    summaryTexts(cv, b, margin, W, cnt, cntColor, worked, workedColor);

    QString perc = "-";
    TColor percColor = clBlack;
    if (hr && ev.E_InXConOkSum > 0) {
        if (w == -1) {
            perc = QString::number(RoundHalfEven(ev.E_In2StatSum * 100.0 / ev.E_InXConOkSum)) + "%";
        } else {
            perc = QString::number(RoundHalfEven(w)) + "%";
            percColor = clWhite;
            const int red = hr->H_ShiftRedPerc, hb = set.halfBand;
            // With red = 80 and hb = 5, below 75 is red, from 75 to just under 85 amber and from
            // 85 green. Without a band, 80 alone separates red from green.
            const TColor box = w < red - hb ? clCellBarRed : hb < 1 || w >= red + hb ? clCellBarGreen : clCellAmber;
            cv.pen(box);
            cv.brush(box);
            cv.polygon({{b.R - margin + 1, b.T}, {b.R - 1, b.T}, {b.R - 1, b.B}, {b.R - margin + 1, b.B}});
        }
    }
    // From 1000 percent on the text has four digits and loses its bold face, which keeps it
    // narrower.
    percentText(cv, b, margin, perc, percColor, w < 1000);

    if (ev.E_InXErrorSum > 0) errorBadge(cv, b, ev.E_InXErrorSum);
    if (ev.E_In3AlarmCnt > 0 || ev.E_In3AlarmStt > 0) alarmBadge(cv, b, ev.E_In3AlarmCnt, ev.E_In3AlarmStt, 0);
    if (ev.E_BarCodeCnt > 0) {
        const QString t = QString::number(ev.E_BarCodeCnt);
        // L + W + 1 is the first column inside the percentage box, so this badge stands at its top
        // left while the error badge takes the top right.
        badge(cv, clWhite, clBlue, t, b.L + W + 1, b.T);
    }
    summaryBorders(cv, b);
}

// Works out the same values as DrawTvkSumCell but stores them for another painter. It takes the
// index into aTvk_Eval and not a grid row. An index out of range leaves the record untouched;
// otherwise it is reset first, so nothing of an earlier workplace stays in it.
void TvkSumRectFill(int evalIndex, TSumDrawRectRec& cell) {
    if (evalIndex < 0 || evalIndex >= static_cast<int>(aTvk_Eval.size())) return;
    const TTvk_E_valDayRec& ev = aTvk_Eval[static_cast<size_t>(evalIndex)];
    cell = TSumDrawRectRec{};
    cell.D_MainColor = clBtnFace;
    cell.D_LineColor = clGray;
    cell.D_PercTextColor = 0;
    // -1 stands for no box behind the percentage; it is replaced below only when a shift target is
    // in use.
    cell.D_PercBackColor = -1;

    const TTvk_H_ourSumRec* hr = firstRecordInWindow(ev.E_TvkName);
    const int shift = MinOdDoShiftNo();
    cell.D_TvkName = Wi(ev.E_TvkName);
    cell.D_MainColor = baseColor(ev.E_ColorOkRG);
    cell.D_LineColor = stripColor(ev.E_ColorOkRG);
    if (ev.E_ColorOkRG != -1) cell.D_ColorStt = ev.E_ColorOkRG;

    double o = -1;
    int limit = 0, target = -1;
    bool shiftMode = false;
    if (hr) {
        cell.D_MinOrCycl = hr->H_MinOrCycl;
        limit = hr->H_ShiftRedPerc;
        if (shift >= 1 && shift <= 3) target = hr->H_Shift100perc[static_cast<size_t>(shift)];
        shiftMode = hr->H_ColorSw == 1 && shift >= 1 && shift <= 3;
    }
    if (shiftMode) {
        const double value = cell.D_MinOrCycl ? ev.E_In1CntSumR : ev.E_In2StatSum;
        cell.D_BarMode = 1;
        o = -100;
        // As in the painted cell, -1 means no shift target and -100 a target that cannot be used.
        // The stored progress is clamped, so -100 becomes an empty bar, while the percentage text
        // keeps the raw number.
        if (target != 0 && value <= 10'000'000) o = value * 100 / target;
        cell.D_BarProgres = RoundHalfEven(std::clamp(o, 0.0, 100.0));
        cell.D_BarLimit = limit;
    } else if (ev.E_InXConOkSum != 0) {
        cell.D_BarMode = 2;
        // The share is one of worked time, so the flag that picks the count is cleared here even
        // when the hour record had it set.
        cell.D_MinOrCycl = false;
        cell.D_BarProgres = RoundHalfEven(ev.E_In2StatSum * 100.0 / ev.E_InXConOkSum);
        cell.D_BarLimit = DaySet.NoteColorStat;
    }

    cell.D_In1CntText = "-";
    cell.D_In2MinText = "-";
    cell.D_In1CntColor = 0;
    cell.D_In2MinColor = 0;
    if (hr) {
        cell.D_In1CntText = general(ev.E_In1CntSumR);
        cell.D_In2MinText = hourMin(ev.E_In2StatSum);
        if (shiftMode && cell.D_MinOrCycl) {
            cell.D_In1CntText += " z " + QString::number(target);
            cell.D_In1CntColor = 0xFFFFFF;
        } else if (shiftMode) {
            cell.D_In2MinText += " z " + hourMin(target);
            cell.D_In2MinColor = 0xFFFFFF;
        }
    }

    cell.D_PercTextStr = "-";
    if (hr && ev.E_InXConOkSum > 0) {
        if (o == -1) {
            cell.D_PercTextStr = QString::number(RoundHalfEven(ev.E_In2StatSum * 100.0 / ev.E_InXConOkSum)) + "%";
        } else {
            cell.D_PercTextColor = 0xFFFFFF;
            cell.D_PercTextStr = QString::number(RoundHalfEven(o)) + "%";
            // Two colours only: the tolerance band of the painted cell has no part here, so
            // reaching the limit itself is already green.
            cell.D_PercBackColor = o >= limit ? clCellBarGreen : clCellBarRed;
        }
    }
    cell.D_PercTextBolt = o < 1000;

    if (ev.E_InXErrorSum > 0) cell.D_InXErrorSum = ev.E_InXErrorSum;
    if (ev.E_In3AlarmCnt > 0 || ev.E_In3AlarmStt > 0)
        cell.D_In3AlarmStr = QString::number(ev.E_In3AlarmCnt) + "/" + QString::number(ev.E_In3AlarmStt);
    if (ev.E_BarCodeCnt > 0) cell.D_BarCodeCnt = ev.E_BarCodeCnt;
}

// ---- Activity cells ----

namespace {

// The records of one workplace that ran the activity in the hour.
struct TActWorkplace {
    // Points at the name inside the slot's record, so the list must not outlive the present
    // contents of the slot.
    const AnsiString* name;
    std::vector<TActRecMinutes> recs;
    // The last record of the workplace whose minute list o (0..60) holds the activity.
    const TActRecMinutes* at(int o) const {
        // Searched from the back, so when two records hold the activity in the same minute the
        // later one supplies the data. This relies on recs being in index order.
        for (auto it = recs.rbegin(); it != recs.rend(); ++it)
            if (it->minutes >> o & 1) return &*it;
        return nullptr;
    }
};

// Bits 0 to 59 are the minutes of the hour. Bit 60, the list past its end, is left out, so it
// cannot by itself make an activity count as run.
constexpr uint64_t kHourMinutes = (uint64_t{1} << 60) - 1;

// Workplaces that ran the activity in minutes 0..59, in the order they first appear in the slot;
// a record that holds it only in list 60 joins its workplace when that has one. `last` is the
// last such record.
std::vector<TActWorkplace> actWorkplaces(int h, std::span<const TActRecMinutes> recs, const TActRecMinutes*& last) {
    const auto& slot = aTvk_Hod[h];
    std::vector<TActWorkplace> list;
    std::vector<const TActRecMinutes*> laterOnly;
    last = nullptr;
    auto find = [&](const AnsiString& name) -> TActWorkplace* {
        for (auto& w : list)
            if (*w.name == name) return &w;
        return nullptr;
    };
    for (const TActRecMinutes& r : recs) {
        const AnsiString& name = slot[static_cast<size_t>(r.rec)].H_TvkName;
        if (!(r.minutes & kHourMinutes)) {
            // Put aside because the workplace may get its first real record later in the slot. If
            // record 4 has just list 60 and record 7 of the same workplace ran the activity, 7
            // creates the entry and 4 joins it afterwards.
            laterOnly.push_back(&r);
            continue;
        }
        last = &r;
        TActWorkplace* w = find(name);
        if (!w) w = &list.emplace_back(TActWorkplace{&name, {}});
        w->recs.push_back(r);
    }
    for (const TActRecMinutes* r : laterOnly)
        if (TActWorkplace* w = find(slot[static_cast<size_t>(r->rec)].H_TvkName)) {
            w->recs.push_back(*r);
            // Appended records may have a lower index than those already there; sorting brings
            // back the order that at() searches in.
            std::sort(w->recs.begin(), w->recs.end(), [](auto& x, auto& y) { return x.rec < y.rec; });
        }
    return list;
}

}  // namespace

// Like the workplace cell, but a minute counts only where the activity was running in it, and
// several workplaces can be drawn over each other in one strip. The name "<+>" takes them
// together; any other name picks one.
void DrawActHodCell(QPainter& canvas, int aCol, int aRow, int hourOffset, QRect rect, bool detailMode,
                    const std::string& tvkName) {
    if (aCol < 1) return;
    const int a = actEvalOfRow(aRow);
    const int h = aCol + hourOffset - 1;
    if (a < 0 || !THodSlots::valid(h)) return;
    TCellCanvas cv(canvas);
    cv.penDotted(false);
    const TBox b(rect);
    const auto& slot = aTvk_Hod[h];
    const TActRecMinutes* lastRun = nullptr;
    const std::vector<TActWorkplace> workplaces = actWorkplaces(h, HodActRecsOf(h, a), lastRun);
    const TTvk_H_ourSumRec* last = lastRun ? &slot[static_cast<size_t>(lastRun->rec)] : nullptr;

    const int code = last ? last->H_ColorOkRG : 0;
    const TColor bg = code == 1 ? clCellPaleGreen : code == 2 ? clCellPaleOrange : clBtnFace;
    cv.brush(bg);
    cv.fillRect(b.L, b.T, b.R, b.B);
    THourTexts texts;
    if (last && last->H_ColorSw == 1) (last->H_MinOrCycl ? texts.countUnderlined : texts.workedUnderlined) = true;

    const bool all = tvkName == "<+>";
    double sum = 0.0;
    int worked = 0;
    bool present = false;
    TWindowMark mark;
    const TPasses passes(b, detailMode);
    for (int o = 0; o < 60; ++o) {
        const auto i = static_cast<size_t>(o);
        // The window marks depend on the hour alone, so they are collected outside the workplace
        // loop and are set even when a workplace has no record in the minute.
        for (int s = 0; s < passes.count(); ++s) mark.pass(h, o, passes.m(o, s), passes.n(o, s));
        for (const TActWorkplace& w : workplaces) {
            if (!all && *w.name != tvkName) continue;
            const TActRecMinutes* r = w.at(o);
            const TActRecMinutes* r2 = w.at(o + 1);
            const TTvk_H_ourSumRec* rec = r ? &slot[static_cast<size_t>(r->rec)] : nullptr;
            if (rec) {
                present = true;
                // Minutes are added per workplace: two workplaces that both worked in the same
                // minute add 2 to the worked time, and both their counts go into the sum.
                if (rec->H_In1CntMinR[i] > 0) sum += rec->H_In1CntMinR[i];
                if (rec->H_In2StatMin[i]) ++worked;
            }
            int m = 0;
            for (int s = 0; s < passes.count(); ++s) {
                // m is worked out before the test for a record because the begin triangle below
                // needs it in a minute where the activity is not running yet.
                m = passes.m(o, s);
                if (!rec) continue;
                const TStripPass p{*rec, o, s, m, passes.n(o, s), code, detailMode};
                p.alarm(cv, b);
                p.connection(cv, b);
                int top = -1;
                const double cnt = rec->H_In1CntMinR[i];
                // Without a known maximum the bar stays empty rather than divide by it.
                if (cnt > 0) top = b.c + 2 - (rec->H_In1CntMinMaxH > 0 ? RoundHalfEven(8 * cnt / rec->H_In1CntMinMaxH) : 0);
                p.bars(cv, b, top, false);
            }
            // A triangle belongs where the activity runs in just one of the two neighbouring
            // minutes. For o = 59 the neighbour is list 60, so a change at the hour's end shows up
            // too.
            if ((r != nullptr) == (r2 != nullptr)) continue;
            cv.pen(clBlue, 1);
            if (r) endTriangle(cv, m, b.T, 1);
            else beginTriangle(cv, m, b.T, 1);
            cv.line(m, b.T + 13, m, b.T + 17);
            cv.line(m, b.B - 14, m, b.B - 18);
            if (r) endTriangle(cv, m, b.B - 2, -1);
            else beginTriangle(cv, m, b.B - 2, -1);
        }
    }
    // Covers an activity nobody ran in the hour as well as a chosen workplace that did not run it.
    // Nothing of a strip has been drawn then apart from possible begin marks.
    if (!present) {
        noRecordLines(cv, b, h);
        hourBorders(cv, b, h);
        return;
    }
    mark.hatch(cv, b);
    cv.fontSize(8);
    cv.fontColor(clGray);
    cv.brush(bg);
    cv.pen(bg);
    const QString cnt = general(sum);
    const QString wrk = QString::number(worked);
    cv.fontStyle(false, texts.countUnderlined);
    int w = cv.textWidth(cnt);
    int x = (b.L + b.R - w) / 2;
    cv.textRect(x, b.T + 3, x + w, b.T + 14, x, b.T + 1, cnt);
    cv.fontStyle(false, texts.workedUnderlined);
    w = cv.textWidth(wrk);
    x = (b.L + b.R - w) / 2;
    const int th = cv.textHeight(wrk);
    cv.textRect(x, b.B - th, x + w, b.B - th + 11, x, b.B - th - 2, wrk);
    hourBorders(cv, b, h);
}

// An activity's summary is not judged, so the background stays neutral and the texts black. The
// bar splits the monitored time into a green worked part and an orange rest.
void DrawActSumCell(QPainter& canvas, int, int aRow, QRect rect, int margin) {
    const int a = actEvalOfRow(aRow);
    if (aAct_Eval.empty() || a < 0) return;
    TCellCanvas cv(canvas);
    try {
        cv.fontName("Ariel");
        const TAct_eValDayRec& v = aAct_Eval[static_cast<size_t>(a)];
        const TBox b(rect);
        const int W = b.R - margin - b.L;
        cv.brush(clBtnFace);
        cv.fillRect(b.L, b.T, b.R, b.B);
        cv.pen(clGray, 2);
        cv.line(b.L, b.c, b.R - margin, b.c);
        cv.brushStyle(TBrushStyle::Solid);
        cv.penWidth(1);
        // -1 is kept only when there is no monitored time; the percentage below tests the same sum
        // and shows a dash then, so -1 is not printed.
        int share = -1;
        if (v.V_InXConOkSum != 0) {
            share = RoundHalfEven(v.V_In2StatSum * 100.0 / v.V_InXConOkSum);
            // A share of 40 at W = 150 puts the boundary 60 pixels from the left edge. The worked
            // part is drawn second and so owns the shared column at e.
            const int e = b.L + share * W / 100;
            const int right = b.R - margin;
            cv.pen(clCellPaleGreen);
            cv.brush(clCellPaleOrange, TBrushStyle::Solid);
            cv.polygon({{e, b.B}, {right, b.B}, {right, b.c + 5}, {e, b.c + 5}});
            cv.brush(clCellPaleGreen, TBrushStyle::Solid);
            cv.polygon({{b.L + 2, b.B}, {e, b.B}, {e, b.c + 5}, {b.L + 2, b.c + 5}});
            const int xl = b.L + DaySet.NoteColorStat * W / 100;
            cv.pen(clGray);
            cv.brush(clGray, TBrushStyle::Solid);
            cv.polygon({{xl - 4, b.c + 1}, {xl, b.c + 5}, {xl + 4, b.c + 1}});
            cv.brushStyle(TBrushStyle::Clear);
        }
        summaryTexts(cv, b, margin, W, general(v.V_In1CntSumR), clBlack, hourMin(v.V_In2StatSum), clBlack);
        percentText(cv, b, margin, v.V_InXConOkSum != 0 ? QString::number(share) + "%" : QString("-"), clBlack, true);
        if (v.V_InXErrorSum > 0) errorBadge(cv, b, v.V_InXErrorSum);
        if (v.V_In3AlarmCnt > 0 || v.V_In3AlarmStt > 0) alarmBadge(cv, b, v.V_In3AlarmCnt, v.V_In3AlarmStt, 0);
        summaryBorders(cv, b);
    } catch (...) {
        // A cell that cannot be finished keeps what it has; the grid goes on with the next.
    }
}

// Shows the one activity evaluated in ActOdDoEval, so neither column nor row is used. With
// evaluation switched on it is measured against the activity's own target, otherwise by its share
// of the monitored time.
void DrawActOdDoBar(QPainter& canvas, int, int, QRect rect, int margin) {
    TCellCanvas cv(canvas);
    cv.fontName("Ariel");
    const TAct_eValDayRec& v = ActOdDoEval;
    // An activity without settings is drawn as one that is not judged against a target.
    TAct_S_etDayRec none;
    const bool hasSet = ActOdDoSetNdx >= 0 && ActOdDoSetNdx < static_cast<int>(aAct_Set.size());
    // s may refer to the local `none`, which therefore has to be declared in this scope and live
    // as long as s does.
    const TAct_S_etDayRec& s = hasSet ? aAct_Set[static_cast<size_t>(ActOdDoSetNdx)] : none;
    const TBox b(rect);
    const int W = b.R - margin - b.L;
    const int code = v.V_ColorOK;
    cv.brush(code == 1 ? clCellPaleGreen : code == 2 ? clCellPaleOrange : clBtnFace);
    cv.fillRect(b.L, b.T, b.R, b.B);
    cv.pen(stripColor(code), 2);
    cv.line(b.L, b.c, b.R - margin, b.c);
    int q = -1;
    if (s.S_ActEvalSw) {
        const double value = s.S_MinOrCycl ? v.V_In1CntSumR : v.V_In2StatSum;
        // The fraction is cut off and not rounded: 50 against a target of 75 gives 5000 / 75 = 66.
        // A target of 0 leaves q at -1, and the text further down falls back to the share of
        // monitored time.
        if (s.S_Act100perc != 0) q = RoundHalfEven(value * 100) / s.S_Act100perc;
        // The bar stops at its full width while the percentage text still shows the real value,
        // for example 130%.
        const int e = b.L + std::min(q, 100) * W / 100;
        targetBar(cv, b, b.R - margin, W, e, s.S_MinOrCycl, s.S_ActRedPerc);
    } else if (v.V_InXConOkSum != 0) {
        shareBar(cv, b, b.R - margin, W, v.V_In2StatSum, v.V_InXConOkSum);
    }

    QString cnt = general(v.V_In1CntSumR), worked = hourMin(v.V_In2StatSum);
    TColor cntColor = clBlack, workedColor = clBlack;
    if (s.S_ActEvalSw && s.S_MinOrCycl) {
        cnt += " z " + QString::number(s.S_Act100perc);
        cntColor = clWhite;
    } else if (s.S_ActEvalSw) {
        worked += " z " + hourMin(s.S_Act100perc);
        workedColor = clWhite;
    }
    summaryTexts(cv, b, margin, W, cnt, cntColor, worked, workedColor);

    QString perc = "-";
    TColor percColor = clBlack;
    if (v.V_InXConOkSum > 0) {
        if (q == -1) {
            perc = QString::number(RoundHalfEven(v.V_In2StatSum * 100.0 / v.V_InXConOkSum)) + "%";
        } else {
            perc = QString::number(q) + "%";
            percColor = clWhite;
            // Activities have no tolerance band, so the limit itself is already green.
            const TColor box = q < s.S_ActRedPerc ? clCellBarRed : clCellBarGreen;
            cv.pen(box);
            cv.brush(box);
            cv.polygon({{b.R - margin + 1, b.T}, {b.R - 1, b.T}, {b.R - 1, b.B}, {b.R - margin + 1, b.B}});
        }
    }
    percentText(cv, b, margin, perc, percColor, q <= 999);
    if (v.V_InXErrorSum > 0) errorBadge(cv, b, v.V_InXErrorSum);
    // The badge is raised by one pixel here, which the summary cells in the grids do not do.
    if (v.V_In3AlarmCnt > 0 || v.V_In3AlarmStt > 0) alarmBadge(cv, b, v.V_In3AlarmCnt, v.V_In3AlarmStt, 1);
    summaryBorders(cv, b);
}
