#pragma once
// The settings window of QuillonView: its own connection and start settings (QuillonView.ini),
// the settings it shares with QuillonService (QuillonService.ini, read only but for the mail
// and daily-restart switches), test mails, and what the collector reports about itself.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

class TfCoreViewSet final : public QWidget {
public:
    explicit TfCoreViewSet(QWidget* parent = nullptr);

    // Own page from the globals.
    void FormShow();
    // The shared and service pages from QuillonService.ini (when the main window is shown).
    void FillShared();
    void LaunchCoreEnabled();
    bool RstTiUpd(int minute);
    void edtInspAutoRestartHodChange();
    bool QuillonExecExistTest(int code, const QString& path);
    void rb123MouseUp();
    void edt3Change();
    void btn6Click();
    void btn7Click();
    void btn1Click();
    void btn3Click();
    void btn4Click();
    void btn5Click();
    void btn8Click();
    void btn9Click();
    // Values the supervision step brings.
    void ShowAppInfo();
    void ShowSysInfo();
    void ShowCmdAnswers();
    void ShowCollector(const QString& serviceState);
    // The radio that is checked: 1 Quillon, 0 QuillonServer, 2 none, -1 nothing.
    int SelectedDesktop() const;

    int IntInspAutoRestartTime = -1;
    QTabWidget* pgc1;
    QWidget *ts1, *ts2, *ts3, *ts4;
    // ts1
    QLabel *lbl21, *lbl36, *lbl55, *lbl54;
    QRadioButton *rb1, *rb2, *rb3;
    QLineEdit *edt1, *edt2, *edt3;
    QPushButton *btn6, *btn7, *btn1, *btn2;
    QCheckBox *chk01, *chk02, *chk03, *chk04;
    // ts2
    QLabel *lbl15, *lbl31, *lbl3, *lbl17, *lbl5, *lbl9, *lbl32, *lbl34;
    QCheckBox* chk1;
    QPushButton *btn3, *btn4, *btn5;
    // ts3
    QLabel *lbl38, *lbl39, *lbl40, *lbl42, *lbl44, *lbl35x, *lbl65, *lbl30, *lbl51, *lbl53, *lbl47;
    QPushButton* btn8;
    // ts4
    QCheckBox *chkInspIdleCloseToAdminEml, *chkInspIdleReOpenToAdminEml, *chkInspErrToAdminEml, *chkInspAutoRestartSw;
    QLineEdit *edtInspAutoRestartHod, *edtInspAutoRestartMin;
    QLabel *lbl63, *lbl56;
    QPushButton *btn9, *btn10;
};

extern TfCoreViewSet* fCoreViewSet;
