/*
 * Builds the tool window with two stacked grids, one for system states and one for actions, and
 * keeps fCoreEvtStt pointing at it. Each grid is a view over its own TStatusGridModel: UpdateRX
 * fills both models with rows and then fits the views, while the headings are set each time the
 * window is shown. Models, panels and splitter are Qt children of the window, so none is deleted
 * by hand.
 */
#include "collector/engine/uCoreEvtStt.h"

#include "common/uLanguage.h"
#include "platform/Clock.h"

#include <QFont>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

TfCoreEvtStt* fCoreEvtStt = nullptr;

namespace {

// A titled panel holding one grid.
QWidget* gridPanel(QWidget* parent, const char* name, const QString& title, QTableView* grid) {
    auto* p = new QWidget(parent);
    p->setObjectName(name);
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    auto* caption = new QLabel(title, p);
    caption->setObjectName(QString(name) + "Caption");
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    l->addWidget(caption);
    grid->setParent(p);
    l->addWidget(grid);
    return p;
}

}  // namespace

TfCoreEvtStt::TfCoreEvtStt(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), main_(mainWindow),
      sttModel_(new TStatusGridModel(SttStatusColumns, SttCellLook, this)),
      aonModel_(new TStatusGridModel(AonStatusColumns, AonCellLook, this)) {
    setObjectName("fCoreEvtStt");
    setWindowTitle(QStringLiteral("Probíhající systémové události a stavy. + Volané akce."));
    resize(780, 440);
    sgStt = StatusGridView(this, "sgStt", sttModel_, {130, 130, 70, 75, 80, 75, 80});
    sgAon = StatusGridView(this, "sgAon", aonModel_, {130, 130, 120, 55, 65, 160, 80});
    spl1 = new QSplitter(Qt::Vertical, this);
    spl1->setObjectName("spl1");
    // A dragged splitter handle cannot shrink either grid to nothing.
    spl1->setChildrenCollapsible(false);
    spl1->addWidget(gridPanel(spl1, "pnlStt", QStringLiteral("Systémové události a stavy"), sgStt));
    spl1->addWidget(gridPanel(spl1, "pnlAon", QStringLiteral("Akce"), sgAon));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(spl1);
    if (Language) Language->RewriteForm(this);
    fCoreEvtStt = this;
}

TfCoreEvtStt::~TfCoreEvtStt() {
    // Clears the pointer only if it still names this window, so a window built later keeps its own
    // registration.
    if (fCoreEvtStt == this) fCoreEvtStt = nullptr;
}

void TfCoreEvtStt::ShowOnMain() { StatusWindowShowOn(this, main_); }

void TfCoreEvtStt::UpdateRX() {
    // One time serves both grids, so states and actions are shown as of the same moment.
    const TDateTime now = Now();
    sttModel_->SetRows(SttStatusRows(now));
    aonModel_->SetRows(AonStatusRows(now));
    StatusGridFit(sgStt);
    StatusGridFit(sgAon);
}

void TfCoreEvtStt::showEvent(QShowEvent* event) {
    sttModel_->SetHeadings(SttStatusHeadings());
    aonModel_->SetHeadings(AonStatusHeadings());
    QWidget::showEvent(event);
}
