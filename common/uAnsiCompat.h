#pragma once
// 8-bit counterparts of the standard string routines. 8-bit text is windows-1250; wide text is
// QString. Formatting follows the locale's FormatSettings.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

QString Wi(std::string_view text);
AnsiString An(const QString& text);
AnsiString WiToAn(const QString& text);

// Trims blanks and control characters (codes 0..32) at both ends.
AnsiString AnTrim(std::string_view text);
AnsiString AnUpperCase(std::string_view text);

AnsiString AnIntToStr(int64_t value);
AnsiString AnUIntToStr(uint32_t value);
// Upper-case hexadecimal with at least `digits` digits.
AnsiString AnIntToHex(int64_t value, int digits);

// Signed or unsigned 32-bit numbers; a leading '$' means hexadecimal.
int AnStrToIntDef(std::string_view text, int def);
uint32_t AnStrToUIntDef(std::string_view text, uint32_t def);
bool AnTryStrToInt(std::string_view text, int& value);

AnsiString AnFloatToStr(double value);
// Delphi-style number patterns: 0 and # digits, '.' decimal point, ',' thousands, E+00.
AnsiString AnFormatFloat(std::string_view pattern, double value);

AnsiString AnFormatDateTime(std::string_view pattern, TDateTime dt);
AnsiString AnTimeToStr(TDateTime dt);
AnsiString AnDateTimeToStr(TDateTime dt);

// Position (from 1) of sub in text, searching from position `from` (1-based); 0 when absent.
int AnPosEx(std::string_view sub, std::string_view text, int from = 1);

// UTF-8 text (source literals, libxml2 strings) as 8-bit text: the built-in Czech texts are
// written in UTF-8 in the sources.
AnsiString AnU8(std::string_view utf8);
