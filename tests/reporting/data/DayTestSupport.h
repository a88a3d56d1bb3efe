/*
 * Gives the day-model tests their starting state and their input. A fixture resets the global
 * model before and after each test and installs one recording object as both the views and the
 * filter. Free functions format day-log lines through DayLogRecLine, and dayFile joins them into a
 * file below LogDataDir for a load to read. Results are then looked up by workplace name in the
 * global hour slots and evaluation rows, while calls to the windows are read from views_. The
 * model is global, so a derived fixture has to run the base SetUp first and the base TearDown
 * last.
 */
#pragma once
// The day model's tests: folders in a fresh temporary folder, the clock at 15 March 2024
// 07:15:02, an empty model, and windows that record what the loading asks of them.
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "reporting/data/uDayFilter.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "tests/support/CommonFixture.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace daytest {

// Stands in for the progress bar and its break button; the test reads positions afterwards and
// sets breakAfter beforehand.
class RecordingProgress : public ILoadProgress {
public:
    void Position(int percent) override { positions.push_back(percent); }
    // Blocks are counted only once breakAfter is 0 or more. With breakAfter = 2 the first two
    // calls return false and the third and later ones true; 0 breaks at the first call, and the
    // default -1 never breaks.
    bool BreakPressed() override { return breakAfter >= 0 && ++blocks > breakAfter; }
    std::vector<int> positions;
    int breakAfter = -1;  // the user presses the break button after this many blocks
    int blocks = 0;
};

// The windows and the filter of a load in one recording object.
class RecordingViews : public IDayViews, public IDayFilter {
public:
    ILoadProgress& FileProgress() override { return progress; }
    void BreakButtonShow(bool visible) override { breakShown.push_back(visible); }
    // Text and percent go into one entry, so "Log" with 40 is compared as "Log|40".
    void DbProgress(const QString& text, int percent) override { dbProgress << text + "|" + QString::number(percent); }
    void BusyCursor(bool on) override { busy.push_back(on); }
    int DayListCount() override { return static_cast<int>(dayList.size()); }
    QString DayListSelected() override { return selected; }
    // The load steps append their names to one shared list, so a test can check their order across
    // both interfaces with a single comparison.
    void LoadDay1Tvk() override { calls << "LoadDay1Tvk"; }
    void ReadTvkTarvoIni() override { calls << "ReadTvkTarvoIni"; }
    void FtrSelectionApply() override { calls << "FtrSelectionApply"; }
    void LoadDay1Act() override { calls << "LoadDay1Act"; }
    void ReadActTarvoIni() override { calls << "ReadActTarvoIni"; }
    bool ActivityViewVisible() override { return activityView; }
    void ActivityGridsRefresh() override { calls << "ActivityGridsRefresh"; }
    int HourGridWidth() override { return gridWidth; }
    // Unlike the other recorders this one keeps just the last widths, not a history.
    void HourGridColumns(const std::vector<int>& w) override { widths = w; }
    void HourSumGridsSize() override { calls << "HourSumGridsSize"; }
    void ReportDayWrite(const AnsiString& type) override { reports << QString::fromStdString(type); }

    RecordingProgress progress;
    std::vector<bool> breakShown, busy;
    QStringList dbProgress, calls, reports;
    QStringList dayList;
    QString selected;
    bool activityView = false;
    int gridWidth = 0;
    std::vector<int> widths;
};

class DayModelTest : public testsupport::CommonFolderTest {
protected:
    // The base comes first because LogDataDir must already name the test's own folder when mkpath
    // creates it. Alerts and record-type lists are globals too, so leftovers of an earlier test
    // are dropped here.
    void SetUp() override {
        CommonFolderTest::SetUp();
        DayModelReset();
        AlertsFlush();
        RecTypeLiFree(AnyRecTypeLi);
        RecTypeLiFree(TodayRecTypeLi);
        // Both installs get the address of the same member, so calls through either interface land
        // in the same lists.
        InstallDayViews(&views_);
        InstallDayFilter(&views_);
        QDir().mkpath(LogDataDir);
    }
    // The pointers are withdrawn before anything else, since views_ dies with the fixture while
    // the globals live on.
    void TearDown() override {
        InstallDayViews(nullptr);
        InstallDayFilter(nullptr);
        DayModelReset();
        AlertsFlush();
        CommonFolderTest::TearDown();
    }

    // The collector's header lines as a record-type list.
    static TRecTypeLi headerTypes() {
        TRecTypeLi list;
        ForEachDayLogLine(DayLogHeaderText(), [&](std::string_view l) { RecTypeLiAddStr(list, l); });
        return list;
    }
    // The workplace's record in slot h; fails the test when there is none.
    static TTvk_H_ourSumRec& hod(int h, const AnsiString& name) {
        // The reference points into the slot itself, so writes change the model. Fetch it again
        // after adding records to that slot, because they may move.
        for (auto& r : aTvk_Hod[h])
            if (r.H_TvkName == name) return r;
        ADD_FAILURE() << "no record of " << name << " in slot " << h;
        // ADD_FAILURE does not stop the test, so the caller still needs something to refer to; a
        // static record outlives the call.
        static TTvk_H_ourSumRec none;
        return none;
    }
    static bool hasHod(int h, const AnsiString& name) {
        for (auto& r : aTvk_Hod[h])
            if (r.H_TvkName == name) return true;
        return false;
    }
    // A missing row gives nullptr without failing the test, so the caller has to check before
    // using it.
    static const TTvk_E_valDayRec* row(const AnsiString& name) {
        for (auto& e : aTvk_Eval)
            if (e.E_TvkName == name) return &e;
        return nullptr;
    }
    // A day file of the data folder: the header, then the lines (each gets CR LF).
    void dayFile(const QString& name, const std::vector<AnsiString>& lines, bool header = true) {
        AnsiString text = header ? DayLogHeaderText() : AnsiString();
        for (const auto& l : lines) text += l + "\r\n";
        // ASSERT_TRUE leaves just this function: a failed write is recorded, but the calling test
        // runs on. The name is appended directly, so LogDataDir must end in a slash.
        ASSERT_TRUE(testsupport::writeBytes(LogDataDir + name, text));
    }

    RecordingViews views_;
};

// Record lines as the collector builds them.
inline AnsiString hms(int h, int m, int s) {
    // Room for any three ints: at most 11 characters each, two colons and the end mark make 36.
    char b[40];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", h, m, s);
    return b;
}
// The subtype goes in twice, as a number and as two hex digits, so 0x31 also gives "31". The value
// fills both InStatN and InCount, which lets one builder serve states and counts.
inline AnsiString inputLine(const AnsiString& tvk, int sub, int inNum, const AnsiString& value, int h, int m, int s = 59,
                            const AnsiString& group = "G") {
    return DayLogRecLine(3, sub, hms(h, m, s), AnIntToHex(sub, 2),
                         {{"ModulName", tvk}, {"GroupName", group}, {"IPAdr", "10.0.0.1"}, {"EthPort", "10001"},
                          {"InNum", AnIntToStr(inNum)}, {"InStatN", value}, {"InCount", value}});
}
// A change carries the old state in InStatO and the new one in InStatN, each as "1" or "0".
inline AnsiString changeLine(const AnsiString& tvk, int inNum, bool was, bool now, int h, int m, int s) {
    return DayLogRecLine(2, 0x10, hms(h, m, s), "10",
                         {{"ModulName", tvk}, {"GroupName", "G"}, {"InNum", AnIntToStr(inNum)},
                          {"InStatO", was ? "1" : "0"}, {"InStatN", now ? "1" : "0"}});
}
// The bar code is derived from the activity's name, so activity "A" has the code "C-A". The count
// is text and defaults to "-1".
inline AnsiString barLine(const AnsiString& tvk, const AnsiString& act, const char* state, int id, int h, int m, int s,
                          const AnsiString& count = "-1") {
    return DayLogRecLine(2, 0x0F, hms(h, m, s), "0F",
                         {{"ModulName", tvk}, {"ActivityName", act}, {"BarSig", "1"}, {"BarCode", "C-" + act},
                          {"BarState", state}, {"ActID", AnIntToStr(id)}, {"InCount", count}});
}
// One value of wr and one of s100 fill all three shifts, so the shift an hour falls in does not
// matter for a record built here.
inline AnsiString modSetLine(const AnsiString& tvk, int colorSw, int minOrCycl, int h, int m, int red = 50,
                             int wr = 30, int s100 = 480) {
    return DayLogRecLine(4, 0x02, hms(h, m, 0), "2",
                         {{"ModulName", tvk}, {"GroupName", "G"}, {"ColorSw", AnIntToStr(colorSw)},
                          {"MinOrCycl", AnIntToStr(minOrCycl)}, {"WrShiftNo1", AnIntToStr(wr)},
                          {"WrShiftNo2", AnIntToStr(wr)}, {"WrShiftNo3", AnIntToStr(wr)},
                          {"ShiftRedPerc", AnIntToStr(red)}, {"Shift100Perc1", AnIntToStr(s100)},
                          {"Shift100Perc2", AnIntToStr(s100)}, {"Shift100Perc3", AnIntToStr(s100)}});
}
// Only the red limit varies; the other activity settings are fixed, so expected values may rely on
// them.
inline AnsiString actSetLine(const AnsiString& act, int h, int m, int s, int red = 40) {
    return DayLogRecLine(4, 0x03, hms(h, m, s), "3",
                         {{"ActivityName", act}, {"ActEvalSw", "1"}, {"MinOrCycl", "1"}, {"ActRedPerc", AnIntToStr(red)},
                          {"Act100perc", "100"}, {"ActMaxLen", "60"}, {"ActInsSw", "1"}, {"ActInsLen", "5"},
                          {"ActInsPerc", "10"}});
}
// The date inside the record is the day of the fixture's clock, and its time equals that of the
// line.
inline AnsiString noteLine(const AnsiString& tvk, const AnsiString& text, int h, int m) {
    return DayLogRecLine(7, LRTS_ANY, hms(h, m, 0), "1",
                         {{"ModulName", tvk}, {"InsDaTi", "2024-03-15 " + hms(h, m, 0)}, {"Text", text}});
}
// The second is fixed at 20, so two runs in the same minute differ only by name or id.
inline AnsiString runLine(const AnsiString& tvk, const AnsiString& act, int id, int h, int m) {
    return DayLogRecLine(8, LRTS_ANY, hms(h, m, 20), "1",
                         {{"ModulName", tvk}, {"ActivityName", act}, {"ActID", AnIntToStr(id)}});
}
// The code is passed through as given; the text is a filler.
inline AnsiString connLine(const AnsiString& tvk, const char* code, int h, int m) {
    return DayLogRecLine(1, LRTS_ANY, hms(h, m, 0), code, {{"ModulName", tvk}, {"GroupName", "G"}, {"Text", "x"}});
}

}  // namespace daytest
