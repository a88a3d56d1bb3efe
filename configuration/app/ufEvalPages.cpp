/*
 * Builds the three evaluation tabs and keeps their derived labels in step with the entry boxes.
 * The constructor creates the controls and connects their signals; the texts and numbers come from
 * helper functions fed with the box contents and glob_. RedThresholdChanged stores a percent in
 * shiftEdtPerc_, which the shift summaries and both calculator buttons then read. After filling
 * the boxes, the owner calls RedThresholdChanged first and SetLblMinCycl second, so that the
 * minimums are worked out with the loaded threshold.
 */
#include "configuration/app/ufEvalPages.h"

#include "configuration/app/ufSetDlg.h"
#include "configuration/uSetOptions.h"
#include "configuration/uUnitSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// The row has no parent yet; the caller's addLayout takes it over. The final stretch takes the
// spare width, so the widgets stay together on the left.
QHBoxLayout* line(std::initializer_list<QWidget*> widgets) {
    auto* l = new QHBoxLayout;
    for (QWidget* w : widgets) l->addWidget(w);
    l->addStretch(1);
    return l;
}

QWidget* plain(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

}  // namespace

// glob is kept by reference and read again at every refresh and calculation, so it must outlive
// the pages.
TEvalPages::TEvalPages(QWidget* parent, const TSetGlob& glob, const TEvalPageNames& names)
    : QTabWidget(parent), glob_(glob) {
    setObjectName("pgc2");

    // Obecně
    QVBoxLayout* v5 = AddPage(this, "ts5", u8("Obecně"));
    // The indexes 0, 1 and 2 passed to widget() follow the order of the AddPage calls; a page
    // added in between must shift the later ones.
    QWidget* ts5 = widget(0);
    cbColorSw = NamedCheck(ts5, "cbColorSw", u8("Použít vlastní nastavení hodnocení pracoviště"));
    v5->addWidget(cbColorSw);
    v5->addWidget(plain(ts5, u8("Je-li vypnuto, použije se nastavení společné pro celý provoz.")));
    QGroupBox* quantity = NamedGroup(ts5, "gbQuantity", u8("Sledovaná veličina :"));
    auto* ql = new QVBoxLayout(quantity);
    rbMin = NamedRadio(quantity, "rbMin", u8("počet minut, odpracovaných v jedné hodině nebo směně"));
    rbCycl = NamedRadio(quantity, "rbCycl", u8("počet výrobků/cyklů provedených v jedné hodině nebo směně"));
    // Created without a text; SetLblMinCycl fills this label and its four copies.
    quantity_ = NamedLabel(quantity, names.quantity);
    quantity_->setStyleSheet("font-weight: bold;");
    ql->addWidget(rbMin);
    ql->addWidget(rbCycl);
    ql->addWidget(quantity_);
    v5->addWidget(quantity);
    threshold = NamedEdit(ts5, names.threshold, 50);
    lbl33_ = NamedLabel(ts5, "lbl33");
    v5->addLayout(line({plain(ts5, u8("Upozornit při hodnotě menší než")), threshold,
                        plain(ts5, u8("% z cílové (100%) hodnoty za směnu.")), lbl33_}));
    // Bind leaves these two controls out because they may be null; code using them must check
    // names.transition or the pointers.
    if (names.transition) {
        chkShiftCros = NamedCheck(ts5, "chkShiftCros", u8("Zapnout použití přechodové barvy"));
        v5->addWidget(chkShiftCros);
        edtShiftCros = NamedEdit(ts5, "edtShiftCros", 50);
        v5->addLayout(
            line({plain(ts5, u8("Délka přechodu mezi zelenou a červenou barvou")), edtShiftCros, plain(ts5, "%")}));
    }
    v5->addStretch(1);

    // Po hodinách
    QVBoxLayout* v6 = AddPage(this, "ts6", u8("Po hodinách"));
    QWidget* ts6 = widget(1);
    quantityCopies_[0] = NamedLabel(ts6, names.hourQuantity);
    v6->addLayout(line({plain(ts6, u8("Minimum za hodinu - ")), quantityCopies_[0]}));
    auto* g6 = new QGridLayout;
    const char* hourTimes[] = {"lbl7", "lbl8", "lbl9"};
    const char* perHour[] = {"edtWrShiftNo1", "edtWrShiftNo2", "edtWrShiftNo3"};
    for (size_t k = 0; k < 3; ++k) {
        lblHourTimes_[k] = NamedLabel(ts6, hourTimes[k]);
        edtWrShiftNo[k] = NamedEdit(ts6, perHour[k], 80);
        g6->addWidget(lblHourTimes_[k], static_cast<int>(k), 0);
        g6->addWidget(edtWrShiftNo[k], static_cast<int>(k), 1);
    }
    g6->setColumnStretch(2, 1);
    v6->addLayout(g6);
    QPushButton* btn1 = NamedButton(ts6, "btn1", u8("Dopočítat podle toho, co je zadáno v \"Po směnách\""));
    v6->addLayout(line({btn1}));
    chkHourSpdShow = NamedCheck(ts6, "chkHourSpdShow", u8("Ukazovat průměrnou rychlost"));
    v6->addWidget(chkHourSpdShow);
    v6->addStretch(1);

    // Po směnách
    QVBoxLayout* v7 = AddPage(this, "ts7", u8("Po směnách"));
    QWidget* ts7 = widget(2);
    quantityCopies_[1] = NamedLabel(ts7, "lbl19");
    quantityCopies_[2] = NamedLabel(ts7, "lbl14");
    quantityCopies_[3] = NamedLabel(ts7, "lbl20");
    auto* g7 = new QGridLayout;
    g7->addWidget(plain(ts7, u8("Směna")), 0, 0);
    g7->addWidget(plain(ts7, u8("Délka")), 0, 1);
    // Spans columns 2 and 3, since each target box in column 2 has its time label in column 3.
    g7->addLayout(line({plain(ts7, u8("Cíl (100%) - ")), quantityCopies_[1]}), 0, 2, 1, 2);
    g7->addLayout(line({plain(ts7, u8("Minimum - ")), quantityCopies_[2]}), 0, 4);
    const char* shiftTimes[] = {"lbl25", "lbl26", "lbl27"};
    const char* shiftLens[] = {"lbl28", "lbl29", "lbl30"};
    const char* targets[] = {"edtSumShiftNo1", "edtSumShiftNo2", "edtSumShiftNo3"};
    const char* targetTimes[] = {"lbl38", "lbl39", "lbl40"};
    const char* minimums[] = {"lbl15", "lbl16", "lbl17"};
    for (size_t k = 0; k < 3; ++k) {
        const int row = static_cast<int>(k) + 1;
        lblShiftTimes_[k] = NamedLabel(ts7, shiftTimes[k]);
        lblShiftLens_[k] = NamedLabel(ts7, shiftLens[k]);
        edtSumShiftNo[k] = NamedEdit(ts7, targets[k], 80);
        lblTargetTimes_[k] = NamedLabel(ts7, targetTimes[k]);
        lblMinimums_[k] = NamedLabel(ts7, minimums[k]);
        g7->addWidget(lblShiftTimes_[k], row, 0);
        g7->addWidget(lblShiftLens_[k], row, 1);
        g7->addWidget(edtSumShiftNo[k], row, 2);
        g7->addWidget(lblTargetTimes_[k], row, 3);
        g7->addWidget(lblMinimums_[k], row, 4);
        // With liveSummary off, a summary changes only when SetLblMinCycl runs. k is captured by
        // value because the loop variable is gone when the signal arrives.
        if (names.liveSummary)
            connect(edtSumShiftNo[k], &QLineEdit::textChanged, this, [this, k] { shiftSummary(static_cast<int>(k)); });
    }
    g7->setHorizontalSpacing(14);
    g7->setColumnStretch(5, 1);
    v7->addLayout(g7);
    v7->addLayout(line({plain(ts7, u8("Pod minimem se směna označí červeně. Sledovaná veličina:")), quantityCopies_[3]}));
    QPushButton* btn2 = NamedButton(ts7, "btn2", u8("Dopočítat podle toho, co je zadáno v \"Po hodinách\""));
    v7->addLayout(line({btn2}));
    v7->addStretch(1);

    // clicked comes from the user, not from setChecked, so a quantity set by code needs an
    // explicit SetLblMinCycl call.
    connect(rbMin, &QRadioButton::clicked, this, &TEvalPages::SetLblMinCycl);
    connect(rbCycl, &QRadioButton::clicked, this, &TEvalPages::SetLblMinCycl);
    // textChanged is not sent when the new text equals the old one; a threshold loaded as empty
    // would then leave the initial 50 in shiftEdtPerc_ without an explicit call.
    connect(threshold, &QLineEdit::textChanged, this, &TEvalPages::RedThresholdChanged);
    connect(btn1, &QPushButton::clicked, this, &TEvalPages::perHourFromShift);
    connect(btn2, &QPushButton::clicked, this, &TEvalPages::shiftFromPerHour);
}

// Refreshes everything that depends on the chosen quantity or the shift times. The lengths and
// times are read from glob_ anew each time, so a repeated call also picks up changed shifts.
void TEvalPages::SetLblMinCycl() {
    quantity_->setText(QuantityText(rbCycl->isChecked()));
    for (QLabel* l : quantityCopies_) l->setText(quantity_->text());
    const auto lens = ShiftLenTexts(glob_);
    const QStringList times = ShiftTimeTexts(glob_);
    for (size_t k = 0; k < 3; ++k) {
        lblShiftLens_[k]->setText(lens[k]);
        lblHourTimes_[k]->setText(times[static_cast<int>(k)]);
        lblShiftTimes_[k]->setText(times[static_cast<int>(k)]);
        shiftSummary(static_cast<int>(k));
    }
}

void TEvalPages::RedThresholdChanged() {
    lbl33_->setText(RedThresholdEcho(threshold->text()));
    shiftEdtPerc_ = ShiftEdtPerc(threshold->text());
}

// k is the zero-based shift, 0 to 2. The target text, the stored percent and the quantity all
// enter the result, so a change of any of them makes the two labels stale.
void TEvalPages::shiftSummary(int k) {
    const size_t i = static_cast<size_t>(k);
    const TShiftSummary sum = ShiftSummary(edtSumShiftNo[i]->text(), shiftEdtPerc_, rbCycl->isChecked());
    lblTargetTimes_[i]->setText(sum.time);
    lblMinimums_[i]->setText(sum.minimum);
}

// The present per-hour texts go in along with the targets, and both sets are collected before any
// box is written. Writing the results starts no further calculation, as nothing here listens to
// the per-hour boxes.
void TEvalPages::perHourFromShift() {
    std::array<QString, 3> perHour, targets;
    for (size_t k = 0; k < 3; ++k) {
        perHour[k] = edtWrShiftNo[k]->text();
        targets[k] = edtSumShiftNo[k]->text();
    }
    const auto out = PerHourFromShift(perHour, targets, ShiftLengths(glob_), shiftEdtPerc_);
    for (size_t k = 0; k < 3; ++k) edtWrShiftNo[k]->setText(out[k]);
}

// Goes the opposite way from perHourFromShift and overwrites all three targets. With liveSummary
// on, each target whose text really changes also refreshes its own summary through textChanged.
void TEvalPages::shiftFromPerHour() {
    std::array<QString, 3> perHour;
    for (size_t k = 0; k < 3; ++k) perHour[k] = edtWrShiftNo[k]->text();
    const auto out = ShiftFromPerHour(perHour, ShiftLengths(glob_), shiftEdtPerc_);
    for (size_t k = 0; k < 3; ++k) edtSumShiftNo[k]->setText(out[k]);
}
