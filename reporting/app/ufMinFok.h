#pragma once
// The minute detail (TfMinFok): the bars of one hour's minutes and their table; Ctrl + click on
// the table switches between the short and the full form.
#include "reporting/views/uMinFok.h"

#include <QDialog>

class QBarSet;
class QChart;
class QComboBox;
class QLabel;
class QTableWidget;

class TfMinFok : public QDialog {
    Q_OBJECT
public:
    explicit TfMinFok(QWidget* parent = nullptr);
    TMinFokIn In;       // the fields the caller sets before showing
    void MinFill();
    bool FullForm() const { return full_; }
    const TMinFokOut& Shown() const { return out_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QChart* chart_;
    QBarSet* bars_;
    QTableWidget* sgMin_;
    QComboBox* cbb1_;
    QLabel* lbl2_;
    bool full_ = false;
    TMinFokOut out_;
};
