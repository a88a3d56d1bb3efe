#pragma once
// The debug window of QuillonView: every request sent and every answer, state and command line
// received, and buttons for the collector's test routines.
#include "supervision/view/uViewWidgets.h"

#include <QListWidget>
#include <QPushButton>

class TfCoreViewDebug final : public TLogWindow {
public:
    explicit TfCoreViewDebug(QWidget* parent = nullptr);
    void Add(const QString& text);
    bool Delete();
    // "T P": ends the collector's process when this viewer started it.
    void btnTeProcClick();
    QListWidget* lst1;
    QPushButton *btnIdle, *btnAccVi, *btnRaExc, *btnStMon, *btnDbSave, *btnFiOff, *btnTeProc;
};

extern TfCoreViewDebug* fCoreViewDebug;
