/*
 * Checks the encrypted store for settings against real key files in temporary folders. protect
 * turns plain text into an "enc1:" string under a 32-byte key kept in the store's folder, and
 * unprotect reverses it and reports a status; the Text pair does the same for QString. The key
 * file is the only state that stores share, so two stores on one folder read each other's values.
 * The later tests cover what may happen to that file: damage, a move from an earlier folder, a
 * clash of two keys, and several threads needing it at once.
 */
#include "platform/SecretStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <vector>

using plat::SecretStatus;
using plat::SecretStore;
using testsupport::fileMode;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

namespace {

TEST(SecretStore, ProtectedValueRoundTripsAndHidesThePlainText) {
    TempDir dir;
    // The slash at the end is left out for the second store below, so both spellings must lead to
    // the same key file.
    SecretStore store(dir.path() + "keys/");
    std::string a, b;
    ASSERT_TRUE(store.protect("s3cret'pass;word", a));
    ASSERT_TRUE(store.protect("s3cret'pass;word", b));
    EXPECT_EQ(a.substr(0, 5), "enc1:");
    EXPECT_EQ(a.find("s3cret"), std::string::npos);
    EXPECT_NE(a, b) << "each value carries its own nonce";
    // The secret itself holds a semicolon, so this also shows that its characters do not pass
    // through unencoded.
    EXPECT_EQ(a.find_first_of("\r\n;[]\""), std::string::npos) << "fits an INI value";

    // The key file was made on first use, readable by its owner only, in the folder given.
    EXPECT_EQ(fileMode(store.keyFilePath()), 0600u);
    EXPECT_EQ(readBytes(store.keyFilePath()).size(), 32u);

    // Another program of the installation (a new store on the same folder) reads it.
    SecretStore other(dir.path() + "keys");
    std::string plain;
    EXPECT_EQ(other.unprotect(a, plain), SecretStatus::Ok);
    EXPECT_EQ(plain, "s3cret'pass;word");
    EXPECT_EQ(other.unprotect(b, plain), SecretStatus::Ok);
    EXPECT_EQ(plain, "s3cret'pass;word");
}

TEST(SecretStore, WideTextKeepsEveryCharacterAndLegacyValuesAreCodePageText) {
    TempDir dir;
    SecretStore store(dir.path());
    const QString secret = QString::fromUtf8("Heslo žluťoučký € π");  // π is not in windows-1250
    std::string stored;
    ASSERT_TRUE(store.protectText(secret, stored));
    QString back;
    EXPECT_EQ(store.unprotectText(stored, back), SecretStatus::Ok);
    EXPECT_EQ(back, secret);

    // An earlier version wrote the password in the clear, in the code page.
    EXPECT_EQ(store.unprotectText(testsupport::cp("žlutý kůň"), back), SecretStatus::Legacy);
    EXPECT_EQ(back, QString::fromUtf8("žlutý kůň"));

    // back still holds the text of the legacy value, so the next check proves that the call clears
    // it.
    EXPECT_EQ(store.unprotectText("", back), SecretStatus::Empty);
    EXPECT_TRUE(back.isEmpty());
    // A folder of its own, because the store above has already made a key and would hide one made
    // here.
    SecretStore fresh(dir.path() + "fresh");
    ASSERT_TRUE(fresh.protect("", stored));
    EXPECT_TRUE(stored.empty()) << "an empty setting stays empty";
    EXPECT_FALSE(QFile::exists(fresh.keyFilePath())) << "no key is made for nothing";
}

TEST(SecretStore, DamagedOrForeignValuesFailWithoutOutput) {
    TempDir dir;
    SecretStore store(dir.path() + "a");
    SecretStore foreign(dir.path() + "b");
    std::string good, alien;
    ASSERT_TRUE(store.protect("password", good));
    ASSERT_TRUE(foreign.protect("password", alien));

    // Flips the lowest bit of one byte, counted from the end of the decoded value: 1 is the last
    // byte, and the full size gives index 0, the first byte. substr(5) drops the "enc1:" prefix,
    // which is put back after encoding, so the result is still well-formed and only its content is
    // wrong.
    auto flipped = [&](size_t fromEnd) {
        QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(good.substr(5)));
        raw[raw.size() - static_cast<qsizetype>(fromEnd)] ^= 0x01;
        return "enc1:" + raw.toBase64().toStdString();
    };
    // The byte positions follow the order nonce, ciphertext, tag: 1 from the end falls in the tag,
    // 17 is just before a tag of 16 bytes, and the full size reaches the start of the nonce.
    struct Case {
        const char* what;
        std::string stored;
    } cases[] = {
        {"ciphertext byte changed", flipped(17)},
        {"tag byte changed", flipped(1)},
        {"nonce byte changed", flipped(static_cast<size_t>(
                                   QByteArray::fromBase64(QByteArray::fromStdString(good.substr(5))).size()))},
        {"cut short", good.substr(0, good.size() - 8)},
        {"only the prefix", "enc1:"},
        {"not base64", "enc1:@@@not*base64@@@"},
        {"another installation's key", alien},
    };
    for (const auto& c : cases) {
        // Starts non-empty, so that an empty result shows the failed call cleared it.
        std::string plain = "left over";
        EXPECT_EQ(store.unprotect(c.stored, plain), SecretStatus::Failed) << c.what;
        EXPECT_TRUE(plain.empty()) << c.what;
    }

    // Without its key file a protected value cannot be read, and reading makes no new key.
    SecretStore nokey(dir.path() + "none");
    std::string plain;
    EXPECT_EQ(nokey.unprotect(good, plain), SecretStatus::Failed);
    EXPECT_FALSE(QFile::exists(nokey.keyFilePath()));
}

TEST(SecretStore, ADamagedKeyFileIsNeverReplaced) {
    // Replacing it would make every stored secret of the installation unreadable for good.
    TempDir dir;
    SecretStore store(dir.path());
    // Five bytes where a key has 32, so the store finds a file but no usable key.
    ASSERT_TRUE(writeBytes(store.keyFilePath(), "short"));
    std::string stored;
    EXPECT_FALSE(store.protect("password", stored));
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(readBytes(store.keyFilePath()), "short");
}

TEST(SecretStore, TheKeyOfAnEarlierVersionMovesIntoItsOwnPrivateFolder) {
    TempDir dir;
    const QString common = dir.path() + "common";
    const QString keys = common + "/Keys";
    std::string before;
    // A store given one folder keeps its key directly in it. The temporary store is gone after
    // this line, but the key file stays for the next store to find.
    ASSERT_TRUE(SecretStore(common).protect("db password", before));  // the earlier layout
    const std::string key = readBytes(common + "/secret.key");
    ASSERT_EQ(key.size(), 32u);

    // The second folder is where an earlier key is looked for; the first is where the key belongs.
    SecretStore store(keys, common);
    std::string plain;
    // Nothing here asks for the move by name: a plain read is enough to have the old key in use.
    EXPECT_EQ(store.unprotect(before, plain), SecretStatus::Ok) << "values written before still decrypt";
    EXPECT_EQ(plain, "db password");
    EXPECT_EQ(readBytes(keys + "/secret.key"), key);
    EXPECT_EQ(fileMode(keys + "/secret.key"), 0600u);
    EXPECT_EQ(fileMode(keys), 0700u);
    EXPECT_FALSE(QFile::exists(common + "/secret.key")) << "nothing of the key is left where it was served";
    // Hidden files are counted too, so a temporary file left by the move would make this 2.
    EXPECT_EQ(QDir(keys).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A new installation makes its key in the private folder only.
    SecretStore fresh(dir.path() + "new/Keys", dir.path() + "new");
    std::string stored;
    ASSERT_TRUE(fresh.protect("x", stored));
    EXPECT_EQ(fileMode(dir.path() + "new/Keys"), 0700u);
    EXPECT_FALSE(QFile::exists(dir.path() + "new/secret.key"));
}

TEST(SecretStore, AnEarlierKeyIsNeverLost) {
    TempDir dir;
    const QString common = dir.path() + "common";
    std::string oldValue, newValue;
    ASSERT_TRUE(SecretStore(common).protect("old", oldValue));
    // The two stores make their keys separately, so common and common/Keys now hold different
    // ones.
    ASSERT_TRUE(SecretStore(common + "/Keys").protect("new", newValue));  // a key of its own already
    const std::string oldKey = readBytes(common + "/secret.key");

    SecretStore store(common + "/Keys", common);
    // Adopting would have to drop one of the two keys, and with it every value written under it,
    // so it is refused.
    EXPECT_FALSE(store.adoptLegacyKey());
    EXPECT_EQ(readBytes(common + "/secret.key"), oldKey) << "a different key stays where it is";
    std::string plain;
    // Each value still opens with the key it was written under: the new one through the private
    // folder, the old one through the common folder.
    EXPECT_EQ(store.unprotect(newValue, plain), SecretStatus::Ok);
    EXPECT_EQ(SecretStore(common).unprotect(oldValue, plain), SecretStatus::Ok);

    // A damaged earlier key is left alone as well, and no new key replaces it.
    TempDir dir2;
    ASSERT_TRUE(QDir().mkpath(dir2.path() + "c"));
    ASSERT_TRUE(writeBytes(dir2.path() + "c/secret.key", "short"));
    SecretStore damaged(dir2.path() + "c/Keys", dir2.path() + "c");
    // Keys holds no key this time, so the refusal comes from the damaged file itself and not from
    // a clash as above.
    EXPECT_FALSE(damaged.adoptLegacyKey());
    EXPECT_EQ(readBytes(dir2.path() + "c/secret.key"), "short");
}

TEST(SecretStore, ProgramsStartingAtOnceShareOneKey) {
    TempDir dir;
    constexpr int kThreads = 8;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<std::string> stored(kThreads);
    std::vector<char> ok(kThreads);  // not vector<bool>: its bits share words
    // Holds the threads back until all eight have built their store, so that their first protect
    // calls, which need a key, run as close together as possible.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            SecretStore s(dir.path() + "shared");
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            ok[i] = s.protect("pw" + std::to_string(i), stored[i]);
        });
    }
    for (auto& t : threads) t.join();
    SecretStore reader(dir.path() + "shared");
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(ok[i]) << i;
        std::string plain;
        // One reader has one key, so it can open all eight values only if every thread ended up
        // with that same key.
        EXPECT_EQ(reader.unprotect(stored[i], plain), SecretStatus::Ok) << i;
        EXPECT_EQ(plain, "pw" + std::to_string(i));
    }
    EXPECT_EQ(QDir(dir.path() + "shared").entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary key file is left behind";
}

}  // namespace
