/*
 * Shows the rows of ActRunStatusRows in a grid window and publishes that window through a global
 * pointer while it exists.
 */
#include "collector/engine/uCoreActRun.h"

#include "common/uLanguage.h"

TfCoreActRun* fCoreActRun = nullptr;

TfCoreActRun::TfCoreActRun(QWidget* mainWindow)
    : TStatusGridWindow(mainWindow, Qt::Tool, ActRunStatusColumns, "sg2", {38, 39, 110, 110, 110, 110, 109}),
      sg2(grid()) {
    setObjectName("fCoreActRun");
    setWindowTitle(QStringLiteral("Probíhající aktivity"));
    resize(760, 300);
    if (Language) Language->RewriteForm(this);
    // The language is loaded before the windows are created.
    Model()->SetHeadings(ActRunStatusHeadings());
    fCoreActRun = this;
}

TfCoreActRun::~TfCoreActRun() {
    // A window created later has taken the pointer over, so destroying an older one must not clear
    // it.
    if (fCoreActRun == this) fCoreActRun = nullptr;
}

std::vector<TStatusRow> TfCoreActRun::Rows() const { return ActRunStatusRows(); }
