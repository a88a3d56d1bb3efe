#pragma once
// The reporting program's main window without its widgets: its creation (folders, language,
// the collector's address), the start-up routine, the close, the 400 ms timer loop that drives
// everything (fetches, day loads, on-line following, the automatic export's countdown, due
// times), the on-line mode and the buttons of the bottom panel. Main thread only; the window
// (reporting/app) installs IMainWindow and forwards its events here.
#include "platform/DateTime.h"
#include "reporting/views/uTarvexIni.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TdmDbAdoGlob;
class TDbAdoThr;

// What the logic shows in the windows. Without an installed object nothing is shown.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // ---- Start-up ----
    // Page tabs hidden, the first page shown, the export menu item disabled.
    virtual void DayPageFirst() {}
    // [MainForm] placement and the first column and row of the main grids (MainFormPlacement).
    virtual void ApplyPlacement(const TTarvexIniStart& start) { (void)start; }
    virtual void SetCaption(const QString& caption) { (void)caption; }
    // Message $0403: the data location dialog opens modally once the message loop runs.
    virtual void PostCorePathShow() {}
    // The events window's data source line (lbl2).
    virtual void EventsSourceText(const QString& text) { (void)text; }
    // The on-line mode text (lbl14); unless keepRadio, rbOnLine or rbOffLine checked by mode.
    virtual void OnLineModeShow(int mode, const QString& text, bool keepRadio) { (void)mode, (void)text, (void)keepRadio; }

    // ---- Timer loop ----
    virtual void CollectorHint(const QString& hint) { (void)hint; }  // img1
    // Images of the status list: img1 (0 no data, 1 and 2 blinking data, ...), img2.
    virtual void StatusImages(int img1, int img2) { (void)img1, (void)img2; }
    virtual void LastFetchText(const QString& text) { (void)text; }  // lbl6
    // pnl5: the spinning caption while a fetch runs; hidden text otherwise.
    virtual void FetchIndicator(const QString& caption, bool visible) { (void)caption, (void)visible; }
    // pb2Main (files) and pb3 (blocks): range (when min < max) and position.
    virtual void FileProgressBar(int min, int max, int pos) { (void)min, (void)max, (void)pos; }
    virtual void BlockProgressBar(int min, int max, int pos) { (void)min, (void)max, (void)pos; }
    // The events window: shown, show it, and new lines for its text area.
    virtual bool EventsVisible() { return false; }
    virtual void EventsShow() {}
    virtual void EventsAddLines(const QStringList& lines) { (void)lines; }
    virtual void HourGridRepaint() {}
    // A report run's days done: on the countdown dialog's bar during the automatic export,
    // else on the filter window's.
    virtual void ReportProgress(int position, bool autoExport) { (void)position, (void)autoExport; }
    virtual void PostReportDone() {}  // $0408
    // A finished report: the export menu item enabled and the file shown (nothing to show when
    // the path is empty: the run wrote no document).
    virtual void ReportShow(const QString& path) { (void)path; }
    virtual void PostAutoStart() {}   // $0401
    // The countdown dialog of the automatic export.
    virtual bool AutoStartVisible() { return false; }
    virtual void AutoStartRunBegins() {}  // no border icons, buttons disabled
    virtual void AutoStartRunning(const QString& lbl6, int days) { (void)lbl6, (void)days; }
    virtual void AutoStartError(const QString& lbl6) { (void)lbl6; }
    virtual void AutoStartClose() {}
    virtual void AutoStartStatus(const QString& text) { (void)text; }  // lblAutExp1
    // The running-activities window.
    virtual bool MonActRunVisible() { return false; }
    virtual void MonActRunUpdatex() {}
};
IMainWindow& MainWindow();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallMainWindow(IMainWindow* window);

// The folders a start works with; tests pass their own.
struct TMonEnv {
    QString LocalAppDataDir;  // the user's local application data (CfgDirLo lies below it)
    QString AppExeFolder;     // where the program keeps its own files (Tarvex.udl), ending '/'
    QString ExeDir;           // the program's folder (TarvoToCore.ini, Pelmo, Lng files), ending '/'
    QString ExePath;          // the program file
    int WebServerPort = 80;   // the companion web server's port
};
TMonEnv DefaultMonEnv();

// ---- State of the timer loop shared with other parts ----
extern TDateTime ExtDbNextTime;      // next read of the external product table
extern uint8_t SpinCount;            // phase of the fetch indicator
// Automatic export (times of day are compared without the date).
extern TDateTime AutoExpNextTime, AutoExpStartAt, AutoExpEndTime;
extern bool AutoExpRunning, AutoExpMailOK, AutoExpError, AutoExpManual;
extern bool AutoStartShown;          // the countdown dialog is shown
extern bool AutoStartSysMenuLater;   // its SysMenuLater: set when shown by $0401
extern QString AutoExpStatusText;

class TMainMonitor {
public:
    explicit TMainMonitor(TMonEnv env = DefaultMonEnv());
    ~TMainMonitor();
    TMainMonitor(const TMainMonitor&) = delete;
    TMainMonitor& operator=(const TMainMonitor&) = delete;

    // The main window's creation: folders, language file, TarvoToCore.ini, start values.
    void FormCreate();
    // The start-up routine; false ends the program.
    bool Init();
    // Close: the timer is stopped by the window first; the settings of the close are written.
    void FormClose(const TMainFormState& state);
    void FormPaint();

    // The 400 ms timer: TimerProc under the re-entry guard; an error is logged as "Timer : ".
    void tmr1Timer();
    void TimerProc();

    void OnLineModeSet(int mode, bool keepRadio);
    // Buttons of the bottom panel.
    void btnDnesClick();
    void btnActualClick();
    void rbOnLineClick();
    void rbOffLineClick();
    void btnHoDecClick();
    void btnHoIncClick();
    void btnDecDayClick();
    void btnIncDayClick();

    // The countdown dialog ($0401): prepared when shown, its "Spustit teď" click, its result.
    void MsgAutoStartShowing();
    void AutoStartNowClick();
    void MsgAutoStartResult(int modalResult);

    const TMonEnv& Env() const { return env_; }
    TdmDbAdoGlob* Db() const { return db_.get(); }

    // What the start-up did about the companion web server.
    enum class TWebServer { NotWanted, ProgramMissing, FolderMissing, AlreadyRunning, Started, StartFailed };
    TWebServer WebServerStart = TWebServer::NotWanted;

    // Fields of the window.
    bool Paint1 = true;
    bool DataAdrExists = true;
    TDateTime TimerLast = 0;
    int ImgQuillonNdx = 0;
    bool ImgQuillonOnOf = false;
    bool ImgQuillonOnOfLast = true;
    bool InitRun = false;
    bool TimerProcRun = true;

private:
    void timerDay(TDateTime now);
    void timerStatus(TDateTime now);
    void timerProgress(TDateTime now);
    void timerFetch(TDateTime now);
    void timerReport();
    void timerAutoExport(TDateTime now);
    void timerOnline(TDateTime now);
    void timerDue(TDateTime now);
    bool readSettings(TTarvexIniStart& start);
    void restoreFilter(const TTarvexIniStart& start);
    void startWebServer();

    TMonEnv env_;
    std::unique_ptr<TdmDbAdoGlob> db_;
    std::unique_ptr<TDbAdoThr> dbThr_;
    bool onlineReaderIdle_ = true;
    TDateTime autoExpLastTick_ = 0;  // the automatic export's view of the tick before
    bool autoExpLater_ = false;      // "Spustit později": the day's run put off, not yet run
};

// The caption: "Monitor výroby - Provoz strojů v.<the four version numbers> (RX)".
QString MainFormCaption();
// A time since a moment as "m:ss"; "-" for none.
QString SinceText(TDateTime since, TDateTime now);
// The main window's placement: the saved size, and the saved top-left when a screen still holds
// it, else the window centred on the desktop.
struct TRectI {
    int left = 0, top = 0, width = 0, height = 0;
};
TRectI MainFormPlacement(const TTarvexIniStart& saved, TRectI current, TRectI desktop, const std::vector<TRectI>& screens);
// The same for any window with a section of its own (the activity view's [fActivityMon]).
TRectI WinPlacement(const TWinPlace& saved, TRectI current, TRectI desktop, const std::vector<TRectI>& screens);
