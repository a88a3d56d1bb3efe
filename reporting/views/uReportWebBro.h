#pragma once
// The report window without its widgets: the shown report's table read into a plain data table,
// the axis choices over its columns with the defaults of each report type, the chart templates
// and the chart picture. The window (reporting/app) shows this state and forwards its input.
// Main thread only.
#include "platform/AnsiCodec.h"
#include "reporting/views/uReportView.h"
#include "reporting/views/uReportWindow.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The data table: line 0 up, column 0 the line marker, columns 1.. the report table's cells.
struct TReportTab {
    int ColCount = 2;
    std::vector<QStringList> Lines = std::vector<QStringList>(2, QStringList(2));
    // Columns that the last read report filled (its widest row and the marker column); the
    // columns beyond are left from a wider report and are no columns of this one.
    int UsedCols = 2;

    QString Cell(int line, int col) const;
    void SetCell(int line, int col, const QString& text);
    // The line count set; the column count only grows.
    void Resize(int lines, int cols);
    void Clear(bool keepLine0AndCol0);
};

// The seven axis choices: their item lists are the table's columns ("[c] header").
enum TAxisBox { AxVXa, AxVXb, AxVXc, AxVY, AxVZa, AxVZb, AxVZc, AxCount };
struct TAxisChoice {
    QStringList Items;
    int Index = -1;  // -1 none selected
};

struct TReportWebBroState {
    QString Title;   // lbl14
    QString Period;  // lbl16
    bool ThreeD = false;  // rb3D, else rb2D
    int HedLine = 0;
    QString HedLineText = QStringLiteral("0");  // edtHedLine
    bool SumOnly = false, SumSkip = false, XZTextOnly = false, YPlusOnly = false, YMinAsHod = false;
    std::array<TAxisChoice, AxCount> Axes;
    bool CheXb = false, CheXc = false, CheZb = false, CheZc = false;
    bool DataReady = false;  // "Zobrazit data" and "Vytvořit graf" enabled
    QStringList Templates;   // cbbSablony
    TReportTab Tab;
    // The Z choices (cbbVZa..c, lblVZ, chkVZb, chkVZc) are usable in 3D only.
    bool ZEnabled() const { return ThreeD; }
};

// The report type's title as the report window shows it; "??????" for no known type.
QString ReportWebBroTitle(const AnsiString& reportType);
// The period line from the main window's captions and edits.
QString ReportPeriodText(const QString& lbl3, const QString& date, const QString& lbl2, const QString& from,
                         const QString& lbl4, const QString& to, const QString& lbl5);
// Names of the report templates of the folder that hold a chart part, without "Template_" and
// ".ini".
QStringList ChartTemplateNames(const QString& dir);

class TReportWebBro {
public:
    TReportWebBroState S;

    // The data table emptied but for line 0 and column 0; the chart buttons disabled.
    void ReportClear();
    // Titles, option defaults and the template list of the chosen report type (DaySet.ReportType).
    void DefaultForReport(const QString& period);
    // The axis choices filled from the data table with the report type's default columns; an
    // error text, empty on success.
    QString DefaultGrafAxesSet();
    // The shown report's table (nullptr: no report is shown) read into the data table, the axes
    // set; an error text, empty on success.
    QString PrepDataProc(const TReportRows* rows, const QString& noReportError = QString());
    // edtHedLine edited: a number that is no line (not a whole number, or below 0) keeps the
    // old value.
    void HedLineEdited(const QString& text);
    // rb2D / rb3D clicked: the default axes come back.
    void ThreeDChosen(bool threeD);
    // The chart part [ChartSet] of a template file; false when the file cannot be read.
    bool ChartSetApply(const QString& templateFile);
    // What the chart is drawn from now.
    TReportChartInput ChartInput() const;
    // The chosen chart refreshed from the choices and shown.
    void ChartRefreshShow();
    // The chosen chart's picture saved under the name (an older file replaced); an error text,
    // empty on success.
    QString ChartSaveToBitmap(const QString& fileName);
};

// The chart picture of the automatic e-mail export: the shown report's table read, the
// template's chart part applied (when a template is named), the chart drawn and saved. The
// error texts of the steps, for the e-mail log; empty when the picture was saved.
QStringList ReportChartExport(IReportWindow& window, const QString& templateFile, const QString& fileName);
