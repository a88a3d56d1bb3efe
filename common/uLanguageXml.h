#pragma once
// What the two halves of the language unit share: reading a language file and its elements.
// The texts (uLanguage) and the translation of forms (uLanguageForms, window programs only)
// read the same documents the same way.
#include <QString>

#include <libxml/tree.h>

namespace lngxml {

inline const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
// Debug levels 1..5 mark texts for translators; anything else counts as 0.
int EffectiveLevel(int debug);
bool IsElement(xmlNodePtr n);
xmlNodePtr FirstChildElement(xmlNodePtr parent, const char* name);
QString ElementName(xmlNodePtr n);
// An attribute's text; `has` tells whether the attribute is there at all.
QString Prop(xmlNodePtr n, const char* name, bool* has = nullptr);
// Attribute names of the file are compared ignoring letter case.
bool PropNoCase(xmlNodePtr n, const char* name, QString& value);
// The item lines of a generated file's `item`/`value` elements.
QString ItemValue(xmlNodePtr item);
// The executable's folder, cleaned.
QString ExeDir();
// The document of a language file (windows-1250 unless it declares its encoding); null when
// it cannot be read or is no XML.
xmlDocPtr ReadLngDoc(const QString& path);

}  // namespace lngxml
