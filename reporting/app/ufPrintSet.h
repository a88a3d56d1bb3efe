#pragma once
// "Nastavení tisků": whether printed windows fit the page or keep their size on the screen, for
// the main window with the activity view and for the detail and chart windows.
#include "reporting/app/ufNamed.h"

class QRadioButton;

class TfPrintSet : public TSettingsDialog {
    Q_OBJECT
public:
    explicit TfPrintSet(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QRadioButton *rb1_, *rb2_, *rbA_, *rbB_;
};
