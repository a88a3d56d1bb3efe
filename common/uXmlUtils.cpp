/*
 * Reads and writes attributes and CDATA sections of libxml2 nodes, and escapes 8-bit text for XML
 * that is written as plain strings. The node routines convert names and values on the way in and
 * out and free the copies libxml2 hands them, so callers deal with QString and node pointers only.
 * Nodes they return still belong to their document. The escaping routines use no tree at all and
 * work byte by byte.
 */
#include "uXmlUtils.h"

#include "platform/FormatSettings.h"
#include "uErrLog.h"

QString XmlToWi(const xmlChar* text) {
    // A null pointer gives a null QString, while an empty text gives an empty one that is not
    // null.
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

QByteArray WiToXml(const QString& text) { return text.toUtf8(); }

QString GetNumWithRightDecimaslSeparator(const QString& text) {
    QString s = text;
    char sep = plat::DefaultFormatSettings().DecimalSeparator;
    // The text is not parsed, so each '.' or ',' in it changes: with ',' as separator "12.5"
    // becomes "12,5".
    if (sep == ',') s.replace('.', ',');
    else if (sep == '.') s.replace(',', '.');
    return s;
}

// On false, value keeps what it held, so a caller can tell a missing attribute from an empty one.
bool GetAttributeEx(xmlNodePtr node, QString& value, const QString& name) {
    if (!node || node->type != XML_ELEMENT_NODE) return false;
    // Held in a variable because the pointers passed to libxml2 point into it.
    QByteArray n = WiToXml(name);
    xmlAttrPtr attr = xmlHasProp(node, reinterpret_cast<const xmlChar*>(n.constData()));
    if (!attr) return false;
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(n.constData()));
    if (!v) return false;
    value = XmlToWi(v);
    // xmlGetProp returns an allocated copy that the caller must release.
    xmlFree(v);
    return true;
}

QString GetAttribute(xmlNodePtr node, const QString& name, const QString& def, bool decimal) {
    QString result = def;
    QString v;
    bool found = GetAttributeEx(node, v, name);
    if (found) result = v;
    // Applies to the default as well, so a default of "0.5" also follows the locale.
    if (decimal) result = GetNumWithRightDecimaslSeparator(result);
    // An attribute that is present is never null, even when empty.
    if (!found && def.isNull()) AddStrToLogFi("Variant is Null !!!! ***");
    else if (result.isEmpty()) AddStrToLogFi("Variant is Empty !!!! ***");
    return result;
}

// Looks at direct children only and returns the first CDATA section; ordinary text nodes are
// passed over.
xmlNodePtr GetCDataNode(xmlNodePtr node) {
    if (!node) return nullptr;
    for (xmlNodePtr c = node->children; c; c = c->next)
        if (c->type == XML_CDATA_SECTION_NODE) return c;
    return nullptr;
}

bool SetCDataValue(xmlNodePtr node, const QString& text, xmlDocPtr doc) {
    if (!node) return false;
    QByteArray bytes = WiToXml(text);
    if (xmlNodePtr cdata = GetCDataNode(node)) {
        // Replaces the content in place. The explicit length is in bytes, not characters, as UTF-8
        // may use several bytes for one.
        xmlNodeSetContentLen(cdata, reinterpret_cast<const xmlChar*>(bytes.constData()), static_cast<int>(bytes.size()));
        return true;
    }
    if (!doc) doc = node->doc;
    if (!doc) return false;
    xmlNodePtr cdata =
        xmlNewCDataBlock(doc, reinterpret_cast<const xmlChar*>(bytes.constData()), static_cast<int>(bytes.size()));
    if (!cdata) return false;
    // From here the tree owns the new block and frees it together with the node.
    xmlAddChild(node, cdata);
    return true;
}

// In the switch, "continue" means the character has been written as a reference, while "break"
// sends it on to the control character test and the plain copy below.
void XmlEscAppend(AnsiString& out, std::string_view text, unsigned flags) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>':
                if (flags & xeKeepGt) break;
                out += "&gt;";
                continue;
            case '"':
                if (flags & xeQuot) {
                    out += "&quot;";
                    continue;
                }
                break;
            case '\'':
                if (flags & xeApos) {
                    out += "&apos;";
                    continue;
                }
                break;
            default:
                break;
        }
        // The cast matters where char is signed: bytes from 128 up would be negative, count as
        // below 32 and be blanked.
        if (static_cast<unsigned char>(c) < 32 && (flags & (xeCtrlBlank | xeCtrlRef))) {
            // References win when both control flags are set. A TAB becomes "&#9;", which survives
            // parsing, whereas a literal TAB or line break in an attribute value is read back as a
            // blank.
            if ((flags & xeCtrlRef) && (c == '\t' || c == '\n' || c == '\r')) {
                out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            } else {
                out += ' ';
            }
            continue;
        }
        out += c;
    }
}

AnsiString XmlEscAn(std::string_view text, unsigned flags) {
    AnsiString out;
    out.reserve(text.size());
    XmlEscAppend(out, text, flags);
    return out;
}

// Works in a single pass and does not look again at what it has produced, so "&amp;lt;" becomes
// "&lt;" and not '<'.
AnsiString XmlUnEscAn(std::string_view text) {
    static const std::pair<std::string_view, char> named[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    AnsiString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::string_view rest = text.substr(i + 1);
        bool done = false;
        for (const auto& [name, c] : named)
            if (rest.substr(0, name.size()) == name) {
                out += c;
                // Stops on the reference's ';' and the loop's own step moves past it: for "&lt;x"
                // i goes from 0 to 3, then to 4, the 'x'.
                i += name.size();
                done = true;
                break;
            }
        if (!done && rest.size() > 2 && rest[0] == '#') {
            const bool hex = rest[1] == 'x' || rest[1] == 'X';
            const size_t semi = rest.find(';');
            const size_t from = hex ? 2 : 1;
            // Accepts one to three digits, which also keeps v from overflowing. In "&#233;" the
            // ';' is at 4 of rest and from is 1, so 4 <= 4 passes.
            if (semi != std::string_view::npos && semi > from && semi <= from + 3) {
                unsigned v = 0;
                bool ok = true;
                for (size_t k = from; k < semi && ok; ++k) {
                    const char d = rest[k];
                    if (d >= '0' && d <= '9') v = v * (hex ? 16 : 10) + static_cast<unsigned>(d - '0');
                    else if (hex && d >= 'a' && d <= 'f') v = v * 16 + static_cast<unsigned>(d - 'a' + 10);
                    else if (hex && d >= 'A' && d <= 'F') v = v * 16 + static_cast<unsigned>(d - 'A' + 10);
                    else ok = false;
                }
                // Three digits can still exceed a byte, as in "&#999;"; such a reference is left
                // as written.
                if (ok && v < 256) {
                    out += static_cast<char>(v);
                    i += semi + 1;
                    done = true;
                }
            }
        }
        if (!done) out += '&';
    }
    return out;
}

xmlNodePtr FindChildByAttr(xmlNodePtr node, const QString& nodeName, const QString& attrName, const QString& value) {
    if (!node) return nullptr;
    const QByteArray name = WiToXml(nodeName), attr = WiToXml(attrName), want = WiToXml(value);
    for (xmlNodePtr c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(name.constData())))
            continue;
        xmlChar* v = xmlGetProp(c, reinterpret_cast<const xmlChar*>(attr.constData()));
        // A child without the attribute does not match even when an empty value is sought.
        if (!v) continue;
        const bool same = xmlStrEqual(v, reinterpret_cast<const xmlChar*>(want.constData()));
        xmlFree(v);
        if (same) return c;
    }
    return nullptr;
}

xmlNodePtr FindChildByAttrA(xmlNodePtr node, std::string_view nodeName, std::string_view attrName,
                            std::string_view value) {
    return FindChildByAttr(node, plat::AnsiToWide(nodeName), plat::AnsiToWide(attrName), plat::AnsiToWide(value));
}
