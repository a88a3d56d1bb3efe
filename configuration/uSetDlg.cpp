/*
 * Turns the text of dialog boxes into numbers and builds the messages that keep a dialog open. The
 * whole-number helpers rest on BoxInt and the decimal ones on BoxDecimal; the variants ending in
 * Or put a fallback in place of a failed parse. Name and range checks return lines that end in a
 * line break, so a dialog can join them and hand the result to RefusalBoxText.
 */
#include "configuration/uSetDlg.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "configuration/uSetModel.h"

#include <charconv>
#include <cmath>

std::optional<int> BoxInt(const QString& text) {
    int v = 0;
    if (!AnTryStrToInt(An(text), v)) return std::nullopt;
    return v;
}

int BoxIntOr(const QString& text, int fallback) { return BoxInt(text).value_or(fallback); }

std::optional<double> BoxDecimal(const QString& text) {
    AnsiString s = An(text.trimmed());
    for (char& c : s)
        if (c == ',') c = '.';
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // std::from_chars accepts no leading plus sign, so it is skipped here.
    if (b != e && *b == '+') ++b;
    double v = 0;
    const auto r = std::from_chars(b, e, v);
    // The whole text must be consumed: "1,5" has become "1.5" and is taken, while "1.234,5" has
    // become "1.234.5" and is refused at the second point. The finite test drops "inf" and "nan",
    // which from_chars would accept.
    if (b == e || r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

double BoxDecimalOr(const QString& text, double fallback) { return BoxDecimal(text).value_or(fallback); }

QString DecimalText(double value) { return Wi(AnFloatToStr(value)); }

uint16_t Box16Or(const QString& text, uint16_t fallback) {
    const std::optional<int> v = BoxInt(text);
    return v && *v >= 0 && *v <= 65535 ? static_cast<uint16_t>(*v) : fallback;
}

QString Refuse16Bit(const QString& text, const QString& caption) {
    const std::optional<int> v = BoxInt(text);
    if (!v || (*v >= 0 && *v <= 65535)) return {};
    return caption + " " + text + LngWi("MimoRozsah16", " - lze zadat jen 0 až 65535.") + "\n";
}

bool SameEntityName(const QString& a, const QString& b) {
    return plat::AnsiUpper(plat::WideToAnsi(a.trimmed())) == plat::AnsiUpper(plat::WideToAnsi(b.trimmed()));
}

QString NameExistsText(const QString& name) {
    return LngWi("Nazev", "Název") + " \"" + name + "\" " + LngWi("jizExistuje", "již existuje.");
}

QString RefuseEntityName(const QString& name, const QStringList& otherNames, const QString& emptyText) {
    if (name.isEmpty()) return emptyText + "\n";
    if (const QString why = CheckEntityName(name); !why.isEmpty()) return why + "\n";
    for (const QString& other : otherNames)
        if (SameEntityName(name, other)) return NameExistsText(name) + "\n";
    return {};
}

QString RefusalBoxText(const QString& lines) { return Wi(L_Pozor) + "\n\n" + lines; }
