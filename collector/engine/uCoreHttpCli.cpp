/*
 * Sets up the HTTP clients' status window on the shared grid window and supplies its rows, worked
 * out for the current time.
 */
#include "collector/engine/uCoreHttpCli.h"

#include "platform/Clock.h"

TfCoreHttpCli* fCoreHttpCli = nullptr;

TfCoreHttpCli::TfCoreHttpCli(QWidget* mainWindow)
    : TStatusGridWindow(mainWindow, Qt::Window, HttpCliStatusColumns, "sg1", {64, 88, 108, 119, 346}), sg1(grid()) {
    setObjectName("fCoreHttpCli");
    setWindowTitle(QStringLiteral("HTTP klienti Quillon serveru"));
    resize(780, 300);
    Model()->SetHeadings(HttpCliStatusHeadings());
    fCoreHttpCli = this;
}

TfCoreHttpCli::~TfCoreHttpCli() {
    // Destroying an older window must not clear the pointer to a newer one.
    if (fCoreHttpCli == this) fCoreHttpCli = nullptr;
}

std::vector<TStatusRow> TfCoreHttpCli::Rows() const { return HttpCliStatusRows(Now()); }
