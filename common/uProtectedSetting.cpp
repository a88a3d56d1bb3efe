#include "common/uProtectedSetting.h"

#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"

plat::SecretStore InstallationSecretStore() {
    QString folder = CommonAppDataDir;
    if (folder.isEmpty()) folder = DefaultFolderSettings().CommonAppDataDir;
    if (!folder.endsWith('/')) folder += '/';
    return plat::SecretStore(folder + plat::kSecretKeyFolderName, folder);
}

QString UnprotectStoredSetting(const AnsiString& stored, std::string_view section, std::string_view key,
                               const QString& file, plat::SecretStatus* status) {
    QString secret;
    plat::SecretStatus s = InstallationSecretStore().unprotectText(stored, secret);
    if (s == plat::SecretStatus::Failed) {
        AddStrToLogFi("[" + AnsiString(section) + "] " + AnsiString(key) +
                      AnU8(": chráněnou hodnotu nelze přečíst klíčem této instalace (") + An(file) + ")");
    }
    if (status) *status = s;
    return secret;
}

QString ReadProtectedSetting(const plat::IniFile& ini, std::string_view section, std::string_view key,
                             plat::SecretStatus* status) {
    return UnprotectStoredSetting(ini.ReadString(section, key, ""), section, key, ini.fileName(), status);
}

AnsiString ProtectSetting(const QString& secret, bool* ok) {
    std::string stored;
    bool done = InstallationSecretStore().protectText(secret, stored);
    if (ok) *ok = done;
    return done ? stored : AnsiString();
}

bool WriteProtectedSetting(plat::IniFile& ini, std::string_view section, std::string_view key,
                           const QString& secret) {
    bool ok = false;
    AnsiString stored = ProtectSetting(secret, &ok);
    return ok && ini.WriteString(section, key, stored);
}
