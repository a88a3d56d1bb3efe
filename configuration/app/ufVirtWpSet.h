#pragma once
// The virtual workplace dialog "Nastavení virtuálního pacoviště" (TfVirtWpSet): workplaces A and
// B, the two formulas and the evaluation pages. Values and checks come from uVirtWpSet.
#include "configuration/app/ufSetDlg.h"
#include "configuration/uSetLists.h"
#include "configuration/uVirtWpSet.h"

class TEvalPages;

class TfVirtWpSet : public TSetDialog {
    Q_OBJECT
public:
    TfVirtWpSet(QWidget* parent, const TSetGlob& glob);

    void SetValues(const TVirtDlgState& s);
    TVirtDlgState Values() const;

protected:
    QString Refusal() override { return VirtDialogRefusal(Values()); }
    QWidget* RefusalFocus() override { return eName_; }

private:
    TVirtDlgState s_;
    TBindings<TVirtDlgState> b_;
    QLineEdit* eName_ = nullptr;
    QTabWidget* pgc1_ = nullptr;
    TEvalPages* eval_ = nullptr;
};

// "Přidat virtuální": on "Ok" the new virtual workplace is appended. True when one was added.
bool AddVirtUnit(TSetModel& m, TSetListModel& list, QWidget* parent);
// Editing the virtual workplace at row. True on "Ok".
bool EditVirtUnit(TSetModel& m, TSetListModel& list, int row, QWidget* parent);
