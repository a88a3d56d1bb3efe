#include "collector/engine/uCoreUtil.h"

QString FoldDiacritics(const QString& text) {
    const QString d = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        // Letters whose stroke does not decompose.
        switch (c.unicode()) {
            case 0x0141: out += QChar('L'); continue;  // Ł
            case 0x0142: out += QChar('l'); continue;  // ł
            case 0x0110: out += QChar('D'); continue;  // Đ
            case 0x0111: out += QChar('d'); continue;  // đ
            default: break;
        }
        out += c;
    }
    return out;
}
