/*
 * Colours labels, sends request lines, places windows and counts the lines a log window can show.
 * ViewToFront leaves a visible window where it is and passes a hidden one through
 * ViewPlaceOnScreen before showing it. TLogWindow recomputes visible_ from its area's height on
 * show and resize, and keeps the old count while it has no area.
 */
#include "supervision/view/uViewWidgets.h"

#include "supervision/uCoreViewModel.h"
#include "supervision/udmInspCliSock.h"

#include <QGuiApplication>
#include <QScreen>

void ViewColored(QLabel* label, const QString& text, const QColor& color) {
    label->setText(text);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

void ViewSend(const AnsiString& line) {
    if (dmInspCliSock) dmInspCliSock->SockSend(line);
}

void ViewPlaceOnScreen(QWidget* window, const QRect& wanted) {
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    // screenAt gives null when the centre lies on no screen, as after a monitor was unplugged.
    if (!screen) screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    window->setGeometry(screen ? FitOnScreen(wanted, screen->availableGeometry()) : wanted);
}

void ViewToFront(QWidget* window) {
    if (!window) return;
    if (!window->isVisible()) ViewPlaceOnScreen(window, window->geometry());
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
