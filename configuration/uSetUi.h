#pragma once
// What Kordel's logic asks of its windows: the splash texts while loading, the save progress,
// the file dialog of the start-up, and a turn of the event loop during long walks. The main
// window installs its implementation once; without one nothing is shown and no file is chosen.
// Message boxes go through plat::prompt().
#include <QString>

class ISetWindow {
public:
    virtual ~ISetWindow() = default;
    virtual void SplashText(const QString&) {}
    virtual void ProcessMessages() {}
    // An open-file dialog preset to "Kordel.ini" in the folder; the chosen file or empty.
    virtual QString ChooseKordelIni(const QString&) { return {}; }
    virtual void SaveProgress(int /*position*/, int /*maximum*/) {}
};

ISetWindow& SetWindow();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallSetWindow(ISetWindow* window);
