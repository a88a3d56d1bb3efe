#pragma once
// The detail windows of the main window and of the activity view, created once with the main
// window; the logic opens them through IDetailWindows.
#include "reporting/views/uHodFok.h"

#include <memory>

class QWidget;
class TfGraf;
class TfHodFok;
class TfMinFok;
class TfPracFok;
class TfSumFok;

class TDetailWindows : public IDetailWindows {
public:
    TDetailWindows();
    ~TDetailWindows() override;
    TDetailWindows(const TDetailWindows&) = delete;
    TDetailWindows& operator=(const TDetailWindows&) = delete;

    TfHodFok& HodFok() { return *hodFok_; }
    TfMinFok& MinFok() { return *minFok_; }
    TfSumFok& SumFok() { return *sumFok_; }
    TfPracFok& PracFok() { return *pracFok_; }
    TfGraf& Graf() { return *graf_; }
    // The chart by hours, modal.
    void GrafShow(bool odDo, int actNdx, const QString& name, const QString& od, const QString& doStr, int from = 0,
                  int to = 0);

    // ---- IDetailWindows ----
    void HodFokShow(const THodFokTexts& t) override;
    void PracFokShow(const TPracFokTexts& t) override;
    void SumFokShow(const TSumFokTexts& t) override;

private:
    std::unique_ptr<TfHodFok> hodFok_;
    std::unique_ptr<TfMinFok> minFok_;
    std::unique_ptr<TfSumFok> sumFok_;
    std::unique_ptr<TfPracFok> pracFok_;
    std::unique_ptr<TfGraf> graf_;
};
