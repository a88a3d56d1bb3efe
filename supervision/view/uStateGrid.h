#pragma once
// A grid of a state window: the rows of the model (uCoreViewModel) shown in a table, the header
// as row 0 and the column widths of the design, widened where a header needs more.
#include "supervision/uCoreViewModel.h"

#include <QTableWidget>

#include <functional>

class TStateGrid final : public QTableWidget {
public:
    TStateGrid(const char* name, const std::vector<QString>& header, const std::vector<int>& widths, int rowHeight,
               QWidget* parent);
    // Back to two rows: the header and one empty row.
    void Reset();
    void AddRecvLi(const AnsiString& line, int firstField);
    const TGridRows& Rows() const { return rows_; }
    // The width that shows every column whole.
    int NeededWidth() const;
    // Colours of a cell: background (invalid: none) and text.
    std::function<void(const TGridRows&, size_t row, size_t col, QColor& back, QColor& text)> CellColours;

private:
    void refresh();
    TGridRows rows_;
    std::vector<QString> header_;
};
