/*
 * Runs the shared life of an entity dialog and makes its named controls. The constructor lays out
 * an empty body above the button row; a derived dialog fills that body and can then call
 * Translate. An Ok click passes through Refusal(), and only empty lines let accept() end exec().
 * The control factories share one template that sets parent and object name.
 */
#include "configuration/app/ufSetDlg.h"

#include "common/uLanguage.h"
#include "configuration/uSetDlg.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

void ShowRefusal(const QString& lines) {
    plat::PromptRequest r;
    r.caption = QApplication::applicationName();
    r.text = RefusalBoxText(lines);
    r.icon = plat::PromptIcon::Error;
    plat::prompt().ask(r);
}

TSetDialog::TSetDialog(QWidget* parent, const char* formName, const QString& caption) : QDialog(parent) {
    setObjectName(formName);
    setWindowTitle(caption);
    setModal(true);
    auto* top = new QVBoxLayout(this);
    // The body is created without a parent and is owned by the dialog from addLayout on. Its
    // stretch of 1 gives it the spare height, so the button row stays at the bottom.
    body_ = new QVBoxLayout;
    top->addLayout(body_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ok_ = NamedButton(this, "btnOk", "Ok");
    storno_ = NamedButton(this, "btnStorno", "Storno");
    ok_->setDefault(true);
    ok_->setMinimumWidth(90);
    storno_->setMinimumWidth(90);
    row->addWidget(ok_);
    row->addWidget(storno_);
    top->addLayout(row);
    connect(ok_, &QPushButton::clicked, this, &TSetDialog::okClicked);
    // Storno goes straight to reject, so no check runs and exec() does not return Accepted.
    connect(storno_, &QPushButton::clicked, this, &QDialog::reject);
}

// Call it after the last control has been created, as it works on the form as it stands then.
// Without a loaded Language the built-in captions stay.
void TSetDialog::Translate() {
    if (Language) Language->RewriteForm(this);
}

void TSetDialog::okClicked() {
    const QString lines = Refusal();
    if (lines.isEmpty()) {
        accept();
        return;
    }
    ShowRefusal(lines);
    if (QWidget* w = RefusalFocus()) w->setFocus();
}

// ---- Named controls ----

namespace {
// The parent goes last because the Qt constructors used here take it there: QCheckBox(caption,
// parent), or QLineEdit(parent) without further arguments.
template <typename T, typename... A>
T* named(QWidget* parent, const char* name, A&&... args) {
    auto* w = new T(std::forward<A>(args)..., parent);
    w->setObjectName(name);
    return w;
}
}  // namespace

QLineEdit* NamedEdit(QWidget* parent, const char* name, int maxWidth) {
    auto* w = named<QLineEdit>(parent, name);
    if (maxWidth > 0) w->setMaximumWidth(maxWidth);
    return w;
}

QCheckBox* NamedCheck(QWidget* parent, const char* name, const QString& caption) {
    return named<QCheckBox>(parent, name, caption);
}

QRadioButton* NamedRadio(QWidget* parent, const char* name, const QString& caption) {
    return named<QRadioButton>(parent, name, caption);
}

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) { return named<QLabel>(parent, name, text); }

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption) {
    return named<QPushButton>(parent, name, caption);
}

// Adding items to an empty box makes the first one current, so a caller who wants no choice has to
// reset the index, as TBindings::ComboText does with -1.
QComboBox* NamedCombo(QWidget* parent, const char* name, const QStringList& items, bool editable) {
    auto* w = named<QComboBox>(parent, name);
    w->setEditable(editable);
    w->addItems(items);
    return w;
}

QGroupBox* NamedGroup(QWidget* parent, const char* name, const QString& caption) {
    return named<QGroupBox>(parent, name, caption);
}

QLabel* WarningLabel(QWidget* parent, const char* name, const QString& text) {
    QLabel* w = NamedLabel(parent, name, text);
    w->setStyleSheet("color: #c00000; font-weight: bold;");
    w->setWordWrap(true);
    return w;
}

QHBoxLayout* WidgetLine(std::initializer_list<QWidget*> widgets) {
    auto* l = new QHBoxLayout;
    for (QWidget* w : widgets) l->addWidget(w);
    l->addStretch(1);
    return l;
}

// The page is appended as the last tab.
QVBoxLayout* AddPage(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* page = new QWidget(tabs);
    page->setObjectName(name);
    tabs->addTab(page, caption);
    return new QVBoxLayout(page);
}
