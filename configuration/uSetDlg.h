#pragma once
// Shared ground of Kordel's entity dialogs, without widgets: numbers typed into boxes, the
// checks of names that become section names, and the text of the box that refuses "Ok".
//
// Every dialog works on its own copy of what it edits (the values of its controls, and of the
// record where the dialog changes it while open); only "Ok" copies that back into the list, so
// "Storno" leaves the configuration exactly as it was.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// ---- Numbers typed into boxes ----

// The box as a whole number (decimal, or hexadecimal after '$'); nothing when it is none.
std::optional<int> BoxInt(const QString& text);
// The box as a whole number, or the fallback when it is none.
int BoxIntOr(const QString& text, int fallback);
// A decimal number whose separator may be typed as "," or "." whatever the system's separator
// is; nothing when the text is no finite number.
std::optional<double> BoxDecimal(const QString& text);
double BoxDecimalOr(const QString& text, double fallback);
// A decimal number as the boxes show it: the system's decimal separator.
QString DecimalText(double value);

// A 16-bit field from its box: the fallback when the box holds no number in 0..65535.
uint16_t Box16Or(const QString& text, uint16_t fallback);
// A box whose field holds 0..65535 (ports, per-hour minimums): the line that refuses a number
// outside that range, naming the box by its caption; empty when it is in range or no number at
// all (then the field keeps its default or old value).
QString Refuse16Bit(const QString& text, const QString& caption);

// ---- Names ----

// Two entity names are one section of the settings file: letter case is ignored as the file
// ignores it.
bool SameEntityName(const QString& a, const QString& b);
// The lines that refuse a name entered in a dialog: empty name (emptyText), a name that cannot
// be a section name (CheckEntityName), a name that another entity of the list already has.
// Each line ends with a line break; empty when the name may be used.
QString RefuseEntityName(const QString& name, const QStringList& otherNames, const QString& emptyText);
// The line for a name that is taken: Název "name" již existuje.
QString NameExistsText(const QString& name);

// ---- Refusal box ----

// The text of the error box that keeps a dialog open: "Pozor!", two line breaks and the lines
// collected by the dialog's checks.
QString RefusalBoxText(const QString& lines);
