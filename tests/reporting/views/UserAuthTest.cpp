// User rights: the stored password (a salted hash, a plain value of an earlier version
// re-hashed at its first use), the dialog's lock and its switch, and what Tarvex.ini and the
// record filter hold afterwards.
#include "common/uAnsiCompat.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uOnlineState.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uTarvexIni.h"
#include "reporting/views/uUserAuth.h"
#include "tests/reporting/views/MonitorTestSupport.h"

using montest::MonitorTest;

namespace {

// Checks the password functions alone, then the rights dialog against a real ini file. The dialog
// is filled by Prepare, takes typed text through EditChange, and is unlocked by TryPass or by
// saving a first password; after that OnRestr and OffRestr work the switch. Each change has to
// show in three places: the dialog's labels and buttons, the globals that TvkNameAllowed follows,
// and the file that the next start reads. Passwords are handled as ANSI bytes, so the accented
// literals, which are UTF-8 here, are converted before use.
AnsiString an(const char* utf8) { return An(QString::fromUtf8(utf8)); }

TEST(UserPassTest, NormalisingDropsOnlyBlanksAtTheEnds) {
    // Blanks inside stay, and a tab is no blank: it is kept even at the start.
    const std::pair<const char*, const char*> cases[] = {
        {"  heslo  ", "heslo"}, {"he slo", "he slo"}, {"\theslo ", "\theslo"}, {"   ", ""}, {"", ""}};
    for (const auto& [typed, want] : cases) EXPECT_EQ(PassNormalize(typed), want) << typed;
}

TEST(UserPassTest, AStoredHashMatchesTheSamePasswordInAnyCase) {
    const AnsiString stored = UserPassHash(an("Žluťoučký kůň"));
    ASSERT_TRUE(UserPassHashed(stored));
    EXPECT_EQ(stored.find(an("kůň")), std::string::npos);
    // Letter case is ignored in the match, so the upper-case form must not be readable in the
    // stored value either.
    EXPECT_EQ(stored.find(an("KŮŇ")), std::string::npos);
    EXPECT_NE(UserPassHash(an("Žluťoučký kůň")), stored) << "every hash has its own salt";
    struct Case {
        const char* typed;
        bool match;
    };
    const Case cases[] = {
        {"Žluťoučký kůň", true}, {"ŽLUŤOUČKÝ KŮŇ", true}, {"žluťoučký kůň", true},
        {"Žluťoučký kun", false}, {"Žluťoučký kůň!", false}, {"", false},
    };
    // Normalised before the match, as the typed text of the dialog is.
    for (const Case& c : cases) EXPECT_EQ(UserPassMatches(stored, PassNormalize(an(c.typed))), c.match) << c.typed;

    // A damaged or foreign value unlocks nothing.
    AnsiString flipped = stored;
    // A becomes B and anything else becomes A, so the character differs whatever the random salt
    // produced.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    // The prefix is 14 characters long, so the search starts at the count and finds the $ behind
    // it. afterCount begins with that $ and holds the salt and the hash.
    const AnsiString afterCount = stored.substr(stored.find('$', 14));
    for (const AnsiString& bad : {flipped, AnsiString("pbkdf2-sha256$"), AnsiString("pbkdf2-sha256$1$") + afterCount,
                                  AnsiString("pbkdf2-sha256$999999999") + afterCount})
        EXPECT_FALSE(UserPassMatches(bad, an("Žluťoučký kůň"))) << bad;
}

TEST(UserPassTest, APlainPasswordOfAnEarlierVersionStillMatches) {
    // A value without the hash prefix counts as plain text.
    EXPECT_FALSE(UserPassHashed("Heslo1"));
    EXPECT_TRUE(UserPassMatches("Heslo1", "HESLO1"));
    // Case is folded for accented letters too, not just for ASCII.
    EXPECT_TRUE(UserPassMatches(an("Čáp"), an("čÁP")));
    EXPECT_FALSE(UserPassMatches("Heslo1", "Heslo"));
    // An empty stored value means no password, so even an empty input does not match it.
    EXPECT_FALSE(UserPassMatches("", ""));
}

class UserAuthTest : public MonitorTest {
protected:
    void TearDown() override {
        // These globals outlive the test, and a restriction left on would hide workplaces from the
        // next one.
        UserRestrPass.clear();
        UserRestrSw = false;
        UserRestrSet(false, {});
        ReloadBitsPending = 0;
        MonitorTest::TearDown();
    }
    void started(const std::string& ini) {
        // The file must be written before start(), which reads the restriction from it.
        tarvexIni(ini);
        ASSERT_TRUE(start());
        // The start may leave requests behind; cleared, so that a bit seen later comes from the
        // dialog.
        ReloadBitsPending = 0;
    }
    // Read from disk at each call, so the checks see what was saved and not what is in memory.
    plat::IniDocument ini() const { return plat::IniFile(cfgDirLo() + "Tarvex.ini").Snapshot(); }
    void tick(TUserAuth& a, const QStringList& names) {
        // Names not listed are unticked, so the result does not depend on the earlier ticks.
        for (auto& i : a.Items) i.Checked = names.contains(i.Name);
    }
    TUserAuth auth_;
};

TEST_F(UserAuthTest, TheFirstPasswordUnlocksTheSwitchAndIsStoredHashed) {
    started("[Glob]\nUserRestrSw=0\n[UserSelWorkPlaceLi]\nA1=Pila\n");
    // The two lists overlap and the first repeats a name; both must merge into one entry per name.
    // The tick comes from the selection stored in the file.
    auth_.Prepare({"Lis 1", "Pila", "Lis 1"}, {"Pila", "Vrtačka"});
    EXPECT_TRUE(auth_.PassOK) << "nothing to unlock without a password";
    EXPECT_EQ(auth_.Lbl2, QString::fromUtf8("Heslo není uloženo."));
    EXPECT_EQ(auth_.Lbl3, QString::fromUtf8("Omezení uživatele VYPNUTO."));
    std::vector<std::pair<QString, bool>> items;
    for (const auto& i : auth_.Items) items.emplace_back(i.Name, i.Checked);
    EXPECT_EQ(items, (std::vector<std::pair<QString, bool>>{
                         {"Lis 1", false}, {"Pila", true}, {QString::fromUtf8("Vrtačka"), false}}))
        << "each name once";
    EXPECT_FALSE(auth_.SavePassEnabled || auth_.TryPassEnabled || auth_.OnEnabled || auth_.OffEnabled);

    // The blanks are dropped before saving: the password is accepted further down without them and
    // in lower case.
    auth_.EditChange(" Tajné ");
    EXPECT_TRUE(auth_.SavePassEnabled);
    EXPECT_FALSE(auth_.TryPassEnabled);
    ASSERT_TRUE(auth_.SavePass());
    EXPECT_TRUE(auth_.OnEnabled && auth_.OffEnabled);
    // The file and the global must hold the same hash, or the check would differ after a restart.
    const std::string stored = ini().readString("Glob", "UserRestrPass", "");
    EXPECT_TRUE(UserPassHashed(stored));
    EXPECT_EQ(stored, UserRestrPass);
    EXPECT_EQ(stored.find(an("TAJN")), std::string::npos);
    EXPECT_FALSE(UserRestrActive) << "a new password is in force with the next switch";

    tick(auth_, {"Lis 1"});
    // One state for a workplace about to be hidden and one for the workplace that stays.
    TvkQStateAdd("Pila", 1, 0);
    TvkQStateAdd("Lis 1", 1, 0);
    ASSERT_TRUE(auth_.OnRestr());
    ASSERT_EQ(aTvk_QStt.size(), 1u) << "the on-line state of a hidden workplace goes";
    EXPECT_EQ(aTvk_QStt[0].Q_TvkName, "Lis 1");
    EXPECT_TRUE(UserRestrActive);
    EXPECT_EQ(UserSelWorkPlaceLi, QStringList{"Lis 1"});
    EXPECT_EQ(auth_.Lbl3, QString::fromUtf8("Omezení uživatele ZAPNUTO."));
    // The loaded records were filtered by the old rights, so the day file has to be read again.
    EXPECT_EQ(ReloadBitsPending & ReloadBitDayFile, ReloadBitDayFile);
    EXPECT_TRUE(TvkNameAllowed("Lis 1"));
    EXPECT_FALSE(TvkNameAllowed("Pila"));
    const plat::IniDocument d = ini();
    EXPECT_EQ(d.readString("Glob", "UserRestrSw", ""), "1");
    EXPECT_EQ(d.sectionValues("UserSelWorkPlaceLi"), std::vector<std::string>{"Lis 1"});

    // The next start reads it back, locked.
    TTarvexIniStart s;
    // Memory is cleared first, so the restriction can come back from the file alone.
    UserRestrSet(false, {});
    ASSERT_TRUE(TarvexIniLoad(s));
    EXPECT_TRUE(UserRestrActive);
    TUserAuth again;
    again.Prepare({}, {});
    EXPECT_FALSE(again.PassOK);
    again.EditChange("tajné");
    // While locked, the typed text can be tried but not saved, or the old password could simply be
    // replaced.
    EXPECT_FALSE(again.SavePassEnabled);
    EXPECT_TRUE(again.TryPassEnabled);
    EXPECT_FALSE(again.OffRestr()) << "the switch stays locked before the check";
    again.TryPass();
    EXPECT_TRUE(again.PassOK);
    EXPECT_EQ(again.Lbl9, QString::fromUtf8("  OK - odblokováno  "));
    ASSERT_TRUE(again.OffRestr());
    EXPECT_FALSE(UserRestrActive);
    EXPECT_TRUE(TvkNameAllowed("Pila"));
    EXPECT_EQ(ini().readString("Glob", "UserRestrSw", ""), "0");
}

TEST_F(UserAuthTest, AWrongPasswordKeepsTheDialogLockedAndWritesNothing) {
    started("[Glob]\nUserRestrSw=1\nUserRestrPass=" + UserPassHash("HESLO") + "\n[UserSelWorkPlaceLi]\nA1=Pila\n");
    // The raw bytes are kept, so even a rewrite with the same values in another layout would show.
    const std::string before = tarvexIniBytes();
    auth_.Prepare({"Pila", "Lis"}, {});
    // A zero in place of the last letter.
    auth_.EditChange("hesl0");
    auth_.TryPass();
    EXPECT_FALSE(auth_.PassOK);
    EXPECT_TRUE(auth_.Lbl9Visible);
    EXPECT_EQ(auth_.Lbl9, QString::fromUtf8("  ! Špatné heslo !  "));
    EXPECT_FALSE(auth_.OnEnabled || auth_.OffEnabled);
    // Called although the buttons are disabled: the methods must refuse by themselves.
    EXPECT_FALSE(auth_.SavePass());
    EXPECT_FALSE(auth_.OffRestr());
    EXPECT_EQ(tarvexIniBytes(), before);
    EXPECT_TRUE(UserRestrActive);
}

TEST_F(UserAuthTest, APlainPasswordOfAnEarlierVersionIsHashedAtItsFirstUse) {
    started("[Glob]\nUserRestrSw=1\nUserRestrPass=Heslo\n[UserSelWorkPlaceLi]\nA1=Pila\n");
    EXPECT_TRUE(UserRestrActive);
    auth_.Prepare({"Pila"}, {});
    EXPECT_FALSE(auth_.PassOK);
    // Blanks and case are treated for a plain stored value as for a hashed one.
    auth_.EditChange("  HESLO ");
    auth_.TryPass();
    EXPECT_TRUE(auth_.PassOK);
    // A successful check is enough to replace the plain value; no separate save is needed.
    const std::string stored = ini().readString("Glob", "UserRestrPass", "");
    EXPECT_TRUE(UserPassHashed(stored)) << stored;
    // The hash is made from the same password, so the user goes on with the one he knows.
    EXPECT_TRUE(UserPassMatches(stored, "heslo"));
    EXPECT_EQ(UserRestrPass, stored);
}

TEST_F(UserAuthTest, SwitchingOnWithoutAPasswordSavesTheSwitchButLeavesItOutOfForce) {
    started("[Glob]\nUserRestrSw=0\n");
    auth_.Prepare({"Pila", "Lis"}, {});
    tick(auth_, {});
    ASSERT_TRUE(auth_.OnRestr());
    // The switch is written as 1, but without a password nobody could be asked to unlock it, so it
    // has no effect and the label says off.
    EXPECT_FALSE(UserRestrActive);
    EXPECT_EQ(auth_.Lbl3, QString::fromUtf8("Omezení uživatele VYPNUTO."));
    EXPECT_EQ(ini().readString("Glob", "UserRestrSw", ""), "1");
    EXPECT_TRUE(TvkNameAllowed("Pila"));

    // With a password, switching on with nothing ticked hides every workplace.
    auth_.EditChange("x");
    ASSERT_TRUE(auth_.SavePass());
    // The password alone changes nothing in force; the switch has to be worked again.
    ASSERT_TRUE(auth_.OnRestr());
    EXPECT_TRUE(UserRestrActive);
    // An empty selection with the restriction in force means no workplace, not all of them.
    EXPECT_FALSE(TvkNameAllowed("Pila"));
    EXPECT_FALSE(TvkNameAllowed("Lis"));
    EXPECT_TRUE(ini().sectionValues("UserSelWorkPlaceLi").empty());
}

}  // namespace
