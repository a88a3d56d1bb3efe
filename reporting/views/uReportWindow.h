#pragma once
// The report window as the rest of the program sees it: the template applier sets its chart
// choices, the automatic export reads the shown report's table, draws the chart and saves its
// picture. The window (reporting/app) installs itself; without it every call fails with a text.
#include <QString>
#include <QStringList>

#include <vector>

// What a chart is drawn from: the report window's data table and its choices at the moment of
// the refresh. Columns are table columns (0 is the line marker), -1 none.
struct TReportChartInput {
    std::vector<QStringList> Table;  // the data table's lines, column 0 first
    int HedLine = 0;                 // the line of the column headers
    int Xa = -1, Xb = -1, Xc = -1;   // Xb, Xc only when their join box is checked
    int Y = -1;
    int Za = -1, Zb = -1, Zc = -1;   // 3D only; Zb, Zc only when checked
    QString XaText, XbText, XcText, YText;  // the choices' displayed texts ("[c] header")
    bool SumOnly = false, SumSkip = false, XZTextOnly = false, YPlusOnly = false, YMinAsHod = false;
    QString Title;   // lbl14, the report's title
    QString Period;  // lbl16
};

class IReportWindow {
public:
    virtual ~IReportWindow() = default;
    // Sets the chart choices stored in section [ChartSet] of a template file.
    virtual void ChartSetApply(const QString& templateFile) { (void)templateFile; }
    // Reads the shown report's table into the data table and sets the default axes; an error
    // text, empty on success.
    virtual QString PrepData() { return QStringLiteral("Okno sestavy není k dispozici"); }
    // Refreshes and shows the 2D or the 3D chart, as chosen.
    virtual void ChartRefreshShow() {}
    // Saves the chosen chart's picture; an error text, empty on success.
    virtual QString ChartSaveToBitmap(const QString& fileName) {
        (void)fileName;
        return QStringLiteral("Okno sestavy není k dispozici");
    }
};
IReportWindow& ReportWindow();
// nullptr puts back the default. The caller keeps the object alive while installed.
void InstallReportWindow(IReportWindow* window);

// The 2D and 3D chart windows as the report window drives them; installed by the chart windows.
class IReportCharts {
public:
    virtual ~IReportCharts() = default;
    // Rebuilds the chart of the 2D (threeD false) or the 3D window from the input.
    virtual void Refresh(bool threeD, const TReportChartInput& input) { (void)threeD, (void)input; }
    virtual void Show(bool threeD) { (void)threeD; }
    // Saves that window's chart as a picture; an error text, empty on success.
    virtual QString SaveToBitmap(bool threeD, const QString& fileName) {
        (void)threeD, (void)fileName;
        return QStringLiteral("Okno grafu není k dispozici");
    }
};
IReportCharts& ReportCharts();
void InstallReportCharts(IReportCharts* charts);
