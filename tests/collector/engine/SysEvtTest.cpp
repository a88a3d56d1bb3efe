// System states and events: minute reads of a workplace against the states it watches, the
// events that begin and end, and the action calls they make through the real timer thread and
// action threads, time moved by the injected clock.
#include "tests/collector/engine/EngineTestSupport.h"

#include "collector/engine/uCorePutAct.h"
#include "collector/engine/uCoreSysEvt.h"
#include "collector/engine/uCoreTimerThr.h"
#include "common/uLogFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using enginetest::EngineTest;
using testsupport::cp;
using testsupport::readBytes;

namespace {

// A full hour, so the minute field of a log stamp equals the index of the read: read 4 happens at
// 07:04:00 and its lines carry minute 04.
const TDateTime kBase = EncodeDateTime(2024, 3, 15, 7, 0, 0, 0);

// What the screen log showed, by the minute (since 07:00) of its time stamp.
struct Seen {
    std::vector<std::pair<int, char>> events;         // 'B' begin, 'E' end
    std::vector<std::pair<int, std::string>> calls;   // action started
};

// The tests call ThrTimProc themselves, on their own thread and after moving the clock, so it is
// fixed which pass sees which time. A call made by a state is at first just an entry in aAonWork
// that waits; a later pass starts its thread.
class SysEvtTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CoreTimerServicesReset();
        MonitorStt = 2;
        PutActAnyChGo = EvtSttUpdateGo = false;
        // Far in the future, so the periodic counting of workplaces and runs does not come due in
        // these tests.
        NextInspCountTime = MaxDateTime;
        PutActThrSet(nullptr);
        QDir().mkpath(LogTempDir);
        QDir().mkpath(LogDataDir);
        // Set before the timer object is made, so that anything it takes from the clock at
        // construction is already test time.
        clock_.set(kBase);
        thr_ = std::make_unique<TCoreTimerThr>(false);
    }
    void TearDown() override {
        // Action threads write to the shared run tables, so they have to be finished before the
        // timer object goes and the flags are reset; a late one could otherwise change the state
        // the next test starts from.
        PutActThrEndAll(20000);
        thr_.reset();
        PutActAnyChGo = EvtSttUpdateGo = false;
        PutActThrSet(nullptr);
        EngineTest::TearDown();
    }

    // A workplace watching the given states.
    TModulRec& addTvk(const char* name, std::vector<AnsiString> states, int mode = 0) {
        TModulRec& r = aTvkCore.emplace_back();
        r.ModulName = name;
        r.No012WorkMode = mode;
        // A fresh start time keeps a workplace that has not reported any reads yet out of the
        // silence notice of the minute supervision.
        r.ReWriBeginDT = Now();
        r.SttNameArr = std::move(states);
        return r;
    }
    // A state watching "Lis 1" that calls "Zacatek" and "Konec"; both are SMS actions without
    // a number, which end at once with the missing-settings result.
    static TEvtSttRec state(const char* type, int begTi, int endTi, int maxCall, int hold) {
        TEvtSttRec e;
        e.EvtName = "Stoji";
        e.EvtTypeStr = type;
        e.TvkWatchLi = "|Lis 1|";
        e.BeginPutAct = "Zacatek";
        e.EndPutAct = "Konec";
        // The two counts are in minute reads, while the hold is in minutes: a begin at 07:01 with
        // a hold of 3 is past its hold at 07:04.
        e.SttBegTvkOffTi = begTi;
        e.SttEndTvkOnTi = endTi;
        e.MaxCallPutAct = maxCall;
        e.SttToutHoldOn = hold;
        return e;
    }
    static void configure(std::vector<TEvtSttRec> states) {
        // Both tables are replaced under one lock, so no other thread can see new states beside
        // old actions. Ps1 is the port shown in the action's description; the phone number is left
        // empty on purpose, so no modem is needed.
        std::lock_guard g(csCfgTables);
        aEvtStt = std::move(states);
        aAonCfg.clear();
        for (const char* name : {"Zacatek", "Konec"}) {
            TAonCfgRec a;
            a.AonName = name;
            a.AonModeStr = "PutSMS";
            a.Ps1 = "1";
            aAonCfg.push_back(a);
        }
    }

    // One timer pass; a started action thread is waited for, so its end is reported next pass.
    void pass() {
        // Waiting here means that an action is never still running when the next pass or read
        // comes, so calls are not refused for a busy action. A failed ASSERT leaves just this
        // helper, not the calling test.
        thr_->ThrTimProc();
        ASSERT_TRUE(PutActThrEndAll(20000));
    }
    // Minute reads from 07:00 on, one a minute, with a timer pass every second in between;
    // the last value stays for `extraMinutes` more reads.
    Seen run(const std::vector<int>& values, int extraMinutes = 0) {
        Seen seen;
        const int minutes = static_cast<int>(values.size()) + extraMinutes;
        for (int m = 0; m < minutes; ++m) {
            // Computed from the base for each minute rather than added up, so floating-point
            // errors do not accumulate over the run.
            clock_.set(kBase + m * 60.0 * OneSecond);
            // The index stops at the last value: {1, 0} with 8 extra minutes reads 1 once and then
            // 0 nine times. With extra minutes the list must not be empty, because size() - 1
            // would wrap around. The two -1 arguments are counters that were not read.
            SttWorkSwapProc(0, values[std::min<size_t>(m, values.size() - 1)], -1, -1);
            for (int s = 1; s < 60; ++s) {
                clock_.set(kBase + (m * 60.0 + s) * OneSecond);
                pass();
            }
            collect(seen);
        }
        return seen;
    }
    void collect(Seen& seen) {
        // Taking the lines empties the log, so a line is counted once even though this runs after
        // every simulated minute.
        for (const TCoreLmScrRec& l : CoreLmScr_Take()) {
            const std::string& s = l.S;
            // The stamp "2024-03-15 07:04:00 " is 20 characters long with the minute at offset 14.
            // Lines without it are skipped before stoi could throw on their text. The hour is
            // ignored, so a run has to stay under 60 minutes.
            if (s.size() < 20 || s.compare(0, 11, "2024-03-15 ") != 0) continue;
            const int minute = std::stoi(s.substr(14, 2));
            if (s.find(cp("(přerušení práce)")) != std::string::npos) seen.events.emplace_back(minute, 'B');
            // An end whose action call is cancelled is logged with the same words in parentheses,
            // so it counts as an 'E' too.
            if (s.find(cp("(obnovení práce)")) != std::string::npos) seen.events.emplace_back(minute, 'E');
            const std::string start = cp("Spouští se akce: \"");
            const size_t p = s.find(start);
            if (p != std::string::npos) {
                const size_t from = p + start.size();
                // Cuts the name up to its closing quote: from a line with akce: "Konec" Popis: it
                // keeps Konec.
                seen.calls.emplace_back(minute, s.substr(from, s.find('"', from) - from));
            }
        }
    }
    std::string screenText() {
        // This empties the log as well, so a second call in a test sees just the lines written
        // since the first. That is what lets a test tie a message to one particular step.
        std::string all;
        for (const auto& l : CoreLmScr_Take()) all += l.S + "\n";
        return all;
    }
    static TSttWorkType sttWork(int i) {
        // Returns a copy made under the lock, so the caller may look at it without holding
        // csRunTables. An index without an entry throws out_of_range and fails the test.
        std::lock_guard g(csRunTables);
        return aSttWork.at(static_cast<size_t>(i));
    }
    static TAonWorkRec aonWork(const char* name) {
        std::lock_guard g(csRunTables);
        for (const TAonWorkRec& a : aAonWork)
            if (a.AonName == name) return a;
        // An action without an entry gives a default record, so a check that a flag is false does
        // not prove by itself that the entry exists.
        return {};
    }

    std::unique_ptr<TCoreTimerThr> thr_;
    // As a member it is built before SetUp calls CoreTimerServicesReset and destroyed after
    // TearDown has finished.
    enginetest::ScopedTimerServices savedTimerServices_;
};

using Events = std::vector<std::pair<int, char>>;
using Calls = std::vector<std::pair<int, std::string>>;

struct SequenceCase {
    const char* name;
    TEvtSttRec cfg;
    std::vector<int> values;  // input 2 at the read of each minute
    int extraMinutes;
    Events events;
    Calls calls;
    bool activeAtEnd;
};

TEST_F(SysEvtTest, InputSequencesBeginAndEndTheirEventsAndCallTheActions) {
    auto st = [](const char* type, int beg, int end, int maxCall, int hold) { return state(type, beg, end, maxCall, hold); };
    // The fifth column of a call is the hold, the fourth the maximum of calls. In the swap-back
    // case, {1, 0, 1, 1, 0, 1, 1} with counts 2 and 1, the swap at read 1 starts the count, which
    // reaches 2 at read 3 although the input is on again. The end then waits for the next swap to
    // on, at read 5, plus one read: 6. For Idle with a maximum of 3, the begin call counts too:
    // minutes 1, 6 and 7 use it up, and the state ends although the input stays 0.
    const SequenceCase cases[] = {
        {"a downtime begins the third read after the swap", st("downtime", 3, 0, -1, 0), {1, 0, 0, 0, 0, 1}, 0,
         {{4, 'B'}, {5, 'E'}}, {{4, "Zacatek"}, {5, "Konec"}}, false},
        {"a count of 0 begins in the read of the swap", st("downtime", 0, 0, -1, 0), {1, 0}, 0, {{1, 'B'}},
         {{1, "Zacatek"}}, true},
        {"a swap back does not stop the count; the end needs a later swap to on", st("downtime", 2, 1, -1, 0),
         {1, 0, 1, 1, 0, 1, 1}, 0, {{3, 'B'}, {6, 'E'}}, {{3, "Zacatek"}, {6, "Konec"}}, false},
        {"a first read of 0 is in the state without a begin", st("downtime", 0, 0, -1, 0), {0, 0, 1}, 0, {{2, 'E'}},
         {{2, "Konec"}}, false},
        {"Idle calls at the begin, after the hold and 60 s later", st("Idle", 0, 0, 3, 5), {1, 0}, 8, {{1, 'B'}},
         {{1, "Zacatek"}, {6, "Zacatek"}, {7, "Zacatek"}}, false},
        {"Idle at its end calls nothing", st("Idle", 0, 0, 1, 5), {1, 0, 1}, 0, {{1, 'B'}}, {{1, "Zacatek"}}, false},
        {"inactivity without hold never calls", st("inactivity", 0, 0, -1, 0), {1, 0, 0, 1}, 0, {{1, 'B'}, {3, 'E'}},
         {}, false},
        {"inactivity calls once after its hold and ends the state", st("inactivity", 0, 0, -1, 3), {1, 0}, 4,
         {{1, 'B'}}, {{4, "Konec"}}, false},
        {"inactivity that ends before its hold calls nothing", st("inactivity", 0, 0, -1, 3), {1, 0, 0, 1}, 3,
         {{1, 'B'}, {3, 'E'}}, {}, false},
        {"a downtime past its timeout calls the end action twice", st("downtime", 0, 0, -1, 2), {1, 0, 0, 0, 0, 1}, 0,
         {{1, 'B'}, {5, 'E'}}, {{1, "Zacatek"}, {3, "Konec"}, {5, "Konec"}}, false},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture and each starts again at 07:00, so tables, workplaces and
        // old screen lines must go first. Otherwise sttWork(0) could belong to an earlier case,
        // and leftover lines would carry minutes that fit this one.
        CoreTablesClear();
        aTvkCore.clear();
        configure({c.cfg});
        addTvk("Lis 1", {"Stoji"});
        CoreLmScr_Take();
        const Seen seen = run(c.values, c.extraMinutes);
        EXPECT_EQ(seen.events, c.events);
        EXPECT_EQ(seen.calls, c.calls);
        EXPECT_EQ(sttWork(0).FromBegToEndOn, c.activeAtEnd);
    }
}

TEST_F(SysEvtTest, CountsGiveTheRunStateWithTheLastStateBetweenTheThresholds) {
    configure({state("downtime", 0, 0, -1, 0)});
    TModulRec& mode1 = addTvk("Lis 1", {"Stoji"}, 1);
    TModulRec& mode2 = addTvk("Lis 2", {"Stoji"}, 2);
    for (TModulRec* r : {&mode1, &mode2}) {
        r->In12WorkCntOff = 5.0;
        r->In12WorkCntOn = 10.0;
    }
    // With thresholds 5 and 10, a difference of 1 gives 2.5 and means off, 3 gives 7.5 and keeps
    // the last state, 5 gives 12.5 and means on. The second 3 therefore yields 1 where the first
    // yielded 0.
    mode2.In1Multi = 2.5;
    // Mode 1 reads the counter-2 difference, mode 2 the counter-1 difference times In1Multi;
    // -1 is a minute that was not read.
    const struct {
        int ndx, count;
        double x;
    } reads[] = {{0, 3, 0.0}, {0, 7, 0.0}, {0, 12, 1.0}, {0, 7, 1.0}, {0, 4, 0.0}, {0, -1, 0.0},
                 {1, 1, 0.0}, {1, 3, 0.0}, {1, 5, 1.0}, {1, 3, 1.0}, {1, -1, 1.0}};
    for (const auto& r : reads) {
        // The counter that the mode must not use gets 9, which lies between the thresholds and
        // could not cause the expected changes. Input 2 stays 1 throughout, so a 0 in LastInX
        // shows that the counts decide.
        SttWorkSwapProc(r.ndx, 1, r.ndx == 0 ? r.count : 9, r.ndx == 1 ? r.count : 9);
        EXPECT_EQ(sttWork(r.ndx).LastInX, r.x) << r.ndx << " " << r.count;
    }
}

TEST_F(SysEvtTest, EventsAreRecordedInTheDayLogWithTheirState) {
    configure({state("downtime", 0, 0, -1, 0)});
    addTvk("Lis 1", {"Stoji"});
    clock_.set(EncodeDateTime(2024, 3, 15, 7, 16, 1, 0));
    // This read puts the state's input on, so that the next one is a swap; with a begin count of 0
    // the event begins in that same read.
    SttWorkSwapProc(0, 1, -1, -1);
    SttWorkSwapProc(0, 0, -1, -1);
    const std::string day = readBytes(TempDayLogPath());
    // The text's own quotation marks cannot end the record's field.
    EXPECT_NE(day.find(cp("\"07:16:01\";\"5\";\"1\";\"Stoji\";\"Na pracovičti 'Lis 1' nastala systémová událost "
                          "'Stoji'(přerušení práce) a volá akci: 'Zacatek'\";\r\n")),
              std::string::npos)
        << day;
    // No timer pass has run, so the call is still waiting: the entry is filled in and both flags
    // are raised for the timer and the display, but no thread has started.
    const TAonWorkRec a = aonWork("Zacatek");
    EXPECT_TRUE(a.AonThrWait);
    EXPECT_EQ(a.AonPos, AonPosDowntimeBegin);
    EXPECT_EQ(a.AonInfoStr, cp("Odeslání SMS ->> COM: \"1\" Tel: \"\"  Text: \"\""));
    EXPECT_TRUE(PutActAnyChGo);
    EXPECT_TRUE(EvtSttUpdateGo);
}

TEST_F(SysEvtTest, ACallWhileTheActionStillRunsIsNotMade) {
    configure({state("downtime", 0, 0, -1, 0)});
    addTvk("Lis 1", {"Stoji"});
    SysEvtActionCall(true, true, "Lis 1", -1, "Stoji");
    {
        // The flags are set by hand to imitate a running action thread; none exists, so the test
        // decides exactly when the action is busy.
        std::lock_guard g(csRunTables);
        aAonWork[0].AonThrWait = false;
        aAonWork[0].AonThrRun = true;
    }
    // Cleared so that a refused call can be told from an accepted one, which would raise it again.
    PutActAnyChGo = false;
    SysEvtActionCall(true, true, "Lis 1", -1, "Stoji");
    EXPECT_NE(screenText().find(cp("Pozor! vykonává se předchozí akce :\"Zacatek\" volaná systémovým stavem: \"Stoji\"")),
              std::string::npos);
    EXPECT_FALSE(PutActAnyChGo);
    {
        // The action has ended, but no pass has reported it yet. The entry is refused in this
        // phase too, because a new call would overwrite a result nobody has seen; the pass that
        // reports the result clears AonThrEnd.
        std::lock_guard g(csRunTables);
        aAonWork[0].AonThrRun = false;
        aAonWork[0].AonThrEnd = true;
    }
    SysEvtActionCall(true, true, "Lis 1", -1, "Stoji");
    EXPECT_NE(screenText().find(cp("Pozor! nebylo uvolněno vlákno předchozí akce :\"Zacatek\"")), std::string::npos);
    EXPECT_EQ(aonWork("Zacatek").AonThrWait, false);
}

TEST_F(SysEvtTest, WhatCannotBeCalledIsReportedAndAPostponedEntryIsNotTriedAgain) {
    TEvtSttRec noAction = state("Idle", 0, 0, 3, 5);
    noAction.EvtName = "BezAkce";
    noAction.BeginPutAct.clear();
    TEvtSttRec unknownAction = state("downtime", 0, 0, -1, 0);
    unknownAction.EvtName = "Neznama";
    unknownAction.BeginPutAct = "Chybi";
    TEvtSttRec badMode = state("downtime", 0, 0, -1, 0);
    badMode.EvtName = "SpatnyTyp";
    badMode.BeginPutAct = "Tisk";
    configure({noAction, unknownAction, badMode, state("downtime", 0, 0, -1, 0)});
    {
        std::lock_guard g(csCfgTables);
        TAonCfgRec print;
        print.AonName = "Tisk";
        print.AonModeStr = "PutPrint";
        aAonCfg.push_back(print);
    }
    // The four names stop at successive stages of the lookup: no such state, a state without a
    // begin action, an action without settings, and an action with an unknown type.
    const struct {
        const char* stt;
        std::string line;
    } changes[] = {
        {"Nikde", cp("Nebylo nalezeno nastavení pro systémovou událost: \"Nikde\" na pracovišti: \"Lis 1")},
        {"BezAkce", cp("Nebylo nalezeno jméno akce volané systémovou událostí: \"BezAkce\" na pracovišti: \"Lis 1")},
        {"Neznama", cp("Nebylo nalezeno nastavení pro akci: \"Chybi\"")},
        {"SpatnyTyp", cp("Akce : \"Tisk\" má nastaven netnámý typ alce : \"PutPrint")},
    };
    for (const auto& c : changes) {
        SysEvtActionCall(true, true, "Lis 1", -1, c.stt);
        const std::string text = screenText();
        EXPECT_NE(text.find(c.line), std::string::npos) << c.stt << "\n" << text;
    }
    {
        // None of the refused calls may leave an entry behind, since a later pass could try to
        // start it.
        std::lock_guard g(csRunTables);
        EXPECT_TRUE(aAonWork.empty());
        // Due postponed calls whose state lost its configuration or whose action is neither
        // its begin nor its end action.
        TAonWorkRec lost;
        lost.AonName = "Zacatek";
        lost.TvkName = "Lis 1";
        lost.SttName = "Nikde";
        lost.AonCallCnt = 2;
        // One second in the past, so both entries, the second being a copy of the first, are due
        // at the first pass.
        lost.NextAonTime = Now() - OneSecond;
        TAonWorkRec stranger = lost;
        stranger.AonName = "Cizi";
        stranger.SttName = "Stoji";
        aAonWork = {lost, stranger};
    }
    for (int i = 0; i < 3; ++i) {
        clock_.advanceMs(250);
        thr_->ThrTimProc();
    }
    const std::string text = screenText();
    // First and last position agree when the text occurs no more than once in the output of the
    // three passes.
    EXPECT_EQ(text.find(cp("Nebylo nalezeno nastavení pro systémovou událost: \"Nikde\"")),
              text.rfind(cp("Nebylo nalezeno nastavení pro systémovou událost: \"Nikde\"")));
    EXPECT_NE(text.find(cp("Nebylo zjištěno jestli je akce \"Cizi\" pro začátek nebo konec stavu \"Stoji\"")),
              std::string::npos);
    std::lock_guard g(csRunTables);
    // The maximum date parks an entry: it stays in the table but never comes due again, which
    // keeps a hopeless call from being repeated on every pass.
    EXPECT_EQ(aAonWork[0].NextAonTime, MaxDateTime);
    EXPECT_EQ(aAonWork[1].NextAonTime, MaxDateTime);
}

TEST_F(SysEvtTest, AStateWithoutConfigurationIsReportedToTheStartJournal) {
    addTvk("Lis 1", {"Ztraceny"});
    // No states are configured in this test, so the lookup fails at the first read and no working
    // entry is made for the state.
    SttWorkSwapProc(0, 1, -1, -1);
    EXPECT_NE(screenText().find(cp("Chyba !!! nenašlo se nastavení stavu Ztraceny")), std::string::npos);
    EXPECT_NE(journal().find(cp("Chyba !!! nenašlo se nastavení stavu Ztraceny")), std::string::npos);
    std::lock_guard g(csRunTables);
    EXPECT_TRUE(aSttWork.empty());
}

TEST_F(SysEvtTest, AnInactivityStateThatNamesABeginActionWarnsAtItsEnd) {
    TEvtSttRec withBegin = state("inactivity", 0, 0, -1, 3);
    TEvtSttRec without = withBegin;
    without.EvtName = "Necinny";
    without.BeginPutAct.clear();
    configure({withBegin, without});
    addTvk("Lis 1", {"Stoji", "Necinny"});
    // With counts of 0 the second read begins both states and the third ends them. The clock
    // stands still, so the hold of 3 minutes cannot pass and the pending end call is cancelled.
    for (int v : {1, 0, 1}) SttWorkSwapProc(0, v, -1, -1);
    const std::string text = screenText();
    EXPECT_NE(text.find(cp("Na pracovičti \"Lis 1\" nastala systémová událost \"Stoji\"(obnovení práce) zrušeno volání akce \"Konec\"")),
              std::string::npos);
    const std::string warning = cp("Pozor! - Akci: \"Konec\" se nepodařilo najít předchozí akci: \"Zacatek\" pro její ukončení");
    EXPECT_EQ(text.find(warning), text.rfind(warning));  // the state that names none does not warn
    EXPECT_NE(text.find(warning), std::string::npos);
    for (const char* name : {"Konec"}) {
        const TAonWorkRec a = aonWork(name);
        // A count of -1 together with the maximum date is how a cancelled call looks: nothing is
        // left to repeat or to start.
        EXPECT_EQ(a.AonCallCnt, -1);
        EXPECT_EQ(a.NextAonTime, MaxDateTime);
        EXPECT_FALSE(a.AonThrWait);
    }
}

// Device threads, the timer thread with its action threads, and an HTTP-like thread that ends
// states by code, all on the same tables at once.
TEST_F(SysEvtTest, DeviceTimerAndActionThreadsShareTheTablesSafely) {
    TEvtSttRec idle = state("Idle", 0, 0, 2, 0);
    idle.TvkWatchLi.clear();
    std::vector<TEvtSttRec> states = {idle, state("downtime", 0, 0, -1, 1)};
    states[1].EvtName = "Prostoj";
    configure(states);
    constexpr int kThreads = 4, kPerThread = 5, kReads = 40;
    for (int i = 0; i < kThreads * kPerThread; ++i)
        addTvk(("Lis " + std::to_string(i)).c_str(), {"Stoji", "Prostoj"}).ModulName = "Lis " + std::to_string(i);
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        // This thread alone moves the clock, so time passes for the device threads while they are
        // in the middle of their reads.
        while (!stop) {
            clock_.advanceMs(250);
            thr_->ThrTimProc();
        }
    });
    std::vector<std::thread> devices;
    for (int t = 0; t < kThreads; ++t)
        devices.emplace_back([t] {
            // Thread t reads workplaces t * 5 to t * 5 + 4, so no workplace is read by two
            // threads; what they compete for is the shared tables. The input is on in one read of
            // three, which makes states begin and end all the time.
            for (int n = 0; n < kReads; ++n)
                for (int k = 0; k < kPerThread; ++k) SttWorkSwapProc(t * kPerThread + k, (n + k) % 3 == 0, -1, -1);
        });
    std::thread codes([] {
        for (int n = 0; n < 20; ++n) {
            // Configuration lock first, then run lock. Code that needs both has to keep to one
            // order, or two threads could wait for each other forever.
            std::lock_guard c(csCfgTables);
            std::lock_guard r(csRunTables);
            for (TSttWorkType& s : aSttWork) s.FromBegToEndOn = false;
        }
    });
    // The timer is stopped last, so that passes keep running for as long as reads and resets do.
    // Only when its thread has ended can no new action start, and waiting for the action threads
    // becomes final.
    for (auto& d : devices) d.join();
    codes.join();
    stop = true;
    timer.join();
    ASSERT_TRUE(PutActThrEndAll(20000));
    std::lock_guard g(csRunTables);
    // Two states on 20 workplaces make 40 entries. More would mean that two threads had both
    // created an entry for the same state.
    EXPECT_EQ(aSttWork.size(), static_cast<size_t>(2 * kThreads * kPerThread));
    for (const TAonWorkRec& a : aAonWork) EXPECT_FALSE(a.AonThrRun) << a.AonName << " " << a.TvkName;
}

}  // namespace
