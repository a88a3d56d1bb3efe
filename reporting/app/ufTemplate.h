#pragma once
// "Monitor výroby - Šablony": a template's name, what its file holds (parts and a view of each),
// the switches of what "Uložit" writes of the filter, and the deletion, over uTemplate.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TfTemplate : public QDialog {
public:
    explicit TfTemplate(QWidget* parent = nullptr);

private:
    void nameChanged();
    void partChosen();
    void daySwitch(QCheckBox* chosen);
    void save();
    QString name() const;
    QComboBox *cbbTempIni_ = nullptr, *cbb1_ = nullptr, *cbb1DenRelat_ = nullptr, *cbbOdDoRelat_ = nullptr;
    QLabel *lbl4_ = nullptr, *lbl5_ = nullptr, *lbl8_ = nullptr, *lbl12_ = nullptr, *lbl13_ = nullptr;
    QCheckBox *chk1denDate_ = nullptr, *chk1denRelat_ = nullptr, *chkOdDoDate_ = nullptr, *chkOdDoRelat_ = nullptr;
    QCheckBox *chkCas_ = nullptr, *chkTvkSel_ = nullptr, *chkTvkGrp_ = nullptr, *chkActSel_ = nullptr, *chkActGrp_ = nullptr;
    QTableWidget* sg1_ = nullptr;
    QPushButton* btnSave_ = nullptr;
};
