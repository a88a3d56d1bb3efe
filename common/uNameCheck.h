#pragma once
// Names typed by a user that become part of an INI section name (an entity of Kordel, an item
// of Tarvex's user menu) or of a file name.
#include <QString>

// Empty when the name may be used, else the reason: no control characters, none of [ ] = ; and
// no path separator, no "..", not empty, no blanks at either end (the file would not keep
// them), only characters the 8-bit settings file can hold.
QString CheckSettingsName(const QString& name);
