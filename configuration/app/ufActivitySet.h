#pragma once
// The activity dialog "Nastavení aktivity na pracovišťích" (TfActivitySet): properties, groups,
// the count and speed evaluation, and the page that appends a hand-made begin or end record of
// the activity to the collector's day file. Values, checks and the record come from
// uSetActivity; the dialog keeps its edit copy in step with the controls.
#include "configuration/app/ufNodeDlg.h"
#include "configuration/uSetActivity.h"

class QDateEdit;
class QLabel;
class QListWidget;
class QTabWidget;
class QTimeEdit;
class TdmDbAdoGlob;

class TfActivitySet : public TSetDialog {
    Q_OBJECT
public:
    // db: the connection for the record's `log` row (nullptr: none is written).
    TfActivitySet(QWidget* parent, const TSetModel& m, int row, TdmDbAdoGlob* db);

    bool Valid() const { return edit_.Valid(); }
    // The node as "Ok" gives it back.
    TSetNode<TvstActivityRec> Values() const;

    // "Uložit záznam do databáze": appends the record of the page; its result is shown beside
    // the button, a failure also in a box.
    TActRecResult SaveRecord();

protected:
    QString Refusal() override;
    QWidget* RefusalFocus() override { return eName_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMain(QTabWidget* pages);
    void buildGroups(QTabWidget* pages);
    void buildCount(QTabWidget* pages);
    void buildSpeed(QTabWidget* pages);
    void buildRecord(QTabWidget* pages);
    // Controls into the edit copy, then the texts that follow them.
    void sync();
    void showGroups();
    void groupItemChanged(int row);

    const TSetModel& m_;
    TdmDbAdoGlob* db_;
    TActivityEdit edit_;
    TBindings<TActivityForm> b_;
    bool loading_ = true;
    QTabWidget* pgc_ = nullptr;
    QLineEdit* eName_ = nullptr;
    QLineEdit* eGroups_ = nullptr;
    QListWidget* chklGroups_ = nullptr;
    QComboBox* cbbAddGr_ = nullptr;
    QLabel* lblGroup_ = nullptr;
    QLabel* lblTarget_ = nullptr;
    QLabel* lblMaxLen_ = nullptr;
    QLabel* lblSpeedWarn_ = nullptr;
    QComboBox* cbbPracoviste_ = nullptr;
    QDateEdit* dtpDate_ = nullptr;
    QTimeEdit* dtpTime_ = nullptr;
    QComboBox* cbbBegEnd_ = nullptr;
    QLabel* lblRecResult_ = nullptr;
};

// "Přidat" of the activity list: on "Ok" the new activity is appended. True when one was added.
bool AddActivity(TSetModel& m, TSetListModel& list, TdmDbAdoGlob* db, QWidget* parent);
// Editing the activity at row (nothing opens for a row outside the list). True on "Ok".
bool EditActivity(TSetModel& m, TSetListModel& list, int row, TdmDbAdoGlob* db, QWidget* parent);
