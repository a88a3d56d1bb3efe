#pragma once
// The filter window "Monitor výroby - Filtrace": the day lists, the time choice with the offset
// and the from-to rows, the workplace and activity lists, the relative periods and the day
// buttons. It shows the filter of uMonFiltr and forwards every click to it.
#include <QDate>
#include <QHash>

#include <functional>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QGroupBox;
struct TDayList;

class QCalendarWidget;
class QStatusBar;

// "Kalendář": a month calendar that selects the day log of a date in one day list.
class TfCalendar : public QWidget {
public:
    explicit TfCalendar(QWidget* parent = nullptr);
    // Shown below the button for the list (sender DayList1, DayListOd or DayListDo).
    void ShowFor(QWidget* button, int list, const QString& caption);
    // What a click on the date does; the filter window refreshes after it.
    void Pick(QDate date);
    std::function<void()> Changed;

private:
    QCalendarWidget* cal1_ = nullptr;
    QStatusBar* stat1_ = nullptr;
    int list_ = 0;
};

class TfMonFiltr : public QWidget {
public:
    explicit TfMonFiltr(QWidget* parent = nullptr);
    // Shown (or brought to the front) at its saved place, the pages by the filter's modes.
    void ShowOn(QWidget* mainWindow);
    // Every control again from the filter's state.
    void Refresh();
    // The report run's bars and its stop button.
    void ProgressShow();

protected:
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* dayGroup();
    QWidget* timeGroup();
    QGroupBox* selectGroup(bool activities);
    QWidget* bottomPanel();
    void fillDayList(QListWidget* w, const TDayList& l);
    void fillChecks(QListWidget* w, bool activities, bool groups);
    void fillGrid();
    void timeClick(int sender);
    void checksClicked(bool activities, bool groups);
    void save();

    bool refreshing_ = false;
    QTabWidget* pgcDay_ = nullptr;
    QListWidget *lst1_ = nullptr, *lstOd_ = nullptr, *lstDo_ = nullptr;
    QLabel *lbl1Day_ = nullptr, *lblFrom_ = nullptr, *lblTo_ = nullptr, *lbl3x_ = nullptr, *lblSelDayMode_ = nullptr;
    QRadioButton *rb24_ = nullptr, *rbS1_ = nullptr, *rbS2_ = nullptr, *rbS3_ = nullptr, *rbFromTo_ = nullptr;
    QLabel *lblS1_ = nullptr, *lblS2_ = nullptr, *lblS3_ = nullptr, *lbl12x_ = nullptr, *lbl4x_ = nullptr;
    QSpinBox* edtOfs_ = nullptr;
    QTableWidget* sgOdDo_ = nullptr;
    QGroupBox *gbTvk_ = nullptr, *gbAct_ = nullptr;
    QTabWidget *pgcTvk_ = nullptr, *pgcAct_ = nullptr;
    QListWidget *chklSelTvk_ = nullptr, *chklGrpTvk_ = nullptr, *chklSelAct_ = nullptr, *chklGrpAct_ = nullptr;
    QLabel *lbl6_ = nullptr, *lbl7_ = nullptr, *lblSelModeTvk_ = nullptr, *lblSelModeAct_ = nullptr;
    QComboBox *cbbSablony_ = nullptr, *cbbOdDoDen_ = nullptr;
    QPushButton* btnFilterStart_ = nullptr;
    QPushButton* btnFilterStop_ = nullptr;
    QProgressBar *pbOdDoFtr_ = nullptr, *pb1DenFtr_ = nullptr;
    QHash<QObject*, QRadioButton*> shiftOf_;
    TfCalendar* calendar_ = nullptr;
};
