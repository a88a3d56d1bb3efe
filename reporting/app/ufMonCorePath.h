#pragma once
// "Monitor výroby - Umístění dat": how the collector's data come (database, files over HTTP,
// files from a shared folder), its address, the block size, the own and the shared folder.
// The settings take effect at the next start.
#include "reporting/app/ufNamed.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfMonCorePath : public TSettingsDialog {
    Q_OBJECT
public:
    TfMonCorePath(const QString& appExeFolder, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString folder_;
    QRadioButton* rbCliMonReadFi_;
    QRadioButton* rbCliMonReadDB_;
    QRadioButton* rbCliMonShareFi_;
    QLineEdit* edtCmdLiToCore_;
    QLineEdit* edt1_;
    QCheckBox* chkUserDataSw_;
    QLineEdit* edtUserDataDir_;
    QCheckBox* chkUserDataNotGet_;
    QLineEdit* edtShareDataDir_;
    QPushButton* btnUserDataDir_;
    QPushButton* btnShareDataDir_;
    QLabel* lbl2_;
    QLabel* lbl3_;
};
