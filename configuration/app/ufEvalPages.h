#pragma once
// The pages "Obecně", "Po hodinách" and "Po směnách" of a workplace's evaluation, shared by the
// workplace dialog and the virtual workplace dialog: the quantity (minutes or cycles), the red
// threshold with its echo, the per-hour minimums and shift targets of the three shifts with
// their time, length and minimum labels, and the two calculator buttons.
#include "configuration/app/ufSetDlg.h"
#include "configuration/uUnitSettings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <array>

class QLabel;

struct TEvalPageNames {
    const char* threshold;      // the red-threshold box
    const char* quantity;       // the quantity label of "Obecně"
    const char* hourQuantity;   // its copy on "Po hodinách"
    bool transition;            // the transition colour switch and width are shown
    bool liveSummary;           // the shift summary follows the target boxes while typed in
};

class TEvalPages : public QTabWidget {
public:
    TEvalPages(QWidget* parent, const TSetGlob& glob, const TEvalPageNames& names);

    // The quantity labels, shift time and length labels and the shift summaries.
    void SetLblMinCycl();
    // The red threshold's echo and the percent of the calculators (call after filling).
    void RedThresholdChanged();

    // Binds the pages to the evaluation values of a dialog's value struct.
    template <typename S, typename Get>
    void Bind(TBindings<S>& b, Get get) {
        b.Tick(cbColorSw, [get](S& s) -> bool& { return get(s).cbColorSw; });
        b.Pair(rbMin, rbCycl, [get](S& s) -> bool& { return get(s).rbCycl; });
        b.Text(threshold, [get](S& s) -> QString& { return get(s).threshold; });
        for (size_t k = 0; k < 3; ++k) {
            b.Text(edtWrShiftNo[k], [get, k](S& s) -> QString& { return get(s).edtWrShiftNo[k]; });
            b.Text(edtSumShiftNo[k], [get, k](S& s) -> QString& { return get(s).edtSumShiftNo[k]; });
        }
        b.Tick(chkHourSpdShow, [get](S& s) -> bool& { return get(s).chkHourSpdShow; });
    }

    QCheckBox* cbColorSw = nullptr;
    QRadioButton* rbMin = nullptr;
    QRadioButton* rbCycl = nullptr;
    QLineEdit* threshold = nullptr;
    QCheckBox* chkShiftCros = nullptr;  // null without the transition colour
    QLineEdit* edtShiftCros = nullptr;
    std::array<QLineEdit*, 3> edtWrShiftNo{};
    QCheckBox* chkHourSpdShow = nullptr;
    std::array<QLineEdit*, 3> edtSumShiftNo{};

private:
    void shiftSummary(int k);
    void perHourFromShift();
    void shiftFromPerHour();

    const TSetGlob& glob_;
    int shiftEdtPerc_ = 50;
    QLabel *quantity_ = nullptr, *lbl33_ = nullptr;
    std::array<QLabel*, 4> quantityCopies_{};
    std::array<QLabel*, 3> lblHourTimes_{}, lblShiftTimes_{}, lblShiftLens_{}, lblTargetTimes_{}, lblMinimums_{};
};
