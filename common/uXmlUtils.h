#pragma once
// Attribute and CDATA routines on libxml2 nodes. libxml2 keeps text as UTF-8; these routines
// take and give wide text.
#include "platform/AnsiCodec.h"

#include <QString>
#include <libxml/tree.h>

#include <string_view>

// ',' and '.' turned into the locale's decimal separator when that is one of them.
QString GetNumWithRightDecimaslSeparator(const QString& text);
// The attribute's value, else the default. A null result writes "Variant is Null !!!! ***", an
// empty one "Variant is Empty !!!! ***" to the error log; the value is returned all the same.
QString GetAttribute(xmlNodePtr node, const QString& name, const QString& def, bool decimal = false);
bool GetAttributeEx(xmlNodePtr node, QString& value, const QString& name);
xmlNodePtr GetCDataNode(xmlNodePtr node);
// Sets the text of the node's CDATA child, creating one through doc (or the node's document).
bool SetCDataValue(xmlNodePtr node, const QString& text, xmlDocPtr doc = nullptr);

// The first child of node, in document order, named nodeName whose attribute attrName equals
// value; null when there is none or node is null. The 8-bit form takes windows-1250 texts.
xmlNodePtr FindChildByAttr(xmlNodePtr node, const QString& nodeName, const QString& attrName, const QString& value);
xmlNodePtr FindChildByAttrA(xmlNodePtr node, std::string_view nodeName, std::string_view attrName,
                            std::string_view value);

// UTF-8 of libxml2 to and from wide text.
QString XmlToWi(const xmlChar* text);
QByteArray WiToXml(const QString& text);

// Escaping of 8-bit text that the system writes into XML (element text or a double-quoted
// attribute value). '&' and '<' always become references, '>' unless xeKeepGt; the flags add
// the rest.
enum TXmlEscFlags : unsigned {
    xeQuot = 1,       // '"' -> &quot;
    xeApos = 2,       // '\'' -> &apos;
    xeCtrlBlank = 4,  // control characters -> a blank
    xeCtrlRef = 8,    // TAB, LF, CR -> character references, other control characters -> a blank
    xeKeepGt = 16,    // '>' stays as written
};
// A double-quoted attribute value as the collector writes it: only what the attribute needs
// ('&', '<', '"') becomes a reference, so texts such as "From > To" or "->>" reach their readers
// as written.
inline constexpr unsigned xeAttr = xeQuot | xeKeepGt;
void XmlEscAppend(AnsiString& out, std::string_view text, unsigned flags);
AnsiString XmlEscAn(std::string_view text, unsigned flags = xeQuot | xeApos);
// The reverse, for values read from lines the system wrote: &amp; &lt; &gt; &quot; &apos; and
// decimal or hexadecimal character references of one byte; anything else stays as it stands.
AnsiString XmlUnEscAn(std::string_view text);
