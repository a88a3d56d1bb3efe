#pragma once
// The start-up information window "Quillon - Info": a stay-on-top tool window with one memo,
// shown when the start-up has something to say (a supervision port that cannot be opened).
#include <QString>
#include <QWidget>

class QPlainTextEdit;

class TfCoreInfo final : public QWidget {
    Q_OBJECT
public:
    // The window is centred on `mainWindow` whenever Add shows it.
    explicit TfCoreInfo(QWidget* mainWindow = nullptr);
    ~TfCoreInfo() override;
    // Shows the window if hidden, brings it to the front and appends the text as a new line.
    void Add(const QString& text);
    QPlainTextEdit* Memo() const { return mmo1; }

private:
    QWidget* main_;
    QPlainTextEdit* mmo1;
};

// The window while it exists (main thread).
extern TfCoreInfo* fCoreInfo;
