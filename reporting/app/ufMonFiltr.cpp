/*
 * Lets the user set the filter of the production monitor: days, time of day, workplaces and
 * activities, with templates and quick choices, and start or stop a report from it. The filter's
 * state lives in globals shared with the report code, not in the widgets. A typical handler writes
 * the user's choice to those globals, calls the function that works out the consequences, and then
 * Refresh redraws the widgets from the globals. Because redrawing raises the same signals as a
 * user's change, refreshing_ is set meanwhile and the affected handlers return at once. A small
 * calendar window picks days for one of the three day lists.
 */
#include "reporting/app/ufMonFiltr.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "reporting/app/ufNamed.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportRun.h"
#include "reporting/views/uPeriod.h"
#include "reporting/views/uTemplates.h"

#include <algorithm>

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Colours of the lists (light cyan days and time, light blue workplaces, light yellow activities).
constexpr const char* kCyan = "#CCFFFF";
constexpr const char* kBlue = "#E2E2FA";
constexpr const char* kYellow = "#FFFFBF";

// Sets both colour roles because lists paint their field with Base, while group boxes show Window.
// Without autoFillBackground a child widget would not paint its Window colour.
void tint(QWidget* w, const char* colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(colour));
    p.setColor(QPalette::Window, QColor(colour));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Takes whole hours, with the last one included to its final minute: 6 and 13 become minutes 360
// and 839, that is 6:00 and 13:59.
QString shiftText(int from, int to) {
    return MinToHodMinStr(from * 60) + " - " + MinToHodMinStr(to * 60 + 59);
}

// Texts that begin with "=" are keys of built-in groups and get a translated caption; others are
// shown as they are. An unknown key stays visible with a question mark, so "=Abc" gives "?Abc".
// The test for an empty text must come first, as text[0] is read right after it.
QString activityGroupCaption(const AnsiString& text) {
    if (text.empty() || text[0] != '=') return Wi(text);
    const AnsiString t = text.substr(1);
    if (t == "Cre1") return LngWi("Vyrobni", "Výrobní");
    if (t == "Cre2") return LngWi("Nevyrobni", "Nevýrobní");
    if (t == "Srv1") return LngWi("Obsluha", "Obsluha");
    if (t == "Srv2") return LngWi("Ident", "Ident");
    if (t == "Srv3") return LngWi("Prostoj", "Prostoj");
    return "?" + Wi(t);
}

// The numbers 0, 1 and 2 stand for the single day, the start and the end, in the same order as the
// arrays in dayGroup that use this function.
TDayList& listOf(int i) { return i == 0 ? lstDayList1 : i == 1 ? lstDayListOd : lstDayListDo; }

}  // namespace

TfCalendar::TfCalendar(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("fCalendar");
    setWindowOpacity(224.0 / 255.0);
    auto* v = new QVBoxLayout(this);
    cal1_ = named<QCalendarWidget>(this, "cal1");
    cal1_->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    setMinimumWidth(380);
    stat1_ = named<QStatusBar>(this, "stat1");
    stat1_->setSizeGripEnabled(false);
    v->addWidget(cal1_);
    v->addWidget(stat1_);
    connect(cal1_, &QCalendarWidget::clicked, this, [this](QDate d) { Pick(d); });
}

// Opens the calendar for one day list, under the button that asked for it. While it is open a
// further call only raises it: the list, the caption and the place stay as they were until it is
// closed.
void TfCalendar::ShowFor(QWidget* button, int list, const QString& caption) {
    if (isVisible()) {
        raise();
        return;
    }
    list_ = list;
    setWindowTitle(caption);
    // The size must be settled before width() is used below. The window is centred on the button's
    // left edge: with a width of 380 and that edge at 500, it starts at 310.
    adjustSize();
    const QPoint below = button->mapToGlobal(QPoint(0, button->height()));
    move(below.x() - width() / 2, below.y());
    // The month before today: reports are mostly made of days gone by.
    int y, m, d;
    DecodeDate(Now(), y, m, d);
    // addMonths keeps to real dates, so 31 March becomes the last day of February. Setting the
    // date from code does not raise clicked, so nothing is picked yet.
    cal1_->setSelectedDate(QDate(y, m, d).addMonths(-1));
    Ftr_Change = true;
    show();
}

// Hands the clicked day to the filter, for the list remembered by ShowFor. The message from
// FtrCalendarPick is shown either way, in bold if the day was not found. Changed is called in both
// cases, and the calendar stays open for another pick.
void TfCalendar::Pick(QDate date) {
    QString status;
    const bool found = FtrCalendarPick(static_cast<TFtrSender>(list_), EncodeDate(date.year(), date.month(), date.day()), status);
    QFont f = stat1_->font();
    f.setBold(!found);
    stat1_->setFont(f);
    stat1_->showMessage(status);
    if (Changed) Changed();
}

TfMonFiltr::TfMonFiltr(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fMonFiltr");
    setWindowTitle(u("Monitor výroby - Filtrace"));
    setWindowOpacity(240.0 / 255.0);
    resize(1088, 473);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(dayGroup());
    top->addWidget(timeGroup());
    // One builder makes both groups; its argument decides which set of member pointers it fills.
    // Refresh uses these pointers, so the groups must exist before the first ShowOn.
    gbTvk_ = selectGroup(false);
    gbAct_ = selectGroup(true);
    top->addWidget(gbTvk_, 1);
    top->addWidget(gbAct_, 1);
    v->addLayout(top, 1);
    v->addWidget(bottomPanel());
    pbOdDoFtr_ = named<QProgressBar>(this, "pbOdDoFtr");
    pb1DenFtr_ = named<QProgressBar>(this, "pb1DenFtr");
    for (QProgressBar* pb : {pbOdDoFtr_, pb1DenFtr_}) {
        pb->setMaximumHeight(6);
        pb->setTextVisible(false);
        v->addWidget(pb);
    }
}

// Builds the day choice: a page with a single day and a page with a start and an end, each list
// with its own calendar button. The lists themselves are filled later by Refresh.
QWidget* TfMonFiltr::dayGroup() {
    auto* g = named<QGroupBox>(this, "gbDatum", u(" Datum "));
    tint(g, kCyan);
    // Wide enough for two lists of a date and its weekday side by side.
    g->setFixedWidth(320);
    auto* v = new QVBoxLayout(g);
    pgcDay_ = named<QTabWidget>(g, "pgcDay");
    auto* one = named<QWidget>(pgcDay_, "ts1Den");
    auto* v1 = new QVBoxLayout(one);
    lst1_ = named<QListWidget>(one, "lstDayList1");
    lbl1Day_ = named<QLabel>(one, "lbl1Day");
    v1->addWidget(lst1_, 1);
    v1->addWidget(lbl1Day_);
    pgcDay_->addTab(one, u("1 den"));
    auto* odDo = named<QWidget>(pgcDay_, "tsOdDo");
    auto* go = new QGridLayout(odDo);
    lstOd_ = named<QListWidget>(odDo, "lstDayListOd");
    lstDo_ = named<QListWidget>(odDo, "lstDayListDo");
    lblFrom_ = named<QLabel>(odDo, "lblFrom");
    lblTo_ = named<QLabel>(odDo, "lblTo");
    lbl3x_ = named<QLabel>(odDo, "lbl3x");
    go->addWidget(new QLabel(u("Od"), odDo), 0, 0);
    go->addWidget(new QLabel(u("Do"), odDo), 0, 1);
    go->addWidget(lstOd_, 1, 0);
    go->addWidget(lstDo_, 1, 1);
    go->addWidget(lblFrom_, 2, 0, 1, 2);
    go->addWidget(lblTo_, 3, 0, 1, 2);
    go->addWidget(lbl3x_, 4, 0, 1, 2);
    pgcDay_->addTab(odDo, u("Od - Do"));
    for (QListWidget* l : {lst1_, lstOd_, lstDo_}) tint(l, kCyan);
    v->addWidget(pgcDay_, 1);
    calendar_ = new TfCalendar(this);
    // Called by TfCalendar::Pick once the filter has taken the day; saving and redrawing are left
    // to this window.
    calendar_->Changed = [this] {
        FtrOld_SaveToIni();
        Refresh();
    };
    auto calendarButton = [this](QWidget* page, const char* name, const char* text, TFtrSender list, const char* key,
                                 const char* caption) {
        auto* b = named<QPushButton>(page, name, u(text));
        // The handler keeps bare pointers to key and caption. That holds because the callers pass
        // string literals; a temporary string would be gone by the time of the click.
        connect(b, &QPushButton::clicked, this, [this, b, list, key, caption] {
            calendar_->ShowFor(b, static_cast<int>(list), LngWi(key, caption));
        });
        return b;
    };
    v1->insertWidget(0, calendarButton(one, "btnCalendar", "Kalendář", TFtrSender::DayList1, "Kalendar1Den", "Kalendář - 1 den"));
    go->addWidget(calendarButton(odDo, "btnCalendarFrom", "Kalendář", TFtrSender::DayListOd, "KalendarOd", "Kalendář - od"), 5, 0);
    go->addWidget(calendarButton(odDo, "btnCalendarTo", "Kalendář", TFtrSender::DayListDo, "KalendarDo", "Kalendář - do"), 5, 1);
    lblSelDayMode_ = named<QLabel>(g, "lblSelDayMode");
    v->addWidget(lblSelDayMode_);

    // Senders and widgets are paired by position, and the same position goes to listOf, so the
    // three orders must stay equal.
    const TFtrSender senders[] = {TFtrSender::DayList1, TFtrSender::DayListOd, TFtrSender::DayListDo};
    QListWidget* lists[] = {lst1_, lstOd_, lstDo_};
    for (int i = 0; i < 3; ++i)
        connect(lists[i], &QListWidget::itemClicked, this, [this, i, s = senders[i], w = lists[i]] {
            // The global index is set first, because FtrDayListChange is told only which list
            // changed, not which row. No refreshing_ test is needed: itemClicked is not raised
            // when fillDayList sets the row.
            listOf(i).ItemIndex = w->currentRow();
            FtrDayListChange(s);
            FtrOld_SaveToIni();
            Refresh();
        });
    connect(pgcDay_, &QTabWidget::currentChanged, this, [this](int page) {
        // ShowOn also switches pages while it sets up the window, and the guard keeps that from
        // changing the filter. Page 0 needs no work here.
        if (refreshing_ || page != 1) return;
        if (!lstDayList1.Items.isEmpty() && lstDayList1.ItemIndex >= 0) {
            // On the first move to the range page the single day serves for an end that has no
            // choice yet. With day index 4, start -1 and end 7, the start becomes 4 and the end
            // stays 7.
            if (lstDayListOd.ItemIndex < 0) lstDayListOd.ItemIndex = lstDayList1.ItemIndex;
            if (lstDayListDo.ItemIndex < 0) lstDayListDo.ItemIndex = lstDayList1.ItemIndex;
            FtrDayTexts.StartVisible = FtrDayTexts.StartEnabled = true;
        }
        Refresh();
    });
    return g;
}

// Builds the time choice: the whole day, one of three shifts, or a row of the table of time spans.
// Row 0 of that table is its heading, and column 0 holds a mark instead of a time.
QWidget* TfMonFiltr::timeGroup() {
    auto* g = named<QGroupBox>(this, "gbCas", u(" Čas "));
    tint(g, kCyan);
    g->setFixedWidth(260);
    auto* v = new QVBoxLayout(g);
    rb24_ = named<QRadioButton>(g, "rb24Hour", u("Neomezovat (24 hod)"));
    v->addWidget(rb24_);
    auto* ofs = new QHBoxLayout;
    ofs->addWidget(new QLabel(u("Posunout začátek dne"), g));
    edtOfs_ = named<QSpinBox>(g, "edtOfs");
    edtOfs_->setRange(-12, 12);
    ofs->addWidget(edtOfs_);
    ofs->addWidget(new QLabel(u("hod."), g));
    ofs->addStretch(1);
    v->addLayout(ofs);
    v->addWidget(new QLabel(u("Vybrat směnu"), g));
    auto* sh = new QGridLayout;
    rbS1_ = named<QRadioButton>(g, "rbShift1", "1");
    rbS2_ = named<QRadioButton>(g, "rbShift2", "2");
    rbS3_ = named<QRadioButton>(g, "rbShift3", "3");
    lblS1_ = named<QLabel>(g, "lblOdDoS1");
    lblS2_ = named<QLabel>(g, "lblOdDoS2");
    lblS3_ = named<QLabel>(g, "lblOdDoS3");
    sh->addWidget(rbS1_, 0, 0);
    sh->addWidget(lblS1_, 0, 1);
    sh->addWidget(rbS2_, 1, 0);
    sh->addWidget(lblS2_, 1, 1);
    sh->addWidget(rbS3_, 2, 0);
    sh->addWidget(lblS3_, 2, 1);
    v->addLayout(sh);
    v->addWidget(new QLabel(u("Vybrat rozmezí - časový úsek"), g));
    rbFromTo_ = named<QRadioButton>(g, "rbFromTo", u("Od - Do"));
    v->addWidget(rbFromTo_);
    sgOdDo_ = named<QTableWidget>(g, "sgOdDo");
    sgOdDo_->setColumnCount(3);
    sgOdDo_->verticalHeader()->hide();
    sgOdDo_->horizontalHeader()->hide();
    sgOdDo_->setColumnWidth(0, 18);
    sgOdDo_->setColumnWidth(1, 95);
    sgOdDo_->setColumnWidth(2, 95);
    sgOdDo_->verticalHeader()->setDefaultSectionSize(18);
    tint(sgOdDo_, kCyan);
    v->addWidget(sgOdDo_, 1);
    auto* rows = new QHBoxLayout;
    auto* add = named<QPushButton>(g, "btn2", u("Přidat řádek"));
    auto* del = named<QPushButton>(g, "btn3", u("Smazat řádek"));
    rows->addWidget(add);
    rows->addWidget(del);
    v->addLayout(rows);
    lbl12x_ = named<QLabel>(g, "lbl12x");
    lbl12x_->setStyleSheet("color: blue;");
    lbl12x_->hide();
    lbl4x_ = named<QLabel>(g, "lbl4x");
    v->addWidget(lbl12x_);
    v->addWidget(lbl4x_);

    const std::pair<QRadioButton*, TFtrSender> rbs[] = {{rb24_, TFtrSender::Rb24Hour},
                                                         {rbS1_, TFtrSender::RbShift1},
                                                         {rbS2_, TFtrSender::RbShift2},
                                                         {rbS3_, TFtrSender::RbShift3}};
    // The sender is copied under its own name because a structured binding cannot be captured
    // directly in C++17.
    for (const auto& [rb, s] : rbs)
        connect(rb, &QRadioButton::clicked, this, [this, s = s] { timeClick(static_cast<int>(s)); });
    QLabel* labels[] = {lblS1_, lblS2_, lblS3_};
    QRadioButton* shifts[] = {rbS1_, rbS2_, rbS3_};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setCursor(Qt::PointingHandCursor);
        // A label has no clicked signal, so its mouse events pass through eventFilter, which looks
        // up the matching button in shiftOf_.
        labels[i]->installEventFilter(this);
        shiftOf_[labels[i]] = shifts[i];
    }
    // The spin box takes only hours within -12..12 itself; a new value is the edit's Enter.
    connect(edtOfs_, &QSpinBox::valueChanged, this, [this](int value) {
        // Refresh sets the spin box too; without this test that would run the handler, which calls
        // Refresh again.
        if (refreshing_) return;
        FtrOfsEnter(QString::number(value));
        Refresh();
    });
    connect(sgOdDo_, &QTableWidget::cellChanged, this, [this](int r, int c) {
        // Takes only the user's edits of the two time columns. fillGrid raises cellChanged for the
        // cells it sets, so without the refreshing_ test a redraw would count as input.
        if (refreshing_ || r < 1 || r >= static_cast<int>(sgOdDo.size()) || c < 1 || c > 2) return;
        // Both times are read from the row before the new text overwrites one of them, so
        // FromToRowCheck gets the former values beside the number of the changed row. Moving these
        // lines below the assignment would lose the old value.
        const int c1 = HodMinStrToMin(sgOdDo[r][1]), c2 = HodMinStrToMin(sgOdDo[r][2]);
        sgOdDo[r][c] = sgOdDo_->item(r, c)->text();
        lbl12x_->setText(FromToRowCheck(r, c1, c2));
        lbl12x_->show();
        FromToNormalise(r, c);
        // Normalising may have changed the stored texts, so the table is drawn again from sgOdDo.
        fillGrid();
    });
    connect(sgOdDo_, &QTableWidget::cellClicked, this, [this](int r, int c) {
        // A click on the mark in column 0 puts that row into force; clicks on the times only
        // select or edit, and the heading does not react.
        if (c != 0 || r < 1) return;
        FromToRowApply(r);
        FtrOld_SaveToIni();
        Refresh();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        FromToAddRow();
        fillGrid();
    });
    connect(del, &QPushButton::clicked, this, [this] {
        // The current row is -1 when no cell is chosen and 0 on the heading; the number is passed
        // on as it is.
        FromToDeleteRow(sgOdDo_->currentRow());
        fillGrid();
    });
    return g;
}

QGroupBox* TfMonFiltr::selectGroup(bool act) {
    auto* g = named<QGroupBox>(this, act ? "gbAct" : "gbTvk", act ? u("Výběr aktivit") : u("Výběr pracovišť"));
    tint(g, act ? kYellow : kBlue);
    auto* v = new QVBoxLayout(g);
    auto* buttons = new QHBoxLayout;
    auto* all = named<QPushButton>(g, act ? "btnSelAllAct" : "btnSelAllTvk", u("Vybrat všechny"));
    auto* nil = named<QPushButton>(g, act ? "btnSelNilAct" : "btnSelNilTvk", u("Zrušit výběr všech"));
    // References to the member pointers let the code below fill the activity or the workplace
    // members without a second copy. The same is done for the tabs, both lists and the mode label.
    QLabel*& count = act ? lbl7_ : lbl6_;
    count = named<QLabel>(g, act ? "lbl7" : "lbl6");
    buttons->addWidget(all);
    buttons->addWidget(nil);
    buttons->addWidget(count);
    v->addLayout(buttons);
    QTabWidget*& pgc = act ? pgcAct_ : pgcTvk_;
    pgc = named<QTabWidget>(g, act ? "pgcAct" : "pgcTvk");
    QListWidget*& items = act ? chklSelAct_ : chklSelTvk_;
    QListWidget*& groups = act ? chklGrpAct_ : chklGrpTvk_;
    items = named<QListWidget>(pgc, act ? "chklSelAct" : "chklSelTvk");
    auto* grpPage = new QWidget(pgc);
    auto* gv = new QVBoxLayout(grpPage);
    groups = named<QListWidget>(grpPage, act ? "chklGrpAct" : "chklGrpTvk");
    gv->addWidget(groups, 1);
    gv->addWidget(new QLabel(act ? u("Nastaví jednotlivé aktivity") : u("Nastaví jednotlivá pracoviště"), grpPage));
    pgc->addTab(items, LngWi("Jednotlive", "Jednotlivě"));
    pgc->addTab(grpPage, act ? LngWi("Souhrnne", "Souhrnně") : LngWi("PoSkupinach", "Po skupinách"));
    for (QListWidget* l : {items, groups}) tint(l, act ? kYellow : kBlue);
    v->addWidget(pgc, 1);
    QLabel*& mode = act ? lblSelModeAct_ : lblSelModeTvk_;
    mode = named<QLabel>(g, act ? "lblSelModeAct" : "lblSelModeTvk");
    v->addWidget(mode);

    // itemChanged is also raised while fillChecks builds the items; checksClicked filters that out
    // by refreshing_.
    connect(items, &QListWidget::itemChanged, this, [this, act] { checksClicked(act, false); });
    connect(groups, &QListWidget::itemChanged, this, [this, act] { checksClicked(act, true); });
    connect(all, &QPushButton::clicked, this, [this, act, pgc] {
        // Page 1 holds the groups, so the button works on the list the user is looking at, either
        // the single items or the groups.
        FtrSelectAll(act, pgc->currentIndex() == 1, true);
        Refresh();
    });
    connect(nil, &QPushButton::clicked, this, [this, act, pgc] {
        FtrSelectAll(act, pgc->currentIndex() == 1, false);
        Refresh();
    });
    return g;
}

QWidget* TfMonFiltr::bottomPanel() {
    auto* p = named<QWidget>(this, "pnlBottom");
    auto* h = new QHBoxLayout(p);
    auto* tpl = named<QGroupBox>(p, "gbSablony", u("Šablony"));
    auto* tv = new QVBoxLayout(tpl);
    cbbSablony_ = named<QComboBox>(tpl, "cbbSablony");
    cbbSablony_->setPlaceholderText(u("Výběrem nastavíte filtr podle šablony"));
    cbbSablony_->setMinimumWidth(200);
    tv->addWidget(cbbSablony_);
    h->addWidget(tpl);
    auto* rel = named<QGroupBox>(p, "gbOdDoDen", u("Časté výběry Od - Do"));
    auto* rv = new QVBoxLayout(rel);
    cbbOdDoDen_ = named<QComboBox>(rel, "cbbOdDoDen");
    // The position of an entry is what RelOdDoDenFunc receives, so the order here is part of its
    // contract: 0 is today and 7 is last year.
    cbbOdDoDen_->addItems({u("dnes"), u("včera"), u("tento týden"), u("minulý týden"), u("tento měsíc"),
                           u("minulý měsíc"), u("tento rok"), u("minulý rok")});
    cbbOdDoDen_->setPlaceholderText(u("Výběrem nastavíte časový úsek"));
    // Adding entries to an empty box selects the first one; -1 takes that back so that the
    // placeholder shows.
    cbbOdDoDen_->setCurrentIndex(-1);
    rv->addWidget(cbbOdDoDen_);
    h->addWidget(rel);
    h->addWidget(named<QLabel>(p, "lblNote",
                               u("Časový úsek větší než 24 hodin\nje možné zobrazit jako sestavu výběrem Od - Do.\n"
                                 "Sestava se vytvoří po stisknutí tlačítka Filtrovat.")));
    h->addStretch(1);
    const std::pair<const char*, TFtrSender> days[] = {{"Dnes", TFtrSender::FiltrDnes},
                                                       {"Včera", TFtrSender::FiltrVcera},
                                                       {"Aktuální směna", TFtrSender::FiltrActual},
                                                       {"Minulá směna", TFtrSender::FiltrLastS}};
    // Object names are matched to the days above by position, so both arrays must keep the same
    // order.
    const char* names[] = {"btnDnes", "btnVcera", "btnActual", "btnLastS"};
    for (int i = 0; i < 4; ++i) {
        auto* b = named<QPushButton>(p, names[i], u(days[i].first));
        connect(b, &QPushButton::clicked, this, [this, s = days[i].second] {
            // Back to the single-day page first. The page handler returns at once for page 0, so
            // this causes no extra redraw.
            pgcDay_->setCurrentIndex(0);
            FtrDayButton(s);
            Refresh();
        });
        h->addWidget(b);
    }
    btnFilterStart_ = named<QPushButton>(p, "btnFilterStart", u("Filtrovat"));
    btnFilterStart_->setToolTip(u("Vytvořit sestavu"));
    btnFilterStart_->setStyleSheet("QPushButton { border: 2px solid aqua; border-radius: 6px; padding: 4px 12px; }");
    auto* close = named<QPushButton>(p, "btnClose", u("Zavřít"));
    btnFilterStop_ = named<QPushButton>(p, "btnFilterStop", u("Zastavit"));
    btnFilterStop_->setToolTip(u("Zastavit vytváření sestavy"));
    // Hidden until ProgressShow finds a report running.
    btnFilterStop_->hide();
    h->addWidget(btnFilterStart_);
    h->addWidget(btnFilterStop_);
    h->addWidget(close);

    // activated comes from the user's choice only, so clearing and refilling the box in ShowOn
    // does not apply a template.
    connect(cbbSablony_, &QComboBox::activated, this, [this](int i) {
        if (i < 0) return;
        cbbSablonyClickFunc3('F', cbbSablony_->itemText(i), TTemplateAsker::User);
        Refresh();
    });
    connect(cbbOdDoDen_, &QComboBox::activated, this, [this](int i) {
        // Switching the page runs its handler at once, which may copy the single day into empty
        // ends. It therefore comes before RelOdDoDenFunc, so that the copy cannot replace the
        // chosen period.
        pgcDay_->setCurrentIndex(1);
        if (RelOdDoDenFunc(i)) FtrDayListChange(TFtrSender::CbbOdDoDen);
        Refresh();
    });
    connect(btnFilterStart_, &QPushButton::clicked, this, [this] {
        btnFilterStartClick();
        // Brings up the stop button without waiting for the next progress step, if the report is
        // running by now.
        ProgressShow();
    });
    connect(btnFilterStop_, &QPushButton::clicked, this, [this] {
        ReportRunStop();
        Refresh();
    });
    // Closing only hides the window; hideEvent then saves its place and the filter.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    return p;
}

// Shows the window at its stored place, or just raises it if it is already open. The tabs and
// templates are set up on each opening, before the first Refresh.
void TfMonFiltr::ShowOn(QWidget* mainWindow) {
    if (isVisible()) {
        raise();
        return;
    }
    FtrWinPlaceRead();
    const TFtrWinPlace& w = FtrWinPlace;
    const QRect want(w.Left, w.Top, w.Width, w.Height);
    QScreen* screen = QGuiApplication::screenAt(want.topLeft());
    // The stored place counts only if its top left corner lies on a screen that exists now and is
    // not 0,0, which is taken as unset. With Left at 2500 and the second monitor gone, screenAt
    // gives null, and the window is centred over the main window in its stored size.
    if (screen && (w.Left != 0 || w.Top != 0)) {
        setGeometry(want);
    } else if (mainWindow) {
        resize(w.Width, w.Height);
        move(mainWindow->geometry().center() - rect().center());
    }
    // Setting the tabs raises currentChanged; the flag keeps its handler from altering the range
    // while the window is being prepared.
    refreshing_ = true;
    // The tabs follow the stored modes: day mode 2 opens the range page, and place or activity
    // mode 0 opens the groups page.
    pgcDay_->setCurrentIndex(FtrDayMode == 2 ? 1 : 0);
    pgcTvk_->setCurrentIndex(FtrPlaceMode == 0 ? 1 : 0);
    pgcAct_->setCurrentIndex(FtrActMode == 0 ? 1 : 0);
    cbbSablony_->clear();
    cbbSablony_->addItems(TemplateNames());
    cbbSablony_->setCurrentIndex(-1);
    refreshing_ = false;
    // Must come before Refresh, which only copies the filter's state into the widgets and works
    // nothing out itself.
    FtrDayListChange(TFtrSender::None);
    show();
    raise();
    Refresh();
}

void TfMonFiltr::fillDayList(QListWidget* w, const TDayList& l) {
    w->clear();
    for (const QString& n : l.Items) w->addItem(FiNameToDateStr(n) + " " + FiNameToDayName(n));
    // An ItemIndex of -1 leaves the list without a current row, which is how a missing choice
    // looks.
    w->setCurrentRow(l.ItemIndex);
}

// Rebuilds one of the four check lists from its global list, item for item, since checksClicked
// maps rows back by position. Call it with refreshing_ set: each item joins the widget on
// creation, so setting its flags and check state raises itemChanged.
void TfMonFiltr::fillChecks(QListWidget* w, bool act, bool groups) {
    const TCheckList& l = act ? (groups ? chklGrpAct : chklSelAct) : (groups ? chklGrpTvk : chklSelTvk);
    // clear() loses the current row, so it is remembered and set again if the new list is still
    // long enough.
    const int was = w->currentRow();
    w->clear();
    for (const TCheckItem& i : l) {
        auto* item = new QListWidgetItem(act && groups ? activityGroupCaption(i.Text) : Wi(i.Text), w);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Grey wins over Checked: an item with both set is shown as partly checked.
        item->setCheckState(i.Grey ? Qt::PartiallyChecked : i.Checked ? Qt::Checked : Qt::Unchecked);
        if (act && groups && !i.Text.empty() && i.Text[0] == '=') {
            QFont f = item->font();
            f.setUnderline(true);
            item->setFont(f);
        }
    }
    if (was >= 0 && was < w->count()) w->setCurrentRow(was);
}

// Draws the table of time spans from sgOdDo. It is called from Refresh as well as from single
// handlers, so it puts refreshing_ back to its former value; plain false would lift the guard
// while Refresh still has the check lists to fill.
void TfMonFiltr::fillGrid() {
    const bool was = refreshing_;
    refreshing_ = true;
    sgOdDo_->setRowCount(static_cast<int>(sgOdDo.size()));
    for (size_t r = 0; r < sgOdDo.size(); ++r)
        for (int c = 0; c < 3; ++c) {
            // A stored row may have fewer than three cells; the missing ones are drawn empty.
            const QString t = c < sgOdDo[r].size() ? sgOdDo[r][c] : QString();
            QString shown = t;
            // Column 0 stores a digit that is drawn as a sign: "5" a blue arrow, "3" a red cross,
            // "1" a green tick, and other values nothing.
            if (c == 0) shown = t == "5" ? u("▶") : t == "3" ? u("✗") : t == "1" ? u("✓") : QString();
            auto* item = new QTableWidgetItem(shown);
            if (c == 0 || r == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c == 0) item->setForeground(t == "3" ? QColor(Qt::red) : t == "5" ? QColor(Qt::blue) : QColor(Qt::darkGreen));
            if (r == 0) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // redraws do not pile up items.
            sgOdDo_->setItem(static_cast<int>(r), c, item);
        }
    refreshing_ = was;
}

void TfMonFiltr::ProgressShow() {
    const TReportBars& b = ReportBars;
    // At least 1 as the maximum, because Qt shows a range of 0 to 0 as a busy bar. The position is
    // clamped to the same limits: maximum 0 and position 3 give a full bar of 1.
    pbOdDoFtr_->setRange(0, std::max(1, b.RangeMax));
    pbOdDoFtr_->setValue(std::clamp(b.RangePos, 0, std::max(1, b.RangeMax)));
    pb1DenFtr_->setRange(0, std::max(1, b.PageMax));
    pb1DenFtr_->setValue(std::clamp(b.PagePos, 0, std::max(1, b.PageMax)));
    btnFilterStop_->setVisible(ReportRunning());
}

// Copies the whole filter state from the globals into the widgets and changes none of it. The flag
// stays set to the end, so an early return added here would have to clear it, or the guarded
// handlers would stay deaf.
void TfMonFiltr::Refresh() {
    refreshing_ = true;
    fillDayList(lst1_, lstDayList1);
    fillDayList(lstOd_, lstDayListOd);
    fillDayList(lstDo_, lstDayListDo);
    const TFtrDayTexts& t = FtrDayTexts;
    lbl1Day_->setText(t.Day1);
    lblFrom_->setText(t.From);
    lblTo_->setText(t.To);
    const QString colour = t.FromToRed ? "color: red;" : "color: black;";
    lblFrom_->setStyleSheet(colour);
    lblTo_->setStyleSheet(colour);
    lbl3x_->setText(t.WorkDays);
    lblSelDayMode_->setText(t.DayMode);
    btnFilterStart_->setVisible(t.StartVisible);
    btnFilterStart_->setEnabled(t.StartEnabled);
    ProgressShow();

    const TDaySettings& d = DaySet;
    lblS1_->setText(shiftText(d.Shift1From, d.Shift1To));
    lblS2_->setText(shiftText(d.Shift2From, d.Shift2To));
    lblS3_->setText(shiftText(d.Shift3From, d.Shift3To));
    // A third shift whose start is one hour after its end has no hours, for example from 6 to 5;
    // its button and label are then disabled, and eventFilter ignores clicks on the label.
    const bool twoShifts = d.Shift3From == d.Shift3To + 1;
    lblS3_->setEnabled(!twoShifts);
    rbS3_->setEnabled(!twoShifts);
    // Indexed by the number of the TFtrTime value, so the order must follow that enum. Place 0 has
    // no button, so FtrRbTime must be 1 to 5 here.
    QRadioButton* rbs[] = {nullptr, rbS1_, rbS2_, rbS3_, rb24_, rbFromTo_};
    rbs[static_cast<int>(FtrRbTime)]->setChecked(true);
    // This button has no click handler; it merely shows that a row of the table is in force, and
    // disappears when another time choice is made.
    rbFromTo_->setVisible(FtrRbTime == TFtrTime::FromTo);
    edtOfs_->setValue(FtrOfsPosition);
    lbl4x_->setText(OdDoTexts().Lbl4x);
    fillGrid();

    const bool act = DayViews().ActivityViewVisible();
    // A hidden activity group is still filled below, so it is up to date when it appears again.
    gbAct_->setVisible(act);
    fillChecks(chklSelTvk_, false, false);
    fillChecks(chklGrpTvk_, false, true);
    fillChecks(chklSelAct_, true, false);
    fillChecks(chklGrpAct_, true, true);
    lbl6_->setText(QString::number(chklSelTvk.size()));
    lbl7_->setText(QString::number(chklSelAct.size()));
    lblSelModeTvk_->setText(FtrPlaceMode == 1 ? LngWi("VybranoJednotliv", "Vybráno jednotlivě")
                                              : LngWi("VybranoPoSkupina", "Vybráno po skupinách"));
    lblSelModeAct_->setText(FtrActMode == 1 ? LngWi("VybranoJednotliv", "Vybráno jednotlivě")
                                            : LngWi("VybranoSouhrnne", "Vybráno souhrnně"));
    refreshing_ = false;
}

// Common end of the four time buttons: the filter takes the choice, it is saved, and the window is
// redrawn.
void TfMonFiltr::timeClick(int sender) {
    if (refreshing_) return;
    FtrTimeChange(static_cast<TFtrSender>(sender));
    FtrOld_SaveToIni();
    Refresh();
}

// Carries the checks of one list over to its global list, then names that list to
// FtrSelectionApply. Refresh redraws the single items and the groups together, so effects on the
// other list show at once.
void TfMonFiltr::checksClicked(bool act, bool groups) {
    if (refreshing_) return;
    QListWidget* w = act ? (groups ? chklGrpAct_ : chklSelAct_) : (groups ? chklGrpTvk_ : chklSelTvk_);
    TCheckList& l = act ? (groups ? chklGrpAct : chklSelAct) : (groups ? chklGrpTvk : chklSelTvk);
    // Stops at the shorter of the widget and the global list. Partly checked items are skipped, so
    // their stored Checked value stays as it was.
    for (int i = 0; i < w->count() && i < static_cast<int>(l.size()); ++i)
        if (w->item(i)->checkState() != Qt::PartiallyChecked) l[i].Checked = w->item(i)->checkState() == Qt::Checked;
    FtrSelectionApply(act ? (groups ? TFtrSender::ChklGrpAct : TFtrSender::ChklSelAct)
                          : (groups ? TFtrSender::ChklGrpTvk : TFtrSender::ChklSelTvk));
    FtrOld_SaveToIni();
    Refresh();
}

void TfMonFiltr::save() {
    // The values fill the record in the order of its fields, with top before left. The frame is
    // left out here just as in setGeometry in ShowOn, so the window does not creep from one
    // opening to the next.
    FtrWinPlace = {geometry().top(), geometry().left(), width(), height()};
    FtrOld_SaveToIni();
}

// Hiding is the one point that the close button and the title bar share, so the place and the
// filter are saved here for both.
void TfMonFiltr::hideEvent(QHideEvent* e) {
    save();
    QWidget::hideEvent(e);
}

// contains is asked before the [] lookup, which would otherwise add an empty entry for an unknown
// object. click() acts like a real press and so runs timeClick. The event is passed on, not
// swallowed.
bool TfMonFiltr::eventFilter(QObject* o, QEvent* e) {
    // A click on a shift's times checks its button.
    if (e->type() == QEvent::MouseButtonRelease && shiftOf_.contains(o) && shiftOf_[o]->isEnabled()) shiftOf_[o]->click();
    return QWidget::eventFilter(o, e);
}
