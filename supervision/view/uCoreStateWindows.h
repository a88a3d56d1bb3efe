#pragma once
// The three state windows of QuillonView, filled from the list answers of the collector (sst,
// ppa, htk): running system states and called actions, running activities, HTTP clients.
#include "supervision/view/uStateGrid.h"

#include <QSplitter>
#include <QWidget>

class TfCoreEvtStt final : public QWidget {
public:
    explicit TfCoreEvtStt(QWidget* parent = nullptr);
    void Init();
    // "type|fields...": type 1 a row of the states grid, 2 of the actions grid.
    void AddRecvLi(const AnsiString& line);
    TStateGrid* sg1;
    TStateGrid* sg2;
    QSplitter* spl1;
};

class TfCoreActRun final : public QWidget {
public:
    explicit TfCoreActRun(QWidget* parent = nullptr);
    void Init();
    void AddRecvLi(const AnsiString& line);
    TStateGrid* sg2;
};

class TfCoreHttpCli final : public QWidget {
public:
    explicit TfCoreHttpCli(QWidget* parent = nullptr);
    void Init();
    void AddRecvLi(const AnsiString& line);
    TStateGrid* sg1;
};

extern TfCoreEvtStt* fCoreEvtStt;
extern TfCoreActRun* fCoreActRun;
extern TfCoreHttpCli* fCoreHttpCli;
