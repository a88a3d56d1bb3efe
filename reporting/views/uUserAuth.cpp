/*
 * Hashes and checks the restriction password and keeps the state of the rights dialog. Prepare
 * starts a showing, and PassOK, true at once without a stored password or after a successful
 * TryPass, is what SavePass, OnRestr and OffRestr demand before they change anything. The
 * password, the switch and the visible list are shared variables, so changes reach the rest of the
 * program as well as the dialog. Writes of the new password and of the user's settings pass
 * through writeOk, which tells the user of a failure.
 */
#include "reporting/views/uUserAuth.h"

#include "common/uAnsiCompat.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uTarvexIni.h"

#include <QByteArray>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>

namespace {

constexpr char kPrefix[] = "pbkdf2-sha256$";
// Used for new hashes only. A check takes the count from the stored value, so a change here leaves
// older hashes valid while their count is within the limits below.
constexpr int kIterations = 600000;
// A stored count outside this range is no value of ours (and would stall the check).
constexpr int kMinIterations = 1000, kMaxIterations = 10000000;
// The hash length is also the size of THash and the exact decoded length a stored hash must have;
// a change would make stored hashes fail. The salt length matters only when a hash is made, as the
// check accepts any salt that is not empty.
constexpr int kSaltLen = 16, kHashLen = 32;

using THash = std::array<unsigned char, kHashLen>;

// Making and checking a hash both come through here, so the upper-casing is the same on both sides
// and letter case makes no difference.
bool derive(const AnsiString& normalized, const QByteArray& salt, int iterations, THash& out) {
    const AnsiString upper = plat::AnsiUpper(normalized);
    return PKCS5_PBKDF2_HMAC(upper.data(), static_cast<int>(upper.size()),
                             reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                             iterations, EVP_sha256(), kHashLen, out.data()) == 1;
}

THash sha256(const AnsiString& text) {
    THash h{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), h.data());
    return h;
}

}  // namespace

AnsiString PassNormalize(const AnsiString& typed) {
    // The end is cut first and then limits the search from the start, so a text of blanks only
    // gives an empty result. For "  ab " end becomes 4 and start 2, which leaves "ab".
    size_t end = typed.size();
    while (end > 0 && typed[end - 1] == ' ') --end;
    size_t start = 0;
    while (start < end && typed[start] == ' ') ++start;
    return typed.substr(start, end - start);
}

AnsiString UserPassHash(const AnsiString& normalized) {
    QByteArray salt(kSaltLen, '\0');
    // An empty result stands for failure, and callers must test for it before storing anything.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltLen) != 1) return {};
    THash h{};
    if (!derive(normalized, salt, kIterations, h)) return {};
    const QByteArray hash(reinterpret_cast<const char*>(h.data()), kHashLen);
    return kPrefix + std::to_string(kIterations) + "$" + salt.toBase64().toStdString() + "$" +
           hash.toBase64().toStdString();
}

bool UserPassHashed(const AnsiString& stored) { return stored.rfind(kPrefix, 0) == 0; }

bool UserPassMatches(const AnsiString& stored, const AnsiString& normalized) {
    if (!UserPassHashed(stored)) {
        // A plain value of an earlier version: compared through digests so that the time taken
        // tells nothing of where the texts differ.
        const THash a = sha256(plat::AnsiUpper(PassNormalize(stored))), b = sha256(plat::AnsiUpper(normalized));
        // An empty stored value never matches, although the digests of two empty texts would be
        // equal.
        return !stored.empty() && CRYPTO_memcmp(a.data(), b.data(), kHashLen) == 0;
    }
    // The size of kPrefix counts its closing zero, hence the minus one. What remains is count,
    // salt and hash; base64 does not use '$', so a well-formed value splits into exactly three
    // parts.
    const QList<QByteArray> parts = QByteArray::fromStdString(stored.substr(sizeof kPrefix - 1)).split('$');
    if (parts.size() != 3) return false;
    bool number = false;
    const int iterations = parts[0].toInt(&number);
    if (!number || iterations < kMinIterations || iterations > kMaxIterations) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[1]), want = QByteArray::fromBase64(parts[2]);
    THash h{};
    // The length of the decoded hash is tested before the comparison, which reads kHashLen bytes
    // from it whatever its size.
    if (salt.isEmpty() || want.size() != kHashLen || !derive(normalized, salt, iterations, h)) return false;
    return CRYPTO_memcmp(h.data(), want.constData(), kHashLen) == 0;
}

// ---- Dialog state ----

QStringList TUserAuth::ConfigWorkplaces() {
    const plat::IniDocument doc = plat::IniFile(CfgDirLo + "LocalSet/" + KordelIni::FileName).Snapshot();
    QStringList names;
    for (const std::string& v : doc.sectionValues(KordelIni::List::Modules)) names << Wi(v);
    return names;
}

QStringList TUserAuth::DayWorkplaces() {
    QStringList names;
    for (const TTvk_E_valDayRec& e : aTvk_Eval) names << Wi(e.E_TvkName);
    return names;
}

void TUserAuth::Prepare(const QStringList& configNames, const QStringList& dayNames) {
    // Without a stored password there is nothing to unlock, so a first password can be saved at
    // once.
    PassOK = UserRestrPass.empty();
    ShowStatus();
    Items.clear();
    // The order of the sources gives the order of the items. With A, B configured, B, C visible
    // and A, D in the day, the list is A, B, C, D with B and C ticked.
    const std::initializer_list<const QStringList*> sources{&configNames, &UserSelWorkPlaceLi, &dayNames};
    for (const QStringList* names : sources)
        for (const QString& n : *names)
            if (std::none_of(Items.begin(), Items.end(), [&](const TItem& i) { return i.Name == n; }))
                Items.push_back({n, false});
    for (TItem& i : Items) i.Checked = UserSelWorkPlaceLi.contains(i.Name);
    Edit.clear();
    Lbl9Visible = false;
    // On and Off stay disabled even when no password is stored; a successful TryPass or the saving
    // of a first password enables them.
    TryPassEnabled = SavePassEnabled = OnEnabled = OffEnabled = false;
}

void TUserAuth::ShowStatus() {
    const bool stored = !UserRestrPass.empty();
    Lbl2 = stored ? LngWi("HesloJeUlozeno", "Heslo je uloženo.") : LngWi("HesloNeniUlozeno", "Heslo není uloženo.");
    // The switch counts only together with a stored password; without one the status shows the
    // restriction as off.
    const bool on = stored && UserRestrSw;
    Lbl3 = on ? LngWi("OmezeniUzivatele", "Omezení uživatele ZAPNUTO.")
              : LngWi("OmezeniUzivatele1", "Omezení uživatele VYPNUTO.");
    Lbl3Colour = on ? TAuthColour::Red : TAuthColour::Teal;
}

void TUserAuth::EditChange(const QString& text) {
    Edit = text;
    Lbl9Visible = false;
    // Blanks alone do not count as typed. Saving also needs the unlocked state, trying needs a
    // stored password to compare with.
    const bool typed = !PassNormalize(An(text)).empty();
    SavePassEnabled = typed && PassOK;
    TryPassEnabled = typed && !UserRestrPass.empty();
}

void TUserAuth::TryPass() {
    const AnsiString n = PassNormalize(An(Edit));
    bool ok = true;
    if (!UserRestrPass.empty()) {
        ok = !n.empty() && UserPassMatches(UserRestrPass, n);
        // A plain password of an earlier version is kept no longer than its first use.
        if (ok && !UserPassHashed(UserRestrPass)) {
            const AnsiString hashed = UserPassHash(n);
            // The value in memory is replaced only after the file took the hash. If hashing or
            // writing fails, the plain value stays in both places and the unlocking still stands.
            if (!hashed.empty() && plat::IniFile(TarvexIniPath()).WriteString("Glob", "UserRestrPass", hashed))
                UserRestrPass = hashed;
        }
    }
    PassOK = ok;
    Lbl9Visible = true;
    Lbl9 = ok ? LngWi("OKOdblokovano", "  OK - odblokováno  ") : LngWi("SpatneHeslo", "  ! Špatné heslo !  ");
    Lbl9Colour = ok ? TAuthColour::Teal : TAuthColour::Red;
    OnEnabled = OffEnabled = ok;
    // A wrong password takes the save button away, but a right one does not bring it back:
    // EditChange does that at the next edit, when it finds PassOK set.
    SavePassEnabled = SavePassEnabled && ok;
}

bool TUserAuth::writeOk(bool ok) {
    if (!ok) plat::ShowMessage("Tarvex", Wi(L_NeZapsSoubor) + "\r" + TarvexIniPath(), plat::PromptIcon::Error);
    return ok;
}

bool TUserAuth::SavePass() {
    const AnsiString n = PassNormalize(An(Edit));
    if (n.empty() || !PassOK) return false;
    const AnsiString hashed = UserPassHash(n);
    // The hash is written before the value in memory changes, so after a failure the old password
    // stays in force.
    if (hashed.empty() || !writeOk(plat::IniFile(TarvexIniPath()).WriteString("Glob", "UserRestrPass", hashed)))
        return false;
    // This must come before the assignment below, which ends the state of having no password.
    if (UserRestrPass.empty()) OnEnabled = OffEnabled = true;
    UserRestrPass = hashed;
    ShowStatus();
    return true;
}

QStringList TUserAuth::ticked() const {
    QStringList names;
    for (const TItem& i : Items)
        if (i.Checked) names << i.Name;
    return names;
}

bool TUserAuth::OnRestr() {
    // The check is repeated here, so the action does not depend on the window keeping its button
    // disabled.
    if (!PassOK) return false;
    UserRestrSw = true;
    const bool active = !UserRestrPass.empty();
    // Without a stored password the restriction is passed on as inactive and the visible list is
    // kept; the ticks are taken over only when it becomes active.
    UserRestrSet(active, active ? ticked() : UserSelWorkPlaceLi);
    UserRestrDropHidden();
    ShowStatus();
    // The bit is added with OR so that other reloads already waiting are kept.
    ReloadBitsPending |= ReloadBitDayFile;
    return SaveUserSet();
}

bool TUserAuth::OffRestr() {
    if (!PassOK) return false;
    UserRestrSw = false;
    // The visible list is passed on unchanged, so switching off does not lose the choice of
    // workplaces.
    UserRestrSet(false, UserSelWorkPlaceLi);
    ShowStatus();
    ReloadBitsPending |= ReloadBitDayFile;
    return SaveUserSet();
}

bool TUserAuth::SaveUserSet() {
    ShowStatus();
    const QStringList names = ticked();
    // The switch and the list go into one Modify call. The ticked names are written whatever the
    // switch says, numbered from 1: X and Y become A1=X and A2=Y.
    return writeOk(plat::IniFile(TarvexIniPath()).Modify([&](plat::IniDocument& d) {
        d.setValue("Glob", "UserRestrSw", UserRestrSw ? "1" : "0");
        std::vector<std::pair<std::string, std::string>> list;
        for (qsizetype i = 0; i < names.size(); ++i) list.emplace_back("A" + std::to_string(i + 1), An(names[i]));
        d.rewriteSection("UserSelWorkPlaceLi", list);
    }));
}

void TUserAuth::SelectAll(bool checked) {
    // Only the ticks change here; OnRestr and SaveUserSet read them when they run.
    for (TItem& i : Items) i.Checked = checked;
}
