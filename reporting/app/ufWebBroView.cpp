/*
 * Shows report documents in a text browser and lets the user page through a long one. Navigate()
 * turns a local report file into HTML through ReportTransform() and keeps the rest of the result
 * for Shown(), or a reason for ShownError(). The panel below only displays counts given to it and
 * sends the chosen page number to WebBroMinPageShow(); it does not load the page itself. Printing
 * goes through a preview that draws the browser's document.
 */
#include "reporting/app/ufWebBroView.h"

#include "reporting/app/ufNamed.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

TUpDown::TUpDown(QWidget* parent) : QAbstractSpinBox(parent) {
    // Arrows only: the edit part holds no value of its own.
    lineEdit()->setReadOnly(true);
    setFixedWidth(24);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

// Only the direction counts: a jump of 10, as the Page Up key sends it, makes one call with true,
// and -1 makes one with false.
void TUpDown::stepBy(int steps) {
    if (steps != 0 && OnStep) OnStep(steps > 0);
}

TPagePanel::TPagePanel(QWidget* parent) : QWidget(parent) {
    setObjectName("pnl4");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(4, 2, 4, 2);
    lbl8_ = named<QLabel>(this, "lbl8");
    lbl10_ = named<QLabel>(this, "lbl10");
    lbl12_ = named<QLabel>(this, "lbl12");
    cbb1_ = named<QComboBox>(this, "cbb1");
    cbb1_->setMinimumWidth(70);
    ud1_ = named<TUpDown>(this, "ud1");
    h->addWidget(new QLabel(u("Celkový počet řádek: "), this));
    h->addWidget(lbl8_);
    h->addSpacing(16);
    h->addWidget(new QLabel(u("Počet řádek na vybrané stránce:"), this));
    h->addWidget(lbl10_);
    h->addSpacing(16);
    h->addWidget(new QLabel(u("Pořet stránek: "), this));
    h->addWidget(lbl12_);
    h->addSpacing(16);
    h->addWidget(new QLabel(u("Výběr stránky:"), this));
    h->addWidget(cbb1_);
    h->addWidget(ud1_);
    h->addStretch(1);
    // activated reports choices of the user only, so setCurrentIndex() in PageInfoSet() and Step()
    // opens no page by itself. Entries count from 0, pages from 1.
    connect(cbb1_, &QComboBox::activated, this, [](int index) { WebBroMinPageShow(index + 1); });
    ud1_->OnStep = [this](bool up) { Step(up); };
}

// Selects the first page without opening it; with 0 pages the box stays empty at index -1. The
// rows of the page come separately through PageRowsShow().
void TPagePanel::PageInfoSet(int totalRows, int pages) {
    lbl8_->setText(QString::number(totalRows));
    lbl12_->setText(QString::number(pages));
    cbb1_->clear();
    for (int p = 1; p <= pages; ++p) cbb1_->addItem(QString::number(p));
    cbb1_->setCurrentIndex(pages > 0 ? 0 : -1);
}

void TPagePanel::PageRowsShow(const QString& rows) { lbl10_->setText(rows); }

void TPagePanel::Step(bool up) {
    const int next = WebBroPageStep(cbb1_->currentIndex(), cbb1_->count(), up);
    // A negative index means that there is no page to move to, so the present one stays.
    if (next < 0) return;
    cbb1_->setCurrentIndex(next);
    // Must be called here, since setCurrentIndex() raises no activated. Index 2 shows "3" and
    // opens page 3.
    WebBroMinPageShow(next + 1);
}

TWebBroView::TWebBroView(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    wbOdDo_ = named<QTextBrowser>(this, "wbOdDo");
    // A report page holds no links to follow; nothing is fetched from anywhere.
    wbOdDo_->setOpenLinks(false);
    pnl4_ = new TPagePanel(this);
    pnl4_->hide();
    v->addWidget(wbOdDo_, 1);
    v->addWidget(pnl4_);
}

void TWebBroView::Navigate(const QString& url) {
    url_ = url;
    // The old result and error are dropped before anything can fail, so Shown() does not offer the
    // table of an earlier report under the new address.
    shown_.reset();
    error_.clear();
    if (url == "about:blank") {
        wbOdDo_->clear();
        return;
    }
    QString address = url;
    if (address.startsWith("file:", Qt::CaseInsensitive)) address.replace('\\', '/');
    const QUrl parsed(address);
    if (!parsed.isLocalFile()) {
        // Report hosts show report files only; addresses of the web go to the system browser.
        error_ = u("Adresu nelze zobrazit") + " " + url;
        wbOdDo_->setPlainText(error_);
        return;
    }
    TReportResult r = ReportTransform(parsed.toLocalFile());
    if (!r.Ok) {
        // error_ keeps the bare reason; the heading is added only to the text in the browser.
        error_ = r.Error;
        wbOdDo_->setPlainText(u("Sestavu nelze zobrazit") + "\n" + r.Error);
        return;
    }
    wbOdDo_->setHtml(r.Html);
    r.Html.clear();  // the view holds the page; the table is what is kept
    shown_ = std::move(r);
}

void TWebBroView::Print(QPrinter* printer) { wbOdDo_->document()->print(printer); }

void TWebBroView::ExecCmd(int cmdId, int option) {
    (void)option;  // the preview is where the user decides; nothing prints unasked
    if (cmdId != 7) return;
    // open() returns at once, so the dialog must live on the heap, and it deletes itself when
    // closed. The preview may ask for painting repeatedly, and each time Print() draws what the
    // browser holds at that moment.
    auto* dlg = new QPrintPreviewDialog(this);
    dlg->setObjectName("PrintPreview");
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { Print(p); });
    dlg->open();
}

void TWebBroView::PagePanelShow(bool visible) { pnl4_->setVisible(visible); }
