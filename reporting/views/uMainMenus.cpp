/*
 * Turns menu clicks of the main window into actions and hands back results the window can show,
 * without touching a widget. Requests from other windows travel the opposite way, through the
 * installed IMainMenus object or a silent default when there is none. The program starts share one
 * routine that looks for a running instance before it spawns. The mail click asks, sends and then
 * reports, in that order. The print rectangle is pure arithmetic, and the panel click just moves
 * AutoExpNextTime, which the main monitor's timer loop compares with the clock.
 */
#include "reporting/views/uMainMenus.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uSendMailRX.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/ProcessIdentity.h"
#include "platform/Prompt.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uMainMonitor.h"
#include "reporting/views/uTarvexIni.h"

#include <QFileInfo>

#include <algorithm>

namespace {

IMainMenus silentMenus;
// Not owned. While it is null MainMenus() returns silentMenus, so callers need no null check.
IMainMenus* installedMenus = nullptr;

const QString kCaption = QStringLiteral("Tarvex");

// A program of the suite runs when its main window's class file is held, or when a process runs
// that program file (a program that holds no class file is still seen).
bool programRuns(const char* windowClass, const QString& program) {
    return plat::FindWindowProcess(QString::fromLatin1(windowClass)) > 0 || plat::FindProcessByExe(program) > 0;
}

// The running check comes before the spawn, and a hit returns with Pid still 0. A pid of 0 or less
// from the spawn counts as Failed; telling the user about that is left to the caller.
TProgramStart startProgram(const QString& program, const QStringList& args, const char* windowClass,
                           const char* runsKey, const char* runsText) {
    TProgramStart s;
    s.Program = program;
    if (programRuns(windowClass, program)) {
        s.Result = TProgramStart::AlreadyRunning;
        plat::ShowMessage(kCaption, LngWi(runsKey, runsText), plat::PromptIcon::None);
        return s;
    }
    s.Pid = plat::SpawnProcess(program, args, QString());
    s.Result = s.Pid > 0 ? TProgramStart::Started : TProgramStart::Failed;
    return s;
}

}  // namespace

IMainMenus& MainMenus() { return installedMenus ? *installedMenus : silentMenus; }
void InstallMainMenus(IMainMenus* window) { installedMenus = window; }

void FiltrShowProc() { MainMenus().FiltrShowProc(); }
void ProvozPodleAktivit() { MainMenus().ProvozPodleAktivit(); }

// ---- Program starts ----

TProgramStart miSetClick(const QString& exeDir) {
    // exeDir is joined as it stands, so it has to end with a slash.
    return startProgram(exeDir + "Kordel", {QStringLiteral("*P")}, "TfMainSet", "ProgramProNastav",
                        "Program pro nastavení - Kordel - je již spuštěn");
}

TProgramStart CoreStart(TMainMonitor& mon) {
    const TProgramStart s = startProgram(mon.Env().ExeDir + "Quillon", {}, "TfMainCore", "ProgramProCteniD",
                                         "Program pro čtení dat - Quillon - je již spuštěn");
    // Set ahead of the evidence: the next timerStatus finds it different from ImgQuillonOnOfLast,
    // renews the hint, and then overwrites it from GetOnlineDataUntil.
    if (s.Result == TProgramStart::Started) mon.ImgQuillonOnOf = true;
    if (s.Result == TProgramStart::Failed)
        plat::ShowMessage(kCaption, LngWi("ChybaPriSpusteni", "Chyba při spuštění programu") + "\r" + s.Program,
                          plat::PromptIcon::Error);
    return s;
}

// ---- E-mail of the export files ----

QString SendEmlQuestion() {
    QString q = LngWi("xEml15", "Chcete odeslat soubor") + " :\r" + EmlAttach1 + "\r";
    if (!EmlAttach2.isEmpty()) q += EmlAttach2 + "\r";
    q += "\r" + LngWi("xEml16", "E-mailem na adresu") + " :\r" + EmlTo + "\r\r" +
         LngWi("xEml17", "Ano - Odeslat, Ne - Nastavit jinak.");
    return q;
}

TSendEmlResult mniSendEmlClick() {
    plat::PromptRequest ask{kCaption, SendEmlQuestion(), plat::PromptIcon::Information,
                            plat::PromptButtons::YesNoCancel, true};
    switch (plat::prompt().ask(ask)) {
    case plat::PromptAnswer::No:
        return TSendEmlResult::Settings;
    case plat::PromptAnswer::Yes:
        break;
    // An answer other than Yes or No ends here, before anything is sent.
    default:
        return TSendEmlResult::Cancelled;
    }
    QString err;
    const bool ok = SendMail2(err, EmlFrom, EmlTo, EmlSubj, EmlBody, EmlAttach1 + "\r" + EmlAttach2, EmlServerName,
                              EmlUserName, EmlPassword, EmlSMTPport, EmlSslOn, EmlAuthOn);
    if (!ok) {
        plat::ShowMessage(kCaption, QString::fromUtf8("Při odeslání e-mailu nastala chyba:") + err,
                          plat::PromptIcon::Error, true);
        return TSendEmlResult::Failed;
    }
    // SendMail2 can succeed and still fill err, so the text is tested apart from ok; otherwise
    // such a mail would be reported as a plain success.
    if (!err.isEmpty()) {
        plat::ShowMessage(kCaption, QString::fromUtf8("E-mail byl odeslán ale nastala chyba:") + err,
                          plat::PromptIcon::Warning, true);
        return TSendEmlResult::SentWithError;
    }
    plat::ShowMessage(kCaption, LngWi("xEml18", "E-mail byl úspěšně odeslán"), plat::PromptIcon::Information, true);
    return TSendEmlResult::Sent;
}

// ---- Printing ----

QRect PrintTargetRect(QSize shotSize, double screenDpi, const QRect& pageRect, double printerDpi, bool fit) {
    // A side of zero or less would leave nothing to scale, so the result is an empty rectangle at
    // the page corner.
    if (shotSize.isEmpty() || pageRect.isEmpty()) return QRect(pageRect.topLeft(), QSize(0, 0));
    QSize size = shotSize;
    if (fit) {
        size.scale(pageRect.size(), Qt::KeepAspectRatio);
    } else {
        // A shot of 960x540 at 96 dpi for a 600 dpi printer gives k = 6.25 and 6000x3375. On a
        // page of 4800x6800 that is too wide and shrinks to 4800x2700. An unknown resolution gives
        // k = 1, and the lower bound of 1 keeps a very thin shot from vanishing.
        const double k = screenDpi > 0 && printerDpi > 0 ? printerDpi / screenDpi : 1.0;
        size = QSize(std::max(1, static_cast<int>(shotSize.width() * k + 0.5)),
                     std::max(1, static_cast<int>(shotSize.height() * k + 0.5)));
        if (size.width() > pageRect.width() || size.height() > pageRect.height())
            size.scale(pageRect.size(), Qt::KeepAspectRatio);
    }
    return QRect(pageRect.topLeft(), size);
}

// ---- The automatic export's panel ----

void pnl3Click(TDateTime now) { AutoExpNextTime = TimeOf(now); }

