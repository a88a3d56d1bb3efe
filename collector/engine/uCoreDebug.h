#pragma once
// "Quillon-Debug": how long the main timer's tick, the timer thread and the device threads took,
// and a memo of every section that took at least the threshold typed into it. The main timer
// fills it (ShowReport) on each tick while the window is shown and "sledovat" is ticked; opened by
// the main window (Ctrl+click on its top bar, or a click on its narrow right panel).
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct TCoreDebugReport;

class TfCoreDebug final : public QWidget {
    Q_OBJECT
public:
    // The window is centred on `mainWindow` whenever it is shown from hidden.
    explicit TfCoreDebug(QWidget* mainWindow = nullptr);
    ~TfCoreDebug() override;
    void ShowOnMain();
    // Shown with "sledovat" ticked: the main timer hands it its report.
    bool Watching() const;
    // The four figure lines, and the report's memo lines appended.
    void ShowReport(const TCoreDebugReport& report);

    QPlainTextEdit* mmo1x = nullptr;
    QCheckBox* chk1 = nullptr;
    QPushButton* btn1 = nullptr;
    QLineEdit* edt1 = nullptr;
    QLabel *lbl1 = nullptr, *lbl2 = nullptr, *lbl3 = nullptr, *lbl4 = nullptr;

protected:
    // The threshold of the memo is taken from the edit only once the window is shown: until then
    // nothing is long enough for it.
    void showEvent(QShowEvent* event) override;

private:
    void edt1Change();
    QWidget* main_;
};
// The window while it exists (main thread).
extern TfCoreDebug* fCoreDebug;
