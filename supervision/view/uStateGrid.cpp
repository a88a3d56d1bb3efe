/*
 * Keeps the grid's rows in rows_ and copies them into the table widget. Reset and AddRecvLi change
 * rows_ through the model functions and then call refresh, which builds a new item for each cell,
 * so a change to rows_ shows only after a refresh. The constructor ends with Reset, before a
 * caller can set CellColours, so colours set later take effect at the next rebuild.
 */
#include "supervision/view/uStateGrid.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

TStateGrid::TStateGrid(const char* name, const std::vector<QString>& header, const std::vector<int>& widths,
                       int rowHeight, QWidget* parent)
    : QTableWidget(parent), header_(header) {
    setObjectName(name);
    setColumnCount(static_cast<int>(header.size()));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(rowHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The header row is bold: each of its texts is read whole.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    for (size_t i = 0; i < widths.size(); ++i) {
        // A header 50 pixels wide with an average character of 6 needs 50 + 12 = 62: a design
        // width of 40 grows to 62, one of 80 stays.
        const int text = i < header.size() ? fm.horizontalAdvance(header[i]) + 2 * fm.averageCharWidth() : 0;
        setColumnWidth(static_cast<int>(i), std::max(widths[i], text));
    }
    Reset();
}

int TStateGrid::NeededWidth() const {
    // Room for the vertical scroll bar is counted even while it is hidden.
    int w = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < columnCount(); ++c) w += columnWidth(c);
    return w;
}

void TStateGrid::Reset() {
    GridReset(rows_, header_);
    refresh();
}

void TStateGrid::AddRecvLi(const AnsiString& line, int firstField) {
    GridAddRecvLi(rows_, line, firstField);
    refresh();
}

void TStateGrid::refresh() {
    setRowCount(static_cast<int>(rows_.size()));
    for (size_t r = 0; r < rows_.size(); ++r)
        for (size_t c = 0; c < rows_[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows_[r][c]);
            if (r == 0) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
                item->setBackground(palette().button());
            } else if (CellColours) {
                QColor back, text(Qt::black);
                CellColours(rows_, r, c, back, text);
                if (back.isValid()) item->setBackground(back);
                item->setForeground(text);
            }
            // The table owns the item and deletes the one it replaces.
            setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
}
