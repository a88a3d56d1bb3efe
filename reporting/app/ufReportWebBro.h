#pragma once
// "Sestava": the finished report in its browser with the paging panel, and below it the chart
// choices over the report's table; "Sestava - Data v tabulce" shows that table. The window is
// browser host 2 and the report window of the template applier and the automatic export.
#include "reporting/views/uReportWebBro.h"
#include "reporting/views/uReportWindow.h"
#include "reporting/views/uWebBro.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAbstractTableModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TWebBroView;

class TfReportTab : public QWidget {
public:
    explicit TfReportTab(QWidget* parent = nullptr);
    ~TfReportTab() override;
    void ShowTable(const TReportTab& tab);
    QTableView* Grid() const { return SGrt_; }

private:
    QTableView* SGrt_;
    std::unique_ptr<QAbstractTableModel> model_;
};

class TfReportWebBro : public QWidget, public IWebBroHost, public IReportWindow {
public:
    // period: the main window's period line at the moment the defaults are set.
    explicit TfReportWebBro(std::function<QString()> period = {}, QWidget* parent = nullptr);
    ~TfReportWebBro() override;

    TReportWebBro& Model() { return m_; }
    TWebBroView& View() { return *view_; }
    TfReportTab& Tab() { return *tab_; }
    // The browser emptied and the data table cleared; the chart buttons disabled.
    void ReportClear();
    void DefaultForReport();

    // ---- IWebBroHost ----
    void Navigate(const QString& url) override;
    void ExecCmd(int cmdId, int option) override;
    void PagePanelShow(bool visible) override;
    void PageInfoSet(int totalRows, int pages) override;
    void PageRowsShow(const QString& rows) override;
    // ---- IReportWindow ----
    void ChartSetApply(const QString& templateFile) override;
    QString PrepData() override;
    void ChartRefreshShow() override;
    QString ChartSaveToBitmap(const QString& fileName) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildChartPanel();
    // The controls show the model's state.
    void push();

    TReportWebBro m_;
    std::function<QString()> period_;
    std::unique_ptr<TfReportTab> tab_;
    TWebBroView* view_;
    QLabel* lbl14_;
    QLabel* lbl16_;
    QRadioButton* rb2D_;
    QRadioButton* rb3D_;
    QPushButton* btnPrepData_;
    QPushButton* btnShowData_;
    QPushButton* btnCreGraf_;
    QLineEdit* edtHedLine_;
    QCheckBox* chkSumOnly_;
    QCheckBox* chkSumSkip_;
    QCheckBox* chkXZTextOnly_;
    QCheckBox* chkYPlusOnly_;
    QCheckBox* chkYMinAsHod_;
    std::array<QComboBox*, AxCount> axes_{};
    QCheckBox* chkVXb_;
    QCheckBox* chkVXc_;
    QCheckBox* chkVZb_;
    QCheckBox* chkVZc_;
    QLabel* lblVZ_;
    QComboBox* cbbSablony_;
};
