/*
 * Takes e-mails from the threads that queue them to a send thread, and brings the results back to
 * the screen and the logs. EmlRecAdd appends an entry and raises SendMailStartGo; SendMailStart
 * runs TSendMailThrClass::Execute, which marks one entry, sends it without holding csEml and
 * stores the outcome. SendMailThrResGo then asks for SendMailThrRes, which reports and releases.
 * Entries are addressed by index, so a released one keeps its place until EmlRecAdd finds them all
 * released and empties the queue.
 */
#include "collector/engine/uCoreEml.h"

#include "collector/engine/uCoreJobThr.h"
#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreUtil.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uSendMailRX.h"
#include "common/uTvgGlob.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

std::atomic<bool> SendMailThrRun{false};

namespace {

constexpr int32_t clRed = 0x0000FF;
constexpr int32_t clBrown = 0x003090;
constexpr int32_t clPurple = 0x800080;
// The order of the values matters: SendMailThrRes takes the range ResSent to ResFailed as
// finished, including 3 and 4, which Execute writes as plain numbers, and EmlRecAdd takes anything
// above 10 as released.
constexpr uint8_t ResWaiting = 0, ResSending = 1, ResSent = 2, ResFailed = 5, ResReleased = 100;

// The queue's restarts so far. A send thread notes it with the index of its entry, so that a
// result arriving after its entry was released and the queue restarted lands on no other entry.
// Lock: csEml.
uint64_t EmlQueueGen = 0;

// Lives as long as the program: a thread given up at the end still reports its end to it.
TCoreJobThreads& mailThreads() {
    static auto* threads = new TCoreJobThreads;
    return *threads;
}

void modulMsg13(const AnsiString& text) {
    ModulMsgToLogFile(-1, 13, text);
    ModulMsgToDbLog(-1, 13, text);
}

// Releases entry ndx; csEml held.
void releaseLocked(size_t ndx) {
    TEmlRec& e = aEml[ndx];
    for (AnsiString* s : {&e.mFrom, &e.mTo, &e.mSubject, &e.mText, &e.mAttach, &e.SmtpHost, &e.SmtpUser, &e.SmtpPass,
                          &e.ResStr})
        s->clear();
    // The entry is not erased from aEml, since that would shift the indexes of the entries behind
    // it, one of which a send thread may hold.
    e.ResID = ResReleased;
}

class TSendMailThrClass {
public:
    // Sends the newest waiting e-mail with the account's settings as they are now.
    static void Execute(TCoreJobThreads::Job& job) {
        plat::SetCurrentThreadName("SendMailThread");
        int ndx = -1;
        uint64_t gen = 0;
        AnsiString text;
        TEmlAccount acc;
        job.Guarded([&] {
            std::lock_guard g(csEml);
            // Runs from the last entry down. With the states 0, 0, 100 it skips index 2, takes
            // index 1 and stops, as ndx is no longer negative.
            for (size_t i = aEml.size(); i-- > 0 && ndx < 0;) {
                if (aEml[i].ResID != ResWaiting) continue;
                ndx = static_cast<int>(i);
                aEml[i].ResID = ResSending;
                text = aEml[i].mText;
            }
            gen = EmlQueueGen;
            // Text, generation and account are copied under one lock, so the transfer works on its
            // own copies and threads that queue e-mails need not wait for it.
            acc = EmlAdmin;
        });
        // With nothing waiting the send is skipped, but the flags at the end are still set, so the
        // next SendMailStart is not refused.
        if (ndx >= 0) {
            uint8_t res;
            AnsiString resStr;
            try {
                QString err;
                const bool sent = SendMail2(err, acc.EmlFrom, acc.EmlTo, acc.EmlSubj, Wi(text), QString(), acc.ServerName,
                                            acc.UserName, acc.Password, acc.SMTPport, acc.EmlSslOn, acc.Authentication);
                // A send can succeed and still leave a text in err. That becomes state 3, which
                // SendMailThrRes shows in purple like a failure; brown is kept for state 2.
                if (sent && err.isEmpty()) {
                    res = ResSent;
                    resStr = AnU8("E-mail úspěšně odeslán");
                } else if (sent) {
                    res = 3;
                    resStr = AnU8("E-Mail Chyba při edesílání : ") + An(err);
                } else {
                    res = 4;
                    resStr = AnU8("E-Mail se nepodařilo odeslat : ") + An(err);
                }
            } catch (...) {
                // Catching everything here lets the thread go on to the block that clears
                // SendMailThrRun.
                res = ResFailed;
                resStr = AnU8("E-Mail chyba při volání funkce SendMail");
            }
            job.Guarded([&] {
                std::lock_guard g(csEml);
                // Example: entry 0 is taken at generation 4, times out and is released; the next
                // e-mail empties the queue and becomes entry 0 of generation 5. The late result
                // still carries 4 and is dropped. The return leaves only this lambda, so the flags
                // below are still set.
                if (gen != EmlQueueGen || ndx >= static_cast<int>(aEml.size())) return;
                TEmlRec& e = aEml[static_cast<size_t>(ndx)];
                if (e.ResID != ResSending) return;  // given up and released meanwhile
                e.ResID = res;
                e.ResStr = resStr;
            });
        }
        // The running flag goes first: a result collected at once may start the next send.
        job.Guarded([] {
            SendMailThrRun = false;
            SendMailThrResGo = true;
        });
    }
};

}  // namespace

void NoteToEmlAdd(const AnsiString& TvkName, const AnsiString& Note) {
    const AnsiString pre = NoteToEmlPre;
    // An empty prefix has to be ruled out first, as it would match every note. With "@", the note
    // "@abc" is queued as "abc", and a lone "@" is queued with an empty text.
    if (pre.empty() || Note.empty() || Note.compare(0, pre.size(), pre) != 0) return;
    const AnsiString note = Note.substr(pre.size());
    const AnsiString body = AnU8("Zpráva odeslaná systémem Tarvex, vložená pomocí čtečky čárových kódů") + "\"\r\n" +
                            AnU8("Text zprávy : ") + "\"" + note + "\"\r\n" + AnU8("Zpráva vložena na pracovišti : ") +
                            "\"" + TvkName + "\"";
    EmlRecAdd(An(FoldDiacritics(Wi(body))));
}

void EmlRecAdd(const AnsiString& Msg) {
    AddLiToScrDT(AnU8("Zadán e-mail k odeslání"), clBrown, false);
    {
        std::lock_guard g(csEml);
        const bool allDone =
            std::all_of(aEml.begin(), aEml.end(), [](const TEmlRec& e) { return e.ResID > 10; });
        // Finished but unreported entries have states 2 to 5 and so keep the queue from being
        // emptied before SendMailThrRes has read them. An empty queue also counts as done.
        if (allDone) {
            aEml.clear();
            ++EmlQueueGen;
        }
        TEmlRec e;
        e.mFrom = An(EmlAdmin.EmlFrom);
        e.mTo = An(EmlAdmin.EmlTo);
        e.mSubject = An(EmlAdmin.EmlSubj);
        e.mText = Msg;
        e.SmtpHost = An(EmlAdmin.ServerName);
        e.SmtpUser = An(EmlAdmin.UserName);
        e.SmtpPass = An(EmlAdmin.Password);
        e.SmtpPort = EmlAdmin.SMTPport;
        e.SmtpSsl = EmlAdmin.EmlSslOn;
        e.SmtpAuth = EmlAdmin.Authentication;
        e.ResID = ResWaiting;
        aEml.push_back(std::move(e));
    }
    // The entry is already queued when the flag is read. If a send is running, no request is
    // needed: its end leads to SendMailThrRes, which raises one for waiting entries.
    if (!SendMailThrRun) SendMailStartGo = true;
}

void EmlRecFree(int Ndx) {
    std::lock_guard g(csEml);
    if (Ndx >= 0 && Ndx < static_cast<int>(aEml.size())) releaseLocked(static_cast<size_t>(Ndx));
}

bool SendMailStart() {
    // exchange tests and sets in one step, so two callers cannot both find the flag clear.
    if (SendMailThrRun.exchange(true)) return false;
    if (mailThreads().Start([](TCoreJobThreads::Job& job) { TSendMailThrClass::Execute(job); })) return true;
    // No thread: nothing else would clear the flag, and the queue would wait for ever.
    SendMailThrRun = false;
    SendMailStartGo = true;
    return false;
}

void SendMailThrRes() {
    // Results are gathered under csEml and reported after its release, so screen and log output
    // does not hold up threads that queue e-mails.
    std::vector<std::pair<uint8_t, AnsiString>> done;
    {
        std::lock_guard g(csEml);
        for (size_t i = 0; i < aEml.size(); ++i) {
            const uint8_t res = aEml[i].ResID;
            if (res == ResWaiting) SendMailStartGo = true;
            if (res < ResSent || res > ResFailed) continue;
            // Copied before the release, because releaseLocked empties ResStr.
            done.emplace_back(res, aEml[i].ResStr);
            releaseLocked(i);
        }
    }
    for (const auto& [res, text] : done) {
        AddLiToScrDT(text, res == ResSent ? clBrown : clPurple, false);
        modulMsg13(text);
    }
}

void SendMailMaxTic() {
    int timedOut = 0;
    {
        std::lock_guard g(csEml);
        for (size_t i = 0; i < aEml.size(); ++i) {
            if (aEml[i].ResID == ResWaiting) SendMailStartGo = true;
            // A send that finished just before has a state from 2 to 5 and is passed over here, so
            // it is not reported as timed out; SendMailThrRes still reports its real result.
            if (aEml[i].ResID != ResSending) continue;
            // Only the entry is given up. The thread is not stopped and SendMailThrRun stays set,
            // so SendMailStart returns false until the flag is cleared.
            releaseLocked(i);
            ++timedOut;
        }
    }
    const AnsiString text = AnU8("Odesílání e-mailu ukončeno překročením časového limitu");
    for (int i = 0; i < timedOut; ++i) {
        AddLiToScrDT(text, clRed, false);
        modulMsg13(text);
    }
}

// A transfer limit of 30000 gives 35000; a limit of 0 or less gives 5000. The cast comes before
// the addition, so the sum is formed in 64 bits.
int64_t SendMailMaxMs() { return std::max<int64_t>(5000, static_cast<int64_t>(SmtpOptions.TotalTimeoutMs) + 5000); }

bool SendMailThrEnd(int waitMs) { return mailThreads().EndAll(std::chrono::milliseconds(waitMs)); }
