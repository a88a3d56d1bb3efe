/*
 * Moves print and view settings between shared variables, form structures and the [Glob] section.
 * The view options are driven by one table, so showing, taking over and writing go through the
 * same entries and cannot drift apart. A save first changes the variables and then writes the file
 * from them, which makes that order necessary. Its result tells only whether the write succeeded.
 */
#include "reporting/views/uViewSet.h"

#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "common/uVersionUtils.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uTarvexIni.h"

#include <functional>

namespace {

constexpr const char* G = "Glob";

// A typed column width; one that is no number, or no sensible width, keeps the old.
int32_t widthOrOld(const QString& typed, int32_t old) {
    bool ok = false;
    // Blanks around the number are accepted: " 120 " gives 120, while "0", "-5", "4001" and "12a"
    // keep the old width.
    const int v = typed.trimmed().toInt(&ok);
    return ok && v > 0 && v <= 4000 ? v : old;
}

// The callback sets all its keys within one Modify call, so a save has one result and at most one
// message.
bool writeGlob(const std::function<void(plat::IniDocument&)>& keys) {
    plat::IniFile ini(TarvexIniPath());
    if (ini.Modify(keys)) return true;
    plat::ShowMessage("Tarvex", Wi(L_NeZapsSoubor) + "\r" + TarvexIniPath(), plat::PromptIcon::Error);
    return false;
}

void setBool(plat::IniDocument& d, const char* key, bool v) { d.setValue(G, key, v ? "1" : "0"); }
void setInt(plat::IniDocument& d, const char* key, int32_t v) { d.setValue(G, key, std::to_string(v)); }

}  // namespace

TPrintSetForm PrintSetShow() { return TPrintSetForm{PrnFitMain, PrnFitDetail}; }

bool PrintSetSave(const TPrintSetForm& f) {
    // The callback below captures nothing and reads these variables, so they must be set before
    // the write.
    PrnFitMain = f.rb1;
    PrnFitDetail = f.rbA;
    return writeGlob([](plat::IniDocument& d) {
        setBool(d, "PrnFitMain", PrnFitMain);
        setBool(d, "PrnFitDetail", PrnFitDetail);
    });
}

namespace {

// The view options in the order of the dialog and of their keys: a switch, or a width typed as
// text.
struct TViewOption {
    // Each entry fills either setting and control or width and typed, and leaves the other pair
    // null. The loops test only setting, so an entry with both pairs null would make them follow a
    // null width.
    const char* key;
    bool* setting;
    // A pointer to a member names the field without a form, so one table serves whichever form is
    // passed in.
    bool TViewSetForm::*control;
    int32_t* width;
    QString TViewSetForm::*typed;
};
// The table holds addresses, not values, so each pass sees the current settings. A new option
// needs one entry here and its field in TViewSetForm.
const TViewOption kViewOptions[] = {
    {"ActToMain", &DaySet.ActToMain, &TViewSetForm::chkActToMain, nullptr, nullptr},
    {"dwGFixCoWi", nullptr, nullptr, &dwGFixCoWi, &TViewSetForm::edtdwGFixCoWix},
    {"WinActOnTop", &WinActOnTop, &TViewSetForm::chkWinActOnTop, nullptr, nullptr},
    {"AutoAddNewToFilter", &DaySet.AutoAddNewToFilter, &TViewSetForm::chkAutoAddNewToFilter, nullptr, nullptr},
    {"WinActShowRunAct", &WinActShowRunAct, &TViewSetForm::chkWinActShowRunAct, nullptr, nullptr},
    {"WinMainShowRunTvk", &WinMainShowRunTvk, &TViewSetForm::chkWinMainShowRunTvk, nullptr, nullptr},
    {"WinMainShowConTvk", &WinMainShowConTvk, &TViewSetForm::chkWinMainShowConTvk, nullptr, nullptr},
    {"WinMainHidePickTvk", &WinMainHidePickTvk, &TViewSetForm::chkWinMainHidePickTvk, nullptr, nullptr},
    {"WinMainAverHodShow", &WinMainAverHodShow, &TViewSetForm::chkWinMainAverHodShow, nullptr, nullptr},
    {"FiltLiOptShowAllTvk", &FiltLiOptShowAllTvk, &TViewSetForm::chkFiltLiOptShowAllTvk, nullptr, nullptr},
    {"FiltLiOptSortTvk", &FiltLiOptSortTvk, &TViewSetForm::chkFiltLiOptSortTvk, nullptr, nullptr},
    {"FiltLiOptShowAllAct", &FiltLiOptShowAllAct, &TViewSetForm::chkFiltLiOptShowAllAct, nullptr, nullptr},
    {"FiltLiOptSortAct", &FiltLiOptSortAct, &TViewSetForm::chkFiltLiOptSortAct, nullptr, nullptr},
    {"WebJsonToFile", &DaySet.WebJsonToFile, &TViewSetForm::chkWebJsonToFile, nullptr, nullptr},
    {"In2OnMinCntShow", &In2OnMinCntShow, &TViewSetForm::chkIn2OnMinCnt, nullptr, nullptr},
    {"ExtDbToTvgCliSw", &DaySet.ExtDbToTvgCliSw, &TViewSetForm::chkExtDbToTvgCli, nullptr, nullptr},
    {"ExtDbToTvgCliWidth", nullptr, nullptr, &ExtDbToTvgCliWidth, &TViewSetForm::edtExtDbToTvgCli},
};

}  // namespace

TViewSetForm ViewSetShow() {
    TViewSetForm f;
    for (const TViewOption& o : kViewOptions) {
        if (o.setting) f.*o.control = *o.setting;
        else f.*o.typed = QString::number(*o.width);
    }
    return f;
}

bool ViewSetSave(const TViewSetForm& f) {
    for (const TViewOption& o : kViewOptions) {
        // The current width is handed in as the fallback, so a rejected entry assigns the same
        // value again.
        if (o.setting) *o.setting = f.*o.control;
        else *o.width = widthOrOld(f.*o.typed, *o.width);
    }
    // Computed after the loop because it uses three values the loop may have changed. With widths
    // 200 and 80 it gives 280 while the switch is on and 200 while it is off.
    DaySet.FixColWidthUsed = dwGFixCoWi + (DaySet.ExtDbToTvgCliSw ? ExtDbToTvgCliWidth : 0);
    // The values are written from memory, not from the form, so a rejected width reaches the file
    // as the number kept.
    return writeGlob([](plat::IniDocument& d) {
        for (const TViewOption& o : kViewOptions) {
            if (o.setting) setBool(d, o.key, *o.setting);
            else setInt(d, o.key, *o.width);
        }
    });
}

QString AboutVersionText(const QString& exeFile) {
    TFileVersion v;
    // The fallback applies only when reading the version fails; a version that was read is shown
    // as it is, zeros included.
    if (!GetFileVersion(v, exeFile)) return QStringLiteral("1.0.0.0");
    return QString("%1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
}
