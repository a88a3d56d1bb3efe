/*
 * Answers version questions from numbers compiled into the program and composes the main window's
 * caption. A file name is only compared with the running executable; no version is read from disk.
 * SetMainFormCaption keeps the window's designed title in process-wide state on its first call, so
 * later calls start from that title and not from a caption already composed.
 */
#include "uVersionUtils.h"

#include "AppVersion.h"
#include "platform/SpecialDirs.h"

#include <QFileInfo>
#include <QObject>
#include <QVariant>

QString vDefaultCaption;

namespace {
// Set once the designed title is stored; without it a second call would take "Title (RX)" as the
// design and add the suffix again.
bool captionKept = false;

// The Delphi-style "%s" and "%d" placeholders the callers use.
QString formatCaption(const QString& format, const QString& text, const TFileVersion& v) {
    const int nums[4] = {v.Major, v.Minor, v.Release, v.Build};
    int next = 0;
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        QChar c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        QChar f = format[i + 1];
        if (f == 's') out += text;
        else if (f == 'd') out += next < 4 ? QString::number(nums[next++]) : QString();
        else if (f == '%') out += '%';
        else {
            // Only the '%' is copied here; the character after it is handled by the next round as
            // ordinary text.
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}
}  // namespace

QString GetAppExeName() { return plat::ExecutablePath(); }

bool GetFileVersion(TFileVersion& version, const QString& fileName) {
    // Canonical paths make a relative name or a symbolic link to the executable match; a file that
    // does not exist has an empty canonical path and so gives false.
    if (!fileName.isEmpty() && QFileInfo(fileName).canonicalFilePath() != QFileInfo(GetAppExeName()).canonicalFilePath())
        return false;
    version.Major = APP_VERSION_MAJOR;
    version.Minor = APP_VERSION_MINOR;
    version.Release = APP_VERSION_RELEASE;
    version.Build = APP_VERSION_BUILD;
    return true;
}

bool GetFileVersionStr(QString& text) {
    TFileVersion v;
    if (!GetFileVersion(v, QString())) return false;
    text = QString("%1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
    return true;
}

QString MainFormCaptionText(const QString& designedCaption, const QString& format, const TFileVersion* version) {
    QString fmt = format;
    TFileVersion v;
    if (version) v = *version;
    // Without a version the format is dropped, so its number placeholders cannot show zeros.
    if (fmt.isEmpty() || !version) fmt = "%s";
    if (fmt.contains("%s")) return formatCaption(fmt, designedCaption, v) + " (RX)";
    return formatCaption("%s" + fmt, QString(), v) + " (RX)";
}

void SetMainFormCaption(QObject* mainForm, const QString& format) {
    if (!mainForm) return;
    if (!captionKept) {
        vDefaultCaption = mainForm->property("windowTitle").toString();
        captionKept = true;
    }
    TFileVersion v;
    bool has = GetFileVersion(v, QString());
    mainForm->setProperty("windowTitle", MainFormCaptionText(vDefaultCaption, format, has ? &v : nullptr));
}
