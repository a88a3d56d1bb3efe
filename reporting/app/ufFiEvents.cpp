/*
 * Shows recent event messages in a window that keeps a limited number of lines, with three check
 * boxes bound to global atomic switches. Clicks write the switches directly, and showEvent reads
 * them back. AddLines appends and then trims from the top, with the limit taken from the current
 * height of the text area.
 */
#include "reporting/app/ufFiEvents.h"

#include "common/uLanguage.h"
#include "reporting/app/ufNamed.h"
#include "reporting/data/uWebGlob.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

// The division comes first and drops the remainder: 100 pixels give 6 * 2 = 12 lines, not 13.
// Below 15 pixels the result is 0.
int EventsMaxLines(int heightPx) { return heightPx / 15 * 2; }

namespace {

// The lambda keeps a reference to the switch, so the switch must outlive the window. Only a click
// stores a value; setChecked does not.
QCheckBox* check(QWidget* parent, const char* name, const char* caption, std::atomic<bool>& sw) {
    auto* c = new QCheckBox(u(caption), parent);
    c->setObjectName(name);
    QObject::connect(c, &QCheckBox::clicked, parent, [&sw](bool on) { sw.store(on); });
    return c;
}
}  // namespace

TfFiEvents::TfFiEvents(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fFiEvents");
    setWindowTitle(u("Monitor výroby - Události"));
    auto* layout = new QVBoxLayout(this);
    auto* lbl1 = new QLabel(u("Poslední události uložené do souboru nebo databáze"), this);
    lbl1->setObjectName("lbl1");
    lbl2_ = new QLabel(this);
    lbl2_->setObjectName("lbl2");
    chkShEvOnStart_ = check(this, "chkShEvOnStart", "Zobrazit okno událostí při spuštění programu", ShowEventsOnStart);
    chkShDebugEv_ = check(this, "chkShDebugEv", "Zachytit a zobrazit detailní výpis událostí", ShowDebugToo);
    chkAlrToLogx_ = check(this, "chkAlrToLogx",
                          "Ukládat upozornění a detailní výpis do souboru AlertsLog.txt umístěném ve výchozí složce pro data",
                          AlertsToLogFile);
    memo_ = new QTextEdit(this);
    memo_->setObjectName("mmo1");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QTextEdit::NoWrap);
    memo_->setFont(QFont("Arial", 9));
    for (QWidget* w : std::initializer_list<QWidget*>{lbl1, lbl2_, chkShEvOnStart_, chkShDebugEv_, chkAlrToLogx_})
        layout->addWidget(w);
    layout->addWidget(memo_, 1);
    Language->RewriteForm(this);
    resize(640, 420);
}

void TfFiEvents::SourceText(const QString& text) { lbl2_->setText(text); }

void TfFiEvents::showEvent(QShowEvent* e) {
    chkShEvOnStart_->setChecked(ShowEventsOnStart.load());
    chkShDebugEv_->setChecked(ShowDebugToo.load());
    chkAlrToLogx_->setChecked(AlertsToLogFile.load());
    QWidget::showEvent(e);
}

void TfFiEvents::AddLines(const QStringList& lines) {
    memo_->setUpdatesEnabled(false);
    for (const QString& l : lines) memo_->append(l);
    // At least one line is kept, even when the area is too low to give a limit. Lines do not wrap,
    // so text blocks can be counted as lines.
    const int max = std::max(1, EventsMaxLines(memo_->viewport()->height()));
    QTextDocument* doc = memo_->document();
    while (doc->blockCount() > max) {
        QTextCursor c(doc->firstBlock());
        c.select(QTextCursor::BlockUnderCursor);
        // The selection of the first block ends before its paragraph break; one more character
        // takes the break too, otherwise an empty line would stay and the block count would not
        // fall.
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    memo_->setUpdatesEnabled(true);
    memo_->moveCursor(QTextCursor::End);
    memo_->ensureCursorVisible();
}

QStringList TfFiEvents::Lines() const { return memo_->toPlainText().split('\n', Qt::SkipEmptyParts); }

void TfFiEvents::ShowOn(QWidget* mainWindow) {
    // Centred only when it was hidden, so a visible window stays where the user put it. With the
    // main window's centre at (800, 500) and a size of 640 x 420, the corner goes to (481, 291).
    if (!isVisible() && mainWindow) move(mainWindow->geometry().center() - rect().center());
    show();
    raise();
}
