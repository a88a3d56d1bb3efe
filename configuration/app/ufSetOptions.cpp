/*
 * Builds the option pages and carries input between their controls and the settings model. Plain
 * options are made by bound() from their table entry and write to the model on each click or text
 * change. The number boxes with arrows take another path: arrows, keys and loss of focus all end
 * in applyChange, which stores the position, refreshes the shift texts and queues syncUpDowns for
 * the other boxes. The constructor sets no values, so Load has to run before the pages show the
 * model. While Load runs, loading_ keeps the handlers from writing back.
 */
#include "configuration/app/ufSetOptions.h"

#include "configuration/app/ufSetDlg.h"
#include "configuration/uSetCsv.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

QLabel* plain(QWidget* parent, const char* text) { return new QLabel(u8(text), parent); }

QHBoxLayout* line(std::initializer_list<QWidget*> widgets) {
    auto* l = new QHBoxLayout;
    for (QWidget* w : widgets) l->addWidget(w);
    l->addStretch(1);
    return l;
}

// A page of a tab widget with a vertical layout; the page.
QWidget* page(QTabWidget* tabs, const char* name, const char* caption, QVBoxLayout*& layout) {
    // AddPage appends, so the new page is the tab at count() - 1; the layout comes back through
    // the reference parameter.
    layout = AddPage(tabs, name, u8(caption));
    return tabs->widget(tabs->count() - 1);
}

}  // namespace

// ---- TUpDown ----

TUpDown::TUpDown(QWidget* parent, const char* name, int min, int max)
    : QWidget(parent), min_(min), max_(max), position_(min) {
    setObjectName(name);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFixedSize(18, 12);
        v->addWidget(b);
    }
    // The step is clamped before the signal goes out, so a listener gets a position within the
    // range. At the upper limit the signal is still sent, with the position unchanged.
    connect(up_, &QToolButton::released, this, [this] {
        SetPosition(position_ + 1);
        emit released(position_);
    });
    connect(down_, &QToolButton::released, this, [this] {
        SetPosition(position_ - 1);
        emit released(position_);
    });
}

// Only stores the value and emits nothing, so Load and syncUpDowns can move the position without
// it counting as user input. With a range of 0 to 10, a request for 11 gives 10. The minimum must
// not exceed the maximum, which std::clamp requires.
void TUpDown::SetPosition(int p) { position_ = std::clamp(p, min_, max_); }

// ---- TOptionPages ----

TOptionPages::TOptionPages(TSetModel& m, QTabWidget* pgcCePr, QTabWidget* pgcAct) : QObject(pgcCePr), m_(m) {
    // Each page() call points v at the layout of the new page, so a section has to add its groups
    // and its closing stretch before the next page is made. The object is a child of pgcCePr and
    // is destroyed with it, although one of its pages sits in pgcAct.
    QVBoxLayout* v = nullptr;

    // "Ukončení aktivit"
    QWidget* end = page(pgcCePr, "tsActEnd", "Ukončení aktivit", v);
    QGroupBox* any = NamedGroup(end, "gbActEndAny", u8("Nastavení ukončování nezávislého na typu aktivity"));
    radioPair(any, "rbMultiAct", "rbOneAct");
    v->addWidget(any);
    QGroupBox* byType = NamedGroup(
        end, "gbActEndType", u8("Nastavení ukončování v závislosti na tom, jestli je předchozí aktivita stejného typu."));
    auto* typeL = new QGridLayout(byType);
    // A row holds the label and then the object names of its two radio buttons. The index k serves
    // as table column and grid column alike: row 1 puts "Obsluha" in column 0, rbTypSrv0 in column
    // 1 and rbTypSrv1 in column 2.
    const char* types[][3] = {{"Neurčeno", "rbTypNil0", "rbTypNil1"},
                              {"Obsluha", "rbTypSrv0", "rbTypSrv1"},
                              {"Ident", "rbTypIdent0", "rbTypIdent1"},
                              {"Prostoj", "rbTypDownTi0", "rbTypDownTi1"}};
    for (int row = 0; row < 4; ++row) {
        typeL->addWidget(plain(byType, types[row][0]), row, 0);
        // All eight radio buttons have the same parent, and Qt makes such buttons exclusive among
        // themselves. A group for each row limits this to the pair, so that every type keeps its
        // own choice.
        auto* group = new QButtonGroup(byType);
        for (int k = 1; k <= 2; ++k) {
            QWidget* w = bound(byType, types[row][k]);
            typeL->addWidget(w, row, k);
            group->addButton(static_cast<QAbstractButton*>(w));
        }
    }
    typeL->setColumnStretch(3, 1);
    v->addWidget(byType);
    v->addStretch(1);

    // "Speciální kódy"
    QWidget* codes = page(pgcCePr, "tsSpecCodes", "Speciální kódy", v);
    QGroupBox* note = NamedGroup(codes, "gbBarAsNote", u8("Vložení poznámky pomocí čárového kódu"));
    auto* noteL = new QVBoxLayout(note);
    noteL->addWidget(bound(note, "chkBarAsNoteSw"));
    noteL->addLayout(line({plain(note, "Předpony :"), bound(note, "edtBarAsNotePre"), plain(note, "Oddělovač předpon :"),
                           bound(note, "edtBarAsNoteCut")}));
    v->addWidget(note);
    QGroupBox* plan =
        NamedGroup(codes, "gbNoteAsPlan", u8("Nastavení použití poznámky pro označení plánu (úkolu, projektu, ...)"));
    auto* planL = new QVBoxLayout(plan);
    planL->addWidget(bound(plan, "chkNoteAsPlanSw"));
    planL->addLayout(line({plain(plan, "Předpony :"), bound(plan, "edtNoteAsPlanPre")}));
    planL->addWidget(bound(plan, "chkNotePreDeleteToReport"));
    v->addWidget(plan);
    QGroupBox* mail = NamedGroup(codes, "gbNoteToEml", u8("Nastavení použití poznámky, která se má odeslat e-mailem"));
    auto* mailL = new QVBoxLayout(mail);
    mailL->addWidget(bound(mail, "chkNoteToEmlSw"));
    mailL->addLayout(line({plain(mail, "Předpona :"), bound(mail, "edtNoteToEmlPre")}));
    v->addWidget(mail);
    QGroupBox* ends = NamedGroup(codes, "gbAnyEnd", u8("Nastavení kódů pro ukončení aktivit podle typu"));
    auto* endsL = new QGridLayout(ends);
    // Each row pairs the tick box of a code with the edit field for its text; both names must be
    // known to FindGlobOption.
    const char* endRows[][2] = {{"chkOperAnyEndSw", "edtOperAnyEndStr"},
                                {"chkIdentAnyEndSw", "edtIdentAnyEndStr"},
                                {"chkIdleAnyEndSw", "edtIdleAnyEndStr"}};
    for (int row = 0; row < 3; ++row) {
        endsL->addWidget(bound(ends, endRows[row][0]), row, 0);
        endsL->addWidget(bound(ends, endRows[row][1]), row, 1);
    }
    endsL->setColumnStretch(2, 1);
    v->addWidget(ends);
    v->addStretch(1);

    // "Další možnosti"
    QWidget* other = page(pgcCePr, "tsOther", "Další možnosti", v);
    QGroupBox* colour = NamedGroup(other, "gbNoteColor", u8("Barevné upozornění"));
    auto* colourL = new QVBoxLayout(colour);
    colourL->addLayout(line({plain(colour, "Upozornit, když je odpracovaný čas zvoleného období menší než"),
                             upDownBox(colour, TUpDownId::Idle, "ed_Idle", "edtIdle"),
                             plain(colour, "% sledovaného času.")}));
    v->addWidget(colour);
    QGroupBox* shifts = NamedGroup(other, "gbShifts", u8("Nastavení časů směn"));
    auto* shiftsL = new QGridLayout(shifts);
    // One row describes a shift: the ids of its first and last hour, the names of the box and
    // arrows for each, and the name of the label for its length. The row index k is also the index
    // in lengths_, so the rows must stay in the order in which ShiftLenTexts returns its texts.
    struct TShiftRow {
        TUpDownId from, to;
        const char *edFrom, *udFrom, *edTo, *udTo, *length;
    } rows[] = {{TUpDownId::OdS1, TUpDownId::DoS1, "ed_OdS1", "edtOdS1", "ed_DoS1", "edtDoS1", "lblShiftLen1"},
                {TUpDownId::OdS2, TUpDownId::DoS2, "ed_OdS2", "edtOdS2", "ed_DoS2", "edtDoS2", "lblShiftLen2"},
                {TUpDownId::OdS3, TUpDownId::DoS3, "ed_OdS3", "edtOdS3", "ed_DoS3", "edtDoS3", "lblShiftLen3"}};
    for (int k = 0; k < 3; ++k) {
        const TShiftRow& r = rows[k];
        shiftsL->addWidget(new QLabel(u8("Směna %1").arg(k + 1), shifts), k, 0);
        shiftsL->addWidget(plain(shifts, "od"), k, 1);
        shiftsL->addWidget(upDownBox(shifts, r.from, r.edFrom, r.udFrom), k, 2);
        shiftsL->addWidget(plain(shifts, "do"), k, 3);
        shiftsL->addWidget(upDownBox(shifts, r.to, r.edTo, r.udTo), k, 4);
        lengths_[static_cast<size_t>(k)] = NamedLabel(shifts, r.length);
        lengths_[static_cast<size_t>(k)]->setMinimumWidth(90);
        shiftsL->addWidget(lengths_[static_cast<size_t>(k)], k, 5);
    }
    shiftsL->addWidget(plain(shifts, "Směna trvá od první hodiny :00 do poslední hodiny :59."), 3, 0, 1, 6);
    redLine_ = new QFrame(shifts);
    redLine_->setObjectName("shpShiftSum");
    redLine_->setFrameShape(QFrame::HLine);
    redLine_->setStyleSheet("color: red; background-color: red;");
    redLine_->setFixedHeight(3);
    shiftsL->addWidget(redLine_, 4, 0, 1, 6);
    // Created without text; shiftLabels fills it and shows or hides it together with the red line
    // above.
    sumWarning_ = WarningLabel(shifts, "lblShiftSum", QString());
    shiftsL->addWidget(sumWarning_, 5, 0, 1, 6);
    shiftsL->setColumnStretch(6, 1);
    v->addWidget(shifts);
    QGroupBox* ip = NamedGroup(other, "gbIpOrMac", u8("Nastavení IP adres pracovišť"));
    radioPair(ip, "rbIpAddr", "rbMacAddr");
    v->addWidget(ip);
    v->addStretch(1);

    // The activities' "Automatické přidání"
    QWidget* auto_ = page(pgcAct, "tsAutoAct", "Automatické přidání", v);
    QGroupBox* add = NamedGroup(auto_, "gbAutoActAdd", u8("Automatické přidání"));
    auto* addL = new QVBoxLayout(add);
    addL->addWidget(bound(add, "chkAutoActAdd"));
    addL->addLayout(line({plain(add, "Počáteční předpona (kód za ní je název aktivity) :"),
                          bound(add, "edtAutoActPreBegin")}));
    addL->addLayout(line({plain(add, "Koncová předpona (ukončovací kód je předpona a název aktivity) :"),
                          bound(add, "edtAutoActPreEnd")}));
    // These two belong to the activity area, not to the whole operation's options.
    autoEndTOut_ = NamedEdit(add, "edtAutoActEndTOut", 60);
    addL->addLayout(line({plain(add, "Časový limit mezi počátečním a koncovým kódem (hodin) :"), autoEndTOut_}));
    autoEnd_ = NamedCheck(add, "chkAutoActAutoEnd",
                          u8("Aktivitu autonaticky ukončit, pokud je na stejném pracovišti spuštěna nová, další aktivita"));
    addL->addWidget(autoEnd_);
    // This field and the tick box below are not in controls_, so the loop in Load passes them by
    // and Load sets them by name. The handler hands over the raw text at every change, including
    // an empty or half-typed number.
    connect(autoEndTOut_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!loading_) AutoActEndTOutEdited(m_, t);
    });
    connect(autoEnd_, &QAbstractButton::clicked, this, [this](bool ticked) {
        if (!loading_) AutoActAutoEndClicked(m_, ticked);
    });
    v->addWidget(add);
    v->addStretch(1);
}

// The object name must exist in the option table, because the entry found is used at once. The
// entry decides the type of control, and with it whether a caller may cast the result to
// QAbstractButton: that holds for Check and Radio, not for Edit. An Edit gets no caption here, so
// the page puts its own label beside it.
QWidget* TOptionPages::bound(QWidget* parent, const char* object) {
    const TGlobOption* o = FindGlobOption(object);
    QWidget* w = nullptr;
    switch (o->kind) {
        case TOptKind::Check: w = NamedCheck(parent, o->object, u8(o->caption)); break;
        case TOptKind::Radio: w = NamedRadio(parent, o->object, u8(o->caption)); break;
        case TOptKind::Edit: w = NamedEdit(parent, o->object, 220); break;
    }
    bind(w, *o);
    return w;
}

// The handlers and controls_ keep a reference to the table entry, not a copy, so the entry must
// live as long as the controls. Buttons report through clicked, which setChecked does not emit;
// line edits report through textChanged, which setText does emit, so for them the loading_ check
// is essential.
void TOptionPages::bind(QWidget* w, const TGlobOption& o) {
    controls_.emplace_back(w, &o);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        connect(b, &QAbstractButton::clicked, this, [this, &o](bool ticked) {
            if (!loading_) OptionClicked(m_, o, ticked);
        });
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        connect(e, &QLineEdit::textChanged, this, [this, &o](const QString& t) {
            if (!loading_) OptionEdited(m_, o, t);
        });
}

void TOptionPages::radioPair(QGroupBox* box, const char* first, const char* second) {
    auto* l = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (const char* name : {first, second}) {
        QWidget* w = bound(box, name);
        l->addWidget(w);
        // The cast holds because radioPair is called with names of radio buttons only; a name of
        // kind Edit would break it.
        group->addButton(static_cast<QAbstractButton*>(w));
    }
}

// The edit name goes to the text box and the upDown name to the arrows, so "ed_OdS1" is the box
// and "edtOdS1" the arrow pair. Both are stored under the same id, which lets the other methods go
// from one to the other. The box has no textChanged handler: typed input arrives through the event
// filter.
QWidget* TOptionPages::upDownBox(QWidget* parent, TUpDownId id, const char* edit, const char* upDown) {
    auto* holder = new QWidget(parent);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    QLineEdit* box = NamedEdit(holder, edit, 44);
    auto* ud = new TUpDown(holder, upDown, UpDownMin(id), UpDownMax(id));
    h->addWidget(box);
    h->addWidget(ud);
    upDowns_[id] = ud;
    upDownEdits_[id] = box;
    box->installEventFilter(this);
    connect(ud, &TUpDown::released, this, [this, id] { upDownReleased(id); });
    return holder;
}

// Refills every control from the model and can be called again whenever the model has changed as a
// whole. The flag has to be set first, since setText would otherwise send each text back into the
// model that is being read.
void TOptionPages::Load() {
    loading_ = true;
    const TSetGlob& g = m_.D.Glob;
    // In an exclusive pair Qt ignores setChecked(false) on the ticked button; the pair switches
    // when the other button gets setChecked(true). The order of the two in controls_ therefore
    // does not matter.
    for (const auto& [w, o] : controls_) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setChecked(OptionTicked(g, *o));
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(OptionText(g, *o));
    }
    // The text is taken from the arrows after clamping, not from the model, so box and arrows show
    // the same number even when the stored value lies outside the range.
    for (const auto& [id, ud] : upDowns_) {
        ud->SetPosition(UpDownValue(g, id));
        upDownEdits_[id]->setText(QString::number(ud->Position()));
        setColour(upDownEdits_[id], TBoxColour::Normal);
    }
    autoEndTOut_->setText(QString::number(g.AutoActEndTOut));
    autoEnd_->setChecked(g.AutoActAutoEnd);
    shiftLabels();
    loading_ = false;
}

bool TOptionPages::eventFilter(QObject* watched, QEvent* event) {
    for (const auto& [id, box] : upDownEdits_) {
        if (watched != box) continue;
        // The key release is used because the box has by then handled the key press, so its text
        // already contains the typed character. Return and the Enter of the number pad are both
        // passed on as kKeyEnter.
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            upDownKey(id, key == Qt::Key_Return || key == Qt::Key_Enter ? kKeyEnter : key, true);
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the box for another control counts as Enter, without colour; another
            // window or a menu taking the focus for a while does not.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) upDownKey(id, kKeyEnter, false);
        }
        break;
    }
    // The base class returns false, so the box still handles the event itself after the work
    // above.
    return QObject::eventFilter(watched, event);
}

// The new position replaces whatever was typed in the box, and the colour left by earlier typing
// is cleared.
void TOptionPages::upDownReleased(TUpDownId id) {
    QLineEdit* box = upDownEdits_[id];
    box->setText(QString::number(upDowns_[id]->Position()));
    setColour(box, TBoxColour::Normal);
    applyChange(id);
}

// UpDownEditApply decides from the text, the key and the range what is to happen; this method only
// carries out the parts that are flagged. With colour false, as on loss of focus, the text is
// judged without marking the box.
void TOptionPages::upDownKey(TUpDownId id, int keyCode, bool colour) {
    TUpDown* ud = upDowns_[id];
    QLineEdit* box = upDownEdits_[id];
    const TUpDownEditStep step = UpDownEditApply(box->text(), keyCode, colour, ud->Min(), ud->Max(), ud->Position());
    if (step.apply) {
        // The position must be set before applyChange, which reads the value to store from the
        // arrows and not from the text.
        ud->SetPosition(step.position);
        applyChange(id);
    }
    // An unchanged text is not set again, because setText moves the cursor to the end and would
    // disturb someone typing in the middle.
    if (step.setText && box->text() != step.text) box->setText(step.text);
    if (step.setColour) setColour(box, step.colour);
}

void TOptionPages::applyChange(TUpDownId id) {
    // Nothing is stored while Load fills the controls or before the model has finished loading, so
    // a position set in that time cannot overwrite a setting.
    if (loading_ || !m_.LoadingFinished()) return;
    SetShiftBoundary(m_, id, upDowns_[id]->Position());
    // The percentage is not a shift hour: it has no neighbour to move and does not affect the
    // shift lengths.
    if (id == TUpDownId::Idle) return;
    // The neighbour in the ring follows once the current input has been handled.
    QMetaObject::invokeMethod(this, &TOptionPages::syncUpDowns, Qt::QueuedConnection);
    shiftLabels();
}

// Brings the arrows and boxes of the shift hours to the values in the model, for instance from 6
// to 7 when a change to a neighbouring boundary moved this one. It does not go through
// applyChange, so no further round is started. A box whose position already agrees is left alone,
// with its text and cursor.
void TOptionPages::syncUpDowns() {
    for (TUpDownId id : kShiftUpDowns) {
        const int hour = UpDownValue(m_.D.Glob, id);
        if (upDowns_[id]->Position() == hour) continue;
        upDowns_[id]->SetPosition(hour);
        upDownEdits_[id]->setText(QString::number(hour));
    }
}

// Reads the model and not the boxes, so it has to run after SetShiftBoundary. An empty warning
// hides both the text and the red line; any other text shows them together.
void TOptionPages::shiftLabels() {
    const auto texts = ShiftLenTexts(m_.D.Glob);
    for (size_t k = 0; k < 3; ++k) lengths_[k]->setText(texts[k]);
    const QString warning = ShiftSumWarning(m_.D.Glob);
    sumWarning_->setText(warning);
    sumWarning_->setVisible(!warning.isEmpty());
    redLine_->setVisible(!warning.isEmpty());
}

void TOptionPages::setColour(QLineEdit* box, TBoxColour c) {
    switch (c) {
        // An empty style sheet removes the background set earlier and gives the box its usual look
        // again.
        case TBoxColour::Normal: box->setStyleSheet(QString()); break;
        case TBoxColour::Lime: box->setStyleSheet("background-color: lime;"); break;
        case TBoxColour::Red: box->setStyleSheet("background-color: red;"); break;
    }
}
