/*
 * Declares the Qt half of the activity view. The grids run on TActGridModel, which supplies only
 * row and column counts, and the detail windows take finished text structures through Fill or look
 * up a run in ShowRun. TfActivityMon creates these windows, receives their contents as an
 * IActivityWindows and passes their chart requests on. Nothing here watches the shared data, so a
 * change becomes visible through Refresh.
 */
#pragma once
// The activity view (TfActivityMon): one row per activity, one column per hour of the window,
// the summary column beside it; and its detail windows: the hour detail (TfActHodFok), the
// properties (TfActPracFok), the summary detail (TfActSumFok) and the period detail of one run
// (TfActOdDoFok). Everything they show comes from reporting/views/uActivityMon.
#include "reporting/views/uActivityMon.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QStackedWidget;
class TfMinFok;

class TActGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TActGridModel(bool summary, QObject* parent) : QAbstractTableModel(parent), summary_(summary) {}
    // Nothing is stored, so an empty reset is enough to make the views ask for the row count
    // again.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override;
    // The hour grid has the activity column and 24 hour columns, 1 + 24 = 25. Of the summary's
    // two, Refresh hides the second.
    int columnCount(const QModelIndex& = {}) const override { return summary_ ? 2 : 25; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    bool Summary() const { return summary_; }

private:
    bool summary_;
};

class TfActOdDoFok : public QWidget {
    Q_OBJECT
public:
    explicit TfActOdDoFok(QWidget* parent = nullptr);
    // Shows run ftrNdx of aActToTvk.
    void ShowRun(int ftrNdx);
    // The run last shown; the chart button sends its texts.
    TActOdDoTexts Shown;

signals:
    void ChartWanted(int actNdx, const QString& name, const QString& od, const QString& doStr);

private:
    QLabel* img1_;
    QLabel* img2_;
};

class TfActHodFok : public QWidget {
    Q_OBJECT
public:
    explicit TfActHodFok(TfMinFok& minFok, QWidget* parent = nullptr);
    void Fill(const TActHodFokTexts& t);
    void cbb1Change();
    // cbb1Change needs its Col and Row, so Fill has to come first.
    TActHodFokTexts Shown;

private:
    // Not owned: the minute dialog has to outlive this window.
    TfMinFok& minFok_;
    QLabel* img1_;
    QLabel* img2_;
    QListWidget* lb1_;
    QComboBox* cbb1_;
};

class TfActPracFok : public QWidget {
    Q_OBJECT
public:
    explicit TfActPracFok(QWidget* parent = nullptr);
    void Fill(const TActPracFokTexts& t);

private:
    QStackedWidget* pgc1_;
    QWidget* pnl4_;
};

class TfActSumFok : public QWidget {
    Q_OBJECT
public:
    TfActSumFok(TfActOdDoFok& odDo, QWidget* parent = nullptr);
    void Fill(const TActSumFokTexts& t);
    TActSumFokTexts Shown;

signals:
    void ChartWanted(int actNdx, const QString& name, const QString& od, const QString& doStr);

private:
    // Borrowed from the view, which creates it before this window.
    TfActOdDoFok& odDo_;
    QLabel* img1_;
    QLabel* img2_;
    QListWidget* lb1x_;
    QComboBox* cbb1_;
};

class TfActivityMon : public QWidget, public IActivityWindows {
    Q_OBJECT
public:
    explicit TfActivityMon(TfMinFok& minFok, QWidget* parent = nullptr);
    ~TfActivityMon() override;
    // After a load or a new selection: rows, hour-column widths, repaint.
    void Refresh();
    QTableView* HourGrid() const { return dwgHod_; }
    QTableView* SumGrid() const { return dwgSum_; }
    TfActHodFok& HodFok() { return *hodFok_; }
    TfActSumFok& SumFok() { return *sumFok_; }
    TfActPracFok& PracFok() { return *pracFok_; }
    TfActOdDoFok& OdDoFok() { return *odDoFok_; }

    // ---- IActivityWindows ----
    void ActHodFokShow(const TActHodFokTexts& t) override;
    void ActPracFokShow(const TActPracFokTexts& t) override;
    void ActSumFokShow(const TActSumFokTexts& t) override;

signals:
    // odDo is true for a chart of one run and false for one asked from the summary detail.
    void ChartWanted(int actNdx, bool odDo, const QString& name, const QString& od, const QString& doStr);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The models, grids and detail windows are children of the view or of its panel, so Qt deletes
    // them.
    TActGridModel* hodModel_;
    TActGridModel* sumModel_;
    QTableView* dwgHod_;
    QTableView* dwgSum_;
    TfActOdDoFok* odDoFok_;
    TfActHodFok* hodFok_;
    TfActSumFok* sumFok_;
    TfActPracFok* pracFok_;
};
