#pragma once
// The finished report in a window of its own: the document through its stylesheet as a page.
#include <QWidget>

class QTextBrowser;

class TfReportView : public QWidget {
public:
    explicit TfReportView(QWidget* parent = nullptr);
    // The report file shown; a report that cannot be transformed shows why. False then.
    bool ShowReport(const QString& path);

private:
    QTextBrowser* wbOdDo_ = nullptr;
};
