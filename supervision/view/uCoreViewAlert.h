#pragma once
// The alert of QuillonView: the collector reports that QuillonService supervises it while this
// viewer is set to start and restart it as well.
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class TfCoreViewAlert final : public QWidget {
public:
    explicit TfCoreViewAlert(QWidget* parent = nullptr);
    // "Opravit nastavení": restarting off, in the settings window and in QuillonView.ini.
    void btn1Click();
    QLabel* lbl1;
    QLabel* lbl2;
    QPushButton* btn1;
};

extern TfCoreViewAlert* fCoreViewAlert;
