/*
 * Shows a frameless start window with a fixed heading and two changing lines below it. ShowCentred
 * places and shows it; after that Texts changes both lines and paints at once, while Line3 changes
 * the last one and leaves the painting to the event loop.
 */
#include "reporting/app/ufAppMonStart.h"

#include "common/uLanguage.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TAppMonStart::TAppMonStart(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("AppMonStart");
    setWindowTitle("Tarvex");
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    auto* lbl1 = new QLabel("Tarvex - Start ...", this);
    lbl1->setObjectName("lbl1");
    QFont f = lbl1->font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    lbl1->setFont(f);
    lbl2_ = new QLabel(this);
    lbl2_->setObjectName("lbl2");
    lbl3_ = new QLabel(this);
    lbl3_->setObjectName("lbl3");
    lbl2_->setMinimumWidth(360);
    for (QWidget* w : {static_cast<QWidget*>(lbl1), static_cast<QWidget*>(lbl2_), static_cast<QWidget*>(lbl3_)})
        layout->addWidget(w);
    layout->setContentsMargins(28, 20, 28, 20);
    // The selector is the object name set above, so the border is not applied to the three labels.
    setStyleSheet("QWidget#AppMonStart { border: 2px solid #5a6f9a; background: #e2e2fa; }");
    Language->RewriteForm(this);
    adjustSize();
}

void TAppMonStart::Texts(const QString& lbl2, const QString& lbl3) {
    lbl2_->setText(lbl2);
    lbl3_->setText(lbl3);
    // Paints immediately, so the step can be seen even if the caller goes on working without
    // returning to the event loop.
    repaint();
}

void TAppMonStart::Line3(const QString& lbl3) { lbl3_->setText(lbl3); }

void TAppMonStart::ShowCentred() {
    // A 400 x 120 window on a free area of 1920 x 1040 at the origin goes to (959 - 199, 519 - 59)
    // = (760, 460).
    if (QScreen* s = QApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    show();
    raise();
}

QString TAppMonStart::Lbl2() const { return lbl2_->text(); }
QString TAppMonStart::Lbl3() const { return lbl3_->text(); }
