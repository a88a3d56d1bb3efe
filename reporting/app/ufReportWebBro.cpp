/*
 * Puts the report browser, the chart choices and a separate grid window around one model, m_,
 * whose state S is what the controls show. A user's change goes from a control into S through the
 * handlers set up in buildChartPanel; calls that change the state from outside go to the model
 * first, and push() then copies S back to the controls. The constructor ends by installing the
 * window as browser host and report window, and the destructor withdraws both, so outside code can
 * reach it through those two interfaces while it lives. The table and chart buttons stay disabled
 * until S.DataReady is set.
 */
#include "reporting/app/ufReportWebBro.h"

#include "common/uTvgGlob.h"
#include "platform/Prompt.h"
#include "reporting/app/ufNamed.h"
#include "reporting/app/ufWebBroView.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The data table as a grid: its lines and columns as they are, no headings of the view's own.
class TReportTabModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The reset pair encloses the assignment so that the view drops its old indexes and asks for
    // the new row and column counts. The model holds a table of its own, so the grid follows a
    // newly prepared table only after another Set.
    void Set(const TReportTab& tab) {
        beginResetModel();
        tab_ = tab;
        endResetModel();
    }
    // Qt asks for the table's own size with an invalid parent; a valid parent is a cell, and cells
    // have no children, hence 0.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(tab_.Lines.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : tab_.ColCount; }
    QVariant data(const QModelIndex& index, int role) const override {
        // An empty variant for the other roles leaves alignment, font and colours to the view's
        // defaults.
        if (role != Qt::DisplayRole) return {};
        return tab_.Cell(index.row(), index.column());
    }

private:
    TReportTab tab_;
};

}  // namespace

TfReportTab::TfReportTab(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fReportTab");
    setWindowTitle(u("Sestava - Data v tabulce"));
    resize(760, 480);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    SGrt_ = named<QTableView>(this, "SGrt");
    model_ = std::make_unique<TReportTabModel>();
    // setModel does not take ownership. model_ is destroyed before the child view, which Qt
    // allows: the view lets go of a model that is destroyed.
    SGrt_->setModel(model_.get());
    SGrt_->horizontalHeader()->hide();
    SGrt_->verticalHeader()->hide();
    SGrt_->verticalHeader()->setDefaultSectionSize(20);
    v->addWidget(SGrt_);
}

// Defined here because unique_ptr needs the complete QAbstractTableModel to delete it, and the
// header only declares its name.
TfReportTab::~TfReportTab() = default;

// The cast holds because the constructor puts nothing but a TReportTabModel into model_.
void TfReportTab::ShowTable(const TReportTab& tab) { static_cast<TReportTabModel*>(model_.get())->Set(tab); }

TfReportWebBro::TfReportWebBro(std::function<QString()> period, QWidget* parent)
    : QWidget(parent, Qt::Window), period_(std::move(period)), tab_(std::make_unique<TfReportTab>()) {
    setObjectName("fReportWebBro");
    setWindowTitle(u("Sestava"));
    // The grid window has no parent, so without this an open grid would keep the application
    // running after its other windows were closed.
    tab_->setAttribute(Qt::WA_QuitOnClose, false);
    resize(1000, 700);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    lbl14_ = named<QLabel>(this, "lbl14");
    lbl16_ = named<QLabel>(this, "lbl16");
    QFont bold = lbl14_->font();
    bold.setBold(true);
    lbl14_->setFont(bold);
    top->addWidget(new QLabel(u("Vybraná sestava:"), this));
    top->addWidget(lbl14_);
    top->addSpacing(24);
    top->addWidget(new QLabel(u("Vybrané období:"), this));
    top->addWidget(lbl16_);
    top->addStretch(1);
    v->addLayout(top);
    view_ = new TWebBroView(this);
    v->addWidget(view_, 1);
    v->addWidget(buildChartPanel());
    // Installed only once the browser and the panel exist, since a call through either interface
    // may use them at once.
    InstallWebBroHost(WebBroReport, this);
    InstallReportWindow(this);
    push();
}

// Both installs were given a bare pointer to this window, so they are cleared before its members
// go.
TfReportWebBro::~TfReportWebBro() {
    InstallWebBroHost(WebBroReport, nullptr);
    InstallReportWindow(nullptr);
}

// Sets the control pointers that push() dereferences, so push() must not run before this has
// returned.
QWidget* TfReportWebBro::buildChartPanel() {
    auto* box = named<QGroupBox>(this, "gbGraf", u("Graf"));
    auto* v = new QVBoxLayout(box);
    auto row = [&] {
        auto* h = new QHBoxLayout;
        v->addLayout(h);
        return h;
    };
    auto check = [&](const char* name, const char* text) { return named<QCheckBox>(box, name, u(text)); };
    auto combo = [&](TAxisBox b, const char* name) {
        auto* c = named<QComboBox>(box, name);
        c->setMinimumWidth(150);
        axes_[b] = c;
        // activated comes from the user's choice only, not from setCurrentIndex, so push() cannot
        // come back through this handler.
        connect(c, &QComboBox::activated, this, [this, b](int i) { m_.S.Axes[b].Index = i; });
        return c;
    };

    QHBoxLayout* h = row();
    rb2D_ = named<QRadioButton>(box, "rb2D", u("2D"));
    rb3D_ = named<QRadioButton>(box, "rb3D", u("3D"));
    btnPrepData_ = named<QPushButton>(box, "btnPrepData", u("Připravit data"));
    btnShowData_ = named<QPushButton>(box, "btnShowData", u("Zobrazit data"));
    edtHedLine_ = named<QLineEdit>(box, "edtHedLine");
    edtHedLine_->setFixedWidth(40);
    chkSumOnly_ = check("chkSumOnly", "Pouze položky \"Celkem\"");
    chkSumSkip_ = check("chkSumSkip", "Vynechat položky \"Celkem\"");
    chkXZTextOnly_ = check("chkXZTextOnly", "Osa X a Z pouze text");
    for (QWidget* w : std::initializer_list<QWidget*>{rb2D_, rb3D_, btnPrepData_, btnShowData_})
        h->addWidget(w);
    h->addSpacing(12);
    h->addWidget(new QLabel(u("Hlavička v řádku: "), box));
    h->addWidget(edtHedLine_);
    h->addSpacing(12);
    h->addWidget(chkSumOnly_);
    h->addWidget(chkSumSkip_);
    h->addWidget(chkXZTextOnly_);
    h->addStretch(1);

    h = row();
    h->addWidget(new QLabel(u("Osa X"), box));
    h->addWidget(combo(AxVXa, "cbbVXa"));
    h->addWidget(chkVXb_ = check("chkVXb", " +"));
    h->addWidget(combo(AxVXb, "cbbVXb"));
    h->addWidget(chkVXc_ = check("chkVXc", " +"));
    h->addWidget(combo(AxVXc, "cbbVXc"));
    h->addStretch(1);

    h = row();
    h->addWidget(new QLabel(u("Osa Y"), box));
    h->addWidget(combo(AxVY, "cbbVY"));
    h->addWidget(chkYPlusOnly_ = check("chkYPlusOnly", "Pouze hodnoty větší než nula"));
    h->addWidget(chkYMinAsHod_ = check("chkYMinAsHod", "Minuty zobrazit jako hodiny a minuty"));
    h->addStretch(1);

    h = row();
    h->addWidget(lblVZ_ = named<QLabel>(box, "lblVZ", u("Osa Z")));
    h->addWidget(combo(AxVZa, "cbbVZa"));
    h->addWidget(chkVZb_ = check("chkVZb", " +"));
    h->addWidget(combo(AxVZb, "cbbVZb"));
    h->addWidget(chkVZc_ = check("chkVZc", " +"));
    h->addWidget(combo(AxVZc, "cbbVZc"));
    h->addStretch(1);

    h = row();
    btnCreGraf_ = named<QPushButton>(box, "btnCreGraf", u("Vytvořit graf"));
    cbbSablony_ = named<QComboBox>(box, "cbbSablony");
    cbbSablony_->setMinimumWidth(200);
    h->addWidget(btnCreGraf_);
    h->addSpacing(24);
    h->addWidget(new QLabel(u("Šablony - výběrem se nastavení použije"), box));
    h->addWidget(cbbSablony_);
    h->addStretch(1);

    // The options take effect at the next chart refresh; they only go into the state here.
    const std::pair<QCheckBox*, bool TReportWebBroState::*> flags[] = {
        {chkSumOnly_, &TReportWebBroState::SumOnly},     {chkSumSkip_, &TReportWebBroState::SumSkip},
        {chkXZTextOnly_, &TReportWebBroState::XZTextOnly}, {chkYPlusOnly_, &TReportWebBroState::YPlusOnly},
        {chkYMinAsHod_, &TReportWebBroState::YMinAsHod}, {chkVXb_, &TReportWebBroState::CheXb},
        {chkVXc_, &TReportWebBroState::CheXc},           {chkVZb_, &TReportWebBroState::CheZb},
        {chkVZc_, &TReportWebBroState::CheZc}};
    // toggled also fires on setChecked, which is why push() blocks these boxes while it sets them.
    // The member pointer is copied by an init-capture because a structured binding cannot be
    // captured by name before C++20.
    for (const auto& [chk, field] : flags)
        connect(chk, &QCheckBox::toggled, this, [this, field = field](bool on) { m_.S.*field = on; });
    // One handler serves both buttons: it reads rb3D_ whichever was clicked. push() then brings
    // the Z controls in line with the new state.
    for (QRadioButton* rb : {rb2D_, rb3D_})
        connect(rb, &QRadioButton::clicked, this, [this] {
            m_.ThreeDChosen(rb3D_->isChecked());
            push();
        });
    // textEdited is not sent for setText, so the text written by push() does not return to the
    // model as an edit.
    connect(edtHedLine_, &QLineEdit::textEdited, this, [this](const QString& t) { m_.HedLineEdited(t); });
    // PrepData() only returns its error, so that callers through IReportWindow can deal with it
    // themselves; the dialog belongs to the button alone.
    connect(btnPrepData_, &QPushButton::clicked, this, [this] {
        const QString err = PrepData();
        if (!err.isEmpty()) plat::prompt().ask({QStringLiteral("Tarvex"), err, plat::PromptIcon::Error});
    });
    connect(btnShowData_, &QPushButton::clicked, this, [this] {
        tab_->ShowTable(m_.S.Tab);
        tab_->show();
        tab_->raise();
    });
    connect(btnCreGraf_, &QPushButton::clicked, this, [this] { ChartRefreshShow(); });
    // The entry's text is the middle of the file name: the entry "Month" applies
    // Template_Month.ini. CfgDirLo has to end with its separator, since none is added here.
    connect(cbbSablony_, &QComboBox::activated, this,
            [this](int i) { ChartSetApply(CfgDirLo + "Template_" + cbbSablony_->itemText(i) + ".ini"); });
    return box;
}

void TfReportWebBro::push() {
    const TReportWebBroState& s = m_.S;
    lbl14_->setText(s.Title);
    lbl16_->setText(s.Period);
    {
        const QSignalBlocker b2(rb2D_), b3(rb3D_);
        // The checked button of an exclusive pair ignores setChecked(false); it is the
        // setChecked(true) on the other one that moves the mark. Going from 2D to 3D, this line
        // changes nothing and the next does the switch.
        rb2D_->setChecked(!s.ThreeD);
        rb3D_->setChecked(s.ThreeD);
    }
    // Setting an equal text would still move the cursor to the end, so it is left alone.
    if (edtHedLine_->text() != s.HedLineText) edtHedLine_->setText(s.HedLineText);
    const std::pair<QCheckBox*, bool> flags[] = {{chkSumOnly_, s.SumOnly},     {chkSumSkip_, s.SumSkip},
                                                 {chkXZTextOnly_, s.XZTextOnly}, {chkYPlusOnly_, s.YPlusOnly},
                                                 {chkYMinAsHod_, s.YMinAsHod}, {chkVXb_, s.CheXb},
                                                 {chkVXc_, s.CheXc},           {chkVZb_, s.CheZb},
                                                 {chkVZc_, s.CheZc}};
    for (const auto& [chk, on] : flags) {
        const QSignalBlocker b(chk);
        chk->setChecked(on);
    }
    for (int a = 0; a < AxCount; ++a) {
        QComboBox* c = axes_[size_t(a)];
        const QSignalBlocker b(c);
        // Refills a box only when its entries differ. The counts are compared first, so the lambda
        // indexes Items only within its length. With A, C in the box and A, B in the state, it
        // returns true at i = 1.
        if (c->count() != s.Axes[size_t(a)].Items.size() || [&] {
                for (int i = 0; i < c->count(); ++i)
                    if (c->itemText(i) != s.Axes[size_t(a)].Items[i]) return true;
                return false;
            }()) {
            c->clear();
            c->addItems(s.Axes[size_t(a)].Items);
        }
        // Set after a possible refill, because clear() drops the choice; an Index of -1 leaves the
        // box without one.
        c->setCurrentIndex(s.Axes[size_t(a)].Index);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{axes_[AxVZa], axes_[AxVZb], axes_[AxVZc], chkVZb_, chkVZc_, lblVZ_})
        w->setEnabled(s.ZEnabled());
    btnShowData_->setEnabled(s.DataReady);
    btnCreGraf_->setEnabled(s.DataReady);
    {
        const QSignalBlocker b(cbbSablony_);
        // The list is rebuilt each time, so the choice is carried over by its text. If "B" was
        // chosen and the new list is A, C, indexOf gives -1 and nothing is chosen.
        const QString chosen = cbbSablony_->currentText();
        cbbSablony_->clear();
        cbbSablony_->addItems(s.Templates);
        cbbSablony_->setCurrentIndex(s.Templates.indexOf(chosen));
    }
}

void TfReportWebBro::ReportClear() {
    view_->Navigate("about:blank");
    m_.ReportClear();
    push();
}

void TfReportWebBro::DefaultForReport() {
    // Calling an empty std::function throws, and the constructor's default is an empty one, so the
    // period is then an empty text.
    m_.DefaultForReport(period_ ? period_() : QString());
    push();
}

// Runs at each show event, not just the first, and fills the controls before the base class
// handles the event.
void TfReportWebBro::showEvent(QShowEvent* e) {
    m_.DefaultForReport(period_ ? period_() : QString());
    m_.DefaultGrafAxesSet();
    push();
    QWidget::showEvent(e);
}

void TfReportWebBro::Navigate(const QString& url) { view_->Navigate(url); }
void TfReportWebBro::ExecCmd(int cmdId, int option) { view_->ExecCmd(cmdId, option); }
void TfReportWebBro::PagePanelShow(bool visible) { view_->PagePanelShow(visible); }
void TfReportWebBro::PageInfoSet(int totalRows, int pages) { view_->PageInfoSet(totalRows, pages); }
void TfReportWebBro::PageRowsShow(const QString& rows) { view_->PageRowsShow(rows); }

void TfReportWebBro::ChartSetApply(const QString& templateFile) {
    m_.ChartSetApply(templateFile);
    push();
}

QString TfReportWebBro::PrepData() {
    const TReportResult* shown = view_->Shown();
    // With no report shown the model gets a null pointer and a reason to report: the browser's own
    // error if it has one, else a general text.
    const QString err = m_.PrepDataProc(shown ? &shown->Rows : nullptr,
                                        view_->ShownError().isEmpty() ? u("sestava není zobrazena") : view_->ShownError());
    // Also done after an error, so that the table and chart buttons follow DataReady either way.
    push();
    // An open grid is brought up to date here; a closed one gets its table when btnShowData is
    // clicked.
    if (tab_->isVisible()) tab_->ShowTable(m_.S.Tab);
    return err;
}

void TfReportWebBro::ChartRefreshShow() { m_.ChartRefreshShow(); }

QString TfReportWebBro::ChartSaveToBitmap(const QString& fileName) { return m_.ChartSaveToBitmap(fileName); }
