#include "uXmlUtils.h"

#include "platform/FormatSettings.h"
#include "uErrLog.h"

QString XmlToWi(const xmlChar* text) {
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

QByteArray WiToXml(const QString& text) { return text.toUtf8(); }

QString GetNumWithRightDecimaslSeparator(const QString& text) {
    QString s = text;
    char sep = plat::DefaultFormatSettings().DecimalSeparator;
    if (sep == ',') s.replace('.', ',');
    else if (sep == '.') s.replace(',', '.');
    return s;
}

bool GetAttributeEx(xmlNodePtr node, QString& value, const QString& name) {
    if (!node || node->type != XML_ELEMENT_NODE) return false;
    QByteArray n = WiToXml(name);
    xmlAttrPtr attr = xmlHasProp(node, reinterpret_cast<const xmlChar*>(n.constData()));
    if (!attr) return false;
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(n.constData()));
    if (!v) return false;
    value = XmlToWi(v);
    xmlFree(v);
    return true;
}

QString GetAttribute(xmlNodePtr node, const QString& name, const QString& def, bool decimal) {
    QString result = def;
    QString v;
    bool found = GetAttributeEx(node, v, name);
    if (found) result = v;
    if (decimal) result = GetNumWithRightDecimaslSeparator(result);
    // An attribute that is present is never null, even when empty.
    if (!found && def.isNull()) AddStrToLogFi("Variant is Null !!!! ***");
    else if (result.isEmpty()) AddStrToLogFi("Variant is Empty !!!! ***");
    return result;
}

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
        xmlNodeSetContentLen(cdata, reinterpret_cast<const xmlChar*>(bytes.constData()), static_cast<int>(bytes.size()));
        return true;
    }
    if (!doc) doc = node->doc;
    if (!doc) return false;
    xmlNodePtr cdata =
        xmlNewCDataBlock(doc, reinterpret_cast<const xmlChar*>(bytes.constData()), static_cast<int>(bytes.size()));
    if (!cdata) return false;
    xmlAddChild(node, cdata);
    return true;
}

void XmlEscAppend(AnsiString& out, std::string_view text, unsigned flags) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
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
        if (static_cast<unsigned char>(c) < 32 && (flags & (xeCtrlBlank | xeCtrlRef))) {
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
