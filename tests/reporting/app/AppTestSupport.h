#pragma once
// Tarvex's windows offscreen: the main window built on the folders of the logic's tests, ticked
// by calling its timer routine, never by waiting for the 400 ms timer.
#include "DayLogGen.h"
#include "reporting/app/ufMainMonitor.h"
#include "reporting/app/ufMonFiltr.h"
#include "tests/reporting/views/MonitorTestSupport.h"
#include "tests/support/WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>

namespace apptest {

class MainWindowTest : public montest::MonitorTest {
protected:
    void TearDown() override {
        win_.reset();
        MonitorTest::TearDown();
    }
    // The program's start: the window, its start-up, shown, the timer loop free to work.
    bool open() {
        win_ = std::make_unique<TfMainMonitor>(env_);
        if (!win_->Init()) return false;
        win_->show();
        win_->Monitor().TimerProcRun = false;
        QApplication::processEvents();
        return true;
    }
    void tick() {
        win_->Monitor().tmr1Timer();
        QApplication::processEvents();
    }
    template <typename T = QAbstractButton>
    T* child(const char* name) {
        T* c = win_->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void click(const char* name) {
        if (auto* b = child<QAbstractButton>(name)) b->click();
        QApplication::processEvents();
    }
    // The window on generated day files of 15 March 2024 (and the days named before it) at
    // 15:40, with its filter window opened by "Filtr".
    TfMonFiltr* openFilterOn(std::initializer_list<const char*> days, const daylog::TGenOptions& o) {
        clock_.set(EncodeDateTime(2024, 3, 15, 15, 40, 12, 0));
        QDir().mkpath(cfgDirLo() + "LocalData");
        for (const char* day : days)
            EXPECT_TRUE(daylog::WriteDayLog(cfgDirLo() + "LocalData/" + day, o, nullptr)) << day;
        EXPECT_TRUE(open());
        tick();
        StartLoadGuard = false;
        click("btnFiltr");
        return &win_->Filter();
    }
    std::unique_ptr<TfMainMonitor> win_;
};

}  // namespace apptest
