/*
 * Encrypts short secrets for storage as text, using AES-256-GCM and a key kept in its own file. A
 * stored value is the prefix followed by the base64 of nonce, ciphertext and tag. Both directions
 * get the key through loadKey, which first tries to move a key over from the legacy folder; only
 * protect may create a new one. Values without the prefix are passed through as legacy text, and
 * the text variants add the character conversion around the byte functions.
 */
#include "SecretStore.h"

#include "AnsiCodec.h"
#include "Files.h"
#include "SpecialDirs.h"

#include <QByteArray>
#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Wipes a key buffer when it leaves scope.
template <size_t N>
struct KeyGuard {
    // A reference to the caller's buffer, so the guard must be declared after the buffer it wipes.
    // OPENSSL_cleanse is used because a plain memset of a dying buffer may be optimized away.
    unsigned char (&key)[N];
    ~KeyGuard() { OPENSSL_cleanse(key, N); }
};

// The additional authenticated data: the form's prefix, so that a value cannot be moved to
// another form unnoticed.
const unsigned char* aad() { return reinterpret_cast<const unsigned char*>(kSecretPrefix.data()); }

// Missing means that no file exists, and only then may a key be put in place. A file that exists
// but cannot be used is Bad and is left alone.
enum class KeyRead { Ok, Missing, Bad };

// A key file is a regular file (never followed through a link) of exactly n bytes.
KeyRead readKeyFile(const QByteArray& path, unsigned char* key, size_t n) {
    // A link as the last path component makes open fail with ELOOP, which counts as Bad.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? KeyRead::Missing : KeyRead::Bad;
    struct stat st {};
    // Checked on the open descriptor, so the file examined is the file read.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == n &&
                    ReadUpTo(fd, reinterpret_cast<char*>(key), n) == static_cast<int64_t>(n);
    ::close(fd);
    return ok ? KeyRead::Ok : KeyRead::Bad;
}

// Puts a key in place under `path`: written completely under a private name first and then
// linked to the key file's name. link() never replaces, so of two programs at once the second
// finds the first one's key. True when a key file now stands at `path` (ours or the other's).
bool publishKey(const QByteArray& path, const unsigned char* key, size_t n) {
    AtomicWriteOptions once;
    once.mode = 0600;
    once.replace = false;
    const std::string_view bytes(reinterpret_cast<const char*>(key), n);
    return WriteFileAtomic(QFile::decodeName(path), bytes, once) != AtomicWriteResult::Failed;
}

}  // namespace

SecretStore::SecretStore(QString keyFolder, QString legacyFolder)
    : folder_(std::move(keyFolder)), legacy_(std::move(legacyFolder)) {
    // "/a/b/" and "/a/b" must compare equal in adoptLegacyKey. Otherwise it would take one file
    // for both the old and the new key, find them identical and delete the only copy. A lone "/"
    // is kept.
    for (QString* f : {&folder_, &legacy_})
        while (f->size() > 1 && f->endsWith('/')) f->chop(1);
}

QString SecretStore::keyFilePath() const { return folder_ + "/" + kSecretKeyFileName; }

bool SecretStore::isProtected(std::string_view stored) { return stored.substr(0, kSecretPrefix.size()) == kSecretPrefix; }

bool SecretStore::keyFolderReady() const {
    if (folder_.isEmpty()) return false;
    const QByteArray dir = QFile::encodeName(folder_);
    struct stat st {};
    // The second stat fills st for a folder that was just created.
    if (::stat(dir.constData(), &st) != 0 && (!ForceDirectories(folder_) || ::stat(dir.constData(), &st) != 0))
        return false;
    if (!S_ISDIR(st.st_mode)) return false;
    // Only its owner may look inside; when that cannot be set the key itself is still 0600.
    if ((st.st_mode & 07777) != 0700) ::chmod(dir.constData(), 0700);
    return true;
}

// Moves the legacy key in an order that keeps it at every step: publish a copy, read it back,
// compare, and only then unlink the old file. True means that no legacy key is left to move.
bool SecretStore::adoptLegacyKey() const {
    if (legacy_.isEmpty() || legacy_ == folder_) return true;
    const QByteArray oldPath = QFile::encodeName(legacy_ + "/" + kSecretKeyFileName);
    unsigned char old[kKeyLen];
    KeyGuard<kKeyLen> oldGuard{old};
    const KeyRead r = readKeyFile(oldPath, old, kKeyLen);
    if (r == KeyRead::Missing) return true;
    // A damaged key is left where it is: whoever repairs it needs it.
    if (r != KeyRead::Ok || !keyFolderReady()) return false;
    const QByteArray path = QFile::encodeName(keyFilePath());
    unsigned char cur[kKeyLen];
    KeyGuard<kKeyLen> curGuard{cur};
    KeyRead c = readKeyFile(path, cur, kKeyLen);
    if (c == KeyRead::Missing) {
        if (!publishKey(path, old, kKeyLen)) return false;
        // Read back rather than assumed, since another program may have put its own key there
        // first.
        c = readKeyFile(path, cur, kKeyLen);
    }
    // Another key already in place: both stay, so that no value of either is lost.
    if (c != KeyRead::Ok || CRYPTO_memcmp(cur, old, kKeyLen) != 0) return false;
    // ENOENT means another program finished the same move before us.
    return ::unlink(oldPath.constData()) == 0 || errno == ENOENT;
}

bool SecretStore::loadKey(unsigned char (&key)[kKeyLen], bool create) const {
    if (folder_.isEmpty()) return false;
    // The result is not needed here: the file in the key folder decides what happens next.
    adoptLegacyKey();
    const QByteArray path = QFile::encodeName(keyFilePath());
    // The first pass may find no key and publish one; the second reads what then stands there.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const KeyRead r = readKeyFile(path, key, kKeyLen);
        // A damaged key ends the attempt. A fresh one in its place could not open the values
        // already encrypted.
        if (r != KeyRead::Missing) return r == KeyRead::Ok;
        if (!create || !keyFolderReady()) return false;
        unsigned char fresh[kKeyLen];
        KeyGuard<kKeyLen> freshGuard{fresh};
        if (RAND_bytes(fresh, kKeyLen) != 1 || !publishKey(path, fresh, kKeyLen)) return false;
        // Either ours is in place or another program's is: read whichever it is.
    }
    return false;
}

// Empty text stays empty and needs no key, matching SecretStatus::Empty on the way back. On
// failure `stored` is left empty.
bool SecretStore::protect(std::string_view plain, std::string& stored) const {
    stored.clear();
    if (plain.empty()) return true;
    unsigned char key[kKeyLen];
    KeyGuard<kKeyLen> guard{key};
    if (!loadKey(key, true)) return false;

    // Five bytes of text take 12 + 5 + 16 = 33 bytes here, which become 44 base64 characters after
    // the prefix.
    std::string buf(kNonceLen + plain.size() + kTagLen, '\0');
    auto* out = reinterpret_cast<unsigned char*>(buf.data());
    // A new nonce for every value: GCM loses its protection when a nonce repeats under one key.
    // The same text therefore gives a different result each time.
    if (RAND_bytes(out, kNonceLen) != 1) return false;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // The order is fixed: cipher, nonce length, then key and nonce, then the prefix as
    // authenticated data (null output), then the text. The tag can be fetched only after the final
    // call.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, out) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad(), static_cast<int>(kSecretPrefix.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out + kNonceLen, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + kNonceLen + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, out + kNonceLen + plain.size()) != 1) {
        OPENSSL_cleanse(buf.data(), buf.size());
        return false;
    }
    QByteArray b64 = QByteArray(buf.data(), static_cast<qsizetype>(buf.size())).toBase64();
    stored.assign(kSecretPrefix);
    stored.append(b64.constData(), static_cast<size_t>(b64.size()));
    return true;
}

SecretStatus SecretStore::unprotect(std::string_view stored, std::string& plain) const {
    plain.clear();
    if (stored.empty()) return SecretStatus::Empty;
    if (!isProtected(stored)) {
        plain.assign(stored);
        return SecretStatus::Legacy;
    }
    std::string_view body = stored.substr(kSecretPrefix.size());
    // Strict decoding, because the default skips invalid characters and would hide a damaged
    // value.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(body.data(), static_cast<qsizetype>(body.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // Below 28 bytes there is no room for nonce and tag, and ctLen would turn negative.
    if (!decoded || decoded.decoded.size() < kNonceLen + kTagLen) return SecretStatus::Failed;
    const QByteArray& raw = decoded.decoded;
    const auto* in = reinterpret_cast<const unsigned char*>(raw.constData());
    const int ctLen = static_cast<int>(raw.size()) - kNonceLen - kTagLen;

    unsigned char key[kKeyLen];
    KeyGuard<kKeyLen> guard{key};
    // No key is created here, since a fresh one could not open an existing value.
    if (!loadKey(key, false)) return SecretStatus::Failed;

    std::string out(static_cast<size_t>(ctLen) + 1, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    unsigned char tag[kTagLen];
    // Copied because the ctrl call takes a non-const pointer.
    std::copy(in + kNonceLen + ctLen, in + kNonceLen + ctLen + kTagLen, tag);
    // The final call verifies the tag, so a wrong key or a change to nonce, ciphertext or tag
    // fails there. Until then the decrypted bytes are unverified, which is why `plain` is filled
    // only after success.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, in) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad(), static_cast<int>(kSecretPrefix.size())) == 1 &&
              EVP_DecryptUpdate(ctx.get(), o, &len, in + kNonceLen, ctLen) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), o + len, &fin) == 1;
    if (!ok) {
        OPENSSL_cleanse(out.data(), out.size());
        return SecretStatus::Failed;
    }
    out.resize(static_cast<size_t>(len + fin));
    plain.swap(out);
    return SecretStatus::Ok;
}

bool SecretStore::protectText(const QString& secret, std::string& stored) const {
    QByteArray u8 = secret.toUtf8();
    bool ok = protect(std::string_view(u8.constData(), static_cast<size_t>(u8.size())), stored);
    // Only the UTF-8 copy is wiped; the caller's string is untouched.
    OPENSSL_cleanse(u8.data(), static_cast<size_t>(u8.size()));
    return ok;
}

SecretStatus SecretStore::unprotectText(std::string_view stored, QString& secret) const {
    std::string plain;
    SecretStatus s = unprotect(stored, plain);
    // Decrypted bytes are read as UTF-8, the form protectText encrypts, while legacy values go
    // through the ANSI conversion.
    if (s == SecretStatus::Ok)
        secret = QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
    else if (s == SecretStatus::Legacy)
        secret = AnsiToWide(plain);
    else
        secret.clear();
    OPENSSL_cleanse(plain.data(), plain.size());
    return s;
}

}  // namespace plat
