/*
 * The rules are tested in a fixed order and the first one broken gives its message, so a name with
 * several faults shows one reason at a time.
 */
#include "common/uNameCheck.h"

#include "common/uLanguage.h"
#include "platform/AnsiCodec.h"

QString CheckSettingsName(const QString& name) {
    if (name.trimmed().isEmpty()) return LngWi("NazevNesmiBytPra", "Název nesmí být prázdný");
    if (name.trimmed() != name) return LngWi("NazevMezeryNaKraj", "Název nesmí začínat ani končit mezerou");
    for (QChar c : name) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return LngWi("NazevRidiciZnaky", "Název nesmí obsahovat řídicí znaky");
        if (QStringLiteral("[]=;/\\").contains(c))
            return LngWi("NazevZakazaneZnak", "Název nesmí obsahovat znaky [ ] = ; / \\");
    }
    // Only two dots in a row are refused: "a.b" passes, "a..b" does not.
    if (name.contains("..")) return LngWi("NazevDveTecky", "Název nesmí obsahovat \"..\"");
    // The file holds 8-bit text: a character it cannot hold would come back as '?'.
    if (plat::AnsiToWide(plat::WideToAnsi(name)) != name)
        return LngWi("NazevNelzeUlozit", "Název obsahuje znak, který nelze uložit do souboru nastavení");
    return {};
}
