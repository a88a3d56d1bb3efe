#pragma once
// The report's chart windows (TfReportGraf2D, TfReportGraf3D) drawn with Qt Charts from the
// report window's table and choices, and the object that lets the report window drive them.
// The 3D chart shows its depth as one series per Z group: bars side by side, lines, points and
// areas over each other with a legend, pies one beside the other.
#include "reporting/views/uReportGraf.h"
#include "reporting/views/uReportWindow.h"

#include <QDialog>
#include <QImage>
#include <QObject>

#include <memory>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QGraphicsSimpleTextItem;
class QPrinter;

class TfReportGraf : public QDialog {
    Q_OBJECT
public:
    // Rebuilds the chart from the input, kept for the refreshes of the type combo box.
    void Refresh(const TReportChartInput& in);
    void FormRefresh();
    // The chart as a picture file, its format taken from the file's extension ("bmp", "png",
    // "jpg"); an error text, empty on success.
    QString SaveToBitmap(const QString& fileName);
    // The chart on the printer's page: scaled to the page when PrnFitDetail is on, else in
    // proportion, inside the print margins.
    void PrintTo(QPrinter& printer);
    // The chart's picture at the chart view's size, also before the window was first shown.
    QImage Picture();
    const TReportChart& Shown() const { return shown_; }
    // The values the chart's series hold, read back from the drawn series: per series its
    // title and per category its value (NaN where it has no point).
    struct TDrawnSeries {
        QString Title;
        std::vector<double> Values;
    };
    std::vector<TDrawnSeries> Drawn() const;
    QStringList AxisLabels() const;

protected:
    TfReportGraf(bool threeD, QWidget* parent);
    void resizeEvent(QResizeEvent* e) override;

private:
    void draw();
    void drawXY();
    void drawBars();
    void drawPies();
    void addAxes();
    void placeTexts();
    QColor pointColour(size_t i) const;

    bool threeD_;
    QChart* chart_;
    QChartView* view_;
    QComboBox* cbb1_;
    QCheckBox* chk1_ = nullptr;
    TReportChartInput in_;
    TReportChart shown_;
    // Texts the chart cannot place itself (point labels "h:mm", a title over each pie), kept
    // at their chart values and placed again whenever the plot area changes.
    struct TPlaced {
        QGraphicsSimpleTextItem* item;
        QPointF value;   // in the chart's values; over a pie its centre in parts of the plot area
        double pieSize;  // over a pie its size in parts of the plot area's shorter side, else 0
    };
    std::vector<TPlaced> placed_;
};

class TfReportGraf2D : public TfReportGraf {
    Q_OBJECT
public:
    explicit TfReportGraf2D(QWidget* parent = nullptr) : TfReportGraf(false, parent) {}
};

class TfReportGraf3D : public TfReportGraf {
    Q_OBJECT
public:
    explicit TfReportGraf3D(QWidget* parent = nullptr) : TfReportGraf(true, parent) {}
};

// Both chart windows, installed for the report window while this object lives.
class TReportChartWindows : public QObject, public IReportCharts {
    Q_OBJECT
public:
    explicit TReportChartWindows(QObject* parent = nullptr);
    ~TReportChartWindows() override;
    void Refresh(bool threeD, const TReportChartInput& input) override;
    void Show(bool threeD) override;
    QString SaveToBitmap(bool threeD, const QString& fileName) override;
    TfReportGraf& Window(bool threeD);

private:
    std::unique_ptr<TfReportGraf2D> w2D_;
    std::unique_ptr<TfReportGraf3D> w3D_;
};
