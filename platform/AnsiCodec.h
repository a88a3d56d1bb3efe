#pragma once
// 8-bit text of the system code page (windows-1250) and its conversions to wide text.
#include <QString>
#include <string>
#include <string_view>

// 8-bit text: bytes in windows-1250.
using AnsiString = std::string;

namespace plat {

QString AnsiToWide(std::string_view text);
// Characters that windows-1250 cannot hold become '?'.
std::string WideToAnsi(const QString& text);

char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpper(std::string_view text);
std::string AnsiLower(std::string_view text);
// Case-insensitive comparison by the code page's letter pairs (a-z and the Czech letters alike).
bool AnsiSameText(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);

}  // namespace plat
