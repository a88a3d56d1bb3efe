/*
 * Shows a TUserAuth as a window of two tabs and passes the user's actions to it; the rules about
 * the password and the restriction are not decided here. The widgets are a picture of auth_:
 * fromState() redraws them from it, and ticksToState() brings the ticks of the list back into it.
 * Each of the six buttons goes through step(), which copies the ticks, acts and redraws in that
 * order. Open() prepares the state before the window appears.
 */
#include "reporting/app/ufUserAuth.h"

#include "common/uLanguage.h"
#include "reporting/app/ufNamed.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// An empty result leaves the colour to the widget's default, so the text can serve as a whole
// style or be appended to one; fromState() does both.
QString colourCss(TAuthColour c) {
    switch (c) {
        case TAuthColour::Red: return "color: red;";
        case TAuthColour::Teal: return "color: teal;";
        case TAuthColour::None: break;
    }
    return {};
}

QLabel* help(QWidget* parent, const char* name, const char* text) {
    auto* l = named<QLabel>(parent, name, u(text));
    // Without the wrap the long text would stand on a single line and widen the whole tab.
    l->setWordWrap(true);
    return l;
}

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent, which still owns it.
TfUserAuth::TfUserAuth(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fUserAuth");
    setWindowTitle(u("Monitor výroby - Uživatelské oprávnění"));
    resize(520, 440);
    auto* v = new QVBoxLayout(this);
    pgc_ = named<QTabWidget>(this, "pgc1");
    v->addWidget(pgc_);

    auto* ts1 = named<QWidget>(pgc_, "ts1");
    auto* g = new QGridLayout(ts1);
    g->addWidget(help(ts1, "lbl1", "Heslo chrání zapnutí a vypnutí omezení zobrazených pracovišť. "
                                   "Po kontrole hesla lze uložit nové heslo a omezení zapnout nebo vypnout."),
                 0, 0, 1, 2);
    edtRestrPass_ = named<QLineEdit>(ts1, "edtRestrPass");
    edtRestrPass_->setEchoMode(QLineEdit::Password);
    chkShow_ = named<QCheckBox>(ts1, "chkShow", u("Zobrazit heslo"));
    btnTryPass_ = named<QPushButton>(ts1, "btnTryPass", u("Zkontrolovat heslo"));
    btnSavePass_ = named<QPushButton>(ts1, "btnSavePass", u("Uložit nové heslo"));
    btnOnRestr_ = named<QPushButton>(ts1, "btnOnRestr", u("ZAPNOUT omezení"));
    btnOffRestr_ = named<QPushButton>(ts1, "btnOffRestr", u("VYPNOUT omezení"));
    lbl2_ = named<QLabel>(ts1, "lbl2");
    lbl3_ = named<QLabel>(ts1, "lbl3");
    lbl9_ = named<QLabel>(ts1, "lbl9");
    g->addWidget(edtRestrPass_, 1, 0);
    g->addWidget(chkShow_, 1, 1);
    g->addWidget(btnTryPass_, 2, 0);
    g->addWidget(lbl9_, 2, 1);
    g->addWidget(btnSavePass_, 3, 0);
    g->addWidget(lbl2_, 3, 1);
    g->addWidget(btnOnRestr_, 4, 0);
    g->addWidget(btnOffRestr_, 5, 0);
    g->addWidget(lbl3_, 4, 1, 2, 1);
    g->addWidget(help(ts1, "lbl4", "Zapnuté omezení skryje v tomto programu všechna pracoviště, která nejsou "
                                   "vybrána na druhé straně. Sběr dat běží dál pro všechna pracoviště."),
                 6, 0, 1, 2);
    g->setRowStretch(7, 1);
    pgc_->addTab(ts1, u("Heslo + ZAP/VYP omezení"));

    auto* ts2 = named<QWidget>(pgc_, "ts2");
    auto* v2 = new QVBoxLayout(ts2);
    chli_ = named<QListWidget>(ts2, "chliUserSelWorkPlace");
    v2->addWidget(chli_);
    auto* row = new QHBoxLayout;
    auto* all = named<QPushButton>(ts2, "btnSelAll", u("Vybrat všechny"));
    auto* nil = named<QPushButton>(ts2, "btnSelNil", u("Zrušit výběr všem"));
    row->addWidget(all);
    row->addWidget(nil);
    row->addStretch(1);
    v2->addLayout(row);
    pgc_->addTab(ts2, u("Výběr sledovaných pracovišť"));

    // textEdited is raised by the user's editing but not by setText(), so the redraw in
    // fromState() cannot call this handler again.
    connect(edtRestrPass_, &QLineEdit::textEdited, this, [this](const QString& t) {
        auth_.EditChange(t);
        fromState();
    });
    // Changes only how the characters are displayed; auth_ is not involved.
    connect(chkShow_, &QCheckBox::toggled, this,
            [this](bool on) { edtRestrPass_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    // These lambdas capture nothing, which is what lets them pass as the plain function pointer
    // that step() takes.
    connect(btnTryPass_, &QPushButton::clicked, this, [this] { step([](TUserAuth& a) { a.TryPass(); }); });
    connect(btnSavePass_, &QPushButton::clicked, this, [this] { step([](TUserAuth& a) { a.SavePass(); }); });
    connect(btnOnRestr_, &QPushButton::clicked, this, [this] { step([](TUserAuth& a) { a.OnRestr(); }); });
    connect(btnOffRestr_, &QPushButton::clicked, this, [this] { step([](TUserAuth& a) { a.OffRestr(); }); });
    connect(all, &QPushButton::clicked, this, [this] { step([](TUserAuth& a) { a.SelectAll(true); }); });
    connect(nil, &QPushButton::clicked, this, [this] { step([](TUserAuth& a) { a.SelectAll(false); }); });
    // Comes last, when the widgets of the form exist and have their captions.
    Language->RewriteForm(this);
}

void TfUserAuth::Open() {
    // A window already shown is not prepared again, so a half-typed password stays in place.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    pgc_->setCurrentIndex(0);
    auth_.Prepare(TUserAuth::ConfigWorkplaces(), TUserAuth::DayWorkplaces());
    chkShow_->setChecked(false);
    // toggled fires only if the box was ticked before, so the mode is also set directly and a
    // fresh opening masks the password.
    edtRestrPass_->setEchoMode(QLineEdit::Password);
    fromState();
    show();
}

// The ticks are copied first because fromState() rebuilds the list from auth_.Items; without the
// copy, a button press would discard what the user had ticked by hand.
void TfUserAuth::step(void (*fn)(TUserAuth&)) {
    ticksToState();
    fn(auth_);
    fromState();
}

// Row i of the list stands for Items[i], because fromState() adds the rows in that order; the list
// must therefore not be sorted. The loop stops at the shorter of the two, so an empty list changes
// nothing.
void TfUserAuth::ticksToState() {
    for (int i = 0; i < chli_->count() && i < static_cast<int>(auth_.Items.size()); ++i)
        auth_.Items[size_t(i)].Checked = chli_->item(i)->checkState() == Qt::Checked;
}

void TfUserAuth::fromState() {
    // setText() moves the cursor to the end, so it is skipped while the texts agree; otherwise
    // typing in the middle of the password would throw the cursor to the end after each character.
    if (edtRestrPass_->text() != auth_.Edit) edtRestrPass_->setText(auth_.Edit);
    lbl2_->setText(auth_.Lbl2);
    lbl3_->setText(auth_.Lbl3);
    lbl3_->setStyleSheet(colourCss(auth_.Lbl3Colour));
    lbl9_->setText(auth_.Lbl9);
    // The background is yellow in each case: Red gives "background: yellow; color: red;" and None
    // the background alone.
    lbl9_->setStyleSheet("background: yellow; " + colourCss(auth_.Lbl9Colour));
    lbl9_->setVisible(auth_.Lbl9Visible);
    btnTryPass_->setEnabled(auth_.TryPassEnabled);
    btnSavePass_->setEnabled(auth_.SavePassEnabled);
    btnOnRestr_->setEnabled(auth_.OnEnabled);
    btnOffRestr_->setEnabled(auth_.OffEnabled);
    // clear() deletes the old items; the new ones, made with the list as parent, append themselves
    // and belong to it.
    chli_->clear();
    for (const TUserAuth::TItem& i : auth_.Items) {
        auto* it = new QListWidgetItem(i.Name, chli_);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(i.Checked ? Qt::Checked : Qt::Unchecked);
    }
}
