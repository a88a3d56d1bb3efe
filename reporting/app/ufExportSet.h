#pragma once
// "Nastavení sestavy pro filtraci a export": the report type that the filter's start button
// makes and the options of the types, shown from and saved through uExportSet.
#include "reporting/app/ufNamed.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;

class TfExportSet : public TSettingsDialog {
public:
    explicit TfExportSet(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void typeChosen(int index);
    void save();
    QRadioButton* rb_[9] = {};
    QLabel *lbl2_ = nullptr, *lbl4_ = nullptr;
    QStackedWidget* pgc1_ = nullptr;
    QLineEdit *edt1_ = nullptr, *edt2_ = nullptr, *edt3x_ = nullptr;
    QCheckBox *chk1_ = nullptr, *chk2_ = nullptr, *chk3_ = nullptr, *chk4_ = nullptr, *chk5_ = nullptr, *chk6_ = nullptr,
              *chk7_ = nullptr, *chk8_ = nullptr;
    QWidget* minutePage_ = nullptr;
};
