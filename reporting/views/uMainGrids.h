#pragma once
// The main window's two grids without widgets: the hour grid dwgHod (column 0 the workplace
// names, columns 1..24 the hours from SelHourOfset, row 0 the hour headers, one row per shown
// workplace) and the summary grid dwgSum (one cell per workplace for the period). Their rows,
// the texts of their fixed cells and bands, the drawing of every cell on a QPainter (the
// workplace cells through the cell routines of uDrawRect), and the table models the windows
// show. The grids hold no data of their own: each paint reads the day model.
#include <QAbstractTableModel>
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

constexpr int HodRowHeightDef = 44;  // the hour cells; a band of 12 pixels per note or activity line below
constexpr int HodBandHeight = 12;
constexpr int SumColWidth = 120;

// Row count (at least 2) and the height of every row of both grids (dwgHodSumSetGrid).
std::vector<int> MainGridRowHeights();

// The aTvk_Eval index of grid row r (from 1), -1 when the row shows none.
int MainGridEvalIndex(int row);
// The hour slot of hour column c (1..24).
inline int MainGridHourOf(int col, int hourOffset) { return col + hourOffset - 1; }

// The header of hour column c: the hour text " h:00 ", and the date of the day before or after
// for a slot outside the selected day (grey then); a black corner mark where a shift starts.
struct THourHeader {
    QString Hour;
    QString Date;
    bool ShiftStart = false;
};
THourHeader HourHeaderOf(int col);

// The name cell of a row: the name, the on-line line under it (its colour, or none), the
// momentary rate text and the external product lines with their state colour.
struct TNameCell {
    QString Name;
    bool Line = false;
    QColor LineColor;
    QString Rate;
    QStringList ExtLines;  // "V:..", "N:..", "M:..", "Š:.." when the external columns are shown
    QColor ExtColor;
};
TNameCell NameCellOf(int row);

// The band under a taller row in hour column c: the last note (with "|+n" for more) and the
// activity names met in the hour.
struct THodBand {
    QString Note;
    QString NoteCount;
    QString Activities;
};
THodBand HodBandOf(int row, int col);

// Paints one cell of each grid; rect is the cell's rectangle.
void DrawHodGridCell(QPainter& p, int col, int row, QRect rect);
void DrawSumGridCell(QPainter& p, int col, int row, QRect rect);

// What one hour cell of a workplace holds: its count and worked minutes (-1 when the hour has
// no record of the workplace).
struct THodValues {
    double Count = -1;
    int WorkedMinutes = -1;
};
THodValues HodValuesOf(int row, int col);

// The table models of the grids over the day model: the scrolling part only, so that the fixed
// row (hour headers, "Celkem") and the fixed name column are the views' headers. Model row i is
// grid row i + 1; hour-model column j is grid column j + 1, the summary model's one column is
// grid column 0. Reset() after each load or selection; the roles give the values the cells draw.
class TMainGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { CountRole = Qt::UserRole + 1, WorkedMinutesRole, EvalIndexRole };
    explicit TMainGridModel(bool summary, QObject* parent = nullptr);
    bool Summary() const { return summary_; }
    void Reset();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool summary_;
};
