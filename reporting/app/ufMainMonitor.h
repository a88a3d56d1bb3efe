#pragma once
// The main window "Monitor výroby - Provoz strojů": the period of the top panel, the status of
// the collector and the fetch, the hour and summary grids, the buttons of the bottom panel; it
// owns the program's other windows and forwards every event to the logic of uMainMonitor,
// whose window calls it answers (and those of the day loading, the fetch and the filter).
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uDayViews.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportRun.h"
#include "reporting/views/uMainMenus.h"
#include "reporting/views/uMainMonitor.h"

#include <QMainWindow>
#include <QPixmap>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class TAlarmWindows;
class TAppMonStart;
class TfAutoStart;
class TEmlSetWindows;
class TfCurSelRep;
class TfExtProgRes;
class TfUserAuth;
class TDetailWindows;
class TfActivityMon;
class TfActivityList;
class TfMonActRun;
class TfFiEvents;
class TfMonFiltr;
class TfReportWebBro;
class TWebBroView;
class TMainGridModel;
class TMainGridView;

class TfMainMonitor : public QMainWindow,
                      public IMainWindow,
                      public IDayViews,
                      public IFetchViews,
                      public IFilterViews,
                      public IReportRunViews,
                      public IMainMenus {
    Q_OBJECT
public:
    explicit TfMainMonitor(TMonEnv env = DefaultMonEnv(), QWidget* parent = nullptr);
    ~TfMainMonitor() override;

    TMainMonitor& Monitor() { return mon_; }
    // The start-up routine; false ends the program.
    bool Init();
    // The timer loop may work from now on.
    void StartTimer();

    TAppMonStart& StartWindow() { return *start_; }
    TfFiEvents& Events() { return *events_; }
    TfMonFiltr& Filter() { return *filter_; }
    TfAutoStart& AutoStart() { return *autoStart_; }
    TEmlSetWindows& EmlSet() { return *emlSet_; }
    TDetailWindows& Details() { return *details_; }
    TfActivityMon& ActivityMon() { return *activityMon_; }
    TfMonActRun& MonActRun() { return *monActRun_; }
    TfActivityList& ActivityList() { return *activityList_; }
    TfCurSelRep& CurSelRep() { return *curSelRep_; }
    TAlarmWindows& Alarms() { return *alarms_; }
    TfReportWebBro& ReportWebBro() { return *reportWebBro_; }
    // The browser of the from-to page, browser host 0.
    TWebBroView& WebBro() { return *webBro_; }
    TfExtProgRes& ExtProgResWindow() { return *extProgRes_; }
    TfUserAuth& UserAuth() { return *userAuth_; }
    // The activity view shown and brought to the front; the day loaded again with its data.
    void ProvozPodleAktivit() override;
    // "Filtr": off-line, then the filter window at its saved place.
    void FiltrShowProc() override;
    // The collector of the program folder started, unless it runs already.
    void CoreStart();
    TMainGridView* HourGrid() const { return dwgHod_; }
    TMainGridView* SumGrid() const { return dwgSum_; }

    // ---- IMainWindow ----
    void DayPageFirst() override;
    void ApplyPlacement(const TTarvexIniStart& start) override;
    void SetCaption(const QString& caption) override;
    void PostCorePathShow() override;
    void EventsSourceText(const QString& text) override;
    void OnLineModeShow(int mode, const QString& text, bool keepRadio) override;
    void CollectorHint(const QString& hint) override;
    void StatusImages(int img1, int img2) override;
    void LastFetchText(const QString& text) override;
    void FetchIndicator(const QString& caption, bool visible) override;
    void FileProgressBar(int min, int max, int pos) override;
    void BlockProgressBar(int min, int max, int pos) override;
    bool EventsVisible() override;
    void EventsShow() override;
    void EventsAddLines(const QStringList& lines) override;
    void HourGridRepaint() override;
    void ReportProgress(int position, bool autoExport) override;
    void PostReportDone() override;
    void ReportShow(const QString& path) override;
    void PostAutoStart() override;
    bool AutoStartVisible() override;
    void AutoStartRunBegins() override;
    void AutoStartRunning(const QString& lbl6, int days) override;
    void AutoStartError(const QString& lbl6) override;
    void AutoStartClose() override;
    void AutoStartStatus(const QString& text) override;
    bool MonActRunVisible() override;
    void MonActRunUpdatex() override;

    // ---- IDayViews ----
    ILoadProgress& FileProgress() override;
    void BreakButtonShow(bool visible) override;
    void DbProgress(const QString& text, int percent) override;
    void BusyCursor(bool on) override;
    bool ActivityViewVisible() override;
    void ActivityGridsRefresh() override;
    int HourGridWidth() override;
    void HourGridColumns(const std::vector<int>& widths) override;
    void HourSumGridsSize() override;

    // ---- IFetchViews ----
    void StartWinHide() override;
    void StartWinShowCentred() override;
    void StartWinToFront() override;
    void StartWinTexts(const QString& lbl2, const QString& lbl3) override;
    void StartWinLine3(const QString& lbl3) override;
    void NoteState(const QString& text) override;
    void NoteGridUpdate() override;

    // ---- IFilterViews ----
    void OdDoSetText() override;
    void MainGridsSetRows() override;
    int HourGridLeftCol() override;
    int HourGridVisibleCols() override;
    void HourGridSetLeftCol(int col) override;
    void HourGridScrollToEnd() override;
    void DayModeOne() override;
    void FilterShow() override;
    // ---- IReportRunViews ----
    bool StartupRunning() override;
    void ReportHostSelect() override;

public slots:
    // Window messages $0403, $0401 and $0408.
    void MsgCorePathShow();
    void MsgAutoStart();
    void MsgAutoExport();

protected:
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    class TProgress;
    QWidget* buildTopPanel();
    QWidget* buildBottomPanel();
    void buildMenus();
    void buildMoreMenus(QMenu* file, QMenu* view, QMenu* set);
    void miTiskClick();
    void mniSendEmlClick();
    void Automatickodesln1Click();
    void viewSetShow();
    // The windows of the e-mail settings, the user rights and the user-menu programs join the
    // menu here.
    void EmlSetShow();
    void miAccountClick();
    void ExtProgSetShow();
    void applyGridPositions();

    TMainMonitor mon_;
    std::unique_ptr<TAppMonStart> start_;
    std::unique_ptr<TfFiEvents> events_;
    std::unique_ptr<TfMonFiltr> filter_;
    std::unique_ptr<TfReportWebBro> reportWebBro_;
    std::unique_ptr<TfAutoStart> autoStart_;
    std::unique_ptr<TEmlSetWindows> emlSet_;
    std::unique_ptr<TDetailWindows> details_;
    std::unique_ptr<TfActivityMon> activityMon_;
    std::unique_ptr<TfMonActRun> monActRun_;
    std::unique_ptr<TfActivityList> activityList_;
    std::unique_ptr<TfCurSelRep> curSelRep_;
    std::unique_ptr<TAlarmWindows> alarms_;
    std::unique_ptr<TfExtProgRes> extProgRes_;
    std::unique_ptr<TfUserAuth> userAuth_;
    std::unique_ptr<TProgress> progress_;
    QTimer* tmr1_;
    QTabWidget* pgcDayMode_;
    TWebBroView* webBro_ = nullptr;
    TMainGridModel* hodModel_;
    TMainGridModel* sumModel_;
    TMainGridView* dwgHod_;
    TMainGridView* dwgSum_;
    QLineEdit* edtSelGroup_;
    QLineEdit* edtDatum_;
    QLineEdit* edtOd_;
    QLineEdit* edtDo_;
    QLabel* lblDeyName_;
    QLabel* lblVceraDnes_;
    QLabel* img1_;
    QLabel* img2_;
    QLabel* lbl6_;
    QLabel* lbl14_;
    QLabel* lbl15_;
    QLabel* pnl5_;
    QProgressBar* pb1_;
    QProgressBar* pb2Main_;
    QProgressBar* pb3_;
    QPushButton* btnBreak_;
    QRadioButton* rbOnLine_;
    QRadioButton* rbOffLine_;
    QAction* miExport_;
    QPixmap il1_[6];
    std::optional<int> gridLeft_, gridTop_;
    bool breakPressed_ = false;
};
