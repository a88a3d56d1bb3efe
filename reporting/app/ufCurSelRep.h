#pragma once
// "Právě vybraná sestava": the rows the chosen Ident report would make from the loaded day, in
// a plain grid, and the pairing mode of the Ident tables. Created with the program and shown
// from the main window's menu; what it shows comes from uCurSelRep.
#include "reporting/reports/uCurSelRep.h"

#include <QWidget>

class QLabel;
class QRadioButton;
class QTableView;

class TfCurSelRep : public QWidget, public ICurSelRepView {
public:
    explicit TfCurSelRep(QWidget* parent = nullptr);
    ~TfCurSelRep() override;

    QString Title() const;
    QTableView* Grid() const { return SG1_; }

    // ---- ICurSelRepView ----
    void ShowTitle(const QString& title) override;
    void ShowGrid(const TCurSelGrid& grid) override;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void pairingChosen();

    QLabel* title_;
    QTableView* SG1_;
    TCurSelRepModel* model_;
    QLabel* lbl1_;
    QRadioButton* rb2_;
    // The window fills itself once, after its first paint; later it fills on demand.
    bool painted_ = false;
};
