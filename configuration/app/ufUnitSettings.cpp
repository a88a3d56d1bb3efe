/*
 * Builds the tabbed workplace form and ties its controls to fields of one TUnitDlgState through
 * the bindings in b_. SetValues copies a state into the controls and then brings pages, enabled
 * boxes and warnings into line; Values reads the controls back over a copy of that state. Small
 * slots keep the dependent parts current while the user works. The openers at the end turn a model
 * record into a state, load it, and only then run the dialog, with UnitDialogToNode passed along
 * for the way back.
 */
#include "configuration/app/ufUnitSettings.h"

#include "common/uLanguage.h"
#include "configuration/app/ufEvalPages.h"
#include "configuration/app/ufVirtWpSet.h"
#include "configuration/uSetOptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Needs the parentheses: u8("...") calls this function and gives a QString, while u8"..." without
// them is the C++ prefix for a UTF-8 literal.
QString u8(const char* text) { return QString::fromUtf8(text); }

using S = TUnitDlgState;

// A line of widgets.
QHBoxLayout* line(std::initializer_list<QWidget*> widgets, bool stretch = true) {
    // The layout has no parent yet, so the caller must put it into another layout at once. The
    // trailing stretch takes the spare width and keeps the widgets together on the left.
    auto* l = new QHBoxLayout;
    for (QWidget* w : widgets) l->addWidget(w);
    if (stretch) l->addStretch(1);
    return l;
}

QWidget* plain(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

}  // namespace

// glob is kept by reference and passed on to the evaluation pages, so the settings must outlive
// the dialog. The openers meet this by passing m.D.Glob to a dialog that lives on their own stack.
TfUnitSettings::TfUnitSettings(QWidget* parent, const TSetGlob& glob)
    : TSetDialog(parent, "fUnitSettings", u8("Nastavení HW Tarvexu")), glob_(glob) {
    pgc1_ = new QTabWidget(this);
    pgc1_->setObjectName("pgc1");
    Body()->addWidget(pgc1_);
    // The tabs appear in the order of these calls. buildMain has to be first, because it fetches
    // its page back as widget(0); the later builders use their own holder or the last page.
    buildMain(pgc1_);
    buildEval(pgc1_);
    buildInputs(pgc1_);
    buildAnalogAndNotes(pgc1_);
    resize(760, 540);
    Translate();
}

void TfUnitSettings::buildMain(QTabWidget* pages) {
    QVBoxLayout* v = AddPage(pages, "tsMain", u8("Vlastnosti pracoviště"));
    QWidget* page = pages->widget(0);
    auto* grid = new QGridLayout;
    QCheckBox* active = NamedCheck(page, "cbActive", u8("Aktivní :"));
    eName_ = NamedEdit(page, "eName", 320);
    QComboBox* group = NamedCombo(page, "cbbGroup", {}, true);
    group->setToolTip(u8("Vyberte skupinu nebo zadejte novou"));
    group->setMinimumWidth(320);
    // The order of these entries is fixed by the stack below: index 0 shows ts4, 1 shows ts8 and 2
    // shows ts9. A new connection type needs its entry and its page at the same position.
    cbbConMode_ = NamedCombo(page, "cbbConMode", {"Varnel", "Http Get", "XML API"}, false);
    QLineEdit* code = NamedEdit(page, "eCode", 320);
    QCheckBox* autoEnd =
        NamedCheck(page, "chkAutoEndIgnor",
                   u8("Aktivity ukončovat vždy pouze kódem. Ignorovat možnost automatického ukončení."));
    grid->addWidget(active, 0, 1);
    grid->addWidget(NamedLabel(page, "lName", LngWi("NazevPracoviste", "Název pracovište") + " :"), 1, 0);
    grid->addWidget(eName_, 1, 1);
    grid->addWidget(NamedLabel(page, "lGroup", LngWi("NazevSkupiny", "Název skupiny") + " :"), 2, 0);
    grid->addWidget(group, 2, 1);
    grid->addWidget(plain(page, u8("Způsob připojení :")), 3, 0);
    grid->addWidget(cbbConMode_, 3, 1, Qt::AlignLeft);
    grid->addWidget(plain(page, u8("Kód pracovoště :")), 4, 0);
    grid->addWidget(code, 4, 1);
    grid->addWidget(autoEnd, 5, 0, 1, 2);
    grid->setColumnStretch(2, 1);
    v->addLayout(grid);

    pgc4_ = new QStackedWidget(page);
    pgc4_->setObjectName("pgc4");
    v->addWidget(pgc4_, 1);
    // What the collector will make of the address and port typed: said as they are typed.
    lblAdrNote_ = WarningLabel(page, "lblAdrNote", QString());
    v->addWidget(lblAdrNote_);

    // Varnel
    QGroupBox* ts4 = NamedGroup(pgc4_, "ts4", u8("Hardware Tarvex a TarvoPlus"));
    auto* f4 = new QFormLayout(ts4);
    QLineEdit* mac = NamedEdit(ts4, "eMacAddr", 160);
    f4->addRow(u8("MAC adresa :"),
               line({mac, plain(ts4, u8("nutné zadat pouze pro dynamické přidělení IP adres"))}));
    QLineEdit* ipSpi = NamedEdit(ts4, "eIpAddrSpi", 160);
    QLineEdit* portSpi = NamedEdit(ts4, "eIpPortSpi", 80);
    f4->addRow(u8("IP adresa :"), line({ipSpi, plain(ts4, u8("TCP Port :")), portSpi}));
    edtS_N_ = NamedEdit(ts4, "edtS_N", 120);
    lblS_N_ = NamedLabel(ts4, "lblS_N");
    f4->addRow("S/N :", line({edtS_N_, lblS_N_}));
    f4->addRow("", plain(ts4, u8("Čísla lze zadat nebo mohou být načtena po připojení k HW")));
    QCheckBox* ext = NamedCheck(ts4, "chkExtBarStrSw", u8("Použít externí čtečku čárových kódů, připojenou přes Tolvarin"));
    f4->addRow(ext);
    QLineEdit* extIp = NamedEdit(ts4, "edtExtBarIpAdr", 160);
    QLineEdit* extPort = NamedEdit(ts4, "edtExtBarPort", 80);
    f4->addRow(u8("IP adresa :"), line({extIp, plain(ts4, u8("TCP Port :")), extPort}));
    pgc4_->addWidget(ts4);

    // Http get
    QGroupBox* ts8 = NamedGroup(pgc4_, "ts8", u8("Software typu TarvexSWI - posílá informace o pracovišti pomocí HTTP Get"));
    auto* f8 = new QFormLayout(ts8);
    QLineEdit* portGet = NamedEdit(ts8, "eIpPortGet", 80);
    f8->addRow(u8("TCP Port pro příjem dat :"), portGet);
    pgc4_->addWidget(ts8);

    // Xml api
    QGroupBox* ts9 = NamedGroup(pgc4_, "ts9", u8("Software pro sběr dat - data předává jako XML API server"));
    auto* f9 = new QFormLayout(ts9);
    // The three kinds sit in a group box of their own, since Qt makes radio buttons exclusive
    // among those with the same parent. Placed straight on ts9, they would share that exclusivity
    // with other radio buttons added there later.
    QGroupBox* kind = NamedGroup(ts9, "gbKind", u8("Druh pracoviště"));
    auto* kl = new QVBoxLayout(kind);
    rbKind_ = {NamedRadio(kind, "rbPevne", u8("pevné")),
               NamedRadio(kind, "rbSberne", u8("sběrné - docházkový terminál, sbírá data jiných pracovišť")),
               NamedRadio(kind, "rbPohyblive", u8("pohyblivé - bez vlastního připojení, určené kódem pracoviště"))};
    // A second pointer to the third button, which kindChanged asks whether the address boxes
    // apply. It has to follow if the order of rbKind_ changes.
    rbPohyblive_ = rbKind_[2];
    for (QRadioButton* r : rbKind_) kl->addWidget(r);
    f9->addRow(kind);
    eIpAddrApi_ = NamedEdit(ts9, "eIpAddrApi", 160);
    eIpPortApi_ = NamedEdit(ts9, "eIpPortApi", 80);
    f9->addRow(u8("IP adresa :"), line({eIpAddrApi_, plain(ts9, u8("TCP Port :")), eIpPortApi_}));
    pgc4_->addWidget(ts9);

    // Each accessor returns a reference into whichever state it is given and captures none. The
    // same binding can therefore read from the state passed to Load and write into the copy that
    // Values passes to Store. A control left out of these lists would show nothing and its edits
    // would be lost.
    b_.Tick(active, [](S& s) -> bool& { return s.cbActive; });
    b_.Text(eName_, [](S& s) -> QString& { return s.eName; });
    // The group takes two accessors: one for the text, which may be a name not yet in use, and one
    // for the existing groups to offer.
    b_.ComboText(group, [](S& s) -> QString& { return s.cbbGroup; }, [](S& s) { return s.cbbGroupItems; });
    b_.ComboIndex(cbbConMode_, [](S& s) -> int& { return s.cbbConMode; });
    b_.Text(code, [](S& s) -> QString& { return s.eCode; });
    b_.Tick(autoEnd, [](S& s) -> bool& { return s.chkAutoEndIgnor; });
    b_.Text(mac, [](S& s) -> QString& { return s.eMacAddr; });
    b_.Text(ipSpi, [](S& s) -> QString& { return s.eIpAddrSpi; });
    b_.Text(portSpi, [](S& s) -> QString& { return s.eIpPortSpi; });
    b_.Text(edtS_N_, [](S& s) -> QString& { return s.edtS_N; });
    b_.Tick(ext, [](S& s) -> bool& { return s.chkExtBarStrSw; });
    b_.Text(extIp, [](S& s) -> QString& { return s.edtExtBarIpAdr; });
    b_.Text(extPort, [](S& s) -> QString& { return s.edtExtBarPort; });
    b_.Text(portGet, [](S& s) -> QString& { return s.eIpPortGet; });
    // apiMode is stored as a number standing for a button, so the order in this list carries the
    // meaning of the saved value.
    b_.Choice({rbKind_[0], rbKind_[1], rbKind_[2]}, [](S& s) -> int& { return s.apiMode; });
    b_.Text(eIpAddrApi_, [](S& s) -> QString& { return s.eIpAddrApi; });
    b_.Text(eIpPortApi_, [](S& s) -> QString& { return s.eIpPortApi; });

    // currentIndexChanged fires only on a real change. Loading a state whose mode equals the one
    // already shown emits nothing, which is why SetValues also turns the page itself.
    connect(cbbConMode_, &QComboBox::currentIndexChanged, pgc4_, &QStackedWidget::setCurrentIndex);
    connect(cbbConMode_, &QComboBox::currentIndexChanged, this, &TfUnitSettings::addressNote);
    // The note is computed from the whole form, so it is refreshed from the mode and from these
    // address and port boxes, and through kindChanged from the kind of workplace.
    for (QLineEdit* e : {ipSpi, portSpi, eIpAddrApi_, eIpPortApi_})
        connect(e, &QLineEdit::textChanged, this, &TfUnitSettings::addressNote);
    // Changing the kind toggles two buttons, the one left and the one chosen, so kindChanged runs
    // twice. That does no harm, because it reads the current state of the buttons instead of
    // relying on the signal's argument.
    for (QRadioButton* r : rbKind_) connect(r, &QRadioButton::toggled, this, &TfUnitSettings::kindChanged);
    // The label follows the box on every change, including one made by code. A text given through
    // SetSnLabel therefore lasts only until the number box changes again.
    connect(edtS_N_, &QLineEdit::textChanged, this, [this](const QString& t) { lblS_N_->setText(SnLabel(t)); });
}

void TfUnitSettings::buildEval(QTabWidget* pages) {
    auto* holder = new QWidget(pages);
    holder->setObjectName("tsEval");
    pages->addTab(holder, u8("Hodnocení pracoviště"));
    eval_ = new TEvalPages(holder, glob_, {"edtShiftPerc", "lbl10x", "lbl5", true, true});
    (new QVBoxLayout(holder))->addWidget(eval_);

    // The evaluation pages bind their own controls, but into the nested s.eval. The two
    // shift-crossing controls are built there too, yet their values lie directly in the workplace
    // state, so they are bound here.
    eval_->Bind(b_, [](S& s) -> TEvalDlgValues& { return s.eval; });
    b_.Tick(eval_->chkShiftCros, [](S& s) -> bool& { return s.chkShiftCros; });
    b_.Text(eval_->edtShiftCros, [](S& s) -> QString& { return s.edtShiftCros; });
}

void TfUnitSettings::buildInputs(QTabWidget* pages) {
    auto* holder = new QWidget(pages);
    holder->setObjectName("tsInX");
    pages->addTab(holder, u8("Vstupy"));
    pgc3_ = new QTabWidget(holder);
    pgc3_->setObjectName("pgc3");
    (new QVBoxLayout(holder))->addWidget(pgc3_);
    const QString unusable = u8("??? nepoužitelná hodnota nebo formát čísla !!!");
    const QString onceAMinute = u8("Informace o změně vstupu přicházejí pouze jednou za minutu");

    // Počet cyklů
    QVBoxLayout* v11 = AddPage(pgc3_, "ts11", u8("Počet cyklů"));
    // The pages of pgc3_ are fetched by fixed numbers, 0 to 3, in the order they are added.
    // Inserting a page in between means renumbering the ones after it, or their controls would get
    // the wrong parent.
    QWidget* ts11 = pgc3_->widget(0);
    QCheckBox* in1if2 = NamedCheck(ts11, "cbIn1ifIn2on", u8("Nepočítat cykly v době, kdy stroj nepracuje"));
    QLineEdit* multi = NamedEdit(ts11, "edtIn1multi", 80);
    QLabel* lbl86 = WarningLabel(ts11, "lbl86", unusable);
    QLineEdit* unit = NamedEdit(ts11, "edtIn1Unit", 80);
    QCheckBox* perMin = NamedCheck(ts11, "chkIn1PerMinShow", u8("Ukazovat počet cyklů za minutu"));
    QCheckBox* onOff = NamedCheck(ts11, "chkIn1OnOff", u8("Na vstupu 1 sledovat a ukládat také stav (on/off)"));
    QCheckBox* onAs1 = NamedCheck(ts11, "chkIn1OnAs1p",
                                  u8("Stav ON brát jako 1 cyklus. Stav OFF brát jako 0 cyklů. Počet cyklů načtený z "
                                     "čítače není použit."));
    v11->addWidget(in1if2);
    v11->addLayout(line({plain(ts11, u8("Počet cyklů vynásobit číslem")), multi, lbl86}));
    v11->addLayout(line({plain(ts11, u8("Označení jednotek pro hodnotu na vstupu 1")), unit}));
    v11->addWidget(perMin);
    v11->addWidget(onOff);
    v11->addWidget(onAs1);
    v11->addStretch(1);

    // Stav pracoviště
    QVBoxLayout* v12 = AddPage(pgc3_, "ts12", u8("Stav pracoviště"));
    QWidget* ts12 = pgc3_->widget(1);
    QGroupBox* source = NamedGroup(ts12, "gbWorkMode", u8("Zjistit pomocí :"));
    auto* sl = new QHBoxLayout(source);
    // The position of a button is at once the value of workSource and the page of pgc6_: 0 is the
    // on/off state of input 2 (ts13), 1 its counter (ts14), 2 the value on input 1 (ts15). The
    // three pages must be added in that same order.
    rbNoWorkMode_ = {NamedRadio(source, "rbNo0WorkMode", u8("Stavu na vstupu 2 (on/off)")),
                     NamedRadio(source, "rbNo1WorkMode", u8("Stavu čítače na vstupu 2")),
                     NamedRadio(source, "rbNo2WorkMode", u8("Hodnoty na vstupu 1"))};
    for (QRadioButton* r : rbNoWorkMode_) sl->addWidget(r);
    v12->addWidget(source);
    pgc6_ = new QStackedWidget(ts12);
    pgc6_->setObjectName("pgc6");
    v12->addWidget(pgc6_, 1);

    QGroupBox* p0 = NamedGroup(pgc6_, "ts13", u8("Stav vstupu 2 (on/off)"));
    auto* l0 = new QVBoxLayout(p0);
    cbSaveAutoNotify2_ = NamedCheck(p0, "cbSaveAutoNotify2", u8("Ukládat také změnu stavu vstupu"));
    QLabel* lbl106 = WarningLabel(p0, "lbl106", onceAMinute);
    l0->addWidget(cbSaveAutoNotify2_);
    l0->addWidget(lbl106);
    l0->addStretch(1);
    pgc6_->addWidget(p0);

    // Builds one counter page and appends it to pgc6_, so the order of the two calls below decides
    // the page numbers. Both pages have the same rows and differ in object names, caption and
    // unit; with "pulzů za minutu" the lower limit reads "Dolní mez (pulzů za minutu) :". The two
    // mode buttons are children of their own group box, so a choice on one page leaves the other
    // page's choice alone.
    auto counterPage = [&](const char* name, const QString& caption, const char* rb1, const char* rb2,
                           const char* delOff, const char* cntOff, const char* cntOn, const QString& perMinute) {
        QGroupBox* p = NamedGroup(pgc6_, name, caption);
        auto* f = new QFormLayout(p);
        QRadioButton* m1 = NamedRadio(p, rb1, u8("Stroj pracuje, když je hodnota za minutu větší než 0"));
        QRadioButton* m2 = NamedRadio(p, rb2, u8("Stroj pracuje nad horní mezí a nepracuje pod dolní mezí"));
        f->addRow(m1);
        f->addRow(m2);
        QLineEdit* d = NamedEdit(p, delOff, 80);
        QLineEdit* off = NamedEdit(p, cntOff, 80);
        QLineEdit* on = NamedEdit(p, cntOn, 80);
        f->addRow(u8("Počet minut s hodnotou 0, než stroj nepracuje :"), d);
        f->addRow(u8("Dolní mez (") + perMinute + ") :", off);
        f->addRow(u8("Horní mez (") + perMinute + ") :", on);
        pgc6_->addWidget(p);
        // The controls come back as plain QWidget pointers and are cast by position: 0 and 1 are
        // the mode buttons, 2 the minutes at zero, 3 the lower limit, 4 the upper limit, 5 the
        // page. The static casts check nothing at run time, so a changed order here must be
        // carried into every use of c1 and c2.
        return std::array<QWidget*, 6>{m1, m2, d, off, on, p};
    };
    // Input 2 comes before input 1 because its page has to land at index 1, right after ts13.
    const auto c2 = counterPage("ts14", u8("Stav čítače na vstupu 2"), "rbIn2WorkMode1", "rbIn2WorkMode2",
                                "edtIn2WorkDelOff", "edtIn2WorkCntOff", "edtIn2WorkCntOn", u8("pulzů za minutu"));
    const auto c1 = counterPage("ts15", u8("Hodnota na vstupu 1"), "rbIn1WorkMode1", "rbIn1WorkMode2",
                                "edtIn1WorkDelOff", "edtIn1WorkCntOff", "edtIn1WorkCntOn", u8("hodnota za minutu"));
    // The cast holds because counterPage gives its group box a QFormLayout. The two number
    // warnings are added as extra rows on the page of input 1 only.
    auto* c1form = static_cast<QFormLayout*>(c1[5]->layout());
    QLabel* lbl88 = WarningLabel(c1[5], "lbl88", unusable);
    QLabel* lbl89 = WarningLabel(c1[5], "lbl89", unusable);
    c1form->addRow("", lbl88);
    c1form->addRow("", lbl89);

    // Alarmy
    QVBoxLayout* v16 = AddPage(pgc3_, "ts16", u8("Alarmy"));
    QWidget* ts16 = pgc3_->widget(2);
    QCheckBox* show = NamedCheck(ts16, "chkAlarmShow", u8("Při alarmovém stavu ukázat výstražné okno alarmu"));
    QCheckBox* hide = NamedCheck(ts16, "chkAlarmHide", u8("Okno alarmu zavřít při ukončení alarmového stavu"));
    QLineEdit* alarmStr = NamedEdit(ts16, "edtAlarmStr", 360);
    cbSaveAutoNotify3_ = NamedCheck(ts16, "cbSaveAutoNotify3", u8("Ukládat také změnu stavu vstupu"));
    QLabel* lbl105 = WarningLabel(ts16, "lbl105", onceAMinute);
    v16->addWidget(show);
    v16->addWidget(hide);
    v16->addLayout(line({plain(ts16, u8("Text v okně alarmů")), alarmStr}));
    v16->addWidget(cbSaveAutoNotify3_);
    v16->addWidget(lbl105);
    v16->addStretch(1);

    // Všechny vstupy
    QVBoxLayout* v17 = AddPage(pgc3_, "ts17", u8("Všechny vstupy"));
    QWidget* ts17 = pgc3_->widget(3);
    chkAutoNotifyOff_ = NamedCheck(ts17, "chkAutoNotifyOff",
                                   u8("Neposílat informaci o změně stavu vstupů pomocí samovolného vysílání"));
    QLabel* lbl102 = WarningLabel(
        ts17, "lbl102", u8("Máte zapnuto - Stav pracoviště - Stav vstupu 2 (on/off) - Ukládat také změnu stavu vstupu"));
    QLabel* lbl103 = WarningLabel(ts17, "lbl103", u8("Máte zapnuto - Alarmy - Ukládat také změnu stavu vstupu"));
    QLabel* lbl104 =
        WarningLabel(ts17, "lbl104", u8("Změny satvu vstupů přicházejí a ukládají se pouze jednou za minutu."));
    v17->addWidget(chkAutoNotifyOff_);
    v17->addWidget(lbl102);
    v17->addWidget(lbl103);
    v17->addWidget(lbl104);
    v17->addStretch(1);
    // The labels stand here in the order of their numbers, not of their pages: lbl105 is on the
    // alarm page and lbl106 on ts13. inputWarnings matches them by position with its own list of
    // flags.
    lblWarn_ = {lbl102, lbl103, lbl104, lbl105, lbl106};

    b_.Tick(in1if2, [](S& s) -> bool& { return s.cbIn1ifIn2on; });
    b_.Text(multi, [](S& s) -> QString& { return s.edtIn1multi; });
    b_.Text(unit, [](S& s) -> QString& { return s.edtIn1Unit; });
    b_.Tick(perMin, [](S& s) -> bool& { return s.chkIn1PerMinShow; });
    b_.Tick(onOff, [](S& s) -> bool& { return s.chkIn1OnOff; });
    b_.Tick(onAs1, [](S& s) -> bool& { return s.chkIn1OnAs1p; });
    b_.Choice({rbNoWorkMode_[0], rbNoWorkMode_[1], rbNoWorkMode_[2]}, [](S& s) -> int& { return s.workSource; });
    b_.Tick(cbSaveAutoNotify2_, [](S& s) -> bool& { return s.cbSaveAutoNotify2; });
    b_.Choice({static_cast<QAbstractButton*>(c2[0]), static_cast<QAbstractButton*>(c2[1])},
              [](S& s) -> int& { return s.in2WorkMode; }, 1);
    b_.Choice({static_cast<QAbstractButton*>(c1[0]), static_cast<QAbstractButton*>(c1[1])},
              [](S& s) -> int& { return s.in1WorkMode; }, 1);
    b_.Text(static_cast<QLineEdit*>(c2[2]), [](S& s) -> QString& { return s.edtIn2WorkDelOff; });
    b_.Text(static_cast<QLineEdit*>(c2[3]), [](S& s) -> QString& { return s.edtIn2WorkCntOff; });
    b_.Text(static_cast<QLineEdit*>(c2[4]), [](S& s) -> QString& { return s.edtIn2WorkCntOn; });
    b_.Text(static_cast<QLineEdit*>(c1[2]), [](S& s) -> QString& { return s.edtIn1WorkDelOff; });
    b_.Text(static_cast<QLineEdit*>(c1[3]), [](S& s) -> QString& { return s.edtIn1WorkCntOff; });
    b_.Text(static_cast<QLineEdit*>(c1[4]), [](S& s) -> QString& { return s.edtIn1WorkCntOn; });
    b_.Tick(show, [](S& s) -> bool& { return s.chkAlarmShow; });
    b_.Tick(hide, [](S& s) -> bool& { return s.chkAlarmHide; });
    b_.Text(alarmStr, [](S& s) -> QString& { return s.edtAlarmStr; });
    b_.Tick(cbSaveAutoNotify3_, [](S& s) -> bool& { return s.cbSaveAutoNotify3; });
    b_.Tick(chkAutoNotifyOff_, [](S& s) -> bool& { return s.chkAutoNotifyOff; });

    // Whichever button reports a change, the loop looks for the one now checked and shows its
    // page. Choosing the second button gives i = 1 and so ts14; the extra signal from the button
    // being left leads to the same page.
    for (QRadioButton* r : rbNoWorkMode_)
        connect(r, &QRadioButton::toggled, this, [this] {
            for (int i = 0; i < 3; ++i)
                if (rbNoWorkMode_[static_cast<size_t>(i)]->isChecked()) pgc6_->setCurrentIndex(i);
        });
    auto decimalWarning = [this](QLineEdit* box, QLabel* warning) {
        // The label is the context object of the connection, so Qt drops the connection when the
        // label is destroyed and the captured pointer is not used after that.
        connect(box, &QLineEdit::textChanged, warning, [warning](const QString& t) { warning->setVisible(DecimalWarning(t)); });
    };
    decimalWarning(multi, lbl86);
    decimalWarning(static_cast<QLineEdit*>(c1[3]), lbl88);
    decimalWarning(static_cast<QLineEdit*>(c1[4]), lbl89);
    lbl86->setVisible(false);
    // clicked comes from the user's action and not from setChecked, so loading a state does not
    // reach inputWarnings this way. SetValues has to call it itself.
    for (QCheckBox* c : {chkAutoNotifyOff_, cbSaveAutoNotify2_, cbSaveAutoNotify3_})
        connect(c, &QCheckBox::clicked, this, &TfUnitSettings::inputWarnings);
}

void TfUnitSettings::buildAnalogAndNotes(QTabWidget* pages) {
    QVBoxLayout* vad = AddPage(pages, "tsAD4", "UlvarETH");
    // The page just added is the last one, so count() - 1 finds it however many tabs come before.
    QWidget* tsAD4 = pages->widget(pages->count() - 1);
    auto* g = new QGridLayout;
    g->addWidget(plain(tsAD4, u8("Horní mez")), 0, 1);
    g->addWidget(plain(tsAD4, u8("Dolní mez")), 0, 2);
    const char* inputs[] = {"Vstup 1 (cykly)", "Vstup 2 (využití stroje)", "Vstup 3 (alarm)"};
    const char* his[] = {"edtADin1Hi", "edtADin2Hi", "edtADin3Hi"};
    const char* los[] = {"edtADin1Lo", "edtADin2Lo", "edtADin3Lo"};
    // Row 0 holds the two headings, so input k goes to row k + 1: k = 2 gives edtADin3Hi and
    // edtADin3Lo in row 3, bound to edtADinHi[2] and edtADinLo[2].
    for (size_t k = 0; k < 3; ++k) {
        QLineEdit* hi = NamedEdit(tsAD4, his[k], 90);
        QLineEdit* lo = NamedEdit(tsAD4, los[k], 90);
        g->addWidget(plain(tsAD4, u8(inputs[k])), static_cast<int>(k) + 1, 0);
        g->addWidget(hi, static_cast<int>(k) + 1, 1);
        g->addWidget(lo, static_cast<int>(k) + 1, 2);
        // k is captured by value, because the accessor is called long after the loop has ended.
        b_.Text(hi, [k](S& s) -> QString& { return s.edtADinHi[k]; });
        b_.Text(lo, [k](S& s) -> QString& { return s.edtADinLo[k]; });
    }
    g->setColumnStretch(3, 1);
    vad->addLayout(g);
    vad->addStretch(1);

    QVBoxLayout* v10 = AddPage(pages, "ts10", u8("Poznámky"));
    QWidget* ts10 = pages->widget(pages->count() - 1);
    edtNotePreSet_ = NamedEdit(ts10, "edtNotePreSet", 360);
    QPushButton* add = NamedButton(ts10, "btnAddNotePreSet", u8("OK - Přidat"));
    lbl98_ = NamedLabel(ts10, "lbl98");
    lbl98_->setMinimumWidth(360);
    QPushButton* del = NamedButton(ts10, "btn4", u8("OK - Smazat"));
    lstNotePreSet_ = new QListWidget(ts10);
    lstNotePreSet_->setObjectName("lstNotePreSet");
    v10->addWidget(plain(ts10, u8("Přidat novou poznámku")));
    v10->addLayout(line({edtNotePreSet_, add}));
    v10->addWidget(plain(ts10, u8("Smazat vybranou poznámku")));
    v10->addLayout(line({lbl98_, del}));
    v10->addWidget(lstNotePreSet_, 1);
    // The list widget itself holds the presets while the dialog is open. The two buttons below
    // change its rows, and the state sees the result when Values stores the bindings.
    b_.Items(lstNotePreSet_, [](S& s) -> QStringList& { return s.lstNotePreSet; });

    connect(add, &QPushButton::clicked, this, [this] {
        QStringList l;
        // The text goes through AddNotePreset into a fresh list, so what reaches the widget is
        // what that function put there; if it leaves the list empty, no row is added. The box is
        // cleared and focused in either case, ready for the next note.
        AddNotePreset(l, edtNotePreSet_->text());
        lstNotePreSet_->addItems(l);
        edtNotePreSet_->clear();
        edtNotePreSet_->setFocus();
    });
    connect(lstNotePreSet_, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { lbl98_->setText(i->text()); });
    connect(del, &QPushButton::clicked, this, [this] {
        const int row = lstNotePreSet_->currentRow();
        // The row is tested first, because with no current row currentItem() is null and must not
        // be dereferenced. A current item can also be unselected in Qt, and then nothing is
        // deleted.
        if (row < 0 || !lstNotePreSet_->currentItem()->isSelected()) return;
        // takeItem removes the row and hands the item over to the caller, so it has to be deleted
        // here.
        delete lstNotePreSet_->takeItem(row);
    });
}

void TfUnitSettings::SetValues(const TUnitDlgState& s) {
    // The state is kept before the controls are filled, since a change signal during loading can
    // lead to addressNote, and its Values() starts from s_. The copy also preserves fields that
    // have no control.
    s_ = s;
    b_.Load(s);
    pgc4_->setCurrentIndex(s.cbbConMode);
    pgc6_->setCurrentIndex(s.workSource);
    // Runs after the whole state is loaded, so the enabled boxes and the address note are worked
    // out from complete values and replace anything computed half way through.
    kindChanged();
    eval_->RedThresholdChanged();
    eval_->SetLblMinCycl();
    eval_->setCurrentIndex(0);
    pgc1_->setCurrentIndex(0);
    // Comes after the switch to the first tab, because the name box is on that page and should be
    // visible when it takes the focus.
    eName_->setFocus();
    inputWarnings();
}

// Starts from the loaded state and overwrites what the controls are bound to, so unbound fields
// come back as they were given. s_ stays unchanged, which lets the address note and the refusal
// check call this at any time while the user edits.
TUnitDlgState TfUnitSettings::Values() const {
    TUnitDlgState s = s_;
    b_.Store(s);
    return s;
}

void TfUnitSettings::SetSnLabel(const QString& text) { lblS_N_->setText(text); }

void TfUnitSettings::kindChanged() {
    const bool mobile = rbPohyblive_->isChecked();
    // A mobile workplace has no connection of its own, so its address boxes are disabled. Their
    // text is not cleared and is still there when another kind is chosen.
    eIpAddrApi_->setEnabled(!mobile);
    eIpPortApi_->setEnabled(!mobile);
    addressNote();
}

void TfUnitSettings::addressNote() {
    // Guards against a call before buildMain has created the label.
    if (!lblAdrNote_) return;
    const QString note = UnitAddressNote(Values());
    lblAdrNote_->setText(note);
    // An empty note hides the label, so it takes no space in the layout between notes.
    lblAdrNote_->setVisible(!note.isEmpty());
}

void TfUnitSettings::inputWarnings() {
    const TInputWarnings w =
        InputWarnings(chkAutoNotifyOff_->isChecked(), cbSaveAutoNotify2_->isChecked(), cbSaveAutoNotify3_->isChecked());
    // Must keep the order of lblWarn_ and the same length, five, since the loop pairs the two by
    // index.
    const bool on[] = {w.lbl102, w.lbl103, w.lbl104, w.lbl105, w.lbl106};
    for (size_t k = 0; k < lblWarn_.size(); ++k) lblWarn_[k]->setVisible(on[k]);
}

// ---- Openers ----

bool AddUnit(TSetModel& m, TSetListModel& list, QWidget* parent) {
    // The new workplace starts from the state NewUnitDialog derives from the current settings. Row
    // -1 tells RunEntityDialog that no existing record is being edited.
    TfUnitSettings dlg(parent, m.D.Glob);
    dlg.SetValues(NewUnitDialog(m.D));
    return RunEntityDialog<TvstTVKonRec>(dlg, m, list, -1, UnitDialogToNode);
}

bool EditUnit(TSetModel& m, TSetListModel& list, int row, QWidget* parent) {
    // A row outside the list opens nothing and returns false. With three workplaces, rows 0 to 2
    // pass, while -1 (no selection) and 3 are turned away before the vector is indexed.
    if (row < 0 || row >= static_cast<int>(m.D.Units.size())) return false;
    const TvstTVKonRec& r = m.D.Units[static_cast<size_t>(row)].R;
    // Virtual workplaces are passed on before this form is built, and the result of their own
    // dialog is returned as it is.
    if (r.IsVirtual()) return EditVirtUnit(m, list, row, parent);
    TfUnitSettings dlg(parent, m.D.Glob);
    dlg.SetValues(UnitDialogFromNode(m.D, row));
    // Has to follow SetValues: filling the number box can trigger the label update from the typed
    // text, which would overwrite this label made from the record's product and serial number. r
    // points into m.D.Units, so it is read here, before RunEntityDialog receives the model and may
    // change the list.
    dlg.SetSnLabel(SnBoxAndLabel(r.ProductID, r.SerialNo).second);
    return RunEntityDialog<TvstTVKonRec>(dlg, m, list, row, UnitDialogToNode);
}
