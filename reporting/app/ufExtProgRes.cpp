/*
 * Shows the output of user programs in a dark text window with an optional local page below it,
 * and keeps a menu of nine items that start those programs. Both classes register themselves in
 * their constructors as the implementation of an interface and withdraw in their destructors, so
 * the calling code reaches them without knowing the widgets. A menu click goes out through
 * miUXClick.
 */
#include "reporting/app/ufExtProgRes.h"

#include "common/uLanguage.h"
#include "reporting/app/ufNamed.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TfExtProgRes::TfExtProgRes(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fExtProgRes");
    setWindowTitle("Tarvex");
    resize(720, 520);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    mmo1_ = named<QPlainTextEdit>(this, "mmo1");
    mmo1_->setReadOnly(true);
    mmo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette p = mmo1_->palette();
    // darker(300) divides the brightness by three, so a window colour of value 240 gives a
    // background of 80 under the white text.
    p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Window).darker(300));
    p.setColor(QPalette::Text, Qt::white);
    mmo1_->setPalette(p);
    QFont f("Monospace");
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(true);
    mmo1_->setFont(f);
    wbOdDo_ = named<QTextBrowser>(this, "wbOdDo");
    wbOdDo_->setOpenLinks(false);
    wbOdDo_->hide();  // until a local page is shown: a program's text needs the whole window
    pnl4_ = named<QWidget>(this, "pnl4");
    pnl4_->hide();
    v->addWidget(mmo1_, 3);
    v->addWidget(wbOdDo_, 2);
    v->addWidget(pnl4_);
    Language->RewriteForm(this);
    // Registered last, once the member widgets exist, because calls through either interface use
    // them.
    InstallExtProgRes(this);
    InstallWebBroHost(WebBroExtProg, this);
}

// Both registrations are withdrawn before the child widgets are destroyed, so no pointer to a dead
// window stays behind.
TfExtProgRes::~TfExtProgRes() {
    InstallWebBroHost(WebBroExtProg, nullptr);
    InstallExtProgRes(nullptr);
}

void TfExtProgRes::ResShow() {
    show();
    raise();
}

// Replaces the whole text rather than adding to it. Painting is off meanwhile, and the view ends
// at the last line.
void TfExtProgRes::MemoShow(const QStringList& lines) {
    mmo1_->setUpdatesEnabled(false);
    mmo1_->setPlainText(lines.join('\n'));
    mmo1_->moveCursor(QTextCursor::End);
    mmo1_->setUpdatesEnabled(true);
    mmo1_->verticalScrollBar()->setValue(mmo1_->verticalScrollBar()->maximum());
}

void TfExtProgRes::Navigate(const QString& url) {
    // Only local pages are shown here; a page of the web is no business of this window.
    const QUrl u(url);
    if (!u.isLocalFile()) return;
    wbOdDo_->setSource(u);
    wbOdDo_->show();
}

void TfExtProgRes::PagePanelShow(bool visible) { pnl4_->setVisible(visible); }

TUserMenuBar::TUserMenuBar(QMenuBar* bar) : QObject(bar) {
    miUser_ = new QMenu("User", bar);
    miUser_->setObjectName("miUser");
    for (int k = 1; k <= 9; ++k) {
        const QString name = "miU" + QString::number(k);
        QAction* a = miUser_->addAction("U" + QString::number(k));
        a->setObjectName(name);
        // The caption is read from the action's data at the moment of the click, so a later
        // UserItemShow takes effect without connecting again.
        connect(a, &QAction::triggered, this, [a, name] { miUXClick(name, a->data().toString()); });
        miU_[size_t(k - 1)] = a;
    }
    bar->addMenu(miUser_)->setObjectName("miUserAction");
    miUser_->menuAction()->setVisible(false);
    InstallUserMenu(this);
}

TUserMenuBar::~TUserMenuBar() { InstallUserMenu(nullptr); }

void TUserMenuBar::UserMenuShow(bool visible, const QString& caption) {
    miUser_->menuAction()->setVisible(visible);
    if (visible) miUser_->setTitle(QString(caption).replace("&", "&&"));
}

void TUserMenuBar::UserItemShow(int k, bool visible, const QString& caption) {
    if (k < 1 || k > 9) return;
    QAction* a = miU_[size_t(k - 1)];
    a->setVisible(visible);
    if (!visible) return;
    // The caption is the item's name as it stands: an "&" in it is no shortcut mark.
    a->setData(caption);
    // Qt shows a doubled ampersand as a single one: "A&B" is set as "A&&B" and reads "A&B", while
    // the data passed on by a click keeps the single one.
    a->setText(QString(caption).replace("&", "&&"));
}

void TUserMenuBar::UserItemsEnable(bool enabled) {
    for (QAction* a : miU_)
        if (a->isVisible()) a->setEnabled(enabled);
}
