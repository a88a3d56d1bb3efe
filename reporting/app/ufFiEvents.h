#pragma once
// The events window "Monitor výroby - Události": the data source line, the three switches of the
// message buffers and the text area that the main timer fills. The area keeps at most twice as
// many lines as 15-pixel lines fit its height; the oldest go first.
#include <QWidget>

class QCheckBox;
class QLabel;
class QTextEdit;

int EventsMaxLines(int heightPx);

class TfFiEvents : public QWidget {
    Q_OBJECT
public:
    explicit TfFiEvents(QWidget* parent = nullptr);
    void SourceText(const QString& text);
    // Adds the lines at the end, drops the oldest beyond the limit and shows the newest.
    void AddLines(const QStringList& lines);
    QStringList Lines() const;
    void ShowOn(QWidget* mainWindow);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* lbl2_;
    QCheckBox* chkShEvOnStart_;
    QCheckBox* chkShDebugEv_;
    QCheckBox* chkAlrToLogx_;
    QTextEdit* memo_;
};
