/*
 * Builds a small dialog of fixed labels with an OK button that accepts it. The constructor lays
 * everything out once, while showEvent fills the version label and centres the box, so both happen
 * again at each showing.
 */
#include "reporting/app/ufAbout.h"

#include "common/uLanguage.h"
#include "reporting/app/ufNamed.h"
#include "reporting/views/uViewSet.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TfAbout::TfAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("fAbout");
    setWindowTitle("About");
    auto* g = new QGridLayout(this);
    auto* title = named<QLabel>(this, "lTitle", "About");
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    auto* program = named<QLabel>(this, "lProgram", u("Tarvex - Monitor výroby - Provoz strojů"));
    lVersion_ = named<QLabel>(this, "lVersion", "1.0.0.0");
    auto* ok = named<QPushButton>(this, "btnOK", "OK");
    g->addWidget(title, 0, 0, 1, 2, Qt::AlignHCenter);
    g->addWidget(program, 1, 0, 1, 2, Qt::AlignHCenter);
    g->addWidget(named<QLabel>(this, "lVerze", u("Verze:")), 2, 0, Qt::AlignRight);
    g->addWidget(lVersion_, 2, 1);
    g->addWidget(ok, 3, 0, 1, 2, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    Language->RewriteForm(this);
    resize(320, 180);
}

void TfAbout::showEvent(QShowEvent* e) {
    lVersion_->setText(AboutVersionText());
    // Centre minus half the box gives the top left corner: in a 1920 x 1040 area at 0,0 a 320 x
    // 180 box goes to 800,430. Without a screen it is not moved.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}
