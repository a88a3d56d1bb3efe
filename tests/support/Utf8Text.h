#pragma once
// UTF-8 source text as a QString: the suites' texts hold Czech letters. One definition for every
// suite, since a suite's sources are compiled together in batches.
#include <QString>

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString u8(const char* utf8) { return QString::fromUtf8(utf8); }
