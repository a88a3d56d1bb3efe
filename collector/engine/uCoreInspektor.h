#pragma once
// The status window of the two supervising programs (TfCoreInspektor): the state of
// QuillonService and QuillonView, a test e-mail button for each, and the port the supervision
// server listens on. What it shows comes through the supervision link (uCoreInspLink).
#include "collector/engine/uCoreInspLink.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

// ---- The status window ----

// "Kontrolní programy": the state of QuillonService and QuillonView, a test e-mail button for
// each, and the port the server listens on. A fixed tool window; the program block creates it.
class TfCoreInspektor : public QWidget, public ICoreInspektorView {
    Q_OBJECT
public:
    explicit TfCoreInspektor(QWidget* parent = nullptr);
    ~TfCoreInspektor() override;

    // "Připojen" green bold, or "Odpojen" black regular.
    void ShowState(bool serviceOn, bool viewOn) override;
    void ShowPort(const QString& port) override;

    QWidget* pnlSvc;
    QLabel* lblSvc;
    QLabel* lblSvcStt;
    QPushButton* btnSvcEml;
    QWidget* pnlView;
    QLabel* lblView;
    QLabel* lblViewStt;
    QPushButton* btnViewEml;
    QWidget* pnlPort;
    QLabel* lblPortCap;
    QLabel* lblPort;
};
// The window while it exists (set by its constructor, cleared by its destructor).
extern TfCoreInspektor* fCoreInspektor;
