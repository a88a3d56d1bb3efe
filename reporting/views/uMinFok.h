#pragma once
// The minute detail of one hour: for a workplace, or for the workplaces that ran an activity,
// the value of every minute as a bar and a table column (the short form: values only; the
// full form: every input, bar code, connection and activity ID of the minute).
#include "platform/AnsiCodec.h"

#include <QString>
#include <QStringList>

#include <array>

struct TMinFokIn {
    int ActNdx = -1;          // -1 a workplace; else the activity's index in aAct_Eval
    AnsiString ActTvkName;    // activity mode: one workplace, or "<+>" for all that ran it
    QString lbl11_Caption;    // name and date-and-hour for the title
    QString lbl10_Caption;
    int TvkY = -1;            // workplace mode: its record in slot HodX
    int HodX = 0;             // hour slot -24..47
};

struct TMinFokOut {
    QString Title;
    QString lbl2;              // the note on averages with "Sekundy"
    QString AxisTitle;         // the units of the counts
    QStringList Labels;        // column 0: 2 rows, or 11 in the full form
    std::array<QStringList, 60> Columns;  // per minute, the cells of the rows
    std::array<double, 60> Bars{};
    std::array<bool, 60> InWindow{};      // aqua inside the chosen window, silver outside
    int TvkY = -1;             // activity mode: the last workplace found
};

// seconds: "Sekundy" chosen (the bars divided by 60); full: the 11-row table.
TMinFokOut MinFill(const TMinFokIn& in, bool seconds, bool full);
