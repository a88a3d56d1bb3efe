#pragma once
// What LoadDay asks of Tarvex's windows, in a benchmark: the filter's day list holds one selected
// day file, and the activity view is shown or not. Also the benchmark's scratch folder.
#include "BenchFolders.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uLoadDay.h"

#include <QDir>
#include <QTemporaryDir>

class BenchOneDayViews : public IDayViews {
public:
    int DayListCount() override { return 1; }
    QString DayListSelected() override { return file; }
    bool ActivityViewVisible() override { return activities; }
    QString file;
    bool activities = false;
};

inline QTemporaryDir& BenchTempDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    return dir;
}

// Folders in `root`, an empty day model, no start-up guard, and `views` as the windows.
inline void BenchDayModelIn(const QString& root, BenchOneDayViews& views) {
    BenchFoldersIn(root);
    DayModelReset();
    StartLoadGuard = false;
    DayViews = &views;
}
