/*
 * Gathers helpers for placing, printing and filling windows. PrintWindow opens a preview that
 * calls PaintWindowPage back for the page. AddLines gives its value labels object names, and
 * SetTexts finds them again by those names.
 */
#include "reporting/app/ufDetail.h"

#include "reporting/views/uMainMenus.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

// Uses the current width, so size the window first. A pointer at (500, 300) and a width of 400
// give the corner (300, 314).
void PlaceUnderPointer(QWidget* w, QPoint pointer) { w->move(pointer.x() - w->width() / 2, pointer.y() + 14); }

void PrintWindow(QWidget* w, bool fit) {
    QPrinter printer;
    // A wide window is printed across the page.
    printer.setPageOrientation(w->width() > w->height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintPreviewDialog preview(&printer, w);
    preview.setObjectName("PrintPreview");
    preview.resize(900, 680);
    // The preview asks again when the page setup changes, and each request grabs the window anew.
    // exec blocks, so w has to live until the preview is closed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [w, fit](QPrinter* p) { PaintWindowPage(*p, w, fit); });
    preview.exec();
}

void PaintWindowPage(QPrinter& printer, QWidget* w, bool fit) {
    const QPixmap shot = w->grab();
    QPainter p(&printer);
    // On a scaled screen the picture has more pixels than the window: 1600 x 1200 at ratio 2 is
    // 800 x 600 here, the size that fits the window's logical DPI.
    const QSize logical = (QSizeF(shot.size()) / shot.devicePixelRatio()).toSize();
    p.drawPixmap(PrintTargetRect(logical, w->logicalDpiX(), p.viewport(), printer.resolution(), fit), shot);
}

void FillGrid(QTableWidget* g, const std::vector<QStringList>& rows) {
    g->clearContents();
    // The first entry is the header, so three entries make two grid rows. With no entries the old
    // columns and captions stay.
    g->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) - 1);
    if (rows.empty()) return;
    g->setColumnCount(static_cast<int>(rows[0].size()));
    g->setHorizontalHeaderLabels(rows[0]);
    for (size_t r = 1; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            g->setItem(static_cast<int>(r) - 1, c, new QTableWidgetItem(rows[r][c]));
}

QLabel* ValueLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

void AddLines(QWidget* parent, QGridLayout* g, std::initializer_list<TLine> lines, int col) {
    // Taken once before adding: with three rows in the layout, the first pair goes to row 3.
    int row = g->rowCount();
    for (const TLine& l : lines) {
        g->addWidget(new QLabel(QString::fromUtf8(l.caption), parent), row, col);
        g->addWidget(ValueLabel(parent, l.name), row++, col + 1);
    }
}

void SetTexts(QWidget* w, std::initializer_list<std::pair<const char*, const QString*>> values) {
    for (const auto& [name, text] : values)
        if (auto* l = w->findChild<QLabel*>(name)) l->setText(*text);
}

QPixmap Drawn(QSize size, const std::function<void(QPainter&)>& draw) {
    // A new pixmap has undefined content, so draw must cover its whole area.
    QPixmap pm(size);
    QPainter p(&pm);
    draw(p);
    return pm;
}
