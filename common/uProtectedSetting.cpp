/*
 * Turns passwords into their stored form and back, and converts those that a settings file still
 * holds in the clear. Both directions build the secret store anew from CommonAppDataDir on each
 * call, so a value can be read back only while that folder leads to the key it was written with.
 * Single values pass through UnprotectStoredSetting and ProtectSetting, while
 * ProtectPlainPasswords works on a whole file at once.
 */
#include "common/uProtectedSetting.h"

#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"

#include <QFileInfo>

#include <string>
#include <utility>
#include <vector>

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
    // ProtectSetting gives an empty text on failure; written without this test, it would wipe the
    // password already in the file.
    return ok && ini.WriteString(section, key, stored);
}

namespace {

// The sections and keys of Kordel.ini that hold a password, each whose value is in the clear.
std::vector<std::pair<std::string, std::string>> plainPasswords(const plat::IniDocument& d) {
    namespace K = KordelIni;
    std::vector<std::pair<std::string, std::string>> keys{{K::Glob::Section, K::Glob::DBPass},
                                                          {K::Eml::Section, K::Eml::Password}};
    const std::string_view action = K::Prefix::ActionCfg;
    // A section counts by the beginning of its name, so whatever follows the prefix makes a
    // further action with a password of its own.
    for (const std::string& sec : d.sections())
        if (sec.size() >= action.size() && plat::AnsiSameText(std::string_view(sec).substr(0, action.size()), action))
            keys.emplace_back(sec, K::Action::Password);
    std::vector<std::pair<std::string, std::string>> plain;
    for (auto& [sec, key] : keys) {
        const std::string v = d.readString(sec, key, "");
        // An empty value is left out because its protected form is empty too: it would be found
        // again on every call and the file rewritten each time.
        if (!v.empty() && !plat::SecretStore::isProtected(v)) plain.emplace_back(std::move(sec), std::move(key));
    }
    return plain;
}

}  // namespace

bool ProtectPlainPasswords(const QString& path) {
    if (!QFileInfo(path).isFile()) return true;
    plat::IniFile ini(path);
    if (plainPasswords(ini.Snapshot()).empty()) return true;
    const plat::SecretStore store = InstallationSecretStore();
    bool protectedAll = true;
    const bool written = ini.Modify([&](plat::IniDocument& d) {
        protectedAll = true;
        // The search is repeated on the document being changed, since the snapshot above may be
        // older than it.
        for (const auto& [sec, key] : plainPasswords(d)) {
            // A plain value is 8-bit text of the code page, as readers take an earlier version's.
            std::string stored;
            if (store.protectText(Wi(d.readString(sec, key, "")), stored))
                d.setValue(sec, key, stored);
            else
                protectedAll = false;
        }
    });
    // A value that fails does not stop the others: they are still converted and saved, but the
    // result is false.
    if (written && protectedAll) return true;
    AddStrToLogFi(AnU8("Hesla v souboru ") + An(path) + AnU8(" nelze uložit v chráněné podobě"));
    return false;
}
