// Work in place: begin, counting, end, the notes works leave in each other, the report lines and
// rows, and a work that goes on across a restart.
#include "tests/collector/engine/PeerTestSupport.h"
#include "tests/support/FlockHolder.h"

#include "collector/engine/uCoreEval.h"
#include "common/uDataLink.h"
#include "common/udmDbAdoGlob.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using enginetest::PeerTest;
using testsupport::cp;
using testsupport::linesOf;

namespace {

// Drives works through begin, counting, notes, step reports and end by calling the engine's free
// functions, then compares what they left behind. The results are read from the shared table
// aWorkInPlace, the report file, the text of Quillon.ini and, in the last test, database rows. A
// work is followed by its slot in the table, and a slot can be taken over by a later work once its
// own has ended, so the order of begins and ends decides which record an index shows. The helpers
// put operator and ident runs on a workplace, copy one record under csRunTables, and cut report
// lines down to the fields compared here.
class WorkInPlaceTest : public PeerTest {
protected:
    // An operator activity and an ident activity running on a workplace, as a peer's begin
    // leaves them.
    void runOn(int tvk, const char* operCode, const char* identCode) {
        EvalAndBarStrToLog(tvk, -1, operCode, -1);
        EvalAndBarStrToLog(tvk, -1, identCode, -1);
    }
    // Returns a copy taken under the lock, so a test can compare fields without holding
    // csRunTables. The copy does not follow later changes; call again after each operation. An
    // index past the end throws from the vector's own at().
    TWorkInPlaceRec at(int i) {
        std::lock_guard g(csRunTables);
        return aWorkInPlace.at(static_cast<size_t>(i));
    }
    // The report lines as "StNo WorkID HowMuch MinProdOn MinConnOk DurMin notes...".
    std::vector<std::string> reports() {
        std::vector<std::string> out;
        for (const std::string& line : linesOf(reportFile())) {
            std::vector<std::string> f;
            // p stands on a field's opening quote and q on its closing one. The search starts at p
            // + 1, so an empty field gives q = p + 1 and an empty string. Every field, the last
            // included, must close with a quote and a comma, because the step to the next field
            // counts on q being found.
            for (size_t p = 0; p < line.size();) {
                const size_t q = line.find("\",", p + 1);
                f.push_back(line.substr(p + 1, q - p - 1));
                p = q + 2;
            }
            // Needs at least eleven fields in a line. Notes start at index 12, so a work without
            // notes gives just the six leading values, such as "1 1 0 0 0 0".
            std::string s = f[1] + " " + f[2] + " " + f[7] + " " + f[8] + " " + f[9] + " " + f[10];
            for (size_t i = 12; i < f.size(); ++i) s += " " + f[i];
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(WorkInPlaceTest, ABeginNeedsAllFourNames) {
    WorkInPlaceBegin("Lis 1", "Novak", "Kolo", -1, "");
    WorkInPlaceBegin("Lis 1", "", "Kolo", -1, "Plan");
    EXPECT_TRUE(aWorkInPlace.empty());
    EXPECT_EQ(reportFile(), "");
}

TEST_F(WorkInPlaceTest, CountsRunFromTheBeginReadingToTheEndReadingTimesTheMultiplier) {
    struct Case {
        double multi;
        int32_t howMuch;
    } cases[] = {{1.0, 60}, {2.5, 150}};
    for (const Case& c : cases) {
        aTvkCore[0].In1Multi = c.multi;
        WorkInPlaceBegin("Lis 1", "Novak", "Kolo", 120, "Plan A");
        // Taken from the size after the begin, so it is right whether the begin appended a record
        // or reused the ended one.
        const int i = static_cast<int>(aWorkInPlace.size()) - 1;
        EXPECT_EQ(at(i).CntProduct, -120);
        AddMinCntToWorkInPlaceRec("Lis 1", 30);
        EXPECT_EQ(at(i).CntProduct, -90);
        // The begin reading is stored negated, so adding the end reading leaves the difference:
        // -120 + 30 + 150 = 60. The multiplier comes in only here, giving 60 * 2.5 = 150 in the
        // second case; until then the count stays in raw pieces.
        EndWorkAndResultToReport("Lis 1", "Novak", "Kolo", 150, false);
        EXPECT_EQ(at(i).CntProduct, c.howMuch);
        EXPECT_EQ(at(i).StNo, -2);
        const auto r = reports();
        ASSERT_FALSE(r.empty());
        // rfind with position 0 is a starts-with test. The closing space keeps 60 from matching
        // 600.
        EXPECT_EQ(r.back().rfind("-2 " + std::to_string(at(i).WorkID) + " " + std::to_string(c.howMuch) + " ", 0), 0u)
            << r.back();
    }
}

TEST_F(WorkInPlaceTest, DurationsAreInTenthsOfAMinuteAndWholeMinutesRoundToEven) {
    // The halves show the rounding: 1.5 and 2.5 both give 2, while 3.5 gives 4. Rounding halves up
    // would turn 150 seconds into 3. The report text has a decimal comma.
    struct Case {
        int seconds;
        const char* durMin;
        int32_t minutes;
    } cases[] = {{90, "1,5", 2}, {150, "2,5", 2}, {210, "3,5", 4}, {0, "0", 0}};
    for (const Case& c : cases) {
        WorkInPlaceBegin("Lis 1", "Novak", "Kolo", -1, "Plan");
        const int i = static_cast<int>(aWorkInPlace.size()) - 1;
        clock_.advanceMs(c.seconds * 1000);
        EndWorkAndResultToReport("Lis 1", "Novak", "Kolo", -1, false);
        EXPECT_EQ(at(i).MinProdOn, c.minutes) << c.seconds;
        EXPECT_EQ(at(i).MinConnOk, c.minutes) << c.seconds;
        const std::string last = reports().back();
        EXPECT_TRUE(contains(last, std::string(" ") + c.durMin)) << last;
    }
    // Kept minutes are the counted ones.
    WorkInPlaceBegin("Lis 1", "Novak", "Kolo", -1, "Plan");
    AddMinSttToWorkInPlaceRec("Lis 1", 1);
    AddMinSttToWorkInPlaceRec("Lis 1", 0);
    AddMinSttToWorkInPlaceRec("Lis 1", -1);
    AddMinSttToWorkInPlaceRec("Lis 1", -2);
    // Ten minutes pass on the clock, yet the result below stays at 1 and 2, because the last
    // argument true keeps the counted minutes. With false, as in the loop above, they are worked
    // out from the elapsed time.
    clock_.advanceMs(600000);
    EndWorkAndResultToReport("Lis 1", "Novak", "Kolo", -1, true);
    const TWorkInPlaceRec w = at(static_cast<int>(aWorkInPlace.size()) - 1);
    EXPECT_EQ(w.MinProdOn, 1);
    EXPECT_EQ(w.MinConnOk, 2);
}

TEST_F(WorkInPlaceTest, AnEndOfSeveralIdentsEndsEachWithItsOwnReport) {
    WorkInPlaceBegin("Lis 1", "Novak", "Kolo", -1, "Plan");
    WorkInPlaceBegin("Lis 1", "Novak", "Hrid", -1, "Plan");
    EndWorkAndResultToReport("Lis 1", "Novak", "Kolo|Hrid", -1, false);
    EXPECT_TRUE(at(0).WorkEnd);
    EXPECT_TRUE(at(1).WorkEnd);
    int finals = 0;
    // A final report carries a negative StNo, so a leading minus picks out the ends and leaves
    // begin and intermediate lines uncounted.
    for (const auto& r : reports()) finals += r[0] == '-';
    EXPECT_EQ(finals, 2);
    EXPECT_TRUE(contains(quillonIni(), "[WorkInPlaceID - 1]"));
}

TEST_F(WorkInPlaceTest, TheSameWorkBegunTwiceEndsTheFirstAsAMistake) {
    WorkInPlaceBegin("Lis 1", "Novak", "Kolo", -1, "Plan");
    WorkInPlaceBegin("Lis 1", "Novak", "Kolo", -1, "Plan");
    // The first ended before the second began, so the second took its slot and a new number.
    ASSERT_EQ(aWorkInPlace.size(), 1u);
    EXPECT_FALSE(at(0).WorkEnd);
    EXPECT_EQ(at(0).WorkID, 2);
    EXPECT_TRUE(at(0).NoteArr.empty());
    // The final line of work 1 stands before the first line of work 2 and carries the mistake
    // note. The note is gone from the table, since the new work has the slot.
    EXPECT_EQ(reports(), (std::vector<std::string>{"1 1 0 0 0 0", "-2 1 0 0 0 0 Err Add 1", "1 2 0 0 0 0"}));
}

TEST_F(WorkInPlaceTest, WorksOfTheSameOperatorOnTwoWorkplacesNoteEachOther) {
    runOn(0, "N+", "K+");
    WorkInPlaceBegin("Lis 1", "Novak", "Kolo", -1, "Plan");
    runOn(2, "N+", "H+");
    WorkInPlaceBegin("Vrt", "Novak", "Hrid", -1, "Plan");
    // Braces mark a note caused by another work, brackets one caused by the work's own begin or
    // end. The sign tells begin from end, ^ goes with the name of another workplace, and _ with
    // another operator on the same one.
    EXPECT_EQ(at(0).NoteArr, std::vector<AnsiString>{"{^O+} Vrt"});
    EXPECT_EQ(at(0).StNo, 2);  // the note came with an intermediate report
    EXPECT_EQ(at(1).NoteArr, std::vector<AnsiString>{"[^O+] Lis 1"});

    EndWorkAndResultToReport("Vrt", "Novak", "Hrid", -1, false);
    EXPECT_EQ(at(0).NoteArr, (std::vector<AnsiString>{"{^O+} Vrt", "{^O-} Vrt"}));
    EXPECT_EQ(at(1).NoteArr, (std::vector<AnsiString>{"[^O+] Lis 1", "[^O-] Lis 1"}));
    // Other operators and idents on the same workplace.
    WorkInPlaceBegin("Lis 1", "Dvorak", "Kolo", -1, "Plan");
    EXPECT_EQ(at(0).NoteArr.back(), "{_O+} Dvorak");
    EXPECT_EQ(at(1).NoteArr, std::vector<AnsiString>{"[_O+] Novak"});  // the ended slot is reused
}

TEST_F(WorkInPlaceTest, AWorkOpenAtARestartGoesOnCounting) {
    runOn(0, "N+", "K+");
    WorkInPlaceBegin("Lis 1", "Novak", "Kolo", 10, "Plan");
    AddMinCntToWorkInPlaceRec("Lis 1", 4);
    AddNoteToWorkInPlaceRec("Lis 1", "Novak", "Kolo", "line\r\nbreak");

    // The program ends; the next one restores the runs and the works from Quillon.ini.
    IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
    {
        std::lock_guard g(csRunTables);
        aActWork.clear();
        aWorkInPlace.clear();
    }
    WorkInPlaceIdCounter = 0;
    ActWorkRestoreFromIni();
    ASSERT_EQ(aWorkInPlace.size(), 1u);
    const TWorkInPlaceRec w = at(0);
    EXPECT_FALSE(w.WorkEnd);
    EXPECT_EQ(w.CntProduct, -6);
    // The carriage return and the line feed each became one space, hence two spaces.
    EXPECT_EQ(w.NoteArr, std::vector<AnsiString>{"line  break"});
    AddMinCntToWorkInPlaceRec("Lis 1", 5);
    EndWorkAndResultToReport("Lis 1", "Novak", "Kolo", 20, false);
    // The count runs through the restart: -10 + 4 = -6 is restored, then -6 + 5 + 20 = 19.
    EXPECT_EQ(at(0).CntProduct, 19);
    EXPECT_TRUE(contains(reports().back(), " 19 "));
}

TEST_F(WorkInPlaceTest, AReportLineForABusyFileIsRetriedAndThenLoggedNotLost) {
    QDir().mkpath(LogReportDir);
    testsupport::writeBytes(LogReportDir + "Log240315.txt", "");
    {
        // The lock is held for the whole begin and dropped at the closing brace. The begin still
        // returns; its line ends up in the error log instead of the report.
        testsupport::FlockHolder other(LogReportDir + "Log240315.txt");
        ASSERT_TRUE(other.held());
        WorkInPlaceBegin("Lis 1", "Novak", "Kolo", -1, "Plan Z");
    }
    EXPECT_EQ(reportFile(), "");
    EXPECT_TRUE(contains(errLog(), "AddStrToWorkReportFile ")) << errLog();
    EXPECT_TRUE(contains(errLog(), "\"Plan Z\",\"Lis 1\","));
    WorkInPlaceStepReport(0);
    // Only the step's line is in the file; the begin's line is not added afterwards.
    EXPECT_EQ(reports().size(), 1u);
}

// A work's Quillon.ini section, report line and row are written with the tables free: while
// another program holds Quillon.ini, the device threads' evaluations still get csRunTables.
TEST_F(WorkInPlaceTest, WritesWaitWithTheTablesFree) {
    testsupport::writeBytes(CfgGlobDirX + "Quillon.ini", "");
    // The steps act on one work and must stay in this order: the count expects -10 + 4 = -6, and
    // the step expects to be report 2, as the note makes no report of its own. The predicates
    // after the first index t[0], which the begin has to have created.
    struct Step {
        const char* name;
        void (*op)();
        bool (*done)(const std::vector<TWorkInPlaceRec>&);
    } steps[] = {
        {"begin", [] { WorkInPlaceBegin("Lis 1", "Novak", "Kolo", 10, "Plan"); },
         [](const std::vector<TWorkInPlaceRec>& t) { return t.size() == 1; }},
        {"note", [] { AddNoteToWorkInPlaceRec("Lis 1", "Novak", "Kolo", "#n"); },
         [](const std::vector<TWorkInPlaceRec>& t) { return t[0].NoteArr.size() == 1; }},
        {"count", [] { AddMinCntToWorkInPlaceRec("Lis 1", 4); },
         [](const std::vector<TWorkInPlaceRec>& t) { return t[0].CntProduct == -6; }},
        {"state", [] { AddMinSttToWorkInPlaceRec("Lis 1", 1); },
         [](const std::vector<TWorkInPlaceRec>& t) { return t[0].MinConnOk == 1; }},
        {"step", [] { WorkInPlaceStepReport(0); },
         [](const std::vector<TWorkInPlaceRec>& t) { return t[0].StNo == 2; }},
        {"end", [] { EndWorkAndResultToReport("Lis 1", "Novak", "Kolo", 20, false); },
         [](const std::vector<TWorkInPlaceRec>& t) { return t[0].WorkEnd; }},
    };
    for (const Step& s : steps) {
        testsupport::FlockHolder other(CfgGlobDirX + "Quillon.ini");
        ASSERT_TRUE(other.held());
        std::thread peer(s.op);
        // The change is seen in the table while the write still waits for the file.
        bool seenFree = false;
        for (int i = 0; i < 5000 && !seenFree; ++i) {
            // Only tries the lock. A blocking wait would hang if the operation kept csRunTables
            // while waiting for the file, because the file is released only after this loop. The
            // table is read only when the lock was obtained.
            std::unique_lock run(csRunTables, std::try_to_lock);
            seenFree = run.owns_lock() && s.done(aWorkInPlace);
            if (!seenFree) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Must come before the join, as the thread may still be waiting for this file.
        other.release();
        peer.join();
        EXPECT_TRUE(seenFree) << s.name;
    }
    // The end gives -6 + 20 = 14. Its minutes are 0 although one was counted, because the end was
    // called with false and the clock has not moved.
    EXPECT_EQ(reports(), (std::vector<std::string>{"1 1 0 0 0 0", "2 1 0 1 1 0 #n", "-3 1 14 0 0 0 #n"}));
    EXPECT_TRUE(contains(quillonIni(), "NoteArrLen=1")) << quillonIni();
    EXPECT_TRUE(contains(quillonIni(), "MinConnOk=1")) << quillonIni();
}

TEST_F(WorkInPlaceTest, ReportsBecomeRowsOfWorkReportsWhenSwitchedOn) {
    const QString savedName = CfgNameDB;
    CfgNameDB = tmp_.file("Tarvex.udl");
    DbConNextTry = 0.0;
    ASSERT_TRUE(WriteDataLinkFile(CfgNameDB, TDataLink{"SQLite", "tarvex.sqlite", {}, {}, {}}));
    std::vector<std::string> rows;
    {
        TdmDbAdoGlob db;
        dmDbAdoGlob = &db;
        ASSERT_EQ(db.ConnectToDB(), "");
        ASSERT_EQ(db.CreateTables(), "");
        WorkInPlaceBegin("Lis 1", "Novak", "Kolo", 5, "Plan");  // switched off: no row
        // Switched on between begin and end, so the only row is the final report, with StNo -2
        // rather than 1.
        WorkRepToDB = true;
        clock_.advanceMs(90000);
        EndWorkAndResultToReport("Lis 1", "Novak", "Kolo", 9, false);
        EXPECT_EQ(db.SelectRows("SELECT StNo, WorkID, Who, What, Why, WPlace, HowMuch, WorkMin, WorkOn, DurSec, Note "
                                "FROM WorkReports ORDER BY id",
                                {},
                                [&](QSqlQuery& q) {
                                    std::string r;
                                    for (int i = 0; i < 11; ++i) r += q.value(i).toString().toStdString() + "|";
                                    rows.push_back(r);
                                }),
                  "");
        // Cleared while db still exists, so the global pointer never outlives the local object it
        // points to.
        dmDbAdoGlob = nullptr;
        db.ReleaseThreadConnection();
    }
    CfgNameDB = savedName;
    // 9 - 5 = 4 pieces; 90 seconds are 1.5 minutes, rounded to 2 in both minute columns, while
    // DurSec keeps the exact 90. The empty note leaves the double bar at the end.
    EXPECT_EQ(rows, std::vector<std::string>{"-2|1|Novak|Kolo|Plan|Lis 1|4|2|2|90||"});
}

}  // namespace
