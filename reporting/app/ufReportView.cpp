/*
 * Shows one report in a window of its own: ShowReport has ReportTransform turn the file at the
 * path into a page and puts either its HTML or the error text into the single text browser.
 */
#include "reporting/app/ufReportView.h"

#include "reporting/app/ufNamed.h"
#include "reporting/views/uReportView.h"

#include <QTextBrowser>
#include <QVBoxLayout>

TfReportView::TfReportView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fReportView");
    setWindowTitle(u("Sestava"));
    resize(900, 600);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    wbOdDo_ = named<QTextBrowser>(this, "wbOdDo");
    // A report page holds no links to follow; nothing is fetched from anywhere.
    wbOdDo_->setOpenLinks(false);
    v->addWidget(wbOdDo_);
}

bool TfReportView::ShowReport(const QString& path) {
    const TReportResult r = ReportTransform(path);
    // The error goes in as plain text, so a character such as < in it is shown and not read as
    // markup.
    if (r.Ok)
        wbOdDo_->setHtml(r.Html);
    else
        wbOdDo_->setPlainText(u("Sestavu nelze zobrazit") + "\n" + r.Error);
    return r.Ok;
}
