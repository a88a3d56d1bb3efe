#pragma once
// The grid of a status window: a table model over the rows of uCoreStatusRows, its headings and
// the looks of its cells, shown by a read-only table view. The model holds the rows of the last
// refill only; the windows refill it whole.
#include "collector/engine/uCoreStatusRows.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

#include <initializer_list>
#include <vector>

class QTableView;

class TStatusGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using TLook = TStatusCellLook (*)(const TStatusRow& row, int col);
    TStatusGridModel(int columns, TLook look, QObject* parent);

    void SetHeadings(const QStringList& headings);
    // The rows replace the shown ones; with none the grid keeps one empty row.
    void SetRows(std::vector<TStatusRow> rows);
    // The text of a cell as shown.
    QString Text(int row, int col) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int columns_;
    TLook look_;
    QStringList headings_;
    std::vector<TStatusRow> rows_;
};

// A read-only view of the model: one line per row, no row headers, no editing; the columns get
// the widths given (the rest keep the default).
QTableView* StatusGridView(QWidget* parent, const char* name, TStatusGridModel* model,
                           std::initializer_list<int> widths = {});

// A status window of one grid (running activities, HTTP clients): the rows of Rows() in a grid
// that fills the window.
class TStatusGridWindow : public QWidget {
    Q_OBJECT
public:
    // Shows the window (centred on the main window when it was hidden) and brings it to the front.
    void ShowOnMain();
    // Refills the grid from the engine's tables.
    void UpdateRX();
    TStatusGridModel* Model() const { return model_; }

protected:
    // The window is centred on `mainWindow` whenever it is shown from hidden.
    TStatusGridWindow(QWidget* mainWindow, Qt::WindowFlags flags, int columns, const char* gridName,
                      std::initializer_list<int> widths);
    virtual std::vector<TStatusRow> Rows() const = 0;
    QTableView* grid() const { return grid_; }

private:
    QWidget* main_;
    TStatusGridModel* model_;
    QTableView* grid_;
};

// Widens the columns whose texts or headings do not fit; a column never narrows, so the grid does
// not jump about between refills.
void StatusGridFit(QTableView* view);

// Shows a status window: centred on the main window when it was hidden, then to the front.
void StatusWindowShowOn(QWidget* window, QWidget* mainWindow);
