#pragma once
// "HTTP klienti Quillon serveru": the clients of the HTTP data server, with their last request
// and its state. A normal window of the main window; the main timer refills it (UpdateRX) while
// it is shown and a refresh is asked for.
#include "collector/engine/uCoreStatusGrid.h"

class TfCoreHttpCli final : public TStatusGridWindow {
    Q_OBJECT
public:
    explicit TfCoreHttpCli(QWidget* mainWindow = nullptr);
    ~TfCoreHttpCli() override;
    QTableView* sg1;

protected:
    std::vector<TStatusRow> Rows() const override;
};
// The window while it exists (main thread).
extern TfCoreHttpCli* fCoreHttpCli;
