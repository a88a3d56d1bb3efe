/*
 * Lets the user edit one action and try it out before it is saved. The build functions create the
 * pages and register in b_ which control belongs to which field of edit_.F; the constructor then
 * loads the form into the controls once. In the other direction sync() copies the controls back,
 * and each test, check or choice handler calls it first, because TActionEdit sees only the form
 * and not the widgets. The mail page stands outside b_ and is copied separately both ways.
 */
#include "configuration/app/ufActionSet.h"

#include "common/uLanguage.h"
#include "configuration/app/ufMailFields.h"
#include "configuration/uSetStart.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

using S = TActionForm;

}  // namespace

TfActionSet::TfActionSet(QWidget* parent, const TSetModel& m, int row)
    : TSetDialog(parent, "fActionSet", u8("Akce")), m_(m), edit_(m, row) {
    pgc_ = new QTabWidget(this);
    pgc_->setObjectName("pgc1");
    Body()->addWidget(pgc_);
    buildMain(pgc_);
    buildSms(pgc_);
    buildBarcode(pgc_);
    buildMail(pgc_);
    resize(680, 520);
    Translate();
    // Load can fill only what is registered, so it has to follow the four build calls. The mail
    // fields are not in b_ and get their own call.
    b_.Load(edit_.F);
    mail_->SetFields(edit_.F.Mail);
    highlightModeTab();
    pgc_->setCurrentIndex(0);
    eName_->setFocus();
}

void TfActionSet::buildMain(QTabWidget* pages) {
    QVBoxLayout* v = AddPage(pages, "tsMain", u8("Vlastnosti akce"));
    // AddPage hands back the layout only; the page is taken as the last tab, which relies on it
    // having just been appended.
    QWidget* page = pages->widget(pages->count() - 1);
    auto* f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    QCheckBox* active = NamedCheck(page, "cbActive", u8("Aktivní :"));
    eName_ = NamedEdit(page, "eName");
    eName_->setMinimumWidth(340);
    cbbMode_ = NamedCombo(page, "cbbMode", TActionEdit::ModeNames(), false);
    cbbMode_->setMinimumWidth(160);
    f->addRow("", active);
    f->addRow(u8("Název akce :"), eName_);
    f->addRow(u8("Typ akce :"), cbbMode_);
    v->addLayout(f);
    v->addStretch(1);
    // Each accessor returns a reference to the field, so one function serves both for reading it
    // and for writing it.
    b_.Tick(active, [](S& s) -> bool& { return s.Active; });
    b_.Text(eName_, [](S& s) -> QString& { return s.Name; });
    b_.ComboIndex(cbbMode_, [](S& s) -> int& { return s.Mode; });
    // Only the user's choice moves the highlight, not the filling of the dialog.
    connect(cbbMode_, &QComboBox::activated, this, [this] {
        // The highlight reads edit_.F.Mode and not the combo box, so the form must be brought up
        // to date first.
        sync();
        highlightModeTab();
    });
}

void TfActionSet::buildSms(QTabWidget* pages) {
    QVBoxLayout* v = AddPage(pages, "tsSms", "SMS");
    QWidget* page = pages->widget(pages->count() - 1);
    auto* f = new QFormLayout;
    QLineEdit* port = NamedEdit(page, "eComPort", 200);
    QLineEdit* tel = NamedEdit(page, "eTelNo", 240);
    QLineEdit* text = NamedEdit(page, "eTextSMS");
    f->addRow(u8("Sériový port COM :"), port);
    f->addRow(u8("Odeslat na telefonní číslo :"), tel);
    f->addRow(u8("Text"), text);
    v->addLayout(f);
    QPushButton* test = NamedButton(page, "btnSmsTest", "Test");
    lblSmsResult_ = NamedLabel(page, "lblSmsResult");
    v->addLayout(WidgetLine({test, lblSmsResult_}));
    v->addStretch(1);
    b_.Text(port, [](S& s) -> QString& { return s.ComPort; });
    b_.Text(tel, [](S& s) -> QString& { return s.TelNo; });
    b_.Text(text, [](S& s) -> QString& { return s.TextSMS; });
    connect(test, &QPushButton::clicked, this, &TfActionSet::TestSms);
}

void TfActionSet::buildBarcode(QTabWidget* pages) {
    QVBoxLayout* v = AddPage(pages, "tsBarCode", "BarCode");
    QWidget* page = pages->widget(pages->count() - 1);
    auto* f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    QComboBox* act = NamedCombo(page, "cbbActName", {}, true);
    QComboBox* meaning = NamedCombo(page, "cbbBeginEnd", TActionEdit::BeginEndNames(), true);
    edtBarCode_ = NamedEdit(page, "edtBarCode");
    QComboBox* tvk = NamedCombo(page, "cbbTvkName", {}, true);
    for (QWidget* w : {static_cast<QWidget*>(act), static_cast<QWidget*>(meaning), static_cast<QWidget*>(edtBarCode_),
                       static_cast<QWidget*>(tvk)})
        w->setMinimumWidth(300);
    f->addRow(u8("Aktivita"), act);
    f->addRow(u8("Význam"), meaning);
    f->addRow(u8("Kód"), edtBarCode_);
    v->addLayout(f);
    auto* testBox = NamedGroup(page, "gbBarTest", u8(" Test "));
    auto* tf = new QFormLayout(testBox);
    QPushButton* test = NamedButton(testBox, "btnBarTest", "Test");
    lblBarResult_ = NamedLabel(testBox, "lblBarResult");
    lblBarResult_->setWordWrap(true);
    tf->addRow(u8("Pracoviště ( pouze pro test )"), tvk);
    tf->addRow(test, lblBarResult_);
    v->addWidget(testBox);
    v->addStretch(1);
    // The second function supplies the choices. Activities and workplaces come from the form,
    // which is why their combo boxes are created with empty lists.
    b_.ComboText(act, [](S& s) -> QString& { return s.BarAct; }, [](S& s) { return s.Activities; });
    b_.ComboText(meaning, [](S& s) -> QString& { return s.BeginEnd; }, [](S&) { return TActionEdit::BeginEndNames(); });
    b_.Text(edtBarCode_, [](S& s) -> QString& { return s.BarCode; });
    b_.ComboText(tvk, [](S& s) -> QString& { return s.TestTvk; }, [](S& s) { return s.Workplaces; });
    // The signal activated comes only from the user's choice, so loading the dialog does not put a
    // newly made code over the stored one.
    connect(act, &QComboBox::activated, this, &TfActionSet::barChoiceChanged);
    connect(meaning, &QComboBox::activated, this, &TfActionSet::barChoiceChanged);
    connect(test, &QPushButton::clicked, this, &TfActionSet::TestBarcode);
}

void TfActionSet::buildMail(QTabWidget* pages) {
    QVBoxLayout* v = AddPage(pages, "tsEmail", "E-Mail");
    QWidget* page = pages->widget(pages->count() - 1);
    // Folder and file name are joined with no separator put between them.
    mail_ = new TfMailFields(page, m_.Dirs.AppExeFolder + KordelAppIniName);
    v->addWidget(mail_, 1);
}

void TfActionSet::sync() {
    b_.Store(edit_.F);
    // Replaces the mail part as a whole, since Store reaches only the controls registered in b_.
    edit_.F.Mail = mail_->Fields();
}

void TfActionSet::highlightModeTab() {
    // Tab 0 holds the common properties, so the page of a kind is Mode + 1: Mode 1 colours tab 2,
    // the barcode page. The build order in the constructor must therefore match the order of
    // TActionEdit::ModeNames(). An invalid QColor gives a tab its default colour back, and with
    // Mode -1 no tab is coloured.
    for (int i = 1; i < pgc_->count(); ++i)
        pgc_->tabBar()->setTabTextColor(i, edit_.F.Mode + 1 == i ? QColor(0, 80, 200) : QColor());
}

void TfActionSet::barChoiceChanged() {
    // Both choices must be in the form before the code is worked out from them; the resulting code
    // then goes back into its edit.
    sync();
    edit_.BarChoiceChanged();
    edtBarCode_->setText(edit_.F.BarCode);
}

void TfActionSet::TestSms() {
    sync();
    lblSmsResult_->setText(LngWi("SMS05", "Odesílání SMS"));
    // Painted at once, because the test below runs on this thread and the label would otherwise
    // not change until it returned.
    lblSmsResult_->repaint();
    const TSmsTestResult r = edit_.TestSms();
    lblSmsResult_->setText(r.Text);
    if (!r.BoxText.isEmpty()) plat::ShowMessage(QApplication::applicationName(), r.BoxText, plat::PromptIcon::Error);
}

void TfActionSet::TestBarcode() {
    sync();
    lblBarResult_->clear();
    // Shows the empty label before the test starts, so that a repeated test with the same outcome
    // can be told from the earlier one.
    lblBarResult_->repaint();
    QString detail;
    const QString r = edit_.TestBarcode(&detail);
    // With a detail the line reads "result - detail", without one just the result.
    lblBarResult_->setText(detail.isEmpty() ? r : r + " - " + detail);
}

QString TfActionSet::Refusal() {
    // CheckClose judges the form, so the last edits have to be stored first.
    sync();
    return RefusalLine(edit_.CheckClose());
}

// Does not sync, so it gives the action as of the last sync(), such as the one in Refusal().
TSetNode<TvstDoItRec> TfActionSet::Values() const { return EditedNode<TvstDoItRec>(edit_); }

bool AddAction(TSetModel& m, TSetListModel& list, QWidget* parent) {
    // Row -1 stands for a new action, one that has no place in the list yet.
    return RunNodeDialog<TvstDoItRec, TfActionSet>(m, list, -1, parent);
}

bool EditAction(TSetModel& m, TSetListModel& list, int row, QWidget* parent) {
    return RunNodeDialog<TvstDoItRec, TfActionSet>(m, list, row, parent);
}
