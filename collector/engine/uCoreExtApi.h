#pragma once
// The records of XML-API peers: one line per record, name="value" attributes after
// "<data DateTime=", for a workplace named in ModulName. A record becomes day-log records and
// `log` rows, codes for the code evaluation, notes, work in place, the peer's run state, or a
// list; most kinds of record are answered on the same connection with one line.
//
// Threads: main thread only (the main timer's line handling).
#include "platform/AnsiCodec.h"

#include <map>
#include <string>

// The attributes of a record: each " name=\"value\"" in turn, the value up to the next double
// quote and taken as it stands; a later repetition wins. Parsing ends at the first text that is
// not such a pair.
std::map<std::string, AnsiString> XApiPeerAttributes(const AnsiString& line);

// Handles one record that the socket of workplace SrcName received (without its CR). Answer is
// emptied and receives the line to send back (with its CR), if any.
void ExtTvkApiToLogFile(const AnsiString& SrcName, const AnsiString& Line, AnsiString& Answer);
