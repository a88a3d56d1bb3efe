#pragma once
// The summary detail of a workplace (TfSumFok) and the properties of a workplace (TfPracFok).
#include "reporting/views/uSumFok.h"

#include <QWidget>

class QLabel;
class QStackedWidget;

class TfSumFok : public QWidget {
    Q_OBJECT
public:
    explicit TfSumFok(QWidget* parent = nullptr);
    void Fill(const TSumFokTexts& t);

signals:
    // The chart by hours of the shown workplace (btn1): its name and the period's two ends.
    void ChartWanted(const QString& name, const QString& od, const QString& doStr);

private:
    QLabel* img1_;
    QLabel* img2_;
};

class TfPracFok : public QWidget {
    Q_OBJECT
public:
    explicit TfPracFok(QWidget* parent = nullptr);
    void Fill(const TPracFokTexts& t);

private:
    QStackedWidget* pgc2_;
    QStackedWidget* pgc1_;
};
