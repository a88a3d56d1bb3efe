/*
 * Follows whether each workplace is working or standing, and turns lasting changes into system
 * events that call or schedule actions. A read passes from SttWorkSwapProc through watchedValue to
 * sttWorkStep, which counts down before it accepts a change and then enters sysEvtCall;
 * SysEvtActionCall enters the same routine directly, for a state change or for an action already
 * in aAonWork. Both entry points take csCfgTables before csRunTables. Messages and records are
 * gathered in a TSysEvtOut under the locks and sent after their release, so screen, file and
 * database work does not hold up the tables.
 */
#include "collector/engine/uCoreSysEvt.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uErrLog.h"
#include "platform/Clock.h"

#include <exception>
#include <mutex>
#include <vector>

namespace {

// The colour values carry red in the low byte, then green, then blue: clRed is 0x0000FF, and
// clBrown has red 0x90, green 0x30 and no blue.
constexpr int32_t clPurple = 0x800080;
constexpr int32_t clRed = 0x0000FF;
constexpr int32_t clBrown = 0x003090;

constexpr double OneMinute = 60.0 * OneSecond;

const char* const TypeIdle = "Idle";
const char* const TypeDowntime = "downtime";
const char* const TypeInactivity = "inactivity";

AnsiString q(const AnsiString& s) { return "\"" + s + "\""; }

// What a call has to show and record, sent once the table locks are released, in the order it
// was added.
class TSysEvtOut {
public:
    void dated(const AnsiString& text, int32_t color) { items_.push_back({Kind::Dated, text, color, -1}); }
    void plain(const AnsiString& text, int32_t color) { items_.push_back({Kind::Plain, text, color, -1}); }
    // The start journal (without its time stamp) and an undated screen line.
    void journal(const AnsiString& text, int32_t color) { items_.push_back({Kind::Journal, text, color, -1}); }
    // A system-event record (kind 1) of the state at aEvtStt index sttNdx, and its row.
    void record(int sttNdx, const AnsiString& text) { items_.push_back({Kind::Record, text, 0, sttNdx}); }

    // The list is not emptied here, so a second call would show and record everything again; each
    // entry point sends its own object once.
    void send() const {
        for (const Item& i : items_) {
            switch (i.kind) {
                case Kind::Dated: AddLiToScrDT(i.text, i.color, false); break;
                case Kind::Plain: AddLiToScr(i.text, i.color, false); break;
                case Kind::Journal:
                    StartInfoStrAdd(false, i.text);
                    AddLiToScr(i.text, i.color, false);
                    break;
                case Kind::Record:
                    SysEvtMsgToLogFile(i.sttNdx, 1, i.text);
                    SysEvtMsgToDbLog(i.sttNdx, 1, i.text);
                    break;
            }
        }
    }

private:
    enum class Kind { Dated, Plain, Journal, Record };
    struct Item {
        Kind kind;
        AnsiString text;
        int32_t color;
        int sttNdx;
    };
    std::vector<Item> items_;
};

// ---- Lookups: the last match wins (csCfgTables, csRunTables held) ----

int lastEvtStt(const AnsiString& name) {
    int found = -1;
    for (size_t i = 0; i < aEvtStt.size(); ++i)
        if (aEvtStt[i].EvtName == name) found = static_cast<int>(i);
    return found;
}

int lastAonCfg(const AnsiString& name) {
    int found = -1;
    for (size_t i = 0; i < aAonCfg.size(); ++i)
        if (aAonCfg[i].AonName == name) found = static_cast<int>(i);
    return found;
}

// An action has one entry per workplace and state, so the same action used by two workplaces keeps
// two separate schedules.
int lastAonWork(const AnsiString& aon, const AnsiString& tvk, const AnsiString& stt) {
    int found = -1;
    for (size_t i = 0; i < aAonWork.size(); ++i) {
        const TAonWorkRec& a = aAonWork[i];
        if (a.AonName == aon && a.TvkName == tvk && a.SttName == stt) found = static_cast<int>(i);
    }
    return found;
}

int lastSttWork(const AnsiString& tvk, const AnsiString& stt) {
    int found = -1;
    for (size_t i = 0; i < aSttWork.size(); ++i)
        if (aSttWork[i].TvkName == tvk && aSttWork[i].SttName == stt) found = static_cast<int>(i);
    return found;
}

// infoText takes anything that is neither PutSMS nor PutBarCode for an e-mail, so this check has
// to come before newAonWork. A new mode needs a place in both functions.
bool knownMode(const AnsiString& mode) { return mode == "PutSMS" || mode == "PutBarCode" || mode == "PutEmail"; }

AnsiString infoText(const TAonWorkRec& a) {
    if (a.AonModeStr == "PutSMS")
        return AnU8("Odeslání SMS ->> COM: ") + q(a.Ps1) + " Tel: " + q(a.Ps2) + "  Text: " + q(a.Ps3);
    if (a.AonModeStr == "PutBarCode")
        return AnU8("Systémové zadání aktivity ->> Jméno: ") + q(a.Ps1) + AnU8("  Význam: ") + q(a.Ps2) +
               AnU8("  Kód: ") + q(a.Ps3);
    return AnU8("Odeslání E-Mailu ->> Komu: ") + q(a.Ps2) + "  Text: \"" + a.Ps4;
}

// A new called action: its configuration copied, idle and unscheduled.
TAonWorkRec newAonWork(const TAonCfgRec& c, const AnsiString& tvk, const AnsiString& stt, char kind,
                       int32_t holdMinutes, TDateTime now) {
    TAonWorkRec a;
    a.AonName = c.AonName;
    a.TvkName = tvk;
    a.SttName = stt;
    a.AonPos = kind;
    a.AonResNo = -1;
    // A count of -1 together with MaxDateTime means that no call is scheduled; sysEvtCall puts an
    // entry back to this pair when its schedule ends.
    a.AonCallCnt = -1;
    a.NextAonTime = MaxDateTime;
    a.AonModeStr = c.AonModeStr;
    a.Ps1 = c.Ps1, a.Ps2 = c.Ps2, a.Ps3 = c.Ps3, a.Ps4 = c.Ps4, a.Ps5 = c.Ps5;
    a.Ps6 = c.Ps6, a.Ps7 = c.Ps7, a.Ps8 = c.Ps8, a.Ps9 = c.Ps9, a.PsA = c.PsA;
    a.AonInfoStr = infoText(a);
    if (kind == AonPosInactivity)
        a.AonInfoStr += AnU8(" (akce se volá v ") + AnTimeToStr(now + holdMinutes * OneMinute) + ")";
    return a;
}

// The system event, with both table locks held.
void sysEvtCall(bool sttCha, bool sttBeg, AnsiString tvk, int aonNdx, AnsiString stt, TSysEvtOut& out) {
    const TDateTime now = Now();
    char kind = '?';
    AnsiString aon;
    if (!sttCha) {
        // An index outside the table ends the call without a message.
        if (aonNdx < 0 || aonNdx >= static_cast<int>(aAonWork.size())) return;
        const TAonWorkRec& p = aAonWork[static_cast<size_t>(aonNdx)];
        kind = p.AonPos;
        aon = p.AonName;
        tvk = p.TvkName;
        stt = p.SttName;
    }
    // A postponed call that cannot be made is not tried again on every pass.
    auto deschedule = [&] {
        // The entry is reached by index each time, because the table may grow during the call and
        // move its entries.
        if (!sttCha) aAonWork[static_cast<size_t>(aonNdx)].NextAonTime = MaxDateTime;
    };

    const int cfgNdx = lastEvtStt(stt);
    if (cfgNdx < 0) {
        out.dated(AnU8("Nebylo nalezeno nastavení pro systémovou událost: ") + q(stt) + AnU8(" na pracovišti: \"") + tvk,
                  clPurple);
        deschedule();
        return;
    }
    // For a state change the type and direction select the action: Idle has one only at its
    // beginning, downtime one for each end, and inactivity uses EndPutAct for both directions.
    const TEvtSttRec cfg = aEvtStt[static_cast<size_t>(cfgNdx)];
    const AnsiString& type = cfg.EvtTypeStr;

    // The action and the kind of call.
    bool beg = sttBeg;
    AnsiString prev;  // an action whose schedule this call ends
    if (sttCha) {
        if (type == TypeIdle) {
            if (beg) aon = cfg.BeginPutAct, kind = AonPosIdle;
        } else if (type == TypeDowntime) {
            if (beg)
                aon = cfg.BeginPutAct, kind = AonPosDowntimeBegin;
            else
                aon = cfg.EndPutAct, kind = AonPosDowntimeEnd;
        } else if (type == TypeInactivity) {
            aon = cfg.EndPutAct, kind = AonPosInactivity;
        }
    } else {
        // An entry does not say which end of the state it serves, so its name is compared with
        // both configured actions. When both carry the same name, it counts as the begin action.
        if (aon == cfg.BeginPutAct) {
            beg = true;
        } else if (aon == cfg.EndPutAct) {
            beg = false;
        } else {
            out.dated(AnU8("Nebylo zjištěno jestli je akce ") + q(aon) + AnU8(" pro začátek nebo konec stavu ") + q(stt),
                      clPurple);
            deschedule();
            return;
        }
        if (type == TypeDowntime && beg) {
            // The downtime has outlasted its time: its end action is called by the time-out.
            beg = false;
            // Remembering the begin action has two effects: its schedule is ended further down,
            // and the identity check after the lookup accepts that the end action is a different
            // entry from aonNdx.
            prev = aon;
            aon = cfg.EndPutAct;
        } else if (type == TypeInactivity) {
            aon = cfg.EndPutAct;
        }
    }
    if (aon.empty()) {
        out.dated(AnU8("Nebylo nalezeno jméno akce volané systémovou událostí: ") + q(stt) + AnU8(" na pracovišti: \"") +
                      tvk,
                  clPurple);
        deschedule();
        return;
    }

    // The entry of the call, created at its first call.
    int w = lastAonWork(aon, tvk, stt);
    if (w < 0) {
        const int c = lastAonCfg(aon);
        if (c < 0) {
            out.dated(AnU8("Nebylo nalezeno nastavení pro akci: ") + q(aon), clPurple);
            deschedule();
            return;
        }
        const TAonCfgRec& ac = aAonCfg[static_cast<size_t>(c)];
        if (!knownMode(ac.AonModeStr)) {
            out.dated(AnU8("Akce : ") + q(aon) + AnU8(" má nastaven netnámý typ alce : \"") + ac.AonModeStr, clPurple);
            deschedule();
            return;
        }
        // Only a known action with a known mode gets an entry, so a configuration error leaves
        // nothing behind in the table.
        aAonWork.push_back(newAonWork(ac, tvk, stt, kind, cfg.SttToutHoldOn, now));
        w = static_cast<int>(aAonWork.size()) - 1;
    }
    // The lookup by name takes the last match, so it can land on another entry than the one the
    // call came for. Going on would then change the wrong schedule.
    if (!sttCha && w != aonNdx && prev.empty()) {
        out.dated(AnU8("Chyba při identifikaci akce : ") + q(aon) + AnU8(" volané systémovou událostí: ") + q(stt) +
                      AnU8(" na pracovišti: ") + q(tvk),
                  clPurple);
        deschedule();
        return;
    }

    // The event line and the schedule.
    TAonWorkRec& e = aAonWork[static_cast<size_t>(w)];
    const TDateTime holdEnd = now + cfg.SttToutHoldOn * OneMinute;
    AnsiString text;
    if (sttCha) {
        text = AnU8("Na pracovičti ") + q(tvk) + AnU8(" nastala systémová událost ") + q(stt) +
               (sttBeg ? AnU8("(přerušení práce)") : AnU8("(obnovení práce)"));
        if (kind == AonPosInactivity && sttBeg)
            text += " akce " + q(aon) + AnU8(" a volá se v ") + AnTimeToStr(holdEnd);
        else if (kind == AonPosInactivity)
            text += AnU8(" zrušeno volání akce ") + q(aon);
        else
            text += AnU8(" a volá akci: ") + q(aon);
        out.dated(text, clBrown);
        if (type == TypeInactivity || type == TypeDowntime) {
            if (beg) {
                // With a hold of 10 minutes and a begin at 8:00, the entry falls due at 8:10. A
                // downtime's begin action is also called at once, and its end action follows when
                // the entry falls due; an inactivity action has only the scheduled call. The count
                // of 2 merely has to be positive, or the check below would drop the time again.
                if (cfg.SttToutHoldOn > 0) {
                    e.NextAonTime = holdEnd;
                    e.AonCallCnt = 2;
                }
            } else {
                e.AonCallCnt = -1;
                e.NextAonTime = MaxDateTime;
                prev = cfg.BeginPutAct;
            }
        } else if (type == TypeIdle) {
            // The first call goes out now. Repeats start after the hold time and then come a
            // minute apart, as long as the count stays above zero.
            e.NextAonTime = holdEnd;
            e.AonCallCnt = cfg.MaxCallPutAct;
        }
    } else {
        text = AnU8("Automatické volání akce :") + q(aon) + AnU8(" systémovým stavem: ") + q(stt) + AnU8(" na pracovišti: ") +
               q(tvk);
        if (!prev.empty()) text += AnU8(" ukončení timeoutem po akci: ") + q(prev);
        out.dated(text, clBrown);
        if (type == TypeInactivity) {
            e.AonCallCnt = -1;
            e.NextAonTime = MaxDateTime;
        } else if (type == TypeDowntime) {
            e.AonCallCnt = -1;
        } else if (type == TypeIdle) {
            if (e.AonCallCnt > 0) e.NextAonTime = now + 60.0 * OneSecond;
        }
    }
    // An entry without calls left must not keep a due time. An Idle state with MaxCallPutAct 0 is
    // thus called once, now, and the hold time just set is dropped.
    if (e.AonCallCnt <= 0) e.NextAonTime = MaxDateTime;
    // The record is queued before the thread flags are looked at, so the event is logged even when
    // the action is still busy and cannot be called.
    out.record(cfgNdx, text);

    // The schedule of the action this call ends.
    if (!prev.empty()) {
        const int p = lastAonWork(prev, tvk, stt);
        if (p >= 0) {
            aAonWork[static_cast<size_t>(p)].AonCallCnt = -1;
            aAonWork[static_cast<size_t>(p)].NextAonTime = MaxDateTime;
        } else {
            out.dated(AnU8("Pozor! - Akci: ") + q(aon) + AnU8(" se nepodařilo najít předchozí akci: ") + q(prev) +
                          AnU8(" pro její ukončení"),
                      clPurple);
        }
    }

    // An inactivity action is only scheduled by the state's change.
    if (sttCha && e.AonPos == AonPosInactivity) return;
    // Only an entry with all three flags clear is handed over: AonThrWait marks it, and
    // PutActAnyChGo signals that there is something to do. An entry already waiting is left alone
    // without a message, since its call is still to come; a running or unreleased one gets a
    // warning instead of a second call.
    if (!e.AonThrWait && !e.AonThrRun && !e.AonThrEnd) {
        e.AonThrWait = true;
        e.AonShowCha = now;
        PutActAnyChGo = true;
        return;
    }
    const AnsiString who = q(aon) + AnU8(" volaná systémovým stavem: ") + q(stt) + AnU8(" na pracovišti: ") + q(tvk);
    if (e.AonThrRun)
        out.dated(AnU8("Pozor! vykonává se předchozí akce :") + who, clPurple);
    else if (e.AonThrEnd)
        out.dated(AnU8("Pozor! nebylo uvolněno vlákno předchozí akce :") + who, clPurple);
}

// The watched value of a workplace's minute read: 0 off, 1 on, negative for none.
double watchedValue(TModulRec& r, int inX0, int inX1, int inX2) {
    // Mode 0 passes the input through. Modes 1 and 2 turn a count into 0 or 1 with two thresholds,
    // and between them the last answer, kept in the workplace, stands. With off 5 and on 10, the
    // counts 12, 7, 4, 7 give 1, 1, 0, 0, so a count wavering around one limit does not flip the
    // state.
    const int mode = r.No012WorkMode;
    if (mode == 0) return inX0;
    if (mode != 1 && mode != 2) return -1.0;
    const double src = mode == 1 ? inX1 : inX2 * r.In1Multi;
    // A negative count means there is no value; it goes back unchanged, the caller drops the read,
    // and the remembered answer stays as it was.
    if (src < 0) return src;
    if (src < r.In12WorkCntOff)
        r.In012WorkLastVal = 0.0;
    else if (src > r.In12WorkCntOn)
        r.In012WorkLastVal = 1.0;
    return r.In012WorkLastVal;
}

// One watched state of a workplace after a read of value x; both table locks held.
void sttWorkStep(int w, double x, const TEvtSttRec& cfg, TDateTime now, TSysEvtOut& out) {
    // FromBegToEndOn says that the workplace is in the state, which means standing. SwapToOff
    // marks a countdown towards its begin and SwapToOn one towards its end.
    TSttWorkType& s = aSttWork[static_cast<size_t>(w)];
    if (s.LastInX == -1.0) {
        // The first read: a workplace that stands already is in the state, without an event.
        s.SwapCnt = -1;
        s.SwapToOn = s.SwapToOff = false;
        s.FromBegToEndOn = x == 0.0;
        if (x == 0.0) {
            s.SttShowCha = now;
            EvtSttUpdateGo = true;
        }
        s.LastInX = x;
        return;
    }
    if (x != s.LastInX) {
        if (x > 0.0) {
            if (s.FromBegToEndOn) {
                if (s.SwapToOff)
                    s.SwapToOn = false;
                else if (!s.SwapToOn) {
                    s.SwapToOn = true;
                    s.SwapCnt = cfg.SttEndTvkOnTi;
                }
                s.SwapToOff = false;
            }
        } else if (!s.FromBegToEndOn) {
            if (s.SwapToOn)
                s.SwapToOff = false;
            else if (!s.SwapToOff) {
                s.SwapToOff = true;
                // The count is used up from this same read on. With SttBegTvkOffTi 2, the first
                // read leaves 1, the second 0, and the third raises the event; with 0 the event
                // comes at once.
                s.SwapCnt = cfg.SttBegTvkOffTi;
            }
            s.SwapToOn = false;
        }
        s.LastInX = x;
        s.SttShowCha = now;
        EvtSttUpdateGo = true;
    }

    // Counting, also in the read that started the count; a swap back does not cancel it.
    if (!s.SwapToOn && !s.SwapToOff) return;
    if (s.SwapCnt > 0) {
        --s.SwapCnt;
        EvtSttUpdateGo = true;
        return;
    }
    const AnsiString tvk = s.TvkName, stt = s.SttName;
    // The direction has to be read before the flags are cleared below.
    const bool begin = s.SwapToOff;
    if (begin) {
        s.FromBegToEndOn = true;
        s.SwapToOff = false;
    } else {
        s.FromBegToEndOn = false;
        s.SwapToOn = false;
    }
    // The call may append to aAonWork, never to aSttWork: the entry stays where it is.
    sysEvtCall(true, begin, tvk, -1, stt, out);
    TSttWorkType& after = aSttWork[static_cast<size_t>(w)];
    after.SttShowCha = now;
    EvtSttUpdateGo = true;
    // The finished count goes from 0 to -1, the same resting value the first read sets.
    --after.SwapCnt;
}

}  // namespace

void SttWorkSwapProc(int Ndx, int InX0, int InX1, int InX2) {
    if (!TvkNdxOk(Ndx)) return;
    TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
    if (r.SttNameArr.empty()) return;
    const double x = watchedValue(r, InX0, InX1, InX2);
    // Without a usable value the states are not stepped at all, so running countdowns pause rather
    // than advance.
    if (x < 0.0) return;

    TSysEvtOut out;
    {
        std::lock_guard cfgLock(csCfgTables);
        std::lock_guard runLock(csRunTables);
        const TDateTime now = Now();
        for (const AnsiString& stt : r.SttNameArr) {
            const int c = lastEvtStt(stt);
            if (c < 0) {
                // A state without settings is reported on each read and skipped; the workplace's
                // other states are still handled.
                out.journal(AnU8("Chyba !!! nenašlo se nastavení stavu ") + stt, clRed);
                continue;
            }
            int w = lastSttWork(r.ModulName, stt);
            if (w < 0) {
                TSttWorkType s;
                s.SttName = stt;
                s.TvkName = r.ModulName;
                // The value -1 marks an entry that has seen no read. It cannot be mistaken for a
                // real one, because negative values were turned away above.
                s.LastInX = -1.0;
                aSttWork.push_back(s);
                w = static_cast<int>(aSttWork.size()) - 1;
            }
            // Kept for the error line, since the step may already have overwritten LastInX when it
            // throws. The exception is caught per state, so the remaining states still get this
            // read.
            const double last = aSttWork[static_cast<size_t>(w)].LastInX;
            try {
                sttWorkStep(w, x, aEvtStt[static_cast<size_t>(c)], now, out);
            } catch (const std::exception&) {
                out.plain("LastInX<>InX " + AnFloatToStr(last) + " !!!!!!> " + AnFloatToStr(x) + " StWrN: " +
                              AnIntToStr(w) + " Tvk:" + r.ModulName + " Stt:" + stt,
                          clPurple);
            }
        }
    }
    out.send();
}

void SysEvtActionCall(bool SttCha, bool SttBeg, const AnsiString& TvkName, int AonNdx, const AnsiString& SttName) {
    TSysEvtOut out;
    {
        std::lock_guard cfgLock(csCfgTables);
        std::lock_guard runLock(csRunTables);
        // sttWorkStep goes to sysEvtCall itself instead of through this function, so its messages
        // join the batch of its own read and are not sent while the locks are held.
        sysEvtCall(SttCha, SttBeg, TvkName, AonNdx, SttName, out);
    }
    out.send();
}
