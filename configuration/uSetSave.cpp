/*
 * Turns the settings model into writes for Kordel.ini and merges them with what another program
 * wrote there since the load. The model is flattened into a list of operations and, given a
 * database, rows with XML. The merge compares the file on disk with the document read at the load
 * and decides by key or section whose value stays. The model then takes over the foreign values,
 * and the written document becomes the base of the next save. The old base and the loaded model
 * must therefore survive until the file is written.
 */
#include "configuration/uSetSave.h"

#include "common/uAnsiCompat.h"
#include "common/uAmbrelIni.h"
#include "common/uCoreSet.h"
#include "common/uKordelIni.h"
#include "common/uQuillonServiceIni.h"
#include "common/uLanguage.h"
#include "common/udmDbAdoGlob.h"
#include "configuration/uSetStart.h"
#include "configuration/uSetUi.h"
#include "platform/AnsiFold.h"
#include "platform/Clock.h"
#include "platform/ProcessIdentity.h"
#include "platform/Prompt.h"
#include "platform/SpecialDirs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace K = KordelIni;
namespace A = AmbrelIni::Folders;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// The answer is dropped, so this serves for messages only; questions go through ask.
void box(const QString& text, plat::PromptIcon icon) {
    plat::PromptRequest r;
    r.caption = QCoreApplication::applicationName();
    r.text = text;
    r.icon = icon;
    plat::prompt().ask(r);
}
void errorBox(const QString& text) { box(text, plat::PromptIcon::Error); }

plat::PromptAnswer ask(const QString& text, plat::PromptButtons buttons) {
    plat::PromptRequest r;
    r.caption = QCoreApplication::applicationName();
    r.text = text;
    r.icon = plat::PromptIcon::Question;
    r.buttons = buttons;
    return plat::prompt().ask(r);
}

// A folder of that name does not count, since isFile is true for files only.
bool exists(const QString& path) { return QFileInfo(path).isFile(); }

// ---- Which writes a save makes ----

struct TScope {
    // Indexed by area number, 1 to 8; scopeOf leaves element 0 false.
    std::array<bool, 9> areas{};
    bool changesOnly = false;
};

// Makes the writes of one list: first the section with the names, then the sections of each
// entity, and a row per written entity when rows is given. It only adds to ops and rows, and
// secretFailed can go from false to true but not back.
template <typename Rec, typename Writer>
void writeList(TSetList list, const std::vector<TSetNode<Rec>>& nodes, const TScope& scope, Writer write,
               std::vector<TIniOp>& ops, std::vector<TCfgRow>* rows, bool& secretFailed) {
    if (!scope.areas[ListArea(list)]) return;
    // Only units and activities carry ImpTyp and AnyChSave. The constexpr branches keep the other
    // record types from having to own these members.
    constexpr bool kHasChangeFlag = std::is_same_v<Rec, TvstTVKonRec> || std::is_same_v<Rec, TvstActivityRec>;
    // Rows of an import not confirmed yet are no configuration: one the import added is left
    // out altogether, one it overwrote keeps the entity's name in the list and the sections the
    // file holds.
    auto importState = [](const TSetNode<Rec>& node) -> int {
        if constexpr (kHasChangeFlag)
            return node.R.ImpTyp;
        else
            return 0;
    };
    auto pending = [&](const TSetNode<Rec>& node) { return importState(node) != 0; };
    // ImpTyp 3 marks an entity the import overwrote, 0 one that is not pending; other values stand
    // for one the import added.
    auto added = [&](const TSetNode<Rec>& node) { return pending(node) && importState(node) != 3; };
    std::vector<std::pair<AnsiString, AnsiString>> names;
    // The key number comes from the names taken so far, so a skipped entity leaves no gap in the
    // numbering.
    for (const auto& node : nodes)
        if (!added(node)) names.emplace_back(K::ListKey(static_cast<int>(names.size())), RecName(node.R));
    // The name list is written in full even when changesOnly limits the entities below, because a
    // rewrite replaces the section as a whole.
    TSetSink(&ops, nullptr).Rewrite(ListSectionName(list), "", "", std::move(names));
    for (size_t n = 0, first = ops.size(); n < nodes.size(); ++n) {
        // Room for the others as many writes as the first entity made, so that a large plant's
        // writes are not moved again and again as they grow.
        if (n == 1) ops.reserve(ops.size() + (ops.size() - first) * (nodes.size() - 1) * 9 / 8);
        if (pending(nodes[n])) continue;
        if constexpr (kHasChangeFlag) {
            if (scope.changesOnly && !nodes[n].R.AnyChSave) continue;
        }
        AnsiString xml;
        // The sink gets a place for XML only when rows are wanted, so a save without a database
        // does not gather it.
        TSetSink sink(&ops, rows ? &xml : nullptr);
        write(nodes[n], sink);
        secretFailed = secretFailed || sink.SecretFailed();
        if (!rows) continue;
        TCfgRow row;
        row.Type = ListArea(list);
        row.Name = RecName(nodes[n].R);
        // A client's document is made from its record; the XML the sink gathered is not used for
        // it.
        if constexpr (std::is_same_v<Rec, TvstClientsRec>)
            row.Xml = ClientCfgXml(nodes[n].R);
        else
            row.Xml = CfgXmlDoc(xml);
        // Tied to index 0 and not to the first row written: if that unit is skipped, no row
        // carries the mark. writeRows tries a marked row even without a connection.
        row.FirstUnit = list == TSetList::Units && n == 0;
        rows->push_back(std::move(row));
    }
}

void buildWrites(const TSetData& data, const TScope& scope, const QString& cfgGlobDir, std::vector<TIniOp>& ops,
                 std::vector<TCfgRow>* rows, bool& secretFailed) {
    // These writes are made whatever the scope says, and they give no row because this sink has no
    // XML target.
    TSetSink head(&ops, nullptr);
    head.Text(K::Glob::Section, K::Glob::LogDirMode, "0");
    WriteSupervision(data.Glob, head);
    // A plain assignment, so the result starts afresh here; the later steps only add to it.
    secretFailed = head.SecretFailed();
    // Units come first, which puts the row marked FirstUnit, if there is one, at the head of rows.
    // writeRows relies on that to try the connection before the rest.
    writeList(TSetList::Units, data.Units, scope, WriteUnit, ops, rows, secretFailed);
    writeList(TSetList::Activity, data.Activity, scope, WriteActivity, ops, rows, secretFailed);
    writeList(TSetList::DoIt, data.DoIt, scope, WriteDoIt, ops, rows, secretFailed);
    writeList(TSetList::EvtStt, data.EvtStt, scope, WriteEvtStt, ops, rows, secretFailed);
    writeList(TSetList::BarMark, data.BarMark, scope, WriteBarMark, ops, rows, secretFailed);
    writeList(TSetList::Clients, data.Clients, scope, WriteClient, ops, rows, secretFailed);
    if (scope.areas[1]) {
        AnsiString xml;
        TSetSink glob(&ops, rows ? &xml : nullptr);
        WriteGlob(data.Glob, An(cfgGlobDir), glob);
        secretFailed = secretFailed || glob.SecretFailed();
        if (rows) rows->push_back({1, "root", CfgXmlDoc(xml), false});
    }
}

// ---- Merge with what another program wrote meanwhile ----

using TEntries = std::vector<std::pair<AnsiString, AnsiString>>;

TEntries sectionEntries(const plat::IniDocument& d, const AnsiString& section) {
    TEntries out;
    const auto keys = d.sectionKeys(section);
    const auto values = d.sectionValues(section);
    // Keys and values are paired by position, in the order of the document, so comparing two
    // results is sensitive to order and letter case.
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) out.emplace_back(keys[i], values[i]);
    return out;
}

bool isListSection(const AnsiString& section, TSetList& list) {
    for (TSetList l : {TSetList::Units, TSetList::Activity, TSetList::EvtStt, TSetList::DoIt, TSetList::BarMark,
                       TSetList::Clients}) {
        // An exact comparison, with letter case. The output list is set only when the answer is
        // true.
        if (section == ListSectionName(l)) {
            list = l;
            return true;
        }
    }
    return false;
}

// A key of a section, as the file finds it: without letter case.
struct TKeyName {
    // Views without ownership: the strings behind them must outlive the map that holds the key.
    std::string_view section, key;
};
struct TKeyNameHash {
    size_t operator()(const TKeyName& k) const {
        // Both parts are folded so that names differing only in case get the same hash, as
        // TKeyNameEqual requires. Multiplying one of them keeps a section and key that swap places
        // from cancelling to the same value.
        return static_cast<size_t>(plat::AnsiFoldHash(k.section) * 1099511628211ull ^ plat::AnsiFoldHash(k.key));
    }
};
struct TKeyNameEqual {
    bool operator()(const TKeyName& a, const TKeyName& b) const {
        return plat::AnsiSameText(a.section, b.section) && plat::AnsiSameText(a.key, b.key);
    }
};

using TNameSet = std::unordered_set<std::string_view, plat::AnsiFoldHasher, plat::AnsiFoldEqual>;

// A three-way merge of the base (the file at the load), the document on disk and the writes of
// this save. Where disk and base agree, the write goes through. Where they differ, the write is
// held against what the loaded model would have written: if equal, Kordel's side did not change
// and the foreign value stays. The base is held by reference and must outlive the merge.
class TMerge {
public:
    // `previous` gives the writes of the model as loaded: what Kordel itself would have written
    // then. It is asked only when a section differs from the base, which a save seldom meets.
    TMerge(const plat::IniDocument& base, std::function<std::vector<TIniOp>()> previous)
        : base_(base), previous_(std::move(previous)) {}

    // Applies the writes to the document as it is on disk now.
    void apply(plat::IniDocument& doc, const std::vector<TIniOp>& ops) {
        // The results start empty, so a repeated call does not pile them up. The writes of the
        // loaded model stay cached across calls.
        conflicts.clear();
        kept.clear();
        keptSections.clear();
        added.clear();
        // It points into the operations of an earlier call, which may be gone by now.
        checked_ = nullptr;
        for (const TIniOp& op : ops) {
            if (op.kind == TIniOp::Kind::Set)
                set(doc, op);
            else
                rewrite(doc, op);
        }
    }

    // Conflicts were overwritten with Kordel's value, kept entries hold the other program's. Both
    // are texts for display; keptSections and added are what takeOtherWrites works from.
    QStringList conflicts, kept;
    // One entry per kept key, so a section can occur several times.
    std::vector<AnsiString> keptSections;
    std::vector<std::pair<TSetList, AnsiString>> added;

private:
    // The section reads as it did at the load. A save writes the keys of a section in a row, so
    // the section is compared once, at the first of them.
    bool unchanged(const plat::IniDocument& doc, const AnsiString& section) {
        if (!checked_ || *checked_ != section) {
            // The answer must come from before the first write. Comparing again at the second key
            // would find Kordel's own first write and take the section for changed by someone
            // else.
            checked_ = &section;
            unchanged_ = doc.sameSection(base_, section);
        }
        return unchanged_;
    }

    void set(plat::IniDocument& doc, const TIniOp& op) {
        if (!unchanged(doc, op.section)) {
            std::string cur, base;
            const bool hasCur = doc.readValue(op.section, op.key, cur);
            const bool hasBase = base_.readValue(op.section, op.key, base);
            // A key that was added or removed meanwhile counts as changed too, hence the
            // comparison of presence beside that of the values.
            if (hasCur != hasBase || cur != base) {
                // The other program changed this key since Kordel read the file.
                const AnsiString* prev = previousSet(op.section, op.key);
                const QString where = Wi("[" + op.section + "] " + op.key);
                // Say the base holds 5 and the disk 7. If the loaded model wrote 5 and this save
                // writes 5 again, 7 stays; if it writes 6, that is a conflict and 6 wins; if it
                // writes 7, both sides agree and nothing is reported.
                if (prev && *prev == op.value) {
                    kept << where;
                    keptSections.push_back(op.section);
                    return;
                }
                if (hasCur && cur == op.value) return;
                // A dash stands for a key that is no longer in the file.
                conflicts << where + " (" + Wi(hasCur ? cur : AnsiString("-")) + " -> " + Wi(op.value) + ")";
            }
        }
        doc.setValue(op.section, op.key, op.value);
    }

    void rewrite(plat::IniDocument& doc, const TIniOp& op) {
        // A rewrite touches its own section only: the one whose keys are being written keeps
        // its comparison.
        if (checked_ && plat::AnsiSameText(*checked_, op.section)) checked_ = nullptr;
        TSetList list;
        if (isListSection(op.section, list)) {
            rewriteList(doc, op, list);
            return;
        }
        // The same decision as for a key, made for the section as a whole: one differing entry
        // makes all of it foreign or all of it Kordel's.
        if (!doc.sameSection(base_, op.section)) {
            const TEntries* prev = previousRewrite(op.section);
            const QString where = Wi("[" + op.section + "]");
            if (prev && *prev == op.entries) {
                kept << where;
                keptSections.push_back(op.section);
                return;
            }
            // Contents that already equal the new entries are no conflict; the rewrite below then
            // changes nothing of substance.
            if (sectionEntries(doc, op.section) != op.entries) conflicts << where;
        }
        doc.rewriteSection(op.section, op.entries);
    }

    // A list keeps, after Kordel's names, the names another program added since the load.
    void rewriteList(plat::IniDocument& doc, const TIniOp& op, TSetList list) {
        if (doc.sameSection(base_, op.section)) {
            doc.rewriteSection(op.section, op.entries);
            return;
        }
        const std::vector<AnsiString> loaded = base_.sectionValues(op.section), now = doc.sectionValues(op.section);
        // Loaded names count as known so that a deletion holds. With A and B loaded, B deleted in
        // Kordel and C added by the other program, the disk shows A, B, C and the result is A, C.
        // A name the other program removed returns if Kordel still has it.
        TNameSet known(loaded.begin(), loaded.end());
        // The view is taken from op.entries, not from the copy, because entries grows in the loop
        // and may move its strings.
        for (const auto& e : op.entries) known.insert(e.second);
        TEntries entries = op.entries;
        for (const AnsiString& n : now) {
            // A failed insert means the name is known or was just taken, so duplicates on disk
            // enter once.
            if (!known.insert(n).second) continue;
            // Numbering goes on after Kordel's own names: with two of them in the list, the first
            // foreign name gets the key for index 2.
            entries.emplace_back(K::ListKey(static_cast<int>(entries.size())), n);
            added.emplace_back(list, n);
            kept << Wi("[" + op.section + "] " + n);
        }
        doc.rewriteSection(op.section, entries);
    }

    // What Kordel wrote to a key or a section as loaded; null when it wrote nothing there.
    const AnsiString* previousSet(const AnsiString& section, const AnsiString& key) {
        takePrevious();
        const auto it = prevSet_.find({section, key});
        return it == prevSet_.end() ? nullptr : it->second;
    }
    const TEntries* previousRewrite(const AnsiString& section) {
        takePrevious();
        const auto it = prevRewrite_.find(section);
        return it == prevRewrite_.end() ? nullptr : it->second;
    }
    void takePrevious() {
        // The loaded model is turned into writes at most once per merge, on the first real
        // difference.
        if (previousTaken_) return;
        previousTaken_ = true;
        // The maps below hold views and pointers into this vector, so it must not be changed once
        // they are filled.
        previousOps_ = previous_();
        // The last write of a key wins, as it did in the file.
        for (const auto& op : previousOps_) {
            if (op.kind == TIniOp::Kind::Set)
                prevSet_.insert_or_assign(TKeyName{op.section, op.key}, &op.value);
            else
                prevRewrite_.insert_or_assign(op.section, &op.entries);
        }
    }

    const plat::IniDocument& base_;
    std::function<std::vector<TIniOp>()> previous_;
    bool previousTaken_ = false;
    std::vector<TIniOp> previousOps_;
    std::unordered_map<TKeyName, const AnsiString*, TKeyNameHash, TKeyNameEqual> prevSet_;
    std::unordered_map<std::string_view, const TEntries*, plat::AnsiFoldHasher, plat::AnsiFoldEqual> prevRewrite_;
    const AnsiString* checked_ = nullptr;
    bool unchanged_ = false;
};

// ---- The model after a merge ----

template <typename Rec, typename Reader>
void rereadNode(std::vector<TSetNode<Rec>>& nodes, const plat::IniDocument& d, const AnsiString& name, Reader read) {
    TSetLoadIssues ignored;
    for (auto& n : nodes) {
        // Matches with letter case and stops at the first node of that name.
        if (RecName(n.R) != name) continue;
        uint8_t imp = 0;
        // The import mark belongs to the model, so it is carried across the read, which gets the
        // whole node to fill.
        if constexpr (std::is_same_v<Rec, TvstTVKonRec> || std::is_same_v<Rec, TvstActivityRec>) imp = n.R.ImpTyp;
        read(d, name, n, ignored);
        if constexpr (std::is_same_v<Rec, TvstTVKonRec> || std::is_same_v<Rec, TvstActivityRec>) n.R.ImpTyp = imp;
        return;
    }
    // A name the model does not have yet is appended; that is how entities added by the other
    // program get in.
    read(d, name, nodes.emplace_back(), ignored);
}

void rereadEntity(TSetData& data, const plat::IniDocument& d, TSetList list, const AnsiString& name) {
    switch (list) {
        case TSetList::Units: rereadNode(data.Units, d, name, ReadUnit); break;
        case TSetList::Activity: rereadNode(data.Activity, d, name, ReadActivity); break;
        case TSetList::EvtStt: rereadNode(data.EvtStt, d, name, ReadEvtStt); break;
        case TSetList::DoIt: rereadNode(data.DoIt, d, name, ReadDoIt); break;
        case TSetList::BarMark: rereadNode(data.BarMark, d, name, ReadBarMark); break;
        case TSetList::Clients: rereadNode(data.Clients, d, name, ReadClient); break;
    }
}

// The entity a section of Kordel's own naming belongs to.
bool entityOfSection(const AnsiString& section, TSetList& list, AnsiString& name) {
    // A unit has three kinds of section and an activity two; a change kept in one of them rereads
    // the whole entity.
    static const std::pair<const char*, TSetList> prefixes[] = {
        {K::Prefix::ModulCfg, TSetList::Units},          {K::Prefix::ModulGroups, TSetList::Units},
        {K::Prefix::ModulNotePreSet, TSetList::Units},   {K::Prefix::ActivityCfg, TSetList::Activity},
        {K::Prefix::ActivityGroups, TSetList::Activity}, {K::Prefix::ActionCfg, TSetList::DoIt},
        {K::Prefix::EvtSttCfg, TSetList::EvtStt},        {K::Prefix::BarMarkCfg, TSetList::BarMark},
        {K::Prefix::ClientCfg, TSetList::Clients}};
    for (const auto& [prefix, l] : prefixes) {
        const std::string_view p(prefix);
        // The name must not be empty, so a section that consists of the prefix alone belongs to no
        // entity.
        if (section.size() > p.size() && section.compare(0, p.size(), p) == 0) {
            list = l;
            name = section.substr(p.size());
            return true;
        }
    }
    return false;
}

void takeOtherWrites(TSetModel& m, const plat::IniDocument& written, const TMerge& merge) {
    bool glob = false;
    for (const AnsiString& section : merge.keptSections) {
        TSetList list;
        AnsiString name;
        if (entityOfSection(section, list, name))
            rereadEntity(m.D, written, list, name);
        else
            glob = true;
    }
    for (const auto& [list, name] : merge.added) rereadEntity(m.D, written, list, name);
    if (glob) {
        TSetGlob& g = m.D.Glob;
        TSetLoadIssues ignored;
        // Taken before the reads, which overwrite these fields: two of them serve as fallback for
        // an empty result, bak is passed on to ReadGlobData.
        const AnsiString udl = g.CfgNameDB, httpGet = g.HttpGet, bak = g.BakDataDir;
        ReadSupervision(written, g, ignored);
        ReadGlobOperation(written, g);
        ReadGlobData(written, g, bak, ignored);
        ReadGlobServices(written, g);
        g.BakDataDir = An(plat::ToSlashes(Wi(g.BakDataDir)));
        g.CfgNameDB = An(plat::ToSlashes(Wi(g.CfgNameDB)));
        if (g.CfgNameDB.empty()) g.CfgNameDB = udl;
        if (g.HttpGet.empty()) g.HttpGet = httpGet;
    }
}

// ---- The small files of the common folder ----

// QuillonService.ini: Kordel's keys of [Inspektor] and [Eml]; the viewer's keys and [Redir]
// stay as they are.
void writeSupervisionFile(const TSetModel& m) {
    QString folder = m.Dirs.CommonAppDataDir;
    if (!plat::ForceDirectories(folder)) {
        errorBox(u8("Nelze vytvořit složku ") + folder + "\r" +
                 u8("Vytvořte složku ručně nebo spusťe Kordel s vyšším oprávněním"));
        // The save goes on with the program's own folder. SaveAllSettings looks for the file in
        // the common folder, so as long as it is absent there, the next save tries again.
        folder = m.Dirs.AppExeFolder;
    }
    const TSetGlob& g = m.D.Glob;
    TQuillonServiceIni s;
    s.InspPort = g.InspPort;
    s.StartCoreTout = g.StartCoreTout;
    s.ErrToAdminEml = g.ErrToAdminEml;
    s.SvcStartServer = g.SvcStartServer ? 1 : 0;
    s.Eml.ServerName = Wi(g.ServerName);
    s.Eml.UserName = Wi(g.UserName);
    s.Eml.SMTPport = g.SMTPport;
    s.Eml.Password = g.Password.Text;
    s.Eml.EmlFrom = Wi(g.EmlFrom);
    s.Eml.EmlTo = Wi(g.EmlTo);
    s.Eml.EmlSubj = Wi(g.EmlSubj);
    s.Eml.EmlBody = Wi(g.EmlBody);
    s.Eml.Authentication = g.Authentication;
    s.Eml.EmlSslOn = g.EmlSslOn;
    plat::IniFile file(QuillonServiceIniPath(folder));
    // A failure is reported and nothing more; the caller still goes on to Kordel.ini.
    if (!WriteQuillonServiceIniKordel(file, s)) errorBox(u8("Nelze zapisovat do souboru ") + file.fileName());
}

// Ambrel.ini in the common folder (or, when that cannot be made and the user agrees, the local
// folder or the program's), with a copy beside the program.
void writeCommonFolderFile(const TSetModel& m) {
    const TSetFolders& d = m.Dirs;
    QString target = d.CommonAppDataDir;
    if (!plat::ForceDirectories(target)) {
        errorBox(u8("Nelze vytvořit složku ") + target);
        auto question = [&](const QString& folder) {
            return ask(u8("Chcete vytvořit soubor Ambrel.ini s nastavením dat a nastavení") + "\r" +
                           u8("do složky : ") + folder,
                       plat::PromptButtons::YesNo) == plat::PromptAnswer::Yes;
        };
        // The program's folder is offered only after a no to the local one. If the local folder is
        // accepted but cannot be made, or both are declined, no file is written.
        if (question(d.LocalAppDataDir)) {
            target = d.LocalAppDataDir;
            if (!plat::ForceDirectories(target)) {
                errorBox(u8("Nelze vytvořit složku ") + target);
                return;
            }
        } else if (question(d.AppExeFolder)) {
            target = d.AppExeFolder;
        } else {
            return;
        }
    }
    plat::IniFile ambrel(target + AmbrelIni::FileName);
    const bool ok = ambrel.Modify([&](plat::IniDocument& doc) {
        doc.setValue(A::Section, A::LogDirMode, "0");
        doc.setValue(A::Section, A::LogDirModeStr, An(d.LogDirModeStr));
        // Names the folder from CfgGlobDirRef, so the caller has to set that to the new folder
        // first.
        doc.setValue(A::Section, A::CoreDir, An(d.CfgGlobDirRef));
        doc.setValue(A::Section, A::CoreDirOwn, An(d.CoreDirOwn));
        doc.setValue(A::Section, A::CoreDirSel, An(d.CoreDirSel));
    });
    if (!ok) {
        errorBox(u8("Chyba při zápisu do souboru ") + target + AmbrelIni::FileName);
        return;
    }
    // Here source and copy would be the same file, and the removal below would delete what was
    // just written.
    if (target == d.AppExeFolder) return;
    const QString copy = d.AppExeFolder + AmbrelIni::FileName;
    // QFile::copy does not overwrite, so an old copy has to go first.
    if (QFile::exists(copy) && !QFile::remove(copy)) {
        errorBox(u8("Chyba při mazání souboru ") + copy);
        return;
    }
    if (!QFile::copy(target + AmbrelIni::FileName, copy))
        errorBox(u8("Chyba při kopírování souboru z ") + target + AmbrelIni::FileName + " do " + copy);
}

// The folder mode that names a folder (after a folder switch was refused).
void modeForFolder(TSetFolders& d, const QString& folder) {
    // With the selection equal to the folder in use, the next save sees no pending switch and does
    // not ask again.
    d.CoreDirSel = folder;
    if (folder == d.CommonAppDataDir) {
        d.LogDirModeStr = AmbrelIni::ModeCommon;
    } else if (folder == d.LocalAppDataDir) {
        d.LogDirModeStr = AmbrelIni::ModeLocal;
    } else {
        d.LogDirModeStr = AmbrelIni::ModeOwn;
        // Only a folder of one's own is remembered here; the common and local modes leave the
        // earlier entry as it is.
        d.CoreDirOwn = folder;
    }
}

// ---- `cfg` rows ----

void writeRows(TSetModel& m, TdmDbAdoGlob* db, const std::vector<TCfgRow>& rows, TSetSaveResult& result) {
    if (!db || !m.D.Glob.DataToDB || rows.empty()) return;
    SetApplyGlobals(m);
    // Serves as a marker: an error text beginning with it concerns one row, other errors the
    // connection. It must therefore match the start of what AddToDbCmdCfg returns.
    const QString dataError = LngWi("DbWrErr", "Chyba při zápisu do databáze");
    bool usable = db->ConnectedDB;
    // Taken once, so that all rows of one save share the same stamp.
    const AnsiString stamp = DbLogDTStr(Now());
    int done = 0;
    for (const TCfgRow& row : rows) {
        SetWindow().SaveProgress(++done, static_cast<int>(rows.size()));
        // Without a connection only the first unit's row is tried. Its success opens the way for
        // the rest; its failure skips them, so the user gets one message and not one per row.
        if (!usable && !row.FirstUnit) continue;
        const QString err = db->AddToDbCmdCfg(stamp, row.Type, row.Name, row.Xml);
        if (err.isEmpty()) {
            usable = true;
        } else if (err.startsWith(dataError)) {
            // The database refused this one row (a name too long for its column): the others
            // still go in.
            result.RowErrors << Wi(row.Name) + ": " + err;
            usable = true;
        } else {
            box(err, plat::PromptIcon::Information);
            usable = false;
        }
    }
    SetWindow().SaveProgress(0, static_cast<int>(rows.size()));
}

TScope scopeOf(const TSetModel& m) {
    TScope s;
    // Starts at 1 because areas are counted from there.
    for (int a = 1; a <= 8; ++a) s.areas[a] = m.AreaChanged(a);
    s.changesOnly = m.ChangesOnly;
    return s;
}

}  // namespace

void BuildKordelWrites(const TSetModel& m, const TSetData& data, const QString& cfgGlobDir, bool allAreas,
                       std::vector<TIniOp>& ops, std::vector<TCfgRow>* rows, bool* secretFailed) {
    // The scope comes from m but the values from data, which lets the same code write the loaded
    // model for comparison.
    TScope scope = scopeOf(m);
    if (allAreas) {
        // A full write also drops changesOnly, or units and activities without a change mark would
        // be left out.
        scope.areas.fill(true);
        scope.changesOnly = false;
    }
    bool failed = false;
    buildWrites(data, scope, cfgGlobDir, ops, rows, failed);
    if (secretFailed) *secretFailed = failed;
}

QString CollectorRestartText() {
    // If both programs run, only the first text is returned; with neither running the result is
    // empty.
    if (plat::FindWindowProcess("TfMainCore") > 0)
        return LngWi("ProPouzitiProved", "Pro použití provedených změn ukončete a znovu spusťte program Quillon.");
    if (plat::FindWindowProcess("TfMainCoreServer") > 0)
        return LngWi("ProPouzitiProvSrv",
                     "Pro použití provedených změn ukončete a znovu spusťte program QuillonServer.");
    return {};
}

TSetSaveResult SaveAllSettings(TSetModel& m, TdmDbAdoGlob* db) {
    // Starts as not completed, and the early returns below leave it that way.
    TSetSaveResult result;
    TSetFolders& d = m.Dirs;
    bool writeSupervision = false;
    bool switched = false;
    const QString oldDir = d.CfgGlobDirRef;
    QString targetDir = oldDir;

    // 1. A new configuration folder: asked before anything is written, so that a refusal or a
    // cancel leaves every file as it was.
    if (d.CoreDirSel != d.CfgGlobDirRef) {
        const QString newDir = d.CoreDirSel;
        // Creating the subfolder creates the folder above it as well. When this fails the save is
        // not broken off: it goes on into the old folder.
        if (!plat::ForceDirectories(newDir + "Data/")) {
            errorBox(u8("Nelze vytvořit složku ") + newDir + "Data/");
            // A folder without its data folder is no configuration folder: the switch is
            // refused, so Ambrel.ini must not name it either.
            modeForFolder(d, oldDir);
            d.CfgGlobDirEdit.clear();
        } else {
            writeSupervision = true;
            targetDir = newDir;
            if (exists(newDir + K::FileName)) {
                const plat::PromptAnswer a =
                    ask(u8("Bylo změněno umístění dat a nastavení systému Tarvex.") + "\r" + u8("Staré umístění:") +
                            "\r" + oldDir + "\r" + u8("Nové umístění:") + "\r" + newDir + "\r" +
                            u8("Nová složka obsahuje soubor ") + K::FileName +
                            u8(". Chcete tento soubor přepsat ?") + "\r" + u8("Ano - přepsat soubor v nové složce") +
                            "\r" + u8("Ne - uložit nastavení do staré složky") + "\r" + u8("Zrušit - přerušit ukládání"),
                        plat::PromptButtons::YesNoCancel);
                // The selection stays as the user made it, so the next save asks the same question
                // again.
                if (a == plat::PromptAnswer::Cancel) return result;
                // A no still saves everything due, only into the old folder; the mode is then set
                // back below.
                if (a == plat::PromptAnswer::No) targetDir = oldDir;
            }
            switched = targetDir != oldDir;
            if (!switched) {
                modeForFolder(d, oldDir);
                d.CfgGlobDirEdit.clear();
            }
        }
    }

    // 2. The supervision file.
    if (m.AreaChanged(8) || !exists(QuillonServiceIniPath(d.CommonAppDataDir))) writeSupervision = true;
    if (writeSupervision) writeSupervisionFile(m);

    // 3. Kordel.ini in the folder used, merged with what is on disk. A new folder gets the whole
    // configuration, starting from the old file so that the collector's own keys move with it.
    std::vector<TIniOp> ops;
    std::vector<TCfgRow> rows;
    bool secretFailed = false;
    // The `cfg` documents only for a database that takes them.
    BuildKordelWrites(m, m.D, targetDir, switched, ops, db ? &rows : nullptr, &secretFailed);
    // Runs only if the merge meets a difference. It covers all areas, so a section written by this
    // save can be looked up whatever the current marks, and it reads m.Loaded, which must not be
    // replaced before.
    TMerge merge(m.KordelBase, [&] {
        std::vector<TIniOp> previous;
        BuildKordelWrites(m, m.Loaded, targetDir, true, previous, nullptr);
        return previous;
    });
    plat::IniFile file(targetDir + K::FileName);
    plat::IniDocument written;
    const bool ok = file.Modify(
        [&](plat::IniDocument& doc) {
            // Replaces whatever the new folder's file held with the old file's contents. KordelIni
            // must still refer to the old folder here, so it is reopened only later.
            if (switched && m.KordelIni) doc = m.KordelIni->Snapshot();
            merge.apply(doc, ops);
        },
        &written);
    result.KordelPath = file.fileName();
    if (!ok) {
        errorBox(u8("Nelze zapisovat do souboru ") + file.fileName());
        // CfgGlobDirRef has not been moved yet, so this goes back to the folder used before. The
        // base and the loaded model also stay, and a new attempt merges from the same state.
        m.KordelIni = std::make_unique<plat::IniFile>(d.CfgGlobDirRef + K::FileName);
        return result;
    }
    if (secretFailed)
        errorBox(u8("Heslo nelze uložit chráněné (klíč instalace nelze vytvořit ani číst) - zůstalo beze změny: ") +
                 file.fileName());

    // 4. The folder in use is now the one written; Ambrel.ini names it.
    d.CfgGlobDirRef = targetDir;
    // A refused switch cleared the edit text above, which keeps Ambrel.ini from being written for
    // it.
    if (!d.CfgGlobDirEdit.isEmpty()) writeCommonFolderFile(m);
    d.CfgGlobDirEdit.clear();
    m.KordelIni = std::make_unique<plat::IniFile>(d.CfgGlobDirRef + K::FileName);

    // The model takes what the other program wrote, and becomes the base of the next merge.
    takeOtherWrites(m, written, merge);
    // The next save limited to changes then starts counting from this one.
    for (auto& n : m.D.Units) n.R.AnyChSave = false;
    for (auto& n : m.D.Activity) n.R.AnyChSave = false;
    m.KordelBase = std::move(written);
    m.Loaded = m.D;
    // Conflicts need no notice, since there the model already holds the value written.
    if (!merge.added.empty() || !merge.keptSections.empty()) m.NotifyListsReloaded();
    result.Conflicts = merge.conflicts;
    result.Kept = merge.kept;

    // 5. The `cfg` rows.
    writeRows(m, db, rows, result);
    SetApplyGlobals(m);

    if (!result.Conflicts.isEmpty() || !result.RowErrors.isEmpty()) {
        QString text;
        if (!result.Conflicts.isEmpty())
            text += u8("Tyto hodnoty v ") + file.fileName() +
                    u8(" mezitím změnil jiný program; uloženy byly hodnoty z Kordelu:") + "\n" +
                    result.Conflicts.join("\n") + "\n";
        if (!result.RowErrors.isEmpty())
            text += u8("Do tabulky cfg se nepodařilo zapsat:") + "\n" + result.RowErrors.join("\n");
        box(text.trimmed(), plat::PromptIcon::Warning);
    }
    // Conflicts and refused rows do not count as failure: Kordel.ini has been written by now.
    result.Completed = true;
    return result;
}
