#pragma once
// Secrets (database, mail and action passwords) in the one protected form that every program of
// an installation reads and writes: AES-256-GCM under a random key kept in a file that only its
// owner can read. The stored text is "enc1:" + base64(nonce | ciphertext | tag), plain ASCII, so
// it fits an INI value or a database column unchanged.
//
// A value without the prefix was written by an earlier version in the clear; it is handed out as
// it stands and flagged, so that the caller stores it protected at its next save.
//
// The key lives in a folder of its own (mode 0700, the key 0600) that no server of the programs
// serves. Earlier versions kept it in the common application-data folder; a store given that
// folder as its legacy folder moves the key over on first use, so that every value protected
// before still decrypts.
#include <QString>

#include <string>
#include <string_view>

namespace plat {

inline constexpr std::string_view kSecretPrefix = "enc1:";
inline constexpr const char* kSecretKeyFileName = "secret.key";
// The key folder's name inside the common application-data folder.
inline constexpr const char* kSecretKeyFolderName = "Keys";

enum class SecretStatus {
    Ok,      // a protected value, decrypted
    Empty,   // no value at all
    Legacy,  // a value without the prefix: plain text of an earlier version
    Failed,  // marked protected but not readable with this installation's key (tampered, foreign,
             // damaged, or the key file is missing or unreadable); the result is empty
};

class SecretStore {
public:
    // The key file lives in keyFolder, which the store keeps at mode 0700. A key file found in
    // legacyFolder (where an earlier version kept it) is moved into keyFolder on first use; it
    // is removed there only once the same key is in place, and never when keyFolder already
    // holds a different key.
    explicit SecretStore(QString keyFolder, QString legacyFolder = {});
    const QString& keyFolder() const { return folder_; }
    QString keyFilePath() const;

    // Moves a key of the legacy folder into the key folder now (what every use does first).
    // True when no key is left in the legacy folder.
    bool adoptLegacyKey() const;

    // Protects bytes. The key file is created on first use (mode 0600; when two programs start at
    // once, both end up with the same key). An empty value stays empty. False when no key could
    // be read or made; stored is then empty.
    bool protect(std::string_view plain, std::string& stored) const;
    SecretStatus unprotect(std::string_view stored, std::string& plain) const;

    // Wide text: protected values hold UTF-8; a legacy value is 8-bit text of the code page.
    bool protectText(const QString& secret, std::string& stored) const;
    SecretStatus unprotectText(std::string_view stored, QString& secret) const;

    static bool isProtected(std::string_view stored);

private:
    static constexpr int kKeyLen = 32;
    // Reads the key; with create, makes it first when the file does not exist.
    bool loadKey(unsigned char (&key)[kKeyLen], bool create) const;
    // Creates the key folder when missing and keeps it private; false when it cannot be used.
    bool keyFolderReady() const;
    QString folder_;
    QString legacy_;
};

}  // namespace plat
