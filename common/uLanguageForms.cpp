/*
 * Moves display texts between the `forms` part of a language file and the running Qt widgets, in
 * both directions. Translation finds a form's element, and ApplyElement sets its lists, captions
 * and hints, then descends to children whose objectName equals a child element's name.
 * GenerateLngFile walks the same widget tree the other way and writes elements that ApplyElement
 * can match again, because both directions share the child filters, CaptionProperty and
 * TComponentStrings. All of it touches widgets directly and belongs on the main thread.
 * LanguageFormsInstall has to run before a load can reach forms that are already open.
 */
#include "uLanguageForms.h"

#include "uLanguageXml.h"
#include "uTvgGlob.h"
#include "uXmlUtils.h"
#include "platform/SpecialDirs.h"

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
#include <QMenu>
#include <QMetaProperty>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <libxml/xmlsave.h>

using namespace lngxml;

namespace {

// A dialog with a parent is still a window, so it counts as a form of its own and gets its own
// element under `forms`.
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

// Gives direct children only. A control inside an unnamed container is not reached, so the
// container needs an objectName too. Nested dialogs are left out because ApplicationForms lists
// them.
std::vector<QWidget*> ChildControls(QWidget* control) {
    std::vector<QWidget*> out;
    for (QObject* o : control->children()) {
        if (!o->isWidgetType()) continue;
        auto* w = static_cast<QWidget*>(o);
        if (IsNamedComponent(w) && !IsForm(w)) out.push_back(w);
    }
    return out;
}

// The counterpart of ChildControls for children that are not widgets, such as actions; together
// they cover a named child once.
std::vector<QObject*> OwnedComponents(QObject* component) {
    std::vector<QObject*> out;
    for (QObject* o : component->children())
        if (!o->isWidgetType() && IsNamedComponent(o)) out.push_back(o);
    return out;
}

// The application's forms: its named windows (not popups), in name order.
std::vector<QWidget*> ApplicationForms() {
    std::vector<QWidget*> out;
    // A program with a plain QCoreApplication has no widgets to list.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (IsForm(w) && IsNamedComponent(w)) out.push_back(w);
    // Qt gives top-level widgets in no fixed order; sorting keeps the generated file's order
    // steady.
    std::stable_sort(out.begin(), out.end(),
                     [](QWidget* a, QWidget* b) { return a->objectName() < b->objectName(); });
    return out;
}

// The only properties a language file reaches: display texts of the component.
const char* CaptionProperty(const QObject* c) {
    // These kinds must be tested before the general widget case, since labels, buttons, group
    // boxes and menus are widgets as well. An edit field falls through to windowTitle, so what the
    // user typed in it is left alone.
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
    // Any other attribute gives null and is ignored, so a file cannot reach further properties by
    // naming them.
    if (xmlStrcasecmp(attrName, X("caption")) == 0) return CaptionProperty(c);
    if (xmlStrcasecmp(attrName, X("hint")) == 0) return HintProperty(c);
    return nullptr;
}

bool IsTextProperty(const QObject* c, const char* name) {
    // setProperty with an unknown name would add a dynamic property to the object, so the property
    // must be declared, writable and a QString.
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
    // Widget styles draw text with different palette roles, so the three usual ones are set
    // together.
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

QStringList MemoLines(const QString& text) {
    if (text.isEmpty()) return {};
    QStringList lines = text.split('\n');
    // A final line break ends the last line and does not begin another: "a\nb\n" gives two lines,
    // not three.
    if (text.endsWith('\n')) lines.removeLast();
    return lines;
}

// The order of the group's children defines the index of a button for texts and selection alike.
std::vector<QRadioButton*> RadioButtons(QObject* group) {
    std::vector<QRadioButton*> out;
    for (QObject* o : group->children())
        if (auto* r = qobject_cast<QRadioButton*>(o)) out.push_back(r);
    return out;
}

// Column captions of a list view, or false when the component is none.
bool ListViewColumns(QObject* c, QStringList& captions) {
    // Captions are appended. True means the component is of a fitting kind, even with no columns,
    // so GenerateStringList tests for an empty list as well.
    if (auto* tree = qobject_cast<QTreeWidget*>(c)) {
        for (int i = 0; i < tree->columnCount(); ++i) captions << tree->headerItem()->text(i);
        return true;
    }
    if (auto* table = qobject_cast<QTableWidget*>(c)) {
        // Asking the model also works for a column without a header item; Qt then answers with the
        // column's number, counted from 1.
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
    // `i` counts elements, not nodes. Surplus elements are ignored, and columns without an element
    // keep their caption.
    for (xmlNodePtr ch = items->children; ch && i < columns; ch = ch->next) {
        if (!IsElement(ch)) continue;
        QString value = ItemValue(ch);
        if (tree) {
            tree->headerItem()->setText(i, value);
        } else {
            QTableWidgetItem* h = table->horizontalHeaderItem(i);
            // A table has no header item for a column until one is set; the table takes ownership
            // of the new one.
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
    // Tab, line feed and carriage return are the control characters below 0x20 that XML 1.0
    // allows.
    s.removeIf([](QChar ch) { return ch.unicode() < 0x20 && ch != '\t' && ch != '\n' && ch != '\r'; });
    return WiToXml(s);
}

void ApplyElement(QObject* component, xmlNodePtr element, int level);

void ApplyAttributes(QObject* component, xmlNodePtr element, int level) {
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
        // Attributes other than caption and hint, and components without a fitting text property,
        // are passed over here.
        const char* prop = MappedProperty(component, a->name);
        if (!prop || !IsTextProperty(component, prop)) continue;
        xmlChar* raw = xmlNodeListGetString(element->doc, a->children, 1);
        QString text = XmlToWi(raw);
        if (raw) xmlFree(raw);
        // File text "Open" shows as "Open" at level 0, "*Open" at 1 and "{Open}" at 2 and 3. Level
        // 4 writes nothing here, because ApplyElement shows the element's name instead.
        switch (level) {
        case 0: SetText(component, prop, text); break;
        case 1: SetText(component, prop, '*' + text); break;
        case 2:
        case 3: SetText(component, prop, '{' + text + '}'); break;
        case 4: break;
        case 5: {
            // Level 5 compares and does not translate: a current text equal to the file's becomes
            // "*Open" in green, while a different one such as "Start" stays as "!Start" in red.
            // Empty texts are left alone.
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
    // The same `items` element carries list lines for one kind of component and column captions
    // for another; each of the two steps below ignores components it does not fit.
    xmlNodePtr items = FirstChildElement(element, "items");
    if (items) {
        if (TComponentStrings list = GetStrinList(component)) {
            // The form's own change handlers must not run for a translation.
            QSignalBlocker block(component);
            bool hasIndex = list.HasItemIndex();
            // The selection is read before SetStrings, because refilling a combo box or list
            // clears it.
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

    // Runs after ApplyAttributes because it overwrites what was set there. An element without
    // attributes, such as a plain container, gets no marks.
    if (element->properties && level >= 1) {
        if (level == 4) {
            // At level 4 the button btnStart shows "<btnStart>", which tells the translator which
            // element to edit.
            if (const char* cap = CaptionProperty(component))
                SetText(component, cap, '<' + ElementName(element) + '>');
        }
        if (component->isWidgetType()) {
            QString hint;
            bool set = false;
            // Levels 1 to 3 replace the tooltip with the element's name. Levels 4 and 5 show the
            // file's caption there, since the visible text is not the translation; without a
            // caption the tooltip stays.
            if (level <= 3) {
                hint = ElementName(element);
                set = true;
            } else {
                set = PropNoCase(element, "caption", hint);
            }
            if (set) SetText(component, "toolTip", hint);
        }
    }

    // Comes before the descent, so children that a handler creates can still be matched below.
    LoadSpecialComponent(component, element);

    // Elements without a matching child are skipped, so a file may describe controls that do not
    // exist now. A widget and another object of the same name both receive the element.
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
    // The first `forms` element and the first matching name in it are used; `cs` is the difference
    // between RewriteForm and TranslateFrame.
    xmlNodePtr forms = FirstChildElement(xmlDocGetRootElement(doc), "forms");
    if (!forms) return nullptr;
    for (xmlNodePtr e = forms->children; e; e = e->next)
        if (IsElement(e) && ElementName(e).compare(formName, cs) == 0) return e;
    return nullptr;
}

void ApplyToApplicationForms(const std::shared_ptr<xmlDoc>& doc, int level) {
    // Plain pointers are collected before the walk, so no form may be destroyed while texts are
    // applied.
    const std::vector<QWidget*> forms = ApplicationForms();
    for (xmlNodePtr f = xmlDocGetRootElement(doc.get())->children; f; f = f->next) {
        if (!IsElement(f) || !xmlStrEqual(f->name, X("forms"))) continue;
        for (xmlNodePtr e = f->children; e; e = e->next) {
            if (!IsElement(e)) continue;
            QString name = ElementName(e);
            // Among forms of the same name the first in the list gets the texts. Names are
            // compared with letter case here.
            auto it = std::find_if(forms.begin(), forms.end(), [&](QWidget* w) { return w->objectName() == name; });
            if (it != forms.end()) ApplyElement(*it, e, level);
        }
    }
}

// The translation of the forms that exist when a language is loaded.
class TLanguageForms final : public ILanguageForms {
public:
    void TranslateOpenForms(const std::shared_ptr<xmlDoc>& doc, int level) override { ApplyToApplicationForms(doc, level); }
};

}  // namespace

void LanguageFormsInstall() {
    // A static object lives until the program ends, which meets the rule that installed forms must
    // stay alive. Calling this again stores the same pointer.
    static TLanguageForms forms;
    SetLanguageForms(&forms);
}

const QPixmap* TLanguageItem::LngFlagBitmap() {
    if (fLngFlagBitmap) return fLngFlagBitmap.get();
    // A QPixmap needs a GUI application, so a console program gets null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    bool has = false;
    QString flag = XML ? Prop(xmlDocGetRootElement(XML), "flag", &has) : QString();
    if (!has) flag = QStringLiteral("?");
    // The flag "gb" leads to ":/FLAG_GB". A failed lookup is not cached, and the returned pointer
    // belongs to the item.
    QPixmap pm(QStringLiteral(":/FLAG_") + flag.toUpper());
    if (pm.isNull()) return nullptr;
    // A pixmap outlives no application object safely; at process end it is left to the OS.
    fLngFlagBitmap = std::shared_ptr<QPixmap>(new QPixmap(pm), [](QPixmap* p) {
        if (QCoreApplication::instance()) delete p;
    });
    return fLngFlagBitmap.get();
}

void TLanguage::RewriteForm(QWidget* form) {
    if (form) RewriteForm(form, form->objectName());
}

// The element is chosen by `formName`, which need not be the form's own objectName, so one form
// can use the texts stored for another.
void TLanguage::RewriteForm(QWidget* form, const QString& formName) {
    Snapshot s = snapshot();
    if (!form || !s.doc) return;
    if (xmlNodePtr e = FormElement(s.doc.get(), formName, Qt::CaseInsensitive)) ApplyElement(form, e, EffectiveLevel(s.debug));
}

void TLanguage::TranslateForm(QWidget* form) {
    // Texts set before an exception remain, so the form may end up partly translated.
    try {
        TranslateFrame(form);
    } catch (...) {
    }
}

void TLanguage::TranslateFrame(QWidget* frame) {
    // The snapshot keeps the document alive during the walk, even if another thread loads a file
    // meanwhile.
    Snapshot s = snapshot();
    if (!frame || !s.doc) return;
    if (xmlNodePtr e = FormElement(s.doc.get(), frame->objectName(), Qt::CaseSensitive))
        ApplyElement(frame, e, EffectiveLevel(s.debug));
}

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
    // Memos go through MemoLines, so a trailing line break does not turn into an empty item in the
    // file.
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
        // Items are rebuilt, so data attached to the old ones and the selection are lost;
        // ApplyElement restores the selection afterwards.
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
        // Buttons are renamed but not created or removed: with three buttons and two lines the
        // third keeps its text, and surplus lines are ignored.
        for (size_t i = 0; i < buttons.size() && i < static_cast<size_t>(lines.size()); ++i)
            buttons[i]->setText(lines[static_cast<qsizetype>(i)]);
        break;
    }
    case Kind::None: break;
    }
}

// Memos have lines but no selected one, so ApplyElement skips saving and restoring an index for
// them.
bool TComponentStrings::HasItemIndex() const {
    return kind_ == Kind::ComboBox || kind_ == Kind::ListWidget || kind_ == Kind::RadioGroup;
}

int TComponentStrings::ItemIndex() const {
    switch (kind_) {
    case Kind::ComboBox: return static_cast<QComboBox*>(component_)->currentIndex();
    case Kind::ListWidget: return static_cast<QListWidget*>(component_)->currentRow();
    case Kind::RadioGroup: {
        // The index is the place among the group's buttons, or -1 when none is checked.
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
        // An index beyond the new list clears the selection: with 4 remembered and three items
        // left, it becomes -1.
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
        // An index outside the group leaves the checked button as it is.
        if (index >= 0 && static_cast<size_t>(index) < buttons.size()) buttons[static_cast<size_t>(index)]->setChecked(true);
        break;
    }
    default: break;
    }
}

TComponentStrings GetStrinList(QObject* component) {
    using K = TComponentStrings::Kind;
    // The kind chosen here is what makes the static casts in TComponentStrings valid. The result
    // keeps a plain pointer, so it must not outlive the component.
    if (!component) return {};
    if (qobject_cast<QComboBox*>(component)) return {K::ComboBox, component};
    if (qobject_cast<QListWidget*>(component)) return {K::ListWidget, component};
    if (qobject_cast<QPlainTextEdit*>(component)) return {K::PlainTextEdit, component};
    // A text browser shows documents, not lines of a form.
    if (qobject_cast<QTextEdit*>(component) && !qobject_cast<QTextBrowser*>(component)) return {K::TextEdit, component};
    // A group box counts as a list only when radio buttons are its direct children; others have
    // just a title.
    if (qobject_cast<QGroupBox*>(component) && !RadioButtons(component).empty()) return {K::RadioGroup, component};
    return {};
}

QWidget* FindControl(QWidget* control, const QString& name) {
    if (!control) return nullptr;
    // Searches one level with exact letter case and takes the first match; ApplyElement reaches
    // deeper levels by its own recursion.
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

// ---------------------------------------------------------------------------------------------

void GenerateStringList(QObject* component, xmlNodePtr node) {
    QStringList lines;
    // A component with a string list gets `items` even when it is empty, and loading that empties
    // the list again. For column captions an empty list writes nothing.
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
    // The objectName becomes an element name, so one such as "my button" or "1st" is left out
    // together with everything below it; written as it stands it would make the file unreadable.
    if (xmlValidateName(X(name.constData()), 0) != 0) return;
    xmlNodePtr el = xmlNewChild(parent, nullptr, X(name.constData()), nullptr);
    if (!el) return;
    try {
        GenerateStringList(component, el);
        if (const char* cap = CaptionProperty(component)) {
            QString caption = GetText(component, cap);
            // Empty captions and hints are not written, so loading the file leaves those
            // properties untouched.
            if (!caption.isEmpty()) xmlNewProp(el, X("caption"), X(XmlValue(caption).constData()));
        }
        if (component->isWidgetType()) {
            QString hint = static_cast<QWidget*>(component)->toolTip();
            if (!hint.isEmpty()) xmlNewProp(el, X("hint"), X(XmlValue(hint).constData()));
        }
        GenerateSpecialComponent(component, el);
        // Objects that are not widgets come first, then the child controls, each with its own
        // subtree.
        for (QObject* o : OwnedComponents(component)) GenerateComponent(o, el);
        if (component->isWidgetType())
            for (QWidget* w : ChildControls(static_cast<QWidget*>(component))) GenerateComponent(w, el);
    } catch (...) {
        // The element keeps what was written before the failure.
    }
}

bool GenerateLngFile(const QString& fileName) {
    QString name = fileName.isEmpty() ? QStringLiteral("default.lng.xml") : fileName;
    // Has to be read before backslashes are replaced, since "\out.xml" then looks like an absolute
    // path. It ends beside the executable, while "/tmp/out.xml" is kept.
    const bool besideExe = name.startsWith('\\');
    name.replace('\\', '/');
    // A relative name, or one with a leading backslash, is a file beside the executable.
    if (besideExe || !QDir::isAbsolutePath(name)) {
        name = QDir::cleanPath(plat::ExeSideDir(ExeDir()) + '/' + name);
        // Folders are created just for this case; for an absolute name the folder must already
        // exist.
        plat::ForceDirectories(QFileInfo(name).absolutePath());  // the local folder may be new
    }
    name = QDir::cleanPath(name);

    // An existing file is read back so that its root attributes and `const` texts are kept. If it
    // cannot be read, a new document takes its place.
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
    // Texts are taken from the widgets as they stand now, including what a loaded language file
    // has already put there.
    for (QWidget* form : ApplicationForms()) GenerateComponent(form, forms);

    // The indentation settings are libxml2's own and not part of this document, so they are put
    // back after saving to leave other output unchanged.
    const char* oldIndent = xmlTreeIndentString;
    int oldIndentOutput = xmlIndentTreeOutput;
    xmlTreeIndentString = "\t";
    xmlIndentTreeOutput = 1;
    QByteArray path = QFile::encodeName(name);
    // libxml2 writes the encoding into the XML declaration, so ReadLngDoc finds it there.
    // Characters outside windows-1250 become numeric references. The result is the number of bytes
    // written, or -1 on failure.
    int rc = xmlSaveFormatFileEnc(path.constData(), doc, "windows-1250", 1);
    xmlTreeIndentString = oldIndent;
    xmlIndentTreeOutput = oldIndentOutput;
    xmlFreeDoc(doc);
    return rc >= 0;
}
