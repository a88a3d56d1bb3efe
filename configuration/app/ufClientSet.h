#pragma once
// The client terminal dialog "Nastavení klienta" (TfClientSet): the terminal's name and type,
// the workplaces it shows with their order and shift efficiencies. Values, moves and checks come
// from uClientSet; this form shows them. AddClient and EditClient open it from the terminal list.
#include "configuration/app/ufSetDlg.h"
#include "configuration/uClientSet.h"
#include "configuration/uSetLists.h"

class TfClientSet : public TSetDialog {
    Q_OBJECT
public:
    explicit TfClientSet(QWidget* parent);

    void SetValues(const TClientDlgState& s);
    TClientDlgState Values() const;

protected:
    QString Refusal() override { return ClientDialogRefusal(Values()); }
    QWidget* RefusalFocus() override { return eName_; }

private:
    // The check list shows the entries (names and ticks) with the selected one current.
    void showList();
    void showEfficiency();

    TClientDlgState s_;
    bool showing_ = false;  // the controls are being filled: their change signals are not input
    QLineEdit *eName_ = nullptr, *edt1_ = nullptr, *edtTitle_ = nullptr;
    QComboBox* cbb1_ = nullptr;
    QListWidget* chklst1_ = nullptr;
};

// "Přidat" on the terminal page: on "Ok" the new terminal is appended. True when one was added.
bool AddClient(TSetModel& m, TSetListModel& list, QWidget* parent);
// Editing the terminal at row. True on "Ok"; "Storno" leaves the terminal as it was.
bool EditClient(TSetModel& m, TSetListModel& list, int row, QWidget* parent);
