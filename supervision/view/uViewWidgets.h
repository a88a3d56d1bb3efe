#pragma once
// Small pieces the viewer's windows share.
#include "platform/AnsiCodec.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

// A label's text in a colour.
void ViewColored(QLabel* label, const QString& text, const QColor& color);
// A widget with its component name.
template <typename T>
T* ViewNamed(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}
// A request line to the collector (nothing while not connected).
void ViewSend(const AnsiString& line);
// Shows a window in front; one that was hidden comes up wholly on the screen.
void ViewToFront(QWidget* window);
// Sets a window's place, moved and shrunk to lie wholly on the screen it is on.
void ViewPlaceOnScreen(QWidget* window, const QRect& wanted);

// A window whose list keeps as many lines as it shows: the visible line count is computed when
// it is shown and resized, and a trim is asked for after each new line.
class TLogWindow : public QWidget {
public:
    int VisibleLines() const { return visible_; }
    bool TrimRequested = false;

protected:
    TLogWindow(QWidget* parent, QAbstractScrollArea* area) : QWidget(parent, Qt::Window), area_(area) {}
    void SetArea(QAbstractScrollArea* area) { area_ = area; }
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void computeVisible();
    QAbstractScrollArea* area_;
    int visible_ = 20;
};
