#pragma once
// The identifier dialog (TfBarMarkSet): a named barcode and the activity it determines.
// Values and checks come from uBarMarkSet. AddBarMark and EditBarMark open it from the list.
#include "configuration/app/ufSetDlg.h"
#include "configuration/uBarMarkSet.h"
#include "configuration/uSetLists.h"

class TfBarMarkSet : public TSetDialog {
    Q_OBJECT
public:
    explicit TfBarMarkSet(QWidget* parent);

    void SetValues(const TBarMarkDlgState& s);
    TBarMarkDlgState Values() const;

protected:
    QString Refusal() override { return BarMarkDialogRefusal(Values()); }
    QWidget* RefusalFocus() override { return eName_; }

private:
    TBarMarkDlgState s_;
    TBindings<TBarMarkDlgState> b_;
    QLineEdit* eName_ = nullptr;
};

// "Přidat" on the identifier page: on "Ok" the new identifier is appended. True when one was added.
bool AddBarMark(TSetModel& m, TSetListModel& list, QWidget* parent);
// Editing the identifier at row; nothing is shown without one. True on "Ok".
bool EditBarMark(TSetModel& m, TSetListModel& list, int row, QWidget* parent);
