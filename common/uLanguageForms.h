#pragma once
// The window half of the language unit: the translation of forms from the loaded language file,
// the string lists of components, and the generator that writes a language file from the
// running forms. Linked by the windowed programs only (library common_widgets).
#include "common/uLanguage.h"

#include <QObject>
#include <QStringList>

class QWidget;

// Installs the translation of the open forms at every load of a language file (main thread,
// once at start).
void LanguageFormsInstall();

// ---- String lists of components ----
// The lines of a combo box, list widget, memo (QPlainTextEdit/QTextEdit) or radio group
// (a QGroupBox whose QRadioButton children are its items, in order), read and replaced whole.
class TComponentStrings {
public:
    enum class Kind { None, ComboBox, ListWidget, PlainTextEdit, TextEdit, RadioGroup };
    TComponentStrings() = default;
    TComponentStrings(Kind kind, QObject* component) : kind_(kind), component_(component) {}
    explicit operator bool() const { return kind_ != Kind::None; }
    Kind kind() const { return kind_; }

    QStringList Strings() const;
    // A radio group keeps its buttons: their captions change in order, surplus lines are
    // dropped and surplus buttons keep their captions.
    void SetStrings(const QStringList& lines);
    // ItemIndex: current index of a combo box, current row of a list widget, checked button
    // of a radio group; memos have none.
    bool HasItemIndex() const;
    int ItemIndex() const;
    void SetItemIndex(int index);

private:
    Kind kind_ = Kind::None;
    QObject* component_ = nullptr;
};
TComponentStrings GetStrinList(QObject* component);

// The direct child widget of that name (exact); null when absent.
QWidget* FindControl(QWidget* control, const QString& name);
// The direct child of that name that is not a widget (an action, ...); null when absent.
QObject* FindComponent(QObject* component, const QString& name);

// Writes the forms of the application into a language file (empty name: "default.lng.xml";
// relative names and names with a leading '\' beside the executable, or in the local
// application-data folder when that folder is not writable). An existing file is kept and the
// forms are added to it again. True when the file was saved.
bool GenerateLngFile(const QString& fileName);
void GenerateComponent(QObject* component, xmlNodePtr parent);
void GenerateStringList(QObject* component, xmlNodePtr node);
