// Action threads against real peers: SMS to a fake modem on a pseudo-terminal, e-mails to the
// SMTP server on loopback, codes injected into a workplace; each thread's result in its entry.
#include "tests/collector/engine/MailTestSupport.h"

#include "collector/engine/uCoreJobThr.h"
#include "collector/engine/uCorePutAct.h"
#include "collector/engine/uCoreSysEvt.h"
#include "collector/engine/uCoreTimerThr.h"
#include "common/uLogFiles.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeModem.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using enginetest::kSmtpPassword;
using enginetest::SmtpEngineTest;
using testsupport::cp;
using testsupport::FakeModem;
using testsupport::ModemScript;

namespace {

// Fixture for the action threads. A test describes an action as a TAonWorkRec, call() puts it into
// aAonWork, starts its thread by index and waits for the end, and the checks then read the fields
// the thread wrote back into the entry.
class PutActTest : public SmtpEngineTest {
protected:
    void SetUp() override {
        SmtpEngineTest::SetUp();
        PutActAnyChGo = EvtSttUpdateGo = false;
        PutActThrSet(nullptr);
        QDir().mkpath(LogTempDir);
        aTvkCore.emplace_back().ModulName = "Lis 1";
    }
    void TearDown() override {
        // The threads are waited for before the flags are cleared: one still running could set
        // PutActAnyChGo again or write into the tables that the base class takes down.
        PutActThrEndAll(30000);
        PutActAnyChGo = EvtSttUpdateGo = false;
        PutActThrSet(nullptr);
        SmtpEngineTest::TearDown();
    }

    // An entry as the timer thread leaves it before the start: running, result unknown.
    static TAonWorkRec entry(const char* mode, std::vector<AnsiString> ps, int callCnt = 3, const char* tvk = "Lis 1") {
        TAonWorkRec a;
        a.AonName = "Akce";
        a.TvkName = tvk;
        a.SttName = "Stoji";
        a.AonPos = AonPosDowntimeBegin;
        a.AonModeStr = mode;
        // Parameters are assigned by position. {port, number, text} fills Ps1 to Ps3 and leaves
        // the others at their defaults; the tenth goes to PsA, and further ones are ignored.
        AnsiString* fields[] = {&a.Ps1, &a.Ps2, &a.Ps3, &a.Ps4, &a.Ps5, &a.Ps6, &a.Ps7, &a.Ps8, &a.Ps9, &a.PsA};
        for (size_t i = 0; i < ps.size() && i < 10; ++i) *fields[i] = ps[i];
        a.AonThrRun = true;
        // -1 is also the number expected after a call with a missing setting and after a thread
        // that did not start.
        a.AonResNo = -1;
        a.AonCallCnt = callCnt;
        return a;
    }
    // Returns the index that PutActThrCreate takes. Entries are only appended here, so an index
    // stays good for the rest of the test.
    static int add(const TAonWorkRec& a) {
        std::lock_guard g(csRunTables);
        aAonWork.push_back(a);
        return static_cast<int>(aAonWork.size()) - 1;
    }
    // Returns a copy made under csRunTables, because an action thread may be writing the same
    // entry while a test polls it.
    static TAonWorkRec at(int ndx) {
        std::lock_guard g(csRunTables);
        return aAonWork.at(static_cast<size_t>(ndx));
    }
    // Runs the call of a new entry to its end.
    static TAonWorkRec call(const TAonWorkRec& a) {
        const int ndx = add(a);
        EXPECT_NE(PutActThrCreate(ndx), nullptr);
        // This wait makes call() synchronous, so the copy returned below holds the final result.
        EXPECT_TRUE(PutActThrEndAll(30000));
        return at(ndx);
    }
    // The quote before the result is opened here, but closing it is left to the caller's text:
    // most expected results end with a quote, while the one for a sent e-mail does not.
    static std::string result(const char* text) {
        return cp("Dokončena akce: \"Akce\" spustění události: \"Stoji\" na pracovišti: \"Lis 1\". Výsledek: \"") +
               cp(text);
    }
    // The order matters, as each value lands in the Ps field of its position. Index 5 is the
    // login, which a test clears to get an incomplete account, and index 7 is the port the test
    // server really listens on.
    std::vector<AnsiString> mailPs(const char* to = "vedouci@example.test") const {
        return {"quillon@example.test", to, "Stroj stoji", cp("Lis 1 stojí"), "127.0.0.1", "mailer", kSmtpPassword,
                std::to_string(smtp_->port("plain")), "0", "1"};
    }
};

TEST_F(PutActTest, SmsResultsAreWrittenAndADeliveredTextEndsTheSeries) {
    ModemScript confirmed;
    ModemScript refused;
    refused.send = "+CMS ERROR: 500";
    const struct {
        const char* name;
        const ModemScript* modem;  // null: the number is missing
        int resNo;
        const char* text;
        // entry() starts with 3 calls. A failed call uses up one, 3 to 2, so that the action is
        // tried again; a delivered text sets -1, which ends the series at once.
        int callCntAfter;
    } cases[] = {
        {"delivered", &confirmed, 0, "SMS odeslána\"", -1},
        {"modem error", &refused, 3, "modem vrací chybu\"", 2},
        {"no number", nullptr, -1, "Chybí nastavení\"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FakeModem> modem;
        if (c.modem) modem = std::make_unique<FakeModem>(clock_, *c.modem);
        // Without a modem both the port and the number are unusable. The expected text is the one
        // for a missing setting, so the number has to be checked before a port failure can be
        // reported.
        const AnsiString port = modem ? An(modem->slavePath()) : AnsiString("/nonexistent/tty");
        const TAonWorkRec a = call(entry("PutSMS", {port, c.modem ? "+420601234567" : "", "Lis 1 stoji"}));
        EXPECT_EQ(a.AonResNo, c.resNo);
        EXPECT_EQ(a.AonResStr, result(c.text));
        EXPECT_EQ(a.AonCallCnt, c.callCntAfter);
        EXPECT_FALSE(a.AonThrRun);
        EXPECT_TRUE(a.AonThrEnd);
        if (modem) {
            // The command with the number ends with a carriage return, and the text follows it,
            // closed by 0x1A (Ctrl-Z), the character that ends a message after AT+CMGS.
            EXPECT_NE(modem->received().find("AT+CMGS=\"+420601234567\"\rLis 1 stoji\x1A"), std::string::npos);
        }
    }
    EXPECT_TRUE(PutActAnyChGo);
}

TEST_F(PutActTest, AnInjectedCodeIsEvaluatedForTheNamedWorkplaceOnly) {
    const TAonWorkRec ok = call(entry("PutBarCode", {"Obsluha", "Begin", "OP-1001"}));
    EXPECT_EQ(ok.AonResNo, 0);
    EXPECT_EQ(ok.AonResStr, result("OK\""));
    // The day log is the proof that the code was really evaluated, since the entry's own result
    // only says OK.
    EXPECT_NE(testsupport::readBytes(TempDayLogPath()).find("\"Lis 1\""), std::string::npos);
    EXPECT_NE(testsupport::readBytes(TempDayLogPath()).find("\"OP-1001\""), std::string::npos);

    // A workplace that does not exist: nothing injected, and that is reported as a failure.
    const TAonWorkRec missing = call(entry("PutBarCode", {"Obsluha", "Begin", "OP-1002"}, 3, "Lis 9"));
    EXPECT_EQ(missing.AonResNo, 1);
    EXPECT_NE(missing.AonResStr.find(cp("Pracoviště nenalezeno\"")), std::string::npos);
    EXPECT_EQ(testsupport::readBytes(TempDayLogPath()).find("OP-1002"), std::string::npos);
    EXPECT_EQ(missing.AonCallCnt, 2);

    const TAonWorkRec unknown = call(entry("PutFax", {"x"}));
    EXPECT_EQ(unknown.AonResStr, result("Err - neznámy typ akce\""));
    EXPECT_EQ(unknown.AonCallCnt, 2);
}

TEST_F(PutActTest, TheLastCallOfAnIdleOrInactivityEventEndsTheState) {
    // The downtime position is the counter-example: there the same call must leave the state open.
    for (char pos : {AonPosIdle, AonPosInactivity, AonPosDowntimeBegin}) {
        SCOPED_TRACE(pos);
        {
            std::lock_guard g(csRunTables);
            // Both states are rebuilt in each pass, because a pass that ends the state clears the
            // flag of "Lis 1".
            aSttWork.clear();
            for (const char* tvk : {"Lis 1", "Lis 2"}) {
                TSttWorkType s;
                s.SttName = "Stoji";
                s.TvkName = tvk;
                s.FromBegToEndOn = true;
                aSttWork.push_back(s);
            }
        }
        // "End" as its meaning makes the first of five calls the last.
        TAonWorkRec a = entry("PutBarCode", {"Obsluha", "End", "X"}, 5);
        a.AonPos = pos;
        const TAonWorkRec after = call(a);
        // The counter drops by one as usual, 5 to 4. It is therefore the "End" meaning, not a
        // used-up counter, that closes the state.
        EXPECT_EQ(after.AonCallCnt, 4);
        std::lock_guard g(csRunTables);
        EXPECT_EQ(aSttWork[0].FromBegToEndOn, pos == AonPosDowntimeBegin);
        EXPECT_TRUE(aSttWork[1].FromBegToEndOn);  // another workplace's state stays
    }
}

TEST_F(PutActTest, EmailsAreSentWithTheActionsAccountAndFailuresReported) {
    const TAonWorkRec sent = call(entry("PutEmail", mailPs()));
    EXPECT_EQ(sent.AonResNo, 0);
    EXPECT_EQ(sent.AonResStr, result("E-Mail úspěšně odeslán"));
    // take() also empties the server's list, so the last check of this test covers just the
    // refused and the incomplete e-mail.
    const auto got = smtp_->take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["login"].toString(), "mailer");
    EXPECT_EQ(got[0]["subject"].toString(), "Stroj stoji");
    EXPECT_EQ(bodyOf(got[0]), cp("Lis 1 stojí\r\n"));

    const TAonWorkRec refused = call(entry("PutEmail", mailPs("reject@example.test")));
    EXPECT_EQ(refused.AonResNo, 1);
    EXPECT_NE(refused.AonResStr.find(cp("E-Mail se nepodařilo odeslat. Chyba:")), std::string::npos);
    // The error text is kept in the entry, so the account's password must not appear in it.
    EXPECT_EQ(refused.AonResStr.find(kSmtpPassword), std::string::npos);

    std::vector<AnsiString> noUser = mailPs();
    noUser[5].clear();
    const TAonWorkRec incomplete = call(entry("PutEmail", noUser));
    EXPECT_EQ(incomplete.AonResStr, result("Chybí nastavení\""));
    EXPECT_TRUE(smtp_->take().empty());
}

TEST_F(PutActTest, CallsOfDifferentEntriesRunAtTheSameTime) {
    // The injected code waits for the configuration tables, held here; the e-mail goes out
    // meanwhile on its own thread.
    std::mutex m;
    // The handshake guarantees that csCfgTables is already held when the action threads start.
    // Without it the injected code could finish first and the test would prove nothing.
    std::condition_variable cv;
    bool holding = false, release = false;
    std::thread holder([&] {
        std::lock_guard h(csCfgTables);
        std::unique_lock l(m);
        holding = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    });
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return holding; });
    }
    const int code = add(entry("PutBarCode", {"Obsluha", "Begin", "OP-1001"}));
    const int mail = add(entry("PutEmail", mailPs()));
    ASSERT_NE(PutActThrCreate(code), nullptr);
    ASSERT_NE(PutActThrCreate(mail), nullptr);
    // Spinning on the e-mail's end while the lock is still held shows that the two calls do not
    // queue behind each other.
    EXPECT_TRUE(testsupport::spinUntil([&] { return at(mail).AonThrEnd; }));
    EXPECT_TRUE(at(code).AonThrRun);
    {
        // The flag is set under m, so the holder cannot miss the change between testing its
        // condition and going to sleep.
        std::lock_guard l(m);
        release = true;
    }
    cv.notify_all();
    // The holder has to end first, as its exit frees csCfgTables; until then the injected code
    // cannot go on and PutActThrEndAll would wait for it in vain.
    holder.join();
    ASSERT_TRUE(PutActThrEndAll(30000));
    EXPECT_EQ(at(code).AonResNo, 0);
    EXPECT_EQ(smtp_->take().size(), 1u);
}

TEST_F(PutActTest, AnEntryWhoseThreadCannotStartIsFinishedAsAFailure) {
    const int ndx = add(entry("PutSMS", {"1", "+420601234567", "x"}));
    // Makes one thread start fail. The entry must still leave the running state and set the change
    // flag, otherwise it would look busy for good.
    CoreJobThrStartFailures = 1;
    EXPECT_EQ(PutActThrCreate(ndx), nullptr);
    const TAonWorkRec a = at(ndx);
    EXPECT_FALSE(a.AonThrRun);
    EXPECT_TRUE(a.AonThrEnd);
    EXPECT_EQ(a.AonResNo, -1);
    EXPECT_TRUE(PutActAnyChGo);
    EXPECT_EQ(PutActThrCreate(99), nullptr);  // no such entry
}

}  // namespace
