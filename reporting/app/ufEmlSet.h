#pragma once
// "Monitor výroby - odesílání dat e-mailem": when the daily automatic export runs, the template
// it applies, where the CSV file and the chart picture go, the SMTP account and the message;
// with a test mail, a test export and a test of the automatic start. And the windows the export
// reports to (IAutoExportViews): the countdown dialog and this dialog.
#include "reporting/app/ufNamed.h"
#include "reporting/views/uAutoExport.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;
class TfAutoStart;
struct TEmlSetForm;

class TfEmlSet : public TSettingsDialog {
    Q_OBJECT
public:
    TfEmlSet(TfAutoStart& autoStart, QWidget* parent = nullptr);
    void MemoAdd(const QString& line);

protected:
    void showEvent(QShowEvent* e) override;

private:
    TEmlSetForm form() const;
    void fill(const TEmlSetForm& f);
    void attachChanged();
    void templInfo();
    void testAutoStart();

    TfAutoStart& autoStart_;
    QLineEdit *edtHost_, *edtPort_, *edtUser_, *edtPass_, *edtFrom_, *edtTo_, *edtSubj_, *edtBody_;
    QLineEdit *edtPrepExp_, *edtGrafExp_;
    QCheckBox *chkView_, *chkAuthOn_, *chkSslOn_, *chkEmlAuto_;
    QComboBox* cbbEmlTempl_;
    QTimeEdit* dtpEmlTime_;
    QLabel *lblAttach_, *lbl8_, *lbl9_;
    QPlainTextEdit* mmo1_;
};

// The e-mail settings dialog as the main window owns it, and what the export shows in it and in
// the countdown dialog. Installs itself as the export's views while it lives.
class TEmlSetWindows : public IAutoExportViews {
public:
    TEmlSetWindows(TfAutoStart& autoStart, QWidget* parent);
    ~TEmlSetWindows() override;
    TEmlSetWindows(const TEmlSetWindows&) = delete;
    TEmlSetWindows& operator=(const TEmlSetWindows&) = delete;

    // Menu "Nastavení odesílání e-mailu": the dialog, modal.
    void Show();
    // Menu "Automatické odesílání": the countdown dialog for viewing only (or brought to the front).
    void AutoStartView();
    TfEmlSet& Dialog() { return *dialog_; }
    // How a file is opened for the user; tests put in their own.
    std::function<QString(const QString& path)> Opener;

    void AutoStartLine(const QString& text) override;
    void AutoStartExportEnded() override;
    bool EmlSetVisible() override;
    void EmlSetMemoAdd(const QString& line) override;
    void EmlSetToFront() override;
    QString OpenFile(const QString& path) override;

private:
    TfAutoStart& autoStart_;
    std::unique_ptr<TfEmlSet> dialog_;
};
