#pragma once
// Builders of the engine's day-log records and their rows of table `log`. Each takes an engine
// table entry by index and a few values, fills the fields of one record type in the order of
// that type's field list and hands the line to the day-file writers of uCoreSet, or fills one
// row and queues it for the database writer thread. An invalid index is never an error: the
// input, settings and running-activity builders then write nothing, the message builders write
// "-" names. Callable from any thread; no builder holds a lock while it writes or queues.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <string_view>

struct TModulRec;

// ---- Day log ----

// Input state (subtype 0x31, type 3/31) or input counter (0x60, 3/60) of a workplace, now, into
// the temporary file; with `clone` under the workplace's CloneName. Other subtypes write nothing.
void InputToLogFile(int ndx, bool clone, uint16_t subtype, uint16_t inNum, int32_t value);
// The same at the given time; a time of another day goes into that day's data-folder file.
void InputToLogFileAt(int ndx, uint16_t subtype, uint16_t inNum, TDateTime time, int32_t value);
// The workplace's evaluation settings (4/02), once under ModulName and once under CloneName
// when that is set.
void ModSetToLogFile(int ndx);
// An activity's evaluation settings (4/03), index into aActCfg.
void ActSetToLogFile(int actNdx);
void ActSetToLogFileAt(int actNdx, TDateTime time);
// A running activity (type 8), index into aActWork.
void ActWorkToLogFile(int workNdx);
// A text message of a workplace (type 1, LRTS = kind as two hex digits); ndx -1 for none.
void ModulMsgToLogFile(int ndx, uint16_t kind, std::string_view text);
// A system-event message (type 5), index into aEvtStt.
void SysEvtMsgToLogFile(int sttNdx, uint16_t code, std::string_view text);
// An action message (type 6), index into aAonWork.
void ActionMsgToLogFile(int aonNdx, uint16_t code, std::string_view text);
// The note record (type 7) of the workplace of that name (the last entry bearing it), returned
// in `line` and not written; empty when no workplace bears the name. `hour`: one or two digits
// give hh:01:00, any other non-empty text stands as the time, empty means now. The source
// letter is not part of the record.
void NoteLineMake(char source, std::string_view tvkName, std::string_view hour, std::string_view text,
                  AnsiString& line);

// ---- Rows of table `log` (a database error handed back is shown as a red dated screen line) ----

void InputToDbLog(int ndx, uint16_t subtype, uint16_t inNum, int32_t value);
void InputToDbLogAt(int ndx, uint16_t subtype, uint16_t inNum, TDateTime time, int32_t value);
void ModSetToDbLog(int ndx);
void ActSetToDbLog(int actNdx);
void ActSetToDbLogAt(int actNdx, TDateTime time);
void ActWorkToDbLog(int workNdx);
void ModulMsgToDbLog(int ndx, uint16_t kind, std::string_view text);
void SysEvtMsgToDbLog(int sttNdx, uint16_t code, std::string_view text);
void ActionMsgToDbLog(int aonNdx, uint16_t code, std::string_view text);

// ---- Helpers shared with the other writers of workplace rows ----

// The address a workplace is shown and recorded with: IpGetAdrX for data posted over HTTP
// (ConMode 1), else IpAdresa.
AnsiString TvkShownAdr(const TModulRec& rec);
// When the workplace's CfgSave is set, clears it and returns its configuration part
// ("<root>" + GroupName, IPAdr, MacAdr, EthPort elements, each only when present, + "</root>",
// values XML-escaped; empty when none is present); otherwise empty. Only one caller ever gets
// the part of one configuration load.
AnsiString TvkCfgXmlTake(TModulRec& rec);
