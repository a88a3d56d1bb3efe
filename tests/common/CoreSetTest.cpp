/*
 * Follows lines and records to their outlets: the screen queue, the day files, the database queue
 * and the UDP queue. Records go through AddToTempFile or AddToDataFile, which answer with a dlr
 * code; a record that cannot be written is kept and goes out ahead of later ones once writing
 * works again. Tests swap TempLinesWriter to make a write fail or to hold a flush open while other
 * writers gather. Queues, folders and switches are globals shared by all tests, so each test has
 * to start from the state set in SetUp and leave nothing behind.
 */
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/ExclusiveFile.h"
#include "tests/support/CommonFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using testsupport::cp;
using testsupport::fixture;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Folders in a temp folder, the clock at 15 March 2024 07:15:02, screen lines queued (mode 2),
// the queues empty.
class CoreSetTest : public testsupport::CommonFolderTest {
protected:
    void SetUp() override {
        // The base class goes first here and last in TearDown, so its folders and clock are in
        // place for as long as this class touches the globals.
        CommonFolderTest::SetUp();
        ScrMode = 2;
        ScrFlushGo = false;
        ScrLiNew = false;
        AddLiToScrRun = false;
        CoreLmScr.clear();
        aBarUdpStr.clear();
        BarUdpNew = false;
        UdpSw = false;
        ModSetGo = false;
    }
    void TearDown() override {
        ScrMode = 1;
        ScrFlushGo = false;
        CoreLmScr.clear();
        aBarUdpStr.clear();
        UdpSw = false;
        // A test that stops at a failed ASSERT can leave its own writer installed; without this
        // line the next test would write through it.
        TempLinesWriter = &AddLinesToTempFi;
        CommonFolderTest::TearDown();
    }
    std::vector<TCoreLmScrRec> screen() { return CoreLmScr_Take(); }
    // Plain concatenation, so the folder text must end with a slash. It is read at each call, so
    // the result follows a test that redirects LogTempDir.
    QString temp(const char* name) const { return LogTempDir + name; }
    QString data(const char* name) const { return LogDataDir + name; }
};

}  // namespace

// ---- Screen log ----

TEST_F(CoreSetTest, LinesAreQueuedOnlyInDetailModeOrWhileFlushing) {
    struct Case {
        int mode;
        bool flush;
        bool queued;
    };
    // Mode 2 queues by itself, and the flush switch queues in every mode: mode 1 is silent without
    // it and queues with it, and so does mode 0.
    const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, true}, {1, true, true}, {0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flush " << c.flush);
        ScrMode = c.mode;
        ScrFlushGo = c.flush;
        ScrLiNew = false;
        AddLiToScr("x", clScrGreen, false);
        EXPECT_EQ(ScrLiNew.load(), c.queued);
        // Taking the lines also empties the queue, so the next case again starts from zero.
        EXPECT_EQ(screen().size(), c.queued ? 1u : 0u);
    }
}

TEST_F(CoreSetTest, ControlCharactersBecomeBlanksButTabStays) {
    AddLiToScr("a\r\nb\tc\x01", clScrNavy, true);
    AddLiToScrDT("dated", clScrRed, false);
    auto lines = screen();
    ASSERT_EQ(lines.size(), 2u);
    // CR and LF each become a blank of their own, so "\r\n" leaves two blanks, not one.
    EXPECT_EQ(lines[0].S, "a  b\tc ");
    // Colours keep red in the low byte and blue in the high one: navy is 0x800000, while red
    // further down is 255.
    EXPECT_EQ(lines[0].Color, 0x800000);
    EXPECT_TRUE(lines[0].Tab);
    // The dated variant puts the clock's time and a tab in front of the text, and that tab
    // survives the cleaning.
    EXPECT_EQ(lines[1].S, "2024-03-15 07:15:02\tdated");
    EXPECT_EQ(lines[1].Color, 255);
    EXPECT_FALSE(lines[1].Tab);
}

TEST_F(CoreSetTest, FreeEmptiesTheQueueUnlessALineIsBeingAdded) {
    AddLiToScr("a", 0, false);
    // Imitates an add in progress: the free then leaves the queue untouched, and the same call
    // empties it once the flag is down.
    AddLiToScrRun = true;
    CoreLmScr_Free();
    EXPECT_EQ(CoreLmScr.size(), 1u);
    AddLiToScrRun = false;
    CoreLmScr_Free();
    EXPECT_TRUE(CoreLmScr.empty());
}

// Lines added by other threads while the screen log takes them are neither lost nor taken twice,
// and the last line added always leaves ScrLiNew set for the next take.
TEST_F(CoreSetTest, TakeAllLosesNoLineAddedMeanwhile) {
    constexpr int kThreads = 4, kLines = 2000;
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([t, &done] {
            // Each text is unique across threads, for example thread 2 with i = 5 gives 4005. The
            // set therefore reveals a lost line and the counter a line taken twice; both must
            // reach 8000.
            for (int i = 0; i < kLines; ++i) AddLiToScr(std::to_string(t * kLines + i), 0, false);
            ++done;
        });
    std::set<std::string> seen;
    size_t taken = 0;
    while (done.load() < kThreads) {
        for (auto& l : CoreLmScr_Take()) {
            seen.insert(l.S);
            ++taken;
        }
    }
    for (auto& p : producers) p.join();
    EXPECT_TRUE(ScrLiNew.load());
    // The loop above stops on the done count, not on an empty queue, so lines may still be waiting
    // and need this last take.
    for (auto& l : CoreLmScr_Take()) {
        seen.insert(l.S);
        ++taken;
    }
    EXPECT_EQ(taken, static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_FALSE(ScrLiNew.load());
}

// ---- Day-file output ----

TEST_F(CoreSetTest, TempFileResultsAndTheirScreenLines) {
    EXPECT_EQ(AddToTempFile("\"a\";"), dlrWritten);
    // The line end is added by the write, and a temporary file starts directly with its first
    // record, without the header that a data file gets.
    EXPECT_EQ(readBytes(temp("Log240315.tvkd")), "\"a\";\r\n");
    EXPECT_EQ(AddToTempFile(""), dlrEmpty);
    // Neither a successful write nor an empty record puts a line on the screen.
    EXPECT_TRUE(screen().empty());

    {  // held by another writer: code 4 names the file
        plat::ExclusiveFile holder;
        ASSERT_EQ(holder.openExisting(temp("Log240315.tvkd")), plat::ExclusiveFile::Status::Ok);
        EXPECT_EQ(AddToTempFile("\"b\";"), dlrNoOpen);
    }
    // the temporary folder cannot be made: code 2 names the folder
    ASSERT_TRUE(QDir(LogTempDir).removeRecursively());
    ASSERT_TRUE(writeBytes(tmp_.file("blocker"), "x"));
    // A plain file stands where the parent folder would have to be, so creating the folder fails
    // without any change of access rights.
    LogTempDir = tmp_.file("blocker") + "/Temp/";
    EXPECT_EQ(AddToTempFile("\"c\";"), dlrNoFolder);

    auto lines = screen();
    ASSERT_EQ(lines.size(), 2u);
    // LogTempDir points below the blocker by now, so temp() would give the wrong path and the
    // first file's path is spelled out.
    EXPECT_EQ(lines[0].S, cp("Pozor - Nelze otevřít soubor - ") + (tmp_.path() + "common/Temp/Log240315.tvkd").toStdString());
    EXPECT_EQ(lines[1].S, cp("Pozor - Nelze vytvořit složku - ") + LogTempDir.toStdString());
    for (auto& l : lines) {
        EXPECT_EQ(l.Color, clScrRed);
        EXPECT_FALSE(l.Tab);
    }
}

TEST_F(CoreSetTest, AFailureRaisedInsideTheWriteIsNotReportedAsWritten) {
    // The exception must not reach the caller: AddToTempFile turns it into dlrNoWrite, reports the
    // file on the screen and puts the exception text in the error log.
    TempLinesWriter = [](std::span<const AnsiString>) -> int { throw std::runtime_error("disk gone"); };
    EXPECT_EQ(AddToTempFile("\"a\";"), dlrNoWrite);
    auto lines = screen();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].S, cp("Pozor - Nelze zapsat do souboru - ") + TempDayLogPath().toStdString());
    EXPECT_EQ(lines[0].Color, clScrRed);
    // The log entry joins the function name, the exception text and the record, with nothing
    // between the last two, so the lost record can be read there.
    EXPECT_NE(errLog().find("AddToTempFile disk gone\"a\";"), std::string::npos);
    // The lock was released on the way out.
    TempLinesWriter = &AddLinesToTempFi;
    EXPECT_EQ(AddToTempFile("\"b\";"), dlrWritten);
}

TEST_F(CoreSetTest, DataFileOfAnotherDayAndItsFailure) {
    // The clock stands on 15 March, so a record of the 14th belongs in that day's data file and
    // not in the temporary one.
    const TDateTime yesterday = EncodeDateTime(2024, 3, 14, 23, 59, 50, 0);
    EXPECT_EQ(AddToDataFile("\"a\";", yesterday), dlrWritten);
    // A data file that did not exist yet begins with the header, followed by the record.
    EXPECT_EQ(readBytes(data("Log240314.tvkd")), fixture("daylog_header.tvkd") + "\"a\";\r\n");
    // SetUp cleared this flag, so it was raised by the write.
    EXPECT_TRUE(ModSetGo.load());

    // Held to the end of the test, so the next write finds the file in use and names it on the
    // screen.
    plat::ExclusiveFile holder;
    ASSERT_EQ(holder.openExisting(data("Log240314.tvkd")), plat::ExclusiveFile::Status::Ok);
    EXPECT_EQ(AddToDataFile("\"b\";", yesterday), dlrNoOpen);
    auto lines = screen();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].S, cp("Pozor - Nelze otevřít soubor - ") + data("Log240314.tvkd").toStdString());
}

TEST_F(CoreSetTest, RecordsThatCannotBeWrittenWaitAndAreWrittenFirstInTheirOrder) {
    const QString tempDir = LogTempDir;
    const QString dataDir = LogDataDir;
    LogTempDir = tmp_.file("blocker") + "/Temp/";  // a file where a folder should be
    LogDataDir = tmp_.file("blocker") + "/Data/";
    ASSERT_TRUE(writeBytes(tmp_.file("blocker"), "x"));
    const TDateTime yesterday = EncodeDateTime(2024, 3, 14, 23, 59, 50, 0);
    // Every record gets its own failure code although all of them are kept for later.
    for (const char* line : {"\"a\";", "\"b\";", "\"c\";"}) EXPECT_EQ(AddToTempFile(line), dlrNoFolder);
    EXPECT_EQ(AddToDataFile("\"y\";", yesterday), dlrNoFolder);
    bool asked = false;
    // The callback waits behind the kept records and runs only after they are written.
    AfterTempFileWritten([&] { asked = true; });
    EXPECT_FALSE(asked);
    // Three records for today, one for yesterday and the callback make five entries.
    EXPECT_EQ(DayFilePendingCount(), 5u);
    // The folders are still blocked, so the retry moves nothing and returns the number still
    // waiting.
    EXPECT_EQ(DayFilePendingFlush(), 5u);
    const std::string log = errLog();
    EXPECT_EQ(log.find(cp("Záznam nelze zapsat (kód 2)")), log.rfind(cp("Záznam nelze zapsat"))) << "one line per run";

    LogTempDir = tempDir;
    LogDataDir = dataDir;
    // With the folders back, one ordinary write carries out everything kept before it: a, b and c
    // land ahead of d, and yesterday's record goes to its own data file.
    EXPECT_EQ(AddToTempFile("\"d\";"), dlrWritten);
    EXPECT_TRUE(asked);
    EXPECT_EQ(readBytes(temp("Log240315.tvkd")), "\"a\";\r\n\"b\";\r\n\"c\";\r\n\"d\";\r\n");
    EXPECT_EQ(readBytes(data("Log240314.tvkd")), fixture("daylog_header.tvkd") + "\"y\";\r\n");
    EXPECT_EQ(DayFilePendingCount(), 0u);
    // The message counts records only: a, b, c and y make four, although five entries were
    // pending.
    EXPECT_NE(errLog().find(cp("Uchované záznamy zapsány: 4")), std::string::npos);
}

// ---- Group commit ----

// While one flush is on its way, the records of the other writers gather and go to disk
// together in the next one; each writer gets the code of the flush that carried its record,
// and a failed shared flush keeps every record of it for later.
struct TBatchSeen {
    // Guards sizes, which the flushing threads fill while the test thread polls it.
    std::mutex m;
    std::vector<size_t> sizes;
    int sharedCode = dlrWritten;
    size_t waitFor = 0;  // the first flush waits until this many records are queued behind it
};
// Lets the plain function below reach the running test's data. It must be set before that function
// is installed as the writer and cleared only after the default writer is back.
TBatchSeen* gBatches = nullptr;

// Notes the size of each batch, holds the first flush until enough records are queued behind it,
// then really writes it. Later flushes either write or return the chosen code without touching the
// file.
int blockingFirstFlush(std::span<const AnsiString> lines) {
    size_t call;
    {
        // The lock covers the note only. The test polls sizes under the same mutex to see that the
        // first flush has begun; held during the wait below, it would keep the other writers from
        // starting and neither side would move.
        std::lock_guard g(gBatches->m);
        call = gBatches->sizes.size();
        gBatches->sizes.push_back(lines.size());
    }
    if (call == 0) {
        while (DayFileQueuedCount() < gBatches->waitFor) std::this_thread::yield();
        return AddLinesToTempFi(lines);
    }
    return gBatches->sharedCode == dlrWritten ? AddLinesToTempFi(lines) : gBatches->sharedCode;
}

TEST_F(CoreSetTest, WritersThatCameDuringAFlushShareTheNextOne) {
    constexpr size_t kOthers = 8;
    for (int sharedCode : {int(dlrWritten), int(dlrNoFlush)}) {
        SCOPED_TRACE(sharedCode);
        // Every round counts lines and kept records from zero, so the file and the pending list of
        // the previous one have to go.
        QFile::remove(temp("Log240315.tvkd"));
        DayFilePendingDrop();
        TBatchSeen seen;
        seen.sharedCode = sharedCode;
        seen.waitFor = kOthers;
        gBatches = &seen;
        TempLinesWriter = &blockingFirstFlush;

        // Sized before any thread starts, and each thread writes only its own element, so no lock
        // is needed; -1 would show a writer that never got a code.
        std::vector<int> codes(kOthers + 1, -1);
        std::thread first([&] { codes[0] = AddToTempFile("\"first\";"); });
        auto flushes = [&seen] {
            std::lock_guard g(seen.m);
            return seen.sizes.size();
        };
        while (flushes() == 0) std::this_thread::yield();  // its flush has begun
        // These start only once the first flush is under way. Started earlier, some could travel
        // in its batch and the sizes would no longer be 1 and 8.
        std::vector<std::thread> others;
        for (size_t i = 1; i <= kOthers; ++i)
            others.emplace_back([&codes, i] { codes[i] = AddToTempFile("\"r" + std::to_string(i) + "\";"); });
        first.join();
        for (auto& t : others) t.join();
        // The real writer has to be back before the pending flush below, or the retry would fail
        // with the same code again.
        TempLinesWriter = &AddLinesToTempFi;

        // Read without the lock, which is fine because every thread that could add to it has been
        // joined.
        EXPECT_EQ(seen.sizes, (std::vector<size_t>{1, kOthers}));
        EXPECT_EQ(codes[0], dlrWritten);
        for (size_t i = 1; i <= kOthers; ++i) EXPECT_EQ(codes[i], sharedCode);
        EXPECT_EQ(DayFilePendingCount(), sharedCode == dlrWritten ? 0u : kOthers);
        EXPECT_EQ(DayFilePendingFlush(), 0u);  // the disk is back: the kept records go in one write
        std::string file = readBytes(temp("Log240315.tvkd"));
        // A reverse search limited to position 0 tests the start of the file. The order of the
        // other eight is left open, as their threads may queue in any order.
        EXPECT_EQ(file.rfind("\"first\";\r\n", 0), 0u);
        for (size_t i = 1; i <= kOthers; ++i)
            EXPECT_NE(file.find("\"r" + std::to_string(i) + "\";\r\n"), std::string::npos) << file;
        // Nine line ends mean no record was written twice, whether it went out in the shared flush
        // or in the retry.
        EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), static_cast<long>(kOthers + 1));
    }
    gBatches = nullptr;
}

// A record whose write returned is in the file already: a crash right after the return loses
// nothing that a writer was told is written. Each writer's records keep their order.
TEST_F(CoreSetTest, ARecordIsInTheFileWhenItsWriteReturns) {
    constexpr int kThreads = 6, kEach = 60;
    std::atomic<int> missing{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string line = "\"t" + std::to_string(t) + "\";\"" + std::to_string(i) + "\";";
                if (AddToTempFile(line) != dlrWritten) ++failed;
                // The check runs while other threads keep writing. The closing quote and line end
                // in the search text keep record 1 from matching record 10.
                if (readBytes(temp("Log240315.tvkd")).find(line + "\r\n") == std::string::npos) ++missing;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(missing.load(), 0);
    const std::string file = readBytes(temp("Log240315.tvkd"));
    for (int t = 0; t < kThreads; ++t) {
        size_t at = 0;
        for (int i = 0; i < kEach; ++i) {
            const size_t p = file.find("\"t" + std::to_string(t) + "\";\"" + std::to_string(i) + "\";\r\n");
            ASSERT_NE(p, std::string::npos);
            // Positions may only grow within one thread's records, while records of different
            // threads may mix freely.
            EXPECT_GE(p, at) << "t" << t << " record " << i;
            at = p;
        }
    }
    // All 360 records were found above, so exactly 360 line ends rule out duplicates.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), kThreads * kEach);
}

TEST_F(CoreSetTest, RecordLineFollowsTheFieldListOfItsType) {
    // Values given out of order land in list order; a missing one is the empty field; a value
    // cannot end its field early.
    EXPECT_EQ(DayLogRecLine(5, LRTS_ANY, "07:15:02", "1", {{"Text", "t\"x\";\r\n"}, {"SysEvtName", "S"}}),
              "\"07:15:02\";\"5\";\"1\";\"S\";\"t'x';  \";");
    // Only the first of three listed fields is given, so the other two are filled with the mark
    // for an empty field.
    EXPECT_EQ(DayLogRecLine(8, LRTS_ANY, "07:15:02", "1", {{"ModulName", "M"}}),
              "\"07:15:02\";\"8\";\"1\";\"M\";\"-!-\";\"-!-\";");
    // Here the result is no line at all, not a line of empty fields.
    EXPECT_EQ(DayLogRecLine(3, 0x10, "07:15:02", "10", {}), "");
}

// ---- Activity record ----

TEST_F(CoreSetTest, ActivityRecordIntoTodaysTemporaryFile) {
    ActToTempFile("Lis 3", cp("Seřízení"), 1, "S123", "End", 17, 0, Now());
    // One second later is 07:15:03, still the clock's day, so both records go to the same
    // temporary file.
    ActToTempFile("", "", -1, "a\"b\r\nc", "", -1, -1, Now() + OneSecond);
    EXPECT_EQ(readBytes(temp("Log240315.tvkd")), fixture("records/activity_temp.tvkd"));
}

TEST_F(CoreSetTest, ActivityRecordOfAnotherDayGoesToThatDaysDataFile) {
    ActToDayFile("Lis 3", "A", 1, "S1", "Beg", 2, 3, EncodeDateTime(2024, 3, 14, 23, 59, 50, 0));
    EXPECT_EQ(readBytes(data("Log240314.tvkd")),
              fixture("daylog_header.tvkd") + "\"23:59:50\";\"2\";\"0F\";\"Lis 3\";\"A\";\"1\";\"S1\";\"Beg\";\"2\";\"3\";\r\n");
    EXPECT_FALSE(QFile::exists(temp("Log240315.tvkd")));

    // One second after midnight is already today: the date passed in picks the file, and no data
    // file appears for the 15th.
    ActToDayFile("Lis 3", "A", 1, "S1", "Beg", 2, 3, EncodeDateTime(2024, 3, 15, 0, 0, 1, 0));
    EXPECT_EQ(readBytes(temp("Log240315.tvkd")),
              "\"00:00:01\";\"2\";\"0F\";\"Lis 3\";\"A\";\"1\";\"S1\";\"Beg\";\"2\";\"3\";\r\n");
    EXPECT_FALSE(QFile::exists(data("Log240315.tvkd")));
}

TEST_F(CoreSetTest, ActivityRowAndItsXmlmix) {
    dmDbAdoGlob = nullptr;
    ActToDbLog("Lis", "A", 1, "", -1, -1, "", "C");  // no database module: nothing, quietly
    const bool savedData = DataToDB;
    DataToDB = true;
    TdmDbAdoGlob db;
    dmDbAdoGlob = &db;
    ActToDbLog("Lis 3", cp("Seřízení"), 1, "12", 0, 17, "End", "S123");
    ActToDbLog("", "", -1, "", -1, -1, "", "S1");
    ActToDbLogDT("L", "<a&b>", -1, "", 5, -1, "'x\"", "C", EncodeDateTime(2024, 3, 14, 23, 59, 50, 7));
    // db is a local object, so the global pointer must be cleared before it goes out of scope.
    // This happens ahead of the first ASSERT, which could leave the test early.
    dmDbAdoGlob = nullptr;
    DataToDB = savedData;

    std::vector<TDbLogRec> rows;
    {
        // The queue is shared, so copying and emptying it happen under one lock.
        std::lock_guard g(csDbLogRec);
        rows.assign(aDbLogRec.begin(), aDbLogRec.end());
        aDbLogRec.clear();
    }
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].DTstr, "2024-03-15 07:15:02.000");
    EXPECT_EQ(rows[0].Tp1, 2);
    EXPECT_EQ(rows[0].Tp2, "0F");
    EXPECT_EQ(rows[0].nm, "Lis 3");
    EXPECT_EQ(rows[0].inp, "B");
    EXPECT_EQ(rows[0].val, "S123");
    // The elements have an order of their own, not that of the arguments. Zero is a value and is
    // written as a Count of 0; only -1 and empty texts are left out.
    EXPECT_EQ(rows[0].xml, cp("<root><ActName>Seřízení</ActName><BarSig>1</BarSig><BarStt>End</BarStt><ID>17</ID>"
                              "<Count>0</Count><ActLe>12</ActLe></root>"));
    // With nothing to hold, the text is empty and not a bare root element.
    EXPECT_EQ(rows[1].xml, "");
    EXPECT_EQ(rows[1].val, "S1");
    EXPECT_EQ(rows[2].DTstr, "2024-03-14 23:59:50.007");
    // All five special characters are escaped here, unlike in the UDP line, where an apostrophe
    // and '>' stay as they are.
    EXPECT_EQ(rows[2].xml, "<root><ActName>&lt;a&amp;b&gt;</ActName><BarStt>&apos;x&quot;</BarStt><Count>5</Count></root>");
}

// ---- UDP barcode line ----

TEST_F(CoreSetTest, UdpLinePiecesAndLength) {
    struct Case {
        const char* name;
        AnsiString tvk, act;
        int sig;
        AnsiString len;
        int id;
        AnsiString stt, code;
        AnsiString expected;
    };
    // Len counts the line without its final CR and LF. In the first case the pieces make 41
    // characters without the digits, and the two digits bring it to 43.
    const Case cases[] = {
        {"code and workplace", "Lis", "", -1, "", -1, "", "B1", "<xml Len=\"43\" BarCode=\"B1\" TvkName=\"Lis\" />\r\n"},
        {"every value", "L", "A", 0, "5", 7, "End", "C",
         "<xml Len=\"93\" BarCode=\"C\" TvkName=\"L\" ActName=\"A\" BarSig=\"0\" BarStt=\"End\" ID=\"7\" ActLe=\"5\" />\r\n"},
        {"escaped values", "a<b", "", -1, "", -1, "", "\"x'&>",
         "<xml Len=\"58\" BarCode=\"&quot;x'&amp;>\" TvkName=\"a&lt;b\" />\r\n"},
        {"nothing given", "", "", -1, "", -1, "", "", "<xml Len=\"16\" />\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnsiString line = BarUdpLineMake(c.tvk, c.act, c.sig, c.len, c.id, c.stt, c.code);
        EXPECT_EQ(line, c.expected);
        // The number starts at position 10, just after the opening quote, and the conversion stops
        // at the closing one.
        EXPECT_EQ(line.size() - 2, static_cast<size_t>(std::stoi(line.substr(10))));
    }
}

// The length counts its own digits: where the count gains a digit it must still be exact.
TEST_F(CoreSetTest, UdpLengthStaysExactWhereItGainsADigit) {
    // Codes of 1 to 1100 characters take the length over both jumps, from 99 to 101 and from 999
    // to 1001.
    for (size_t n = 0; n < 1100; ++n) {
        const AnsiString line = BarUdpLineMake("", "", -1, "", -1, "", AnsiString(n + 1, 'c'));
        const size_t len = static_cast<size_t>(std::stoi(line.substr(10)));
        ASSERT_EQ(len, line.size() - 2) << line;
    }
    // Pieces of 98 characters without the digits: 100 would miscount, 101 is exact.
    const AnsiString line = BarUdpLineMake("", "", -1, "", -1, "", AnsiString(73, 'c'));
    EXPECT_EQ(line.substr(0, 15), "<xml Len=\"101\" ");
}

TEST_F(CoreSetTest, UdpLineIsQueuedOnlyWhenTheBroadcastIsOn) {
    // With the broadcast off the call leaves no trace, neither a line nor the flag, so nothing old
    // is sent when it is switched on later.
    BarCodeToAddUdpStr("Lis", "", -1, "", -1, "", "B1");
    EXPECT_TRUE(aBarUdpStr.empty());
    EXPECT_FALSE(BarUdpNew.load());
    UdpSw = true;
    BarCodeToAddUdpStr("Lis", "", -1, "", -1, "", "B1");
    BarCodeToAddUdpStr("Lis", "", -1, "", -1, "", "B2");
    ASSERT_EQ(aBarUdpStr.size(), 2u);
    // Each call adds an entry of its own, in order of arrival.
    EXPECT_EQ(aBarUdpStr[1], "<xml Len=\"43\" BarCode=\"B2\" TvkName=\"Lis\" />\r\n");
    EXPECT_TRUE(BarUdpNew.load());
}
