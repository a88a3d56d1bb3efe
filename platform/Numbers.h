#pragma once
#include <cstdint>
#include <string_view>

namespace plat {
// A 32-bit number as the programs' texts and INI files carry it: optional sign, decimal, or
// hexadecimal after '$' or 0x; no blanks. Signed hexadecimal may give a negative bit pattern
// ($FFFFFFFF = -1); unsigned refuses a minus sign.
bool ParseInt32Text(std::string_view text, bool isSigned, int64_t& value);
}  // namespace plat
