#pragma once
// The About box: the program's version.
#include <QDialog>

class QLabel;

class TfAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfAbout(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* lVersion_;
};
