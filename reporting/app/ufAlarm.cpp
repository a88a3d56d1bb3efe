/*
 * Builds the small alarm windows and keeps one per entry index. TAlarmWindows registers itself in
 * its constructor, and each update it receives creates the window of that index if there is none
 * yet, then hands the state to Show. A close by the user goes the other way, from closeEvent to
 * AlarmFormClose with the same index.
 */
#include "reporting/app/ufAlarm.h"

#include "common/uLanguage.h"
#include "reporting/app/ufNamed.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>

TfAlarm::TfAlarm(int index) : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), index_(index) {
    setObjectName("fAlarm");
    setWindowTitle("Tarvex - Alarm");
    setAttribute(Qt::WA_QuitOnClose, false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(252, 230, 204));
    setPalette(p);
    auto* g = new QGridLayout(this);
    auto* lbl1 = named<QLabel>(this, "lbl1", u("Název pracoviště :"));
    auto* lbl2 = named<QLabel>(this, "lbl2", u("Čas alarmu :"));
    auto* lbl3 = named<QLabel>(this, "lbl3", u("Text alarmu :"));
    lbl4_ = named<QLabel>(this, "lbl4");
    lbl5_ = named<QLabel>(this, "lbl5");
    lbl6_ = named<QLabel>(this, "lbl6");
    QFont bold = lbl4_->font();
    bold.setBold(true);
    for (QLabel* l : {lbl4_, lbl5_, lbl6_}) l->setFont(bold);
    lbl6_->setWordWrap(true);
    g->addWidget(lbl1, 0, 0);
    g->addWidget(lbl4_, 0, 1);
    g->addWidget(lbl2, 1, 0);
    g->addWidget(lbl5_, 1, 1);
    g->addWidget(lbl3, 2, 0, Qt::AlignTop);
    g->addWidget(lbl6_, 2, 1);
    g->setColumnStretch(1, 1);
    Language->RewriteForm(this);
    // Set after RewriteForm, so this text stays on the label whatever the form's translation put
    // there.
    lbl1->setText(LngWi("NazevPracoviste", "Název pracovište") + " :");
    resize(330, 110);
}

// The texts are replaced even when Visible is false, but such a state doesn't hide a window
// already open; hiding is left to AlarmFormHide.
void TfAlarm::Show(const TAlarmFormState& s) {
    setWindowTitle(s.Caption);
    lbl4_->setText(s.Workplace);
    lbl5_->setText(s.Time);
    lbl6_->setText(s.Text);
    if (s.Visible) show();
}

void TfAlarm::closeEvent(QCloseEvent* e) {
    AlarmFormClose(index_);
    QWidget::closeEvent(e);
}

TAlarmWindows::TAlarmWindows(QWidget& mainWindow) : main_(mainWindow) { InstallAlarmWindows(this); }

// Deregisters before forms_ is destroyed.
TAlarmWindows::~TAlarmWindows() { InstallAlarmWindows(nullptr); }

void TAlarmWindows::MainTopLeft(int& top, int& left) {
    top = main_.y();
    left = main_.x();
}

void TAlarmWindows::AlarmFormUpdate(int i, const TAlarmFormState& state) {
    // A reference to the map slot, so the new window lands in forms_ itself. The position is
    // applied at creation alone; later updates leave a window where the user moved it.
    std::unique_ptr<TfAlarm>& f = forms_[i];
    if (!f) {
        f = std::make_unique<TfAlarm>(i);
        f->move(state.Left, state.Top);
    }
    f->Show(state);
}

void TAlarmWindows::AlarmFormHide(int i) {
    // Form looks up without inserting, so hiding an index without a window adds no entry.
    if (TfAlarm* f = Form(i)) f->hide();
}

TfAlarm* TAlarmWindows::Form(int i) const {
    auto it = forms_.find(i);
    return it == forms_.end() ? nullptr : it->second.get();
}
