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

AnsiString quoted(const AnsiString& s) { return "\"" + s + "\""; }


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
    AddLiToScrDT(AnU8("Nalezen čárový kód ") + quoted(code) + AnU8(" pro ukončení systémového stavu ") + quoted(stt),
                 clScrOlive, false);
    for (TAonWorkRec& a : aAonWork) {
        if (a.SttName != stt) continue;
        a.AonCallCnt = -1;
        a.NextAonTime = MaxDateTime;
        AddLiToScrDT(AnU8("Zrušena akce ") + quoted(a.AonName), clScrOlive, false);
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
        AddLiToScrDT(AnU8("Aktivita z kódu ") + quoted(code) + AnU8(" nebyla přidána: nepovolený název"), clScrRed,
                     false);
        return false;
    }
    const AnsiString upper = AnUpperCase(name);
    for (const TActCfgRec& a : aActCfg) {
        if (AnUpperCase(a.ActName) != upper) continue;
        AddLiToScrDT(AnU8("Aktivita z kódu ") + quoted(code) + AnU8(" nebyla přidána: aktivita ") + quoted(a.ActName) +
                         AnU8(" už existuje"),
                     clScrRed, false);
        return false;
    }
    return true;
}

// The run's section of Quillon.ini and [Glob] ActWorkID, in one write.
void runToIni(const TActWorkRec& w, const char* label) {
    plat::IniFile* ini = IniFiCore.get();
    if (!ini) return;
    AnsiString err;
    try {
        const AnsiString sec = "ActWorkID - " + AnIntToStr(w.W_ActID);
        const AnsiString counter = AnIntToStr(ActWorkID);
        for (const AnsiString* v : {&w.BarType, &w.TvkName, &w.ActName})
            if (!plat::IniDocument::validValue(*v)) throw std::runtime_error("invalid value " + *v);
        const bool ok = ini->Modify([&](plat::IniDocument& d) {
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
            d.setValue("Glob", "ActWorkID", counter);
        });
        if (!ok) err = "write failed: " + An(ini->fileName());
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!err.empty()) AddStrToLogFi(AnsiString(label) + " IniFiWri " + err);
}

// Run `actId` of activity `name` ends because another code began: its AutoEnd record and row.
void autoEndRun(int ndx, const AnsiString& tvk, const AnsiString& name, int32_t sig, int32_t shownSig, int32_t actId,
                TDateTime now) {
    scrModul(ndx, clScrOlive, name + "-" + btAutoEnd, shownSig);
    ActToTempFile(tvk, name, sig, btAutoEnd, btEnd, actId, -1, now);
    ActToDbLog(tvk, name, sig, ActWorkDurMinStr(actId), -1, actId, btEnd, btAutoEnd);
    ActWorkEraseFromIniUpdLowID(actId);
}

bool startsWithNotePrefix(const AnsiString& code) {
    for (const AnsiString& p : BarAsNotePreArr)
        if (!p.empty() && code.compare(0, p.size(), p) == 0) return true;
    return false;
}

// One evaluation. `post`: the code carries its own time `postTime` (BarStrToLogPost).
bool evalCode(int Ndx, int BarSig, const AnsiString& Code, int InCount, bool post, TDateTime postTime) {
    std::lock_guard cfgLock(csCfgTables);
    std::lock_guard runLock(csRunTables);
    const TDateTime now = Now();
    const char* label = post ? "BarStrToLogPost" : "EvalAndBarStrToLog";

    // Start values.
    AnsiString tvk;
    bool autoEndIgnor = false;
    if (TvkNdxOk(Ndx)) {
        tvk = aTvkCore[static_cast<size_t>(Ndx)].ModulName;
        autoEndIgnor = aTvkCore[static_cast<size_t>(Ndx)].AutoEndIgnor;
    }
    const int32_t sig = post ? -1 : BarSig;
    const int32_t shownSig = post || BarSig < 0 ? -1 : BarSig;
    AnsiString barType = btNil;
    AnsiString actName;
    AnsiString sep = " ";
    int codeAct = -1, begAct = -1, mark = -1, wpSw = -1, endKind = -1, endCnt = 0, foundRun = -1;
    int32_t runNo = -1, parent = -1;
    bool markOk = false, changed = false, result = false;
    // An empty code would equal every empty configured code (activities without an end code,
    // switched-off type end codes) and end runs nobody asked to end: it matches nothing.
    const bool hasCode = !Code.empty();

    // A code that ends a system state watching this workplace.
    if (hasCode) {
        const AnsiString tvkTag = "|" + tvk + "|";
        const AnsiString codeTag = "|" + Code + "|";
        int stt = -1;
        for (size_t i = 0; i < aEvtStt.size(); ++i)
            if (contains(aEvtStt[i].TvkWatchLi, tvkTag) && contains(aEvtStt[i].SwitchBarLi, codeTag))
                stt = static_cast<int>(i);
        if (stt >= 0) sttEndByCode(aEvtStt[static_cast<size_t>(stt)].EvtName, Code, now);
    }

    // Begin and end codes, marks, workplace switches, type end codes.
    if (hasCode) {
        for (size_t i = 0; i < aActCfg.size(); ++i) {
            if (aActCfg[i].BegCode == Code) {
                barType = btBegin;
                codeAct = begAct = static_cast<int>(i);
            } else if (aActCfg[i].EndCode == Code) {
                barType = btEnd;
                codeAct = static_cast<int>(i);
            }
        }
        if (!post)
            for (size_t i = 0; i < aBarMark.size(); ++i)
                if (aBarMark[i].BarMarkCode == Code) {
                    barType = btMark;
                    mark = static_cast<int>(i);
                }
        for (size_t i = 0; i < aTvkCore.size(); ++i)
            if (aTvkCore[i].TvkCode == Code) {
                barType = btWpSw;
                wpSw = static_cast<int>(i);
            }
        if (!post) {
            const struct {
                const AnsiString& code;
                const char* type;
                int kind;
            } ends[] = {{OperAnyEndStr, "OperEnd", 1}, {IdentAnyEndStr, "IdentEnd", 2}, {IdleAnyEndStr, "IdleEnd", 3}};
            for (const auto& e : ends)
                if (Code == e.code) {
                    barType = e.type;
                    endKind = e.kind;
                }
        }
    }
    if (endKind > 0) {
        for (const TActWorkRec& w : aActWork) {
            if (w.RecFree || w.TvkName != tvk || w.ActTypSrv != endKind) continue;
            actName = w.ActName;
            if (int a = lastActCfgByName(w.ActName); a >= 0) codeAct = a;
            ++endCnt;
        }
    }

    // Notes: written, and the code still means what it means.
    if (hasCode && startsWithNotePrefix(Code)) BarNoteToLog(tvk, Code);

    // An identifier mark: its activity wins over a begin or end code of another one.
    if (mark >= 0) {
        actName = aBarMark[static_cast<size_t>(mark)].ActName;
        if (codeAct >= 0) {
            if (actName == aActCfg[static_cast<size_t>(codeAct)].ActName)
                markOk = true;
            else
                AddLiToScr(AnU8("Pozor !!!! čárový kód ") + quoted(Code) + AnU8(" je chybně přiřazen vícekrát"), clScrRed,
                           false);
        }
        if (int a = lastActCfgByName(actName); a >= 0) codeAct = a;
    }

    // An activity created on the fly.
    if (codeAct < 0 && mark < 0 && AutoActAdd && barType == btNil && hasCode &&
        Code.substr(0, 1) == An(AutoActPreBegin)) {
        const AnsiString name = Code.substr(1);
        if (autoActNameAccepted(Code, name)) {
            barType = btBegin;
            actName = name;
            TActCfgRec a;
            a.ActName = name;
            a.BegCode = Code;
            a.EndCode = An(AutoActPreEnd) + name;
            a.AutoToIni = true;
            a.AutoEndX = AutoActAutoEnd;
            a.EndTOut = AutoActEndTOut;
            a.BegTOut = 0;
            aActCfg.push_back(a);
            codeAct = begAct = static_cast<int>(aActCfg.size()) - 1;
            changed = true;
            AutoActAdded = true;
            sep = "+";
        }
    }

    if (actName.empty() && codeAct >= 0) actName = aActCfg[static_cast<size_t>(codeAct)].ActName;

    if (!actName.empty()) {
        runNo = ActWorkFindByName(tvk, actName, foundRun);
        if (!post && !autoEndIgnor) {
            std::vector<AnsiString> names;
            if (!tvk.empty())
                for (const TActWorkRec& w : aActWork)
                    if (!w.RecFree && w.TvkName == tvk) names.push_back(w.ActName);
            const TActCfgRec* codeCfg = codeAct >= 0 ? &aActCfg[static_cast<size_t>(codeAct)] : nullptr;
            for (const AnsiString& n : names) {
                const int other = lastActCfgByName(n);
                if (other < 0) continue;
                const TActCfgRec& oc = aActCfg[static_cast<size_t>(other)];
                bool endFlag = false;
                int32_t m;
                if (n == actName) {
                    // A repeated begin after the begin limit restarts the run.
                    m = runNo;
                    endFlag = m != -1 && foundRun >= 0 && aActWork[static_cast<size_t>(foundRun)].TOutBegSw &&
                              aActWork[static_cast<size_t>(foundRun)].TOutBegTime < now;
                } else {
                    m = ActWorkIdByName(tvk, n);
                    if (m == -1) continue;  // already ended by this code
                    // Without a configured activity of the code there are no types to compare.
                    if (codeCfg && oc.ActTypSrv == 0 && codeCfg->ActTypSrv == 3) parent = m;
                    endFlag = Act1OnTvkSw || oc.AutoEndX ||
                              (codeCfg && oc.ActTypSrv == codeCfg->ActTypSrv && typeSwitch(oc.ActTypSrv));
                }
                if (!endFlag || !(barType == btBegin || markOk)) continue;
                barType = btBegin;
                int last = -1;
                for (size_t i = 0; i < aActWork.size(); ++i)
                    if (aActWork[i].W_ActID == m && aActWork[i].TvkName == tvk) last = static_cast<int>(i);
                if (last >= 0 && aActWork[static_cast<size_t>(last)].MarkParentIDX != -1)
                    parent = aActWork[static_cast<size_t>(last)].MarkParentIDX;
                autoEndRun(Ndx, tvk, oc.ActName, sig, shownSig, m, now);
                if (runNo == m) runNo = -1;
            }
        }
        if (markOk && parent == -1) barType = btBegin;
        changed = true;
        const int32_t color = mark >= 0 ? clScrPurple : clScrOlive;
        if (barType == btNil)
            scrModul(Ndx, clScrSilver, "Code ignore: " + Code, shownSig);
        else if (endCnt == 0)
            scrModul(Ndx, color, actName + sep + barType, shownSig);
        else
            scrModul(Ndx, color, AnIntToStr(endCnt) + "*" + barType, shownSig);
    } else if (barType == btWpSw) {
        scrModul(Ndx, clScrMoneyGreen, "WpSw : " + aTvkCore[static_cast<size_t>(wpSw)].ModulName, shownSig);
    } else {
        scrModul(Ndx, clScrMaroon, "Code: " + Code, shownSig);
    }

    // A new run.
    if ((codeAct >= 0 && runNo == -1 && barType == btBegin) || barType == btMark) {
        ActWorkID = ActWorkID + 1 > 10000 ? 0 : ActWorkID + 1;
        runNo = ActWorkID;
        TActWorkRec w;
        w.W_ActID = runNo;
        w.W_WorkID = -1;
        w.ActName = actName;
        w.TvkName = tvk;
        w.MarkParentIDX = -1;
        w.BeginTime = now;
        if (parent != -1) {
            int p = -1;
            for (size_t i = 0; i < aActWork.size(); ++i)
                if (!aActWork[i].RecFree && aActWork[i].W_ActID == parent) p = static_cast<int>(i);
            if (p >= 0) {
                w.MarkParentIDX = parent;
                if (barType == btMark) w.BeginTime = aActWork[static_cast<size_t>(p)].BeginTime;
            }
        }
        // A mark of an activity that is not configured starts a run without limits.
        const TActCfgRec* cfg = codeAct >= 0 ? &aActCfg[static_cast<size_t>(codeAct)] : nullptr;
        w.BarType = barType;
        w.TOutEndTime = cfg && cfg->EndTOut != 0 ? now + cfg->EndTOut / 24.0 : MaxDateTime;
        w.TOutBegTime = now + (cfg ? cfg->BegTOut : 0) / 1440.0;
        w.TOutBegSw = cfg && cfg->BegTOut > 0;
        w.ActTypSrv = cfg ? cfg->ActTypSrv : 0;
        w.SpeedChe = cfg && cfg->SpeedChe;
        w.RecFree = false;
        aActWork.push_back(w);
        runToIni(w, label);
    }

    // Records.
    if (endCnt > 0) {
        std::vector<int> done;
        for (;;) {
            int last = -1;
            for (size_t i = 0; i < aActWork.size(); ++i) {
                const TActWorkRec& w = aActWork[i];
                if (!w.RecFree && w.TvkName == tvk && w.ActTypSrv == endKind) last = static_cast<int>(i);
            }
            if (last < 0) break;
            const AnsiString name = aActWork[static_cast<size_t>(last)].ActName;
            const int32_t run = ActWorkIdByName(tvk, name);
            if (run == -1) {
                AddLiToScrAndLogFi("EvalAndBarStrToLog nenalezen ActID1", clScrRed, false);
                break;
            }
            // A run that its end left running (a run number given twice) would be found again
            // and again.
            bool again = false;
            for (int d : done) again = again || d == last;
            if (again) {
                AddStrToLogFi(AnsiString(label) + " ActID " + AnIntToStr(run) + AnU8(" nebyl ukončen"));
                break;
            }
            done.push_back(last);
            scrModul(Ndx, clScrOlive, name + "-" + barType, shownSig);
            const AnsiString minutes = ActWorkDurMinStr(run);
            ActToTempFile(tvk, name, sig, barType, btEnd, run, InCount, now);
            ActToDbLog(tvk, name, sig, minutes, InCount, run, btEnd, barType);
            BarCodeToAddUdpStr(tvk, name, sig, minutes, run, btEnd, barType);
            ActWorkEraseFromIniUpdLowID(run);
        }
    } else {
        if (runNo == -1 && !actName.empty()) runNo = ActWorkIdByName(tvk, actName);
        const AnsiString minutes = runNo == -1 ? AnsiString() : ActWorkDurMinStr(runNo);
        if (post) {
            ActToDayFile(tvk, actName, sig, Code, barType, runNo, InCount, postTime);
            ActToDbLogDT(tvk, actName, sig, minutes, InCount, runNo, barType, Code, postTime);
        } else {
            ActToTempFile(tvk, actName, sig, Code, barType, runNo, InCount, now);
            ActToDbLog(tvk, actName, sig, minutes, InCount, runNo, barType, Code);
        }
        BarCodeToAddUdpStr(tvk, actName, sig, minutes, runNo, barType, Code);
        if (barType == btEnd && runNo != -1) ActWorkEraseFromIniUpdLowID(runNo);
    }

    // The settings record of the activity whose begin code it was.
    if (begAct >= 0) {
        if (post) {
            ActSetToLogFileAt(begAct, postTime);
            ActSetToDbLogAt(begAct, postTime);
        } else {
            ActSetToLogFile(begAct);
            ActSetToDbLog(begAct);
        }
    }

    // The terminal's next stored barcode. The terminal deletes the code it is asked past, so
    // the request goes out only once the code's record is in the day file.
    if (!post && BarSig >= 0 && BarSig <= 255) {
        AfterTempFileWritten([Ndx] {
            try {
                {
                    std::lock_guard g(csLeBarArr);
                    LeBarArr.push_back(Ndx);
                }
                SendNextBarcodeGo = true;
            } catch (const std::exception& e) {
                AddStrToLogFi(AnsiString("EvalAndBarStrToLog SetLeBarArr ") + e.what());
            }
        });
        result = true;
    }

    // The end of a parent run ends its children.
    if (!post && barType == btEnd && runNo != -1) {
        std::vector<size_t> children;
        for (size_t i = 0; i < aActWork.size(); ++i) {
            const TActWorkRec& w = aActWork[i];
            if (!w.RecFree && w.TvkName == tvk && w.MarkParentIDX == runNo) children.push_back(i);
        }
        for (size_t i : children) {
            const AnsiString name = aActWork[i].ActName;
            autoEndRun(Ndx, tvk, name, sig, shownSig, aActWork[i].W_ActID, now);
        }
    }

    if (changed) ActRunUpdateGo = true;
    return result;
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

void CodeEvalInstall(TBarCodeEvalFn& hook) {
    hook = [](int ndx, int barSig, const AnsiString& code, int inCount) {
        return EvalAndBarStrToLog(ndx, barSig, code, inCount);
    };
}
