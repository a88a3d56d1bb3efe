#pragma once
// The summary chart by hours (TfGraf): worked minutes on the left axis, counts on the right,
// per hour of the window or of one activity run.
#include "reporting/views/uGraf.h"

#include <QDialog>

class QBarSet;
class QChart;
class QComboBox;
class QLabel;
class QLineSeries;

class TfGraf : public QDialog {
    Q_OBJECT
public:
    explicit TfGraf(QWidget* parent = nullptr);
    TGrafIn In;  // set by the caller before showing
    void GrafFill();
    // The values the series show (0 the line "X", 1 the minutes, 2 the counts).
    std::vector<double> SeriesValues(int series) const;
    QStringList Labels() const;
    const TGrafData& Shown() const { return data_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QChart* chart_;
    QLineSeries* line_;
    QBarSet* minutes_;
    QBarSet* counts_;
    QComboBox* cbb1_;
    QLabel* lbl3_;
    TGrafData data_;
};
