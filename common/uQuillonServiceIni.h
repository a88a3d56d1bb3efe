#pragma once
// QuillonService.ini: the supervision and administrator-mail settings of QuillonService and
// QuillonView, in the shared settings folder (CommonAppDataDir). Kordel writes its keys in its
// save; QuillonView writes the mail and daily-restart switches from its settings window;
// [Redir] is set by hand. The password is kept in the installation's protected form.
//
// Sections and keys are named here once; the readers and writers of every program use them.
#include "common/uKordelIni.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace QuillonServiceIni {

inline constexpr const char* FileName = "QuillonService.ini";

// Kordel writes the keys it shares with Kordel.ini [Inspektor]; the viewer writes the others.
namespace Inspektor {
inline constexpr const char* Section = KordelIni::Inspektor::Section;
inline constexpr const char* InspPort = KordelIni::Inspektor::InspPort;
inline constexpr const char* StartCoreTout = KordelIni::Inspektor::StartCoreTout;
inline constexpr const char* ErrToAdminEml = KordelIni::Inspektor::ErrToAdminEml;
inline constexpr const char* SvcStartServer = KordelIni::Inspektor::SvcStartServer;
inline constexpr const char* IdleCloseToAdminEml = "IdleCloseToAdminEml";
inline constexpr const char* IdleReOpenToAdminEml = "IdleReOpenToAdminEml";
inline constexpr const char* InspAutoRestartSw = "InspAutoRestartSw";
inline constexpr const char* InspAutoRestartTime = "InspAutoRestartTime";
}  // namespace Inspektor

// The administrator's mail account: the keys and values of Kordel.ini [Eml].
namespace Eml = KordelIni::Eml;

// Another path of the program to start, by program name; set by hand.
namespace Redir {
inline constexpr const char* Section = "Redir";
inline constexpr const char* QuillonServer = "QuillonServer";
inline constexpr const char* Quillon = "Quillon";
}  // namespace Redir

// A required key that is missing reads as this.
inline constexpr int32_t Missing = -1;
// Minutes of a day: a daily restart time lies in 0..MinutesPerDay-1.
inline constexpr int32_t MinutesPerDay = 1440;

}  // namespace QuillonServiceIni

// The values of the file. The required keys (InspPort, StartCoreTout, SvcStartServer) hold
// QuillonServiceIni::Missing when the file lacks them.
struct TQuillonServiceIni {
    int32_t InspPort = QuillonServiceIni::Missing;
    int32_t StartCoreTout = QuillonServiceIni::Missing;  // seconds
    int32_t SvcStartServer = QuillonServiceIni::Missing; // 1 QuillonServer, 0 Quillon
    bool ErrToAdminEml = false;
    bool IdleCloseToAdminEml = false;
    bool IdleReOpenToAdminEml = false;
    bool InspAutoRestartSw = true;
    int32_t InspAutoRestartTime = 190;  // minute of the day
    TEmlAccount Eml;
    QString RedirQuillonServer;  // [Redir] QuillonServer, empty when not set
    QString RedirQuillon;        // [Redir] Quillon
};

// CommonAppDataDir + the file name (the folder given, when one is).
QString QuillonServiceIniPath(const QString& folder = QString());

// Reads every key. Required keys read as Missing when absent; the other keys keep the values
// `s` holds when absent. The password is read through the installation's secret store.
void ReadQuillonServiceIni(const plat::IniFile& ini, TQuillonServiceIni& s);

// Why the values read into `s` cannot be used, one text per key, in the order of the keys. The
// service needs InspPort, StartCoreTout, SvcStartServer and, while the daily restart is
// switched on, a minute of the day in InspAutoRestartTime; the viewer (`forService` false) only
// StartCoreTout and SvcStartServer (it shows a bad restart time itself). A key that is absent is
// named as missing ("Chybí hodnota ..."), one whose value is no number or out of its range as
// bad ("Chybná hodnota ...=value"). Empty when everything can be used.
QStringList QuillonServiceIniProblems(const plat::IniFile& ini, const TQuillonServiceIni& s, bool forService);

// Kordel's keys, in Kordel's order: [Inspektor] InspPort, StartCoreTout, ErrToAdminEml,
// SvcStartServer, then [Eml]. The viewer's keys and [Redir] stay as they are. False, with
// nothing written, when the password cannot be protected or the file cannot be written.
bool WriteQuillonServiceIniKordel(plat::IniFile& ini, const TQuillonServiceIni& s);

// The viewer's keys: [Inspektor] ErrToAdminEml, IdleCloseToAdminEml, IdleReOpenToAdminEml,
// InspAutoRestartSw, and InspAutoRestartTime when it is a minute of the day. Nothing else.
bool WriteQuillonServiceIniViewer(plat::IniFile& ini, const TQuillonServiceIni& s);
