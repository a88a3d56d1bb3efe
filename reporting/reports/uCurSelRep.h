#pragma once
// The current-selection preview ("Právě vybraná sestava") without its window: the rows the
// chosen Ident report would make from the day model as it is loaded now, laid out as the grid
// shows them, and the pairing mode the preview chooses for every Ident build, the report run's
// too. Main thread only.
#include "platform/AnsiCodec.h"
#include "reporting/reports/uIdentTabs.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

// What the preview window tells the Ident builds; the window sets it as it is shown or hidden
// and as its pairing choice is clicked. It is closed at start, with "Obsluha + ident" chosen.
struct TCurSelRepState {
    bool Visible = false;
    bool Concurrent = false;  // "souběhy 2 a více" checked
};
extern TCurSelRepState CurSelRepState;

// The parameters of an Ident build now: the filter's window and workplaces, the day being
// loaded, the report options, and concurrent pairing while the preview is shown with
// "souběhy 2 a více" checked (operator with product once it is closed).
TIdentTabParams IdentTabParamsNow();

// The caption of the report type as the report settings dialog shows it; "?????" for a value
// that names no type.
QString CurSelRepTitle(const AnsiString& reportType);

// The preview's content: the title above the grid, the grid's lines (line 0 the headers, then
// one per row; one empty line when there is no row) and the row count below it.
struct TCurSelGrid {
    QString Title;
    std::vector<QStringList> Lines;
    int RowCount = 0;
};
// The break table as built last; the break columns are those of the build's parameters.
TCurSelGrid IdentBreakGrid(const TIdentTabParams& p);
// The plan table as built last (by name or by activity runs).
TCurSelGrid IdentPlanGrid();

// The preview window as the builders and FillSelRep reach it; nothing is shown without one.
class ICurSelRepView {
public:
    virtual ~ICurSelRepView() = default;
    // Types without a preview table: only the title changes, the grid keeps what it showed.
    virtual void ShowTitle(const QString& title) { (void)title; }
    virtual void ShowGrid(const TCurSelGrid& grid) { (void)grid; }
};
void InstallCurSelRepView(ICurSelRepView* view);
ICurSelRepView& CurSelRepView();

// The builders' last step: while the preview is shown, every build refills it, also each
// pass of a report run.
void IdentBreakTabToPreview(const TIdentTabParams& p);
void IdentPlanTabToPreview();

// Fills the preview for the report type of the options: the Ident types build their table
// (type 9 by activity runs when parallel operators are looked for), the others set the title.
void FillSelRep();

// The grid's lines for a view: line 0 as the column headers, the others as rows.
class TCurSelRepModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetLines(std::vector<QStringList> lines);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<QStringList> lines_;
};
