/*
 * Lays out the e-mail fields in a grid and converts between the widgets and a TMailFields value.
 * SetFields fills the widgets silently, while edits by the user emit changed(), and the flag
 * loading_ separates the two cases. Fields() reads the widgets afresh at each call, so the test
 * send and the preset work with what is on screen, saved or not.
 */
#include "configuration/app/ufMailFields.h"

#include "configuration/app/ufSetDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString u8(const char* text) { return QString::fromUtf8(text); }
}  // namespace

TfMailFields::TfMailFields(QWidget* parent, const QString& appIni) : QWidget(parent), appIni_(appIni) {
    setObjectName("frmMail");
    host_ = NamedEdit(this, "edtHost");
    port_ = NamedEdit(this, "edtPort", 80);
    user_ = NamedEdit(this, "edtUser");
    pass_ = NamedEdit(this, "edtPass");
    pass_->setEchoMode(QLineEdit::Password);
    show_ = NamedCheck(this, "chkShowPass", u8("zobrazit"));
    ssl_ = NamedCheck(this, "chkSslOn", u8("Vyžaduje zabezpečení SSL/TSL"));
    auth_ = NamedCheck(this, "chkAuthOn", u8("Vyžaduje ověření (Autentizaci)"));
    from_ = NamedEdit(this, "edtFrom");
    to_ = NamedEdit(this, "edtTo");
    subj_ = NamedEdit(this, "edtSubj");
    body_ = NamedEdit(this, "edtBody");
    QPushButton* test = NamedButton(this, "btnEmlTest", u8("Testovací odeslání"));
    QPushButton* preset = NamedButton(this, "btnEmlPreset", u8("nastavit"));
    preset->setVisible(false);  // only for the maker's test account
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("mmoEml");
    memo_->setReadOnly(true);

    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    int r = 0;
    // Puts caption, field and an optional extra widget into columns 0 to 2 and advances r. The
    // eight calls below use rows 0 to 7, so the two check boxes land in rows 8 and 9, the buttons
    // in 10, the result caption in 11 and the memo in 12.
    auto row = [&](const char* caption, QWidget* w, QWidget* extra = nullptr) {
        g->addWidget(new QLabel(u8(caption), this), r, 0);
        g->addWidget(w, r, 1);
        if (extra) g->addWidget(extra, r, 2);
        ++r;
    };
    row("Od koho (From) :", from_);
    row("Komu (To) :", to_);
    row("Předmět (Subject) :", subj_);
    row("Text (Body) :", body_);
    row("Server odchozí pošty (SMTP)", host_);
    row("TCP port :", port_);
    row("Uživatelské jméno e-mailu :", user_);
    row("Heslo pro ověření :", pass_, show_);
    g->addWidget(ssl_, r++, 1);
    g->addWidget(auth_, r++, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(test);
    buttons->addWidget(preset);
    buttons->addStretch(1);
    g->addLayout(buttons, r++, 1);
    g->addWidget(new QLabel(u8("Výsledek testu odeslání e-mailu"), this), r++, 0, 1, 3);
    g->addWidget(memo_, r, 0, 1, 3);
    // r was not advanced after the memo, so it still names the memo's row, which thereby takes the
    // spare height. A row added after the memo has to keep this in step.
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);

    // textChanged also fires for setText, unlike textEdited, hence the loading_ test in the
    // handler.
    for (QLineEdit* e : {host_, port_, user_, pass_, from_, to_, subj_, body_})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!loading_) emit changed();
        });
    for (QCheckBox* c : {ssl_, auth_})
        connect(c, &QCheckBox::toggled, this, [this] {
            if (!loading_) emit changed();
        });
    // show_ is left out of the changed() connections: it alters how the password is displayed, not
    // a value that Fields() returns.
    connect(show_, &QCheckBox::toggled, this,
            [this](bool on) { pass_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    connect(test, &QPushButton::clicked, this, &TfMailFields::TestSend);
    connect(preset, &QPushButton::clicked, this, [this] {
        // f starts with the present contents, so whatever the preset leaves untouched keeps its
        // value. If no preset is loaded, the widgets stay as they are.
        TMailFields f = Fields();
        if (!LoadTestMailPreset(appIni_, f)) return;
        SetFields(f);
        // SetFields has suppressed the signals of the single widgets, so the change is announced
        // here, once for the whole set.
        emit changed();
    });
}

// Without loading_, filling the ten fields could emit changed() up to ten times, and the owner
// would take a mere load for an edit.
void TfMailFields::SetFields(const TMailFields& f) {
    loading_ = true;
    host_->setText(f.Host);
    port_->setText(f.Port);
    user_->setText(f.User);
    pass_->setText(f.Pass);
    ssl_->setChecked(f.Ssl);
    auth_->setChecked(f.Auth);
    from_->setText(f.From);
    to_->setText(f.To);
    subj_->setText(f.Subj);
    body_->setText(f.Body);
    loading_ = false;
}

// Values are returned exactly as typed: the port stays text and nothing is trimmed or checked
// here.
TMailFields TfMailFields::Fields() const {
    TMailFields f;
    f.Host = host_->text();
    f.Port = port_->text();
    f.User = user_->text();
    f.Pass = pass_->text();
    f.Ssl = ssl_->isChecked();
    f.Auth = auth_->isChecked();
    f.From = from_->text();
    f.To = to_->text();
    f.Subj = subj_->text();
    f.Body = body_->text();
    return f;
}

void TfMailFields::TestSend() {
    // Lines are appended, so the results of earlier tests stay readable above the new one.
    for (const QString& l : SendTestMail(Fields())) memo_->appendPlainText(l);
}
