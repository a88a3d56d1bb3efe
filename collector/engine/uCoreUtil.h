#pragma once
// Small helpers of the engine that several of its units and the console build share.
#include <QString>

// The text with its diacritics removed and the base letters kept. Keeps no state: any thread.
QString FoldDiacritics(const QString& text);
