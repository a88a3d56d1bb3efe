/*
 * Shows one hour divided into sixty parts, as a bar chart and as a table below it, with a division
 * by minutes or seconds chosen in cbb1. The caller puts the data into In before the window is
 * shown; showEvent, a change of cbb1 and a Ctrl+click on the table then all lead to the member
 * MinFill. That method has the free function of the same name compute everything into out_ and
 * only copies the result to the widgets.
 */
#include "reporting/app/ufMinFok.h"

#include "common/uLanguage.h"
#include "reporting/app/ufDetail.h"
#include "reporting/app/ufNamed.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uTarvexIni.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

TfMinFok::TfMinFok(QWidget* parent) : QDialog(parent) {
    setObjectName("fMinFok");
    setWindowTitle(u("Hodinový detail - Graf a Tabulka po minutách"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(named<QLabel>(this, "lbl1", u("Dělení na ose X")));
    cbb1_ = named<QComboBox>(this, "cbb1");
    cbb1_->addItems({u("Minuty"), u("Sekundy")});
    top->addWidget(cbb1_);
    lbl2_ = named<QLabel>(this, "lbl2");
    top->addWidget(lbl2_, 1);
    auto* btn3 = named<QPushButton>(this, "btn3", u("Tisk"));
    top->addWidget(btn3);
    v->addLayout(top);

    chart_ = new QChart;
    chart_->legend()->hide();
    auto* series = new QBarSeries;
    series->setObjectName("Series1");
    series->setBarWidth(1.0);
    bars_ = new QBarSet(QString());
    bars_->setColor(QColor(0, 255, 255));
    // The selected state of a bar serves as a second colour: MinFill selects the bars outside the
    // window to grey them.
    bars_->setSelectedColor(QColor(192, 192, 192));
    series->append(bars_);
    chart_->addSeries(series);
    auto* x = new QBarCategoryAxis;
    QStringList minutes;
    for (int i = 0; i < 60; ++i) minutes << QString::number(i);
    x->append(minutes);
    x->setTitleText(u("Minuty"));
    x->setLabelsAngle(-90);
    auto* y = new QValueAxis;
    y->setTitleText(u("Počet cyklů"));
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    auto* view = named<QChartView>(this, "cht1", chart_);
    view->setRenderHint(QPainter::Antialiasing, false);
    v->addWidget(view, 1);

    sgMin_ = named<QTableWidget>(this, "sgMin");
    sgMin_->horizontalHeader()->hide();
    sgMin_->verticalHeader()->hide();
    sgMin_->verticalHeader()->setDefaultSectionSize(16);
    sgMin_->horizontalHeader()->setDefaultSectionSize(30);
    sgMin_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 0 holds the row labels, columns 1 to 60 the parts 0 to 59.
    sgMin_->setColumnCount(61);
    QFont bold = sgMin_->font();
    bold.setBold(true);
    sgMin_->setFont(bold);
    // Mouse presses in a table arrive at its viewport, so the filter has to sit there and not on
    // sgMin_ itself.
    sgMin_->viewport()->installEventFilter(this);
    v->addWidget(sgMin_);

    // Connected only after addItems, which itself moves the index from -1 to 0 and would call
    // MinFill before the chart and the table exist.
    connect(cbb1_, &QComboBox::currentIndexChanged, this, [this] { MinFill(); });
    connect(btn3, &QPushButton::clicked, this, [this] { PrintWindow(this, PrnFitDetail); });
    Language->RewriteForm(this);
    resize(900, 480);
}

void TfMinFok::showEvent(QShowEvent* e) {
    // Each showing starts with minutes. Without the block, a return from index 1 to 0 would fill
    // the window twice; full_ is not reset and keeps its last state.
    cbb1_->blockSignals(true);
    cbb1_->setCurrentIndex(0);
    cbb1_->blockSignals(false);
    MinFill();
    QDialog::showEvent(e);
}

bool TfMinFok::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sgMin_->viewport() && event->type() == QEvent::MouseButtonPress &&
        (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        full_ = !full_;
        MinFill();
        // The press is consumed here, so a Ctrl+click does not also change the selection in the
        // table.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfMinFok::MinFill() {
    out_ = ::MinFill(In, cbb1_->currentIndex() == 1, full_);
    // Handed back to the input, so the next refill starts from the TvkY of this one.
    In.TvkY = out_.TvkY;
    chart_->setTitle(out_.Title);
    lbl2_->setText(out_.lbl2);
    const int rows = static_cast<int>(out_.Labels.size());
    sgMin_->setRowCount(rows);
    // The 16 repeats the row height set in the constructor; three rows give 17 * 3 + 25 = 76
    // pixels.
    sgMin_->setFixedHeight((16 + 1) * rows + 25);
    const QFontMetrics fm(sgMin_->font());
    for (int r = 0; r < rows; ++r) sgMin_->setItem(r, 0, new QTableWidgetItem(out_.Labels[r]));
    sgMin_->setColumnWidth(0, fm.horizontalAdvance(out_.Labels[0]) + 20);
    bars_->remove(0, bars_->count());
    for (int i = 0; i < 60; ++i) {
        const QStringList& cells = out_.Columns[static_cast<size_t>(i)];
        // A column may have fewer cells than there are labels; the rest of it is not written.
        for (int r = 0; r < rows && r < cells.size(); ++r) {
            auto* item = new QTableWidgetItem(cells[r]);
            item->setForeground(out_.InWindow[static_cast<size_t>(i)] ? Qt::black : QColor(192, 192, 192));
            sgMin_->setItem(r, i + 1, item);
        }
        // The width follows the second cell, but is at least that of "00"; value(1) gives an empty
        // text when that cell is absent.
        sgMin_->setColumnWidth(i + 1, std::max(fm.horizontalAdvance(cells.value(1)), fm.horizontalAdvance("00")) + 7);
        bars_->append(out_.Bars[static_cast<size_t>(i)]);
    }
    bars_->deselectAllBars();
    for (int i = 0; i < 60; ++i)
        if (!out_.InWindow[static_cast<size_t>(i)]) bars_->selectBar(i);
    double top = 0;
    for (const double b : out_.Bars) top = std::max(top, b);
    auto* y = qobject_cast<QValueAxis*>(chart_->axes(Qt::Vertical).value(0));
    if (y) {
        // A tenth of headroom above the highest bar: 50 gives an axis to 55. With all bars at zero
        // the axis runs to 1, as a range of 0 to 0 would have no height.
        y->setRange(0, top > 0 ? top * 1.1 : 1);
        y->setTitleText(out_.AxisTitle);
    }
}
