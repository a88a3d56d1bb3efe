#pragma once
// The action dialog "Akce" (TfActionSet): name and kind, and one page per kind (SMS, barcode,
// e-mail) with a test button that performs the action once from the dialog. Values, checks and
// the test sends come from uSetDoIt; a test changes nothing of the action.
#include "configuration/app/ufNodeDlg.h"
#include "configuration/uSetDoIt.h"

class QLabel;
class QTabWidget;
class TfMailFields;

class TfActionSet : public TSetDialog {
    Q_OBJECT
public:
    TfActionSet(QWidget* parent, const TSetModel& m, int row);

    bool Valid() const { return edit_.Valid(); }
    TSetNode<TvstDoItRec> Values() const;

    // The test buttons of the SMS and barcode pages (the e-mail page has its own).
    void TestSms();
    void TestBarcode();

protected:
    QString Refusal() override;
    QWidget* RefusalFocus() override { return eName_; }

private:
    void buildMain(QTabWidget* pages);
    void buildSms(QTabWidget* pages);
    void buildBarcode(QTabWidget* pages);
    void buildMail(QTabWidget* pages);
    void sync();
    // The tab of the chosen kind stands out.
    void highlightModeTab();
    void barChoiceChanged();

    const TSetModel& m_;
    TActionEdit edit_;
    TBindings<TActionForm> b_;
    QTabWidget* pgc_ = nullptr;
    QLineEdit* eName_ = nullptr;
    QComboBox* cbbMode_ = nullptr;
    QLineEdit* edtBarCode_ = nullptr;
    QLabel* lblSmsResult_ = nullptr;
    QLabel* lblBarResult_ = nullptr;
    TfMailFields* mail_ = nullptr;
};

// "Přidat" of the action list: on "Ok" the new action is appended. True when one was added.
bool AddAction(TSetModel& m, TSetListModel& list, QWidget* parent);
// Editing the action at row (nothing opens for a row outside the list). True on "Ok".
bool EditAction(TSetModel& m, TSetListModel& list, int row, QWidget* parent);
