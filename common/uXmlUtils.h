#pragma once
// Attribute and CDATA routines on libxml2 nodes. libxml2 keeps text as UTF-8; these routines
// take and give wide text.
#include <QString>
#include <libxml/tree.h>

// ',' and '.' turned into the locale's decimal separator when that is one of them.
QString GetNumWithRightDecimaslSeparator(const QString& text);
// The attribute's value, else the default. A null result writes "Variant is Null !!!! ***", an
// empty one "Variant is Empty !!!! ***" to the error log; the value is returned all the same.
QString GetAttribute(xmlNodePtr node, const QString& name, const QString& def, bool decimal = false);
bool GetAttributeEx(xmlNodePtr node, QString& value, const QString& name);
xmlNodePtr GetCDataNode(xmlNodePtr node);
// Sets the text of the node's CDATA child, creating one through doc (or the node's document).
bool SetCDataValue(xmlNodePtr node, const QString& text, xmlDocPtr doc = nullptr);

// UTF-8 of libxml2 to and from wide text.
QString XmlToWi(const xmlChar* text);
QByteArray WiToXml(const QString& text);
