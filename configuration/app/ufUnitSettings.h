#pragma once
// The workplace dialog "Nastavení HW Tarvexu" (TfUnitSettings): one real workplace with its
// identity and group, its connection, evaluation, inputs, alarms, analog limits and note
// presets. The values and every computed label come from uUnitSettings; this form shows them.
// AddUnit and EditUnit open it from the workplace list.
#include "configuration/app/ufSetDlg.h"
#include "configuration/uSetLists.h"
#include "configuration/uUnitSettings.h"

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QCheckBox;
class TEvalPages;

class TfUnitSettings : public TSetDialog {
    Q_OBJECT
public:
    // glob gives the shift hours of the whole operation (shift labels and the calculators).
    TfUnitSettings(QWidget* parent, const TSetGlob& glob);

    // Fills the controls; the labels, pages, focus and warnings follow as at opening.
    void SetValues(const TUnitDlgState& s);
    TUnitDlgState Values() const;
    // The label beside the device-number box (shown after the box was filled).
    void SetSnLabel(const QString& text);

    QTabWidget* Pages() const { return pgc1_; }

protected:
    QString Refusal() override { return UnitDialogRefusal(Values()); }
    QWidget* RefusalFocus() override { return eName_; }

private:
    void buildMain(QTabWidget* pages);
    void buildEval(QTabWidget* pages);
    void buildInputs(QTabWidget* pages);
    void buildAnalogAndNotes(QTabWidget* pages);
    void kindChanged();
    void addressNote();
    void inputWarnings();

    const TSetGlob& glob_;
    TUnitDlgState s_;
    TBindings<TUnitDlgState> b_;

    QTabWidget *pgc1_ = nullptr, *pgc3_ = nullptr;
    TEvalPages* eval_ = nullptr;
    QStackedWidget *pgc4_ = nullptr, *pgc6_ = nullptr;
    QLineEdit *eName_ = nullptr, *edtS_N_ = nullptr, *eIpAddrApi_ = nullptr, *eIpPortApi_ = nullptr,
              *edtNotePreSet_ = nullptr;
    QComboBox* cbbConMode_ = nullptr;
    QRadioButton* rbPohyblive_ = nullptr;
    std::array<QRadioButton*, 3> rbKind_{}, rbNoWorkMode_{};
    QCheckBox *chkAutoNotifyOff_ = nullptr, *cbSaveAutoNotify2_ = nullptr, *cbSaveAutoNotify3_ = nullptr;
    QLabel *lblS_N_ = nullptr, *lbl98_ = nullptr, *lblAdrNote_ = nullptr;
    std::array<QLabel*, 5> lblWarn_{};  // lbl102..lbl106
    QListWidget* lstNotePreSet_ = nullptr;
};

// "Přidat skutečné": the dialog for a new real workplace; on "Ok" the workplace is appended to
// the list (its area marked). True when one was added.
bool AddUnit(TSetModel& m, TSetListModel& list, QWidget* parent);
// "Editovat" on a workplace: a real one in this dialog, a virtual one in its own. True on "Ok".
bool EditUnit(TSetModel& m, TSetListModel& list, int row, QWidget* parent);
