#pragma once
// "Monitor výroby - Uživatelské oprávnění": the password, the switch of the restriction and the
// visible workplaces. The rules are TUserAuth's; the window shows its state after each step.
#include "reporting/views/uUserAuth.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

class TfUserAuth : public QWidget {
    Q_OBJECT
public:
    explicit TfUserAuth(QWidget* parent = nullptr);
    // The main menu's "Uživatelské oprávnění": to the front when shown, else prepared afresh.
    void Open();
    TUserAuth& State() { return auth_; }

private:
    void step(void (*fn)(TUserAuth&));
    void fromState();
    void ticksToState();

    TUserAuth auth_;
    QTabWidget* pgc_;
    QLineEdit* edtRestrPass_;
    QCheckBox* chkShow_;
    QPushButton *btnTryPass_, *btnSavePass_, *btnOnRestr_, *btnOffRestr_;
    QLabel *lbl2_, *lbl3_, *lbl9_;
    QListWidget* chli_;
};
