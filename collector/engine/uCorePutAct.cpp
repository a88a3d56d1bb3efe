/*
 * Carries out one called action on a job thread and books its outcome in the aAonWork entry it
 * came from. PutActThrCreate makes the object and starts it; execute then copies the entry, sends
 * by the mode's put function, which fills a TCallResult, and hands that to finishEntry. Steps that
 * touch the shared tables run inside job.Guarded, while the SMS and e-mail transfers run outside
 * it. Because the entry is worked on as a copy, finishEntry must find out whether the index still
 * means the same entry before it writes.
 */
#include "collector/engine/uCorePutAct.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreEval.h"
#include "collector/engine/uCoreJobThr.h"
#include "collector/engine/uCoreSysEvt.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uCommunicationUtils.h"
#include "common/uLanguage.h"
#include "common/uSendMailRX.h"
#include "platform/Clock.h"
#include "platform/ThreadName.h"

#include <exception>
#include <mutex>

namespace {

// Lives as long as the program: a thread given up at the end still reports its end to it.
TCoreJobThreads& actThreads() {
    static auto* threads = new TCoreJobThreads;
    return *threads;
}

AnsiString q(const AnsiString& s) { return "\"" + s + "\""; }

// A code outside -1 to 4 gives an empty text, so putSms then adds only the closing quote to the
// result line.
AnsiString smsResultText(int result) {
    switch (result) {
        case -1: return LngAn("SMS00", "neznámá chyba");
        case 0: return LngAn("SMS01", "SMS odeslána");
        case 1: return LngAn("SMS02", "nepodařelo se aktivovat komunikační interface");
        case 2: return LngAn("SMS03", "modem nereaguje");
        case 3: return LngAn("SMS04", "modem vrací chybu");
        default: return {};
    }
}

// What one call did, written into its entry at the end.
struct TCallResult {
    AnsiString text;  // appended to the entry's result line
    // Stays -1 when a required parameter is missing, the mode is unknown or the code evaluation
    // throws.
    int32_t resNo = -1;
    bool smsSent = false;
    bool last = false;  // the last call of its series whatever the count says
};

// The index alone does not identify an entry once the tables have been rebuilt, so the three names
// are compared. A rebuilt entry with the same names at the same index passes as the same one.
bool sameEntry(const TAonWorkRec& a, const TAonWorkRec& b) {
    return a.AonName == b.AonName && a.TvkName == b.TvkName && a.SttName == b.SttName;
}

void putSms(const TAonWorkRec& e, TCoreJobThreads::Job& job, TCallResult& r) {
    if (e.Ps2.empty() || e.Ps3.empty()) {
        r.text = AnU8("Chybí nastavení\"");
        return;
    }
    r.resNo = SendSMS(Wi(e.Ps1), Wi(e.Ps2), e.Ps3);
    job.Guarded([&] { r.text = smsResultText(r.resNo) + "\""; });
    // A delivered text is not sent again by the rest of the series.
    r.smsSent = r.resNo == 0;
}

void putBarCode(const TAonWorkRec& e, TCoreJobThreads::Job& job, TCallResult& r) {
    if (e.Ps1.empty() || e.Ps2.empty() || e.Ps3.empty()) {
        r.text = AnU8("Chybí nastavení\"");
        return;
    }
    // Caught here and not in execute, so that an exception of the evaluation still reaches the
    // "End" test below and gets its own text.
    try {
        job.Guarded([&] {
            int ndx = -1;
            // The search does not stop at the first hit: of several workplaces with the same name
            // the last one gets the code.
            for (size_t i = 0; i < aTvkCore.size(); ++i)
                if (aTvkCore[i].ModulName == e.TvkName) ndx = static_cast<int>(i);
            if (ndx < 0) {
                // Nothing was injected: that is no success.
                r.resNo = 1;
                r.text = AnU8("Pracoviště nenalezeno\"");
                return;
            }
            EvalAndBarStrToLog(ndx, -1, e.Ps3, -1);
            r.resNo = 0;
            r.text = "OK\"";
        });
    } catch (...) {
        r.text = "BarCode Except\"";
    }
    // Also ends the series when the workplace was not found or the evaluation threw; only the
    // return for missing parameters skips it.
    if (e.Ps2 == "End") r.last = true;
}

void putEmail(const TAonWorkRec& e, TCallResult& r) {
    for (const AnsiString* p : {&e.Ps1, &e.Ps2, &e.Ps3, &e.Ps4, &e.Ps5, &e.Ps6, &e.Ps7, &e.Ps8, &e.Ps9, &e.PsA}) {
        if (!p->empty()) continue;
        r.text = AnU8("Chybí nastavení\"");
        return;
    }
    QString err;
    const bool sent = SendMail2(err, Wi(e.Ps1), Wi(e.Ps2), Wi(e.Ps3), Wi(e.Ps4), QString(), Wi(e.Ps5), Wi(e.Ps6),
                                Wi(e.Ps7), AnStrToIntDef(e.Ps8, 0), e.Ps9 == "1", e.PsA == "1");
    // A mail can be sent and still leave an error text. It counts as success (0), and the text is
    // only added to the result.
    if (sent) {
        r.resNo = 0;
        r.text = err.isEmpty() ? AnU8("E-Mail úspěšně odeslán") : AnU8("E-Mail odeslán s chybou:") + An(err);
    } else {
        r.resNo = 1;
        r.text = AnU8("E-Mail se nepodařilo odeslat. Chyba:") + An(err);
    }
}

// The result into the entry, the count of calls left, the end of the state after the last call
// of an "Idle" or "inactivity" event, and the entry finished. csRunTables held.
void finishEntry(int ndx, const TAonWorkRec& was, const AnsiString& resStr, const TCallResult& r) {
    if (ndx < 0 || ndx >= static_cast<int>(aAonWork.size())) return;
    TAonWorkRec& e = aAonWork[static_cast<size_t>(ndx)];
    if (!sameEntry(e, was)) return;  // the tables were emptied meanwhile
    const TDateTime now = Now();
    e.AonResStr = resStr;
    e.AonResNo = r.resNo;
    // Zero makes the branch below close the series. With 3 calls left, a sent SMS goes 3, 0, -1
    // and is the last call; a failed one goes 3, 2 and the entry may be called again. A count of 1
    // also becomes -1.
    if (r.smsSent) e.AonCallCnt = 0;
    bool last = r.last;
    if (e.AonCallCnt > 1) {
        --e.AonCallCnt;
    } else {
        e.AonCallCnt = -1;
        last = true;
    }
    if (last && (e.AonPos == AonPosIdle || e.AonPos == AonPosInactivity)) {
        for (TSttWorkType& s : aSttWork) {
            // State names can repeat across workplaces, so both names must match before a state is
            // ended.
            if (s.SttName != e.SttName || s.TvkName != e.TvkName) continue;
            s.FromBegToEndOn = false;
            s.SttShowCha = now;
        }
        EvtSttUpdateGo = true;
    }
    e.AonThrRun = false;
    e.AonThrEnd = true;
    e.AonShowCha = now;
}

// Works in three steps: copy the entry under the lock, send without it, write back under it. If
// the index is no longer valid nothing is sent, yet the last step still runs, so the registered
// thread is cleared and the timer thread notified.
void execute(TPutActThrClass& self, TCoreJobThreads::Job& job) {
    plat::SetCurrentThreadName("PutActThread");
    TAonWorkRec e;
    bool have = false;
    job.Guarded([&] {
        std::lock_guard g(csRunTables);
        if (self.Ndx < 0 || self.Ndx >= static_cast<int>(aAonWork.size())) return;
        e = aAonWork[static_cast<size_t>(self.Ndx)];
        have = true;
    });
    TCallResult r;
    AnsiString resStr;
    if (have) {
        resStr = AnU8("Dokončena akce: ") + q(e.AonName) + AnU8(" spustění události: ") + q(e.SttName) +
                 AnU8(" na pracovišti: ") + q(e.TvkName) + AnU8(". Výsledek: \"");
        try {
            if (e.AonModeStr == "PutSMS")
                putSms(e, job, r);
            else if (e.AonModeStr == "PutBarCode")
                putBarCode(e, job, r);
            else if (e.AonModeStr == "PutEmail")
                putEmail(e, r);
            else
                r.text = AnU8("Err - neznámy typ akce\"");
        } catch (...) {
            r.text += "Execute Except\"";
        }
        resStr += r.text;
    }
    job.Guarded([&] {
        if (have) {
            std::lock_guard g(csRunTables);
            finishEntry(self.Ndx, e, resStr, r);
        }
        // Cleared only while this object is the registered one, so a thread registered in the
        // meantime is not dropped.
        if (PutActThrGet().get() == &self) PutActThrSet(nullptr);
        PutActAnyChGo = true;
    });
}

}  // namespace

TPutActThrClass::TPutActThrClass(int _Ndx) {
    std::lock_guard g(csRunTables);
    if (_Ndx >= 0 && _Ndx < static_cast<int>(aAonWork.size())) Ndx = _Ndx;
}

bool TPutActThrClass::Start() {
    if (Ndx < 0) return false;
    // The captured pointer keeps the object alive until the thread has ended, even if the other
    // owners let go of it. shared_from_this needs an object already held by a shared_ptr, as
    // PutActThrCreate provides.
    auto self = shared_from_this();
    return actThreads().Start([self](TCoreJobThreads::Job& job) { execute(*self, job); });
}

std::shared_ptr<ICorePutActThr> PutActThrCreate(int aonNdx) {
    auto thr = std::make_shared<TPutActThrClass>(aonNdx);
    if (thr->Start()) return thr;
    // Without its thread the entry would count as running for ever.
    std::lock_guard g(csRunTables);
    // The index is checked again because the lock was free since the constructor's check.
    // AonCallCnt is left alone, so a failed start uses up no call.
    if (aonNdx >= 0 && aonNdx < static_cast<int>(aAonWork.size())) {
        TAonWorkRec& e = aAonWork[static_cast<size_t>(aonNdx)];
        e.AonResStr = AnU8("Akce ") + q(e.AonName) + AnU8(": vlákno akce se nepodařilo spustit");
        e.AonResNo = -1;
        e.AonThrRun = false;
        e.AonThrEnd = true;
        e.AonShowCha = Now();
        PutActAnyChGo = true;
    }
    return nullptr;
}

bool PutActThrEndAll(int waitMs) { return actThreads().EndAll(std::chrono::milliseconds(waitMs)); }
