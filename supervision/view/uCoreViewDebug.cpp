/*
 * Lists the traffic with the collector and offers buttons that trigger its test routines. Add
 * appends a line and asks for trimming, which Delete carries out later by dropping the oldest
 * rows. Six of the buttons send a one-letter command over the link; the seventh ends the process
 * from this side.
 */
#include "supervision/view/uCoreViewDebug.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "supervision/uCoreViewModel.h"
#include "supervision/uInspektorProc.h"
#include "supervision/uInspektorUtils.h"
#include "supervision/udmInspCliSock.h"
#include "supervision/view/uServiceLog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TfCoreViewDebug* fCoreViewDebug = nullptr;

TfCoreViewDebug::TfCoreViewDebug(QWidget* parent) : TLogWindow(parent, nullptr) {
    setObjectName("fCoreViewDebug");
    setWindowTitle(QStringLiteral("QuillonView - Debug"));
    auto* l = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // One row makes one button: target is the member that receives the pointer, and letter picks
    // the click handler below.
    struct Button {
        QPushButton** target;
        const char* name;
        const char* caption;
        const char* hint;
        const char* letter;  // nullptr: the process button
    } buttons[] = {
        {&btnIdle, "btnIdle", "!!!", "Nečinnost", "!"},
        {&btnAccVi, "btnAccVi", "A V", "Access Violation", "A"},
        {&btnRaExc, "btnRaExc", "R E", "Raise Exception", "R"},
        {&btnStMon, "btnStMon", "S M", "Stop monitoring (Pause)", "P"},
        {&btnDbSave, "btnDbSave", "DB", "DB Save test", "D"},
        {&btnFiOff, "btnFiOff", "F O", "File save off", "F"},
        {&btnTeProc, "btnTeProc", "T P", "Terminate process", nullptr},
    };
    for (const Button& b : buttons) {
        auto* btn = new QPushButton(QString::fromUtf8(b.caption), this);
        btn->setObjectName(b.name);
        btn->setToolTip(QString::fromUtf8(b.hint));
        btn->setMaximumWidth(44);
        bar->addWidget(btn);
        *b.target = btn;
        if (b.letter) {
            // The lambda takes its own copy of the letter, since the table is a local of the
            // constructor.
            const std::string letter = b.letter;
            connect(btn, &QPushButton::clicked, this, [letter] { ViewSend(QueCmdErrProc(letter)); });
        } else {
            connect(btn, &QPushButton::clicked, this, [this] { btnTeProcClick(); });
        }
    }
    bar->addStretch();
    l->addLayout(bar);
    lst1 = new QListWidget(this);
    lst1->setObjectName("lst1");
    l->addWidget(lst1);
    SetArea(lst1);
    resize(560, 320);
    if (Language) Language->RewriteForm(this);
    fCoreViewDebug = this;
}

void TfCoreViewDebug::Add(const QString& text) {
    // Line ends are removed rather than replaced, so one call gives one row: "a\r\nb" is listed as
    // "ab".
    lst1->addItem(QString(text).remove('\r').remove('\n'));
    TrimRequested = true;
}

// Returns whether rows were removed. Rows move up after each removal, so taking row 0 three times
// drops the three oldest. takeItem gives up ownership, hence the delete; updates are off meanwhile
// to spare a repaint for each row.
bool TfCoreViewDebug::Delete() {
    const int n = LinesToTrim(lst1->count(), VisibleLines());
    if (n <= 0) return false;
    lst1->setUpdatesEnabled(false);
    for (int i = 0; i < n; ++i) delete lst1->takeItem(0);
    lst1->setUpdatesEnabled(true);
    return true;
}

void TfCoreViewDebug::btnTeProcClick() {
    // The process is ended only when the id the collector reports equals the id of the process
    // started here. A zero id means nothing was started, and then, as on a mismatch, the log gets
    // an explanation instead.
    if (CoreProcessInfo.dwProcessId > 0 &&
        Inspektor_CoreProcessID == static_cast<uint32_t>(CoreProcessInfo.dwProcessId)) {
        Inspektor_TerminateProcess();
        return;
    }
    const QString exe = Wi(Inspektor_CoreExeName);
    Inspektor_AddLiToLogFiOrView(QStringLiteral("!!! Pozor !!!"));
    Inspektor_AddLiToLogFiOrView(QStringLiteral("Program ") + exe + QStringLiteral(" nebyl spuštěn programem QuillonView"));
    Inspektor_AddLiToLogFiOrView(QStringLiteral("Není možné ho ukonřit příkazem TerminateProcess"));
    ViewToFront(fServiceLog);
}
