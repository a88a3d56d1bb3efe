#pragma once
// "Probíhající systémové události a stavy. + Volané akce.": the system states that run, count down
// or changed within the last minute, and the actions they called. A sizeable tool window of the
// main window; the main timer refills it (UpdateRX) while it is shown and a refresh is asked for.
#include "collector/engine/uCoreStatusGrid.h"

#include <QWidget>

class QLabel;
class QSplitter;
class QTableView;

class TfCoreEvtStt final : public QWidget {
    Q_OBJECT
public:
    // The window is centred on `mainWindow` whenever it is shown from hidden.
    explicit TfCoreEvtStt(QWidget* mainWindow = nullptr);
    ~TfCoreEvtStt() override;
    // Shows the window (centred when it was hidden) and brings it to the front.
    void ShowOnMain();
    // Refills both grids from the engine's tables.
    void UpdateRX();

    TStatusGridModel* SttModel() const { return sttModel_; }
    TStatusGridModel* AonModel() const { return aonModel_; }
    QTableView* sgStt = nullptr;
    QTableView* sgAon = nullptr;
    QSplitter* spl1 = nullptr;

protected:
    // The column headings, in the language loaded now.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* main_;
    TStatusGridModel* sttModel_;
    TStatusGridModel* aonModel_;
};
// The window while it exists (main thread).
extern TfCoreEvtStt* fCoreEvtStt;
