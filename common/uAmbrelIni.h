#pragma once
// Ambrel.ini, the file that tells every program of an installation where its configuration
// folder is: in the common settings folder (CommonAppDataDir), or, when that cannot be made,
// the local one or the program's folder. The configuration editor writes it; the editor and the
// collector read it at start. Folder texts end with a separator; the Windows programs wrote
// backslashes, which readers turn into '/'.
namespace AmbrelIni {

inline constexpr const char* FileName = "Ambrel.ini";

namespace Folders {
inline constexpr const char* Section = "Folders";
inline constexpr const char* LogDirMode = "LogDirMode";        // always "0"; nobody reads it
inline constexpr const char* LogDirModeStr = "LogDirModeStr";  // one of the modes below
inline constexpr const char* CoreDir = "CoreDir";              // the folder chosen at the last save
inline constexpr const char* CoreDirOwn = "CoreDirOwn";        // the folder of mode "Own"
inline constexpr const char* CoreDirSel = "CoreDirSel";        // the configuration folder in use
}  // namespace Folders

// Which folder is the configuration folder.
inline constexpr const char* ModeCommon = "Common";
inline constexpr const char* ModeLocal = "Local";
inline constexpr const char* ModeOwn = "Own";

}  // namespace AmbrelIni
