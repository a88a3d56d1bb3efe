#pragma once
// The service-log window of QuillonView: the supervision log, one line per message, trimmed to
// what the window shows.
#include "supervision/view/uViewWidgets.h"

#include <QPlainTextEdit>

class TfServiceLog final : public TLogWindow {
public:
    explicit TfServiceLog(QWidget* parent = nullptr);
    // A new line / text added to the last line (a CR LF inside starts a new line).
    void AddLine(const QString& line);
    void AppendToLast(const QString& text);
    // Removes the oldest lines when the memo is full; true when it removed some.
    bool Delete();
    QStringList Lines() const;
    QPlainTextEdit* mmo1;
};

extern TfServiceLog* fServiceLog;
