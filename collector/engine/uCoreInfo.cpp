/*
 * Builds a small read-only text window and lets callers append lines to it, showing it on demand.
 */
#include "uCoreInfo.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TfCoreInfo* fCoreInfo = nullptr;

TfCoreInfo::TfCoreInfo(QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), main_(mainWindow) {
    setObjectName("fCoreInfo");
    setWindowTitle(QStringLiteral("Quillon - Info"));
    resize(420, 160);
    mmo1 = new QPlainTextEdit(this);
    mmo1->setObjectName("mmo1");
    mmo1->setReadOnly(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(mmo1);
    fCoreInfo = this;
}

TfCoreInfo::~TfCoreInfo() {
    if (fCoreInfo == this) fCoreInfo = nullptr;
}

void TfCoreInfo::Add(const QString& text) {
    if (!isVisible()) {
        // Centred only when hidden, so a window the user has moved stays put while more lines
        // arrive; without a main window the position is left alone.
        if (main_) move(main_->frameGeometry().center() - rect().center());
        show();
    }
    raise();
    mmo1->appendPlainText(text);
}
