#include "supervision/view/uViewWidgets.h"

#include "supervision/uCoreViewModel.h"
#include "supervision/udmInspCliSock.h"

void ViewColored(QLabel* label, const QString& text, const QColor& color) {
    label->setText(text);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

void ViewSend(const AnsiString& line) {
    if (dmInspCliSock) dmInspCliSock->SockSend(line);
}

void ViewToFront(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
}

void TLogWindow::computeVisible() {
    if (area_) visible_ = VisibleLineCount(area_->viewport()->height(), area_->fontMetrics().height());
}

void TLogWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    computeVisible();
}

void TLogWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    computeVisible();
}
