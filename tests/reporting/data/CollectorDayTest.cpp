// A day file written by the real collector (QuillonServer collecting from the device
// simulator, tools/collector-day/record.sh) read by the day loading: what the model counts
// must be what the simulator sent.
#include "reporting/data/uLoadDay.h"
#include "tests/reporting/data/DayTestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <map>

using namespace daytest;
using testsupport::cp;

namespace {

// Compares two accounts of one recording: the simulator's list of steps, summed per device into
// this struct, and the day file the collector wrote meanwhile, loaded into the model by LoadDay().
// The fixture copies the day file into the test's data folder and selects it, and a fixed table
// leads from device names to workplace names. The sums must then agree for each workplace.
struct TSent {
    int pieces = 0;    // "count 1 N" steps
    int barcodes = 0;  // "barcode" steps
    bool in2On = false;
};

// The simulator's steps, per device.
std::map<QString, TSent> simulatorSent() {
    std::map<QString, TSent> sent;
    const QString text = QString::fromStdString(testsupport::fixture("collector/simulator-steps.txt"));
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const QStringList w = line.split(' ', Qt::SkipEmptyParts);
        if (w.size() < 3) continue;
        // Creates the entry even when the step is of no further interest, so a device without
        // pieces or bar codes is still compared, with zeros.
        TSent& s = sent[w[1]];
        // For example "17 lis1 count 1 4" adds 4 pieces to lis1; counts on other inputs are left
        // out.
        if (w[2] == "count" && w.size() == 5 && w[3] == "1") s.pieces += w[4].toInt();
        else if (w[2] == "barcode") ++s.barcodes;
        else if (w[2] == "input" && w.size() == 5 && w[3] == "2" && w[4] == "on") s.in2On = true;
    }
    return sent;
}

class CollectorDayTest : public DayModelTest {
protected:
    void SetUp() override {
        DayModelTest::SetUp();
        StartLoadGuard = false;
        // The name is taken from the folder, so a new recording may bear another date, but there
        // must be exactly one.
        const QStringList days = QDir(VELKARO_FIXTURES "/collector").entryList({"Log*.tvkd"});
        ASSERT_EQ(days.size(), 1);
        day_ = days[0];
        ASSERT_TRUE(QFile::copy(VELKARO_FIXTURES "/collector/" + day_, LogDataDir + day_));
        views_.dayList = {day_};
        views_.selected = day_;
        // Minutes 0 to 1439 cover the whole day, so no record falls outside the filter whatever
        // the hour of the recording.
        FtrMinFrom = 0, FtrMinTo = 1439, FtrHourOfs = 0;
    }
    QString day_;
    const std::map<QString, AnsiString> workplaceOf_{
        {"lis1", "Lis 1"}, {"term1", cp("Terminál 1")}, {"lis2", "Lis 2"}};
};

TEST_F(CollectorDayTest, TheModelCountsWhatTheSimulatorSent) {
    const auto sent = simulatorSent();
    ASSERT_EQ(sent.size(), 3u);
    LoadDay();
    EXPECT_TRUE(AlertsFlush().alerts.empty());
    EXPECT_EQ(AnyRecTypeLi.size(), DayLogRecTypes().size()) << "the collector's header";
    for (const auto& [device, s] : sent) {
        const AnsiString name = workplaceOf_.at(device);
        const TTvk_E_valDayRec* e = row(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->E_In1CntSumR, s.pieces) << name;
        // Only whether input 2 was ever on is compared, because the steps do not give the length
        // of its on-time in the form the model sums it.
        EXPECT_EQ(e->E_In2StatSum > 0, s.in2On) << name;
        EXPECT_GT(e->E_InXConOkSum, 0) << name;
        EXPECT_EQ(e->E_InXErrorSum, 0) << name;
        // Bar codes are counted over the 24 hour slots by their "Begin" entries alone, so that
        // other entries of the same activity do not count a code twice.
        int begins = 0;
        for (int h = 0; h < 24; ++h)
            for (const auto& r : aTvk_Hod[h])
                if (r.H_TvkName == name)
                    for (const auto& b : r.H_ActBarList) begins += b.B_BarStat == "Begin";
        EXPECT_EQ(begins, s.barcodes) << name;
    }
    EXPECT_EQ(row("Lis 2")->E_GroupName, "Lisovna");
}

TEST_F(CollectorDayTest, EveryBarCodeBeginsARunOfItsActivity) {
    // The activity switches have to be set before LoadDay(), which builds the runs counted below.
    views_.activityView = true;
    ActViewShown = true;
    KordelIniPresent = true;
    LoadDay();
    const auto sent = simulatorSent();
    int begins = 0;
    for (const auto& c : aActToTvk) begins += c.C_TvkName == cp("Terminál 1");
    EXPECT_EQ(begins, sent.at("term1").barcodes);
    for (const char* act : {"Obsluha 1001", "Výrobek A7", "Pracovník 042"})
        EXPECT_GE(LastByName(aAct_Eval, &TAct_eValDayRec::V_ActName, cp(act)), 0) << act;
}

}  // namespace
