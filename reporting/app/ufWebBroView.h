#pragma once
// A report browser with the paging panel below it, as the main window and the report window
// carry it: the report document shown through its stylesheet, its table kept for the chart
// data, the print preview, and the per-minute report's pages chosen in the panel.
#include "reporting/views/uReportView.h"
#include "reporting/views/uWebBro.h"

#include <QAbstractSpinBox>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPrinter;
class QTextBrowser;

// ud1: arrows only; it never changes a value of its own, each press is handed on.
class TUpDown : public QAbstractSpinBox {
public:
    explicit TUpDown(QWidget* parent = nullptr);
    std::function<void(bool up)> OnStep;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

// pnl4: rows of the whole report, rows of the page shown, the page count and the page choice.
class TPagePanel : public QWidget {
public:
    explicit TPagePanel(QWidget* parent = nullptr);
    void PageInfoSet(int totalRows, int pages);
    void PageRowsShow(const QString& rows);
    // The up-down control pressed: the previous (up) or next page chosen and opened.
    void Step(bool up);

private:
    QLabel* lbl8_;
    QLabel* lbl10_;
    QLabel* lbl12_;
    QComboBox* cbb1_;
    TUpDown* ud1_;
};

class TWebBroView : public QWidget, public IWebBroHost {
public:
    explicit TWebBroView(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return wbOdDo_; }
    TPagePanel* Pages() const { return pnl4_; }
    // The report shown now; nothing for an empty page or a document that could not be shown.
    const TReportResult* Shown() const { return shown_ ? &*shown_ : nullptr; }
    // Why nothing is shown.
    const QString& ShownError() const { return error_; }
    const QString& Url() const { return url_; }
    // The shown page onto a printer (the print preview draws through this).
    void Print(QPrinter* printer);

    void Navigate(const QString& url) override;
    // 7: the print preview of the shown page; other commands do nothing here.
    void ExecCmd(int cmdId, int option) override;
    void PagePanelShow(bool visible) override;
    void PageInfoSet(int totalRows, int pages) override { pnl4_->PageInfoSet(totalRows, pages); }
    void PageRowsShow(const QString& rows) override { pnl4_->PageRowsShow(rows); }

private:
    QTextBrowser* wbOdDo_;
    TPagePanel* pnl4_;
    std::optional<TReportResult> shown_;
    QString error_, url_;
};
