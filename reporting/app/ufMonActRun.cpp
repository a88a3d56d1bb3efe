/*
 * Two windows show activity runs in read-only grids: one lists what is running now, the other
 * lists runs over a chosen span of days. The first asks for fresh rows as it is shown or updated
 * and keeps no data of its own. The second hands the dates from its two pickers to a day-file
 * scan, which fills the shared aActList, and then draws the grid from that list. During the scan a
 * small progress adapter joins the scan to the window: it moves the bar, lets waiting events run
 * and reports whether the break button is down.
 */
#include "reporting/app/ufMonActRun.h"

#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "reporting/app/ufDetail.h"
#include "reporting/app/ufNamed.h"
#include "reporting/data/uDayArr.h"
#include "reporting/data/uDayViews.h"
#include "reporting/views/uMonActRun.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QDateTime toQ(TDateTime t) { return DateTimeToQDateTime(t); }
// Adds the day part and the time part into one TDateTime. Milliseconds are dropped, so a value
// that goes through toQ and back may lose its fraction of a second.
TDateTime fromQ(const QDateTime& d) {
    return EncodeDate(d.date().year(), d.date().month(), d.date().day()) +
           EncodeTime(d.time().hour(), d.time().minute(), d.time().second(), 0);
}

// The scan's progress on the bar; the window's messages run between blocks, so the break
// button can be pressed.
class TListProgress : public ILoadProgress {
public:
    TListProgress(QProgressBar* bar, QPushButton* brk) : bar_(bar), brk_(brk) {}
    void Position(int percent) override {
        bar_->setValue(percent);
        QApplication::processEvents();
    }
    // Polls the button's checked state, so a press made between two polls is not lost: it stays
    // until btnUpdateClick clears it.
    bool BreakPressed() override { return brk_->isChecked(); }

private:
    QProgressBar* bar_;
    QPushButton* brk_;
};

}  // namespace

TfMonActRun::TfMonActRun(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fMonActRun");
    setWindowTitle(u("Probíhající aktivity"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    sg2_ = named<QTableWidget>(this, "sg2");
    sg2_->verticalHeader()->hide();
    sg2_->verticalHeader()->setDefaultSectionSize(18);
    sg2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(sg2_);
    // Called once the widgets exist, because it works on the form it is handed and could not reach
    // children created later.
    Language->RewriteForm(this);
    resize(660, 120);
}

void TfMonActRun::showEvent(QShowEvent* e) {
    // The grid is filled before the base class handles the event, so the window appears with rows
    // as of this moment and not those of the last showing.
    Updatex();
    QWidget::showEvent(e);
}

void TfMonActRun::Updatex() {
    FillGrid(sg2_, MonActRunRows(Now()));
    sg2_->resizeColumnsToContents();
}

TfActivityList::TfActivityList(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fActivityList");
    setWindowTitle(u("Seznam aktivit"));
    auto* v = new QVBoxLayout(this);
    auto* grp = named<QGroupBox>(this, "grpMain", u(" Seznam událostí - aktivit na pracovištích. "));
    auto* h = new QHBoxLayout(grp);
    SGact_ = named<QTableWidget>(grp, "SGact");
    SGact_->verticalHeader()->hide();
    SGact_->verticalHeader()->setDefaultSectionSize(18);
    SGact_->horizontalHeader()->setDefaultSectionSize(130);
    SGact_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    h->addWidget(SGact_, 1);
    auto* side = new QVBoxLayout;
    auto* btnUpdate = named<QPushButton>(grp, "btnUpdate", u("Aktualitovat seznam"));
    side->addWidget(btnUpdate);
    side->addWidget(new QLabel(u("Ukázat období od :"), grp));
    dtpBeginAct_ = named<QDateTimeEdit>(grp, "dtpBeginAct");
    dtpBeginAct_->setDisplayFormat("d.M.yyyy");
    dtpBeginAct_->setCalendarPopup(true);
    side->addWidget(dtpBeginAct_);
    struct TQuick {
        const char *name, *caption;
        TDateTime (*at)(TDateTime);
    };
    for (const TQuick& q : {TQuick{"btnBeginThWe", "začátku tohoto týdne", BeginThisWeek},
                            TQuick{"btnBeginLaWe", "začátku minulého týdne", BeginLastWeek},
                            TQuick{"btnBeginThMo", "začátku tohoto měsíce", BeginThisMonth},
                            TQuick{"btnBeginLaMo", "začátku minulého měsíce", BeginLastMonth}}) {
        auto* b = named<QPushButton>(grp, q.name, u(q.caption));
        // The function pointer is copied into the handler, because q refers to a temporary array
        // that is gone when the click comes. Now() is read at the click, so a window left open
        // past midnight still counts from the current day.
        connect(b, &QPushButton::clicked, this, [this, at = q.at] { dtpBeginAct_->setDateTime(toQ(at(Now()))); });
        side->addWidget(b);
    }
    side->addWidget(new QLabel(u("Ukázat období do :"), grp));
    dtpEndAct_ = named<QDateTimeEdit>(grp, "dtpEndAct");
    dtpEndAct_->setDisplayFormat("d.M.yyyy");
    dtpEndAct_->setCalendarPopup(true);
    side->addWidget(dtpEndAct_);
    auto* btnEndActNow = named<QPushButton>(grp, "btnEndActNow", u("Dnes"));
    side->addWidget(btnEndActNow);
    btnBreak_ = named<QPushButton>(grp, "btnBreak", u("Přerušit načítání"));
    // Checkable, so that a click leaves a state behind for BreakPressed to read.
    btnBreak_->setCheckable(true);
    btnBreak_->hide();
    side->addWidget(btnBreak_);
    side->addStretch(1);
    h->addLayout(side);
    v->addWidget(grp, 1);
    pb1_ = named<QProgressBar>(this, "pb1");
    pb1_->setRange(0, 100);
    v->addWidget(pb1_);
    const QDateTime now = toQ(Now());
    dtpBeginAct_->setDateTime(now);
    dtpEndAct_->setDateTime(now);
    // Shows what aActList already holds; the constructor starts no scan.
    FillGrid(SGact_, ActivityListRows(aActList));
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnEndActNow, &QPushButton::clicked, this, [this] { dtpEndAct_->setDateTime(toQ(Now())); });
    Language->RewriteForm(this);
    resize(669, 309);
}

void TfActivityList::btnUpdateClick() {
    // DateOf cuts the time of day, so the scan gets whole days: pickers left at today 14:30 both
    // give today's midnight.
    const TDateTime from = DateOf(fromQ(dtpBeginAct_->dateTime())), to = DateOf(fromQ(dtpEndAct_->dateTime()));
    // The break is offered while the scan runs.
    btnBreak_->setChecked(false);
    // The check is cleared before the button appears; one left from an earlier break would count
    // as a new press in this scan.
    btnBreak_->show();
    TListProgress progress(pb1_, btnBreak_);
    ActBeginEndScan(LogDataDir, progress, from, to, aActList);
    btnBreak_->hide();
    // Runs after a break as well, and then shows whatever the scan has left in aActList.
    FillGrid(SGact_, ActivityListRows(aActList));
    SGact_->resizeColumnsToContents();
}
