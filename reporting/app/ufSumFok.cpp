/*
 * Two tool windows that show texts prepared elsewhere: the summary detail of a workplace and the
 * properties of a workplace. Each constructor builds its labels once under fixed object names, and
 * each Fill puts the fields of a text struct into them by name through SetTexts, then sizes,
 * places and shows the window. The object names are the only link between building and filling, so
 * a name changed in one place has to be changed in the other. Beyond texts, the summary window
 * paints two pictures, a percent ruler and the workplace's cell below it.
 */
#include "reporting/app/ufSumFok.h"

#include "common/uLanguage.h"
#include "reporting/app/ufDetail.h"
#include "reporting/app/ufNamed.h"
#include "reporting/views/uDrawRect.h"
#include "reporting/views/uTarvexIni.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>


TfSumFok::TfSumFok(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("fSumFok");
    setWindowTitle(u("Souhrnný detail - pracoviště"));
    auto* v = new QVBoxLayout(this);
    img2_ = named<QLabel>(this, "Img2");
    // The ruler and the cell below it have the same width, 664, which keeps them in line. Fill
    // takes the picture sizes from these labels, so a size is changed here only.
    img2_->setFixedSize(664, 25);
    img1_ = named<QLabel>(this, "img1");
    img1_->setFixedSize(664, 45);
    v->addWidget(img2_);
    v->addWidget(img1_);
    auto* g = new QGridLayout;
    v->addLayout(g);
    g->addWidget(named<QLabel>(this, "lbl_1", LngWi("NazevPracoviste", "Název pracovište") + " :"), 0, 0);
    g->addWidget(ValueLabel(this, "lbl11x"), 0, 1);
    g->addWidget(named<QLabel>(this, "lbl_2", LngWi("NazevSkupiny", "Název skupiny") + " :"), 1, 0);
    g->addWidget(ValueLabel(this, "edt12"), 1, 1);
    // Each pair is a caption and the object name of its value label, the name under which Fill and
    // the chart button find it later.
    AddLines(this, g,
             {{"Datum a čas - Od :", "lbl10a"},
              {"Datum a čas - Do :", "lbl10b"},
              {"Délka vybraného období :", "lbl10c"},
              {"Celková délka sledování :", "lbl10d"},
              {"Celková délka neůspěšných pokusů o sledování :", "lbl10e"},
              {"Čas vytvoření souhrnného detailu", "lbl10f"},
              {"Cílová hodnota (100%) za směnu :", "lbl13a"},
              {"Celkový počet za celé vybrané období :", "lbl13b"},
              {"Podíl z cílové hodnoty :", "lbl13e"},
              {"Cílová hodnota (100%) délky směny :", "lbl14a"},
              {"Skutečný odpracovaný čas :", "lbl14b"},
              {"Podíl z cílové hodnoty :", "lbl14e"},
              {"Průměrně odpracováno minut za hodinu", "lbl14c"},
              {"Odpracovaný čas / Délka sledování :", "lbl14d"},
              {"Barevné upozornění :", "lbl15a"},
              {"Sledovaná veličina :", "lbl15b"},
              {"Mez :", "lbl16"},
              {"Vybraná směna :", "lbl17"},
              {"Počet alarmů :", "lbl18a"},
              {"Poslední alarm :", "lbl18bx"},
              {"Text alarmu :", "lbl18c"}});
    // The averages: value and unit per hour, minute and second.
    auto* rates = new QGridLayout;
    v->addLayout(rates);
    // The two headings span the six columns in rows 0 and 2; the loop below puts the figures into
    // rows 1 and 3.
    rates->addWidget(new QLabel(u("Průměrný počet za celý čas sledování :"), this), 0, 0, 1, 6);
    rates->addWidget(new QLabel(u("Průměrný počet za čistý čas práce :"), this), 2, 0, 1, 6);
    // The names alternate between a value and its unit, so a new entry has to keep to that order.
    const char* names[2][6] = {{"lbl13c", "lbl19b", "lbl13d", "lbl19d", "lbl13h", "lbl11"},
                               {"lbl13f", "lbl5", "lbl13g", "lbl6", "lbl13i", "lbl15"}};
    // Even columns become value labels, odd ones plain labels for the unit. For r = 1 and c = 2
    // the value lbl13g lands in row 3, column 2, and for c = 3 its unit lbl6 stands next to it.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c)
            rates->addWidget(c % 2 == 0 ? ValueLabel(this, names[r][c]) : named<QLabel>(this, names[r][c]), 2 * r + 1, c);
    for (const char* n : {"lbl13", "lbl10", "lbl8", "lbl9"}) named<QLabel>(this, n, LngWi("Hodmin", "hod:min"))->hide();
    auto* buttons = new QHBoxLayout;
    auto* btn1 = named<QPushButton>(this, "btn1", u("Graf po hodinách"));
    auto* btn3 = named<QPushButton>(this, "btn3", u("Tisk"));
    buttons->addWidget(btn1);
    buttons->addStretch(1);
    buttons->addWidget(btn3);
    v->addLayout(buttons);
    connect(btn1, &QPushButton::clicked, this, [this] {
        // The signal carries the texts as shown at the click. findChild returns null for an
        // unknown name and the result is used unchecked, so these three labels must keep their
        // names.
        emit ChartWanted(findChild<QLabel*>("lbl11x")->text(), findChild<QLabel*>("lbl10a")->text(),
                         findChild<QLabel*>("lbl10b")->text());
    });
    // PrnFitDetail is read at the click, so a change of the setting applies to the next print
    // without rebuilding the window.
    connect(btn3, &QPushButton::clicked, this, [this] { PrintWindow(this, PrnFitDetail); });
    Language->RewriteForm(this);
}

// Can be called again on an open window: it replaces the pictures and texts, then moves the window
// to the pointer and raises it.
void TfSumFok::Fill(const TSumFokTexts& t) {
    QPixmap scale(img2_->size());
    {
        // The inner block ends the painter before setPixmap, since a pixmap should not be handed
        // on while it is still being painted.
        QPainter p(&scale);
        DrawPercentRuler(p, scale.size());
    }
    img2_->setPixmap(scale);
    QPixmap cell(img1_->size());
    {
        QPainter p(&cell);
        // A new QPixmap has undefined contents, so the whole area gets the background colour
        // before the cell is drawn.
        p.fillRect(cell.rect(), TColorToQColor(clBtnFace));
        DrawTvkSumCell(p, 0, t.Row, cell.rect(), 36);
    }
    img1_->setPixmap(cell);
    // Each unit text goes to two labels, one per row of averages: UnitHod to lbl19b and lbl5,
    // UnitMin to lbl19d and lbl6, UnitSec to lbl11 and lbl15.
    SetTexts(this, {{"lbl10a", &t.lbl10a}, {"lbl10b", &t.lbl10b}, {"lbl10c", &t.lbl10c}, {"lbl10d", &t.lbl10d},
                    {"lbl10e", &t.lbl10e}, {"lbl10f", &t.lbl10f}, {"lbl11x", &t.lbl11x}, {"edt12", &t.edt12},
                    {"lbl13a", &t.lbl13a}, {"lbl13b", &t.lbl13b}, {"lbl13e", &t.lbl13e}, {"lbl13c", &t.lbl13c},
                    {"lbl13d", &t.lbl13d}, {"lbl13h", &t.lbl13h}, {"lbl13f", &t.lbl13f}, {"lbl13g", &t.lbl13g},
                    {"lbl13i", &t.lbl13i}, {"lbl19b", &t.UnitHod}, {"lbl5", &t.UnitHod}, {"lbl19d", &t.UnitMin},
                    {"lbl6", &t.UnitMin}, {"lbl11", &t.UnitSec}, {"lbl15", &t.UnitSec}, {"lbl14a", &t.lbl14a},
                    {"lbl14b", &t.lbl14b}, {"lbl14e", &t.lbl14e}, {"lbl14c", &t.lbl14c}, {"lbl14d", &t.lbl14d},
                    {"lbl15a", &t.lbl15a}, {"lbl15b", &t.lbl15b}, {"lbl16", &t.lbl16}, {"lbl17", &t.lbl17},
                    {"lbl18a", &t.lbl18a}, {"lbl18bx", &t.lbl18bx}, {"lbl18c", &t.lbl18c}});
    // The size is settled before the window is placed, and it is shown only after that, so it
    // opens at its final place.
    adjustSize();
    PlaceUnderPointer(this, QCursor::pos());
    show();
    raise();
}

// Builds two stacks: pgc2_ with a page for a real and one for a virtual workplace, pgc1_ with
// three pages on the colour warning. Fill picks one page of each.
TfPracFok::TfPracFok(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("fPracFok");
    setWindowTitle(u("Vlastnosti pracoviště"));
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    v->addLayout(g);
    g->addWidget(named<QLabel>(this, "lbl2", LngWi("NazevPracoviste", "Název pracovište") + " :"), 0, 0);
    g->addWidget(ValueLabel(this, "lbl11"), 0, 1);
    g->addWidget(named<QLabel>(this, "lbl3", LngWi("NazevSkupiny", "Název skupiny") + " :"), 1, 0);
    g->addWidget(ValueLabel(this, "edt12"), 1, 1);

    // The pages are switched by the code only: stacked pages without tabs.
    pgc2_ = named<QStackedWidget>(this, "pgc2");
    auto* real = named<QWidget>(pgc2_, "tsReal");
    auto* gr = new QGridLayout(real);
    AddLines(real, gr,
             {{"Připojení :", "lbl43"}, {"IP adresa :", "lbl1"}, {"Port :", "lbl4"}, {"S/N :", "lbl45"}});
    // Added by hand because this caption needs a name: Fill can replace its text.
    gr->addWidget(named<QLabel>(real, "lbl47", u("Typ zařízení :")), gr->rowCount(), 0);
    // Adding the caption has raised rowCount() by one, hence the - 1 to stay in its row. With 4
    // rows before, the caption goes into row 4, the count becomes 5, and the value goes into row 4
    // too.
    gr->addWidget(ValueLabel(real, "lbl48"), gr->rowCount() - 1, 1);
    AddLines(real, gr, {{"Násobitel :", "lbl60"}, {"Jednotka :", "lbl62"}});
    ValueLabel(real, "lbl49")->hide();
    auto* virt = named<QWidget>(pgc2_, "tsVirt");
    auto* gv = new QGridLayout(virt);
    AddLines(virt, gv,
             {{"Skutečné pracoviště A :", "lbl54"},
              {"Skutečné pracoviště B :", "lbl55"},
              {"Funkce počtu :", "lbl56"},
              {"Funkce stavu :", "lbl57"}});
    // The order of adding gives the index that Fill passes as RealPage: 0 is the real page, 1 the
    // virtual one.
    pgc2_->addWidget(real);
    pgc2_->addWidget(virt);
    v->addWidget(pgc2_);

    pgc1_ = named<QStackedWidget>(this, "pgc1");
    auto* common = named<QWidget>(pgc1_, "tsCommon");
    auto* gc = new QGridLayout(common);
    AddLines(common, gc, {{"Barevné upozornění - společné :", "lbl38"}});
    auto* own = named<QWidget>(pgc1_, "tsOwn");
    auto* go = new QGridLayout(own);
    AddLines(own, go,
             {{"Hodnoceno podle :", "lbl10"},
              {"Cíl směny 1 :", "lbl16"},
              {"Cíl směny 2 :", "lbl19"},
              {"Cíl směny 3 :", "lbl20"},
              {"Mez hodiny směny 1 :", "lbl24"},
              {"Mez hodiny směny 2 :", "lbl25"},
              {"Mez hodiny směny 3 :", "lbl26"},
              {"Mez směny :", "lbl14"},
              {"Mez dne :", "lbl29"},
              {"Přechod směn :", "lbl63"}});
    auto* none = named<QWidget>(pgc1_, "tsNone");
    new QLabel(u("Nenastaveno"), none);
    // EvalPage follows this order: 0 common, 1 own, 2 not set. A page put in between would shift
    // the later ones.
    pgc1_->addWidget(common);
    pgc1_->addWidget(own);
    pgc1_->addWidget(none);
    v->addWidget(pgc1_);
    auto* btn3 = named<QPushButton>(this, "btn3", u("Tisk"));
    v->addWidget(btn3, 0, Qt::AlignRight);
    connect(btn3, &QPushButton::clicked, this, [this] { PrintWindow(this, PrnFitDetail); });
    Language->RewriteForm(this);
}

void TfPracFok::Fill(const TPracFokTexts& t) {
    SetTexts(this, {{"lbl11", &t.lbl11}, {"edt12", &t.edt12}});
    // Without settings both stacks are hidden, and the texts of an earlier workplace may stay in
    // them unseen; only the name and the group are shown.
    pgc2_->setVisible(t.HasSettings);
    pgc1_->setVisible(t.HasSettings);
    if (t.HasSettings) {
        // Fills the labels of all pages, also of those not chosen below. The search starts at the
        // window, so a label name may occur only once across its pages.
        SetTexts(this, {{"lbl43", &t.lbl43}, {"lbl1", &t.lbl1},   {"lbl4", &t.lbl4},   {"lbl45", &t.lbl45},
                        {"lbl48", &t.lbl48}, {"lbl49", &t.lbl49}, {"lbl60", &t.lbl60}, {"lbl62", &t.lbl62},
                        {"lbl54", &t.lbl54}, {"lbl55", &t.lbl55}, {"lbl56", &t.lbl56}, {"lbl57", &t.lbl57},
                        {"lbl38", &t.lbl38}, {"lbl10", &t.lbl10}, {"lbl16", &t.lbl16}, {"lbl19", &t.lbl19},
                        {"lbl20", &t.lbl20}, {"lbl24", &t.lbl24}, {"lbl25", &t.lbl25}, {"lbl26", &t.lbl26},
                        {"lbl14", &t.lbl14}, {"lbl29", &t.lbl29}, {"lbl63", &t.lbl63}});
        // An empty lbl47 leaves the caption as it is, either the one from the constructor or the
        // one set by an earlier Fill.
        if (!t.lbl47.isEmpty()) SetTexts(this, {{"lbl47", &t.lbl47}});
        // QStackedWidget ignores an index that has no page and stays on the current one.
        pgc2_->setCurrentIndex(t.RealPage);
        pgc1_->setCurrentIndex(t.EvalPage);
    }
    // Hidden stacks take no room in the layout, so the window is sized anew after the stacks are
    // shown or hidden and before it is placed.
    adjustSize();
    PlaceUnderPointer(this, QCursor::pos());
    show();
    raise();
}
