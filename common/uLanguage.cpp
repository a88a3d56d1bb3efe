/*
 * Finds language files, loads one of them as an XML tree and looks texts up in it by key.
 * LoadLanguage picks a file through ForEachLngFile, which parses the files of Path + Mask in turn;
 * LoadLngFile then limits the name to the program's folders, parses the file, swaps the shared
 * document under mtx_ and hands it to the installed ILanguageForms. Lookups take a snapshot of
 * document and debug level and read the tree after the lock is released. The helpers in lngxml
 * also serve the windowed half, and SpecialComponents keeps per-class handlers behind a mutex of
 * its own.
 */
#include "uLanguage.h"

#include "uAnsiCompat.h"
#include "uLanguageXml.h"
#include "uTvgGlob.h"
#include "uUtils.h"
#include "uXmlUtils.h"
#include "platform/SpecialDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <libxml/parser.h>

namespace lngxml {

namespace {
// Takes the place of a missing `value`, so the item stays in its list and later items keep their
// index.
const char* const kErrorItem = "<Error In Lng File>";
// Language files are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxLngFileSize = 16 * 1024 * 1024;

// A declaration without encoding would make libxml2 read the 8-bit file as UTF-8.
bool DeclaresEncoding(const QByteArray& bytes) {
    // A byte order mark settles the encoding by itself: UTF-8, then UTF-16 big-endian and
    // little-endian.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE")) return true;
    if (!bytes.startsWith("<?xml")) return false;
    // The search ends at "?>", so the word "encoding" in the texts that follow does not count as a
    // declaration.
    qsizetype end = bytes.indexOf("?>");
    if (end < 0) return false;
    return bytes.left(end).contains("encoding");
}

}  // namespace

// Out-of-range levels act as 0: both -1 and 7 give 0, while TLanguage::Debug keeps the number read
// from the file.
int EffectiveLevel(int debug) { return debug >= 0 && debug <= 5 ? debug : 0; }

// Lists of children in libxml2 also hold comments and text, so loops over them filter with this
// before using a node's name or attributes.
bool IsElement(xmlNodePtr n) { return n && n->type == XML_ELEMENT_NODE; }

// Looks at direct children and compares names with letter case. A null parent gives null, so calls
// can be chained without a test between them, as ConstText does. The node belongs to the document
// and must not be freed.
xmlNodePtr FirstChildElement(xmlNodePtr parent, const char* name) {
    if (!parent) return nullptr;
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (IsElement(c) && xmlStrEqual(c->name, X(name))) return c;
    return nullptr;
}

QString ElementName(xmlNodePtr n) { return XmlToWi(n->name); }

// An attribute's text; `has` tells whether the attribute is there at all.
QString Prop(xmlNodePtr n, const char* name, bool* has) {
    // xmlGetProp returns a copy that has to be released with xmlFree. It is null for a missing
    // attribute but not for an empty one, which is the difference `has` reports.
    xmlChar* v = xmlGetProp(n, X(name));
    if (has) *has = v != nullptr;
    QString s = XmlToWi(v);
    if (v) xmlFree(v);
    return s;
}

// Attribute names of the file are compared ignoring letter case.
bool PropNoCase(xmlNodePtr n, const char* name, QString& value) {
    // The first match in file order wins; `value` stays untouched when nothing matches.
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
        if (xmlStrcasecmp(a->name, X(name)) != 0) continue;
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        value = XmlToWi(v);
        if (v) xmlFree(v);
        return true;
    }
    return false;
}

// The item lines of a generated file's `item`/`value` elements.
QString ItemValue(xmlNodePtr item) {
    // An empty `value` stays an empty line; the error text is for an item without the attribute.
    bool has = false;
    QString v = Prop(item, "value", &has);
    return has ? v : QString::fromLatin1(kErrorItem);
}

// AppExeFolder takes precedence; Qt's folder needs an application object, hence the test.
// cleanPath drops a trailing '/', which IsUnder relies on when it adds its own.
QString ExeDir() {
    QString dir = AppExeFolder;
    if (dir.isEmpty() && QCoreApplication::instance()) dir = QCoreApplication::applicationDirPath();
    return QDir::cleanPath(dir);
}

// The caller owns the result and frees it with xmlFreeDoc. Null means the file could not be
// opened, is too large, does not parse or has no root.
xmlDocPtr ReadLngDoc(const QString& path) {
    QFile f(path);
    // The size is tested before reading, which also keeps the later cast to int in range.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxLngFileSize) return nullptr;
    QByteArray bytes = f.readAll();
    // The name given to the parser becomes the document's URL, from which LngFileName and FileName
    // read it back.
    QByteArray url = path.toUtf8();
    // A null encoding leaves detection to libxml2; a name overrides it. NOBLANKS drops
    // whitespace-only nodes, without which the generator could not indent a file it reads and
    // saves again.
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), url.constData(),
                                  DeclaresEncoding(bytes) ? nullptr : "windows-1250",
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Callers use the root without testing it, so a document without one must not leave here.
    if (doc && !xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

}  // namespace lngxml

using namespace lngxml;

namespace {

// Compares text, so both paths must be cleaned first. The added '/' keeps "/opt/app2/x" from
// counting as under "/opt/app"; the root folder already ends with one and needs its own case.
bool IsUnder(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return false;
    if (folder == QLatin1String("/")) return path.startsWith('/');
    return path == folder || path.startsWith(folder + '/');
}

// The folders of the files kept beside the executable, where the generator writes first (the
// local folder when the executable's folder cannot be written, platform rule).
QStringList ExeSideFolders() {
    QStringList dirs = plat::ExeSideDirs(ExeDir());
    for (QString& d : dirs) d = QDir::cleanPath(d);
    return dirs;
}

// Language files are read only from the folders beside the executable and the Lang folder
// next to it.
bool InProgramFolders(const QString& cleanPath) {
    // The path must be cleaned already, otherwise a ".." inside it would pass the prefix
    // comparison.
    for (const QString& d : ExeSideFolders())
        if (IsUnder(cleanPath, d)) return true;
    return IsUnder(cleanPath, QDir::cleanPath(ExeDir() + QLatin1String("/../Lang")));
}

// A name beside the executable: in the first of those folders that holds it, else in the one
// the generator writes to.
QString BesideExe(const QString& name) {
    // The list must not be empty, because the fallback takes its first folder. That fallback may
    // name a file that does not exist; LoadLngFile checks for it.
    const QStringList dirs = ExeSideFolders();
    for (const QString& d : dirs) {
        const QString full = QDir::cleanPath(d + '/' + name);
        if (QFileInfo(full).isFile()) return full;
    }
    return QDir::cleanPath(dirs.front() + '/' + name);
}

QString ResolveLngName(const QString& fileName) {
    // With the executable in /opt/app, "\en.xml" becomes "/en.xml", lies in no program folder and
    // so ends as "/opt/app/en.xml". "/opt/app/en.xml" itself is returned as it is.
    QString n = fileName;
    n.replace('\\', '/');
    if (n.startsWith('/')) {
        // A full name as the start-up builds it stays; any other rooted name is a name beside
        // the executable, as it always was with a leading backslash.
        QString clean = QDir::cleanPath(n);
        if (InProgramFolders(clean)) return clean;
    }
    return BesideExe(n);
}

struct FoundFile {
    QString name;  // bare
    QString full;
};

// The files of ';'-separated masks; a part without a folder uses the previous part's folder.
int ListFiles(const QString& mask, std::vector<FoundFile>& out) {
    out.clear();
    bool failed = false;
    // The folder carries over from part to part. For "Lang/Lng.*.xml;default.lng.xml" the first
    // part sets it to Lang beneath the executable's folder, and default.lng.xml is searched there
    // too.
    QString folder = ExeDir();
    for (QString part : mask.split(';', Qt::SkipEmptyParts)) {
        part = part.trimmed();
        part.replace('\\', '/');
        int slash = static_cast<int>(part.lastIndexOf('/'));
        QString pattern = part;
        if (slash >= 0) {
            QString f = part.left(slash + 1);
            folder = QDir::cleanPath(QDir::isAbsolutePath(f) ? f : ExeDir() + '/' + f);
            pattern = part.mid(slash + 1);
        }
        // A part that ends in '/' has no pattern and just sets the folder for the parts after it.
        if (pattern.isEmpty()) continue;
        QDir dir(folder);
        if (!dir.exists()) continue;
        // A folder that does not exist is passed over, but an unreadable one turns the result into
        // -1. The search goes on, so `out` can hold files even then.
        if (!dir.isReadable()) {
            failed = true;
            continue;
        }
        // Sorting by name fixes the order, which matters because the searches by name, id and
        // default take the first match.
        const QStringList names = dir.entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            QString full = QDir::cleanPath(folder + '/' + name);
            // Overlapping masks list a file once. Full names are compared, so files of the same
            // name in two folders both stay.
            bool dup = std::any_of(out.begin(), out.end(), [&](const FoundFile& f) { return f.full == full; });
            if (!dup) out.push_back({name, full});
        }
    }
    return failed ? -1 : static_cast<int>(out.size());
}

// True for "true" in any letter case and for a nonzero whole number such as "1" or "-1"; "0",
// "yes" and empty text give false.
bool BoolText(const QString& text) {
    QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    long long n = t.toLongLong(&ok);
    return ok && n != 0;
}

// The Windows language identifier of the user's locale: primary language | sub-language << 10.
int SystemLanguageID() {
    // For example 0x0809 is primary language 0x09 with sub-language 2, since 2 << 10 is 0x0800.
    static const struct {
        QLocale::Language lang;
        QLocale::Territory territory;  // AnyTerritory: the language's default
        int id;
    } table[] = {
        {QLocale::Czech, QLocale::AnyTerritory, 0x0405},   {QLocale::Slovak, QLocale::AnyTerritory, 0x041B},
        {QLocale::English, QLocale::UnitedKingdom, 0x0809}, {QLocale::English, QLocale::AnyTerritory, 0x0409},
        {QLocale::German, QLocale::Austria, 0x0C07},       {QLocale::German, QLocale::AnyTerritory, 0x0407},
        {QLocale::Polish, QLocale::AnyTerritory, 0x0415},  {QLocale::Hungarian, QLocale::AnyTerritory, 0x040E},
        {QLocale::French, QLocale::AnyTerritory, 0x040C},  {QLocale::Italian, QLocale::AnyTerritory, 0x0410},
        {QLocale::Spanish, QLocale::AnyTerritory, 0x0C0A}, {QLocale::Russian, QLocale::AnyTerritory, 0x0419},
        {QLocale::Ukrainian, QLocale::AnyTerritory, 0x0422}, {QLocale::Slovenian, QLocale::AnyTerritory, 0x0424},
        {QLocale::Croatian, QLocale::AnyTerritory, 0x041A}, {QLocale::Romanian, QLocale::AnyTerritory, 0x0418},
        {QLocale::Dutch, QLocale::AnyTerritory, 0x0413},   {QLocale::Portuguese, QLocale::AnyTerritory, 0x0816},
    };
    QLocale loc = QLocale::system();
    // The first fitting row wins, so a row with a territory must stand before the AnyTerritory row
    // of its language; otherwise British English would get 0x0409.
    for (const auto& e : table)
        if (e.lang == loc.language() && (e.territory == QLocale::AnyTerritory || e.territory == loc.territory()))
            return e.id;
    return 0x0409;
}

template <class S>
S Decorate(int level, const S& key, bool hasText, const S& fileText, const S& def) {
    // With key Vse, file text "All" and default "Vše", levels 1 to 5 give "*All", "[All]",
    // "[All]", "<Vse>" and "#All". When the file lacks the key, level 3 gives "!Vše!", and levels
    // 1, 2 and 5 decorate the default.
    const S v = hasText ? fileText : def;
    switch (level) {
    case 1: return S("*") + v;
    case 2: return S("[") + v + S("]");
    case 3: return hasText ? S("[") + fileText + S("]") : S("!") + def + S("!");
    case 4: return S("<") + key + S(">");
    case 5: return S("#") + v;
    default: return v;
    }
}

// The `text` attribute of the key's element in `const`.
bool ConstText(xmlDocPtr doc, const QByteArray& key, QString& text) {
    xmlNodePtr cst = FirstChildElement(xmlDocGetRootElement(doc), "const");
    xmlNodePtr el = key.isEmpty() ? nullptr : FirstChildElement(cst, key.constData());
    // An element without `text` counts as missing and leads to the default, while an empty `text`
    // is a hit and yields an empty string.
    if (!el || !xmlHasProp(el, X("text"))) return false;
    text = GetAttribute(el, QStringLiteral("text"), QString());
    return true;
}

TLanguage gLanguage;
TLanguageSpecialComponents gSpecialComponents;
// Atomic because LoadLngFile may read it on another thread than the one that installs the forms.
// The object is not owned.
std::atomic<ILanguageForms*> gLanguageForms{nullptr};

}  // namespace

// The pointer is set before dynamic initialisation starts, but the object behind it can be used
// only once its constructor has run.
TLanguage* Language = &gLanguage;
TLanguageSpecialComponents* SpecialComponents = &gSpecialComponents;

void SetLanguageForms(ILanguageForms* forms) { gLanguageForms.store(forms); }

// ---------------------------------------------------------------------------------------------

ELanguageError::ELanguageError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

TLanguageItem::TLanguageItem(const QString& fileName) : XML(ReadLngDoc(fileName)) {}

// The item owns its document outright, which is why copying is deleted in the class.
TLanguageItem::~TLanguageItem() {
    if (XML) xmlFreeDoc(XML);
}

QString TLanguageItem::LngName() const {
    bool has = false;
    QString name = XML ? Prop(xmlDocGetRootElement(XML), "name", &has) : QString();
    return has ? name : QStringLiteral("?");
}

QString TLanguageItem::LngFileName() const { return XML && XML->URL ? XmlToWi(XML->URL) : QString(); }

// ---------------------------------------------------------------------------------------------

TLanguage::TLanguage() : Path(QStringLiteral("./")), Mask(QStringLiteral("Lng.*.xml;default.lng.xml")) {
    // libxml2 wants its one-time set-up before threads use it.
    xmlInitParser();
}

TLanguage::~TLanguage() = default;

TLanguage::Snapshot TLanguage::snapshot() const {
    // One lock covers both copies, so document and level come from the same load. The copied
    // pointer keeps the tree alive if another thread swaps the document meanwhile.
    std::shared_lock lock(mtx_);
    return {XML, Debug};
}

AnsiString TLanguage::text(const AnsiString& key, const AnsiString& def) const {
    Snapshot s = snapshot();
    // Without a document the default comes back undecorated, whatever the debug level. The key is
    // turned into UTF-8 below because libxml2 keeps names in that encoding.
    if (!s.doc) return def;
    QString fileText;
    bool has = ConstText(s.doc.get(), plat::AnsiToWide(key).toUtf8(), fileText);
    return Decorate<AnsiString>(EffectiveLevel(s.debug), key, has, has ? plat::WideToAnsi(fileText) : AnsiString(),
                                def);
}

QString TLanguage::WiText(const QString& key, const QString& def) const {
    Snapshot s = snapshot();
    if (!s.doc) return def;
    QString fileText;
    bool has = ConstText(s.doc.get(), key.toUtf8(), fileText);
    return Decorate<QString>(EffectiveLevel(s.debug), key, has, fileText, def);
}

void TLanguage::LoadLngFile(const QString& fileName) {
    QString full = fileName.isEmpty() ? QString() : ResolveLngName(fileName);
    // Throwing happens before anything is changed, so the document loaded earlier stays in use. An
    // empty name ends here too.
    if (full.isEmpty() || !InProgramFolders(full) || !QFileInfo(full).isFile())
        throw ELanguageError(QString::fromUtf8("Soubor s překladem:\"") + full + QString::fromUtf8("\" nenalezen!"));

    xmlDocPtr raw = ReadLngDoc(full);
    // A shared pointer made from null with a deleter still calls the deleter, hence the test
    // inside it.
    std::shared_ptr<xmlDoc> doc(raw, [](xmlDocPtr d) {
        if (d) xmlFreeDoc(d);
    });
    int level = 0;
    {
        // Parsing is done by now, so readers wait just for the swap. A failed parse drops the old
        // document but leaves Debug as it was; a missing or non-numeric `debug` sets 0.
        std::unique_lock lock(mtx_);
        XML = raw ? doc : nullptr;
        if (raw) {
            bool ok = false;
            int d = Prop(xmlDocGetRootElement(raw), "debug").trimmed().toInt(&ok);
            Debug = ok ? d : 0;
        }
        level = EffectiveLevel(Debug);
    }
    if (!raw) return;

    // The forms are translated after the lock is released: code run from there may look up texts,
    // and a thread must not lock mtx_ again while holding it.
    ILanguageForms* forms = gLanguageForms.load();
    if (!forms) return;
    // Widgets belong to the main thread; a load from elsewhere translates the forms there.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The captured `doc` keeps this document alive until the main thread gets to it, even
        // after another load. Here LoadLngFile returns before the forms change.
        QMetaObject::invokeMethod(app, [forms, doc, level] { forms->TranslateOpenForms(doc, level); },
                                  Qt::QueuedConnection);
        return;
    }
    forms->TranslateOpenForms(doc, level);
}

void TLanguage::LoadLanguage(const QString& languageName) {
    QString file = languageName.isEmpty() ? GetFileNameFromLanguageID(SystemLanguageID())
                                          : GetFileNameFromLanguageName(languageName);
    // An unknown name or system language falls back to the default file; if that is missing too,
    // the empty name makes LoadLngFile throw.
    if (file.isEmpty()) file = GetDefaultFileName();
    LoadLngFile(file);
}

void TLanguage::LoadLanguage(xmlNodePtr node, bool deep) {
    if (!node) return;
    // XML names are case-sensitive, so three spellings are tried in turn. The first one present
    // decides, and an empty value there means the system's language.
    for (const char* attr : {"language", "Language", "LANGUAGE"}) {
        if (xmlHasProp(node, X(attr))) {
            LoadLanguage(Prop(node, attr));
            return;
        }
    }
    if (!deep) return;
    for (xmlNodePtr ch = node->children; ch; ch = ch->next)
        if (IsElement(ch)) LoadLanguage(ch, false);
    LoadLanguage(QString());
}

void TLanguage::RefreshLanguages(const QString& mask) {
    // References and item pointers taken from Languages() end here. The list is not guarded by
    // mtx_, so refreshing and reading must not overlap. A file that does not parse still gets an
    // entry.
    FLanguages.clear();
    std::vector<FoundFile> files;
    ListFiles(mask, files);
    for (const FoundFile& f : files) FLanguages.push_back({f.name, std::make_unique<TLanguageItem>(f.full)});
}

QString TLanguage::SearchMask() const {
    // Works on a copy, so Path keeps its spelling. The folder goes before the first mask;
    // ListFiles passes it on to later masks without one.
    QString folder = Path;
    KontrolaPath(folder);
    return folder + Mask;
}

void TLanguage::ForEachLngFile(const std::function<bool(const QString&, xmlNodePtr)>& visit) const {
    std::vector<FoundFile> files;
    ListFiles(SearchMask(), files);
    for (const FoundFile& f : files) {
        // The root is valid during the visit alone, so a visitor must copy what it needs. Files
        // are parsed anew on each search.
        xmlDocPtr doc = ReadLngDoc(f.full);
        if (!doc) continue;
        bool stop = visit(f.full, xmlDocGetRootElement(doc));
        xmlFreeDoc(doc);
        if (stop) break;
    }
}

void TLanguage::SetStringList(QStringList& list) const {
    list.clear();
    ForEachLngFile([&](const QString&, xmlNodePtr root) {
        bool has = false;
        QString name = Prop(root, "name", &has);
        list << (has ? name : QStringLiteral("?"));
        return false;
    });
}

QString TLanguage::GetFileNameFromLanguageName(const QString& name) const {
    QString result;
    ForEachLngFile([&](const QString& file, xmlNodePtr root) {
        bool has = false;
        // `has` matters for an empty search name, which would otherwise match a file without the
        // attribute.
        if (Prop(root, "name", &has) == name && has) result = file;
        return !result.isEmpty();
    });
    return result;
}

QString TLanguage::GetFileNameFromLanguageID(int languageId) const {
    QString result;
    ForEachLngFile([&](const QString& file, xmlNodePtr root) {
        bool ok = false;
        // The identifier is decimal in the file: "1033" matches 0x0409, while "0x409" does not
        // convert and is passed over.
        int id = Prop(root, "id").trimmed().toInt(&ok, 10);
        if (ok && id == languageId) result = file;
        return !result.isEmpty();
    });
    return result;
}

QString TLanguage::GetDefaultFileName() const {
    QString result;
    ForEachLngFile([&](const QString& file, xmlNodePtr root) {
        if (BoolText(Prop(root, "default"))) result = file;
        return !result.isEmpty();
    });
    return result;
}

QString TLanguage::FileName() const {
    Snapshot s = snapshot();
    return s.doc && s.doc->URL ? XmlToWi(s.doc->URL) : QString();
}

// ---------------------------------------------------------------------------------------------

AnsiString LngAn(const char* key, const char* utf8Default) {
    if (!Language) return AnU8(utf8Default);
    return Language->text(key, AnU8(utf8Default));
}

QString LngWi(const char* key, const char* utf8Default) {
    if (!Language) return QString::fromUtf8(utf8Default);
    return Language->WiText(QString::fromUtf8(key), QString::fromUtf8(utf8Default));
}

// ---------------------------------------------------------------------------------------------

void TLanguageSpecialComponents::Register(const QString& className, TLanguageSpecialComponentListItem item) {
    std::lock_guard lock(m_);
    // Registering a class again replaces its earlier methods.
    items_[className] = std::move(item);
}

void TLanguageSpecialComponents::Unregister(const QString& className) {
    std::lock_guard lock(m_);
    items_.erase(className);
}

bool TLanguageSpecialComponents::Find(const QObject* component, TLanguageSpecialComponentListItem& item) const {
    if (!component) return false;
    std::lock_guard lock(m_);
    // The object's own class name is looked up, so a derived class needs its own registration.
    auto it = items_.find(QString::fromLatin1(component->metaObject()->className()));
    if (it == items_.end()) return false;
    // The methods are copied out, so they run without m_ held and may register or look up classes
    // themselves.
    item = it->second;
    return true;
}

bool GetMethodsFromSpecialComponentList(const QObject* component, TLanguageSpecialComponentListItem& item) {
    return SpecialComponents && SpecialComponents->Find(component, item);
}

void LoadSpecialComponent(QObject* component, xmlNodePtr node) {
    TLanguageSpecialComponentListItem item;
    // Either method may be left empty, and calling an empty std::function throws.
    if (GetMethodsFromSpecialComponentList(component, item) && item.Translate) item.Translate(component, node);
}

void GenerateSpecialComponent(QObject* component, xmlNodePtr node) {
    TLanguageSpecialComponentListItem item;
    if (GetMethodsFromSpecialComponentList(component, item) && item.Generate) item.Generate(component, node);
}

int GetListOfLngFiles(QStringList& list, const QString& mask) {
    list.clear();
    std::vector<FoundFile> files;
    // A result of -1 can come with a partly filled list, holding the files of the folders that
    // could be read.
    int rc = ListFiles(mask, files);
    for (const FoundFile& f : files) list << f.name;
    return rc;
}

void KontrolaPath(QString& folder) {
    // Backslashes go first so that a trailing one counts as the final '/'. "Lang\cs" becomes
    // "Lang/cs/", and an empty folder "./".
    folder.replace('\\', '/');
    if (folder.isEmpty()) folder = QStringLiteral(".");
    if (!folder.endsWith('/')) folder += '/';
}

