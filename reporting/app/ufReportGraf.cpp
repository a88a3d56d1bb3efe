/*
 * Draws a report chart in a dialog and prints it or saves it as a picture. Refresh keeps the
 * input, and FormRefresh turns it into the model shown_ for the chosen chart type, from which draw
 * builds a new QChart. The draw methods collect the texts to stand at values or pies in placed_,
 * and placeTexts moves them whenever the plot area or the window changes. Drawn and AxisLabels
 * read the content back from the live chart, not from the model. TReportChartWindows holds one 2D
 * and one 3D window and registers itself as their access point while it lives.
 */
#include "reporting/app/ufReportGraf.h"

#include "common/uLanguage.h"
#include "reporting/app/ufNamed.h"
#include "reporting/views/uTarvexIni.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScatterSeries>
#include <QSet>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QColor kPalette[] = {QColor(0xD9, 0x3A, 0x2F), QColor(0x2E, 0x6F, 0xD8), QColor(0x3C, 0xA0, 0x3C),
                           QColor(0xF0, 0xA3, 0x0A), QColor(0x8E, 0x44, 0xAD), QColor(0x16, 0xA2, 0xB8),
                           QColor(0xD3, 0x54, 0x00), QColor(0x5D, 0x6D, 0x7E), QColor(0xC2, 0x18, 0x5B),
                           QColor(0x55, 0x6B, 0x2F), QColor(0x1B, 0x4F, 0x72), QColor(0xB7, 0x95, 0x0B)};
constexpr size_t kColours = sizeof(kPalette) / sizeof(kPalette[0]);
// Colours repeat after the twelfth, so index 12 gets the colour of index 0 again.
QColor colour(size_t i) { return kPalette[i % kColours]; }

// Print margins in percent of the page: left, top, right, bottom.
constexpr double kMargins[4] = {15, 28, 15, 28};

// A category axis keeps each label once; two lines may name the same operator.
const QChar kSpacer(0x200B);

// Dynamic property of a pie slice that holds its category index; drawPies sets it, and the legend
// loop and Drawn read it.
const char* kCategory = "category";

}  // namespace

TfReportGraf::TfReportGraf(bool threeD, QWidget* parent) : QDialog(parent), threeD_(threeD) {
    setObjectName(threeD ? "fReportGraf3D" : "fReportGraf2D");
    setWindowTitle(u("Sestava - graf"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto* btn3 = named<QPushButton>(this, "btn3", u("Tisk"));
    auto* btn1 = named<QPushButton>(this, "btn1", u("Uložit obrázek"));
    for (QPushButton* b : {btn3, btn1}) {
        // In a dialog push buttons are auto-default, so without this Enter could start a print or
        // open the save dialog.
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    v->addLayout(top);
    chart_ = new QChart;
    chart_->setTitle("TChart");
    view_ = named<QChartView>(this, "cht1", chart_);
    view_->setRenderHint(QPainter::Antialiasing);
    v->addWidget(view_, 1);

    auto* pnl = named<QWidget>(this, "pnl1");
    auto* h = new QHBoxLayout(pnl);
    h->addWidget(new QLabel(u("Typ grafu"), pnl));
    cbb1_ = named<QComboBox>(pnl, "cbb1");
    cbb1_->addItems(ReportChartKindNames());
    // The cast relies on the names being listed in the order of the enum. The signal is connected
    // further down, so this first choice does not draw before there is any input.
    cbb1_->setCurrentIndex(static_cast<int>(TReportChartKind::Bar));
    h->addWidget(cbb1_);
    // The checkbox exists only in the 2D window, so each use of chk1_ stands behind a test of
    // threeD_ or of the pointer.
    if (!threeD) {
        chk1_ = named<QCheckBox>(pnl, "chk1", u("Každý bod vlastní barvu"));
        chk1_->setChecked(true);
        h->addWidget(chk1_);
        connect(chk1_, &QCheckBox::toggled, this, [this] { FormRefresh(); });
    }
    h->addStretch(1);
    v->addWidget(pnl);

    connect(cbb1_, &QComboBox::currentIndexChanged, this, [this] { FormRefresh(); });
    connect(btn3, &QPushButton::clicked, this, [this] {
        QPrintPreviewDialog dlg(this);
        dlg.setObjectName("dlgPnt1");
        dlg.printer()->setPageOrientation(QPageLayout::Landscape);
        // The preview asks for painting again whenever its page settings change, so PrintTo must
        // be repeatable and leave the chart as it is.
        connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
        dlg.exec();
    });
    connect(btn1, &QPushButton::clicked, this, [this] {
        QFileDialog dlg(this, u("Uložit obrázek grafu"), QString(),
                        u("Bitmapa (*.bmp);;Obrázek PNG (*.png);;Obrázek JPEG (*.jpg)"));
        dlg.setObjectName("svpctrdlg1");
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension becomes a .bmp one, and SaveToBitmap takes the format
        // from the extension.
        dlg.setDefaultSuffix("bmp");
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
        const QString error = SaveToBitmap(dlg.selectedFiles().front());
        if (!error.isEmpty()) QMessageBox::critical(this, QApplication::applicationName(), error);
    });
    Language->RewriteForm(this);
    resize(900, 620);
}

// The input is kept so that a change of the chart type or of the checkbox can redraw without the
// caller.
void TfReportGraf::Refresh(const TReportChartInput& in) {
    in_ = in;
    FormRefresh();
}

void TfReportGraf::FormRefresh() {
    shown_ = ReportChart(threeD_, in_, ReportChartKindOf(cbb1_->currentText()));
    draw();
}

void TfReportGraf::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    placeTexts();
}

// With the checkbox off, or in the 3D window where there is none, every point gets the first
// colour.
QColor TfReportGraf::pointColour(size_t i) const { return chk1_ && chk1_->isChecked() ? colour(i) : colour(0); }

void TfReportGraf::draw() {
    // A new chart each time: axes taken off a chart of Qt Charts leave their drawing behind.
    QChart* old = chart_;
    chart_ = new QChart;
    // The plot area may get its final size only in a later layout, after draw has ended; this
    // signal then moves the texts to their right places.
    connect(chart_, &QChart::plotAreaChanged, this, [this] { placeTexts(); });
    view_->setChart(chart_);
    // setChart hands the previous chart back to the caller, so it is deleted here, and only after
    // the view has let go of it.
    delete old;
    // The text items were children of the deleted chart, so the pointers in placed_ are dangling
    // until this line. Nothing that may call placeTexts can come in between.
    placed_.clear();
    QStringList title;
    // The title is shown as HTML because of the line breaks, so a "<" or "&" in the data has to be
    // escaped to appear as written.
    for (const QString& line : shown_.Title) title << line.toHtmlEscaped();
    chart_->setTitle(title.join("<br>"));
    chart_->legend()->setVisible(threeD_);
    chart_->legend()->setAlignment(Qt::AlignRight);
    switch (shown_.Kind) {
        case TReportChartKind::Pie: drawPies(); break;
        case TReportChartKind::Bar: drawBars(); break;
        default: drawXY(); break;
    }
    placeTexts();
}

// Draws the line, point and area kinds, one chart series for each series of the model.
void TfReportGraf::drawXY() {
    const TReportChartKind kind = shown_.Kind;
    for (size_t s = 0; s < shown_.Series.size(); ++s) {
        const TReportChartSeries& ser = shown_.Series[s];
        QXYSeries* xy = nullptr;
        if (kind == TReportChartKind::Point) {
            auto* sc = new QScatterSeries;
            sc->setMarkerSize(9);
            xy = sc;
        } else {
            xy = new QLineSeries;
            xy->setPointsVisible(kind == TReportChartKind::Line);
            xy->setMarkerSize(7);
        }
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(ser.Points.size()));
        for (const TReportChartPoint& p : ser.Points) points << QPointF(p.X, p.Y);
        xy->replace(points);
        const QColor c = threeD_ ? colour(s) : colour(0);
        xy->setColor(c);
        if (auto* sc = qobject_cast<QScatterSeries*>(xy)) sc->setBorderColor(c.darker(130));
        QAbstractSeries* added = xy;
        if (kind == TReportChartKind::Area) {
            // The cast holds because the area kind took the QLineSeries branch above. The line is
            // only the upper edge: the area alone is added to the chart, and it fills down to the
            // bottom of the plot area.
            auto* area = new QAreaSeries(static_cast<QLineSeries*>(xy));
            QColor fill = c;
            // Groups over each other stay visible through the ones in front.
            if (threeD_) fill.setAlpha(150);
            area->setColor(fill);
            area->setBorderColor(c.darker(130));
            added = area;
        } else if (!threeD_ && chk1_->isChecked()) {
            // A colour set for a single point appears on its marker, so the markers have to be
            // visible.
            xy->setPointsVisible(true);
            for (int i = 0; i < points.size(); ++i)
                xy->setPointConfiguration(i, QXYSeries::PointConfiguration::Color, pointColour(static_cast<size_t>(i)));
        }
        added->setName(ser.Title);
        chart_->addSeries(added);
        // The label only decides whether the point gets a text. The text itself is made in addAxes
        // from the Y value, so the item stays null until then.
        for (const TReportChartPoint& p : ser.Points)
            if (!p.Label.isEmpty()) placed_.push_back({nullptr, QPointF(p.X, p.Y), 0});
    }
    addAxes();
}

void TfReportGraf::drawBars() {
    // The X of a point is used directly as an index into the categories, so it must be a whole
    // number from 0 to categories - 1.
    const size_t categories = static_cast<size_t>(shown_.Categories.size());
    if (!threeD_) {
        const TReportChartSeries& ser = shown_.Series.front();
        // A bar of its own colour each: one set per colour, stacked, each holding only its bars.
        const size_t sets = chk1_->isChecked() ? std::max<size_t>(1, std::min(kColours, ser.Points.size())) : 1;
        // A plain bar series would put the sets side by side and make each bar a thin strip off
        // its tick; stacking keeps the full width. Drawn also tells the two cases apart by this
        // class.
        QAbstractBarSeries* bars = sets > 1 ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                                            : static_cast<QAbstractBarSeries*>(new QBarSeries);
        // The unused places hold 0 and add no height to the stack, so each category shows just the
        // bar of the set that owns it.
        std::vector<QList<qreal>> values(sets, QList<qreal>(static_cast<qsizetype>(categories), 0));
        for (size_t i = 0; i < ser.Points.size(); ++i) {
            const TReportChartPoint& p = ser.Points[i];
            // With 14 points there are 12 sets, and point 13 goes to set 13 % 12 = 1, which has
            // the same colour that colour(13) would give. With one set everything lands in set 0.
            values[i % sets][static_cast<qsizetype>(p.X)] = p.Y;
            if (!p.Label.isEmpty()) placed_.push_back({nullptr, QPointF(p.X, p.Y), 0});
        }
        for (size_t k = 0; k < sets; ++k) {
            auto* set = new QBarSet(ser.Title);
            set->append(values[k]);
            set->setColor(colour(k));
            set->setBorderColor(colour(k).darker(130));
            bars->append(set);
        }
        bars->setBarWidth(0.7);
        chart_->addSeries(bars);
        addAxes();
        return;
    }
    auto* bars = new QBarSeries;
    const size_t count = shown_.Series.size();
    // One group gives bars 0.5 of a category wide; from two groups on the limit of 0.9 applies and
    // leaves a gap between categories.
    const double width = std::min(0.9, 0.5 * static_cast<double>(std::max<size_t>(count, 1)));
    for (size_t s = 0; s < count; ++s) {
        const TReportChartSeries& ser = shown_.Series[s];
        QList<qreal> values(static_cast<qsizetype>(categories), 0);
        // Tells an untouched 0 from a real value; without it a negative first value would lose to
        // the initial 0.
        std::vector<bool> met(categories, false);
        for (const TReportChartPoint& p : ser.Points) {
            const auto c = static_cast<size_t>(p.X);
            // Two lines of one group in one category stand in one place; the taller one shows.
            values[static_cast<qsizetype>(c)] = met[c] ? std::max(values[static_cast<qsizetype>(c)], p.Y) : p.Y;
            met[c] = true;
            if (!p.Label.isEmpty()) {
                // Centre of this group's bar within the category. With two groups, width 0.9 and
                // category 3, the texts stand at 2.775 and 3.225.
                const double x = p.X - width / 2 + (static_cast<double>(s) + 0.5) * width / static_cast<double>(count);
                placed_.push_back({nullptr, QPointF(x, p.Y), 0});
            }
        }
        auto* set = new QBarSet(ser.Title);
        set->append(values);
        set->setColor(colour(s));
        set->setBorderColor(colour(s).darker(130));
        bars->append(set);
    }
    bars->setBarWidth(width);
    chart_->addSeries(bars);
    addAxes();
}

void TfReportGraf::drawPies() {
    const size_t count = shown_.Series.size();
    // The pies fill a nearly square grid row by row: five pies give 3 columns and 2 rows. With no
    // pies cols is 0, so the row count avoids the division.
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int rows = cols > 0 ? (static_cast<int>(count) + cols - 1) / cols : 1;
    QSet<int> named;
    for (size_t s = 0; s < count; ++s) {
        const TReportChartSeries& ser = shown_.Series[s];
        auto* pie = new QPieSeries;
        pie->setName(ser.Title);
        const int col = static_cast<int>(s) % std::max(cols, 1), row = static_cast<int>(s) / std::max(cols, 1);
        const double size = 0.8 / std::max(cols, rows);
        pie->setHorizontalPosition((col + 0.5) / std::max(cols, 1));
        // The centre lies a little below the middle of its cell, which leaves room for the title
        // above the pie. The fifth of five pies is centred at 0.5 across and 0.775 down.
        pie->setVerticalPosition((row + 0.55) / rows);
        pie->setPieSize(size);
        for (size_t i = 0; i < ser.Points.size(); ++i) {
            const TReportChartPoint& p = ser.Points[i];
            // 2D: one slice per line, named on the chart; 3D: the categories in the legend.
            const int cat = static_cast<int>(p.X);
            const QString label = threeD_ ? shown_.Categories.value(cat) : p.Label;
            QPieSlice* slice = pie->append(label, p.Y);
            slice->setProperty(kCategory, cat);
            // In 3D the colour follows the category, so one category looks the same in all pies
            // and a single legend entry can stand for it.
            slice->setColor(threeD_ ? colour(static_cast<size_t>(cat)) : colour(i));
            slice->setLabelVisible(!threeD_ && ser.Points.size() <= 40);
        }
        // The legend has markers for a series only once it is in the chart, so this comes before
        // the loop over them.
        chart_->addSeries(pie);
        // The legend names each category once, in the colour all pies give it.
        for (QLegendMarker* m : chart_->legend()->markers(pie)) {
            auto* pm = qobject_cast<QPieLegendMarker*>(m);
            const int cat = pm ? pm->slice()->property(kCategory).toInt() : -1;
            m->setVisible(cat >= 0 && !named.contains(cat));
            named.insert(cat);
        }
        if (threeD_) {
            // A pie size above 0 tells placeTexts that the point is a fraction of the plot area
            // and not an axis value. The item is made here because pies do not go through addAxes.
            placed_.push_back({nullptr, QPointF(pie->horizontalPosition(), pie->verticalPosition()), size});
            placed_.back().item = new QGraphicsSimpleTextItem(ser.Title, chart_);
        }
    }
}

// Needs the series already in the chart and placed_ filled, so the draw methods call it last.
void TfReportGraf::addAxes() {
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Each category ends at its index and carries its label there, so label i stands at x = i,
    // where the points are. The start has to lie below the first end value, 0.
    x->setStartValue(-1);
    QSet<QString> seen;
    for (int i = 0; i < shown_.Categories.size(); ++i) {
        // A second "A" becomes "A" with an invisible character appended; the axis would otherwise
        // drop it. AxisLabels removes the character again.
        QString label = shown_.Categories[i];
        while (seen.contains(label)) label += kSpacer;
        seen.insert(label);
        x->append(label, i);
    }
    // Half a category is added on both sides so that the outer bars fit: five categories give -0.5
    // to 4.5. An empty chart still gets the range of one category.
    x->setRange(-0.5, std::max<qsizetype>(shown_.Categories.size(), 1) - 0.5);
    x->setTitleText(shown_.BottomTitle);
    x->setGridLineVisible(false);
    if (shown_.Categories.size() > 8) x->setLabelsAngle(-90);
    // Both limits start at 0, so the zero line is in the range whatever the values are.
    double lo = 0, hi = 0;
    for (const TReportChartSeries& s : shown_.Series)
        for (const TReportChartPoint& p : s.Points) lo = std::min(lo, p.Y), hi = std::max(hi, p.Y);
    auto* y = new QValueAxis;
    y->setTitleText(shown_.LeftTitle);
    // A maximum of 40 gives an upper limit of 42, leaving room for the texts, before the rounding
    // to even ticks. If all values are 0 the range is 0 to 1 instead of empty.
    y->setRange(lo, hi > lo ? hi * 1.05 : lo + 1);
    y->applyNiceNumbers();
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(y, Qt::AlignLeft);
    // Series and axes can be joined only when both belong to the chart, hence the order of these
    // loops.
    for (QAbstractSeries* s : chart_->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    // The chart is the parent of the items, so they are deleted with it at the next draw.
    for (TPlaced& p : placed_)
        if (!p.item) p.item = new QGraphicsSimpleTextItem(HoursLabel(p.value.y()), chart_);
}

void TfReportGraf::placeTexts() {
    if (placed_.empty()) return;
    const QRectF area = chart_->plotArea();
    // All series share the same two axes, so the first one can map the values of every series.
    QAbstractSeries* first = chart_->series().value(0);
    for (const TPlaced& p : placed_) {
        const QRectF box = p.item->boundingRect();
        QPointF at;
        if (p.pieSize > 0) {
            // The pie size is a fraction of the shorter side: in a plot area of 600 by 400 a size
            // of 0.8 gives a radius of 160. The title is centred 2 pixels above the circle.
            const double radius = p.pieSize / 2 * std::min(area.width(), area.height());
            at = QPointF(area.left() + p.value.x() * area.width() - box.width() / 2,
                         area.top() + p.value.y() * area.height() - radius - box.height() - 2);
        } else {
            at = chart_->mapToPosition(p.value, first) - QPointF(box.width() / 2, box.height() + 2);
        }
        p.item->setPos(at);
    }
}

QImage TfReportGraf::Picture() {
    // Never shown (an automatic export without a look at the window): laid out at its size.
    if (!isVisible()) layout()->activate();
    return view_->grab().toImage();
}

QString TfReportGraf::SaveToBitmap(const QString& fileName) {
    const QImage img = Picture();
    // The list of supported formats is in lower case, so "PNG" has to be lowered to match.
    const QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
    // A name without a picture extension still gets a bitmap, the format the export expects.
    const QByteArray format = QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray("bmp");
    // Returns the message for the user, or an empty string on success; the save button shows it
    // only if it is not empty.
    if (img.isNull() || !img.save(fileName, format.constData()))
        return u("Obrázek grafu nelze uložit: ") + fileName;
    return {};
}

void TfReportGraf::PrintTo(QPrinter& printer) {
    QPainter p(&printer);
    const QRect page = p.viewport();
    // The margins leave 70 % of the width and 44 % of the height: a page of 1000 by 700 gives a
    // target of 700 by 308 at 150, 196.
    const QRectF target(page.left() + page.width() * kMargins[0] / 100, page.top() + page.height() * kMargins[1] / 100,
                        page.width() * (100 - kMargins[0] - kMargins[2]) / 100,
                        page.height() * (100 - kMargins[1] - kMargins[3]) / 100);
    // The empty source rectangle means the whole visible view. Both modes scale it to the target,
    // but only the first may change its proportions.
    view_->render(&p, target, QRect(), PrnFitDetail ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
}

// Returns one value per category for each series. A category without a point is NaN for pies,
// lines, points and areas, but 0 for bars, which are filled with zeros.
std::vector<TfReportGraf::TDrawnSeries> TfReportGraf::Drawn() const {
    std::vector<TDrawnSeries> out;
    const size_t n = static_cast<size_t>(shown_.Categories.size());
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (QAbstractSeries* s : chart_->series()) {
        if (auto* pie = qobject_cast<QPieSeries*>(s)) {
            TDrawnSeries d{pie->name(), std::vector<double>(n, none)};
            for (QPieSlice* slice : pie->slices()) d.Values[slice->property(kCategory).toUInt()] = slice->value();
            out.push_back(d);
        } else if (auto* stacked = qobject_cast<QStackedBarSeries*>(s)) {
            TDrawnSeries d{stacked->barSets().value(0)->label(), std::vector<double>(n, 0)};
            // Only one set holds the value of a category and the others hold 0, so the sum gives
            // back the single series that drawBars split.
            for (QBarSet* set : stacked->barSets())
                for (int i = 0; i < set->count(); ++i) d.Values[static_cast<size_t>(i)] += set->at(i);
            out.push_back(d);
        } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(s)) {
            for (QBarSet* set : bars->barSets()) {
                TDrawnSeries d{set->label(), {}};
                for (int i = 0; i < set->count(); ++i) d.Values.push_back(set->at(i));
                out.push_back(d);
            }
        } else {
            // An area series has no points itself; they are taken from its upper line, while the
            // name comes from the area.
            auto* area = qobject_cast<QAreaSeries*>(s);
            const QXYSeries* xy = area ? area->upperSeries() : qobject_cast<QXYSeries*>(s);
            TDrawnSeries d{s->name(), std::vector<double>(n, none)};
            for (const QPointF& p : xy->points()) d.Values[static_cast<size_t>(std::lround(p.x()))] = p.y();
            out.push_back(d);
        }
    }
    return out;
}

QStringList TfReportGraf::AxisLabels() const {
    // A pie chart has no axes; value(0) is then null and the list comes back empty.
    auto* x = qobject_cast<QCategoryAxis*>(chart_->axes(Qt::Horizontal).value(0));
    QStringList labels = x ? x->categoriesLabels() : QStringList();
    for (QString& l : labels) l.remove(kSpacer);
    return labels;
}

TReportChartWindows::TReportChartWindows(QObject* parent)
    : QObject(parent), w2D_(std::make_unique<TfReportGraf2D>()), w3D_(std::make_unique<TfReportGraf3D>()) {
    // An open chart window must not keep the application running after its other windows are
    // closed.
    for (QWidget* w : {static_cast<QWidget*>(w2D_.get()), static_cast<QWidget*>(w3D_.get())})
        w->setAttribute(Qt::WA_QuitOnClose, false);
    InstallReportCharts(this);
}

// The body runs before the windows are destroyed, so the registration is gone before they are.
TReportChartWindows::~TReportChartWindows() { InstallReportCharts(nullptr); }

TfReportGraf& TReportChartWindows::Window(bool threeD) {
    return threeD ? static_cast<TfReportGraf&>(*w3D_) : static_cast<TfReportGraf&>(*w2D_);
}

// Works on a hidden window too, so a chart can be filled and saved without ever being shown.
void TReportChartWindows::Refresh(bool threeD, const TReportChartInput& input) { Window(threeD).Refresh(input); }

void TReportChartWindows::Show(bool threeD) {
    TfReportGraf& w = Window(threeD);
    w.show();
    // show alone does nothing for a window that is already open behind others, so it is raised and
    // activated as well.
    w.raise();
    w.activateWindow();
}

QString TReportChartWindows::SaveToBitmap(bool threeD, const QString& fileName) {
    return Window(threeD).SaveToBitmap(fileName);
}
