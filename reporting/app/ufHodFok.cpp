/*
 * Builds and fills two windows about one hour of one workplace: a tool window with drawings,
 * texts, activities and notes, and a modal list of bar codes that belongs to it. The caller hands
 * a finished set of texts to Fill, which keeps the hour and the workplace in HodX and TvkY,
 * refreshes the widgets and then shows the window. The buttons work from these kept values, so the
 * bar code list and the minute detail follow the last Fill. Value labels are found by object name,
 * so the names given in the constructor and those in the table of Fill have to agree.
 */
#include "reporting/app/ufHodFok.h"

#include "common/uLanguage.h"
#include "platform/Clock.h"
#include "reporting/app/ufDetail.h"
#include "reporting/app/ufNamed.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uDrawRect.h"
#include "reporting/views/uTarvexIni.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfBarFok::TfBarFok(QWidget* parent) : QDialog(parent) {
    setObjectName("fBarFok");
    setWindowTitle(u("Hodinový detail - Čárové kódy"));
    auto* v = new QVBoxLayout(this);
    sgBar_ = named<QTableWidget>(this, "sgBar");
    sgBar_->verticalHeader()->hide();
    sgBar_->verticalHeader()->setDefaultSectionSize(18);
    sgBar_->horizontalHeader()->setDefaultSectionSize(90);
    sgBar_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The columns exist from the start, so that the widths restored at start-up outlive the fills.
    sgBar_->setColumnCount(static_cast<int>(BarFokRows(0, -1).front().size()));
    v->addWidget(sgBar_);
    Language->RewriteForm(this);
    resize(480, 260);
}

void TfBarFok::RestorePlacement(const TTarvexIniStart& start) {
    // A size of nothing (a file edited by hand) would leave a window that cannot be seen.
    const int w = start.BarFokWidth.value_or(0), h = start.BarFokHeight.value_or(0);
    // A missing, zero or negative stored size keeps the present one, for width and height
    // separately: a stored 600 by 0 right after the constructor gives 600 by 260.
    resize(w > 0 ? w : width(), h > 0 ? h : height());
    // The shorter of the grid and the stored list ends the loop, so a list of another length is
    // neither read past its end nor applied to columns that do not exist.
    for (int c = 0; c < sgBar_->columnCount() && c < static_cast<int>(start.BarFokColWidths.size()); ++c)
        if (const std::optional<int>& cw = start.BarFokColWidths[static_cast<size_t>(c)]; cw && *cw > 0)
            sgBar_->setColumnWidth(c, *cw);
}

void TfBarFok::SavePlacement(TMainFormState& state) const {
    state.BarFokWidth = width();
    state.BarFokHeight = height();
    // Cleared first, so that a state filled twice does not hold the widths twice; the order is
    // that of the grid columns, as RestorePlacement expects it.
    state.BarFokColWidths.clear();
    for (int c = 0; c < sgBar_->columnCount(); ++c) state.BarFokColWidths.push_back(sgBar_->columnWidth(c));
}

void TfBarFok::showEvent(QShowEvent* e) {
    // The rows are computed anew at every show event from the two public fields, so the caller has
    // to set _HodX and _PracY before exec.
    FillGrid(sgBar_, BarFokRows(_HodX, _PracY));
    QDialog::showEvent(e);
}

// Qt::Tool makes this a window of its own even with a parent; without the flag a child widget
// would be drawn inside the parent.
TfHodFok::TfHodFok(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("fHodFok");
    setWindowTitle(u("Hodinový detail - pracoviště"));
    auto* v = new QVBoxLayout(this);
    img1_ = named<QLabel>(this, "img1");
    // Fill makes its pixmaps as large as these labels, so the fixed sizes also decide the size of
    // both drawings.
    img1_->setFixedSize(644, 45);
    img2_ = named<QLabel>(this, "Img2");
    img2_->setFixedSize(644, 25);
    v->addWidget(img2_);
    v->addWidget(img1_);

    auto* g = new QGridLayout;
    v->addLayout(g);
    int row = 0;
    // Puts a caption and its value label side by side in the present row. It does not move on, so
    // two calls with col 0 and 2 share a row and the caller then steps with ++row.
    auto line = [&](const char* caption, const char* name, int col = 0) {
        auto* c = new QLabel(u(caption), this);
        g->addWidget(c, row, col);
        QLabel* l = ValueLabel(this, name);
        g->addWidget(l, row, col + 1);
        return l;
    };
    // Kept out of the layout and hidden: the label only carries a text from Fill, which btn1 reads
    // back by name and sends on with its signal.
    auto* hidden = ValueLabel(this, "lbl10");
    hidden->hide();
    auto* lbl2 = named<QLabel>(this, "lbl2", LngWi("NazevPracoviste", "Název pracovište") + " :");
    g->addWidget(lbl2, row, 0);
    g->addWidget(ValueLabel(this, "lbl11"), row++, 1);
    auto* lbl3 = named<QLabel>(this, "lbl3", LngWi("NazevSkupiny", "Název skupiny") + " :");
    g->addWidget(lbl3, row, 0);
    g->addWidget(ValueLabel(this, "edt12"), row++, 1);
    line("Datum a čas - Od :", "lbl10a");
    line("Délka vybraného období :", "lbl10c", 2);
    ++row;
    line("Datum a čas - Do :", "lbl10b");
    line("Délka sledování :", "lbl10d", 2);
    ++row;
    // One row with two figures and their units in columns 0 to 3; unlike line, it steps to the
    // next row itself.
    auto rate = [&](const char* value, const char* unit, const char* value2, const char* unit2) {
        g->addWidget(ValueLabel(this, value), row, 0, Qt::AlignRight);
        g->addWidget(named<QLabel>(this, unit), row, 1);
        g->addWidget(ValueLabel(this, value2), row, 2, Qt::AlignRight);
        g->addWidget(named<QLabel>(this, unit2), row++, 3);
    };
    g->addWidget(new QLabel(u("Počet za hodinu :"), this), row, 0, 1, 2);
    g->addWidget(new QLabel(u("Počet za odpracovaný čas :"), this), row++, 2, 1, 2);
    rate("lbl13a", "lbl19b", "lbl20a", "lbl20b");
    rate("lbl13c", "lbl19d", "lbl20c", "lbl20d");
    rate("lbl13e", "lbl19f", "lbl20e", "lbl20f");
    line("Počet odpracovaných minut :", "lbl14");
    line("Směna :", "lbl17", 2);
    ++row;
    line("Barevné upozornění :", "lbl15");
    ++row;
    line("Mez :", "lbl16");
    ++row;
    lbl12_ = named<QLabel>(this, "lbl12", u("Na pracovišti prováděny aktivity :"));
    g->addWidget(lbl12_, row++, 0, 1, 4);
    lb1_ = named<QListWidget>(this, "lb1");
    lb1_->setMaximumHeight(60);
    g->addWidget(lb1_, row++, 0, 1, 4);

    auto* notes = new QHBoxLayout;
    cbbNote_ = named<QComboBox>(this, "cbbNote");
    cbbNote_->setEditable(true);
    cbbNote_->setMinimumWidth(300);
    auto* btn4 = named<QPushButton>(this, "btn4", u("Odeslat poznámku na server"));
    lblNoteStt_ = named<QLabel>(this, "lblNoteStt");
    notes->addWidget(cbbNote_, 1);
    notes->addWidget(btn4);
    notes->addWidget(lblNoteStt_);
    v->addLayout(notes);
    sgNote_ = named<QTableWidget>(this, "sgNote");
    sgNote_->verticalHeader()->hide();
    sgNote_->verticalHeader()->setDefaultSectionSize(20);
    sgNote_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgNote_->setColumnCount(3);
    sgNote_->setMinimumHeight(110);
    v->addWidget(sgNote_);

    auto* buttons = new QHBoxLayout;
    auto* btn1 = named<QPushButton>(this, "btn1", u("Detail po minutách"));
    btn2_ = named<QPushButton>(this, "btn2", u("Čárové kódy"));
    auto* btn3 = named<QPushButton>(this, "btn3", u("Tisk"));
    buttons->addWidget(btn1);
    buttons->addWidget(btn2_);
    buttons->addStretch(1);
    buttons->addWidget(btn3);
    v->addLayout(buttons);

    barFok_ = new TfBarFok(this);
    // What NoteSend returns goes straight to the state label; the next edit of the note clears it
    // again.
    connect(btn4, &QPushButton::clicked, this, [this] { NoteState(NoteSend(cbbNote_->currentText())); });
    connect(cbbNote_, &QComboBox::editTextChanged, this, [this] { lblNoteStt_->clear(); });
    connect(sgNote_, &QTableWidget::currentCellChanged, this, [this](int r, int c) {
        // The tooltip shows the whole text of a note cut off by its column. A cell without an
        // item, or no current cell, gives null and leaves the old tooltip.
        if (QTableWidgetItem* i = sgNote_->item(r, c)) sgNote_->setToolTip(i->text());
    });
    connect(btn1, &QPushButton::clicked, this, [this] {
        emit MinuteDetailWanted(HodX, TvkY, findChild<QLabel*>("lbl11")->text(), findChild<QLabel*>("lbl10")->text());
    });
    connect(btn2_, &QPushButton::clicked, this, [this] {
        barFok_->_PracY = TvkY;
        barFok_->_HodX = HodX;
        barFok_->exec();
    });
    connect(btn3, &QPushButton::clicked, this, [this] { PrintWindow(this, PrnFitDetail); });
    Language->RewriteForm(this);
}

// The activity list and the note presets are cleared before they are filled, so a further call
// while the window is open replaces the previous hour.
void TfHodFok::Fill(const THodFokTexts& t) {
    HodX = t.HodX;
    TvkY = t.TvkY;
    FiNameS = t.FiNameS;
    btn2_->setVisible(t.BarCodes);
    QPixmap cell(img1_->size());
    {
        // The painter has a block of its own, because it must be finished before the pixmap is
        // handed to the label.
        QPainter p(&cell);
        // A new pixmap has undefined content, so the background comes before the cell.
        p.fillRect(cell.rect(), TColorToQColor(clBtnFace));
        DrawTvkHodCell(p, t.Col, t.Row, FtrHourOfs, cell.rect(), true);
    }
    img1_->setPixmap(cell);
    QPixmap scale(img2_->size());
    {
        QPainter p(&scale);
        DrawHodFokScale(p, scale.size(), t);
    }
    img2_->setPixmap(scale);
    const std::pair<const char*, const QString*> values[] = {
        {"lbl10", &t.lbl10},   {"lbl10a", &t.lbl10a}, {"lbl10b", &t.lbl10b}, {"lbl10c", &t.lbl10c},
        {"lbl10d", &t.lbl10d}, {"lbl11", &t.lbl11},   {"edt12", &t.edt12},   {"lbl13a", &t.lbl13a},
        {"lbl13c", &t.lbl13c}, {"lbl13e", &t.lbl13e}, {"lbl14", &t.lbl14},   {"lbl15", &t.lbl15},
        {"lbl16", &t.lbl16},   {"lbl17", &t.lbl17},   {"lbl20a", &t.lbl20a}, {"lbl20c", &t.lbl20c},
        {"lbl20e", &t.lbl20e}, {"lbl19b", &t.UnitHod}, {"lbl20b", &t.UnitHod}, {"lbl19d", &t.UnitMin},
        {"lbl20d", &t.UnitMin}, {"lbl19f", &t.UnitSec}, {"lbl20f", &t.UnitSec}};
    // An entry whose label is not found is passed over without a message, so a new one also needs
    // a label of that name in the constructor.
    for (const auto& [name, text] : values)
        if (auto* l = findChild<QLabel*>(name)) l->setText(*text);
    lb1_->clear();
    for (int i = 0; i < t.Activities.size(); ++i) {
        auto* item = new QListWidgetItem(t.Activities[i], lb1_);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        // The colour depends on the position in the list alone, not on the activity's text.
        item->setForeground(HodFokActColor(i));
    }
    lb1_->setVisible(!t.Activities.isEmpty());
    lbl12_->setVisible(!t.Activities.isEmpty());
    cbbNote_->clear();
    cbbNote_->addItems(t.NotePresets);
    // Adding items to an empty combo box selects the first one and puts it into the edit line;
    // emptying the line keeps a preset from being sent that the user did not choose.
    cbbNote_->setEditText(QString());
    lblNoteStt_->clear();
    sgNoteUpdate(false);
    // Placed before it is shown, so that the window does not appear elsewhere first and then jump.
    PlaceUnderPointer(this, QCursor::pos());
    show();
    raise();
}

// Fill asks for the rows without the stamp, the main window's NoteGridUpdate with it. The widths
// are set after the fill, so they hold whatever the fill does to the columns.
void TfHodFok::sgNoteUpdate(bool stamp) {
    FillGrid(sgNote_, NoteGridRows(stamp, Now()));
    sgNote_->setColumnWidth(0, 25);
    sgNote_->setColumnWidth(1, 196);
    sgNote_->setColumnWidth(2, 130);  // the whole time of storing
}

void TfHodFok::NoteState(const QString& text) { lblNoteStt_->setText(text); }
