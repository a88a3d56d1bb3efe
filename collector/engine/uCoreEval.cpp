#include "collector/engine/uCoreEval.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreApp.h"
#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/uCoreUtil.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

constexpr int32_t clScrSilver = 0xC0C0C0;
constexpr int32_t clScrMaroon = 0x000080;
constexpr int32_t clScrMoneyGreen = 0xC0DCC0;

const AnsiString btNil = "Nil";
const AnsiString btBegin = "Begin";
const AnsiString btEnd = "End";
const AnsiString btMark = "Mark";
const AnsiString btWpSw = "WpSw";
const AnsiString btAutoEnd = "AutoEnd";

AnsiString inQuotes(const AnsiString& s) { return "\"" + s + "\""; }


bool contains(const AnsiString& hay, const AnsiString& needle) { return hay.find(needle) != AnsiString::npos; }

int lastActCfgByName(const AnsiString& name) {
    int r = -1;
    for (size_t i = 0; i < aActCfg.size(); ++i)
        if (aActCfg[i].ActName == name) r = static_cast<int>(i);
    return r;
}

bool typeSwitch(int32_t type) {
    switch (type) {
        case 0: return Act1TypNilSw;
        case 1: return Act1TypSrvSw;
        case 2: return Act1TypIdentSw;
        case 3: return Act1TypDownTiSw;
        default: return false;
    }
}

void scrModul(int ndx, int32_t color, const AnsiString& text, int32_t shownSig) {
    if (ICoreWindows* w = CoreWindows) w->ScrModulLine(ndx, false, 'A', color, text, shownSig, 0, 0, 0);
}

// A code listed among the end codes of a state watching the workplace ends that state on every
// workplace: its pending actions are cancelled and its entries become inactive.
void sttEndByCode(const AnsiString& stt, const AnsiString& code, TDateTime now) {
    AddLiToScrDT(AnU8("Nalezen čárový kód ") + inQuotes(code) + AnU8(" pro ukončení systémového stavu ") + inQuotes(stt),
                 clScrOlive, false);
    for (TAonWorkRec& a : aAonWork) {
        if (a.SttName != stt) continue;
        a.AonCallCnt = -1;
        a.NextAonTime = MaxDateTime;
        AddLiToScrDT(AnU8("Zrušena akce ") + inQuotes(a.AonName), clScrOlive, false);
    }
    for (TSttWorkType& s : aSttWork) {
        if (s.SttName != stt) continue;
        s.FromBegToEndOn = false;
        s.SttShowCha = now;
        AddLiToScrDT(AnU8("Zrušen stav ") + stt + "\"", clScrOlive, false);
        EvtSttUpdateGo = true;
    }
}

// The name of an activity created from a code becomes a section of Kordel.ini: it must be a
// safe name and must not be the name of a configured activity, whose section it would rewrite.
bool autoActNameAccepted(const AnsiString& code, const AnsiString& name) {
    if (!CodeNameIniSafe(name)) {
        AddLiToScrDT(AnU8("Aktivita z kódu ") + inQuotes(code) + AnU8(" nebyla přidána: nepovolený název"), clScrRed,
                     false);
        return false;
    }
    const AnsiString upper = AnUpperCase(name);
    for (const TActCfgRec& a : aActCfg) {
        if (AnUpperCase(a.ActName) != upper) continue;
        AddLiToScrDT(AnU8("Aktivita z kódu ") + inQuotes(code) + AnU8(" nebyla přidána: aktivita ") + inQuotes(a.ActName) +
                         AnU8(" už existuje"),
                     clScrRed, false);
        return false;
    }
    return true;
}

// One evaluation in progress: its inputs, what the code was found to mean, and the writes that
// wait until the table locks are released. The table steps run under csCfgTables and
// csRunTables and never write a file; they queue the writes in `writes`, in the order in which
// the records are to appear.
struct TEval {
    int ndx = -1;
    int barSig = -1;
    AnsiString code;
    int inCount = -1;
    bool post = false;
    TDateTime postTime = 0.0;
    TDateTime now = 0.0;
    const char* label = "";

    AnsiString tvk;
    bool autoEndIgnor = false;
    int32_t sig = -1, shownSig = -1;
    AnsiString barType = btNil;
    AnsiString actName;
    AnsiString sep = " ";
    int codeAct = -1, begAct = -1, mark = -1, wpSw = -1, endKind = -1, endCnt = 0, foundRun = -1;
    int32_t runNo = -1, parent = -1;
    bool markOk = false, changed = false, result = false;
    // An empty code would equal every empty configured code (activities without an end code,
    // switched-off type end codes) and end runs nobody asked to end: it matches nothing.
    bool hasCode = false;

    std::vector<std::function<void()>> writes;
    void later(std::function<void()> write) { writes.push_back(std::move(write)); }
};

// Evaluations one at a time, from their first table change to their last record: two codes of
// one workplace arriving on two threads leave their records in the order of their table
// changes, and the run counter reaches Quillon.ini in the order it was counted.
std::recursive_mutex csCodeEval;

// The run's section of Quillon.ini and [Glob] ActWorkID (the counter as it was when the run
// began), in one write. The section is written only while the run still runs, under
// csRunTables as the timer thread erases it: an end that came first leaves no stale section.
void runToIni(const TActWorkRec& w, int32_t counterNow, const char* label) {
    plat::IniFile* ini = IniFiCore.get();
    if (!ini) return;
    AnsiString err;
    try {
        const AnsiString sec = "ActWorkID - " + AnIntToStr(w.W_ActID);
        const AnsiString counter = AnIntToStr(counterNow);
        for (const AnsiString* v : {&w.BarType, &w.TvkName, &w.ActName})
            if (!plat::IniDocument::validValue(*v)) throw std::runtime_error("invalid value " + *v);
        std::lock_guard g(csRunTables);
        const bool runs = ActWorkIdByName(w.TvkName, w.ActName) == w.W_ActID;
        const bool ok = ini->Modify([&](plat::IniDocument& d) {
            if (runs) {
                d.setValue(sec, "BarType", w.BarType);
                d.setValue(sec, "TvkName", w.TvkName);
                d.setValue(sec, "ActName", w.ActName);
                d.setValue(sec, "MarkParentID", AnIntToStr(w.MarkParentIDX));
                d.setValue(sec, "BeginTime", DateTimeToIsoFixedAn(w.BeginTime));
                d.setValue(sec, "TOutEndTime", DateTimeToIsoFixedAn(w.TOutEndTime));
                d.setValue(sec, "TOutBegTime", DateTimeToIsoFixedAn(w.TOutBegTime));
                d.setValue(sec, "TOutBegSw", w.TOutBegSw ? "1" : "0");
                d.setValue(sec, "ActTypSrv", AnIntToStr(w.ActTypSrv));
                d.setValue(sec, "SpeedChe", w.SpeedChe ? "1" : "0");
                d.setValue(sec, "RecFree", w.RecFree ? "1" : "0");
            }
            d.setValue("Glob", "ActWorkID", counter);
        });
        if (!ok) err = "write failed: " + An(ini->fileName());
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!err.empty()) AddStrToLogFi(AnsiString(label) + " IniFiWri " + err);
}

// Ends run `actId` in the table now; its end record, its row, the UDP line (when `udp`) and
// its Quillon.ini part wait for the writes. `barType` is the meaning written with the end.
void endRun(TEval& e, const AnsiString& name, int32_t actId, const AnsiString& barType, int inCount, bool udp) {
    const AnsiString minutes = ActWorkDurMinStr(actId);
    int32_t low = 0;
    const bool freed = ActWorkFree(actId, low);
    e.later([&e, name, barType, actId, inCount, minutes, udp, freed, low] {
        ActToTempFile(e.tvk, name, e.sig, barType, btEnd, actId, inCount, e.now);
        ActToDbLog(e.tvk, name, e.sig, minutes, inCount, actId, btEnd, barType);
        if (udp) BarCodeToAddUdpStr(e.tvk, name, e.sig, minutes, actId, btEnd, barType);
        if (freed) ActWorkIniErase(actId, low);
    });
}

// Run `actId` of activity `name` ends because another code began: its AutoEnd record and row.
void autoEndRun(TEval& e, const AnsiString& name, int32_t actId) {
    scrModul(e.ndx, clScrOlive, name + "-" + btAutoEnd, e.shownSig);
    endRun(e, name, actId, btAutoEnd, -1, false);
}

bool startsWithNotePrefix(const AnsiString& code) {
    for (const AnsiString& p : BarAsNotePreArr)
        if (!p.empty() && code.compare(0, p.size(), p) == 0) return true;
    return false;
}

// ---- Table steps (csCfgTables and csRunTables held) ----

void evalStart(TEval& e) {
    if (TvkNdxOk(e.ndx)) {
        e.tvk = aTvkCore[static_cast<size_t>(e.ndx)].ModulName;
        e.autoEndIgnor = aTvkCore[static_cast<size_t>(e.ndx)].AutoEndIgnor;
    }
    e.sig = e.post ? -1 : e.barSig;
    e.shownSig = e.post || e.barSig < 0 ? -1 : e.barSig;
    e.hasCode = !e.code.empty();
}

// A code that ends a system state watching this workplace.
void sttEndStep(const TEval& e) {
    if (!e.hasCode) return;
    const AnsiString tvkTag = "|" + e.tvk + "|";
    const AnsiString codeTag = "|" + e.code + "|";
    int stt = -1;
    for (size_t i = 0; i < aEvtStt.size(); ++i)
        if (contains(aEvtStt[i].TvkWatchLi, tvkTag) && contains(aEvtStt[i].SwitchBarLi, codeTag))
            stt = static_cast<int>(i);
    if (stt >= 0) sttEndByCode(aEvtStt[static_cast<size_t>(stt)].EvtName, e.code, e.now);
}

// Begin and end codes, marks, workplace switches, type end codes: the last match wins.
void codeMeaning(TEval& e) {
    if (!e.hasCode) return;
    for (size_t i = 0; i < aActCfg.size(); ++i) {
        if (aActCfg[i].BegCode == e.code) {
            e.barType = btBegin;
            e.codeAct = e.begAct = static_cast<int>(i);
        } else if (aActCfg[i].EndCode == e.code) {
            e.barType = btEnd;
            e.codeAct = static_cast<int>(i);
        }
    }
    if (!e.post)
        for (size_t i = 0; i < aBarMark.size(); ++i)
            if (aBarMark[i].BarMarkCode == e.code) {
                e.barType = btMark;
                e.mark = static_cast<int>(i);
            }
    for (size_t i = 0; i < aTvkCore.size(); ++i)
        if (aTvkCore[i].TvkCode == e.code) {
            e.barType = btWpSw;
            e.wpSw = static_cast<int>(i);
        }
    if (e.post) return;
    const struct {
        const AnsiString& code;
        const char* type;
        int kind;
    } ends[] = {{OperAnyEndStr, "OperEnd", 1}, {IdentAnyEndStr, "IdentEnd", 2}, {IdleAnyEndStr, "IdleEnd", 3}};
    for (const auto& end : ends)
        if (e.code == end.code) {
            e.barType = end.type;
            e.endKind = end.kind;
        }
}

// A type end code: the runs of that type on the workplace it ends.
void typeEndCount(TEval& e) {
    if (e.endKind <= 0) return;
    for (const TActWorkRec& w : aActWork) {
        if (w.RecFree || w.TvkName != e.tvk || w.ActTypSrv != e.endKind) continue;
        e.actName = w.ActName;
        if (int a = lastActCfgByName(w.ActName); a >= 0) e.codeAct = a;
        ++e.endCnt;
    }
}

// An identifier mark: its activity wins over a begin or end code of another one.
void markStep(TEval& e) {
    if (e.mark < 0) return;
    e.actName = aBarMark[static_cast<size_t>(e.mark)].ActName;
    if (e.codeAct >= 0) {
        if (e.actName == aActCfg[static_cast<size_t>(e.codeAct)].ActName)
            e.markOk = true;
        else
            AddLiToScr(AnU8("Pozor !!!! čárový kód ") + inQuotes(e.code) + AnU8(" je chybně přiřazen vícekrát"),
                       clScrRed, false);
    }
    if (int a = lastActCfgByName(e.actName); a >= 0) e.codeAct = a;
}

// An activity created on the fly.
void autoActStep(TEval& e) {
    if (e.codeAct >= 0 || e.mark >= 0 || !AutoActAdd || e.barType != btNil || !e.hasCode ||
        e.code.substr(0, 1) != An(AutoActPreBegin))
        return;
    const AnsiString name = e.code.substr(1);
    if (!autoActNameAccepted(e.code, name)) return;
    e.barType = btBegin;
    e.actName = name;
    TActCfgRec a;
    a.ActName = name;
    a.BegCode = e.code;
    a.EndCode = An(AutoActPreEnd) + name;
    a.AutoToIni = true;
    a.AutoEndX = AutoActAutoEnd;
    a.EndTOut = AutoActEndTOut;
    a.BegTOut = 0;
    aActCfg.push_back(a);
    e.codeAct = e.begAct = static_cast<int>(aActCfg.size()) - 1;
    e.changed = true;
    AutoActAdded = true;
    e.sep = "+";
}

// Whether the code ends run `n` of the workplace (its run number in `m`, -1 when already
// ended); a run of the code's own activity restarts on a repeated begin after the begin limit.
bool endedByCode(TEval& e, const AnsiString& n, const TActCfgRec& oc, int32_t& m) {
    const TActCfgRec* codeCfg = e.codeAct >= 0 ? &aActCfg[static_cast<size_t>(e.codeAct)] : nullptr;
    if (n == e.actName) {
        m = e.runNo;
        return m != -1 && e.foundRun >= 0 && aActWork[static_cast<size_t>(e.foundRun)].TOutBegSw &&
               aActWork[static_cast<size_t>(e.foundRun)].TOutBegTime < e.now;
    }
    m = ActWorkIdByName(e.tvk, n);
    if (m == -1) return false;  // already ended by this code
    // Without a configured activity of the code there are no types to compare.
    if (codeCfg && oc.ActTypSrv == 0 && codeCfg->ActTypSrv == 3) e.parent = m;
    return Act1OnTvkSw || oc.AutoEndX ||
           (codeCfg && oc.ActTypSrv == codeCfg->ActTypSrv && typeSwitch(oc.ActTypSrv));
}

// The runs of the workplace that a begin or a mark ends automatically.
void autoEndsStep(TEval& e) {
    if (e.post || e.autoEndIgnor) return;
    std::vector<AnsiString> names;
    if (!e.tvk.empty())
        for (const TActWorkRec& w : aActWork)
            if (!w.RecFree && w.TvkName == e.tvk) names.push_back(w.ActName);
    for (const AnsiString& n : names) {
        const int other = lastActCfgByName(n);
        if (other < 0) continue;
        const TActCfgRec& oc = aActCfg[static_cast<size_t>(other)];
        int32_t m = -1;
        if (!endedByCode(e, n, oc, m) || !(e.barType == btBegin || e.markOk)) continue;
        e.barType = btBegin;
        int last = -1;
        for (size_t i = 0; i < aActWork.size(); ++i)
            if (aActWork[i].W_ActID == m && aActWork[i].TvkName == e.tvk) last = static_cast<int>(i);
        if (last >= 0 && aActWork[static_cast<size_t>(last)].MarkParentIDX != -1)
            e.parent = aActWork[static_cast<size_t>(last)].MarkParentIDX;
        autoEndRun(e, oc.ActName, m);
        if (e.runNo == m) e.runNo = -1;
    }
}

// The activity the code is about: its run, the runs it ends, and the workplace's screen line.
void activityStep(TEval& e) {
    if (e.actName.empty() && e.codeAct >= 0) e.actName = aActCfg[static_cast<size_t>(e.codeAct)].ActName;
    if (e.actName.empty()) {
        if (e.barType == btWpSw)
            scrModul(e.ndx, clScrMoneyGreen, "WpSw : " + aTvkCore[static_cast<size_t>(e.wpSw)].ModulName, e.shownSig);
        else
            scrModul(e.ndx, clScrMaroon, "Code: " + e.code, e.shownSig);
        return;
    }
    e.runNo = ActWorkFindByName(e.tvk, e.actName, e.foundRun);
    autoEndsStep(e);
    if (e.markOk && e.parent == -1) e.barType = btBegin;
    e.changed = true;
    const int32_t color = e.mark >= 0 ? clScrPurple : clScrOlive;
    if (e.barType == btNil)
        scrModul(e.ndx, clScrSilver, "Code ignore: " + e.code, e.shownSig);
    else if (e.endCnt == 0)
        scrModul(e.ndx, color, e.actName + e.sep + e.barType, e.shownSig);
    else
        scrModul(e.ndx, color, AnIntToStr(e.endCnt) + "*" + e.barType, e.shownSig);
}

// A new run: into the table now, into Quillon.ini with the writes.
void newRunStep(TEval& e) {
    if (!((e.codeAct >= 0 && e.runNo == -1 && e.barType == btBegin) || e.barType == btMark)) return;
    ActWorkID = ActWorkID + 1 > 10000 ? 0 : ActWorkID + 1;
    e.runNo = ActWorkID;
    TActWorkRec w;
    w.W_ActID = e.runNo;
    w.W_WorkID = -1;
    w.ActName = e.actName;
    w.TvkName = e.tvk;
    w.MarkParentIDX = -1;
    w.BeginTime = e.now;
    if (e.parent != -1) {
        int p = -1;
        for (size_t i = 0; i < aActWork.size(); ++i)
            if (!aActWork[i].RecFree && aActWork[i].W_ActID == e.parent) p = static_cast<int>(i);
        if (p >= 0) {
            w.MarkParentIDX = e.parent;
            if (e.barType == btMark) w.BeginTime = aActWork[static_cast<size_t>(p)].BeginTime;
        }
    }
    // A mark of an activity that is not configured starts a run without limits.
    const TActCfgRec* cfg = e.codeAct >= 0 ? &aActCfg[static_cast<size_t>(e.codeAct)] : nullptr;
    w.BarType = e.barType;
    w.TOutEndTime = cfg && cfg->EndTOut != 0 ? e.now + cfg->EndTOut / 24.0 : MaxDateTime;
    w.TOutBegTime = e.now + (cfg ? cfg->BegTOut : 0) / 1440.0;
    w.TOutBegSw = cfg && cfg->BegTOut > 0;
    w.ActTypSrv = cfg ? cfg->ActTypSrv : 0;
    w.SpeedChe = cfg && cfg->SpeedChe;
    w.RecFree = false;
    aActWork.push_back(w);
    e.later([w, counter = ActWorkID, label = e.label] { runToIni(w, counter, label); });
}

// A type end code: each run of the type ends with its own record.
void typeEndRecords(TEval& e) {
    std::vector<int> done;
    for (;;) {
        int last = -1;
        for (size_t i = 0; i < aActWork.size(); ++i) {
            const TActWorkRec& w = aActWork[i];
            if (!w.RecFree && w.TvkName == e.tvk && w.ActTypSrv == e.endKind) last = static_cast<int>(i);
        }
        if (last < 0) return;
        const AnsiString name = aActWork[static_cast<size_t>(last)].ActName;
        const int32_t run = ActWorkIdByName(e.tvk, name);
        if (run == -1) {
            e.later([] { AddLiToScrAndLogFi("EvalAndBarStrToLog nenalezen ActID1", clScrRed, false); });
            return;
        }
        // A run that its end left running (a run number given twice) would be found again
        // and again.
        bool again = false;
        for (int d : done) again = again || d == last;
        if (again) {
            const AnsiString text = AnsiString(e.label) + " ActID " + AnIntToStr(run) + AnU8(" nebyl ukončen");
            e.later([text] { AddStrToLogFi(text); });
            return;
        }
        done.push_back(last);
        scrModul(e.ndx, clScrOlive, name + "-" + e.barType, e.shownSig);
        endRun(e, name, run, e.barType, e.inCount, true);
    }
}

// Any other code: one record of what it means.
void codeRecord(TEval& e) {
    if (e.runNo == -1 && !e.actName.empty()) e.runNo = ActWorkIdByName(e.tvk, e.actName);
    const AnsiString minutes = e.runNo == -1 ? AnsiString() : ActWorkDurMinStr(e.runNo);
    int32_t low = 0;
    const bool freed = e.barType == btEnd && e.runNo != -1 && ActWorkFree(e.runNo, low);
    e.later([&e, act = e.actName, barType = e.barType, run = e.runNo, minutes, freed, low] {
        if (e.post) {
            ActToDayFile(e.tvk, act, e.sig, e.code, barType, run, e.inCount, e.postTime);
            ActToDbLogDT(e.tvk, act, e.sig, minutes, e.inCount, run, barType, e.code, e.postTime);
        } else {
            ActToTempFile(e.tvk, act, e.sig, e.code, barType, run, e.inCount, e.now);
            ActToDbLog(e.tvk, act, e.sig, minutes, e.inCount, run, barType, e.code);
        }
        BarCodeToAddUdpStr(e.tvk, act, e.sig, minutes, run, barType, e.code);
        if (freed) ActWorkIniErase(run, low);
    });
}

// The settings record of the activity whose begin code it was.
void settingsRecord(TEval& e) {
    if (e.begAct < 0) return;
    e.later([&e] {
        if (e.post) {
            ActSetToLogFileAt(e.begAct, e.postTime);
            ActSetToDbLogAt(e.begAct, e.postTime);
        } else {
            ActSetToLogFile(e.begAct);
            ActSetToDbLog(e.begAct);
        }
    });
}

// The terminal's next stored barcode. The terminal deletes the code it is asked past, so the
// request goes out only once the code's record is in the day file.
void nextBarcodeStep(TEval& e) {
    if (e.post || e.barSig < 0 || e.barSig > 255) return;
    e.later([ndx = e.ndx] {
        AfterTempFileWritten([ndx] {
            try {
                {
                    std::lock_guard g(csLeBarArr);
                    LeBarArr.push_back(ndx);
                }
                SendNextBarcodeGo = true;
            } catch (const std::exception& ex) {
                AddStrToLogFi(AnsiString("EvalAndBarStrToLog SetLeBarArr ") + ex.what());
            }
        });
    });
    e.result = true;
}

// The end of a parent run ends its children.
void childrenEnd(TEval& e) {
    if (e.post || e.barType != btEnd || e.runNo == -1) return;
    std::vector<size_t> children;
    for (size_t i = 0; i < aActWork.size(); ++i) {
        const TActWorkRec& w = aActWork[i];
        if (!w.RecFree && w.TvkName == e.tvk && w.MarkParentIDX == e.runNo) children.push_back(i);
    }
    for (size_t i : children) {
        const AnsiString name = aActWork[i].ActName;
        autoEndRun(e, name, aActWork[i].W_ActID);
    }
}

// The table part of one evaluation, in the order the meanings build on each other.
void evalTables(TEval& e) {
    std::lock_guard cfgLock(csCfgTables);
    std::lock_guard runLock(csRunTables);
    evalStart(e);
    sttEndStep(e);
    codeMeaning(e);
    typeEndCount(e);
    // Notes: written, and the code still means what it means.
    if (e.hasCode && startsWithNotePrefix(e.code)) e.later([&e] { BarNoteToLog(e.tvk, e.code); });
    markStep(e);
    autoActStep(e);
    activityStep(e);
    newRunStep(e);
    if (e.endCnt > 0)
        typeEndRecords(e);
    else
        codeRecord(e);
    settingsRecord(e);
    nextBarcodeStep(e);
    childrenEnd(e);
}

// One evaluation. `post`: the code carries its own time `postTime` (BarStrToLogPost). The
// tables change under their locks; the records, rows and Quillon.ini follow once they are
// released, in the same order, while csCodeEval still keeps the next evaluation out.
bool evalCode(int Ndx, int BarSig, const AnsiString& Code, int InCount, bool post, TDateTime postTime) {
    std::lock_guard order(csCodeEval);
    TEval e;
    e.ndx = Ndx;
    e.barSig = BarSig;
    e.code = Code;
    e.inCount = InCount;
    e.post = post;
    e.postTime = postTime;
    e.now = Now();
    e.label = post ? "BarStrToLogPost" : "EvalAndBarStrToLog";
    try {
        evalTables(e);
    } catch (...) {
        // What the tables already show is written all the same.
        for (const auto& write : e.writes) write();
        throw;
    }
    for (const auto& write : e.writes) write();
    if (e.changed) ActRunUpdateGo = true;
    return e.result;
}

}  // namespace

bool EvalAndBarStrToLog(int Ndx, int BarSig, const AnsiString& Code, int InCount) {
    try {
        return evalCode(Ndx, BarSig, Code, InCount, false, 0.0);
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString("EvalAndBarStrToLog ") + e.what());
        return false;
    }
}

bool BarStrToLogPost(int Ndx, const AnsiString& Code, int Count, TDateTime DateTime) {
    try {
        evalCode(Ndx, -1, Code, Count, true, DateTime);
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString("BarStrToLogPost ") + e.what());
    }
    return false;
}

AnsiString ActWorkDurMinStr(int32_t actId) {
    std::lock_guard g(csRunTables);
    int last = -1;
    for (size_t i = 0; i < aActWork.size(); ++i)
        if (aActWork[i].W_ActID == actId) last = static_cast<int>(i);
    if (last < 0) return {};
    const TDateTime begin = aActWork[static_cast<size_t>(last)].BeginTime;
    const TDateTime now = Now();
    if (!(begin < now)) return {};
    return AnIntToStr(static_cast<int64_t>(std::nearbyint((now - begin) * 24.0 * 60.0)));
}

bool CodeNameIniSafe(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) return false;
        switch (c) {
            case '[': case ']': case '=': case ';': case '/': case '\\': return false;
            default: break;
        }
    }
    return true;
}
