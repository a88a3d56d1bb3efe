#pragma once
// The views of the main grids: table views over the models of uMainGrids whose fixed row and
// fixed name column are their headers, every cell and header section painted by the drawing
// routines of uMainGrids. Both grids keep the same rows, heights and scroll position.
#include <QHeaderView>
#include <QTableView>

#include <vector>

class TMainGridModel;

class TMainGridView : public QTableView {
    Q_OBJECT
public:
    // The hour grid dwgHod, or with summary the summary grid dwgSum.
    TMainGridView(TMainGridModel* model, QWidget* parent);
    TMainGridModel* GridModel() const { return model_; }
    // Rows and heights from the day model (dwgHodSumSetGrid).
    void SetRows(const std::vector<int>& heights);
    // Widths of the name column and of the 24 hour columns (0 hides one).
    void SetColumnWidths(const std::vector<int>& widths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyWidths();
    TMainGridModel* model_;
    QWidget* corner_ = nullptr;
    std::vector<int> widths_;  // kept: a reset of the model gives the columns their default back
};

// Scrolls both grids together.
void MainGridsLink(TMainGridView* hod, TMainGridView* sum);
