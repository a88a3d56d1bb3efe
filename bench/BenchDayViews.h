#pragma once
// What LoadDay asks of Tarvex's filter and windows, in a benchmark: the filter's day list holds
// one selected day file, and the activity view is shown or not. Also the benchmark's scratch
// folder.
#include "BenchFolders.h"
#include "reporting/data/uDayFilter.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uLoadDay.h"

#include <QDir>
#include <QTemporaryDir>

class BenchOneDayFilter : public IDayFilter {
public:
    int DayListCount() override { return 1; }
    QString DayListSelected() override { return file; }
    QString file;
};

class BenchActivityViews : public IDayViews {
public:
    bool ActivityViewVisible() override { return activities; }
    bool activities = false;
};

// The day list and the windows of one benchmark.
struct BenchOneDayViews {
    BenchOneDayFilter filter;
    BenchActivityViews views;
    QString& file = filter.file;
    bool& activities = views.activities;
};

inline QTemporaryDir& BenchTempDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    return dir;
}

// Folders in `root`, an empty day model, no start-up guard, and `views` as filter and windows.
inline void BenchDayModelIn(const QString& root, BenchOneDayViews& views) {
    BenchFoldersIn(root);
    DayModelReset();
    StartLoadGuard = false;
    InstallDayFilter(&views.filter);
    InstallDayViews(&views.views);
}

inline void BenchDayModelOut() {
    InstallDayFilter(nullptr);
    InstallDayViews(nullptr);
}
