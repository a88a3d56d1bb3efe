#pragma once
// The system-state dialog "Systémové stavy a systémové události" (TfEventSet): name, type and
// time-out, the watched workplaces, the work-break and work-resumed minutes, the begin and end
// actions, and one page per type that repeats those values and, for an inactivity, takes the
// activity codes that end it. Values and checks come from uSetEvtStt.
#include "configuration/app/ufNodeDlg.h"
#include "configuration/uSetEvtStt.h"

class QLabel;
class QListWidget;
class QTabWidget;

class TfEventSet : public TSetDialog {
    Q_OBJECT
public:
    TfEventSet(QWidget* parent, const TSetModel& m, int row);

    bool Valid() const { return edit_.Valid(); }
    TSetNode<TvstEvtSttRec> Values() const;

protected:
    QString Refusal() override;
    QWidget* RefusalFocus() override { return eName_; }

private:
    void buildCommon(QTabWidget* pages);
    void buildTypes(QTabWidget* pages);
    // Controls into the edit copy, then the lists and labels that follow them.
    void sync();

    TEvtSttEdit edit_;
    TBindings<TEvtSttForm> b_;
    bool loading_ = true;
    QTabWidget* pgc1_ = nullptr;
    QTabWidget* pgc2_ = nullptr;
    QTabWidget* pgc3_ = nullptr;
    QLineEdit* eName_ = nullptr;
    QListWidget* chlEvtTvkLi_ = nullptr;
    QListWidget* lstEvtTvkLi_ = nullptr;
    QListWidget* chlEvtBarLi_ = nullptr;
    QComboBox* cbbEvtBarLi_ = nullptr;
    QLabel* lblBarCount_ = nullptr;
    QLabel* lblType_ = nullptr;
    // The labels of the type pages that repeat the common values.
    struct TMirror {
        QLabel* off = nullptr;
        QLabel* on = nullptr;
        QLabel* tout = nullptr;
        QLabel* begAct = nullptr;
        QLabel* endAct = nullptr;
    };
    TMirror mirror_[3];
};

// "Přidat" of the state list: on "Ok" the new state is appended. True when one was added.
bool AddSystemState(TSetModel& m, TSetListModel& list, QWidget* parent);
// Editing the state at row (nothing opens for a row outside the list). True on "Ok".
bool EditSystemState(TSetModel& m, TSetListModel& list, int row, QWidget* parent);
