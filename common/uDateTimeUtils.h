#pragma once
// ISO date-time texts of the system's own formats and a tolerant parser for them.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <QString>
#include <cstdint>
#include <string_view>

// "yyyy-mm-dd" / '-' / "hh:nn:ss" / ':' : parsing independent of the user's locale.
extern const plat::FormatSettings vFmtISO;

QString DateTimeToIsoWi(TDateTime dt);
AnsiString DateTimeToIsoAn(TDateTime dt);
// "yyyy-mm-dd hh:nn:ss" with the fixed separators of vFmtISO, whatever the locale (files and
// protocols).
AnsiString DateTimeToIsoFixedAn(TDateTime dt);
bool TryStrToWord(std::string_view text, uint16_t& value);
// Accepts the locale's date, "yyyy-mm-dd hh:nn:ss", "yy-mm-dd hh:nn:ss" and the same with other
// separators; never throws. Unless quiet, a failure writes an error-log line.
bool TryIsoStrToDateTime(std::string_view text, TDateTime& value, bool quiet = false);
