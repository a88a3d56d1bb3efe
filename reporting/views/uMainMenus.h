#pragma once
// The main window's menus and the program starts from them, without widgets: starting Kordel
// and the collector, mailing the export files, where a print goes, the list of the user-rights
// window and the panel that brings the automatic export forward. The window forwards its menu
// clicks here and shows what these return.
#include "platform/DateTime.h"
#include "platform/Process.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

class TMainMonitor;

// What other windows ask of the main window's menus; the main window installs itself.
class IMainMenus {
public:
    virtual ~IMainMenus() = default;
    // The off-line radio button clicked, then the filter window shown or brought to the front.
    virtual void FiltrShowProc() {}
    // The activity view shown and the day loaded again with its data.
    virtual void ProvozPodleAktivit() {}
};
IMainMenus& MainMenus();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallMainMenus(IMainMenus* window);

// "Filtr": the filter window, off-line, at its saved place.
void FiltrShowProc();
// "Provoz podle aktivit".
void ProvozPodleAktivit();

// A start of another program from the menu.
struct TProgramStart {
    enum Outcome { Started, AlreadyRunning, Failed } Result = Failed;
    QString Program;  // the full path of the program file
    pid_t Pid = 0;
};

// "Nastavení - Kordel": when Kordel runs already that is said ("ProgramProNastav") and nothing
// starts; else Kordel of the program folder starts with "*P" (it opens on its production page).
// A failed start is not reported.
TProgramStart miSetClick(const QString& exeDir);
// "Sledování čidel - Quillon": when the collector runs already that is said ("ProgramProCteniD");
// else the collector of the program folder starts. A start marks the collector reachable
// (ImgQuillonOnOf); a failed one is reported with the program's full path ("ChybaPriSpusteni").
TProgramStart CoreStart(TMainMonitor& mon);

// "Odeslat e-mailem": the question, then the e-mail of the export files with the settings of
// [Eml]. Settings: the user answered No and the e-mail settings are to be shown.
enum class TSendEmlResult { Cancelled, Settings, Sent, SentWithError, Failed };
QString SendEmlQuestion();
TSendEmlResult mniSendEmlClick();

// Where a window's picture of shotSize pixels (taken at screenDpi) lands on a page of pageRect
// (device pixels at printerDpi): fit scales it to the page keeping its proportions; otherwise it
// keeps its size on the screen, and is only made smaller when it would not fit the page, so that
// no part of the window is cut off.
QRect PrintTargetRect(QSize shotSize, double screenDpi, const QRect& pageRect, double printerDpi, bool fit);

// The narrow panel pnl3: the automatic export is due now; the timer loop starts its countdown
// on the next tick when the automatic run is on.
void pnl3Click(TDateTime now);

