#pragma once
// Passwords kept in settings files (Kordel.ini [Glob] DBPass, [Eml] Password, ...) through the
// installation's secret store, whose key lives in its own folder Keys/ of the common
// application-data folder.
#include "platform/AnsiCodec.h"
#include "platform/SecretStore.h"

#include <QString>
#include <string_view>

namespace plat {
class IniFile;
}

// The store of this installation: its key file is in CommonAppDataDir + "Keys/" (the platform's
// common folder + "Velkaro/Tarvex/" while the start-up has not set it yet); a key that an earlier
// version left in CommonAppDataDir itself is moved there on first use.
plat::SecretStore InstallationSecretStore();

// The secret of [section] key. A protected value is decrypted; a value without the prefix is an
// earlier version's plain text and is returned as it is (status Legacy: the caller stores it
// protected at its next save). A value that cannot be read gives an empty text, status Failed
// and one error-log line naming the key (never the value).
QString ReadProtectedSetting(const plat::IniFile& ini, std::string_view section, std::string_view key,
                             plat::SecretStatus* status = nullptr);
// The same for a stored value already read (file names the file in the error-log line).
QString UnprotectStoredSetting(const AnsiString& stored, std::string_view section, std::string_view key,
                               const QString& file, plat::SecretStatus* status = nullptr);
// The stored form of a secret (empty stays empty); ok false when no key could be read or made.
AnsiString ProtectSetting(const QString& secret, bool* ok = nullptr);
// Writes the protected form; false (and nothing written) when it cannot be protected.
bool WriteProtectedSetting(plat::IniFile& ini, std::string_view section, std::string_view key,
                           const QString& secret);

// Kordel.ini (at `path`) with every password in protected form: [Glob] DBPass, [Eml] Password and
// Password of every action section. A value without the protected prefix (written by hand or by
// an earlier version) is protected in place; the file is rewritten only when one was found. True
// when no password is left in the clear (also when the file does not exist); false when one could
// not be protected or the file not rewritten, after one error-log line naming the file.
bool ProtectPlainPasswords(const QString& path);
