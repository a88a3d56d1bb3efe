/*
 * Builds a splash window that stays above other windows, whose progress label is handed to the
 * caller to fill, and a read-only dialog that collects text paragraph by paragraph. Neither
 * constructor shows its window.
 */
#include "configuration/app/ufSetStart.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

TfSetStart::TfSetStart(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::WindowStaysOnTopHint) {
    setObjectName("fSetStart");
    setWindowTitle("Kordel - start");
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromUtf8("Startuje program Kordel"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    lbl2_ = new QLabel(this);
    lbl2_->setObjectName("lbl2");
    lbl2_->setMinimumWidth(320);
    layout->addWidget(title);
    layout->addWidget(lbl2_);
    layout->setContentsMargins(24, 18, 24, 18);
    // The window takes its laid-out size first, because the centring below subtracts the middle of
    // rect(): a window 400 pixels wide has its left edge placed 199 pixels left of the screen's
    // centre.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfSetInfo::TfSetInfo(QWidget* parent) : QDialog(parent) {
    setObjectName("fSetInfo");
    setWindowTitle("Kordel - Info");
    mmo_ = new QPlainTextEdit(this);
    mmo_->setObjectName("mmo");
    mmo_->setReadOnly(true);
    (new QVBoxLayout(this))->addWidget(mmo_);
    resize(520, 260);
}

void TfSetInfo::AddText(const QString& text) { mmo_->appendPlainText(text); }

QString TfSetInfo::Text() const { return mmo_->toPlainText(); }
