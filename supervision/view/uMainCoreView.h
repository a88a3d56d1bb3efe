#pragma once
// The main window of QuillonView: the supervised collector's counters (summary) or its live
// screen log (detail), its connection and the service's state, and the buttons that start and
// stop supervision and open the other windows. It is the viewer's IInspektorView: the
// supervision step calls it to show what it received.
#include "supervision/uInspektorUtils.h"

#include <QButtonGroup>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>

#include <array>

class TMainCoreView final : public QMainWindow, public IInspektorView {
public:
    explicit TMainCoreView(QWidget* parent = nullptr);
    ~TMainCoreView() override;

    // What the program does once the windows exist (FormShow): settings, supervision start.
    void FormShow();
    // The placements of the main, service-log and debug windows into QuillonView.ini.
    void SavePlacements();

    void btnStartClick();
    void btnStopClick();
    void btnConClick();
    void btnDcnClick();
    void SetViewMode(int mode);  // the radio buttons: 1 summary, 2 detail, 0 none
    int ScreenLines() const;
    int VisibleScreenLines() const { return visibleScreenLines_; }

    // ---- IInspektorView ----
    void LogLineAdd(const QString& line) override;
    void LogTextAppend(const QString& text) override;
    void StatusText(const QString& text) override;
    void DebugAdd(const AnsiString& line) override;
    void ConnState(char letter) override;
    void LineReceived(const AnsiString& line) override;
    void AnswerParsed() override;
    void TickShown(int sec) override;
    void ReportLine() override;
    void StateListInit(int tag) override;
    void StateListAdd(int tag, const AnsiString& line) override;
    void SecondStep() override;
    void MinuteStep() override;
    void TrimStep() override;
    void SummaryQuery() override;
    void ScrModeSetByUser() override;
    void ScrModePushed() override;
    void ServiceStateArrived() override;
    void CmdAnswersArrived() override;
    void AppInfoArrived() override;
    void SysInfoArrived() override;

    QPushButton *btnStart, *btnStop, *btnStt, *btnAct, *btn6, *btn7, *btn3, *btnCon, *btnDcn;
    QLabel *pnl4, *lblApNm, *lblCnSt, *lbl25x, *pnl2;
    QRadioButton *rbSum, *rbDetail, *rbNic;
    QStackedWidget* pgc1;
    QWidget *ts1, *ts2;
    QScrollArea* scrlbx1;
    QTextEdit* reLog;  // the screen-log view
    // lbl12, lbl24, lbl13 .. lbl21 in the order of the summary page.
    std::array<QLabel*, 11> counters{};
    QStatusBar* stat1;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void showPage();
    void placeAuxWindows();
    void refreshCounters();
    void setConnLabel(const QString& text, const QColor& color);
    bool firstPaint_ = true;
    bool screenTrim_ = false;
    QWidget* logViewport_ = nullptr;  // the screen-log view's viewport, whose height counts
    int visibleScreenLines_ = 20;
    bool tabsFirst_ = true;
    QList<QTextOption::Tab> tabs_;
};

extern TMainCoreView* MainCoreView;
