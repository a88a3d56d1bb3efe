// Activity runs read from the collector's day logs of a range of days: Begins paired with the
// Ends that follow them across days, and the lines that do not count.
#include "configuration/uSetActRuns.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using testsupport::cp;
using testsupport::writeBytes;

namespace {

const char* kHeader =
    "[Time];[LRTP:2];[LRTS:0F];[ModulName];[ActivityName];[BarSig];[BarCode];[BarState];[ActID];[InCount];\r\n";

std::string rec(const char* time, const char* tvk, const char* act, const char* sig, const char* state) {
    return cp((std::string("\"") + time + "\";\"2\";\"0F\";\"" + tvk + "\";\"" + act + "\";\"" + sig +
               "\";\"K\";\"" + state + "\";\"1\";\"0\";\r\n")
                  .c_str());
}

class ActRunsTest : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(dir()); }
    QString dir() const { return tmp_.path() + "Data/"; }
    void day(int d, const std::string& text) {
        ASSERT_TRUE(writeBytes(dir() + QString("Log2403%1.tvkd").arg(d, 2, 10, QChar('0')), text));
    }
    TActToTvkArr read(int from, int to) {
        TActToTvkArr runs;
        EXPECT_TRUE(TvkdFile_To_ActToTvkArr(dir(), nullptr, nullptr, EncodeDate(2024, 3, from), EncodeDate(2024, 3, to),
                                            runs));
        return runs;
    }
    testsupport::TempDir tmp_;
};

TDateTime at(int d, int h, int m, int s) { return EncodeDateTime(2024, 3, d, h, m, s, 0); }

}  // namespace

TEST_F(ActRunsTest, BeginsPairWithTheEndsThatFollowAcrossTheDaysOfTheRange) {
    day(14, std::string(kHeader) + rec("00:15:00", "Lis 1", "Seřízení", "3", "Begin") +
                rec("06:00:00", "Lis 1", "Seřízení", "4", "Begin") +
                rec("07:00:00", "Lis 2", "Údržba", "5", "End") +      // an End before its Begin: nothing
                rec("08:00:00", "Lis 1", "Seřízení", "6", "End") +    // ends both open runs
                rec("09:00:00", "Lis 2", "Údržba", "7", "Begin") +
                rec("24:00:00", "Lis 3", "Pájení", "1", "Begin") +    // no such time
                rec("10:00:00", "Lis 3", "Pájení", "-5", "Begin") +   // sequence number below -1
                rec("10:00:00", "Lis 3", "Pájení", "1", "begin") +    // states compare exactly
                rec("11:00:00", "-!-", "Pájení", "-1", "Begin"));     // "-!-" is a workplace text
    day(15, std::string(kHeader) + rec("23:59:59", "Lis 2", "Údržba", "8", "End"));
    // A file that starts without its header lines gives no events.
    day(16, rec("12:00:00", "Lis 4", "Broušení", "1", "Begin"));

    const TActToTvkArr runs = read(13, 16);  // the 13th has no file
    ASSERT_EQ(runs.size(), 4u);
    struct Expect {
        const char* tvk;
        const char* act;
        TDateTime beg, end;
    } expected[] = {{"Lis 1", "Seřízení", at(14, 0, 15, 0), at(14, 8, 0, 0)},
                    {"Lis 1", "Seřízení", at(14, 6, 0, 0), at(14, 8, 0, 0)},
                    {"Lis 2", "Údržba", at(14, 9, 0, 0), at(15, 23, 59, 59)},
                    {"-!-", "Pájení", at(14, 11, 0, 0), -1.0}};
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].C_TvkName, cp(expected[i].tvk)) << i;
        EXPECT_EQ(runs[i].C_ActName, cp(expected[i].act)) << i;
        EXPECT_NEAR(runs[i].C_BegTime, expected[i].beg, OneMillisecond) << i;
        EXPECT_NEAR(runs[i].C_EndTime, expected[i].end, OneMillisecond) << i;
    }

    EXPECT_TRUE(read(15, 14).empty());  // a range that ends before it begins reads nothing
    EXPECT_EQ(read(15, 15).size(), 0u);  // an End whose Begin lies before the range
}

// A day file larger than one block is read whole, block after block, whole lines only.
TEST_F(ActRunsTest, FilesLongerThanABlockAreReadWhole) {
    std::string text = kHeader;
    for (int i = 0; i < 3000; ++i) {
        char t[16];
        std::snprintf(t, sizeof t, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
        const std::string act = "A" + std::to_string(i);
        text += rec(t, "Lis 1", act.c_str(), "1", "Begin") + rec(t, "Lis 1", act.c_str(), "1", "End");
    }
    ASSERT_GT(text.size(), 65535u * 4);
    day(14, text);
    std::vector<int> seen;
    TActToTvkArr runs;
    TvkdFile_To_ActToTvkArr(dir(), [&](int p) { seen.push_back(p); }, nullptr, EncodeDate(2024, 3, 14),
                            EncodeDate(2024, 3, 14), runs);
    ASSERT_EQ(runs.size(), 3000u);
    for (const auto& r : runs) EXPECT_EQ(r.C_BegTime, r.C_EndTime);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[seen.size() - 2], 100);
    EXPECT_EQ(seen.back(), 0);
}
