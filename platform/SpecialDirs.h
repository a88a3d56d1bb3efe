#pragma once
// Where the programs keep their files. Paths use '/'; the functions here return folders
// without a trailing '/'.
#include <QString>
#include <QStringList>

namespace plat {

// Environment variables of the project's own that override the folders (tests use them).
inline constexpr const char* kEnvCommonAppData = "VELKARO_COMMON_APPDATA";
inline constexpr const char* kEnvLocalAppData = "VELKARO_LOCAL_APPDATA";
inline constexpr const char* kEnvRuntimeDir = "VELKARO_RUNTIME_DIR";
inline constexpr const char* kEnvEtcDir = "VELKARO_ETC_DIR";

// A folder variable given as a relative path is taken from the working folder the program
// started in: call this first thing in main(), so that every later look-up, and every program
// started from this one (in another working folder), sees the same absolute folder.
void AnchorFolderVariables();

// The common application-data folder: /var/lib when writable, else $XDG_DATA_HOME
// (~/.local/share).
QString CommonAppDataRoot();
// The user's local application-data folder: $XDG_DATA_HOME (~/.local/share).
QString LocalAppDataRoot();
// Folder of the pid files that stand for the main windows.
QString RuntimeDir();
// Read-only settings of the installation (/etc/velkaro).
QString EtcDir();

QString ExecutablePath();
QString ExecutableDir();
// Files the programs keep beside their executable (start journals, the error log's last
// resort, generated language files): the executable's folder `exeDir` when it can be written,
// else the local application-data folder + "Velkaro/Tarvex" (an install in /usr/bin, a
// service user). An empty `exeDir` means this program's folder.
QString ExeSideDir(const QString& exeDir = {});
// Where such a file is looked for, in order: ExeSideDir(exeDir), then `exeDir` itself when that
// is another folder (what the installation put there).
QStringList ExeSideDirs(const QString& exeDir = {});

bool IsDirWritable(const QString& dir);
// Creates the folder with all missing parents; true when it exists afterwards.
bool ForceDirectories(const QString& dir);
// Backslashes of texts read from Windows-made files become '/'.
QString ToSlashes(QString path);

}  // namespace plat
