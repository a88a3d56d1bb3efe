/*
 * Shows lists of 8-bit text rows in read-only Qt tables. A window's refill takes fresh rows from
 * its Rows(), hands them to the model under a full reset, and then widens the columns they
 * outgrew. The model keeps every row exactly as wide as its column count, and the cell accessors
 * rely on that. Colours come from an optional look function, asked anew for each colour request
 * with the whole row at hand.
 */
#include "collector/engine/uCoreStatusGrid.h"

#include "common/uAnsiCompat.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QColor kSkyBlue(166, 202, 240);
const QColor kSilver(192, 192, 192);

}  // namespace

TStatusGridModel::TStatusGridModel(int columns, TLook look, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), look_(look), rows_(1, TStatusRow(static_cast<size_t>(columns))) {}

void TStatusGridModel::SetHeadings(const QStringList& headings) {
    headings_ = headings;
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void TStatusGridModel::SetRows(std::vector<TStatusRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    if (rows_.empty()) rows_.emplace_back();
    // Short rows are padded with empty cells and long ones cut, so Text can index a cell after
    // checking the column against columns_ alone. The row added above for an empty list gets its
    // cells here too.
    for (TStatusRow& r : rows_) r.resize(static_cast<size_t>(columns_));
    endResetModel();
}

QString TStatusGridModel::Text(int row, int col) const {
    if (row < 0 || col < 0 || row >= rowCount() || col >= columns_) return {};
    return Wi(rows_[static_cast<size_t>(row)][static_cast<size_t>(col)]);
}

int TStatusGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TStatusGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant TStatusGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole: return Text(index.row(), index.column());
        case Qt::BackgroundRole:
        case Qt::ForegroundRole: {
            // Without a look function the view's own colours apply; with one, even plain cells get
            // explicit white and black.
            if (!look_) return {};
            const TStatusCellLook l = look_(rows_[static_cast<size_t>(index.row())], index.column());
            if (role == Qt::BackgroundRole) return QBrush(l.lit ? kSkyBlue : QColor(Qt::white));
            return QBrush(l.faded ? kSilver : QColor(Qt::black));
        }
        default: return {};
    }
}

QVariant TStatusGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    // A heading list shorter than the column count is allowed: the remaining sections read as
    // empty.
    return section >= 0 && section < headings_.size() ? headings_[section] : QString();
}

QTableView* StatusGridView(QWidget* parent, const char* name, TStatusGridModel* model, std::initializer_list<int> widths) {
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    v->setModel(model);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setFocusPolicy(Qt::NoFocus);
    v->setWordWrap(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->horizontalHeader()->setHighlightSections(false);
    v->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    int col = 0;
    // Widths go to the columns from the left, and only after setModel, because the header has no
    // sections to size before it.
    for (int w : widths) v->setColumnWidth(col++, w);
    return v;
}

void StatusGridFit(QTableView* view) {
    // A widened column keeps a little air after its longest text, so that it does not run into
    // the next column's line.
    constexpr int kAir = 4;
    const int columns = view->model()->columnCount();
    for (int c = 0; c < columns; ++c) {
        const int was = view->columnWidth(c);
        view->resizeColumnToContents(c);
        const int fit = view->columnWidth(c);
        // Fitting may also have narrowed the column, hence the restore. From 60, a text needing 80
        // gives 84; the next refill measures 80 against 84 and keeps 84, so the air is not added
        // again.
        view->setColumnWidth(c, fit > was ? fit + kAir : was);
    }
}

void StatusWindowShowOn(QWidget* window, QWidget* mainWindow) {
    if (!window->isVisible()) {
        if (mainWindow) window->move(mainWindow->frameGeometry().center() - window->rect().center());
        window->show();
    }
    window->raise();
    window->activateWindow();
}

// Rows() is pure virtual and cannot be called from here, so the grid shows one blank row until the
// first UpdateRX. The grid is built from model_, which therefore has to stay declared before
// grid_.
TStatusGridWindow::TStatusGridWindow(QWidget* mainWindow, Qt::WindowFlags flags, int columns, const char* gridName,
                                     std::initializer_list<int> widths)
    : QWidget(mainWindow, flags), main_(mainWindow), model_(new TStatusGridModel(columns, nullptr, this)),
      grid_(StatusGridView(this, gridName, model_, widths)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(grid_);
}

void TStatusGridWindow::ShowOnMain() { StatusWindowShowOn(this, main_); }

void TStatusGridWindow::UpdateRX() {
    model_->SetRows(Rows());
    StatusGridFit(grid_);
}
