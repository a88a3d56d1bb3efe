/*
 * Works out where files belong from the environment and from what this process may write, afresh
 * on each call with nothing cached. The root look-ups try the project's own variable first, then
 * fall back to a system or user folder. They return a path without creating it; ForceDirectories
 * does that.
 */
#include "SpecialDirs.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace plat {
namespace {

// Unset and empty variables both give an empty string, which callers take as "not set". A relative
// value is joined to the current working folder: in /srv, "data/../x/" becomes /srv/x.
QString envDir(const char* name) {
    QByteArray v = qgetenv(name);
    if (v.isEmpty()) return {};
    QString s = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromLocal8Bit(v)));
    while (s.size() > 1 && s.endsWith('/')) s.chop(1);
    return s;
}

QString xdgDataHome() {
    QString x = envDir("XDG_DATA_HOME");
    if (!x.isEmpty()) return x;
    return QDir::homePath() + "/.local/share";
}

}  // namespace

void AnchorFolderVariables() {
    for (const char* name : {kEnvCommonAppData, kEnvLocalAppData, kEnvRuntimeDir, kEnvEtcDir}) {
        const QString dir = envDir(name);
        if (!dir.isEmpty()) qputenv(name, dir.toLocal8Bit());
    }
}

// Creating a file in a folder needs write and search permission together. A missing folder gives
// false.
bool IsDirWritable(const QString& dir) {
    QByteArray p = QFile::encodeName(dir);
    return ::access(p.constData(), W_OK | X_OK) == 0;
}

bool ForceDirectories(const QString& dir) {
    if (dir.isEmpty()) return false;
    QDir d;
    return d.mkpath(dir) && QFileInfo(dir).isDir();
}

QString ToSlashes(QString path) { return path.replace('\\', '/'); }

QString CommonAppDataRoot() {
    QString o = envDir(kEnvCommonAppData);
    if (!o.isEmpty()) return o;
    if (IsDirWritable("/var/lib")) return "/var/lib";
    return xdgDataHome();
}

QString LocalAppDataRoot() {
    QString o = envDir(kEnvLocalAppData);
    if (!o.isEmpty()) return o;
    return xdgDataHome();
}

QString RuntimeDir() {
    QString o = envDir(kEnvRuntimeDir);
    if (!o.isEmpty()) return o;
    QString x = envDir("XDG_RUNTIME_DIR");
    // The shared folders get a subfolder, while the project's own variable is used as it stands.
    // The temp fallback carries the user id, so users sharing that folder get separate ones.
    if (!x.isEmpty()) return x + "/velkaro";
    if (IsDirWritable("/run")) return "/run/velkaro";
    return QDir::tempPath() + "/velkaro-" + QString::number(::getuid());
}

QString EtcDir() {
    QString o = envDir(kEnvEtcDir);
    if (!o.isEmpty()) return o;
    return "/etc/velkaro";
}

QString ExecutablePath() {
    QFileInfo fi("/proc/self/exe");
    QString target = fi.symLinkTarget();
    // If the link cannot be read, the path of the link itself is returned.
    return target.isEmpty() ? fi.absoluteFilePath() : target;
}

QString ExecutableDir() { return QFileInfo(ExecutablePath()).absolutePath(); }

QString ExeSideDir(const QString& exeDir) {
    const QString exe = exeDir.isEmpty() ? ExecutableDir() : exeDir;
    if (IsDirWritable(exe)) return exe;
    return LocalAppDataRoot() + "/Velkaro/Tarvex";
}

QStringList ExeSideDirs(const QString& exeDir) {
    const QString exe = exeDir.isEmpty() ? ExecutableDir() : exeDir;
    const QString side = ExeSideDir(exe);
    if (side == exe) return {exe};
    return {side, exe};
}

}  // namespace plat
