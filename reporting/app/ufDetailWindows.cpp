/*
 * Owns the detail windows and links them to each other. The hour, activity and summary windows are
 * handed their texts through Fill, while the minute detail and the chart get their input in the
 * member In and then run modally. A chart request from the summary window goes through GrafShow,
 * and a minute request from the hour window opens the minute window directly.
 */
#include "reporting/app/ufDetailWindows.h"

#include "reporting/app/ufGraf.h"
#include "reporting/app/ufHodFok.h"
#include "reporting/app/ufMinFok.h"
#include "reporting/app/ufSumFok.h"

// The windows are top-level windows of their own: their controls carry the design's component
// names, which the main window's own controls carry too, and they never keep the program open.
TDetailWindows::TDetailWindows()
    : hodFok_(std::make_unique<TfHodFok>()),
      minFok_(std::make_unique<TfMinFok>()),
      sumFok_(std::make_unique<TfSumFok>()),
      pracFok_(std::make_unique<TfPracFok>()),
      graf_(std::make_unique<TfGraf>()) {
    for (QWidget* w : std::initializer_list<QWidget*>{hodFok_.get(), minFok_.get(), sumFok_.get(), pracFok_.get(), graf_.get()})
        w->setAttribute(Qt::WA_QuitOnClose, false);
    // The receiver is the connection's context. graf_ is declared after sumFok_ and destroyed
    // before it, which ends the connection first; minFok_ and hodFok_ below are in the same order.
    QObject::connect(sumFok_.get(), &TfSumFok::ChartWanted, graf_.get(),
                     [this](const QString& name, const QString& od, const QString& doStr) {
                         GrafShow(false, -1, name, od, doStr);
                     });
    QObject::connect(hodFok_.get(), &TfHodFok::MinuteDetailWanted, minFok_.get(),
                     [this](int hodX, int tvkY, const QString& lbl11, const QString& lbl10) {
                         // Filled before exec, which returns once the window is closed.
                         minFok_->In = TMinFokIn{-1, AnsiString(), lbl11, lbl10, tvkY, hodX};
                         minFok_->exec();
                     });
}

// Defined here because unique_ptr needs the complete window types to delete them, and the header
// only declares them.
TDetailWindows::~TDetailWindows() = default;

void TDetailWindows::HodFokShow(const THodFokTexts& t) { hodFok_->Fill(t); }
void TDetailWindows::PracFokShow(const TPracFokTexts& t) { pracFok_->Fill(t); }
void TDetailWindows::SumFokShow(const TSumFokTexts& t) { sumFok_->Fill(t); }

void TDetailWindows::GrafShow(bool odDo, int actNdx, const QString& name, const QString& od, const QString& doStr,
                              int from, int to) {
    // Replaced as a whole, so no field of the previous chart survives.
    graf_->In = TGrafIn{odDo, actNdx, name, od, doStr, from, to, 0};
    graf_->exec();
}
