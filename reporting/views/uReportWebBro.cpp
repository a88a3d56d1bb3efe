/*
 * Carries a shown report from its cell texts to a chart picture without touching a widget.
 * PrepDataProc copies the rows into S.Tab behind a marker column, then has DefaultGrafAxesSet
 * offer the columns as axis choices; ChartSetApply can lay a template's choices over them, and
 * ChartInput gathers the result for ReportCharts. DefaultForReport belongs before PrepDataProc,
 * because it sets the S.HedLine that decides which line supplies the headers. ChartSetApply
 * belongs after it, because a stored index counts only if the item lists already hold it.
 */
#include "reporting/views/uReportWebBro.h"

#include "common/uTvgGlob.h"
#include "platform/ExclusiveFile.h"
#include "platform/IniFile.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uMonFiltr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

// A position outside the table reads as empty text, so DefaultGrafAxesSet may ask for a header
// line the table lacks and ends in an error text instead of a bad access.
QString TReportTab::Cell(int line, int col) const {
    if (line < 0 || col < 0 || line >= int(Lines.size()) || col >= ColCount) return {};
    return Lines[size_t(line)][col];
}

void TReportTab::SetCell(int line, int col, const QString& text) {
    if (line < 0 || col < 0 || line >= int(Lines.size()) || col >= ColCount) return;
    Lines[size_t(line)][col] = text;
}

void TReportTab::Resize(int lines, int cols) {
    ColCount = std::max(ColCount, cols);
    Lines.resize(size_t(std::max(lines, 0)));
    // Cell and SetCell check a column against ColCount, not against the line's own length, so
    // every line has to be padded to ColCount here, new lines included.
    for (QStringList& l : Lines)
        while (l.size() < ColCount) l.append(QString());
}

void TReportTab::Clear(bool keepLine0AndCol0) {
    for (size_t i = 0; i < Lines.size(); ++i)
        for (int c = 0; c < ColCount; ++c)
            if (!keepLine0AndCol0 || (i > 0 && c > 0)) Lines[i][c].clear();
}

QString ReportWebBroTitle(const AnsiString& reportType) {
    const int i = ReportTypeIndex(reportType);
    return i < 0 ? QStringLiteral("??????") : QString::fromUtf8(kReportTypes[i].Caption);
}

QString ReportPeriodText(const QString& lbl3, const QString& date, const QString& lbl2, const QString& from,
                         const QString& lbl4, const QString& to, const QString& lbl5) {
    return lbl3 + " " + date + "    " + lbl2 + " " + from + " " + lbl4 + " " + to + " " + lbl5;
}

QStringList ChartTemplateNames(const QString& dir) {
    QStringList names;
    const QStringList files = QDir(dir).entryList({"*.ini"}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        if (!f.startsWith("Template_")) continue;
        if (!plat::IniFile(QDir(dir).filePath(f)).SectionExists("ChartSet")) continue;
        // 9 is the length of "Template_" and 4 that of ".ini": "Template_Daily.ini" has 18
        // characters, so 18 - 9 - 4 = 5 are taken from position 9, giving "Daily".
        names.append(f.mid(9, f.size() - 9 - 4));
    }
    return names;
}

namespace {

struct TTypeDefaults {
    const char* Type;
    int HedLine;
    bool SumOnly, SumSkip, YPlusOnly;
    int Chart;  // 2, 3; 0 decided by the filter's days (basic report)
};
constexpr TTypeDefaults kTypeDefaults[] = {
    {"ReportBasic", 0, false, false, false, 0},
    {"ReportShiftPlace", 0, false, false, false, 3},
    {"ReportByMinutes", 0, false, false, false, 2},
    {"RepWPlaceBreakTotalSum", 2, false, true, false, 3},
    {"ReportByActivities", 2, true, false, false, 3},
    {"ReportByPlaceAndActiv", 2, true, false, false, 2},
    {"ReportBySummaryDetail", 0, false, false, false, 2},
    {"ReportByIdentAndBreak", 2, false, false, true, 3},
    {"ReportByIdentAndPlan", 1, false, false, true, 3},
};

// A default column of one axis choice and the error text when the table has too few columns.
struct TAxisDefault {
    int Index = -1;  // -1 none
    const char* Error = "";
};
// The Z join boxes: checked or not, and the default column of their choice.
struct TJoinDefault {
    bool Checked = false;
    TAxisDefault Axis;
};
struct TAxesDefaults {
    TAxisDefault X, Y, Z;
    TJoinDefault Zb, Zc;
};

const TTypeDefaults* typeDefaults(const AnsiString& type) {
    for (const TTypeDefaults& d : kTypeDefaults)
        if (type == d.Type) return &d;
    return nullptr;
}

// The default columns of the report type; false for a type that has none.
bool axesDefaults(const AnsiString& type, TAxesDefaults& d) {
    auto is = [&](const char* t) { return type == t; };
    if (is("ReportBasic") && ReportBasicAfterHours)
        d = {{2, "Chyba pži přiřazení indexu Základ, Od"}, {7, "Chyba pži přiřazení indexu Základ, Cykly"},
             {5, "Chyba pži přiřazení indexu Základ, Jméno"}, {}, {}};
    else if (is("ReportBasic"))
        d = {{5, "Chyba pži přiřazení indexu Základ, jméno"}, {7, "Chyba pži přiřazení indexu Základ, Cykly"},
             {1, "Chyba pži přiřazení indexu Základ, Datum"}, {}, {}};
    else if (is("ReportShiftPlace"))
        d = {{5, "Chyba pži přiřazení indexu Po směnách, Jméno"}, {7, "Chyba pži přiřazení indexu Po směnách, Cykly"},
             {1, "Chyba pži přiřazení indexu Po směnách, Datum"},
             {true, {2, "Chyba pži přiřazení indexu Po směnách, Od"}}, {true, {}}};
    else if (is("ReportByMinutes"))
        d = {{0, "Chyba pži přiřazení indexu Po minutách, No."}, {7, "Chyba pži přiřazení indexu Po minutách, Cykly"},
             {}, {}, {}};
    else if (is("RepWPlaceBreakTotalSum"))
        d = {{2, "Chyba pži přiřazení indexu Po prpacovištích, Jméno"},
             {7, "Chyba pži přiřazení indexu Po prpacovištích, Cykly"},
             {1, "Chyba pži přiřazení indexu Po prpacovištích, Datum"}, {}, {}};
    else if (is("ReportByActivities"))
        d = {{2, "Chyba pži přiřazení indexu Po Aktivitách, Aktivita"},
             {6, "Chyba pži přiřazení indexu Po Aktivitách, Cykly"},
             {3, "Chyba pži přiřazení indexu Po Aktivitách, Pracoviště"}, {}, {}};
    else if (is("ReportByPlaceAndActiv"))
        d = {{2, "Chyba pži přiřazení indexu Po pracovišťích a aktivitách, Pracoviště"},
             {6, "Chyba pži přiřazení indexu Po pracovišťích a aktivitách, Cykly"}, {}, {}, {}};
    else if (is("ReportBySummaryDetail"))
        d = {};
    else if (is("ReportByIdentAndBreak"))
        d = {{4, "Chyba pži přiřazení indexu Identy a prostoje, Obsluha"},
             {6, "Chyba pži přiřazení indexu Identy a prostoje, Cykly"},
             {5, "Chyba pži přiřazení indexu Identy a prostoje, Identy"},
             {true, {3, "Chyba pži přiřazení indexu Identy a prostoje, Pracoviště"}},
             {true, {1, "Chyba pži přiřazení indexu Identy a prostoje, Datum"}}};
    else if (is("ReportByIdentAndPlan"))
        d = {{4, "Chyba pži přiřazení indexu Identy a plány, Obsluha"},
             {6, "Chyba pži přiřazení indexu Identy a plány, Cykly"},
             {5, "Chyba pži přiřazení indexu Identy a plány, Identy"},
             {true, {3, "Chyba pži přiřazení indexu Identy a plány, Pracoviště"}},
             {true, {1, "Chyba pži přiřazení indexu Identy a plány, Datumy"}}};
    else
        return false;
    return true;
}

// "1" and "0" are what the template writer stores; any other number counts as on.
bool readBool(const plat::IniFile& ini, const char* key) { return ini.ReadInteger("ChartSet", key, 0) != 0; }

}  // namespace

void TReportWebBro::ReportClear() {
    S.Tab.Clear(true);
    S.DataReady = false;
}

void TReportWebBro::DefaultForReport(const QString& period) {
    const AnsiString& type = DaySet.ReportType;
    S.Title = ReportWebBroTitle(type);
    S.Period = period;
    // The old items and indexes refer to the columns of the previous report; the lists stay empty
    // until DefaultGrafAxesSet fills them again.
    for (TAxisChoice& a : S.Axes) a = {};
    const TTypeDefaults* d = typeDefaults(type);
    S.HedLine = d ? d->HedLine : 0;
    S.SumOnly = d && d->SumOnly;
    S.SumSkip = d && d->SumSkip;
    S.XZTextOnly = true;
    S.YPlusOnly = d && d->YPlusOnly;
    S.YMinAsHod = false;
    if (d && d->Chart != 0)
        S.ThreeD = d->Chart == 3;
    else if (d)  // the basic report: by hours, or a range of days, is drawn in depth
        S.ThreeD = ReportBasicAfterHours || lstDayListOd.Selected() != lstDayListDo.Selected();
    S.HedLineText = QString::number(S.HedLine);
    S.Templates = ChartTemplateNames(CfgDirLo);
}

// Fills all seven lists with the same columns first, then selects the defaults of the report type.
// The texts numbered 1 to 3 end it before any selection is made; a missing default column does
// not, and the other axes are still set.
QString TReportWebBro::DefaultGrafAxesSet() {
    QString result;
    for (TAxisChoice& a : S.Axes) a = {};
    const TReportTab& t = S.Tab;
    if (t.ColCount < 2) return QStringLiteral("Tabulka je prázdná 1");
    if (t.Lines.size() > 1 && t.Cell(1, 1).isEmpty()) return QStringLiteral("Tabulka je prázdná 2");
    // Columns from UsedCols on are left over from a wider report and were blanked by PrepDataProc;
    // without this bound their empty headers would end the loop with error 3.
    for (int c = 0; c < std::min(t.ColCount, t.UsedCols); ++c) {
        const QString head = t.Cell(S.HedLine, c);
        if (head.isEmpty()) return QStringLiteral("Tabulka je prázdná 3");
        // One item per column from 0 up, with no gaps, keeps an item's position equal to its
        // column number, which ChartInput relies on.
        for (TAxisChoice& a : S.Axes) a.Items.append("[" + QString::number(c) + "] " + head);
    }
    TAxesDefaults d;
    // For a type without defaults this is a success: the columns are offered, but nothing is
    // selected.
    if (!axesDefaults(DaySet.ReportType, d)) return result;
    S.CheXb = S.CheXc = false;
    auto set = [&](TAxisBox box, const TAxisDefault& def) {
        if (def.Index < 0) return;
        // Index 7 needs at least 8 items, columns 0 to 7. With fewer the axis stays at -1, and if
        // several axes fail, the text of the last one is returned.
        if (S.Axes[box].Items.size() < def.Index + 1)
            result = QString::fromUtf8(def.Error);
        else
            S.Axes[box].Index = def.Index;
    };
    set(AxVXa, d.X);
    set(AxVY, d.Y);
    set(AxVZa, d.Z);
    S.CheZb = d.Zb.Checked;
    set(AxVZb, d.Zb.Axis);
    S.CheZc = d.Zc.Checked;
    set(AxVZc, d.Zc.Axis);
    return result;
}

QString TReportWebBro::PrepDataProc(const TReportRows* rows, const QString& noReportError) {
    TReportTab& t = S.Tab;
    // Everything goes, line 0 and the markers too: headers of an earlier, wider report would
    // otherwise be offered as columns of this one.
    t.Clear(false);
    if (!rows) return "Chyba přístupu do tabulky " + noReportError;
    if (rows->empty()) return QStringLiteral("Špatná délka tabulky 0");
    // Sized for all rows at once, so every row without cells leaves one blank line at the end. The
    // 0 keeps the present column count, which the loop widens as needed.
    t.Resize(int(rows->size()), 0);
    int line = 0;
    int used = 1;
    for (const std::vector<QString>& row : *rows) {
        if (row.empty()) continue;  // a row without cells takes no line
        // One more than the row's cells, for the marker column; cell j therefore lands in column j
        // + 1.
        const int cols = int(row.size()) + 1;
        if (t.ColCount < cols) t.Resize(int(t.Lines.size()), cols);
        used = std::max(used, cols);
        QStringList& l = t.Lines[size_t(line)];
        l[0] = line < S.HedLine ? QStringLiteral("-") : line == S.HedLine ? QStringLiteral("No.") : QString::number(line - S.HedLine);
        for (size_t j = 0; j < row.size(); ++j) l[int(j) + 1] = row[j];
        ++line;
    }
    t.UsedCols = used;
    // Set before the axes are tried, so the data counts as ready even when a default column is
    // missing.
    S.DataReady = true;
    const QString axes = DefaultGrafAxesSet();
    if (!axes.isEmpty()) return "Chyba při nastavení garafu " + axes;
    return {};
}

void TReportWebBro::HedLineEdited(const QString& text) {
    // The typed text is kept even when it is rejected: after "abc" or "-1" the field shows the
    // input while HedLine holds the last good number. The axis items are not rebuilt here.
    S.HedLineText = text;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && v >= 0) S.HedLine = v;
}

void TReportWebBro::ThreeDChosen(bool threeD) {
    S.ThreeD = threeD;
    // Rebuilding the lists also picks up a header line edited since they were last filled.
    DefaultGrafAxesSet();
}

bool TReportWebBro::ChartSetApply(const QString& templateFile) {
    // The reads below fall back to defaults, so the file is opened once beforehand to return false
    // while S is still unchanged.
    QFile probe(templateFile);
    if (!probe.open(QIODevice::ReadOnly)) return false;
    probe.close();
    const plat::IniFile ini(templateFile);
    const int grXD = ini.ReadInteger("ChartSet", "GrXD", 0);
    // Any value but 2 or 3, a missing key included, keeps the present choice.
    if (grXD == 2 || grXD == 3) S.ThreeD = grXD == 3;
    const int hedLine = ini.ReadInteger("ChartSet", "HedLine", -1);
    // Passing through HedLineEdited keeps HedLineText in step with HedLine; -1 stands for a
    // missing key.
    if (hedLine != -1) HedLineEdited(QString::number(hedLine));
    // Unlike the two settings above, an option missing from the template is switched off, not
    // kept.
    S.SumOnly = readBool(ini, "SumOnly");
    S.SumSkip = readBool(ini, "SumSkip");
    S.XZTextOnly = readBool(ini, "XZTextOnly");
    S.YPlusOnly = readBool(ini, "YPlusOnly");
    S.YMinAsHod = readBool(ini, "YMinAsHod");
    // The check runs against the lists as they are now: a stored 7 with only 6 items becomes -1,
    // and with empty lists every axis ends up unselected.
    auto index = [&](TAxisBox box, const char* key) {
        const int i = ini.ReadInteger("ChartSet", key, -1);
        // An index the choice does not hold leaves it unselected.
        S.Axes[box].Index = i >= 0 && i < S.Axes[box].Items.size() ? i : -1;
    };
    index(AxVXa, "NdxXa");
    S.CheXb = readBool(ini, "CheXb");
    index(AxVXb, "NdxXb");
    S.CheXc = readBool(ini, "CheXc");
    index(AxVXc, "NdxXc");
    index(AxVY, "NdxY");
    index(AxVZa, "NdxZa");
    S.CheZb = readBool(ini, "CheZb");
    index(AxVZb, "NdxZb");
    S.CheZc = readBool(ini, "CheZc");
    index(AxVZc, "NdxZc");
    return true;
}

TReportChartInput TReportWebBro::ChartInput() const {
    TReportChartInput in;
    in.Table = S.Tab.Lines;
    in.HedLine = S.HedLine;
    // The choices list the columns in order, so a choice's index is its column.
    auto col = [&](TAxisBox b) { return S.Axes[b].Index; };
    // Needs each Index to be -1 or a position within Items, which DefaultGrafAxesSet and
    // ChartSetApply both ensure.
    auto text = [&](TAxisBox b) { return col(b) >= 0 ? S.Axes[b].Items[col(b)] : QString(); };
    in.Xa = col(AxVXa);
    // An unchecked box hides its column from the chart only; the selection stays in S and returns
    // when the box is checked.
    in.Xb = S.CheXb ? col(AxVXb) : -1;
    in.Xc = S.CheXc ? col(AxVXc) : -1;
    in.Y = col(AxVY);
    in.XaText = text(AxVXa);
    in.XbText = in.Xb >= 0 ? text(AxVXb) : QString();
    in.XcText = in.Xc >= 0 ? text(AxVXc) : QString();
    in.YText = text(AxVY);
    // In 2D the three Z columns keep the -1 they start with, whatever S still has selected.
    if (S.ThreeD) {
        in.Za = col(AxVZa);
        in.Zb = S.CheZb ? col(AxVZb) : -1;
        in.Zc = S.CheZc ? col(AxVZc) : -1;
    }
    in.SumOnly = S.SumOnly, in.SumSkip = S.SumSkip, in.XZTextOnly = S.XZTextOnly;
    in.YPlusOnly = S.YPlusOnly, in.YMinAsHod = S.YMinAsHod;
    in.Title = S.Title;
    in.Period = S.Period;
    return in;
}

void TReportWebBro::ChartRefreshShow() {
    ReportCharts().Refresh(S.ThreeD, ChartInput());
    ReportCharts().Show(S.ThreeD);
}

// Works in two stages, and the prefix of the text tells where it failed: e1 for an old file that
// could not be removed, e2 for an exception while trying, e3 for the saving itself. Exceptions
// derived from std::exception become texts too.
QString TReportWebBro::ChartSaveToBitmap(const QString& fileName) {
    QString result;
    try {
        if (QFileInfo::exists(fileName)) {
            // A picture that another program holds open is not replaced under it.
            plat::ExclusiveFile held;
            const auto st = held.openExisting(fileName, false);
            // Only Busy ends the attempt here; after any other outcome the removal below decides.
            if (st == plat::ExclusiveFile::Status::Busy) return QStringLiteral("e1 Nelze odstranit");
            // The hold has to be released first, or it could itself block the removal.
            held.close();
            if (!QFile::remove(fileName)) result = QStringLiteral("e1 Nelze odstranit");
        }
    } catch (const std::exception& e) {
        result = "e2 " + QString::fromUtf8(e.what());
    }
    // While the old file is still in place no new picture is written.
    if (!result.isEmpty()) return result;
    try {
        const QString err = ReportCharts().SaveToBitmap(S.ThreeD, fileName);
        if (!err.isEmpty()) result = "e3 " + err;
    } catch (const std::exception& e) {
        result = "e3 " + QString::fromUtf8(e.what());
    }
    return result;
}

// A failed PrepData is noted but does not stop the export: the chart is still drawn and saved, so
// the list can hold up to two texts. The template is applied only after a successful read, since
// its indexes need the filled axis lists.
QStringList ReportChartExport(IReportWindow& window, const QString& templateFile, const QString& fileName) {
    QStringList errors;
    const QString prep = window.PrepData();
    if (!prep.isEmpty())
        errors << prep;
    else if (!templateFile.isEmpty())
        window.ChartSetApply(templateFile);
    window.ChartRefreshShow();
    const QString saved = window.ChartSaveToBitmap(fileName);
    if (!saved.isEmpty()) errors << saved;
    return errors;
}
