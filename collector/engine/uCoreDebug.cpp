/*
 * Builds the debug tool window in code and shows the timing report in it. The constructor lays out
 * a top bar, a read-only memo that takes the spare height and four figure lines. Reports come in
 * through ShowReport as AnsiString texts and pass through Wi on their way to the widgets. The
 * threshold goes the other way: edt1Change hands the edit's text to DebugMinTicFromText on each
 * edit and each time the window is shown.
 */
#include "collector/engine/uCoreDebug.h"

#include "collector/engine/uCoreStatusGrid.h"
#include "collector/engine/uCoreStatusRows.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfCoreDebug* fCoreDebug = nullptr;

TfCoreDebug::TfCoreDebug(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool), main_(mainWindow) {
    setObjectName("fCoreDebug");
    setWindowTitle(QStringLiteral("Quillon-Debug"));
    resize(334, 433);

    auto* top = new QWidget(this);
    top->setObjectName("pnlTop");
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(4, 4, 4, 4);
    chk1 = new QCheckBox(QStringLiteral("sledovat"), top);
    chk1->setObjectName("chk1");
    btn1 = new QPushButton(QStringLiteral("Smazat"), top);
    btn1->setObjectName("btn1");
    auto* longer = new QLabel(QStringLiteral("Delší než"), top);
    longer->setObjectName("lblLonger");
    edt1 = new QLineEdit(QStringLiteral("10"), top);
    edt1->setObjectName("edt1");
    edt1->setMaximumWidth(60);
    auto* ms = new QLabel(QStringLiteral("ms"), top);
    ms->setObjectName("lblMs");
    tl->addWidget(chk1);
    tl->addWidget(btn1);
    tl->addStretch();
    tl->addWidget(longer);
    tl->addWidget(edt1);
    tl->addWidget(ms);

    mmo1x = new QPlainTextEdit(this);
    mmo1x->setObjectName("mmo1x");
    mmo1x->setReadOnly(true);
    mmo1x->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* bottom = new QWidget(this);
    bottom->setObjectName("pnlBottom");
    auto* bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(4, 4, 4, 4);
    bl->setSpacing(2);
    // The pairs hold the addresses of the members, so the loop fills lbl1 to lbl4 themselves.
    for (auto [label, name] : {std::pair{&lbl1, "lbl1"}, {&lbl2, "lbl2"}, {&lbl3, "lbl3"}, {&lbl4, "lbl4"}}) {
        *label = new QLabel(bottom);
        (*label)->setObjectName(name);
        (*label)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bl->addWidget(*label);
    }

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(top);
    l->addWidget(mmo1x, 1);
    l->addWidget(bottom);

    // Connected after the edit got its "10", so building the window does not yet set the
    // threshold.
    connect(edt1, &QLineEdit::textChanged, this, [this] { edt1Change(); });
    connect(btn1, &QPushButton::clicked, mmo1x, &QPlainTextEdit::clear);
    fCoreDebug = this;
}

TfCoreDebug::~TfCoreDebug() {
    // A later window may have taken over the pointer; the destructor clears it only while it still
    // names this one.
    if (fCoreDebug == this) fCoreDebug = nullptr;
}

void TfCoreDebug::ShowOnMain() { StatusWindowShowOn(this, main_); }

// The tick stays set when the window is hidden, so visibility has to be tested as well.
bool TfCoreDebug::Watching() const { return isVisible() && chk1->isChecked(); }

void TfCoreDebug::ShowReport(const TCoreDebugReport& report) {
    lbl1->setText(Wi(report.lbl1));
    lbl2->setText(Wi(report.lbl2));
    lbl3->setText(Wi(report.lbl3));
    lbl4->setText(Wi(report.lbl4));
    // Memo lines pile up from report to report until btn1 clears them, while the labels above show
    // only the latest report.
    for (const AnsiString& line : report.memo) mmo1x->appendPlainText(Wi(line));
}

void TfCoreDebug::showEvent(QShowEvent* event) {
    // An untouched edit emits no textChanged, so its "10" takes effect only through this call.
    edt1Change();
    QWidget::showEvent(event);
}

void TfCoreDebug::edt1Change() { DebugMinTicFromText(An(edt1->text())); }
