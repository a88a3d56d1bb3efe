#pragma once
// The entities and whole-operation settings in Kordel.ini: how each record is read from its
// sections (with the loader's defaults, clamps and older value forms) and which keys a save
// writes, in the file's key order. The same walk that produces the INI writes builds the XML
// document of the entity's row of table `cfg`, so the two always hold the same values in the
// same order.
#include "configuration/uSetModel.h"

#include <QStringList>

#include <utility>
#include <vector>

// One write of a save: a key set over what is there, or a section erased and written anew
// with the given keys (group and note-preset sections, list sections).
struct TIniOp {
    enum class Kind { Set, Rewrite };
    Kind kind = Kind::Set;
    AnsiString section;
    AnsiString key;
    AnsiString value;
    std::vector<std::pair<AnsiString, AnsiString>> entries;
};

// Collects the writes of one entity or section group and, in parallel, the `cfg` document.
class TSetSink {
public:
    // Either may be null: only writes, or only the document.
    TSetSink(std::vector<TIniOp>* ops, AnsiString* xml) : ops_(ops), xml_(xml) {}
    void Text(const AnsiString& section, const char* key, std::string_view value);
    void Int(const AnsiString& section, const char* key, int64_t value);
    void Bool(const AnsiString& section, const char* key, bool value);
    // A number with decimals: the shortest text, the locale's decimal separator.
    void Num(const AnsiString& section, const char* key, double value);
    // A password in its protected form (the loaded form when unchanged).
    void Secret(const AnsiString& section, const char* key, const TSecret& value);
    // A section erased and rewritten; its document element xmlName holds one element per entry,
    // named xmlPrefix + key.
    void Rewrite(const AnsiString& section, const char* xmlName, const char* xmlPrefix,
                 std::vector<std::pair<AnsiString, AnsiString>> entries);
    // Keys written while the document is off stay out of it (the database account).
    void XmlOff(bool off) { xmlOff_ = off; }
    // Protection of a password failed (no key could be made): nothing was written for it.
    bool SecretFailed() const { return secretFailed_; }

private:
    void element(const char* key, std::string_view value);
    std::vector<TIniOp>* ops_;
    AnsiString* xml_;
    bool xmlOff_ = false;
    bool secretFailed_ = false;
};

// ---- Section names ----
AnsiString UnitCfgSection(const AnsiString& name);        // "ModulNameCfg - " + name
AnsiString UnitGroupsSection(const AnsiString& name);     // "ModulNameGroups - " + name
AnsiString UnitNotePreSection(const AnsiString& name);    // "ModulNameNotePreSet - " + name
AnsiString ActivityCfgSection(const AnsiString& name);    // "ActivityNameCfg - " + name
AnsiString ActivityGroupsSection(const AnsiString& name); // "ActivityNameGroups - " + name
AnsiString ActionCfgSection(const AnsiString& name);      // "ActionNameCfg - " + name
AnsiString EvtSttCfgSection(const AnsiString& name);      // "EvtSttNameCfg - " + name
AnsiString BarMarkCfgSection(const AnsiString& name);     // "BarMarkNameCfg - " + name
AnsiString ClientCfgSection(const AnsiString& name);      // "ClientNameCfg - " + name
// The list section of a list ("ModuleNameList", "ActivityNameList", ...).
const char* ListSectionName(TSetList list);

// ---- Reading ----
// Values that did not fit their field, as "[section] key=value" texts; the field got its default.
struct TSetLoadIssues {
    QStringList OutOfRange;
    // Passwords stored in the clear by an earlier version: saved protected at the next save.
    bool LegacyGlobSecret = false;
    bool LegacyActionSecret = false;
};

// The names of a list section in file order (the text after the first '=' of each line).
std::vector<AnsiString> ReadListNames(const plat::IniDocument& d, const char* section);

void ReadUnit(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstTVKonRec>& node,
              TSetLoadIssues& issues);
void ReadActivity(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstActivityRec>& node,
                  TSetLoadIssues& issues);
void ReadEvtStt(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstEvtSttRec>& node,
                TSetLoadIssues& issues);
void ReadDoIt(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstDoItRec>& node,
              TSetLoadIssues& issues);
void ReadBarMark(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstBarMarkRec>& node,
                 TSetLoadIssues& issues);
void ReadClient(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstClientsRec>& node,
                TSetLoadIssues& issues);
// The terminal's workplaces from the texts ModulCheLi (names) and ShiftEffLi (numbers).
std::vector<TTVkToTerm> ParseTerminalList(std::string_view names, std::string_view numbers);

// [Inspektor] and [Eml].
void ReadSupervision(const plat::IniDocument& d, TSetGlob& g, TSetLoadIssues& issues);
// [Glob] keys of the whole-operation page: NoteColorStat (clamped to 0..100), the shift hours,
// IpOrMac and the one-activity switches.
void ReadGlobOperation(const plat::IniDocument& d, TSetGlob& g);
// [Glob] backup, sharing and database keys; BakDataDir defaults to bakDefault.
void ReadGlobData(const plat::IniDocument& d, TSetGlob& g, const AnsiString& bakDefault, TSetLoadIssues& issues);
// [Glob] automatic activities, servers, notes and end codes (HttpGet as stored; the caller
// proposes an address when it is empty).
void ReadGlobServices(const plat::IniDocument& d, TSetGlob& g);

// ---- Writing ----
void WriteUnit(const TSetNode<TvstTVKonRec>& node, TSetSink& out);
void WriteActivity(const TSetNode<TvstActivityRec>& node, TSetSink& out);
void WriteEvtStt(const TSetNode<TvstEvtSttRec>& node, TSetSink& out);
void WriteDoIt(const TSetNode<TvstDoItRec>& node, TSetSink& out);
void WriteBarMark(const TSetNode<TvstBarMarkRec>& node, TSetSink& out);
// The client terminal's document is not the key list (its own form, see ClientCfgXml).
void WriteClient(const TSetNode<TvstClientsRec>& node, TSetSink& out);
// [Inspektor] and [Eml], written at every save.
void WriteSupervision(const TSetGlob& g, TSetSink& out);
// [Glob] of the whole-operation options; cfgGlobDir is the configuration folder in use.
void WriteGlob(const TSetGlob& g, const AnsiString& cfgGlobDir, TSetSink& out);

// The `cfg` document of a client terminal.
AnsiString ClientCfgXml(const TvstClientsRec& c);
// A whole document: "<root>" + elements + "</root>".
inline AnsiString CfgXmlDoc(const AnsiString& elements) { return "<root>" + elements + "</root>"; }
