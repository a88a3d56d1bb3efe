/*
 * Draws an hourly chart with minutes as wide bars on the left axis and counts as narrow bars on
 * the right one. The constructor builds the series and axes once; GrafFill then replaces their
 * contents whenever the window is shown or another unit is chosen in the combo box. SeriesValues
 * and Labels read the drawn data back from the chart, with the same index meaning the same hour in
 * each.
 */
#include "reporting/app/ufGraf.h"

#include "common/uLanguage.h"
#include "reporting/app/ufDetail.h"
#include "reporting/app/ufNamed.h"
#include "reporting/views/uTarvexIni.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

// Returns a series with a single bar set and hands that set back through the reference, because
// GrafFill fills the set and not the series. The series owns the set once it is appended.
QBarSeries* bars(QBarSet*& set, const char* name, const QString& title, QColor colour, qreal width) {
    auto* s = new QBarSeries;
    s->setObjectName(name);
    s->setBarWidth(width);
    set = new QBarSet(title);
    set->setColor(colour);
    s->append(set);
    return s;
}

QValueAxis* valueAxis(const QString& title, QColor titleColour, QColor grid) {
    auto* a = new QValueAxis;
    a->setTitleText(title);
    a->setTitleBrush(titleColour);
    QPen pen(grid);
    pen.setStyle(Qt::DotLine);
    a->setGridLinePen(pen);
    return a;
}

}  // namespace

TfGraf::TfGraf(QWidget* parent) : QDialog(parent) {
    setObjectName("fGraf");
    setWindowTitle(u("Souhrnný detail - Graf po hodinách"));
    auto* v = new QVBoxLayout(this);
    chart_ = new QChart;
    QFont title = chart_->titleFont();
    title.setBold(true);
    chart_->setTitleFont(title);
    line_ = new QLineSeries;
    line_->setObjectName("Series2");
    line_->setName("X");
    line_->setColor(QColor(0x40, 0x00, 0x40));
    line_->setPointsVisible(true);
    // These are two series rather than two sets in one, because axes are attached to a whole
    // series and the two quantities need different vertical scales.
    QBarSeries* minutes = bars(minutes_, "Bar2", u("Minuty"), QColor(0, 160, 0), 0.8);
    QBarSeries* counts = bars(counts_, "brsrsSeries1", u("Cykly"), QColor(64, 96, 255), 0.4);
    chart_->addSeries(minutes);
    chart_->addSeries(counts);
    chart_->addSeries(line_);
    auto* x = new QBarCategoryAxis;
    x->setTitleText(u("Hodiny"));
    x->setLabelsAngle(-90);
    x->setGridLineVisible(false);
    QValueAxis* left = valueAxis(u("Minuty"), QColor(0, 128, 128), QColor(0, 128, 64));
    QValueAxis* right = valueAxis(u("Počet cyklů"), Qt::blue, QColor(128, 128, 255));
    // The axes have to belong to the chart before attachAxis can tie a series to them, and the
    // series must have been added as well.
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(left, Qt::AlignLeft);
    chart_->addAxis(right, Qt::AlignRight);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(minutes), static_cast<QAbstractSeries*>(line_)}) {
        s->attachAxis(x);
        s->attachAxis(left);
    }
    counts->attachAxis(x);
    counts->attachAxis(right);
    // The view takes ownership of the chart, which in turn owns the series and axes added to it,
    // so the raw pointers need no delete.
    auto* view = named<QChartView>(this, "cht1", chart_);
    v->addWidget(view, 1);

    auto* pnl1 = named<QWidget>(this, "pnl1");
    auto* h = new QHBoxLayout(pnl1);
    h->addWidget(new QLabel(u("Dělení na ose X pro osu Y\nosu Y označenou :"), pnl1));
    lbl3_ = ValueLabel(pnl1, "lbl3");
    h->addWidget(lbl3_);
    cbb1_ = named<QComboBox>(pnl1, "cbb1");
    cbb1_->addItems({u("Hodiny"), u("Minuty"), u("Sekundy")});
    h->addWidget(cbb1_);
    h->addWidget(new QLabel(u("vyneseny jsou průměry za hodinu"), pnl1));
    h->addStretch(1);
    auto* btn3 = named<QPushButton>(pnl1, "btn3", u("Tisk"));
    h->addWidget(btn3);
    v->addWidget(pnl1);
    // Connected after addItems, because adding the first item to an empty box changes the index
    // and would run GrafFill during construction.
    connect(cbb1_, &QComboBox::currentIndexChanged, this, [this] { GrafFill(); });
    connect(btn3, &QPushButton::clicked, this, [this] { PrintWindow(this, PrnFitDetail); });
    Language->RewriteForm(this);
    resize(640, 420);
}

void TfGraf::showEvent(QShowEvent* e) {
    // Signals are blocked so that going back to hours does not fill the chart a second time. The
    // explicit call below is needed anyway, since an unchanged index emits nothing.
    cbb1_->blockSignals(true);
    cbb1_->setCurrentIndex(0);
    cbb1_->blockSignals(false);
    GrafFill();
    QDialog::showEvent(e);
}

void TfGraf::GrafFill() {
    In.Divide = cbb1_->currentIndex();
    // The leading :: picks the free function; without it the member of the same name would be
    // found. The combo box index is the divisor choice: 0 hours, 1 minutes, 2 seconds.
    data_ = ::GrafFill(In);
    chart_->setTitle(data_.Title.join("<br>"));
    line_->clear();
    minutes_->remove(0, minutes_->count());
    counts_->remove(0, counts_->count());
    QStringList labels;
    double topM = 0, topC = 0;
    for (size_t i = 0; i < data_.Points.size(); ++i) {
        const TGrafPoint& p = data_.Points[i];
        // A category axis keeps each text once; a window over two days names a clock hour twice.
        QString label = p.Label;
        while (labels.contains(label)) label += QChar(0x200B);
        // A repeated text has by now been given invisible zero-width spaces: a second "07" becomes
        // "07" plus one, a third "07" plus two. Without that the axis would have fewer categories
        // than there are bars, and the later bars would stand over wrong hours.
        labels << label;
        // The point goes to x = i, the centre of category i, at height 0, so the line runs along
        // the bottom of the chart.
        line_->append(static_cast<qreal>(i), 0);
        minutes_->append(p.Minutes);
        counts_->append(p.Count);
        topM = std::max(topM, p.Minutes);
        topC = std::max(topC, p.Count);
    }
    auto* x = qobject_cast<QBarCategoryAxis*>(chart_->axes(Qt::Horizontal).value(0));
    if (x) {
        x->clear();
        x->append(labels);
    }
    const QList<QAbstractAxis*> ys = chart_->axes(Qt::Vertical);
    for (QAbstractAxis* a : ys) {
        auto* y = qobject_cast<QValueAxis*>(a);
        if (!y) continue;
        const bool left = y->alignment() == Qt::AlignLeft;
        const double top = left ? topM : topC;
        // A tenth of headroom is left above the highest bar: a maximum of 50 gives a range of 0 to
        // 55. With only zeros the range is 0 to 1, since a range from 0 to 0 has no height to draw
        // in.
        y->setRange(0, top > 0 ? top * 1.1 : 1);
        if (!left) y->setTitleText(data_.Unit);
    }
    counts_->setLabel(data_.Unit);
    lbl3_->setText(data_.Unit);
}

// Series 0 is the line, 1 the minutes and any other number the counts.
std::vector<double> TfGraf::SeriesValues(int series) const {
    std::vector<double> v;
    if (series == 0) {
        for (const QPointF& p : line_->points()) v.push_back(p.y());
        return v;
    }
    const QBarSet* s = series == 1 ? minutes_ : counts_;
    for (int i = 0; i < s->count(); ++i) v.push_back(s->at(i));
    return v;
}

QStringList TfGraf::Labels() const {
    auto* x = qobject_cast<QBarCategoryAxis*>(chart_->axes(Qt::Horizontal).value(0));
    QStringList labels = x ? x->categories() : QStringList();
    // Removes the zero-width spaces that GrafFill added, so the caller gets the plain texts and
    // may see the same hour twice.
    for (QString& l : labels) l.remove(QChar(0x200B));
    return labels;
}
