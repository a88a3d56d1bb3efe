#pragma once
// The report charts without widgets: what the 2D and the 3D chart window draw from the report
// window's data table and choices. The 2D chart is one series, one point per taken line; the 3D
// chart one series per distinct Z text over the distinct X texts as categories.
#include "reporting/views/uReportWindow.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The chart type combo box's items, index 0 to 5.
enum class TReportChartKind { Area, Bar, FastLin, Line, Pie, Point };
const QStringList& ReportChartKindNames();
// "Bar" for a text that names no kind.
TReportChartKind ReportChartKindOf(const QString& name);

struct TReportChartPoint {
    double X = 0;   // the point's position: its number in 2D, its category in 3D
    double Y = 0;
    QString Label;  // "h:mm" for minutes shown as hours, the X text on a pie, else empty
};

struct TReportChartSeries {
    QString Title;  // the Z text in 3D
    std::vector<TReportChartPoint> Points;
};

struct TReportChart {
    TReportChartKind Kind = TReportChartKind::Bar;
    // The view: flat and orthogonal for every kind but the pie, which is seen from above.
    bool Orthogonal = true;
    int Perspective = 11, Elevation = 0, Rotation = 0;
    QStringList Title;       // the report's title, its period, and a note of left-out cells
    QString LeftTitle;       // the Y choice, or "Hodiny"
    QString BottomTitle;     // the X choices joined
    std::vector<TReportChartSeries> Series;
    QStringList Categories;  // bottom-axis labels at positions 0, 1, 2 ...
    int NotNumber = 0;       // Y cells left out because they hold no number
    bool BarLayoutSide = false;  // 3D bars stand side by side at half width
};

// A table cell as a real number: the locale's decimal separator or a dot, blanks between digit
// groups ignored; nothing for an empty cell or a text that is no finite number.
std::optional<double> ChartCellNumber(const QString& cell);
// Hours as "h:mm" (2.5 gives "2:30").
QString HoursLabel(double hours);

TReportChart ReportChart2D(const TReportChartInput& in, TReportChartKind kind);
TReportChart ReportChart3D(const TReportChartInput& in, TReportChartKind kind);
inline TReportChart ReportChart(bool threeD, const TReportChartInput& in, TReportChartKind kind) {
    return threeD ? ReportChart3D(in, kind) : ReportChart2D(in, kind);
}
