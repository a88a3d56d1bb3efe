#pragma once
// Language files: texts by key with a built-in default, and the list of the language files of
// the program. The translation of forms and the generator that writes a language file from the
// running forms are uLanguageForms, which only windowed programs link; the members of TLanguage
// and TLanguageItem marked "windows" are defined there.
//
// A language file is XML in windows-1250:
//   <language name="English" id="1033" default="false" flag="gb" debug="0">
//     <const><Vse text="All"/>...</const>
//     <forms><fMainCore caption="..."><btnStart caption="..." hint="..."/>...</fMainCore></forms>
//   </language>
// Forms are QWidgets whose objectName is the component name; a component's children are its
// QObject children that carry an objectName. Only display texts are ever set from a file:
// `caption` (text / title / windowTitle) and `hint` (toolTip), the string lists of combo boxes,
// list widgets, memos and radio groups, and the column captions of tree and table widgets.
#include "platform/AnsiCodec.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <vector>

#include <libxml/tree.h>

class QObject;
class QPixmap;
class QWidget;

// A language file that LoadLngFile cannot find (or that lies outside the program's folders).
class ELanguageError : public std::runtime_error {
public:
    explicit ELanguageError(const QString& message);
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// One language file found by a search of the language folder.
class TLanguageItem {
public:
    // Opens the file by its full name; an unreadable file gives an item without document.
    explicit TLanguageItem(const QString& fileName);
    ~TLanguageItem();
    TLanguageItem(const TLanguageItem&) = delete;
    TLanguageItem& operator=(const TLanguageItem&) = delete;

    // Root attribute `name`; "?" when missing.
    QString LngName() const;
    // The document's file name; empty when the file could not be read.
    QString LngFileName() const;
    // Windows: the resource ":/FLAG_" + root attribute `flag` in capitals ("?" when missing);
    // null when there is no such resource, and then the next call tries again.
    const QPixmap* LngFlagBitmap();

private:
    xmlDocPtr XML = nullptr;
    std::shared_ptr<QPixmap> fLngFlagBitmap;  // made and released by the window half
};

// FLanguages: the bare file name with its opened item.
struct TLanguageListEntry {
    QString FileName;
    std::unique_ptr<TLanguageItem> Item;
};
using TLanguageList = std::vector<TLanguageListEntry>;

class TLanguage {
public:
    TLanguage();
    virtual ~TLanguage();
    TLanguage(const TLanguage&) = delete;
    TLanguage& operator=(const TLanguage&) = delete;

    // The text of a key of the file's `const` element; the default without a document, key or
    // attribute. Debug levels 1..5 mark the result for translators. Safe from any thread.
    virtual AnsiString text(const AnsiString& key, const AnsiString& def) const;
    QString WiText(const QString& key, const QString& def) const;

    // Loads a language file and translates the forms that exist now (through the installed
    // ILanguageForms; a console program has none). A relative name, and a name beginning with
    // '\' or '/', is a file beside the executable (in the local folder first when the
    // executable's folder cannot be written, where the generator puts it); a full name is
    // accepted when it lies in those folders or in ../Lang/ beside the executable. Throws
    // ELanguageError "Soubor s překladem:"<name>" nenalezen!" when there is no such file.
    // A file that cannot be parsed leaves no document loaded.
    void LoadLngFile(const QString& fileName);

    // Windows: translates a form by the element of `forms` named like it, ignoring letter case.
    // Called when a form is created and when it is translated again.
    void RewriteForm(QWidget* form);
    void RewriteForm(QWidget* form, const QString& formName);
    // The same with an exact comparison of names; TranslateForm swallows every error.
    void TranslateForm(QWidget* form);
    void TranslateFrame(QWidget* frame);

    // Finds the language by name (empty: by the system's language identifier), else the
    // default file, in Path + Mask and loads it; throws like LoadLngFile when none is found.
    void LoadLanguage(const QString& languageName);
    // Loads the language named by the node's attribute language/Language/LANGUAGE; with deep,
    // a node without one hands each child node on (not deep) and then loads the system's.
    void LoadLanguage(xmlNodePtr node, bool deep);

    // Refills Languages() from the files of the mask (relative to the executable's folder).
    void RefreshLanguages(const QString& mask);
    // Empties the list and adds the `name` of every language file of Path + Mask.
    void SetStringList(QStringList& list) const;
    // The full name of the first file of Path + Mask whose root `name` equals the name, whose
    // `id` is the identifier, or whose `default` means true; empty when none.
    QString GetFileNameFromLanguageName(const QString& name) const;
    QString GetFileNameFromLanguageID(int languageId) const;
    QString GetDefaultFileName() const;

    // The loaded document's file name; empty without a document.
    QString FileName() const;
    const TLanguageList& Languages() const { return FLanguages; }

    // Debug level 0..5 of the loaded file (other values act as 0). Written by LoadLngFile under
    // the document's lock; set it by hand only before worker threads read texts.
    int Debug = 0;
    // Folder searched for language files; relative to the executable's folder, so the default
    // "./" is the executable's folder itself (never the working folder).
    QString Path;
    // Masks of language files separated by ';', each may carry its own folder.
    QString Mask;

private:
    struct Snapshot {
        std::shared_ptr<xmlDoc> doc;
        int debug = 0;
    };
    Snapshot snapshot() const;
    QString SearchMask() const;
    // Calls `visit` with each readable language file of Path + Mask until it returns true.
    void ForEachLngFile(const std::function<bool(const QString& file, xmlNodePtr root)>& visit) const;

    // Readers take it shared to copy the document pointer; a load swaps the document under
    // it exclusively. A document in use by a reader stays alive through its shared pointer.
    mutable std::shared_mutex mtx_;
    std::shared_ptr<xmlDoc> XML;
    TLanguageList FLanguages;
};

// What a loaded language does to the windows that exist: nothing in a console program. Windowed
// programs install the translation of their forms (LanguageFormsInstall, uLanguageForms) once
// at start. Called on the main thread.
class ILanguageForms {
public:
    virtual ~ILanguageForms() = default;
    virtual void TranslateOpenForms(const std::shared_ptr<xmlDoc>& doc, int debugLevel) {
        (void)doc, (void)debugLevel;
    }
};
// nullptr: none. The caller keeps the object alive while it is installed.
void SetLanguageForms(ILanguageForms* forms);

// The process-wide language object; exists before main runs, with no file loaded.
extern TLanguage* Language;

// Language->text(key, built-in Czech text written in UTF-8).
AnsiString LngAn(const char* key, const char* utf8Default);
// Language->WiText(key, built-in Czech text written in UTF-8).
QString LngWi(const char* key, const char* utf8Default);

// ---- Components with language data of their own ----
using TLanguageSpecialComponentsMethod = std::function<void(QObject* component, xmlNodePtr node)>;
struct TLanguageSpecialComponentListItem {
    TLanguageSpecialComponentsMethod Generate;   // writes the component's data into its element
    TLanguageSpecialComponentsMethod Translate;  // applies its element
};
// Maps a class name (QMetaObject::className) to its methods. Registered at start-up.
class TLanguageSpecialComponents {
public:
    void Register(const QString& className, TLanguageSpecialComponentListItem item);
    void Unregister(const QString& className);
    // The methods registered for the component's class; false when none.
    bool Find(const QObject* component, TLanguageSpecialComponentListItem& item) const;

private:
    mutable std::mutex m_;
    std::map<QString, TLanguageSpecialComponentListItem> items_;
};
extern TLanguageSpecialComponents* SpecialComponents;

bool GetMethodsFromSpecialComponentList(const QObject* component, TLanguageSpecialComponentListItem& item);
void LoadSpecialComponent(QObject* component, xmlNodePtr node);
void GenerateSpecialComponent(QObject* component, xmlNodePtr node);

// Empties the list and adds the bare names of the files matching the mask (';'-separated
// patterns; a relative folder is taken relative to the executable's folder). The count, or -1
// when a folder cannot be read.
int GetListOfLngFiles(QStringList& list, const QString& mask);
// An empty folder becomes "."; backslashes become '/'; a trailing '/' is added when missing.
void KontrolaPath(QString& folder);
