/*
 * Turns the table of the report window into chart series, axis labels and titles. Both chart
 * builders start from frame(), walk the lines below the heading, drop those that the choices
 * exclude, read y through yValue() and end with finish(), which adds the note on left-out cells.
 * The 2D chart numbers its points one by one, while the 3D chart looks up each X and Z text to
 * find the category and the series.
 */
#include "reporting/views/uReportGraf.h"

#include "platform/FormatSettings.h"

#include <QHash>

#include <cmath>

namespace {

// A column of -1, meaning not chosen, or a row that is too short gives an empty text, so callers
// need no range checks.
QString cellAt(const TReportChartInput& in, size_t line, int col) {
    if (col < 0 || line >= in.Table.size()) return {};
    const QStringList& l = in.Table[line];
    return col < l.size() ? l[col] : QString();
}

// The first column's cell, then the second's and the third's when they are used.
QString joined(const TReportChartInput& in, size_t line, int a, int b, int c) {
    QString t = cellAt(in, line, a);
    if (b >= 0) t += QLatin1Char(' ') + cellAt(in, line, b);
    if (c >= 0) t += QLatin1Char(' ') + cellAt(in, line, c);
    return t;
}

// Looks for the letters anywhere and in either case, so "Celkem" and "Suma" both count as totals.
bool isTotal(const QString& col1) {
    const QString up = col1.toUpper();
    return up.contains(QLatin1String("CELK")) || up.contains(QLatin1String("SUM"));
}

// Texts that are no name: empty, or an indented, underlined or ruled cell. Checked only on a
// chosen column: without a Z column a 3D chart is one series, not an empty chart.
bool notText(const QString& s) {
    return s.isEmpty() || s.front().isSpace() || s.front() == QLatin1Char('-') || s.front() == QLatin1Char('=');
}

// A data line has a whole number in its first cell; "12" passes, while an empty or ruled cell does
// not.
bool isDataLine(const TReportChartInput& in, size_t line) {
    bool ok = false;
    cellAt(in, line, 0).trimmed().toInt(&ok);
    return ok;
}

TReportChart frame(const TReportChartInput& in, TReportChartKind kind) {
    TReportChart c;
    c.Kind = kind;
    if (kind == TReportChartKind::Pie) {
        c.Orthogonal = false;
        c.Perspective = 0;
        c.Elevation = 315;
        c.Rotation = 360;
    }
    c.Title = QStringList{in.Title, in.Period};
    c.LeftTitle = in.YMinAsHod ? QStringLiteral("Hodiny") : in.YText;
    c.BottomTitle = in.XaText;
    if (in.Xb >= 0) c.BottomTitle += QLatin1Char(' ') + in.XbText;
    if (in.Xc >= 0) c.BottomTitle += QLatin1Char(' ') + in.XcText;
    return c;
}

// The line's y value, counted as left out when its cell holds no number.
std::optional<double> yValue(const TReportChartInput& in, size_t line, TReportChart& c) {
    // Without a Y column nothing is counted as left out, and the chart has no points.
    if (in.Y < 0) return std::nullopt;
    std::optional<double> y = ChartCellNumber(cellAt(in, line, in.Y));
    if (!y) {
        ++c.NotNumber;
        return std::nullopt;
    }
    // 90 minutes become 1.5 hours.
    return in.YMinAsHod ? *y / 60 : *y;
}

void finish(TReportChart& c) {
    if (c.NotNumber > 0)
        c.Title << QStringLiteral("Vynecháno buněk, které nejsou číslo: %1").arg(c.NotNumber);
}

size_t firstDataLine(const TReportChartInput& in) { return in.HedLine < 0 ? 0 : static_cast<size_t>(in.HedLine) + 1; }

}  // namespace

const QStringList& ReportChartKindNames() {
    // The order has to match TReportChartKind, because ReportChartKindOf casts the index to the
    // enum.
    static const QStringList names{"Area", "Bar", "FastLin", "Line", "Pie", "Point"};
    return names;
}

TReportChartKind ReportChartKindOf(const QString& name) {
    const int i = ReportChartKindNames().indexOf(name);
    return i < 0 ? TReportChartKind::Bar : static_cast<TReportChartKind>(i);
}

std::optional<double> ChartCellNumber(const QString& cell) {
    QString t;
    t.reserve(cell.size());
    for (QChar ch : cell)
        if (!ch.isSpace()) t += ch;
    if (t.isEmpty()) return std::nullopt;
    const QChar dec = QLatin1Char(plat::DefaultFormatSettings().DecimalSeparator);
    if (dec != QLatin1Char('.')) t.replace(dec, QLatin1Char('.'));
    // Digits, one sign in front and one decimal point only: "1:30" or "12,5 %" are no numbers.
    int points = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch == QLatin1Char('.')) ++points;
        else if ((ch == QLatin1Char('-') || ch == QLatin1Char('+')) && i == 0) continue;
        else if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || points > 1 || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString HoursLabel(double hours) {
    // Rounded to whole minutes before the split, so 1.999 hours give "2:00" and not "1:60". The
    // sign is kept apart because -0.5 hours have 0 whole hours, which could not carry it: the
    // result is "-0:30".
    const long long minutes = std::llround(hours * 60);
    const long long m = minutes < 0 ? -minutes : minutes;
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QStringLiteral("-") : QString())
        .arg(m / 60)
        .arg(m % 60, 2, 10, QLatin1Char('0'));
}

TReportChart ReportChart2D(const TReportChartInput& in, TReportChartKind kind) {
    TReportChart c = frame(in, kind);
    c.Series.resize(1);
    TReportChartSeries& s = c.Series[0];
    s.Title = c.LeftTitle;
    for (size_t line = firstDataLine(in); line < in.Table.size(); ++line) {
        if (!isDataLine(in, line)) continue;
        const bool total = isTotal(cellAt(in, line, 1));
        // With SumOnly and SumSkip both set, no line is left.
        if (in.SumOnly && !total) continue;
        if (in.SumSkip && total) continue;
        if (in.XZTextOnly && in.Xa >= 0 && notText(cellAt(in, line, in.Xa))) continue;
        // Read after the line filters, so NotNumber counts only cells of lines that would
        // otherwise be drawn.
        const std::optional<double> y = yValue(in, line, c);
        if (!y || (in.YPlusOnly && !(*y > 0))) continue;
        const QString x = joined(in, line, in.Xa, in.Xb, in.Xc);
        const QString label = kind == TReportChartKind::Pie ? x : in.YMinAsHod ? HoursLabel(*y) : QString();
        // X is the number of points so far, which is also the position of the category added next.
        // The two lists have to grow together.
        s.Points.push_back({static_cast<double>(s.Points.size()), *y, label});
        c.Categories << x;
    }
    finish(c);
    return c;
}

TReportChart ReportChart3D(const TReportChartInput& in, TReportChartKind kind) {
    TReportChart c = frame(in, kind);
    c.BarLayoutSide = kind == TReportChartKind::Bar;
    // Map a text to its index in c.Categories and c.Series, which keep the order of first
    // appearance.
    QHash<QString, int> categories, series;
    for (size_t line = firstDataLine(in); line < in.Table.size(); ++line) {
        if (!isDataLine(in, line)) continue;
        const QString col1 = cellAt(in, line, 1);
        const bool total = isTotal(col1);
        if (in.SumOnly && !total) continue;
        // Unlike the 2D chart, this one also drops lines whose second cell starts with "-".
        if (col1.startsWith(QLatin1Char('-')) || (in.SumSkip && total)) continue;
        const QString x = joined(in, line, in.Xa, in.Xb, in.Xc);
        if (in.XZTextOnly && in.Xa >= 0 && notText(x)) continue;
        // A category stays on the axis even when its line draws no point.
        auto cat = categories.constFind(x);
        if (cat == categories.constEnd()) {
            cat = categories.insert(x, static_cast<int>(c.Categories.size()));
            c.Categories << x;
        }
        if (in.XZTextOnly && in.Za >= 0 && notText(cellAt(in, line, in.Za))) continue;
        const std::optional<double> y = yValue(in, line, c);
        if (!y || (in.YPlusOnly && !(*y > 0))) continue;
        // Without Z columns the text is empty for every line, so all points fall into one untitled
        // series.
        const QString z = joined(in, line, in.Za, in.Zb, in.Zc);
        auto ser = series.constFind(z);
        if (ser == series.constEnd()) {
            ser = series.insert(z, static_cast<int>(c.Series.size()));
            c.Series.push_back({z, {}});
        }
        // Lines with the same X and Z texts each add a point at the same position; their values
        // are not summed.
        c.Series[static_cast<size_t>(*ser)].Points.push_back(
            {static_cast<double>(*cat), *y, in.YMinAsHod ? HoursLabel(*y) : QString()});
    }
    finish(c);
    return c;
}
