/*
 * Runs the collector's periodic work on one background thread: Execute wakes after each period
 * and, while CoreTimerThrOn is set and MonitorStt is 2, calls ThrTimProc for one pass over the
 * housekeeping steps. Other threads ask for work through atomic flags, many of which the pass
 * takes with exchange(false). Most steps run inside thrSection, which times them and catches their
 * exceptions, so that one failing step does not stop those after it. Table entries are picked and
 * marked under their lock, while messages and file writes follow after its release. Follow-up work
 * is left to the next pass by setting a flag again.
 */
#include "uCoreTimerThr.h"

#include "collector/devices/uCoreModul.h"
#include "collector/devices/uCoreRovel.h"
#include "collector/devices/uCoreTvkThread.h"
#include "collector/engine/uCoreDataDir.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCorePutAct.h"
#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreSysEvt.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreUtil.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uApiXmlLog.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SystemInfo.h"
#include "platform/ThreadName.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

std::atomic<bool> AutoActAdded{false};
std::atomic<bool> RaiseExceptTestGo{false};
std::atomic<bool> AppTerminateGo{false};
std::atomic<bool> PutActAnyChGo{false};
// MaxDateTime keeps the supervision counters off, because a pass compares T with it. An earlier
// time stored here starts them, and they then repeat every 30 s.
std::atomic<double> NextInspCountTime{MaxDateTime};

// Text left for the timer thread, which writes it to the log file and empties it on its next pass;
// csScrErrMsg guards both steps.
AnsiString ScrErrMsg;
std::mutex csScrErrMsg;

TDateTime ThrLastRunTime = 0.0;
TDateTime NextMoveTime = 0.0;
int32_t ThrLastMin = -1;
bool ActWorkLogRun = false;
int32_t ActWorkLogNdx = -1;
bool FatalFirst = true;
TDateTime FatalEndTime = 0.0;
// Warning counters of the action steps: passes that met a running action (warning above 20),
// passes that met an ended one not yet released (above 10) and postponed calls that met a busy
// entry (above 10). Starting an action sets all three to 0.
int32_t PutActWaitCnt = 0, PutActFreeCnt = 0, PutActDelayCnt = 0;

std::atomic<int32_t> InspTvkAll{0}, InspTvkCon{0}, InspTvkRun{0};
std::atomic<int32_t> InspActAll{0}, InspActTyp0{0}, InspActTyp1{0}, InspActTyp2{0}, InspActTyp3{0}, InspActSpd{0};
std::atomic<int32_t> InspTvjAll{0}, InspTvjRun{0};
std::atomic<int64_t> InspMemAll{0};

// Working sums of the pass under way. ThrTimProc copies them to the ThrLast values at its end, so
// that readers do not meet a half-summed pass.
int64_t ThrSecStartTic = 0, ThrTicSum = 0, ThrSecMaxTic = 0;
AnsiString ThrSecName, ThrSecErrStr, ThrSecMaxName;
std::atomic<int64_t> ThrLastTicSum{0}, ThrLastSecMaxTic{0}, ThrRunLen{0}, ThrRunPeriod{0};
AnsiString ThrLastSecMaxName;
std::mutex csThrLastName;

// Returns a copy made under the lock, because the timer thread replaces the string whenever a pass
// completes.
AnsiString ThrLastSecMaxNameGet() {
    std::lock_guard g(csThrLastName);
    return ThrLastSecMaxName;
}

namespace {

std::mutex csPutActThr;
std::shared_ptr<ICorePutActThr> PutActThrObj;


// The bytes stand in the order blue, green, red from the high end: 0x0000FF is pure red and
// 0x800000 a dark blue.
constexpr int32_t clRed = 0x0000FF;
constexpr int32_t clOlive = 0x008080;
constexpr int32_t clBrown = 0x003090;
constexpr int32_t clPurple = 0x800080;
constexpr int32_t clNavy = 0x800000;

AnsiString q(const AnsiString& text) { return "\"" + text + "\""; }
AnsiString dated(const AnsiString& text) { return DateTimeToIsoAn(Now()) + "\t" + text; }

// A line queued whatever the screen mode says.
void forcedScr(const AnsiString& text, int32_t color) { AddLiToScrForced(text, color, false); }

// Sends one message to both the log file and the database log. The callers here pass -1 as ndx
// when the message belongs to no single workplace.
void modulMsg(int ndx, uint16_t kind, const AnsiString& text) {
    ModulMsgToLogFile(ndx, kind, text);
    ModulMsgToDbLog(ndx, kind, text);
}

void actionMsg(int aonNdx, uint16_t code, const AnsiString& text) {
    ActionMsgToLogFile(aonNdx, code, text);
    ActionMsgToDbLog(aonNdx, code, text);
}

int64_t tick() { return static_cast<int64_t>(GetTickCount()); }

// One step in a timing section; true when it raised nothing.
bool thrSection(const AnsiString& name, const std::function<void()>& step, bool log = true) {
    // An exception of the step ends here as text in ThrSecErrStr. With log set, ThrSecEnd records
    // it; with log false the caller must write ThrSecErrStr itself after a false result, before
    // the next section clears it.
    ThrSecBegin(name);
    bool ok = true;
    try {
        if (step) step();
    } catch (const std::exception& e) {
        ThrSecErr(e.what());
        ok = false;
    } catch (...) {
        ThrSecErr("?");
        ok = false;
    }
    ThrSecEnd(log);
    return ok;
}

int minuteOf(TDateTime t) {
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    return m;
}

// ---- Automatically added activities ----

constexpr const char* kActList = KordelIni::List::Activities;

// The list key of activity j: "A" + j, unless that key already names another activity (a
// switched-off one is listed but not in aActCfg); then the next free one.
std::string listKeyFor(const plat::IniDocument& d, int j, const AnsiString& name) {
    // A key taken by another activity is passed over, not overwritten, so a switched-off activity
    // keeps its entry. With j = 2, A2 is returned when it is free or already holds this name;
    // otherwise A3 is tried, and so on.
    for (int n = j;; ++n) {
        const std::string key = KordelIni::ListKey(n);
        std::string cur;
        if (!d.readValue(kActList, key, cur)) return key;
        if (plat::AnsiSameText(AnTrim(cur), name)) return key;
    }
}

// Compares trimmed names without regard to case, as listKeyFor does, so a name that differs only
// in case does not get a second entry.
bool listed(const plat::IniDocument& d, const AnsiString& name) {
    for (const std::string& key : d.sectionKeys(kActList)) {
        std::string cur;
        if (d.readValue(kActList, key, cur) && plat::AnsiSameText(AnTrim(cur), name)) return true;
    }
    return false;
}

// Writes one activity's keys in one re-read and write of Kordel.ini; an empty text on success.
AnsiString writeAutoActivity(plat::IniFile& ini, int j, const TActCfgRec& a) {
    namespace ka = KordelIni::Activity;
    const AnsiString sec = KordelIni::EntitySection(KordelIni::Prefix::ActivityCfg, a.ActName);
    // Tested before Modify, so that a name or code the file cannot hold leaves Kordel.ini
    // untouched. The returned text must begin with "refused", since writeAutoActivities looks for
    // that word to give up further tries.
    if (!plat::IniDocument::validSectionName(sec) || !plat::IniDocument::validValue(a.ActName) ||
        !plat::IniDocument::validValue(a.BegCode) || !plat::IniDocument::validValue(a.EndCode))
        return "refused name " + a.ActName;
    const bool ok = ini.Modify([&](plat::IniDocument& d) {
        if (!listed(d, a.ActName)) d.setValue(kActList, listKeyFor(d, j, a.ActName), a.ActName);
        d.setValue(sec, KordelIni::SwitchActivity, "1");
        d.setValue(sec, ka::BeginCode, a.BegCode);
        d.setValue(sec, ka::EndCode, a.EndCode);
        d.setValue(sec, ka::AutoEnd, a.AutoEndX ? "1" : "0");
        d.setValue(sec, ka::EndTOut, AnIntToStr(a.EndTOut));
        d.setValue(sec, ka::BegTOut, AnIntToStr(a.BegTOut));
    });
    return ok ? AnsiString() : KordelIni::FileName + (" " + a.ActName);
}

// Each activity still to be written goes to Kordel.ini once. One that failed stays marked and
// is tried on the next pass; the failure is thrown after the others were written.
void writeAutoActivities() {
    // Work on copies lets the table lock go before the slow file writes, so code evaluations on
    // other threads do not wait for them.
    std::vector<std::pair<int, TActCfgRec>> todo;
    {
        std::lock_guard g(csCfgTables);
        for (size_t j = 0; j < aActCfg.size(); ++j) {
            if (!aActCfg[j].AutoToIni) continue;
            // Cleared under the lock and before the write: a mark that is set again during the
            // write then survives for the next pass.
            aActCfg[j].AutoToIni = false;
            todo.emplace_back(static_cast<int>(j), aActCfg[j]);
        }
    }
    if (todo.empty()) return;
    AnsiString failed;
    for (const auto& [j, a] : todo) {
        AnsiString err;
        bool retry = true;
        try {
            if (!IniFiGl) throw std::runtime_error("IniFiGl = nil");
            err = writeAutoActivity(*IniFiGl, j, a);
            // A name that cannot stand in the file never will: not tried again.
            if (err.rfind("refused", 0) == 0) retry = false;
        } catch (const std::exception& e) {
            err = e.what();
        }
        if (err.empty()) continue;
        failed += (failed.empty() ? "" : ", ") + err;
        if (!retry) continue;
        std::lock_guard g(csCfgTables);
        // The table was unlocked during the write, so the index is checked against the size and
        // the name before the mark goes back.
        if (j < static_cast<int>(aActCfg.size()) && aActCfg[static_cast<size_t>(j)].ActName == a.ActName)
            aActCfg[static_cast<size_t>(j)].AutoToIni = true;
    }
    // The throw makes thrSection return false, and ThrTimProc then counts one serious error for
    // the pass, however many activities failed.
    if (!failed.empty()) throw std::runtime_error(failed);
}

// ---- Minute supervision ----

AnsiString reWriErrText(int conMode, const AnsiString& name) {
    switch (conMode) {
        case 1:
            return AnU8(" Pozor - při komunikaci s TarvexSWI z pracoviště ") + q(name) + AnU8(" došlo k nezámé výjimce");
        case 2:
            return AnU8(" Pozor - při komunikaci přes XmlApi s pracovištěm  ") + q(name) + AnU8(" došlo k nezámé výjimce");
        default:
            return AnU8(" Pozor - při komunikaci s HW Tarvexem z pracoviště ") + q(name) +
                   AnU8(" došlo k přijetí chybných dat");
    }
}

// Runs when the minute number changes, not after an exact 60 s; the first pass after the start
// calls it too, because ThrLastMin is then -1.
void minuteSupervision(TDateTime T, int minute) {
    if (aTvkCore.empty()) {
        // The message itself renews CommAliveTime, so it is not repeated until that time is more
        // than 60 s old again.
        if (Now() > CommAliveTime.load() + 60.0 * OneSecond) {
            CommAliveTime = Now();
            AddLiToScrDT(AnU8(" Počet sledovaných zařízení = 0."), clRed, false);
            modulMsg(-1, 12, "");
        }
        return;
    }
    thrSection("aTvkCore_test", [&] {
        for (size_t i = 0; i < aTvkCore.size(); ++i) {
            if (aTvkCore[i].SttRunExt <= 0) continue;
            const int ndx = static_cast<int>(i);
            if (CoreWindows) CoreWindows->ScrModulLine(ndx, false, 'X', clNavy, L_Automat, -1, 1, 1, 2);
            InputToLogFile(ndx, false, 0x31, 2, 1);
            InputToDbLog(ndx, 0x31, 2, 1);
        }
        AnsiString silent;
        for (size_t i = 0; i < aTvkCore.size(); ++i) {
            TModulRec& r = aTvkCore[i];
            // Both flags are taken before the test. Written straight into the ||, a set ReWriErr
            // would leave ReWriErrOut standing, and the same trouble would be reported again a
            // minute later. Only ReWriErr counts as a serious error.
            const bool devErr = r.ReWriErr.exchange(false);
            const bool outErr = r.ReWriErrOut.exchange(false);
            if (devErr || outErr) {
                AddLiToScrDT(reWriErrText(r.ConMode, r.ModulName), clRed, false);
                modulMsg(static_cast<int>(i), 11, r.getText(&TModulRec::ReWriErrStr));
                r.setText(&TModulRec::ReWriErrStr, "");
                if (devErr) ++FatalErrCnt;
            }
            const bool anyEnd = r.ReWriAnyEnd;
            // Without ReWriAnyEnd, a workplace is due only when its begin time is over 60 s old
            // and the minute is odd. With a begin at 10:00:30, the check at 10:01:00 is too early,
            // 10:02:00 falls in an even minute, and 10:03:00 reports it; the next report can come
            // at 10:05.
            const bool due = anyEnd || (T > r.ReWriBeginDT.load() + 60.0 * OneSecond && minute % 2 == 1);
            if (!due) continue;
            if (!anyEnd) silent += q(r.ModulName) + ", ";
            r.ReWriBeginOn = false;
            // Both outcomes restart the measurement, so the next silence is counted from now.
            r.ReWriBeginDT = Now();
            r.AnyReWriCnt = 0;
            r.AnyErrorCnt = 0;
            r.ReWriAnyEnd = false;
            r.ReWriThrEndCntX = 0;
        }
        if (!silent.empty()) AddLiToScrDT(AnU8(" Nepřišla žádná informace z pracoviště ") + silent, clRed, false);
        // Starts a new round of actWorkLogStep from the first entry, even when the previous round
        // has not reached the end.
        ActWorkLogRun = true;
        ActWorkLogNdx = 0;
    });
}

// ---- Running activities ----

void actWorkLogStep() {
    // Reports one running activity per pass, which spreads a long table over many passes. With
    // three entries of which the second is finished, the first pass reports entry 0 and leaves
    // ActWorkLogNdx at 1; the second skips 1, reports 2 and, as that is the last index, ends the
    // round.
    if (!ActWorkLogRun) return;
    int found = -1;
    TActWorkRec w;
    {
        std::lock_guard g(csRunTables);
        const int n = static_cast<int>(aActWork.size());
        // Covers an empty table as well as one that became shorter since the last pass.
        if (ActWorkLogNdx >= n) ActWorkLogRun = false;
        for (int j = ActWorkLogNdx; ActWorkLogRun && j < n; ++j) {
            ActWorkLogNdx = j + 1;
            if (j == n - 1) ActWorkLogRun = false;
            if (aActWork[static_cast<size_t>(j)].RecFree) continue;
            found = j;
            w = aActWork[static_cast<size_t>(j)];
            break;
        }
    }
    if (found < 0) return;
    thrSection("ActWorkToLogFile", [&] {
        AddLiToScrDT(AnU8(" Probíhá aktivita ID: ") + AnIntToStr(w.W_ActID) + "  " + LngAn("Jmeno", "Jméno") + ": " +
                         q(w.ActName) + "  " + LngAn("Pracoviste", "Pracoviště") + ": " + q(w.TvkName),
                     clOlive, false);
        ActWorkToLogFile(found);
        ActWorkToDbLog(found);
    });
}

void expiredActivities(TDateTime T) {
    std::vector<int32_t> ids;
    {
        std::lock_guard g(csRunTables);
        for (auto& w : aActWork) {
            // A run without a time limit has MaxDateTime here, which does not lie before T, so it
            // is left alone.
            if (w.RecFree || !(w.TOutEndTime < T)) continue;
            // Marking under the lock ends each run once: later passes skip it whatever the erase
            // below brings. The run number is kept instead of the index, because the number still
            // names the run after the lock is released.
            w.RecFree = true;
            ids.push_back(w.W_ActID);
        }
    }
    for (int32_t id : ids) {
        thrSection("ActWorkEraseFromIniUpdLowID", [id] { ActWorkEraseFromIniUpdLowID(id); });
        ActRunUpdateGo = true;
    }
}

// ---- Actions ----

struct AonView {
    // What the messages need of an entry, copied under csRunTables so that the texts can be built
    // and written after its release.
    AnsiString AonName, TvkName, SttName, AonInfoStr, AonResStr;
    int32_t AonResNo = 0;
};
AonView aonView(const TAonWorkRec& a) { return {a.AonName, a.TvkName, a.SttName, a.AonInfoStr, a.AonResStr, a.AonResNo}; }
AnsiString aonWho(const AonView& a) {
    return q(a.AonName) + AnU8(" volané stavem:") + q(a.SttName) + AnU8(" na pracovišti:") + q(a.TvkName);
}

void postponedActions(TDateTime T) {
    // The count is taken once, so entries appended by the calls below wait for the next pass. The
    // lock is released between entries, hence the second size test inside the loop.
    size_t n;
    {
        std::lock_guard g(csRunTables);
        n = aAonWork.size();
    }
    for (size_t j = 0; j < n; ++j) {
        bool due = false, busy = false;
        AonView v;
        {
            std::lock_guard g(csRunTables);
            if (j >= aAonWork.size()) break;
            const TAonWorkRec& a = aAonWork[j];
            // Both conditions are needed: a fresh entry has NextAonTime 0.0, which lies before any
            // T, and only its AonCallCnt of 0 keeps it from being called.
            due = a.AonCallCnt >= 1 && a.NextAonTime < T;
            busy = a.AonThrWait || a.AonThrRun || a.AonThrEnd;
            v = aonView(a);
        }
        if (!due) continue;
        if (busy) {
            // The entry is still taken by an earlier call, so this one stays due and is tried
            // again on the next pass. The counter is shared by the whole table; the eleventh delay
            // without a call or a start in between shows a line.
            if (++PutActDelayCnt > 10) {
                forcedScr(AnU8("Odloženo automatické volání Akce: ") + aonWho(v), clRed);
                PutActDelayCnt = 0;
            }
            continue;
        }
        // Called with csRunTables released, because the system-event code takes csCfgTables first;
        // calling it inside csRunTables would turn the lock order round.
        thrSection("ActionCallProc", [j] { SysEvtActionCall(false, false, "", static_cast<int>(j), ""); });
        EvtSttUpdateGo = true;
        PutActDelayCnt = 0;
    }
}

// The last entry that satisfies `pred`, -1 none (csRunTables held by the caller).
template <typename Pred>
int lastAon(Pred pred) {
    int found = -1;
    for (size_t j = 0; j < aAonWork.size(); ++j)
        if (pred(aAonWork[j])) found = static_cast<int>(j);
    return found;
}

// Moves actions along their flags AonThrWait, AonThrRun and AonThrEnd: results of ended actions
// are shown first, then one waiting action is started, and the previous action is watched only
// when none waits. A pass that leaves work over must set PutActAnyChGo again, since ThrTimProc has
// already cleared it and comes here only when it is set.
void putActAnyCh(TDateTime T) {
    // Ended actions.
    std::vector<std::pair<int, AonView>> ended;
    {
        std::lock_guard g(csRunTables);
        for (size_t j = 0; j < aAonWork.size(); ++j) {
            if (!aAonWork[j].AonThrEnd) continue;
            // Clearing the flag reports each result once and frees the entry: until then
            // postponedActions treats it as busy.
            aAonWork[j].AonThrEnd = false;
            ended.emplace_back(static_cast<int>(j), aonView(aAonWork[j]));
        }
    }
    for (const auto& [j, a] : ended) {
        // Zero gives one line, another value a second one with the description. The start sets
        // AonResNo to -1, so an action that ends without storing a result shows as unsuccessful.
        if (a.AonResNo == 0) {
            AddLiToScrDT(a.AonResStr, clBrown, false);
            actionMsg(j, 2, a.AonResStr);
        } else {
            AddLiToScrDT(a.AonResStr, clPurple, false);
            actionMsg(j, 2, a.AonResStr);
            const AnsiString why = AnU8("Popis neúspěšné akce ") + q(a.AonName) + " : " + a.AonInfoStr;
            AddLiToScrDT(why, clPurple, false);
            actionMsg(j, 2, why);
        }
        EvtSttUpdateGo = true;
    }

    // The next waiting action: the last one.
    int start = -1;
    bool moreWaiting = false;
    AonView sv;
    {
        std::lock_guard g(csRunTables);
        auto waiting = [](const TAonWorkRec& a) { return a.AonThrWait && !a.AonThrRun && !a.AonThrEnd; };
        start = lastAon(waiting);
        if (start >= 0) {
            TAonWorkRec& a = aAonWork[static_cast<size_t>(start)];
            // The change from waiting to running happens under the lock that found the entry, so
            // no other holder of csRunTables sees it in between. It also keeps the second search
            // below from finding the same entry again.
            a.AonThrWait = false;
            a.AonThrRun = true;
            a.AonResNo = -1;
            a.AonShowCha = T;
            sv = aonView(a);
            moreWaiting = lastAon(waiting) >= 0;
        }
    }
    if (start >= 0) {
        PutActWaitCnt = PutActFreeCnt = PutActDelayCnt = 0;
        const AnsiString text = AnU8("Spouští se akce: ") + q(sv.AonName) + " Popis: " + sv.AonInfoStr;
        forcedScr(dated(text), clBrown);
        actionMsg(start, 1, text);
        // The thread gets the index of its entry, and its object takes the place of the previous
        // action's object.
        PutActThrSet(PutActThrCreate(start));
        EvtSttUpdateGo = true;
        // One start per pass; the next waiting action follows on the next pass instead of
        // waiting for this one's end.
        if (moreWaiting) PutActAnyChGo = true;
        return;
    }

    // Otherwise watch the previous one.
    int running, endedNotFree = -1;
    AonView rv;
    {
        std::lock_guard g(csRunTables);
        running = lastAon([](const TAonWorkRec& a) { return a.AonThrRun; });
        // Looked for only when nothing runs. Ended entries were already taken at the top, so one
        // found here ended during this pass; the flag set below brings the next pass back to
        // report it.
        if (running < 0) endedNotFree = lastAon([](const TAonWorkRec& a) { return a.AonThrEnd; });
        const int shown = running >= 0 ? running : endedNotFree;
        if (shown >= 0) rv = aonView(aAonWork[static_cast<size_t>(shown)]);
    }
    if (running >= 0) {
        PutActAnyChGo = true;
        // The 21st pass that meets a running action shows the warning and calls Terminate on the
        // thread; the count then starts over, so both are repeated if the action goes on. The
        // pointer copy from PutActThrGet keeps the object alive during the call.
        if (++PutActWaitCnt > 20) {
            forcedScr(AnU8("Čeká se na dokončení minulé Akce: ") + aonWho(rv), clRed);
            PutActWaitCnt = 0;
            if (auto t = PutActThrGet()) t->Terminate();
        }
    } else if (endedNotFree >= 0) {
        PutActAnyChGo = true;
        if (++PutActFreeCnt > 10) {
            forcedScr(AnU8("Čeká se na uvolnění vlákna minulé Akce: ") + aonWho(rv), clRed);
            PutActFreeCnt = 0;
            // Gives up the stored reference only; a holder of another copy keeps the object alive.
            PutActThrSet(nullptr);
        }
    }
}

// ---- Supervision counters ----

void inspCounters(TDateTime T) {
    // Counted in local variables and stored when finished, so a reader on another thread sees the
    // old or the new number, not one still being counted up.
    int32_t con = 0, run = 0;
    for (const auto& r : aTvkCore) {
        if (r.ConnectOK) ++con;
        if (r.SttRunPiv) ++run;
    }
    InspTvkAll = static_cast<int32_t>(aTvkCore.size());
    InspTvkCon = con;
    InspTvkRun = run;
    int32_t all = 0, typ[4] = {0, 0, 0, 0}, spd = 0;
    {
        std::lock_guard g(csRunTables);
        for (const auto& w : aActWork) {
            if (w.RecFree) continue;
            ++all;
            // The range test protects the array of four. A run with another type is missing from
            // the four type counters but still counts in the total.
            if (w.ActTypSrv >= 0 && w.ActTypSrv <= 3) ++typ[w.ActTypSrv];
            if (w.SpeedChe) ++spd;
        }
    }
    InspActAll = all;
    InspActTyp0 = typ[0];
    InspActTyp1 = typ[1];
    InspActTyp2 = typ[2];
    InspActTyp3 = typ[3];
    InspActSpd = spd;
    int32_t tvj = 0, tvjRun = 0;
    {
        std::lock_guard g(csHttpGetCli);
        for (const auto& c : aHttpGetCli) {
            ++tvj;
            // A client counts as running when its last request is less than 60 s old.
            if (c.LGetTime > T - 60.0 * OneSecond) ++tvjRun;
        }
    }
    InspTvjAll = tvj;
    InspTvjRun = tvjRun;
    // Bytes to units of 1024 bytes. This comes last because ProcessWorkingSetSize can throw, and
    // the counters above are stored by then.
    InspMemAll = ProcessWorkingSetSize() / 1024;
}

// ---- Lantronix discovery ----

// Every device thread has taken the discovery's answer (LantronixGo), and clearing them.
bool tvkThrLantronixAllGo() {
    // Threads of another type are passed over and do not hold the answer back; without any
    // TCoreTvkThread the result is true.
    for (const auto& t : aTvkThr)
        if (auto* d = dynamic_cast<TCoreTvkThread*>(t.get()); d && !d->LantronixGo) return false;
    return true;
}

void tvkThrLantronixClear() {
    for (const auto& t : aTvkThr)
        if (auto* d = dynamic_cast<TCoreTvkThread*>(t.get())) d->LantronixGo = false;
}

void lantronixStep() {
    // Follows the search through its states: 0 is no search, 1 and 2 are under way until the
    // deadline moves them to 3, and 3 lasts until each device thread has set LantronixGo. Then the
    // marks are cleared and the state goes back to 0.
    ICoreLantronix& lnx = *CoreLantronix;
    const int stt = lnx.SearchStt();
    if (stt == 0) return;
    thrSection("LantronixSearch", [&] {
        if ((stt == 1 || stt == 2) && Now() > lnx.SearchDeadline()) {
            lnx.SetSearchStt(3);
            AnsiString missing;
            for (const auto& r : aTvkCore)
                if (!r.MacAdresa.empty() && !r.IpMacRecv) missing += " " + r.ModulName + ",";
            AddLiToScr(AnU8("Vypršel timeout pro LantronixSearch. Chybí zařízení :") + missing, clRed, false);
        } else if (stt == 3) {
            if (!tvkThrLantronixAllGo()) return;
            // Cleared before the state returns to 0, so that a following search does not take the
            // marks of this one for its own answers.
            tvkThrLantronixClear();
            lnx.SetSearchStt(0);
            // Puts the deadline out of reach while no search runs.
            if (auto* m = dynamic_cast<TCoreLantronixModule*>(CoreModule(TCoreModuleId::UdpLnx)))
                m->SetSearchDeadline(MaxDateTime);
        }
    });
}

}  // namespace

namespace {
// The service pointers start on these objects, so that ThrTimProc can call through them without a
// null test before real services are installed.
ICoreApiClient noApiClient;
ICoreApiServer noApiServer;
ICoreLantronix noLantronix;
ICoreBarcodeUdp noBarcodeUdp;
}  // namespace

ICoreApiClient* CoreApiClient = &noApiClient;
ICoreApiServer* CoreApiServer = &noApiServer;
ICoreLantronix* CoreLantronix = &noLantronix;
ICoreBarcodeUdp* CoreBarcodeUdp = &noBarcodeUdp;

// An installed service must not be destroyed while its pointer is still set, because the timer
// thread calls through it untested. This puts the defaults back.
void CoreTimerServicesReset() {
    CoreApiClient = &noApiClient;
    CoreApiServer = &noApiServer;
    CoreLantronix = &noLantronix;
    CoreBarcodeUdp = &noBarcodeUdp;
}

// The returned copy shares ownership, so the object outlives a PutActThrSet made by another thread
// while the caller still uses it.
std::shared_ptr<ICorePutActThr> PutActThrGet() {
    std::lock_guard g(csPutActThr);
    return PutActThrObj;
}

// The previous object is moved out under the lock but released after it. If that was the last
// reference, its destructor runs with csPutActThr free and cannot block others who need the
// pointer. A null argument just drops the stored object.
void PutActThrSet(std::shared_ptr<ICorePutActThr> thr) {
    std::shared_ptr<ICorePutActThr> old;
    {
        std::lock_guard g(csPutActThr);
        old = std::exchange(PutActThrObj, std::move(thr));
    }
}

// Size in bytes; a negative answer from the platform becomes an exception, so callers do not need
// to test for it.
int64_t ProcessWorkingSetSize() {
    const int64_t rss = plat::ResidentMemoryBytes();
    if (rss < 0) throw std::system_error(std::make_error_code(std::errc::not_supported), "VmRSS");
    return rss;
}

// Begin, an optional ThrSecErr and ThrSecEnd belong together in this order. There is one set of
// globals for them, so sections must not be nested: an inner one would overwrite the start time
// and the name and clear the error of the outer one.
void ThrSecBegin(const AnsiString& name) {
    ThrSecStartTic = tick();
    ThrSecName = name;
    ThrSecErrStr.clear();
}

void ThrSecErr(const AnsiString& text) { ThrSecErrStr = "ThrTimer " + ThrSecName + " " + text; }

void ThrSecEnd(bool log) {
    const int64_t end = tick();
    // A tick count that went backwards is left out instead of lowering the sum. Sections of 5, 30
    // and 12 ms give ThrTicSum 47 and ThrSecMaxTic 30 with the second one's name; on a tie the
    // earlier section keeps its place.
    if (end >= ThrSecStartTic) {
        const int64_t len = end - ThrSecStartTic;
        ThrTicSum += len;
        if (len > ThrSecMaxTic) {
            ThrSecMaxTic = len;
            ThrSecMaxName = ThrSecName;
        }
    }
    if (log && !ThrSecErrStr.empty()) modulMsg(-1, 7, ThrSecErrStr);
}

TCoreTimerThr::TCoreTimerThr(bool start, std::chrono::milliseconds period) : period_(period) {
    // These values make the first pass do the full work: the date 0.0 differs from today, so
    // YYMMDDNow is set, and minute -1 differs from every real minute, so the minute supervision
    // runs.
    ThrLastRunTime = 0.0;
    NextMoveTime = Now();
    // The loop stays idle until this is switched on from outside the constructor.
    CoreTimerThrOn = false;
    ThrLastMin = -1;
    ActWorkLogRun = false;
    ActWorkLogNdx = -1;
    FatalFirst = true;
    FatalEndTime = 0.0;
    PutActWaitCnt = PutActFreeCnt = PutActDelayCnt = 0;
    // Started last, because Execute uses the state set above.
    if (start) thr_ = std::thread([this] { Execute(); });
}

// Joining here is required: destroying a std::thread that is still joinable ends the whole
// program.
TCoreTimerThr::~TCoreTimerThr() {
    Terminate();
    WaitFor();
}

void TCoreTimerThr::Terminate() {
    {
        // Setting the flag under m_ closes the gap between the waiting thread's test and its
        // sleep, in which the notification would be lost.
        std::lock_guard g(m_);
        terminated_ = true;
    }
    cv_.notify_all();
}

void TCoreTimerThr::WaitFor() {
    // A thread cannot join itself, so a call from the timer thread returns at once. A second call
    // finds nothing left to join.
    if (thr_.joinable() && thr_.get_id() != std::this_thread::get_id()) thr_.join();
}

void TCoreTimerThr::Execute() {
    plat::SetCurrentThreadName("CoreTimerThr");
    int64_t prevStart = 0;
    for (;;) {
        {
            std::unique_lock l(m_);
            // True means termination, false that the period ran out and a pass is due. The wait
            // begins after the previous pass has ended, so a long pass delays the next one instead
            // of overlapping it.
            if (cv_.wait_for(l, period_, [this] { return terminated_; })) break;
        }
        // While monitoring is off the thread goes on waiting, so it need not be created again when
        // monitoring starts.
        if (!CoreTimerThrOn || MonitorStt != 2) continue;
        const int64_t start = tick();
        if (start >= prevStart) ThrRunPeriod = start - prevStart;
        prevStart = start;
        AnsiString exc;
        try {
            ThrTimProc();
        } catch (const std::exception& e) {
            exc = AnsiString("CoreTimerThr.Execute ") + e.what();
        } catch (...) {
            exc = "CoreTimerThr.Execute ?";
        }
        const int64_t end = tick();
        if (end >= start) ThrRunLen = end - start;
        // An exception that no section caught has cut the pass short; it is recorded and counted
        // as serious, and the loop goes on. If the usual record fails as well, the text goes
        // straight to the log file. Errors caught in a section do not come here.
        if (!exc.empty()) {
            try {
                modulMsg(-1, 7, exc);
            } catch (...) {
                AddStrToLogFi(exc);
            }
            ++FatalErrCnt;
        }
    }
    CoreTimerThrLoopEnded();
}

void TCoreTimerThr::ThrTimProc() {
    // One clock reading serves the whole pass, so the steps that receive T measure their time
    // limits against the same moment.
    const TDateTime T = Now();
    const int minute = minuteOf(T);
    ThrTicSum = 0;
    ThrSecMaxTic = 0;
    ThrSecMaxName.clear();

    // XML API client.
    if (CoreApiClient->Active()) thrSection("dmCoreApiCli.TimerProc", [] { CoreApiClient->TimerProc(); });

    // Day change: the day files of all threads are named after YYMMDDNow.
    if (DateOf(T) != DateOf(ThrLastRunTime)) YYMMDDNow.set(Wi(FormatDateTime("yymmdd", T)));
    ThrLastRunTime = T;

    // Settings records.
    if (ModSetGo.exchange(false)) {
        thrSection("ModSet....", [] {
            for (size_t i = 0; i < aTvkCore.size(); ++i) {
                if (!aTvkCore[i].AktivityX) continue;
                ModSetToLogFile(static_cast<int>(i));
                ModSetToDbLog(static_cast<int>(i));
            }
        });
    }

    // One disconnect request per pass.
    for (size_t i = 0; i < aTvkCore.size(); ++i) {
        // Only the request that is taken gets cleared. The break leaves the others set, so three
        // requests need three passes.
        if (!aTvkCore[i].ClearTVk.exchange(false)) continue;
        thrSection("LClearCiStPivAd", [i] { TvkDisconnect(static_cast<int>(i)); });
        break;
    }

    if (RaiseExceptTestGo.exchange(false)) AddLiToScr("!!!!!! RaiseExceptTest !!!!!!!", clRed, false);

    // The move of the temporary day files. One skipped because a lock was held is tried again
    // on the next pass: steady data.xml answers must not keep records out of the data folder.
    if (T > NextMoveTime) {
        NextMoveTime = T + 20.0 * OneSecond;
        bool done = true;
        if (!thrSection("LogTempDir", [&] { done = LogTempDirToDataDir(); }, false)) AddStrToLogFi(ThrSecErrStr);
        // Due again on the next pass. When the move throws, done is still true and the full 20 s
        // apply.
        if (!done) NextMoveTime = T;
    }

    {
        std::lock_guard g(csScrErrMsg);
        if (!ScrErrMsg.empty()) {
            AddStrToLogFi(ScrErrMsg);
            ScrErrMsg.clear();
        }
    }

    // Automatically added activities, each written to Kordel.ini once.
    if (AutoActAdded) {
        // AutoActAdded is not cleared at this step: the AutoToIni marks decide what is written,
        // which lets a failed activity come round again, and with no mark set the call returns at
        // once.
        if (!thrSection("IniFiGl.Write...", writeAutoActivities, false)) {
            AddStrToLogFi(L_Pozor + " - " + L_NeZapsSoubor + KordelIni::FileName);
            AddStrToLogFi(ThrSecErrStr);
            // A write that keeps failing raises this on each pass, so after eleven of them the
            // fatal rule below applies.
            ++FatalErrCnt;
        }
    }

    // XML API server.
    {
        ICoreApiServer& api = *CoreApiServer;
        // A negative count takes neither branch.
        const int conns = api.Connections();
        if (conns == 0) {
            // Asked again under the table's lock: a client that connected meanwhile has its
            // entry in the table already and must keep it.
            std::lock_guard g(aTcpApiLock);
            if (!aTcpApi.empty() && api.Connections() == 0) thrSection("aTcpApi_Free", aTcpApi_Free);
        } else if (conns > 0) {
            // A writer of the temporary file postpones the stream to the next pass.
            std::unique_lock<std::recursive_mutex> t(csTempFile, std::try_to_lock);
            // The try only asks whether a writer is busy. The lock is given back before
            // TcpApiSrvProc, so the stream does not run under csTempFile.
            const bool free = t.owns_lock();
            if (free) t.unlock();
            if (free) thrSection("TcpApiSrvProc", [&api] { api.TcpApiSrvProc(); });
        }
    }

    lantronixStep();

    if (minute != ThrLastMin) {
        // Stored before the call, so an exception in the supervision does not repeat it on every
        // pass of the same minute.
        ThrLastMin = minute;
        minuteSupervision(T, minute);
    }

    actWorkLogStep();

    // Fatal rule.
    if (FatalErrCnt > 10) {
        // The first pass with more than 10 errors shows the notice and sets the end 10 s ahead;
        // later passes beep until that time is over. Exactly 10 errors do not start it.
        if (FatalFirst) {
            FatalFirst = false;
            FatalEndTime = Now() + 10.0 * OneSecond;
            const AnsiString dashes(81, '-');
            forcedScr("", clRed);
            forcedScr(dashes, clRed);
            forcedScr(AnU8("! ! ! ! ! - Příliš mnoho závažných chyb - program bude ukončen - ! ! ! ! !"), clRed);
            forcedScr(dashes, clRed);
            forcedScr("", clRed);
        } else {
            plat::Beep();
            if (Now() > FatalEndTime) {
                if (CoreAppExitCode != CoreExitFatal) CoreAppFatalEnd();
                // Taken by the AppTerminateGo test further down in this same pass.
                AppTerminateGo = true;
            }
        }
    }

    postponedActions(T);

    if (PutActAnyChGo.exchange(false)) thrSection("CorePutAct_AnyCh", [T] { putActAnyCh(T); });

    expiredActivities(T);

    if (T > NextInspCountTime.load()) {
        NextInspCountTime = T + 30.0 * OneSecond;
        thrSection("Oversa", [T] { inspCounters(T); });
    }

    if (AppTerminateGo.exchange(false)) {
        forcedScr(dated(AnU8("Přišel povel k ukončení aplikace")), 0);
        CoreAppTerminate();
    }

    // Unlike the requests taken with exchange(false), the flags of these three steps are only read
    // here, so a step is called on each pass for as long as its flag stays set.
    if (SendNextBarcodeGo) thrSection("SendNextBarcodeProc", SendNextBarcodeProc);
    if (BarUdpNew) thrSection("dmCoreUdpSrv.BarcodeUdpSendProc", [] { CoreBarcodeUdp->BarcodeUdpSendProc(); });
    if (LantronixSearchGo) thrSection("fMainCore_LantronixSearchProc", LantronixSearchProc);

    // Reached only when no exception left the pass early; otherwise readers keep the figures of
    // the last complete one.
    ThrLastTicSum = ThrTicSum;
    ThrLastSecMaxTic = ThrSecMaxTic;
    std::lock_guard g(csThrLastName);
    ThrLastSecMaxName = ThrSecMaxName;
}

void CoreTimerThrRegister() {
    // The argument true starts the thread within the constructor, but it makes no pass before
    // CoreTimerThrOn is set.
    CoreTimerThrFactory = [] { return std::make_unique<TCoreTimerThr>(true); };
}
