#pragma once
// Secrets (database, mail and action passwords) in the one protected form that every program of
// an installation reads and writes: AES-256-GCM under a random key kept in a file that only its
// owner can read. The stored text is "enc1:" + base64(nonce | ciphertext | tag), plain ASCII, so
// it fits an INI value or a database column unchanged.
//
// A value without the prefix was written by an earlier version in the clear; it is handed out as
// it stands and flagged, so that the caller stores it protected at its next save.
#include <QString>

#include <string>
#include <string_view>

namespace plat {

inline constexpr std::string_view kSecretPrefix = "enc1:";
inline constexpr const char* kSecretKeyFileName = "secret.key";

enum class SecretStatus {
    Ok,      // a protected value, decrypted
    Empty,   // no value at all
    Legacy,  // a value without the prefix: plain text of an earlier version
    Failed,  // marked protected but not readable with this installation's key (tampered, foreign,
             // damaged, or the key file is missing or unreadable); the result is empty
};

class SecretStore {
public:
    // The key file lives in keyFolder (the programs pass the common application-data folder).
    explicit SecretStore(QString keyFolder);
    const QString& keyFolder() const { return folder_; }
    QString keyFilePath() const;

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
    QString folder_;
};

}  // namespace plat
