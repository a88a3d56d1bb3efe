#pragma once
// "Možnosti zobrazení": the view options of the main window, the activity view, the filter
// lists, the web status files and the external database column. "Uložit" is always enabled.
#include "reporting/app/ufNamed.h"

class QCheckBox;
class QLineEdit;

class TfViewSet : public TSettingsDialog {
    Q_OBJECT
public:
    explicit TfViewSet(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QCheckBox* check(const char* name) const;
    QLineEdit* edtdwGFixCoWix_;
    QLineEdit* edtExtDbToTvgCli_;
};
