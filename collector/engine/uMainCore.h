#pragma once
// The collector's main window: a summary page with the supervision counters, a detail page with
// the coloured screen log laid out in tab columns, the display-mode buttons, the buttons of the
// status windows, the placement kept in Quillon.ini and the orderly close (by the user with a
// question, by a supervisor's close request or by the main timer without one).
//
// The form stays thin: the flush of the screen-line queue, the tab stops, the placement and the
// texts are routines without widgets (uMainCoreModel), so the form only hands them its controls. The
// status and debug windows are its neighbours in this library (uCoreEvtStt, uCoreActRun,
// uCoreHttpCli, uCoreDebug), reached while they exist; the display-mode request, the tick stop
// switch and the viewer's mirror are the supervision link's (uCoreInspLink).
#include "collector/engine/uCoreApp.h"
#include "collector/engine/uMainCoreModel.h"
#include "platform/AnsiCodec.h"
#include "platform/IniFile.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTextEdit;

// ---- The window ----
class TfMainCore final : public QWidget, public ICoreWindows {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 741;
    static constexpr int kDesignHeight = 423;
    explicit TfMainCore(QWidget* parent = nullptr);
    ~TfMainCore() override;

    // ICoreWindows
    void ShowExePath(const QString& path) override;
    void ShowLogDataDir(const QString& dir) override;
    void LoadPlacement() override;
    void ScrColumnsFromLanguage() override;
    void ReadLogToScreen(const plat::IniFile& kordel) override;
    void InfoAdd(const QString& line) override;
    void InfoShow() override;
    void SetStatusText(const QString& text) override;
    void ScrHeaderLine() override;
    void ScrModulLine(int ndx, bool useClone, char kind, int32_t color, const AnsiString& text, int32_t counter,
                      uint8_t newState, uint8_t oldState, uint16_t input) override;
    void ShowTickStop(bool on) override;
    bool StatusWindowShown(TCoreStatusWindow window) const override;
    void StatusWindowUpdateRX(TCoreStatusWindow window) override;
    bool DebugWatching() const override;
    void DebugShow(const TCoreDebugReport& report) override;
    bool MainWindowExists() const override { return true; }
    void ScrCountersUpdate() override;
    void CloseMainWindow() override;
    void ScrModeApply(int mode) override { ScrModeShow(mode); }

    // Placement, display mode, translation and caption (start-up).
    void ScrFormInit();
    // The counters into the summary page.
    void ScrCountersShow();
    // The display mode as the supervision server applies it: radio button, page, scroll box.
    void ScrModeShow(int mode);
    // The flush into the detail page.
    void LogMsgToRichEdit() override;
    // pnl2: the time since the last communication.
    void ShowCommAlive(const QString& text) override;
    // The close request of a supervisor (window message $040C): close without a question.
    void OnExtAppWantCloseMessage();

    // Handlers.
    bool FormCloseQuery();
    void FormClose();
    void btnSttClick();
    void btnActClick();
    void btn4Click();
    void btn3Click();
    void btn1Click();
    void btn2Click();
    // Ctrl+click on the top bar, or a click on the narrow right panel.
    void ShowDebugWindow();
    void btnLngGenClick();
    void btnLngLoadClick();
    void rbMouseUp(int mode);

    QTextEdit* LogControl() const { return re1; }
    // The column header line that stands above the detail page's log.
    QTextEdit* HeaderControl() const { return re1Head; }
    // The width in pixels of the window that shows a whole detail line: every switched-on
    // column and the raw value, with the frames and the scroll bar.
    int DetailLineWidth() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class LogView;
    void build();
    // The header above the log: the captions of the switched-on columns on their tab stops.
    void ShowHeader();
    QFrame* pnl14 = nullptr;
    QPushButton *btnStt = nullptr, *btnAct = nullptr, *btn4 = nullptr, *btn3 = nullptr, *btn1 = nullptr,
                *btn2 = nullptr;
    QLabel *pnl2 = nullptr, *pnl1 = nullptr;
    QFrame* pnlLngGen = nullptr;
    QPushButton *btnLngGen = nullptr, *btnLngLoad = nullptr;
    QFrame* pnl3 = nullptr;
    QRadioButton *rbSum = nullptr, *rbDetail = nullptr, *rbNic = nullptr;
    QTabWidget* pgc1 = nullptr;
    QWidget *ts1 = nullptr, *ts2 = nullptr;
    QScrollArea* scrlbx1 = nullptr;
    std::vector<QLabel*> values_;  // value labels of the summary page, top to bottom
    QLabel *lblExePath = nullptr, *lblDataDir = nullptr;
    QTextEdit *re1Head = nullptr, *re1 = nullptr;
    std::unique_ptr<LogView> headView_, view_;
    bool closing_ = false;
};

// The main window while it exists (main thread).
extern TfMainCore* fMainCore;

// The routines the main timer and the start-up call; each does nothing without the window
// (ScrCountersUpdate still clears ScrCountersGo, LogMsgToRichEdit empties the queue).
void ScrFormInit();
void ScrCountersUpdate();
void LogMsgToRichEdit();
void MainCoreScrModeShow(int mode);
