#pragma once
// The countdown dialog of the automatic export: the status line the main timer writes, "Spustit
// teď" (result 50), "Spustit později" (102), "Nespouštět" (103), and the progress of the run.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TMainMonitor;

class TfAutoStart : public QDialog {
    Q_OBJECT
public:
    enum Result { Now = 50, Later = 102, Never = 103 };
    TfAutoStart(TMainMonitor& monitor, QWidget* parent = nullptr);
    // Prepared as message $0401 shows it: all three buttons enabled, the progress reset.
    void PrepareForCountdown();
    void ButtonsEnabled(bool on);
    void Status(const QString& text);
    void Progress(const QString& lbl6, int max);
    void Position(int pos);
    void ErrorLook(const QString& lbl6);
    // The progress line alone.
    void Line(const QString& lbl6);
    // Opened for viewing from the menu: no button, "---".
    void ViewOnly();
    // Opened by the e-mail settings' test of the automatic start: only "Spustit teď", "Test".
    void TestMode();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    TMainMonitor& mon_;
    QLabel* lblAutExp1_;
    QLabel* lbl6_;
    QProgressBar* pbAuto_;
    QPushButton* btn1_;
    QPushButton* btn2_;
    QPushButton* btn3_;
};
