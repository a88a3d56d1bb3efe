#pragma once
// The executable's version (compiled in) and the main window's caption.
#include <QString>
#include <cstdint>

class QObject;

struct TFileVersion {
    uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
};

extern QString vDefaultCaption;

QString GetAppExeName();
// The four numbers of a file's version; an empty name is the own executable. Only the suite's
// own programs carry a version; other files give false.
bool GetFileVersion(TFileVersion& version, const QString& fileName);
bool GetFileVersionStr(QString& text);
// Caption = format filled with the designed caption and the four numbers, + " (RX)": the
// window title of the main window (any object with a windowTitle property).
void SetMainFormCaption(QObject* mainForm, const QString& format);
// The caption text alone (what SetMainFormCaption sets), for callers without a window.
QString MainFormCaptionText(const QString& designedCaption, const QString& format, const TFileVersion* version);
