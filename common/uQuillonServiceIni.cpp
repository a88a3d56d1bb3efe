#include "common/uQuillonServiceIni.h"

#include "common/uProtectedSetting.h"
#include "platform/SpecialDirs.h"

namespace Q = QuillonServiceIni;

namespace {

QString readW(const plat::IniFile& ini, const char* sec, const char* key, const QString& def) {
    return ini.ReadStringW(QString::fromLatin1(sec), QString::fromLatin1(key), def);
}

void setBool(plat::IniDocument& d, const char* sec, const char* key, bool v) { d.setValue(sec, key, v ? "1" : "0"); }
void setInt(plat::IniDocument& d, const char* sec, const char* key, int32_t v) {
    d.setValue(sec, key, std::to_string(v));
}
void setW(plat::IniDocument& d, const char* sec, const char* key, const QString& v) {
    d.setValue(sec, key, plat::WideToAnsi(v));
}

}  // namespace

QString QuillonServiceIniPath(const QString& folder) {
    QString dir = folder.isEmpty() ? CommonAppDataDir : folder;
    if (dir.isEmpty()) dir = DefaultFolderSettings().CommonAppDataDir;
    return IncludeTrailingSlash(dir) + Q::FileName;
}

void ReadQuillonServiceIni(const plat::IniFile& ini, TQuillonServiceIni& s) {
    const char* i = Q::Inspektor;
    s.InspPort = ini.ReadInteger(i, Q::InspPort, Q::Missing);
    s.StartCoreTout = ini.ReadInteger(i, Q::StartCoreTout, Q::Missing);
    s.SvcStartServer = ini.ReadInteger(i, Q::SvcStartServer, Q::Missing);
    s.ErrToAdminEml = ini.ReadBool(i, Q::ErrToAdminEml, s.ErrToAdminEml);
    s.IdleCloseToAdminEml = ini.ReadBool(i, Q::IdleCloseToAdminEml, s.IdleCloseToAdminEml);
    s.IdleReOpenToAdminEml = ini.ReadBool(i, Q::IdleReOpenToAdminEml, s.IdleReOpenToAdminEml);
    s.InspAutoRestartSw = ini.ReadBool(i, Q::InspAutoRestartSw, s.InspAutoRestartSw);
    s.InspAutoRestartTime = ini.ReadInteger(i, Q::InspAutoRestartTime, s.InspAutoRestartTime);

    const char* e = Q::Eml;
    TEmlAccount& m = s.Eml;
    m.ServerName = readW(ini, e, Q::ServerName, m.ServerName);
    m.UserName = readW(ini, e, Q::UserName, m.UserName);
    m.SMTPport = ini.ReadInteger(e, Q::SMTPport, m.SMTPport);
    if (ini.ValueExists(e, Q::Password)) m.Password = ReadProtectedSetting(ini, e, Q::Password);
    m.EmlFrom = readW(ini, e, Q::EmlFrom, m.EmlFrom);
    m.EmlTo = readW(ini, e, Q::EmlTo, m.EmlTo);
    m.EmlSubj = readW(ini, e, Q::EmlSubj, m.EmlSubj);
    m.EmlBody = readW(ini, e, Q::EmlBody, m.EmlBody);
    m.Authentication = ini.ReadBool(e, Q::Authentication, m.Authentication);
    m.EmlSslOn = ini.ReadBool(e, Q::EmlSslOn, m.EmlSslOn);

    s.RedirQuillonServer = plat::ToSlashes(readW(ini, Q::Redir, Q::QuillonServer, QString()));
    s.RedirQuillon = plat::ToSlashes(readW(ini, Q::Redir, Q::Quillon, QString()));
}

bool WriteQuillonServiceIniKordel(plat::IniFile& ini, const TQuillonServiceIni& s) {
    bool protectedOk = false;
    const AnsiString password = ProtectSetting(s.Eml.Password, &protectedOk);
    if (!protectedOk) return false;
    return ini.Modify([&](plat::IniDocument& d) {
        const char* i = Q::Inspektor;
        setInt(d, i, Q::InspPort, s.InspPort);
        setInt(d, i, Q::StartCoreTout, s.StartCoreTout);
        setBool(d, i, Q::ErrToAdminEml, s.ErrToAdminEml);
        setInt(d, i, Q::SvcStartServer, s.SvcStartServer);
        const char* e = Q::Eml;
        const TEmlAccount& m = s.Eml;
        setW(d, e, Q::ServerName, m.ServerName);
        setW(d, e, Q::UserName, m.UserName);
        setInt(d, e, Q::SMTPport, m.SMTPport);
        d.setValue(e, Q::Password, password);
        setW(d, e, Q::EmlFrom, m.EmlFrom);
        setW(d, e, Q::EmlTo, m.EmlTo);
        setW(d, e, Q::EmlSubj, m.EmlSubj);
        setW(d, e, Q::EmlBody, m.EmlBody);
        setBool(d, e, Q::Authentication, m.Authentication);
        setBool(d, e, Q::EmlSslOn, m.EmlSslOn);
    });
}

bool WriteQuillonServiceIniViewer(plat::IniFile& ini, const TQuillonServiceIni& s) {
    return ini.Modify([&](plat::IniDocument& d) {
        const char* i = Q::Inspektor;
        setBool(d, i, Q::ErrToAdminEml, s.ErrToAdminEml);
        setBool(d, i, Q::IdleCloseToAdminEml, s.IdleCloseToAdminEml);
        setBool(d, i, Q::IdleReOpenToAdminEml, s.IdleReOpenToAdminEml);
        setBool(d, i, Q::InspAutoRestartSw, s.InspAutoRestartSw);
        if (s.InspAutoRestartTime >= 0 && s.InspAutoRestartTime < Q::MinutesPerDay)
            setInt(d, i, Q::InspAutoRestartTime, s.InspAutoRestartTime);
    });
}
