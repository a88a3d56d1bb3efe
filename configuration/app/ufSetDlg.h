#pragma once
// Shared ground of Kordel's entity dialogs: the modal dialog with its "Ok" and "Storno" buttons
// (a refused "Ok" shows the error box and keeps the dialog open), small builders of named
// controls, and the bindings that copy a dialog's value struct (its logic lives in the
// configuration library) into the controls and back.
//
// A dialog is used like this: fill the value struct from the record (logic), SetValues, exec();
// on Accepted read Values() and copy them into the record (logic). The record itself is never
// touched while the dialog is open.
#include "configuration/uSetLists.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>

#include <functional>
#include <initializer_list>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QHBoxLayout;
class QVBoxLayout;

// The error box of a refused "Ok": the program's title as caption, "Pozor!", two line breaks
// and the lines of the dialog's checks.
void ShowRefusal(const QString& lines);

class TSetDialog : public QDialog {
    Q_OBJECT
public:
    // formName is the dialog's name in the language file ("fUnitSettings").
    TSetDialog(QWidget* parent, const char* formName, const QString& caption);

    QPushButton* OkButton() const { return ok_; }
    QPushButton* StornoButton() const { return storno_; }

protected:
    // The place of the dialog's pages above the button row.
    QVBoxLayout* Body() const { return body_; }
    // The lines that refuse "Ok" (each ended by a line break); empty closes the dialog.
    virtual QString Refusal() = 0;
    // The control that gets the focus after a refusal.
    virtual QWidget* RefusalFocus() { return nullptr; }
    // Applies the language file to the finished form.
    void Translate();

private:
    void okClicked();
    QVBoxLayout* body_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* storno_ = nullptr;
};

// Shows an entity dialog modally (filled by the caller). On "Ok" toNode(values, node) fills a
// new node that is appended to the list (row -1) or the node at row, and the list's area is
// marked; the counts under the list are shown again either way. True on "Ok".
template <typename Rec, typename Dlg, typename ToNode>
bool RunEntityDialog(Dlg& dlg, TSetModel& m, TSetListModel& list, int row, ToNode toNode) {
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok && row < 0) {
        TSetNode<Rec> node;
        toNode(dlg.Values(), node);
        list.AppendNode(std::move(node));
    } else if (ok) {
        toNode(dlg.Values(), NodesOf<Rec>(m.D).at(static_cast<size_t>(row)));
        list.NodeChanged(row);
    }
    list.RefreshCounts();
    return ok;
}

// ---- Named controls (the objectName is the control's name of the design) ----
QLineEdit* NamedEdit(QWidget* parent, const char* name, int maxWidth = 0);
QCheckBox* NamedCheck(QWidget* parent, const char* name, const QString& caption);
QRadioButton* NamedRadio(QWidget* parent, const char* name, const QString& caption);
QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text = QString());
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption);
QComboBox* NamedCombo(QWidget* parent, const char* name, const QStringList& items, bool editable);
QGroupBox* NamedGroup(QWidget* parent, const char* name, const QString& caption);
// A red warning label.
QLabel* WarningLabel(QWidget* parent, const char* name, const QString& text);
// A row of widgets, left-aligned.
QHBoxLayout* WidgetLine(std::initializer_list<QWidget*> widgets);
// A page of a tab widget with a vertical layout; its layout.
QVBoxLayout* AddPage(class QTabWidget* tabs, const char* name, const QString& caption);

// ---- Bindings of a dialog's value struct to its controls ----
template <typename S>
class TBindings {
public:
    template <typename Get>
    void Text(QLineEdit* w, Get get) {
        items_.push_back({[w, get](S& s) { w->setText(get(s)); },
                          [w, get](S& s) { get(s) = w->text(); }});
    }
    template <typename Get>
    void Tick(QAbstractButton* w, Get get) {
        items_.push_back({[w, get](S& s) { w->setChecked(get(s)); },
                          [w, get](S& s) { get(s) = w->isChecked(); }});
    }
    // Two radio buttons for a Boolean field: `on` ticked when it holds, `off` otherwise.
    template <typename Get>
    void Pair(QAbstractButton* off, QAbstractButton* on, Get get) {
        items_.push_back({[off, on, get](S& s) {
                              on->setChecked(get(s));
                              off->setChecked(!get(s));
                          },
                          [on, get](S& s) { get(s) = on->isChecked(); }});
    }
    // An editable box's text with its items.
    template <typename Get, typename Items>
    void ComboText(QComboBox* w, Get get, Items items) {
        items_.push_back({[w, get, items](S& s) {
                              w->clear();
                              w->addItems(items(s));
                              w->setCurrentIndex(-1);
                              w->setEditText(get(s));
                          },
                          [w, get](S& s) { get(s) = w->currentText(); }});
    }
    template <typename Get>
    void ComboIndex(QComboBox* w, Get get) {
        items_.push_back({[w, get](S& s) { w->setCurrentIndex(get(s)); },
                          [w, get](S& s) { get(s) = w->currentIndex(); }});
    }
    // Radio buttons that stand for the values first, first + 1, ... of one field.
    template <typename Get>
    void Choice(std::vector<QAbstractButton*> buttons, Get get, int first = 0) {
        items_.push_back({[buttons, get, first](S& s) {
                              const int v = get(s);
                              for (size_t i = 0; i < buttons.size(); ++i)
                                  buttons[i]->setChecked(static_cast<int>(i) + first == v);
                          },
                          [buttons, get, first](S& s) {
                              for (size_t i = 0; i < buttons.size(); ++i)
                                  if (buttons[i]->isChecked()) get(s) = static_cast<int>(i) + first;
                          }});
    }
    template <typename Get>
    void Items(QListWidget* w, Get get) {
        items_.push_back({[w, get](S& s) {
                              w->clear();
                              w->addItems(get(s));
                          },
                          [w, get](S& s) {
                              QStringList l;
                              for (int i = 0; i < w->count(); ++i) l << w->item(i)->text();
                              get(s) = l;
                          }});
    }
    // The controls show the values (taken by value: the getters give references).
    void Load(S s) const {
        for (const auto& i : items_) i.load(s);
    }
    void Store(S& s) const {
        for (const auto& i : items_) i.store(s);
    }

private:
    struct TItem {
        std::function<void(S&)> load;
        std::function<void(S&)> store;
    };
    std::vector<TItem> items_;
};
