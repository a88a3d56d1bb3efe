#pragma once
// "Připojení k databázi": the data links of the system and the external database, the note
// switch, creating and testing a data link; "Uložit" writes Tarvex.ini.
#include "reporting/app/ufNamed.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfSqlDbSet : public TSettingsDialog {
    Q_OBJECT
public:
    TfSqlDbSet(const QString& appExeFolder, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void test(QLineEdit* edit);
    QString folder_;
    QLabel* lblLogFiName_;
    QLabel* lblExtFiName_;
    QCheckBox* chkNoteToDb_;
    QLineEdit* edtCfgNameDB_;
    QLineEdit* edtExtDbToTvgCliName_;
    QLineEdit* edtExtDbToTvgCliTable_;
};
