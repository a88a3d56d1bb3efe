#pragma once
// The activity page "Seznam událostí" of the main window: the activity runs that the collector's
// day files hold for a range of dates, with quick choices of the begin date, a progress bar and a
// button that breaks off the reading.
#include "platform/DateTime.h"

#include <QWidget>

#include <functional>

class QDateTimeEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

class TfActRunsPage : public QWidget {
    Q_OBJECT
public:
    // dataFolder: gives the data folder to read (it follows the configuration folder in use).
    TfActRunsPage(QWidget* parent, std::function<QString()> dataFolder);

    // "Aktualitovat seznam": reads the runs of the chosen dates into the grid.
    void Refresh();

private:
    void setFrom(TDateTime t);
    std::function<QString()> dataFolder_;
    QDateTimeEdit* from_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* break_ = nullptr;
    QTableWidget* grid_ = nullptr;
    bool stop_ = false;
};
