/*
 * Draws the hour grid and the summary grid with one table view class, whose model says which of
 * the two it is. The delegate and both headers pass their cells to shared drawing routines that
 * count the fixed row and the name column as 0, so model indexes are moved by one on the way.
 * SetRows takes over the rows of a day, SetColumnWidths the widths of the hour grid, and
 * MainGridsLink ties the vertical scrolling of the two views together.
 */
#include "reporting/app/ufMainGrids.h"

#include "reporting/views/uHodFok.h"
#include "reporting/views/uMainGrids.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Grid row and column of a model index.
int gridRow(const QModelIndex& i) { return i.row() + 1; }
// The summary grid is drawn as column 0 throughout; in the hour grid 0 is the name column, so
// model column 7 becomes grid column 8.
int gridCol(const TMainGridModel* m, const QModelIndex& i) { return m->Summary() ? 0 : i.column() + 1; }

class TGridDelegate final : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TMainGridModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (model_->Summary())
            DrawSumGridCell(*p, 0, gridRow(index), option.rect);
        else
            DrawHodGridCell(*p, gridCol(model_, index), gridRow(index), option.rect);
    }

private:
    TMainGridModel* model_;
};

class TGridHeader final : public QHeaderView {
public:
    TGridHeader(Qt::Orientation o, bool summary, QWidget* parent) : QHeaderView(o, parent), summary_(summary) {}

protected:
    // The base class is not called, so the style draws nothing of its own. In the hour grid
    // horizontal section 0 is cell (1, 0) and vertical section 0 is cell (0, 1), column first.
    void paintSection(QPainter* p, const QRect& rect, int section) const override {
        if (summary_)
            DrawSumGridCell(*p, 0, 0, rect);
        else if (orientation() == Qt::Horizontal)
            DrawHodGridCell(*p, section + 1, 0, rect);
        else
            DrawHodGridCell(*p, 0, section + 1, rect);
    }

private:
    bool summary_;
};

}  // namespace

TMainGridView::TMainGridView(TMainGridModel* model, QWidget* parent) : QTableView(parent), model_(model) {
    const bool summary = model->Summary();
    setObjectName(summary ? "dwgSum" : "dwgHod");
    setHorizontalHeader(new TGridHeader(Qt::Horizontal, summary, this));
    setVerticalHeader(new TGridHeader(Qt::Vertical, summary, this));
    setModel(model);
    setItemDelegate(new TGridDelegate(model, this));
    setShowGrid(false);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(summary ? SingleSelection : NoSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    setFont(QFont("Arial", 8));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(HodRowHeightDef);
    horizontalHeader()->setDefaultSectionSize(summary ? SumColWidth : 65);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowers the smallest allowed section size, so that the style's own minimum does not hold up
    // low rows from SetRows.
    verticalHeader()->setMinimumSectionSize(1);
    if (summary) {
        verticalHeader()->hide();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // This bar serves both grids: the hour grid hides its own, which still exists and follows
        // through MainGridsLink.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // The corner of the fixed row and column is a cell of the grid too.
    corner_ = findChild<QAbstractButton*>();
    // QTableView has no public accessor for its corner button, so it is looked up as a child; if
    // none is found, the corner is left as it is.
    if (corner_) corner_->installEventFilter(this);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (model_->Summary())
            SumFokShow(gridRow(i));
        else
            HodFokShow(gridCol(model_, i), gridRow(i));
    });
    // Names are header sections, for which the view sends no doubleClicked, so the header's own
    // signal opens the detail with column 0.
    connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int s) {
        if (!model_->Summary()) HodFokShow(0, s + 1);
    });
}

bool TMainGridView::eventFilter(QObject* watched, QEvent* event) {
    // Only painting is taken over, and returning true keeps the button from drawing itself over
    // the cell; its other events go on as usual.
    if (watched == corner_ && event->type() == QEvent::Paint && !model_->Summary()) {
        auto* w = static_cast<QWidget*>(watched);
        QPainter p(w);
        DrawHodGridCell(p, 0, 0, w->rect());
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void TMainGridView::SetRows(const std::vector<int>& heights) {
    // The reset comes first, so that the header has its new sections before they are resized.
    model_->Reset();
    horizontalHeader()->setFixedHeight(heights.empty() ? HodRowHeightDef : heights[0]);
    // Entry 0 is the fixed row and entry i the model row i - 1: heights 20, 18, 30 give a header
    // of 20 and rows of 18 and 30.
    for (size_t i = 1; i < heights.size(); ++i) verticalHeader()->resizeSection(static_cast<int>(i - 1), heights[i]);
    if (model_->Summary()) setColumnWidth(0, SumColWidth);
    applyWidths();
    viewport()->update();
}

void TMainGridView::SetColumnWidths(const std::vector<int>& widths) {
    // Any length but 25 is ignored and the previous widths stay in force.
    if (model_->Summary() || widths.size() != 25) return;
    widths_ = widths;
    applyWidths();
    viewport()->update();
}

void TMainGridView::applyWidths() {
    if (widths_.size() != 25) return;
    verticalHeader()->setFixedWidth(widths_[0]);
    for (int c = 1; c < 25; ++c) {
        // The flag is set both ways, so a column hidden by a width of 0 comes back with the next
        // width above 0.
        setColumnHidden(c - 1, widths_[static_cast<size_t>(c)] == 0);
        if (widths_[static_cast<size_t>(c)] > 0) setColumnWidth(c - 1, widths_[static_cast<size_t>(c)]);
    }
}

// The two directions do not chase each other: setting a scroll bar to the value it already has
// emits no valueChanged.
void MainGridsLink(TMainGridView* hod, TMainGridView* sum) {
    QObject::connect(hod->verticalScrollBar(), &QScrollBar::valueChanged, sum->verticalScrollBar(), &QScrollBar::setValue);
    QObject::connect(sum->verticalScrollBar(), &QScrollBar::valueChanged, hod->verticalScrollBar(), &QScrollBar::setValue);
}
