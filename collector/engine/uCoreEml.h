#pragma once
// The e-mail queue: a note that begins with the e-mail prefix (NoteToEmlPre, "@" by default,
// empty unless [Glob] NoteToEmlSw is on) is queued in aEml as an e-mail to the installation's
// account of [Eml]. The main timer starts a send thread (SendMailStart) that sends one queued
// e-mail, collects its result (SendMailThrRes), starts it again while e-mails wait, and gives up
// on a send that outlives its time limit (SendMailMaxTic).
//
// Entry states (TEmlRec::ResID): 0 waiting, 1 being sent, 2 sent, 3 sent with a warning text,
// 4 not sent, 5 the send routine failed, 100 reported and released. The queue goes out newest
// first (the latest state of the floor is the news), one e-mail per thread run; a failed send
// is reported once and not retried.
//
// Threads: notes are queued by device, HTTP, action and main threads; the send thread and the
// main timer work on the same aEml, under csEml. Only one send thread runs at a time.
#include "platform/AnsiCodec.h"

#include <atomic>
#include <cstdint>

// A send thread runs: set by SendMailStart, cleared by the thread at its end (or by
// SendMailStart when the thread could not be started).
extern std::atomic<bool> SendMailThrRun;

// Queues the note of workplace TvkName as an e-mail when it begins with NoteToEmlPre.
void NoteToEmlAdd(const AnsiString& TvkName, const AnsiString& Note);
// Queues one e-mail with the text Msg.
void EmlRecAdd(const AnsiString& Msg);
// Releases entry Ndx (ResID 100, texts emptied); an invalid index does nothing.
void EmlRecFree(int Ndx);

// Main timer, on SendMailStartGo: starts the send thread; false when one runs already or none
// could be started (then the request stays raised for the next tick).
bool SendMailStart();
// Main timer, on SendMailThrResGo: reports and releases the finished entries and asks for the
// next send while e-mails wait.
void SendMailThrRes();
// Main timer, when the send outlived SendMailDeadline: the entry being sent is reported as
// timed out and released; a late result of that send is dropped.
void SendMailMaxTic();
// The time limit of one send in milliseconds: never shorter than the SMTP transfer's own time
// limit, so that a slow but delivered e-mail is not reported as failed.
int64_t SendMailMaxMs();

// Waits up to waitMs for the send thread; one still sending afterwards is left to end alone
// and writes nothing more. True when it had ended. Engine release and tests.
bool SendMailThrEnd(int waitMs);
