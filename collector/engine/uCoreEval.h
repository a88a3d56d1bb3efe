#pragma once
// The code evaluation: every code that reaches a workplace (terminal barcodes, reader and peer
// lines, barcode.xml, codes injected by actions, activity begin and end by name) is turned here
// into what it means for that workplace - the end of a system state, the begin or end of an
// activity, an identifier mark, a workplace switch, the end of all runs of one type, a note or
// an activity created on the fly. The runs live in aActWork (csRunTables) and in Quillon.ini;
// each code leaves one activity record (2/0F) in the day file, a `log` row and a UDP line.
//
// Evaluations arrive on device, HTTP, action and main threads; one runs at a time (csCodeEval,
// held from the first table change to the last record). Its table changes are made under
// csCfgTables and then csRunTables; its records, `log` rows, UDP lines and Quillon.ini writes
// follow once both are released, in the order the changes were made.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <string_view>

// Requests it raises: ActRunUpdateGo, EvtSttUpdateGo (udmMainTimer), AutoActAdded
// (uCoreTimerThr), SendNextBarcodeGo (uCoreApp).

// ---- The evaluation ----

// Evaluates one code of workplace `Ndx`. BarSig: the terminal's sequence signal 0..255, -1 when
// the code did not come from a terminal; InCount: the count that goes with the code, -1 none.
// True when the workplace was queued in LeBarArr for the next-barcode request.
bool EvalAndBarStrToLog(int Ndx, int BarSig, const AnsiString& Code, int InCount);
// The same for a code that carries its own time (XML-API records): the records are written for
// `DateTime`, no mark, type end code or automatic end applies, no next-barcode request; false.
bool BarStrToLogPost(int Ndx, const AnsiString& Code, int Count, TDateTime DateTime);
// Whole minutes (rounded) since the begin of run `actId` (the last entry with that number), as
// decimal text; empty when there is no such run or it did not begin before now.
AnsiString ActWorkDurMinStr(int32_t actId);

// A name taken from a code that is to become an INI section or key name: not empty, no control
// characters, none of [ ] = ;, no path separator, no "..".
bool CodeNameIniSafe(std::string_view name);
