#pragma once
// The summary chart by hours (TfGraf) without widgets: per hour of the selected window, or of
// one activity run, the worked minutes and the input-1 counts of one workplace or one activity.
#include <QString>
#include <QStringList>

#include <vector>

struct TGrafIn {
    bool OdDo = false;     // the hours of one run (From..To its minutes) rather than the window
    int ActNdx = -1;       // the activity's index in aAct_Eval; -1 a workplace chart
    QString AnyName;       // the activity's or the workplace's name
    QString OdStr, DoStr;  // the period's ends for the title
    int From = 0, To = 0;  // first and last minute of a run (OdDo)
    int Divide = 0;        // cbb1: 0 "Hodiny", 1 "Minuty", 2 "Sekundy"
};

struct TGrafPoint {
    int Hour = 0;          // the hour slot, the bar's x
    QString Label;         // its clock hour
    double Minutes = 0;    // series 1
    double Count = 0;      // series 2
};

struct TGrafData {
    QStringList Title;     // two lines
    std::vector<TGrafPoint> Points;
    QString Unit;          // right axis, series 2 and lbl3
};
TGrafData GrafFill(const TGrafIn& in);
