/*
 * Builds the page for listing activity runs and fills its grid on request. The constructor creates
 * the controls and wires the buttons: the quick choices only move one of the two dates, and the
 * grid changes only when Refresh() runs. Refresh() reads on the GUI thread and lets Qt handle
 * events from the progress callback; that is how a press of the break button can set stop_ while
 * the reading is still under way.
 */
#include "configuration/app/ufActRunsPage.h"

#include "configuration/app/ufSetDlg.h"
#include "configuration/uSetActRuns.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
QString u8(const char* text) { return QString::fromUtf8(text); }

QDateTimeEdit* dateBox(QWidget* parent, const char* name) {
    auto* w = new QDateTimeEdit(parent);
    w->setObjectName(name);
    w->setCalendarPopup(true);
    w->setDisplayFormat("yyyy-MM-dd");
    w->setMinimumWidth(130);
    w->setDateTime(DateTimeToQDateTime(Now()));
    return w;
}
}  // namespace

TfActRunsPage::TfActRunsPage(QWidget* parent, std::function<QString()> dataFolder)
    : QWidget(parent), dataFolder_(std::move(dataFolder)) {
    setObjectName("tsActRuns");
    from_ = dateBox(this, "dtpActFrom");
    to_ = dateBox(this, "dtpActTo");
    QPushButton* thisWeek = NamedButton(this, "btnThisWeek", u8("Začátku tohoto týdne"));
    QPushButton* lastWeek = NamedButton(this, "btnLastWeek", u8("Začátku minulého týdne"));
    QPushButton* thisMonth = NamedButton(this, "btnThisMonth", u8("Začátku tohoto měsíce"));
    QPushButton* today = NamedButton(this, "btnToday", u8("Dnes"));
    QPushButton* refresh = NamedButton(this, "btnActRefresh", u8("Aktualitovat seznam"));
    break_ = NamedButton(this, "btnActBreak", u8("Přerušit načítání"));
    // Enabled only while Refresh() is reading; at other times there is nothing to break off.
    break_->setEnabled(false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbAct");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    // Starts with one empty row, the same look Refresh() leaves behind when no run is found.
    grid_ = new QTableWidget(1, 4, this);
    grid_->setObjectName("SgAct");
    grid_->setHorizontalHeaderLabels({u8("Pracoviště"), u8("Aktivita"), u8("Začátek"), u8("Konec")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < 4; ++c) grid_->setColumnWidth(c, c < 2 ? 200 : 160);

    auto* v = new QVBoxLayout(this);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(NamedLabel(this, "lblActFrom", u8("Od :")));
    row1->addWidget(from_);
    row1->addWidget(thisWeek);
    row1->addWidget(lastWeek);
    row1->addWidget(thisMonth);
    row1->addStretch(1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(NamedLabel(this, "lblActTo", u8("Do :")));
    row2->addWidget(to_);
    row2->addWidget(today);
    row2->addStretch(1);
    auto* row3 = new QHBoxLayout;
    row3->addWidget(refresh);
    row3->addWidget(progress_, 1);
    row3->addWidget(break_);
    v->addLayout(row1);
    v->addLayout(row2);
    v->addLayout(row3);
    v->addWidget(grid_, 1);

    connect(thisWeek, &QPushButton::clicked, this, [this] { setFrom(StartOfThisWeek(Now())); });
    connect(lastWeek, &QPushButton::clicked, this, [this] { setFrom(StartOfLastWeek(Now())); });
    connect(thisMonth, &QPushButton::clicked, this, [this] { setFrom(StartOfThisMonth(Now())); });
    connect(today, &QPushButton::clicked, this, [this] { to_->setDateTime(DateTimeToQDateTime(Now())); });
    connect(refresh, &QPushButton::clicked, this, &TfActRunsPage::Refresh);
    // Only raises the flag. The running Refresh() has handed it to ActRunRows as the stop test,
    // and clears it again at its next start.
    connect(break_, &QPushButton::clicked, this, [this] { stop_ = true; });
}

void TfActRunsPage::setFrom(TDateTime t) { from_->setDateTime(DateTimeToQDateTime(t)); }

void TfActRunsPage::Refresh() {
    stop_ = false;
    break_->setEnabled(true);
    // The reading keeps the window alive, so that the break button can be pressed.
    const auto progress = [this](int percent) {
        // Without processEvents the bar would not move and the click on the break button would
        // wait until the reading is over.
        progress_->setValue(percent);
        QCoreApplication::processEvents();
    };
    // The folder is asked for at each reading, so a changed folder counts from the next refresh
    // on. Whatever rows come back are shown, also after a break.
    const std::vector<TActRunRow> rows =
        ActRunRows(dataFolder_(), QDateTimeToDateTime(from_->dateTime()), QDateTimeToDateTime(to_->dateTime()),
                   progress, [this] { return stop_; });
    break_->setEnabled(false);
    progress_->setValue(0);
    // Must empty the cells, because the row count never falls below 1: after a list of 5 runs, an
    // empty result gives max(1, 0) = 1 row, which would still show the first old run.
    grid_->clearContents();
    grid_->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    for (size_t r = 0; r < rows.size(); ++r) {
        const QString cells[4] = {rows[r].Tvk, rows[r].Act, rows[r].Begin, rows[r].End};
        // The grid takes ownership of the new items.
        for (int c = 0; c < 4; ++c) grid_->setItem(static_cast<int>(r), c, new QTableWidgetItem(cells[c]));
    }
}
