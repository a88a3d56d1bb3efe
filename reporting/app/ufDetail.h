#pragma once
// What the detail windows share: the placement under the mouse pointer, a printout of the
// window, a label with its component name and a grid filled from rows of texts.
#include <QLabel>
#include <QPoint>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

#include <initializer_list>
#include <utility>

#include <functional>
#include <vector>

class QPainter;

// Left edge at the pointer's x minus half the window's width, top 14 pixels below the pointer.
void PlaceUnderPointer(QWidget* w, QPoint pointer);
// The print preview of the window; printed from there, scaled to the page when fit, else at its
// size on the screen (PrintTargetRect).
void PrintWindow(QWidget* w, bool fit);
class QPrinter;
// The window's picture on the printer's page, as PrintWindow prints it.
void PaintWindowPage(QPrinter& printer, QWidget* w, bool fit);
// The rows (the first the header) into the grid.
void FillGrid(QTableWidget* g, const std::vector<QStringList>& rows);
// A value label with its component name.
QLabel* ValueLabel(QWidget* parent, const char* name);

class QGridLayout;
// Caption and value label pairs, one pair a row, appended to the grid at column col.
struct TLine {
    const char* caption;
    const char* name;
};
void AddLines(QWidget* parent, QGridLayout* g, std::initializer_list<TLine> lines, int col = 0);
// The texts into the labels of these component names.
void SetTexts(QWidget* w, std::initializer_list<std::pair<const char*, const QString*>> values);
// A pixmap of the size painted by draw.
QPixmap Drawn(QSize size, const std::function<void(QPainter&)>& draw);
