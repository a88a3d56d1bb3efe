#include "uLanguage.h"

#include "uAnsiCompat.h"
#include "uTvgGlob.h"
#include "uUtils.h"
#include "uXmlUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMetaProperty>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

namespace {

const char* const kErrorItem = "<Error In Lng File>";
// Language files are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxLngFileSize = 16 * 1024 * 1024;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

int EffectiveLevel(int debug) { return debug >= 0 && debug <= 5 ? debug : 0; }

bool IsElement(xmlNodePtr n) { return n && n->type == XML_ELEMENT_NODE; }

xmlNodePtr FirstChildElement(xmlNodePtr parent, const char* name) {
    if (!parent) return nullptr;
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (IsElement(c) && xmlStrEqual(c->name, X(name))) return c;
    return nullptr;
}

QString ElementName(xmlNodePtr n) { return XmlToWi(n->name); }

// An attribute's text; `has` tells whether the attribute is there at all.
QString Prop(xmlNodePtr n, const char* name, bool* has = nullptr) {
    xmlChar* v = xmlGetProp(n, X(name));
    if (has) *has = v != nullptr;
    QString s = XmlToWi(v);
    if (v) xmlFree(v);
    return s;
}

// Attribute names of the file are compared ignoring letter case.
bool PropNoCase(xmlNodePtr n, const char* name, QString& value) {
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
    bool has = false;
    QString v = Prop(item, "value", &has);
    return has ? v : QString::fromLatin1(kErrorItem);
}

// ---- Folders ----

QString ExeDir() {
    QString dir = AppExeFolder;
    if (dir.isEmpty() && QCoreApplication::instance()) dir = QCoreApplication::applicationDirPath();
    return QDir::cleanPath(dir);
}

bool IsUnder(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return false;
    if (folder == QLatin1String("/")) return path.startsWith('/');
    return path == folder || path.startsWith(folder + '/');
}

// Language files are read only from the executable's folder and the Lang folder beside it.
bool InProgramFolders(const QString& cleanPath) {
    QString exe = ExeDir();
    return IsUnder(cleanPath, exe) || IsUnder(cleanPath, QDir::cleanPath(exe + QLatin1String("/../Lang")));
}

QString ResolveLngName(const QString& fileName) {
    QString n = fileName;
    n.replace('\\', '/');
    QString exe = ExeDir();
    if (n.startsWith('/')) {
        // A full name as the start-up builds it stays; any other rooted name is a name inside
        // the executable's folder, as it always was with a leading backslash.
        QString clean = QDir::cleanPath(n);
        if (InProgramFolders(clean)) return clean;
        return QDir::cleanPath(exe + n);
    }
    return QDir::cleanPath(exe + '/' + n);
}

struct FoundFile {
    QString name;  // bare
    QString full;
};

// The files of ';'-separated masks; a part without a folder uses the previous part's folder.
int ListFiles(const QString& mask, std::vector<FoundFile>& out) {
    out.clear();
    bool failed = false;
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
        if (pattern.isEmpty()) continue;
        QDir dir(folder);
        if (!dir.exists()) continue;
        if (!dir.isReadable()) {
            failed = true;
            continue;
        }
        const QStringList names = dir.entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            QString full = QDir::cleanPath(folder + '/' + name);
            bool dup = std::any_of(out.begin(), out.end(), [&](const FoundFile& f) { return f.full == full; });
            if (!dup) out.push_back({name, full});
        }
    }
    return failed ? -1 : static_cast<int>(out.size());
}

// ---- Documents ----

// A declaration without encoding would make libxml2 read the 8-bit file as UTF-8.
bool DeclaresEncoding(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE")) return true;
    if (!bytes.startsWith("<?xml")) return false;
    qsizetype end = bytes.indexOf("?>");
    if (end < 0) return false;
    return bytes.left(end).contains("encoding");
}

xmlDocPtr ReadLngDoc(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxLngFileSize) return nullptr;
    QByteArray bytes = f.readAll();
    QByteArray url = path.toUtf8();
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), url.constData(),
                                  DeclaresEncoding(bytes) ? nullptr : "windows-1250",
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc && !xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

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
    for (const auto& e : table)
        if (e.lang == loc.language() && (e.territory == QLocale::AnyTerritory || e.territory == loc.territory()))
            return e.id;
    return 0x0409;
}

// ---- Components ----

bool IsForm(const QWidget* w) {
    if (!w->isWindow()) return false;
    Qt::WindowType t = w->windowType();
    return t != Qt::Popup && t != Qt::ToolTip && t != Qt::Desktop;
}

// Qt's own helper objects carry names beginning with "qt_"; layouts hold no texts.
bool IsNamedComponent(const QObject* o) {
    const QString name = o->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !qobject_cast<const QLayout*>(o);
}

std::vector<QWidget*> ChildControls(QWidget* control) {
    std::vector<QWidget*> out;
    for (QObject* o : control->children()) {
        if (!o->isWidgetType()) continue;
        auto* w = static_cast<QWidget*>(o);
        if (IsNamedComponent(w) && !IsForm(w)) out.push_back(w);
    }
    return out;
}

std::vector<QObject*> OwnedComponents(QObject* component) {
    std::vector<QObject*> out;
    for (QObject* o : component->children())
        if (!o->isWidgetType() && IsNamedComponent(o)) out.push_back(o);
    return out;
}

// The application's forms: its named windows (not popups), in name order.
std::vector<QWidget*> ApplicationForms() {
    std::vector<QWidget*> out;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (IsForm(w) && IsNamedComponent(w)) out.push_back(w);
    std::stable_sort(out.begin(), out.end(),
                     [](QWidget* a, QWidget* b) { return a->objectName() < b->objectName(); });
    return out;
}

// The only properties a language file reaches: display texts of the component.
const char* CaptionProperty(const QObject* c) {
    if (qobject_cast<const QLabel*>(c) || qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QAction*>(c))
        return "text";
    if (qobject_cast<const QGroupBox*>(c) || qobject_cast<const QMenu*>(c)) return "title";
    if (c->isWidgetType()) return "windowTitle";
    return nullptr;
}

const char* HintProperty(const QObject* c) {
    return c->isWidgetType() || qobject_cast<const QAction*>(c) ? "toolTip" : nullptr;
}

const char* MappedProperty(const QObject* c, const xmlChar* attrName) {
    if (xmlStrcasecmp(attrName, X("caption")) == 0) return CaptionProperty(c);
    if (xmlStrcasecmp(attrName, X("hint")) == 0) return HintProperty(c);
    return nullptr;
}

bool IsTextProperty(const QObject* c, const char* name) {
    int i = c->metaObject()->indexOfProperty(name);
    if (i < 0) return false;
    QMetaProperty p = c->metaObject()->property(i);
    return p.isWritable() && p.metaType().id() == QMetaType::QString;
}

QString GetText(const QObject* c, const char* prop) { return c->property(prop).toString(); }

void SetText(QObject* c, const char* prop, const QString& value) {
    if (IsTextProperty(c, prop)) c->setProperty(prop, value);
}

bool HasColouredFont(const QObject* c) {
    return qobject_cast<const QLabel*>(c) || qobject_cast<const QAbstractButton*>(c);
}

void SetFontColour(QObject* c, const QColor& colour) {
    auto* w = qobject_cast<QWidget*>(c);
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

QStringList MemoLines(const QString& text) {
    if (text.isEmpty()) return {};
    QStringList lines = text.split('\n');
    if (text.endsWith('\n')) lines.removeLast();
    return lines;
}

std::vector<QRadioButton*> RadioButtons(QObject* group) {
    std::vector<QRadioButton*> out;
    for (QObject* o : group->children())
        if (auto* r = qobject_cast<QRadioButton*>(o)) out.push_back(r);
    return out;
}

// Column captions of a list view, or false when the component is none.
bool ListViewColumns(QObject* c, QStringList& captions) {
    if (auto* tree = qobject_cast<QTreeWidget*>(c)) {
        for (int i = 0; i < tree->columnCount(); ++i) captions << tree->headerItem()->text(i);
        return true;
    }
    if (auto* table = qobject_cast<QTableWidget*>(c)) {
        for (int i = 0; i < table->columnCount(); ++i)
            captions << table->model()->headerData(i, Qt::Horizontal).toString();
        return true;
    }
    return false;
}

void SetListViewColumns(QObject* c, xmlNodePtr items) {
    auto* tree = qobject_cast<QTreeWidget*>(c);
    auto* table = qobject_cast<QTableWidget*>(c);
    if (!tree && !table) return;
    int columns = tree ? tree->columnCount() : table->columnCount();
    int i = 0;
    for (xmlNodePtr ch = items->children; ch && i < columns; ch = ch->next) {
        if (!IsElement(ch)) continue;
        QString value = ItemValue(ch);
        if (tree) {
            tree->headerItem()->setText(i, value);
        } else {
            QTableWidgetItem* h = table->horizontalHeaderItem(i);
            if (!h) {
                h = new QTableWidgetItem;
                table->setHorizontalHeaderItem(i, h);
            }
            h->setText(value);
        }
        ++i;
    }
}

// Characters that XML 1.0 cannot carry would make the generated file unreadable.
QByteArray XmlValue(const QString& text) {
    QString s = text;
    s.removeIf([](QChar ch) { return ch.unicode() < 0x20 && ch != '\t' && ch != '\n' && ch != '\r'; });
    return WiToXml(s);
}

void ApplyElement(QObject* component, xmlNodePtr element, int level);

void ApplyAttributes(QObject* component, xmlNodePtr element, int level) {
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
        const char* prop = MappedProperty(component, a->name);
        if (!prop || !IsTextProperty(component, prop)) continue;
        xmlChar* raw = xmlNodeListGetString(element->doc, a->children, 1);
        QString text = XmlToWi(raw);
        if (raw) xmlFree(raw);
        switch (level) {
        case 0: SetText(component, prop, text); break;
        case 1: SetText(component, prop, '*' + text); break;
        case 2:
        case 3: SetText(component, prop, '{' + text + '}'); break;
        case 4: break;
        case 5: {
            QString current = GetText(component, prop);
            if (current.isEmpty()) break;
            bool same = current == text;
            SetText(component, prop, same ? '*' + text : '!' + current);
            if (HasColouredFont(component)) SetFontColour(component, same ? QColor(0, 128, 0) : QColor(255, 0, 0));
            break;
        }
        }
    }
}

void ApplyElement(QObject* component, xmlNodePtr element, int level) {
    xmlNodePtr items = FirstChildElement(element, "items");
    if (items) {
        if (TComponentStrings list = GetStrinList(component)) {
            // The form's own change handlers must not run for a translation.
            QSignalBlocker block(component);
            bool hasIndex = list.HasItemIndex();
            int index = hasIndex ? list.ItemIndex() : -1;
            QStringList lines;
            for (xmlNodePtr ch = items->children; ch; ch = ch->next)
                if (IsElement(ch) && xmlStrEqual(ch->name, X("item"))) lines << ItemValue(ch);
            list.SetStrings(lines);
            if (hasIndex) list.SetItemIndex(index);
        }
        SetListViewColumns(component, items);
    }

    ApplyAttributes(component, element, level);

    if (element->properties && level >= 1) {
        if (level == 4) {
            if (const char* cap = CaptionProperty(component))
                SetText(component, cap, '<' + ElementName(element) + '>');
        }
        if (component->isWidgetType()) {
            QString hint;
            bool set = false;
            if (level <= 3) {
                hint = ElementName(element);
                set = true;
            } else {
                set = PropNoCase(element, "caption", hint);
            }
            if (set) SetText(component, "toolTip", hint);
        }
    }

    LoadSpecialComponent(component, element);

    for (xmlNodePtr ch = element->children; ch; ch = ch->next) {
        if (!IsElement(ch)) continue;
        QString name = ElementName(ch);
        if (component->isWidgetType())
            if (QWidget* w = FindControl(static_cast<QWidget*>(component), name)) ApplyElement(w, ch, level);
        if (QObject* o = FindComponent(component, name)) ApplyElement(o, ch, level);
    }
}

// The element of `forms` named like the form.
xmlNodePtr FormElement(xmlDocPtr doc, const QString& formName, Qt::CaseSensitivity cs) {
    xmlNodePtr forms = FirstChildElement(xmlDocGetRootElement(doc), "forms");
    if (!forms) return nullptr;
    for (xmlNodePtr e = forms->children; e; e = e->next)
        if (IsElement(e) && ElementName(e).compare(formName, cs) == 0) return e;
    return nullptr;
}

void ApplyToApplicationForms(const std::shared_ptr<xmlDoc>& doc, int level) {
    const std::vector<QWidget*> forms = ApplicationForms();
    for (xmlNodePtr f = xmlDocGetRootElement(doc.get())->children; f; f = f->next) {
        if (!IsElement(f) || !xmlStrEqual(f->name, X("forms"))) continue;
        for (xmlNodePtr e = f->children; e; e = e->next) {
            if (!IsElement(e)) continue;
            QString name = ElementName(e);
            auto it = std::find_if(forms.begin(), forms.end(), [&](QWidget* w) { return w->objectName() == name; });
            if (it != forms.end()) ApplyElement(*it, e, level);
        }
    }
}

template <class S>
S Decorate(int level, const S& key, bool hasText, const S& fileText, const S& def) {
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
    if (!el || !xmlHasProp(el, X("text"))) return false;
    text = GetAttribute(el, QStringLiteral("text"), QString());
    return true;
}

TLanguage gLanguage;
TLanguageSpecialComponents gSpecialComponents;

}  // namespace

TLanguage* Language = &gLanguage;
TLanguageSpecialComponents* SpecialComponents = &gSpecialComponents;

// ---------------------------------------------------------------------------------------------

ELanguageError::ELanguageError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

TLanguageItem::TLanguageItem(const QString& fileName) : XML(ReadLngDoc(fileName)) {}

TLanguageItem::~TLanguageItem() {
    if (XML) xmlFreeDoc(XML);
    // A pixmap outlives no application object safely; at process end it is left to the OS.
    if (!QCoreApplication::instance()) (void)fLngFlagBitmap.release();
}

QString TLanguageItem::LngName() const {
    bool has = false;
    QString name = XML ? Prop(xmlDocGetRootElement(XML), "name", &has) : QString();
    return has ? name : QStringLiteral("?");
}

QString TLanguageItem::LngFileName() const { return XML && XML->URL ? XmlToWi(XML->URL) : QString(); }

const QPixmap* TLanguageItem::LngFlagBitmap() {
    if (fLngFlagBitmap) return fLngFlagBitmap.get();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    bool has = false;
    QString flag = XML ? Prop(xmlDocGetRootElement(XML), "flag", &has) : QString();
    if (!has) flag = QStringLiteral("?");
    QPixmap pm(QStringLiteral(":/FLAG_") + flag.toUpper());
    if (pm.isNull()) return nullptr;
    fLngFlagBitmap = std::make_unique<QPixmap>(pm);
    return fLngFlagBitmap.get();
}

// ---------------------------------------------------------------------------------------------

TLanguage::TLanguage() : Path(QStringLiteral("./")), Mask(QStringLiteral("Lng.*.xml;default.lng.xml")) {
    // libxml2 wants its one-time set-up before threads use it.
    xmlInitParser();
}

TLanguage::~TLanguage() = default;

TLanguage::Snapshot TLanguage::snapshot() const {
    std::shared_lock lock(mtx_);
    return {XML, Debug};
}

AnsiString TLanguage::text(const AnsiString& key, const AnsiString& def) const {
    Snapshot s = snapshot();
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
    if (full.isEmpty() || !InProgramFolders(full) || !QFileInfo(full).isFile())
        throw ELanguageError(QString::fromUtf8("Soubor s překladem:\"") + full + QString::fromUtf8("\" nenalezen!"));

    xmlDocPtr raw = ReadLngDoc(full);
    std::shared_ptr<xmlDoc> doc(raw, [](xmlDocPtr d) {
        if (d) xmlFreeDoc(d);
    });
    int level = 0;
    {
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

    // Widgets belong to the main thread; a load from elsewhere translates the forms there.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [doc, level] { ApplyToApplicationForms(doc, level); }, Qt::QueuedConnection);
        return;
    }
    ApplyToApplicationForms(doc, level);
}

void TLanguage::RewriteForm(QWidget* form) {
    if (form) RewriteForm(form, form->objectName());
}

void TLanguage::RewriteForm(QWidget* form, const QString& formName) {
    Snapshot s = snapshot();
    if (!form || !s.doc) return;
    if (xmlNodePtr e = FormElement(s.doc.get(), formName, Qt::CaseInsensitive)) ApplyElement(form, e, EffectiveLevel(s.debug));
}

void TLanguage::TranslateForm(QWidget* form) {
    try {
        TranslateFrame(form);
    } catch (...) {
    }
}

void TLanguage::TranslateFrame(QWidget* frame) {
    Snapshot s = snapshot();
    if (!frame || !s.doc) return;
    if (xmlNodePtr e = FormElement(s.doc.get(), frame->objectName(), Qt::CaseSensitive))
        ApplyElement(frame, e, EffectiveLevel(s.debug));
}

void TLanguage::LoadLanguage(const QString& languageName) {
    QString file = languageName.isEmpty() ? GetFileNameFromLanguageID(SystemLanguageID())
                                          : GetFileNameFromLanguageName(languageName);
    if (file.isEmpty()) file = GetDefaultFileName();
    LoadLngFile(file);
}

void TLanguage::LoadLanguage(xmlNodePtr node, bool deep) {
    if (!node) return;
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
    FLanguages.clear();
    std::vector<FoundFile> files;
    ListFiles(mask, files);
    for (const FoundFile& f : files) FLanguages.push_back({f.name, std::make_unique<TLanguageItem>(f.full)});
}

QString TLanguage::SearchMask() const {
    QString folder = Path;
    KontrolaPath(folder);
    return folder + Mask;
}

void TLanguage::ForEachLngFile(const std::function<bool(const QString&, xmlNodePtr)>& visit) const {
    std::vector<FoundFile> files;
    ListFiles(SearchMask(), files);
    for (const FoundFile& f : files) {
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
        if (Prop(root, "name", &has) == name && has) result = file;
        return !result.isEmpty();
    });
    return result;
}

QString TLanguage::GetFileNameFromLanguageID(int languageId) const {
    QString result;
    ForEachLngFile([&](const QString& file, xmlNodePtr root) {
        bool ok = false;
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
    items_[className] = std::move(item);
}

void TLanguageSpecialComponents::Unregister(const QString& className) {
    std::lock_guard lock(m_);
    items_.erase(className);
}

bool TLanguageSpecialComponents::Find(const QObject* component, TLanguageSpecialComponentListItem& item) const {
    if (!component) return false;
    std::lock_guard lock(m_);
    auto it = items_.find(QString::fromLatin1(component->metaObject()->className()));
    if (it == items_.end()) return false;
    item = it->second;
    return true;
}

bool GetMethodsFromSpecialComponentList(const QObject* component, TLanguageSpecialComponentListItem& item) {
    return SpecialComponents && SpecialComponents->Find(component, item);
}

void LoadSpecialComponent(QObject* component, xmlNodePtr node) {
    TLanguageSpecialComponentListItem item;
    if (GetMethodsFromSpecialComponentList(component, item) && item.Translate) item.Translate(component, node);
}

void GenerateSpecialComponent(QObject* component, xmlNodePtr node) {
    TLanguageSpecialComponentListItem item;
    if (GetMethodsFromSpecialComponentList(component, item) && item.Generate) item.Generate(component, node);
}

// ---------------------------------------------------------------------------------------------

QStringList TComponentStrings::Strings() const {
    QStringList out;
    switch (kind_) {
    case Kind::ComboBox: {
        auto* c = static_cast<QComboBox*>(component_);
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        break;
    }
    case Kind::ListWidget: {
        auto* l = static_cast<QListWidget*>(component_);
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        break;
    }
    case Kind::PlainTextEdit: out = MemoLines(static_cast<QPlainTextEdit*>(component_)->toPlainText()); break;
    case Kind::TextEdit: out = MemoLines(static_cast<QTextEdit*>(component_)->toPlainText()); break;
    case Kind::RadioGroup:
        for (QRadioButton* r : RadioButtons(component_)) out << r->text();
        break;
    case Kind::None: break;
    }
    return out;
}

void TComponentStrings::SetStrings(const QStringList& lines) {
    switch (kind_) {
    case Kind::ComboBox: {
        auto* c = static_cast<QComboBox*>(component_);
        c->clear();
        c->addItems(lines);
        break;
    }
    case Kind::ListWidget: {
        auto* l = static_cast<QListWidget*>(component_);
        l->clear();
        l->addItems(lines);
        break;
    }
    case Kind::PlainTextEdit: static_cast<QPlainTextEdit*>(component_)->setPlainText(lines.join('\n')); break;
    case Kind::TextEdit: static_cast<QTextEdit*>(component_)->setPlainText(lines.join('\n')); break;
    case Kind::RadioGroup: {
        std::vector<QRadioButton*> buttons = RadioButtons(component_);
        for (size_t i = 0; i < buttons.size() && i < static_cast<size_t>(lines.size()); ++i)
            buttons[i]->setText(lines[static_cast<qsizetype>(i)]);
        break;
    }
    case Kind::None: break;
    }
}

bool TComponentStrings::HasItemIndex() const {
    return kind_ == Kind::ComboBox || kind_ == Kind::ListWidget || kind_ == Kind::RadioGroup;
}

int TComponentStrings::ItemIndex() const {
    switch (kind_) {
    case Kind::ComboBox: return static_cast<QComboBox*>(component_)->currentIndex();
    case Kind::ListWidget: return static_cast<QListWidget*>(component_)->currentRow();
    case Kind::RadioGroup: {
        std::vector<QRadioButton*> buttons = RadioButtons(component_);
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) return static_cast<int>(i);
        return -1;
    }
    default: return -1;
    }
}

void TComponentStrings::SetItemIndex(int index) {
    switch (kind_) {
    case Kind::ComboBox: {
        auto* c = static_cast<QComboBox*>(component_);
        c->setCurrentIndex(index < c->count() ? index : -1);
        break;
    }
    case Kind::ListWidget: {
        auto* l = static_cast<QListWidget*>(component_);
        l->setCurrentRow(index < l->count() ? index : -1);
        break;
    }
    case Kind::RadioGroup: {
        std::vector<QRadioButton*> buttons = RadioButtons(component_);
        if (index >= 0 && static_cast<size_t>(index) < buttons.size()) buttons[static_cast<size_t>(index)]->setChecked(true);
        break;
    }
    default: break;
    }
}

TComponentStrings GetStrinList(QObject* component) {
    using K = TComponentStrings::Kind;
    if (!component) return {};
    if (qobject_cast<QComboBox*>(component)) return {K::ComboBox, component};
    if (qobject_cast<QListWidget*>(component)) return {K::ListWidget, component};
    if (qobject_cast<QPlainTextEdit*>(component)) return {K::PlainTextEdit, component};
    // A text browser shows documents, not lines of a form.
    if (qobject_cast<QTextEdit*>(component) && !qobject_cast<QTextBrowser*>(component)) return {K::TextEdit, component};
    if (qobject_cast<QGroupBox*>(component) && !RadioButtons(component).empty()) return {K::RadioGroup, component};
    return {};
}

QWidget* FindControl(QWidget* control, const QString& name) {
    if (!control) return nullptr;
    for (QWidget* w : ChildControls(control))
        if (w->objectName() == name) return w;
    return nullptr;
}

QObject* FindComponent(QObject* component, const QString& name) {
    if (!component) return nullptr;
    for (QObject* o : OwnedComponents(component))
        if (o->objectName() == name) return o;
    return nullptr;
}

int GetListOfLngFiles(QStringList& list, const QString& mask) {
    list.clear();
    std::vector<FoundFile> files;
    int rc = ListFiles(mask, files);
    for (const FoundFile& f : files) list << f.name;
    return rc;
}

void KontrolaPath(QString& folder) {
    folder.replace('\\', '/');
    if (folder.isEmpty()) folder = QStringLiteral(".");
    if (!folder.endsWith('/')) folder += '/';
}

// ---------------------------------------------------------------------------------------------

void GenerateStringList(QObject* component, xmlNodePtr node) {
    QStringList lines;
    if (TComponentStrings list = GetStrinList(component)) {
        lines = list.Strings();
    } else if (!ListViewColumns(component, lines) || lines.isEmpty()) {
        return;
    }
    xmlNodePtr items = xmlNewChild(node, nullptr, X("items"), nullptr);
    for (const QString& line : lines) {
        xmlNodePtr item = xmlNewChild(items, nullptr, X("item"), nullptr);
        xmlNewProp(item, X("value"), X(XmlValue(line).constData()));
    }
}

void GenerateComponent(QObject* component, xmlNodePtr parent) {
    if (!component || !parent || !IsNamedComponent(component)) return;
    QByteArray name = WiToXml(component->objectName());
    if (xmlValidateName(X(name.constData()), 0) != 0) return;
    xmlNodePtr el = xmlNewChild(parent, nullptr, X(name.constData()), nullptr);
    if (!el) return;
    try {
        GenerateStringList(component, el);
        if (const char* cap = CaptionProperty(component)) {
            QString caption = GetText(component, cap);
            if (!caption.isEmpty()) xmlNewProp(el, X("caption"), X(XmlValue(caption).constData()));
        }
        if (component->isWidgetType()) {
            QString hint = static_cast<QWidget*>(component)->toolTip();
            if (!hint.isEmpty()) xmlNewProp(el, X("hint"), X(XmlValue(hint).constData()));
        }
        GenerateSpecialComponent(component, el);
        for (QObject* o : OwnedComponents(component)) GenerateComponent(o, el);
        if (component->isWidgetType())
            for (QWidget* w : ChildControls(static_cast<QWidget*>(component))) GenerateComponent(w, el);
    } catch (...) {
        // The element keeps what was written before the failure.
    }
}

bool GenerateLngFile(const QString& fileName) {
    QString name = fileName.isEmpty() ? QStringLiteral("default.lng.xml") : fileName;
    const bool besideExe = name.startsWith('\\');
    name.replace('\\', '/');
    QString exe = ExeDir();
    if (besideExe) {
        name = exe + name;
    } else if (!QDir::isAbsolutePath(name)) {
        QString base = exe;
        if (!QFileInfo(exe).isWritable() && !LocalAppDataDir.isEmpty()) base = LocalAppDataDir;
        name = base + '/' + name;
    }
    name = QDir::cleanPath(name);

    xmlDocPtr doc = QFileInfo(name).isFile() ? ReadLngDoc(name) : nullptr;
    if (!doc) {
        doc = xmlNewDoc(X("1.0"));
        xmlNodePtr root = xmlNewNode(nullptr, X("language"));
        xmlNewProp(root, X("name"), X("language"));
        xmlDocSetRootElement(doc, root);
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr forms = FirstChildElement(root, "forms");
    if (!forms) forms = xmlNewChild(root, nullptr, X("forms"), nullptr);
    for (QWidget* form : ApplicationForms()) GenerateComponent(form, forms);

    const char* oldIndent = xmlTreeIndentString;
    int oldIndentOutput = xmlIndentTreeOutput;
    xmlTreeIndentString = "\t";
    xmlIndentTreeOutput = 1;
    QByteArray path = QFile::encodeName(name);
    int rc = xmlSaveFormatFileEnc(path.constData(), doc, "windows-1250", 1);
    xmlTreeIndentString = oldIndent;
    xmlIndentTreeOutput = oldIndentOutput;
    xmlFreeDoc(doc);
    return rc >= 0;
}
