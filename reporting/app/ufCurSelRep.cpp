/*
 * Shows the rows of a report in a grid with a title, a row count and a choice of two pairing
 * modes. The window gathers no data: its button, the pairing choice and the first paint call
 * FillSelRep, and the result comes in through ShowTitle and ShowGrid. CurSelRepState is shared
 * with the filling code; the window writes its Concurrent and Visible fields and resets it on
 * destruction.
 */
#include "reporting/app/ufCurSelRep.h"

#include "common/uLanguage.h"
#include "reporting/app/ufNamed.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Widths for the first five columns while the grid has no such column yet; columns beyond them
// start at the header's default size.
const int kStartWidths[] = {64, 100, 64, 64, 64};

}  // namespace

TfCurSelRep::TfCurSelRep(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fCurSelRep");
    setWindowTitle(u("Právě vybraná sestava"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* pnl1 = named<QFrame>(this, "pnl1");
    pnl1->setFixedHeight(25);
    auto* top = new QHBoxLayout(pnl1);
    top->setContentsMargins(6, 0, 2, 0);
    title_ = named<QLabel>(pnl1, "pnl1Caption");
    top->addWidget(title_, 1);
    auto* btn1 = named<QPushButton>(pnl1, "btn1", u("Aktualizovat"));
    top->addWidget(btn1);
    v->addWidget(pnl1);

    SG1_ = named<QTableView>(this, "SG1");
    // Owned by the grid as its QObject parent and deleted with it.
    model_ = new TCurSelRepModel(SG1_);
    SG1_->setModel(model_);
    SG1_->verticalHeader()->hide();
    SG1_->verticalHeader()->setDefaultSectionSize(18);
    SG1_->horizontalHeader()->setDefaultSectionSize(64);
    SG1_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SG1_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    SG1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG1_->setShowGrid(true);
    v->addWidget(SG1_, 1);

    auto* pnl2 = named<QFrame>(this, "pnl2");
    auto* bottom = new QHBoxLayout(pnl2);
    bottom->setContentsMargins(6, 2, 6, 2);
    lbl1_ = named<QLabel>(pnl2, "lbl1");
    bottom->addWidget(lbl1_);
    bottom->addStretch(1);
    auto* rb1 = named<QRadioButton>(pnl2, "rb1", u("Obsluha + ident"));
    rb2_ = named<QRadioButton>(pnl2, "rb2", u("souběhy 2 a více"));
    rb1->setChecked(true);
    bottom->addWidget(rb1);
    bottom->addWidget(rb2_);
    v->addWidget(pnl2);

    connect(btn1, &QPushButton::clicked, this, [] { FillSelRep(); });
    // clicked comes from the user's choice, whereas toggled would fire for both buttons at each
    // change and fill the grid twice.
    connect(rb1, &QRadioButton::clicked, this, [this] { pairingChosen(); });
    connect(rb2_, &QRadioButton::clicked, this, [this] { pairingChosen(); });
    // Matches rb1, which is checked at the start.
    CurSelRepState.Concurrent = false;
    Language->RewriteForm(this);
    resize(640, 320);
}

TfCurSelRep::~TfCurSelRep() { CurSelRepState = {}; }

QString TfCurSelRep::Title() const { return title_->text(); }

void TfCurSelRep::ShowTitle(const QString& title) { title_->setText(title); }

void TfCurSelRep::ShowGrid(const TCurSelGrid& grid) {
    // Columns keep the widths they were given, by the start or by the user, as their number
    // changes with the table shown.
    QHeaderView* head = SG1_->horizontalHeader();
    std::vector<int> widths(std::begin(kStartWidths), std::end(kStartWidths));
    const auto columns = [this] { return static_cast<size_t>(model_->columnCount()); };
    // The larger of the two sizes is taken, so the list never shrinks and every column index below
    // is valid.
    widths.resize(std::max(widths.size(), columns()), head->defaultSectionSize());
    // Read before SetLines, since a change in the number of columns can reset the header's
    // sections.
    for (size_t c = 0; c < columns(); ++c) widths[c] = head->sectionSize(static_cast<int>(c));
    model_->SetLines(grid.Lines);
    // Counted again for the new table. Going from five columns to seven, columns 0 to 4 keep their
    // widths and columns 5 and 6 get the default of 64.
    widths.resize(std::max(widths.size(), columns()), head->defaultSectionSize());
    for (size_t c = 0; c < columns(); ++c) head->resizeSection(static_cast<int>(c), widths[c]);
    ShowTitle(grid.Title);
    lbl1_->setText(QString::number(grid.RowCount));
}

void TfCurSelRep::showEvent(QShowEvent* e) {
    CurSelRepState.Visible = true;
    QWidget::showEvent(e);
}

void TfCurSelRep::hideEvent(QHideEvent* e) {
    CurSelRepState.Visible = false;
    QWidget::hideEvent(e);
}

void TfCurSelRep::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (painted_) return;
    // Set before the fill is scheduled, so further paints don't schedule another. The timer has
    // the window as its context and is dropped if the window goes first.
    painted_ = true;
    // Filled from the event loop once this paint is done, so the window is seen at once and a
    // long build never runs inside a paint.
    QTimer::singleShot(0, this, [] { FillSelRep(); });
}

void TfCurSelRep::pairingChosen() {
    // The two radio buttons share a parent and exclude each other, so rb2_ alone tells the mode.
    // It is stored before FillSelRep, which runs under the new choice.
    CurSelRepState.Concurrent = rb2_->isChecked();
    FillSelRep();
}
