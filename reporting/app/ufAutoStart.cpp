/*
 * Runs the dialog that announces an automatic export and then shows how far it has got. Callers
 * first choose the mode with PrepareForCountdown, ViewOnly or TestMode and then show the dialog,
 * whose result tells which button ended it. During a run Progress sets the scale and Position
 * moves along it. The shared flag AutoStartShown follows the show and hide events.
 */
#include "reporting/app/ufAutoStart.h"

#include "common/uLanguage.h"
#include "reporting/app/ufNamed.h"
#include "reporting/views/uMainMonitor.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>


TfAutoStart::TfAutoStart(TMainMonitor& monitor, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), mon_(monitor) {
    setObjectName("fAutoStart");
    setWindowTitle(u("Tarvex - Start automatického exportu a odeslání e-mailem"));
    auto* g = new QGridLayout(this);
    lblAutExp1_ = new QLabel(u("Automatický export bude spuštěn za : "), this);
    lblAutExp1_->setObjectName("lblAutExp1");
    QFont bold = lblAutExp1_->font();
    bold.setBold(true);
    lblAutExp1_->setFont(bold);
    btn1_ = new QPushButton(u("Spustit teď"), this);
    btn1_->setObjectName("btn1");
    btn2_ = new QPushButton(u("Spustit později"), this);
    btn2_->setObjectName("btn2");
    btn3_ = new QPushButton(u("Nespouštět"), this);
    btn3_->setObjectName("btn3");
    auto* lbl4 = new QLabel(u("Odložit další automatické spuštění o 1 minutu."), this);
    lbl4->setObjectName("lbl4");
    auto* lbl5 = new QLabel(u("Tento automatický export nebude proveden."), this);
    lbl5->setObjectName("lbl5");
    lbl6_ = new QLabel(this);
    lbl6_->setObjectName("lbl6");
    lbl6_->setFont(bold);
    pbAuto_ = new QProgressBar(this);
    pbAuto_->setObjectName("pbAuto");
    g->addWidget(lblAutExp1_, 0, 0, 1, 2);
    g->addWidget(btn1_, 1, 0);
    g->addWidget(btn2_, 2, 0);
    g->addWidget(lbl4, 2, 1);
    g->addWidget(btn3_, 3, 0);
    g->addWidget(lbl5, 3, 1);
    g->addWidget(lbl6_, 4, 0, 1, 2);
    g->addWidget(pbAuto_, 5, 0, 1, 2);
    connect(btn1_, &QPushButton::clicked, this, [this] {
        // The monitor is told while the dialog is still open; done comes second and ends exec with
        // 50. The other two buttons just return their code.
        mon_.AutoStartNowClick();
        done(Now);
    });
    // Esc ends the dialog with QDialog::Rejected, 0, which differs from all three button results.
    connect(btn2_, &QPushButton::clicked, this, [this] { done(Later); });
    connect(btn3_, &QPushButton::clicked, this, [this] { done(Never); });
    Language->RewriteForm(this);
    resize(520, 220);
}

void TfAutoStart::PrepareForCountdown() {
    ButtonsEnabled(true);
    pbAuto_->setValue(pbAuto_->minimum());
    // Takes back the background set by ErrorLook, which otherwise stays from one showing to the
    // next.
    setStyleSheet(QString());
    lbl6_->setText(LngWi("xEml14", "Příprava na export a odeslání") + " ...");
}

void TfAutoStart::ButtonsEnabled(bool on) {
    for (QPushButton* b : {btn1_, btn2_, btn3_}) b->setEnabled(on);
}

void TfAutoStart::Status(const QString& text) {
    // A caller may repeat the same text at every tick; the label is touched only when it changes.
    if (lblAutExp1_->text() != text) lblAutExp1_->setText(text);
}

void TfAutoStart::Progress(const QString& lbl6, int max) {
    lbl6_->setText(lbl6);
    // A range of 0 to 0 would turn the bar into Qt's busy indicator, so max 0 becomes the range 0
    // to 1 with the bar empty.
    pbAuto_->setRange(0, std::max(1, max));
    pbAuto_->setValue(0);
    raise();
}

// QProgressBar ignores values outside its range. Position 12 of 10 is therefore cut to 10, which
// fills the bar instead of leaving it at its old place.
void TfAutoStart::Position(int pos) { pbAuto_->setValue(std::min(pos, pbAuto_->maximum())); }

void TfAutoStart::ErrorLook(const QString& lbl6) {
    setStyleSheet("QDialog#fAutoStart { background: #E77844; }");
    lbl6_->setText(lbl6);
}

void TfAutoStart::Line(const QString& lbl6) { lbl6_->setText(lbl6); }

void TfAutoStart::ViewOnly() {
    ButtonsEnabled(false);
    lbl6_->setText("---");
}

void TfAutoStart::TestMode() {
    ButtonsEnabled(false);
    // Must follow ButtonsEnabled(false), which switches this button off too.
    btn1_->setEnabled(true);
    lbl6_->setText("Test");
}

void TfAutoStart::showEvent(QShowEvent* e) {
    // Set here and not by the callers, so show and exec both keep the flag right.
    AutoStartShown = true;
    QDialog::showEvent(e);
}

void TfAutoStart::hideEvent(QHideEvent* e) {
    AutoStartShown = false;
    QDialog::hideEvent(e);
}
