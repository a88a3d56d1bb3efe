/*
 * Reads, checks and writes the settings held in TQuillonServiceIni. ReadQuillonServiceIni fills
 * the structure, and QuillonServiceIniProblems then goes back to the text of the same file to tell
 * a missing value from a wrong one. The two writers each save their own share of the keys:
 * ErrToAdminEml is in both, the redirection paths are in neither. Each makes its changes inside
 * one Modify call and sets single keys, so the rest of the document stays as it was.
 */
#include "common/uQuillonServiceIni.h"

#include "common/uProtectedSetting.h"
#include "platform/Numbers.h"
#include "platform/SpecialDirs.h"

namespace Q = QuillonServiceIni;
namespace I = QuillonServiceIni::Inspektor;
namespace E = QuillonServiceIni::Eml;
namespace R = QuillonServiceIni::Redir;

namespace {

QString readW(const plat::IniFile& ini, const char* sec, const char* key, const QString& def) {
    return ini.ReadStringW(QString::fromLatin1(sec), QString::fromLatin1(key), def);
}

void setBool(plat::IniDocument& d, const char* sec, const char* key, bool v) { d.setValue(sec, key, v ? "1" : "0"); }
void setInt(plat::IniDocument& d, const char* sec, const char* key, int32_t v) {
    d.setValue(sec, key, std::to_string(v));
}
// The file takes 8-bit text, so a character that the code page lacks does not survive being saved
// and read again.
void setW(plat::IniDocument& d, const char* sec, const char* key, const QString& v) {
    d.setValue(sec, key, plat::WideToAnsi(v));
}

}  // namespace

QString QuillonServiceIniPath(const QString& folder) {
    // The first folder that is not empty wins: the argument, then CommonAppDataDir, then the
    // default, which serves a caller that runs before the start-up has set the global.
    QString dir = folder.isEmpty() ? CommonAppDataDir : folder;
    if (dir.isEmpty()) dir = DefaultFolderSettings().CommonAppDataDir;
    return IncludeTrailingSlash(dir) + Q::FileName;
}

void ReadQuillonServiceIni(const plat::IniFile& ini, TQuillonServiceIni& s) {
    const char* i = I::Section;
    // These three become Missing when the key is absent, whatever s held before, so an old value
    // cannot pass for one read from the file.
    s.InspPort = ini.ReadInteger(i, I::InspPort, Q::Missing);
    s.StartCoreTout = ini.ReadInteger(i, I::StartCoreTout, Q::Missing);
    s.SvcStartServer = ini.ReadInteger(i, I::SvcStartServer, Q::Missing);
    // From here to the end of the mail account an absent key keeps what s already holds, so the
    // caller must pass a structure with its defaults set.
    s.ErrToAdminEml = ini.ReadBool(i, I::ErrToAdminEml, s.ErrToAdminEml);
    s.IdleCloseToAdminEml = ini.ReadBool(i, I::IdleCloseToAdminEml, s.IdleCloseToAdminEml);
    s.IdleReOpenToAdminEml = ini.ReadBool(i, I::IdleReOpenToAdminEml, s.IdleReOpenToAdminEml);
    s.InspAutoRestartSw = ini.ReadBool(i, I::InspAutoRestartSw, s.InspAutoRestartSw);
    s.InspAutoRestartTime = ini.ReadInteger(i, I::InspAutoRestartTime, s.InspAutoRestartTime);

    const char* e = E::Section;
    TEmlAccount& m = s.Eml;
    m.ServerName = readW(ini, e, E::ServerName, m.ServerName);
    m.UserName = readW(ini, e, E::UserName, m.UserName);
    m.SMTPport = ini.ReadInteger(e, E::SMTPport, m.SMTPport);
    // Without the test an absent key would replace the password in s with an empty one. A value
    // that is present but cannot be decrypted does leave it empty.
    if (ini.ValueExists(e, E::Password)) m.Password = ReadProtectedSetting(ini, e, E::Password);
    m.EmlFrom = readW(ini, e, E::EmlFrom, m.EmlFrom);
    m.EmlTo = readW(ini, e, E::EmlTo, m.EmlTo);
    m.EmlSubj = readW(ini, e, E::EmlSubj, m.EmlSubj);
    m.EmlBody = readW(ini, e, E::EmlBody, m.EmlBody);
    m.Authentication = ini.ReadBool(e, E::Authentication, m.Authentication);
    m.EmlSslOn = ini.ReadBool(e, E::EmlSslOn, m.EmlSslOn);

    // Here an absent key clears the member, unlike the mail settings, so a path from an earlier
    // read does not stay in force.
    s.RedirQuillonServer = plat::ToSlashes(readW(ini, R::Section, R::QuillonServer, QString()));
    s.RedirQuillon = plat::ToSlashes(readW(ini, R::Section, R::Quillon, QString()));
}

QStringList QuillonServiceIniProblems(const plat::IniFile& ini, const TQuillonServiceIni& s, bool forService) {
    QStringList out;
    // The leading blank of the later texts is how the programs have always written them.
    auto check = [&](const char* lead, const char* key, int64_t lo, int64_t hi) {
        if (!ini.ValueExists(I::Section, key)) {
            out << QString::fromLatin1(lead) + QString::fromUtf8("Chybí hodnota ") + key;
            return;
        }
        // The text is read again because s holds only the number made from it, and the message has
        // to show what the file really says.
        const std::string text = ini.ReadString(I::Section, key, "");
        int64_t v = 0;
        if (!plat::ParseInt32Text(text, true, v) || v < lo || v > hi)
            out << QString::fromLatin1(lead) + QString::fromUtf8("Chybná hodnota ") + key + "=" +
                       QString::fromStdString(text);
    };
    // Both limits are allowed values: 1 and 65535 pass, 0 and 65536 are reported.
    if (forService) check("", I::InspPort, 1, 65535);
    check(" ", I::StartCoreTout, 1, INT32_MAX);
    check(" ", I::SvcStartServer, 0, 1);
    // Off, the time is not used; on, a time that is no minute of the day must not silently mean
    // "no daily restart". Absent, the default time holds.
    if (forService && s.InspAutoRestartSw && ini.ValueExists(I::Section, I::InspAutoRestartTime))
        check(" ", I::InspAutoRestartTime, 0, Q::MinutesPerDay - 1);
    return out;
}

bool WriteQuillonServiceIniKordel(plat::IniFile& ini, const TQuillonServiceIni& s) {
    // The password is protected before Modify begins, so a failure leaves the whole file untouched
    // instead of saving a new account without its password.
    bool protectedOk = false;
    const AnsiString password = ProtectSetting(s.Eml.Password, &protectedOk);
    if (!protectedOk) return false;
    return ini.Modify([&](plat::IniDocument& d) {
        const char* i = I::Section;
        setInt(d, i, I::InspPort, s.InspPort);
        setInt(d, i, I::StartCoreTout, s.StartCoreTout);
        setBool(d, i, I::ErrToAdminEml, s.ErrToAdminEml);
        setInt(d, i, I::SvcStartServer, s.SvcStartServer);
        const char* e = E::Section;
        const TEmlAccount& m = s.Eml;
        setW(d, e, E::ServerName, m.ServerName);
        setW(d, e, E::UserName, m.UserName);
        setInt(d, e, E::SMTPport, m.SMTPport);
        d.setValue(e, E::Password, password);
        setW(d, e, E::EmlFrom, m.EmlFrom);
        setW(d, e, E::EmlTo, m.EmlTo);
        setW(d, e, E::EmlSubj, m.EmlSubj);
        setW(d, e, E::EmlBody, m.EmlBody);
        setBool(d, e, E::Authentication, m.Authentication);
        setBool(d, e, E::EmlSslOn, m.EmlSslOn);
    });
}

// The ports, the start settings and the mail account are not written here, so s need not hold
// usable values for them.
bool WriteQuillonServiceIniViewer(plat::IniFile& ini, const TQuillonServiceIni& s) {
    return ini.Modify([&](plat::IniDocument& d) {
        const char* i = I::Section;
        setBool(d, i, I::ErrToAdminEml, s.ErrToAdminEml);
        setBool(d, i, I::IdleCloseToAdminEml, s.IdleCloseToAdminEml);
        setBool(d, i, I::IdleReOpenToAdminEml, s.IdleReOpenToAdminEml);
        setBool(d, i, I::InspAutoRestartSw, s.InspAutoRestartSw);
        // A time outside the day is skipped and the file keeps its former value, while the
        // switches above are saved all the same.
        if (s.InspAutoRestartTime >= 0 && s.InspAutoRestartTime < Q::MinutesPerDay)
            setInt(d, i, I::InspAutoRestartTime, s.InspAutoRestartTime);
    });
}
