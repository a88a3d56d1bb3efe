/*
 * Draws the activity view and its detail windows from data prepared by the reporting/views code.
 * The two grids hold no values: TActDelegate hands row and column to free drawing functions, and
 * Refresh rebuilds the row count and column widths from shared state. A double click calls a free
 * function of the views side, and finished texts come in through the IActivityWindows methods,
 * which pass them to a Fill. The texts reach the labels by object name, so the names given in the
 * constructors and those listed in Fill and ShowRun must agree.
 */
#include "reporting/app/ufActivityMon.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "reporting/app/ufDetail.h"
#include "reporting/app/ufMinFok.h"
#include "reporting/app/ufNamed.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uAct_OdDoFok.h"
#include "reporting/views/uDrawRect.h"
#include "reporting/views/uHodFok.h"
#include "reporting/views/uMainGrids.h"
#include "reporting/views/uTarvexIni.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Paints a cell without asking the model for data; summary_ picks the drawing function, so one
// class serves both grids.
class TActDelegate : public QStyledItemDelegate {
public:
    TActDelegate(bool summary, QObject* parent) : QStyledItemDelegate(parent), summary_(summary) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        // The view paints its cells with one painter, so the clip and font set here are undone by
        // restore before the next cell is drawn.
        p->save();
        p->setClipRect(o.rect);
        p->setFont(QFont("Arial", 8));
        if (summary_)
            DrawActSumGridCell(*p, i.column(), i.row(), o.rect);
        else
            DrawActHodGridCell(*p, i.column(), i.row(), o.rect);
        p->restore();
    }

private:
    bool summary_;
};

// Both grids are made here so that their row height stays the same, which keeps an activity's hour
// row level with its summary row. The model's Summary() flag decides the painter and the starting
// column width, 120 for the summary and 65 for the hours.
QTableView* grid(QWidget* parent, const char* name, TActGridModel* model) {
    auto* g = named<QTableView>(parent, name);
    g->setModel(model);
    // A view does not own its delegate, so the grid is given as parent and deletes it.
    g->setItemDelegate(new TActDelegate(model->Summary(), g));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(HodRowHeightDef);
    g->horizontalHeader()->setDefaultSectionSize(model->Summary() ? 120 : 65);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    g->setShowGrid(true);
    g->setStyleSheet("QTableView { background: white; }");
    return g;
}

void addButtons(QWidget* w, QHBoxLayout* row, std::initializer_list<std::pair<const char*, const char*>> buttons) {
    for (const auto& [name, caption] : buttons) row->addWidget(named<QPushButton>(w, name, u(caption)));
}

QLabel* image(QWidget* w, const char* name, int width, int height) {
    auto* l = named<QLabel>(w, name);
    l->setFixedSize(width, height);
    return l;
}

}  // namespace

// One head row plus one row per entry of aAct_RowNdx, but at least two: no entries give max(2, 1)
// = 2, one gives 2 and five give 6. The count is read from the shared vector, so the views must be
// told through Reset when that changes.
int TActGridModel::rowCount(const QModelIndex&) const { return std::max(2, static_cast<int>(aAct_RowNdx.size()) + 1); }

// ---- Period detail ----

TfActOdDoFok::TfActOdDoFok(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("fActOdDoFok");
    setWindowTitle(u("Detail - \"OD začátku DO konce\" - Hodnocení aktivity"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    addButtons(this, top, {{"btn1", "Graf po hodinách"}, {"btn3", "Tisk"}});
    v->addLayout(top);
    img2_ = image(this, "Img2", 620, 25);
    img1_ = image(this, "img1", 620, 45);
    v->addWidget(img2_);
    v->addWidget(img1_);
    // Times and the activity on the left, the evaluation on the right.
    auto* columns = new QHBoxLayout;
    v->addLayout(columns);
    auto* g = new QGridLayout;
    auto* g2 = new QGridLayout;
    columns->addLayout(g);
    columns->addLayout(g2);
    AddLines(this, g,
             {{"Datum a čas - Od :", "lbl10a"},
              {"Datum a čas - Do :", "lbl10b"},
              {"První záznam :", "lbl10g"},
              {"Poslední záznam :", "lbl10h"},
              {"Délka vybraného období :", "lbl10c"},
              {"Celková délka sledování :", "lbl10d"},
              {"Celková délka neůspěšných pokusů o sledování :", "lbl10e"},
              {"Čas vytvoření detailu", "lbl10f"},
              {"Název aktivity :", "lbl11"},
              {"Pracoviště :", "lbl4"},
              {"Název skupiny :", "edt12"}});
    // The left column has 11 lines and the right one 14. An empty row that takes the spare height
    // keeps the left lines packed at the top instead of spread out.
    g->setRowStretch(g->rowCount(), 1);
    AddLines(this, g2,
             {{"Celkový počet :", "lbl13b"},
              {"Průměrný počet za celý čas - ks/hod :", "lbl13c"},
              {"Průměrný počet za celý čas - ks/min :", "lbl13d"},
              {"Průměrný počet za čistý čas práce - ks/hod :", "lbl13f"},
              {"Průměrný počet za čistý čas práce - ks/min :", "lbl13g"},
              {"Skutečný odpracovaný čas :", "lbl14b"},
              {"Průměrně odpracováno minut za hodinu :", "lbl14c"},
              {"Odpracovaný čas / Délka sledování :", "lbl14d"},
              {"Skutečnost / cíl :", "lbl15"},
              {"Sledovaná veličina :", "lbl16"},
              {"Cílová (100%) hodnota :", "lbl17"},
              {"Překročení maximální délky :", "lbl18c"},
              {"Počet alarmů :", "lbl18a"},
              {"Poslední alarm :", "lbl18b"}});
    // The button is looked up by the name given in addButtons. The signal carries the texts kept
    // in Shown, so it reports the run last filled by ShowRun.
    connect(findChild<QPushButton*>("btn1"), &QPushButton::clicked, this, [this] {
        emit ChartWanted(Shown.ActNdx, Shown.lbl11, Shown.lbl10a, Shown.lbl10b);
    });
    connect(findChild<QPushButton*>("btn3"), &QPushButton::clicked, this, [this] { PrintWindow(this, PrnFitDetail); });
    Language->RewriteForm(this);
}

// Fills and shows the window for one run. The texts go first into the local t; when ActOdDoFill
// returns false nothing has been touched, so the window keeps its last run and is neither shown
// nor raised.
void TfActOdDoFok::ShowRun(int ftrNdx) {
    TActOdDoTexts t;
    if (!ActOdDoFill(ftrNdx, t)) return;
    Shown = t;
    img2_->setPixmap(Drawn(img2_->size(), [&](QPainter& p) { DrawPercentRuler(p, img2_->size()); }));
    img1_->setPixmap(Drawn(img1_->size(), [&](QPainter& p) {
        // The background is painted first, so the parts the bar leaves open have the button face
        // colour.
        p.fillRect(QRect(QPoint(0, 0), img1_->size()), TColorToQColor(clBtnFace));
        DrawActOdDoBar(p, 0, 0, QRect(QPoint(0, 0), img1_->size()), 36);
    }));
    SetTexts(this, {{"lbl10a", &t.lbl10a}, {"lbl10b", &t.lbl10b}, {"lbl10g", &t.lbl10g}, {"lbl10h", &t.lbl10h},
                    {"lbl10c", &t.lbl10c}, {"lbl10d", &t.lbl10d}, {"lbl10e", &t.lbl10e}, {"lbl10f", &t.lbl10f},
                    {"lbl11", &t.lbl11},   {"lbl4", &t.lbl4},     {"lbl13b", &t.lbl13b}, {"lbl13c", &t.lbl13c},
                    {"lbl13d", &t.lbl13d}, {"lbl13f", &t.lbl13f}, {"lbl13g", &t.lbl13g}, {"lbl14b", &t.lbl14b},
                    {"lbl14c", &t.lbl14c}, {"lbl14d", &t.lbl14d}, {"lbl15", &t.lbl15},   {"lbl16", &t.lbl16},
                    {"lbl17", &t.lbl17},   {"lbl18c", &t.lbl18c}, {"lbl18a", &t.lbl18a}, {"lbl18b", &t.lbl18b}});
    if (t.Groups) SetTexts(this, {{"edt12", &t.edt12}});
    show();
    raise();
}

// ---- Hour detail ----

TfActHodFok::TfActHodFok(TfMinFok& minFok, QWidget* parent) : QWidget(parent, Qt::Tool), minFok_(minFok) {
    setObjectName("fActHodFok");
    setWindowTitle(u("Hodinový detail - aktivity"));
    auto* v = new QVBoxLayout(this);
    img2_ = image(this, "Img2", 644, 25);
    img1_ = image(this, "img1", 644, 45);
    v->addWidget(img2_);
    v->addWidget(img1_);
    auto* g = new QGridLayout;
    v->addLayout(g);
    AddLines(this, g,
             {{"Datum a čas - Od :", "lbl10a"},
              {"Datum a čas - Do :", "lbl10b"},
              {"Délka vybraného období (min) :", "lbl10c"},
              {"Délka sledování (min) :", "lbl10d"},
              {"Název aktivity :", "lbl11"},
              {"Název skupiny :", "edt12"}});
    // SetTexts in Fill writes this label too, so it has to exist, but it is hidden and put in no
    // layout. The minute detail takes the same text from Shown.
    ValueLabel(this, "lbl10x")->hide();
    // The label opens a new row at rowCount(), which then grows by one, so the combo box beside it
    // goes to rowCount() - 1. With rows 0 to 5 in use, both land in row 6.
    g->addWidget(new QLabel(u("Výběr podle pracoviště :"), this), g->rowCount(), 0);
    cbb1_ = named<QComboBox>(this, "cbb1");
    g->addWidget(cbb1_, g->rowCount() - 1, 1);
    g->addWidget(new QLabel(u("Aktivita prováděna na pracovištích :"), this), g->rowCount(), 0);
    lb1_ = named<QListWidget>(this, "lb1");
    lb1_->setMaximumHeight(70);
    g->addWidget(lb1_, g->rowCount() - 1, 1);
    AddLines(this, g,
             {{"Počet za celkový čas :", "lbl13a"},
              {"ks/min. :", "lbl13c"},
              {"Počet za čistý čas práce - ks/hod. :", "lbl20a"},
              {"Počet za čistý čas práce - ks/min. :", "lbl20c"},
              {"Počet odpracovaných minut :", "lbl14"},
              {"Nastavení berevného upozornění :", "lbl15"},
              {"Limit pro barevné upozornění :", "lbl16"},
              {"Hodina přísluší ke směně :", "lbl17"}});
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addButtons(this, buttons, {{"btn1", "Detail po minutách"}, {"btn3", "Tisk"}, {"btn2", "Od - Do"}});
    v->addLayout(buttons);
    findChild<QPushButton*>("btn2")->hide();
    connect(cbb1_, &QComboBox::currentIndexChanged, this, [this] { cbb1Change(); });
    // Opens the minute detail for the hour on show. Index 0, the total, and -1, no selection, both
    // ask for all workplaces together; other entries send the workplace's name. In is set before
    // exec so that the dialog opens on this hour.
    connect(findChild<QPushButton*>("btn1"), &QPushButton::clicked, this, [this] {
        const AnsiString who = cbb1_->currentIndex() <= 0 ? AnsiString("<+>") : An(cbb1_->currentText());
        minFok_.In = TMinFokIn{Shown.ActNdx, who, Shown.lbl11, Shown.lbl10x, Shown.TvkY, Shown.HodX};
        minFok_.exec();
    });
    connect(findChild<QPushButton*>("btn3"), &QPushButton::clicked, this, [this] { PrintWindow(this, PrnFitDetail); });
    Language->RewriteForm(this);
}

void TfActHodFok::Fill(const TActHodFokTexts& t) {
    Shown = t;
    img2_->setPixmap(Drawn(img2_->size(), [&](QPainter& p) { DrawActHodFokScale(p, img2_->size(), t); }));
    SetTexts(this, {{"lbl10a", &t.lbl10a}, {"lbl10b", &t.lbl10b}, {"lbl10c", &t.lbl10c}, {"lbl10x", &t.lbl10x},
                    {"lbl11", &t.lbl11},   {"edt12", &t.edt12}});
    lb1_->clear();
    for (int i = 0; i < t.Workplaces.size(); ++i) {
        auto* item = new QListWidgetItem(t.Workplaces[i], lb1_);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        item->setForeground(HodFokActColor(i));  // the list's colours repeat every four
    }
    lb1_->setVisible(!t.Workplaces.isEmpty());
    // Clearing and refilling the combo box would call cbb1Change for passing states, such as an
    // empty list. The signals are held back, and the one call below draws the final state.
    cbb1_->blockSignals(true);
    cbb1_->clear();
    // The total takes index 0, which moves Workplaces[i] to index i + 1; cbb1Change and the minute
    // detail button count on that.
    cbb1_->addItem(LngWi("Celkem", "Celkem"));
    cbb1_->addItems(t.Workplaces);
    cbb1_->setCurrentIndex(0);
    cbb1_->blockSignals(false);
    cbb1Change();
}

// Shows the hour for the chosen workplace or for all together. CapEvalSet gets the combo box
// index, not the name; if it returns false the captions stay as they were, yet the bar is still
// redrawn for a valid index.
void TfActHodFok::cbb1Change() {
    TActEvalCaptions c;
    if (CapEvalSet(cbb1_->currentIndex(), c))
        SetTexts(this, {{"lbl10d", &c.lbl10d}, {"lbl13a", &c.lbl13a}, {"lbl14", &c.lbl14}, {"lbl20a", &c.lbl20a},
                        {"lbl13c", &c.lbl13c}, {"lbl20c", &c.lbl20c}, {"lbl17", &c.lbl17}, {"lbl15", &c.lbl15},
                        {"lbl16", &c.lbl16}});
    if (cbb1_->currentIndex() < 0) return;
    const std::string who = cbb1_->currentIndex() == 0 ? std::string("<+>") : An(cbb1_->currentText());
    img1_->setPixmap(Drawn(img1_->size(), [&](QPainter& p) {
        p.fillRect(QRect(QPoint(0, 0), img1_->size()), TColorToQColor(clBtnFace));
        p.setFont(QFont("Arial", 8));
        DrawActHodCell(p, Shown.Col, Shown.Row, FtrHourOfs, QRect(QPoint(0, 0), img1_->size()), true, who);
    }));
}

// ---- Properties ----

TfActPracFok::TfActPracFok(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("fActPracFok");
    setWindowTitle(u("Nastavení vlastností aktivity"));
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    v->addLayout(g);
    AddLines(this, g, {{"Název aktivity :", "lbl11"}, {"Název skupiny :", "edt12"}, {"Typ aktivity :", "lbl20"}});
    pgc1_ = named<QStackedWidget>(this, "pgc1");
    auto* ts2 = named<QWidget>(pgc1_, "ts2");
    auto* g2 = new QGridLayout(ts2);
    g2->addWidget(new QLabel(u("Aktivita má vybráno společné nastavení pro celý provoz"), ts2), 0, 0, 1, 2);
    AddLines(ts2, g2, {{"Upozornění barvou řádky aktivity :", "lbl38"}});
    auto* ts1 = named<QWidget>(pgc1_, "ts1");
    auto* g1 = new QGridLayout(ts1);
    g1->addWidget(new QLabel(u("Aktivita má vybráno a nastaveno vlastní nastavení"), ts1), 0, 0, 1, 2);
    AddLines(ts1, g1,
             {{"Sledovaná veličina :", "lbl10"},
              {"Cílová (100%) hodnota za provedení aktivity :", "lbl16x"},
              {"Maximální délka aktivity (hod:min) :", "lbl4x"},
              {"Upozornění barvou grafu v detailu :", "lbl14"},
              {"Kontrola času zakládání aktivní :", "lbl43"},
              {"Čas určený pro zakládání (min.) :", "lbl17"},
              {"Upozornit pokud je čas větší než :", "lbl4"}});
    auto* chyba = named<QWidget>(pgc1_, "Chyba");
    new QLabel(u("Nastavení neidentifikováno"), chyba);
    // The order of adding fixes the page number that t.Page selects in Fill: 0 for the setting
    // shared by the whole plant, 1 for the activity's own, 2 for a setting that was not
    // identified.
    pgc1_->addWidget(ts2);
    pgc1_->addWidget(ts1);
    pgc1_->addWidget(chyba);
    v->addWidget(pgc1_);
    pnl4_ = named<QWidget>(this, "pnl4");
    auto* g4 = new QGridLayout(pnl4_);
    AddLines(pnl4_, g4,
             {{"Jestli je sledování rychlosti práce aktivní :", "lbl24"},
              {"Požadovaná (minimální) rychlost (ks/min) :", "lbl26"},
              {"Délka úseku - maximální :", "lbl29"},
              {"Délka úseku - skutečná (aktuální) :", "lbl45x"}});
    v->addWidget(pnl4_);
    auto* btn3 = named<QPushButton>(this, "btn3", u("Tisk"));
    v->addWidget(btn3, 0, Qt::AlignRight);
    connect(btn3, &QPushButton::clicked, this, [this] { PrintWindow(this, PrnFitDetail); });
    Language->RewriteForm(this);
}

void TfActPracFok::Fill(const TActPracFokTexts& t) {
    // The labels of both setting pages and of the speed panel are written whichever of them will
    // be visible.
    SetTexts(this, {{"lbl11", &t.lbl11},   {"edt12", &t.edt12}, {"lbl20", &t.lbl20}, {"lbl38", &t.lbl38},
                    {"lbl10", &t.lbl10},   {"lbl16x", &t.lbl16x}, {"lbl4x", &t.lbl4x}, {"lbl14", &t.lbl14},
                    {"lbl43", &t.lbl43},   {"lbl17", &t.lbl17}, {"lbl4", &t.lbl4},   {"lbl24", &t.lbl24},
                    {"lbl26", &t.lbl26},   {"lbl29", &t.lbl29}, {"lbl45x", &t.lbl45x}});
    // The stacked pages run ts2, ts1, Chyba.
    pgc1_->setCurrentIndex(t.Page);
    // Hiding the panel changes the height the window needs, so adjustSize follows, and
    // PlaceUnderPointer then gets the window in its final size.
    pnl4_->setVisible(t.SpeedPanel);
    adjustSize();
    PlaceUnderPointer(this, QCursor::pos());
    show();
    raise();
}

// ---- Summary detail ----

TfActSumFok::TfActSumFok(TfActOdDoFok& odDo, QWidget* parent) : QWidget(parent, Qt::Tool), odDo_(odDo) {
    setObjectName("fActSumFok");
    setWindowTitle(u("Souhrnný detail - Hodnocení aktivity"));
    auto* v = new QVBoxLayout(this);
    img2_ = image(this, "Img2", 664, 25);
    img1_ = image(this, "img1", 664, 45);
    v->addWidget(img2_);
    v->addWidget(img1_);
    auto* g = new QGridLayout;
    v->addLayout(g);
    AddLines(this, g,
             {{"Datum a čas - vybráno od :", "lbl10a"},
              {"Datum a čas - vybráno do :", "lbl10b"},
              {"První záznam :", "lbl10g"},
              {"Poslední záznam :", "lbl10h"},
              {"Délka vybraného období (hod:min) :", "lbl10c"},
              {"Celková délka sledování (hod:min) :", "lbl10d"},
              {"Celková délka neůspěšných pokusů o sledování (min) :", "lbl10e"},
              {"Čas vytvoření souhrnného detailu", "lbl10f"},
              {"Název aktivity :", "lbl11"},
              {"Název skupiny :", "edt12"}});
    g->addWidget(new QLabel(u("Vybrat konkrétní aktivitu Od Do"), this), g->rowCount(), 0);
    cbb1_ = named<QComboBox>(this, "cbb1");
    g->addWidget(cbb1_, g->rowCount() - 1, 1);
    g->addWidget(new QLabel(u("Aktivita prováděna na pracovištích :"), this), g->rowCount(), 0);
    lb1x_ = named<QListWidget>(this, "lb1x");
    lb1x_->setMaximumHeight(60);
    g->addWidget(lb1x_, g->rowCount() - 1, 1);
    AddLines(this, g,
             {{"Celkový počet za celé vybrané období :", "lbl13b"},
              {"Průměrný počet za celý čas sledování - ks/hod. :", "lbl13c"},
              {"Průměrný počet za celý čas sledování - ks/min. :", "lbl13d"},
              {"Průměrný počet za čistý čas práce - ks/hod. :", "lbl13f"},
              {"Průměrný počet za čistý čas práce - ks/min. :", "lbl13g"},
              {"Skutečný odpracovaný čas (hod:min) :", "lbl14b"},
              {"Průměrně odpracováno minut za hodinu", "lbl14c"},
              {"Odpracovaný čas / Délka sledování :", "lbl14d"}},
             0);
    auto* setup = new QGridLayout;
    v->addLayout(setup);
    // Each row has a named caption as well as a named value, because Fill shows or hides all six
    // labels together according to t.SetUp.
    const char* names[3][2] = {{"lbl8", "lbl14h"}, {"lbl15", "lbl14i"}, {"lbl16", "lbl14j"}};
    const char* captions[3] = {"Celkový čas zakládání produktu :",
                               "Vybrané období - odpracovaný čas (operátorský čas) :",
                               "Využití operátorského času pro zakládání produktu"};
    for (int r = 0; r < 3; ++r) {
        setup->addWidget(named<QLabel>(this, names[r][0], u(captions[r])), r, 0);
        setup->addWidget(ValueLabel(this, names[r][1]), r, 1);
    }
    auto* g2 = new QGridLayout;
    v->addLayout(g2);
    AddLines(this, g2, {{"Vybraná směna :", "lbl17"}, {"Počet alarmů (pulsy / minuty) :", "lbl18a"}, {"Poslední alarm :", "lbl18b"}});
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addButtons(this, buttons, {{"btn2", "Od - Do"}, {"btn1", "Graf po hodinách"}, {"btn3", "Tisk"}});
    v->addLayout(buttons);
    // Opens the period detail of the run chosen in the combo box, 100 pixels below this window's
    // top. The item data holds the whole run text, from which RunIndexOf gets the index; a
    // negative index or an empty list opens nothing.
    connect(findChild<QPushButton*>("btn2"), &QPushButton::clicked, this, [this] {
        odDo_.move(x(), y() + 100);
        if (cbb1_->currentIndex() < 0) return;
        const int i = RunIndexOf(cbb1_->itemData(cbb1_->currentIndex()).toString());
        if (i >= 0) odDo_.ShowRun(i);
    });
    connect(findChild<QPushButton*>("btn1"), &QPushButton::clicked, this, [this] {
        emit ChartWanted(Shown.ActNdx, Shown.lbl11, Shown.lbl10a, Shown.lbl10b);
    });
    connect(findChild<QPushButton*>("btn3"), &QPushButton::clicked, this, [this] { PrintWindow(this, PrnFitDetail); });
    Language->RewriteForm(this);
}

// Fills, sizes, places and shows the window in one go, unlike the hour detail's Fill. Shown is
// kept for the chart button.
void TfActSumFok::Fill(const TActSumFokTexts& t) {
    Shown = t;
    img2_->setPixmap(Drawn(img2_->size(), [&](QPainter& p) { DrawPercentRuler(p, img2_->size()); }));
    img1_->setPixmap(Drawn(img1_->size(), [&](QPainter& p) {
        p.fillRect(QRect(QPoint(0, 0), img1_->size()), TColorToQColor(clBtnFace));
        DrawActSumCell(p, 0, t.Row, QRect(QPoint(0, 0), img1_->size()), 36);
    }));
    SetTexts(this, {{"lbl10a", &t.lbl10a}, {"lbl10b", &t.lbl10b}, {"lbl10g", &t.lbl10g}, {"lbl10h", &t.lbl10h},
                    {"lbl10c", &t.lbl10c}, {"lbl10d", &t.lbl10d}, {"lbl10e", &t.lbl10e}, {"lbl10f", &t.lbl10f},
                    {"lbl11", &t.lbl11},   {"edt12", &t.edt12},   {"lbl13b", &t.lbl13b}, {"lbl13c", &t.lbl13c},
                    {"lbl13d", &t.lbl13d}, {"lbl13f", &t.lbl13f}, {"lbl13g", &t.lbl13g}, {"lbl14b", &t.lbl14b},
                    {"lbl14c", &t.lbl14c}, {"lbl14d", &t.lbl14d}, {"lbl14h", &t.lbl14h}, {"lbl14i", &t.lbl14i},
                    {"lbl14j", &t.lbl14j}, {"lbl17", &t.lbl17},   {"lbl18a", &t.lbl18a}, {"lbl18b", &t.lbl18b}});
    // These names must match the constructor's, since the pointer from findChild is used directly.
    for (const char* n : {"lbl8", "lbl14h", "lbl15", "lbl14i", "lbl16", "lbl14j"})
        findChild<QLabel*>(n)->setVisible(t.SetUp);
    lb1x_->clear();
    lb1x_->addItems(t.Workplaces);
    // The run's index stays hidden: the item shows the text after it.
    cbb1_->clear();
    // A run text such as "17 8:05 - 9:10" has its first space at position 2, so the item shows
    // "8:05 - 9:10" while its data keeps the whole text for RunIndexOf. A text without a space
    // gives -1 + 1 = 0 and is shown whole.
    for (const QString& r : t.Runs) cbb1_->addItem(r.mid(r.indexOf(' ') + 1), r);
    if (cbb1_->count() > 0) cbb1_->setCurrentIndex(0);
    adjustSize();
    PlaceUnderPointer(this, QCursor::pos());
    show();
    raise();
}

// ---- The view ----

TfActivityMon::TfActivityMon(TfMinFok& minFok, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fActivityMon");
    setWindowTitle(u("Monitor výrovy - Zobrazení provozu podle aktivit"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    hodModel_ = new TActGridModel(false, this);
    sumModel_ = new TActGridModel(true, this);
    dwgHod_ = grid(this, "dwgHod", hodModel_);
    // The hour grid's bar is not drawn but still works: its value is tied to the summary grid's
    // bar below, so one visible bar scrolls both.
    dwgHod_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    h->addWidget(dwgHod_, 1);
    auto* pnl1 = named<QWidget>(this, "pnl1");
    pnl1->setFixedWidth(145);
    auto* pv = new QVBoxLayout(pnl1);
    pv->setContentsMargins(0, 0, 0, 0);
    dwgSum_ = grid(pnl1, "dwgSum", sumModel_);
    dwgSum_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pv->addWidget(dwgSum_, 1);
    h->addWidget(pnl1);
    // The print button sits in the top right corner, over the head cell, so that the rows of
    // both grids stay level.
    auto* pnl2 = named<QWidget>(pnl1, "pnl2");
    // pnl2 is in no layout, so its place is set by hand: 145 is the fixed width of pnl1, and 145 -
    // 28 = 117 puts the button flush with the right edge. A new panel width must be changed in
    // both places.
    pnl2->setGeometry(145 - 28, 0, 28, 28);
    auto* btn3 = named<QPushButton>(pnl2, "btn3", u("Tisk"));
    btn3->setGeometry(0, 0, 28, 28);
    btn3->setToolTip(u("Tisk"));
    btn3->setText(QString());
    btn3->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    pnl2->raise();
    // Each bar sets the other, so either grid can be scrolled. This does not loop: valueChanged is
    // emitted only when the value really changes, so after 3 goes to the second bar, setting the
    // first to 3 again is silent.
    QObject::connect(dwgHod_->verticalScrollBar(), &QScrollBar::valueChanged, dwgSum_->verticalScrollBar(), &QScrollBar::setValue);
    QObject::connect(dwgSum_->verticalScrollBar(), &QScrollBar::valueChanged, dwgHod_->verticalScrollBar(), &QScrollBar::setValue);

    // The windows are children of the view and are deleted with it. odDoFok_ must come before
    // sumFok_, which keeps a reference to it.
    odDoFok_ = new TfActOdDoFok(this);
    hodFok_ = new TfActHodFok(minFok, this);
    sumFok_ = new TfActSumFok(*odDoFok_, this);
    pracFok_ = new TfActPracFok(this);
    // Both detail windows report through the view's own signal; the added flag tells the receiver
    // whether one run (true) or the summary (false) asked for the chart.
    connect(odDoFok_, &TfActOdDoFok::ChartWanted, this, [this](int a, const QString& n, const QString& od, const QString& d) {
        emit ChartWanted(a, true, n, od, d);
    });
    connect(sumFok_, &TfActSumFok::ChartWanted, this, [this](int a, const QString& n, const QString& od, const QString& d) {
        emit ChartWanted(a, false, n, od, d);
    });
    // Passes on where in the cell the click fell. With the cell's left edge at 200 and the pointer
    // at 230, x is 30; if the pointer is no longer inside the cell the middle is taken, 32 for a
    // width of 65. The :: calls the free function, as the member of that name only shows finished
    // texts.
    connect(dwgHod_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        const QRect r = dwgHod_->visualRect(i);
        const QPoint at = dwgHod_->viewport()->mapFromGlobal(QCursor::pos());
        const int x = r.contains(at) ? at.x() - r.left() : r.width() / 2;
        ::ActHodFokShow(i.column(), i.row(), x, r.width());
    });
    connect(dwgSum_, &QTableView::doubleClicked, this, [](const QModelIndex& i) {
        if (i.column() == 0) ::ActSumFokShow(i.row());
    });
    connect(btn3, &QPushButton::clicked, this, [this] { PrintWindow(this, PrnFitMain); });
    // Registered only now that all four windows exist, since the IActivityWindows methods use
    // their pointers without a check.
    InstallActivityWindows(this);
    Language->RewriteForm(this);
    resize(900, 400);
}

// The body runs before the child windows are deleted, so the registration is gone before their
// pointers become invalid.
TfActivityMon::~TfActivityMon() { InstallActivityWindows(nullptr); }

// Rebuilds both grids from the shared state. ActRowsApply comes first, because after Reset the
// views ask rowCount again, and that reads the row list.
void TfActivityMon::Refresh() {
    ActRowsApply();
    hodModel_->Reset();
    sumModel_->Reset();
    dwgHod_->setColumnWidth(0, dwGFixCoWi);
    const std::vector<int> w = ActColumnWidths(dwgHod_->viewport()->width(), dwGFixCoWi);
    for (int c = 1; c <= 24; ++c) {
        // Column 0 has its own fixed width, so the hours are shifted by one: column 1 takes w[0]
        // and column 24 takes w[23], and the vector must hold at least 24 values. Width 0 hides
        // the column, and a later width above 0 brings it back.
        const int width = w[static_cast<size_t>(c - 1)];
        dwgHod_->setColumnHidden(c, width == 0);
        if (width > 0) dwgHod_->setColumnWidth(c, width);
    }
    dwgSum_->setColumnWidth(0, 120);
    dwgSum_->setColumnHidden(1, true);
    // The cells are drawn from shared data that the models do not report on, so both viewports are
    // told to repaint.
    dwgHod_->viewport()->update();
    dwgSum_->viewport()->update();
}

// The hour detail's Fill does not show the window, so that is done here: filled first, then placed
// and shown. The two methods below leave all of that to Fill.
void TfActivityMon::ActHodFokShow(const TActHodFokTexts& t) {
    hodFok_->Fill(t);
    PlaceUnderPointer(hodFok_, QCursor::pos());
    hodFok_->show();
    hodFok_->raise();
}
void TfActivityMon::ActPracFokShow(const TActPracFokTexts& t) { pracFok_->Fill(t); }
void TfActivityMon::ActSumFokShow(const TActSumFokTexts& t) { sumFok_->Fill(t); }

void TfActivityMon::showEvent(QShowEvent* e) {
    // A shared flag, set before Refresh runs and cleared in hideEvent, so it follows the view's
    // visibility.
    ActViewShown = true;
    QWidget::showEvent(e);
    Refresh();
}

void TfActivityMon::hideEvent(QHideEvent* e) {
    ActViewShown = false;
    // The arguments run top, left, width, height, so y() comes before x().
    ActViewPlacementSave(y(), x(), width(), height());
    QWidget::hideEvent(e);
}

void TfActivityMon::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A resize while hidden is skipped; showEvent fits the columns when the view appears.
    if (isVisible()) Refresh();
}
