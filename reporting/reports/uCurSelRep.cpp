/*
 * Gathers the parameters of an Ident build and turns the rows it leaves behind into a grid of text
 * for the preview. FillSelRep picks the build by report type; a finished build comes back through
 * IdentBreakTabToPreview or IdentPlanTabToPreview, which lay out the global rows and pass the grid
 * to the installed view. Types without a table change only the title. TCurSelRepModel then serves
 * such lines to a Qt view. The rows and options are globals, so a grid shows what was built last.
 */
#include "reporting/reports/uCurSelRep.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "platform/DateTime.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uMonFiltr.h"

TCurSelRepState CurSelRepState;

namespace {

// Stands in while no view is installed: its inherited methods do nothing, so callers need no null
// check.
ICurSelRepView neutralView;
ICurSelRepView* installedView = nullptr;

QString TypeTitle(const char* type) { return CurSelRepTitle(type); }

// "YYYY-MM-DD HH:MM" of a row's start.
QString RunStart(const TIdentRun& r) {
    int y = 0, mo = 0, d = 0;
    DecodeDate(r.Date, y, mo, d);
    // Zero padding keeps the width fixed: 5 March 2024 with HodDT 7 and MinS 4 gives "2024-03-05
    // 07:04".
    return QString("%1-%2-%3 %4:%5")
        .arg(y, 4, 10, QChar('0'))
        .arg(mo, 2, 10, QChar('0'))
        .arg(d, 2, 10, QChar('0'))
        .arg(r.HodDT, 2, 10, QChar('0'))
        .arg(r.MinS, 2, 10, QChar('0'));
}

// The columns both tables begin with: date and time, shift, workplace.
QStringList RunCells(const TIdentRun& r) {
    return {QString::number(r.Ndx), RunStart(r), QString::number(r.Shift), Wi(r.TvkName)};
}

// Nine headings, the first blank above the row number. They must match the cells in number and
// order: four from RunCells, two names, three from RunTotals.
QStringList FirstHeaders() {
    return {QString(),          LngWi("DatumACas", "Datum a čas"), LngWi("Smena", "Směna"),
            LngWi("Pracoviste", "Pracoviště"), LngWi("Obsluha", "Obsluha"), LngWi("Ident", "Ident"),
            LngWi("Cykly", "Cykly"), LngWi("Vyroba", "Výroba"), LngWi("CelkovyCas", "Celkový čas")};
}

QStringList RunTotals(const TIdentRun& r) {
    return {Wi(AnFloatToStr(r.TvkCyclR)), QString::number(r.CntWork), QString::number(r.CntBegEnd)};
}

// Headers and rows into a grid; no row leaves one line of empty cells under the headers.
TCurSelGrid GridOf(const QString& title, QStringList headers, std::vector<QStringList> rows) {
    TCurSelGrid g;
    g.Title = title;
    // Counted before the filler line is added, so an empty table reports 0 rows although it has
    // two lines.
    g.RowCount = static_cast<int>(rows.size());
    // Taken before the headers are moved away; the filler line needs this width.
    const qsizetype columns = headers.size();
    g.Lines.push_back(std::move(headers));
    if (rows.empty()) rows.emplace_back(columns, QString());
    for (QStringList& r : rows) g.Lines.push_back(std::move(r));
    return g;
}

}  // namespace

TIdentTabParams IdentTabParamsNow() {
    TIdentTabParams p;
    p.MinFrom = FtrMinFrom;
    p.MinTo = FtrMinTo;
    for (const auto& [name, chosen] : SelPlaceList)
        if (chosen == "1") p.SelPlaces.push_back(name);
    p.HedSum = aIdentHedSum;
    p.HedCntSum = aIdentHedCntSum;
    p.DayFiName = SelDayFiName;
    p.Concurrent = CurSelRepState.Visible && CurSelRepState.Concurrent;
    p.AddLiActTypeErr = ReportAddLiActTypeErr;
    return p;
}

QString CurSelRepTitle(const AnsiString& reportType) {
    const int i = ReportTypeIndex(reportType);
    return i < 0 ? QString("?????") : QString::fromUtf8(kReportTypes[i].Caption);
}

// The headings follow p while the cells follow what each row holds, so p must be the parameters
// the rows were built with, or columns shift. With the sum column on, two names in HedSum and one
// in HedCntSum, there are 9 + 2 + 2 + 2 = 15 columns.
TCurSelGrid IdentBreakGrid(const TIdentTabParams& p) {
    QStringList headers = FirstHeaders();
    const QString total = LngWi("Celkem", "Celkem"), count = LngWi("Cetnost", "Četnost"), sum = LngWi("Suma", "Suma");
    if (ReportIdentSumCol) headers << total + " " + count << total + " " + sum;
    for (const AnsiString& name : p.HedSum) headers << Wi(name) + " " + sum;
    for (const AnsiString& name : p.HedCntSum) headers << Wi(name) + " " + count << Wi(name) + " " + sum;

    std::vector<QStringList> rows;
    for (const TIdentAndBreak& r : aIdentAndBreak) {
        QStringList cells = RunCells(r);
        cells << Wi(r.ActSrvName) << Wi(r.ActIdName) << RunTotals(r);
        if (ReportIdentSumCol) cells << QString::number(r.SumCnt) << QString::number(r.SumLen);
        for (int32_t len : r.AddActLen) cells << QString::number(len);
        for (const TAddActCntLen& c : r.AddActCntLen) cells << QString::number(c.Cnt) << QString::number(c.Len);
        rows.push_back(std::move(cells));
    }
    return GridOf(TypeTitle("ReportByIdentAndBreak"), std::move(headers), std::move(rows));
}

TCurSelGrid IdentPlanGrid() {
    const QStringList headers = FirstHeaders() << LngWi("Plan", "Plán");
    std::vector<QStringList> rows;
    for (const TIdentAndPlan& r : aIdentAndPlan) {
        QStringList cells = RunCells(r);
        cells << Wi(r.ActOperName) + "(" + QString::number(r.ActOperID) + ")"
              << Wi(r.ActIdentName) + "(" + QString::number(r.ActIdentID) + ")" << RunTotals(r);
        QString plans;
        // Every plan is followed by a comma, the last one too: plans 12 and 15 show as "12,15,".
        for (const AnsiString& plan : r.Planx) plans += Wi(plan) + ",";
        cells << plans;
        rows.push_back(std::move(cells));
    }
    return GridOf(TypeTitle("ReportByIdentAndPlan"), headers, std::move(rows));
}

// Only the pointer is kept: the view must stay alive while installed, and null brings the neutral
// view back.
void InstallCurSelRepView(ICurSelRepView* view) { installedView = view; }
ICurSelRepView& CurSelRepView() { return installedView ? *installedView : neutralView; }

void IdentBreakTabToPreview(const TIdentTabParams& p) {
    if (CurSelRepState.Visible) CurSelRepView().ShowGrid(IdentBreakGrid(p));
}

void IdentPlanTabToPreview() {
    if (CurSelRepState.Visible) CurSelRepView().ShowGrid(IdentPlanGrid());
}

// The Ident branches show nothing themselves; the preview is refilled by the build's last step.
// The test with ReportParIndepWPlac has to come before the plain one for the same type, which
// would otherwise catch both cases.
void FillSelRep() {
    const AnsiString& type = DaySet.ReportType;
    if (type == "ReportByIdentAndBreak")
        IdentBreakTabFill(IdentTabParamsNow());
    else if (type == "ReportByIdentAndPlan" && ReportParIndepWPlac)
        IdentPlanParTabFill(IdentTabParamsNow());
    else if (type == "ReportByIdentAndPlan")
        IdentPlanTabFill(IdentTabParamsNow());
    else
        CurSelRepView().ShowTitle(CurSelRepTitle(type));
}

void TCurSelRepModel::SetLines(std::vector<QStringList> lines) {
    // The reset calls must enclose the swap, since attached views drop their indexes and read the
    // new row and column counts.
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

int TCurSelRepModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, hence 0 under a valid parent. The empty test also keeps the
    // header deduction from giving -1.
    return parent.isValid() || lines_.empty() ? 0 : static_cast<int>(lines_.size()) - 1;
}

int TCurSelRepModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || lines_.empty() ? 0 : static_cast<int>(lines_.front().size());
}

QVariant TCurSelRepModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const QStringList& line = lines_[static_cast<size_t>(index.row()) + 1];
    return index.column() < line.size() ? line[index.column()] : QString();
}

QVariant TCurSelRepModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers get no text here, because the row number is already the first column.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || lines_.empty()) return {};
    const QStringList& headers = lines_.front();
    return section >= 0 && section < headers.size() ? headers[section] : QVariant();
}
