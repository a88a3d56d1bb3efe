#pragma once
// "Probíhající aktivity": the activities that run now, one row per run. A sizeable tool window of
// the main window; the main timer refills it (UpdateRX) while it is shown and a refresh is asked
// for.
#include "collector/engine/uCoreStatusGrid.h"

class TfCoreActRun final : public TStatusGridWindow {
    Q_OBJECT
public:
    explicit TfCoreActRun(QWidget* mainWindow = nullptr);
    ~TfCoreActRun() override;
    QTableView* sg2;

protected:
    std::vector<TStatusRow> Rows() const override;
};
// The window while it exists (main thread).
extern TfCoreActRun* fCoreActRun;
