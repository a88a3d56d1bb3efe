/*
 * Keeps a read-only text log that grows at the end and is shortened at the top. AddLine and
 * AppendToLast write and set TrimRequested; Delete does the trimming later and reports whether it
 * removed anything, so its caller knows to ask again.
 */
#include "supervision/view/uServiceLog.h"

#include "common/uLanguage.h"
#include "supervision/uCoreViewModel.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

TfServiceLog* fServiceLog = nullptr;

TfServiceLog::TfServiceLog(QWidget* parent) : TLogWindow(parent, nullptr) {
    setObjectName("fServiceLog");
    setWindowTitle("ServiceLog");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    mmo1 = new QPlainTextEdit(this);
    mmo1->setObjectName("mmo1");
    mmo1->setReadOnly(true);
    mmo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(mmo1);
    SetArea(mmo1);
    resize(520, 360);
    if (Language) Language->RewriteForm(this);
    fServiceLog = this;
}

void TfServiceLog::AddLine(const QString& line) {
    mmo1->appendPlainText(line);
    TrimRequested = true;
}

void TfServiceLog::AppendToLast(const QString& text) {
    QTextCursor c(mmo1->document());
    c.movePosition(QTextCursor::End);
    // Carriage returns are dropped and each line feed opens a new block. Text without a line feed
    // just lengthens the last line; a trailing one leaves an empty line for the next call.
    const QStringList parts = QString(text).remove('\r').split('\n');
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) c.insertBlock();
        c.insertText(parts[i]);
    }
    TrimRequested = true;
}

bool TfServiceLog::Delete() {
    const int n = LinesToTrim(mmo1->document()->blockCount(), VisibleLines());
    if (n <= 0) return false;
    QTextCursor c(mmo1->document());
    c.beginEditBlock();
    c.movePosition(QTextCursor::Start);
    // With n = 2 the selection ends where the third line starts, so two whole lines go.
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, n);
    c.removeSelectedText();
    c.endEditBlock();
    return true;
}

QStringList TfServiceLog::Lines() const { return mmo1->toPlainText().split('\n'); }
