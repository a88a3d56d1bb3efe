// Report templates: the filter part written and applied again, relative days and periods on
// the clock's day of the application, names that could leave the folder, and a failed write
// that keeps the old template.
#include "common/uLogFiles.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uTemplate.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

using reptest::ReportsTest;

namespace {

// The four day files leave out 13 March, and nothing exists after the 15th, so a test can tell a
// day taken literally from one fitted to the files that are there.
class TemplateTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        QDir().mkpath(CfgDirLo);
        days({"Log240311.tvkd", "Log240312.tvkd", "Log240314.tvkd", "Log240315.tvkd"});
        // The day lists are refreshed only once the files exist, because the tests pick days in
        // them by file name.
        UpdateFiltrDateFile();
    }
    // Raw bytes are returned, so line ends, key order and the UTF-8 of names all count in a
    // comparison.
    std::string file(const char* name) { return testsupport::readBytes(TemplatePath(name)); }
};

TEST_F(TemplateTest, NamesThatCouldLeaveTheFolderAreRefused) {
    struct Case {
        const char* name;
        bool valid;
    };
    // Accented letters, blanks and digits are accepted. A path separator, a colon, a wildcard, a
    // quote, two dots anywhere, and an empty or blank-only name are refused.
    const Case cases[] = {{"Ranní směna 2", true}, {"a/b", false}, {"..", false}, {"x..y", false}, {"a\\b", false},
                          {"a:b", false},          {"", false},    {"  ", false},  {"co?", false},  {"\"q\"", false}};
    for (const Case& c : cases) EXPECT_EQ(TemplateNameValid(QString::fromUtf8(c.name)), c.valid) << c.name;
    // Saving and applying refuse such a name themselves, so a caller that forgot to ask
    // TemplateNameValid still cannot reach another folder.
    EXPECT_FALSE(TemplateSaveFilter("../Tarvex", TTemplateParts()));
    // This is the path that pasting the name unchecked between prefix and extension would give.
    EXPECT_FALSE(QFile::exists(CfgDirLo + "../Template_../Tarvex.ini"));
    EXPECT_FALSE(TemplateApplyFilter("../x"));
}

TEST_F(TemplateTest, ASavedFilterAppliedAgainGivesTheSameFilter) {
    lstDayList1.Select("Log240312.tvkd");
    sgOdDo = {{"1", "Od", "Do"}, {"1", "6:00", "7:00"}};
    // Minutes count from midnight of the selected day: -90 is 22:30 of the day before and 300 is
    // 5:00.
    FtrMinFrom = -90, FtrMinTo = 300;
    FtrTimeChange(TFtrSender::RbFromTo);
    chklSelTvk = {{"Lis 1", true, false}, {"Pila", false, false}};
    chklGrpTvk = {{"Lisovna", true, true}};
    // In an ini file a key ends at the first equals sign, so the leading one of this group name is
    // stored as ^ and turned back on reading.
    chklGrpAct = {{"=Cre2", true, false}, {"Montáž", false, false}};
    TTemplateParts p;
    // Day, time and single workplaces are on by default in TTemplateParts. Only the activity
    // groups have to be asked for, and the ticks of chklGrpTvk stay out of the file.
    p.ActGrp = true;
    ASSERT_TRUE(TemplateSaveFilter("Noc", p));
    // Unticked items are written as 0 rather than left out, so applying can clear a tick as well
    // as set one.
    EXPECT_EQ(file("Noc"),
              "[Glob]\r\nSelDayMode=1\r\nSelestedDay=Log240312.tvkd\r\nRbTime=rbFromTo\r\nSelMinFrom=-90\r\nSelMinTo=300\r\n"
              "SelPlaceMode=1\r\nSelActivityMode=0\r\n[SelectedPlace]\r\nLis 1=1\r\nPila=0\r\n"
              "[SelectedActGroup]\r\n^Cre2=1\r\nMontáž=0\r\n");
    EXPECT_EQ(TemplateNames(), QStringList{"Noc"});

    // The filter is reset and the ticks are turned the other way round, so no expectation below
    // can pass merely because a value was left as it was.
    FilterReset();
    UpdateFiltrDateFile();
    chklSelTvk = {{"Lis 1", false, false}, {"Pila", true, false}};
    chklGrpAct = {{"=Cre2", false, false}, {"Montáž", true, false}};
    ASSERT_TRUE(TemplateApplyFilter("Noc"));
    EXPECT_EQ(lstDayList1.Selected(), "Log240312.tvkd");
    EXPECT_EQ(FtrRbTime, TFtrTime::FromTo);
    EXPECT_EQ(FtrMinFrom, -90);
    EXPECT_EQ(FtrMinTo, 300);
    EXPECT_EQ(FtrHourOfs, -1);
    ASSERT_EQ(sgOdDo.size(), 2u) << "the window's row is added to the grid";
    // The row shows the window as clock text: -90 becomes -1:30 and 300 becomes 5:00.
    EXPECT_EQ(sgOdDo[1], (QStringList{"5", "-1:30", "5:00"}));
    EXPECT_TRUE(chklSelTvk[0].Checked);
    EXPECT_FALSE(chklSelTvk[1].Checked);
    EXPECT_TRUE(chklGrpAct[0].Checked) << "^Cre2 is the group =Cre2";
    EXPECT_FALSE(chklGrpAct[1].Checked);
    EXPECT_EQ(FtrActMode, 0);
    // Applying also stores the ticks in Tarvex.ini, not just in the lists in memory.
    EXPECT_NE(testsupport::readBytes(CfgDirLo + "Tarvex.ini").find("[SelectedPlace]\r\nLis 1=1\r\nPila=0"),
              std::string::npos)
        << "the ticks of a template are the filter's";

    // Saving from the applied state closes the circle; the negative start must survive both
    // directions.
    ASSERT_TRUE(TemplateSaveFilter("Noc", p));
    EXPECT_NE(file("Noc").find("SelMinFrom=-90"), std::string::npos) << "saved again: the same";
}

TEST_F(TemplateTest, RelativeDaysAreResolvedWhenApplied) {
    TTemplateParts p;
    p.Day1Date = false;
    p.Day1Relat = true;
    p.Day1RelatNdx = 1;
    // With time and workplaces off, the file holds the day keys alone and can be compared whole.
    p.Time = p.TvkSel = false;
    ASSERT_TRUE(TemplateSaveFilter("Vcera", p));
    // The word Yesterday is stored instead of a file name; the day is worked out at each
    // application.
    EXPECT_EQ(file("Vcera"), "[Glob]\r\nSelDayMode=1\r\nSelestedDay=Yesterday\r\n");
    // A fresh object is needed, as Day1Relat and its index would otherwise carry over into the
    // range template.
    p = TTemplateParts();
    p.Day1Date = false;
    p.OdDoRelat = true;
    p.OdDoRelatNdx = 3;  // last week
    p.Time = p.TvkSel = false;
    ASSERT_TRUE(TemplateSaveFilter("Tyden", p));
    EXPECT_EQ(file("Tyden"), "[Glob]\r\nSelDayMode=2\r\nSelDayFromTo=LastWeek\r\n");

    struct Case {
        const char* name;
        TDateTime at;
        const char *day, *from, *to;
    };
    // One template gives different days: Vcera yields the 14th on 15 March and the 12th on 13
    // March. For Tyden the 16th and 17th have no file, so the end falls back to the 15th.
    const Case cases[] = {
        {"Vcera", EncodeDateTime(2024, 3, 15, 6, 0, 0, 0), "Log240314.tvkd", nullptr, nullptr},
        {"Vcera", EncodeDateTime(2024, 3, 13, 6, 0, 0, 0), "Log240312.tvkd", nullptr, nullptr},
        // Monday 18 March: last week is 11..17 March.
        {"Tyden", EncodeDateTime(2024, 3, 18, 6, 0, 0, 0), nullptr, "Log240311.tvkd", "Log240315.tvkd"},
    };
    for (const Case& c : cases) {
        clock_.set(c.at);
        // Cleared along with the clock change, so that no day kept from the previous case takes
        // part.
        YYMMDDNow.clear();
        // No single-day case expects the 15th, so an application that changed nothing would be
        // noticed.
        lstDayList1.Select("Log240315.tvkd");
        ASSERT_TRUE(TemplateApplyFilter(c.name)) << c.name;
        if (c.day) {
            EXPECT_EQ(lstDayList1.Selected(), c.day) << c.name;
            EXPECT_EQ(FtrDayMode, 1);
        } else {
            EXPECT_EQ(lstDayListOd.Selected(), c.from) << c.name;
            EXPECT_EQ(lstDayListDo.Selected(), c.to) << c.name;
            EXPECT_EQ(FtrDayMode, 2);
        }
    }
}

TEST_F(TemplateTest, TheViewerListsThePartsAndTheSwitchesThatWriteThemAgain) {
    // A missing template is an ordinary answer with its own status text, not an error.
    EXPECT_FALSE(TemplateInfo("Nic").Exists);
    EXPECT_EQ(TemplateInfo("Nic").Status, QString::fromUtf8("Soubor se šablonou zatím neexistuje"));
    testsupport::writeBytes(TemplatePath("Noc"),
                            "[Glob]\r\nSelDayMode=2\r\nSelDayFromTo=LastMonth\r\nRbTime=rbFromTo\r\nSelMinFrom=-90\r\n"
                            "SelMinTo=300\r\nSelPlaceMode=0\r\n[SelectedPlace]\r\nLis=1\r\n[SelectedGroup]\r\nA=1\r\nB=0\r\n"
                            "[ChartSet]\r\nGrXD=2\r\n");
    const TTemplateInfo t = TemplateInfo("Noc");
    EXPECT_EQ(t.Status, QString::fromUtf8("Soubor s šablonou obsahuje nastavení pro : Filtry, Graf k sestavě"));
    // Parts names the workplaces once although two sections describe them, while PartItems lists
    // both. The chart section appears in Status only.
    EXPECT_EQ(t.Parts, QString::fromUtf8("Datum, Čas, Pracoviště, "));
    EXPECT_EQ(t.PartItems, (QStringList{"Datum", QString::fromUtf8("Čas"), QString::fromUtf8("Pracoviště jednotlivě"),
                                        QString::fromUtf8("Pracoviště po skupinách")}));
    // The stored word is mapped back to the switch and index that would write it: LastMonth is 5,
    // as LastWeek was 3 when saving.
    EXPECT_TRUE(t.Switches.OdDoRelat);
    EXPECT_EQ(t.Switches.OdDoRelatNdx, 5);
    EXPECT_FALSE(t.Switches.Day1Date);
    EXPECT_TRUE(t.Switches.TvkGrp) << "with both sections the group one wins";
    EXPECT_FALSE(t.Switches.TvkSel);

    using Rows = std::vector<std::pair<QString, QString>>;
    // The rows are meant for reading, so stored values are translated: -90 to -1:30, and ticks 1
    // and 0 to on and off.
    EXPECT_EQ(TemplatePartRows("Noc", "Datum"),
              (Rows{{"Mode", "Od - Do"}, {"Od - Do", QString::fromUtf8("minulý měsíc")}}));
    EXPECT_EQ(TemplatePartRows("Noc", QString::fromUtf8("Čas")),
              (Rows{{"Mode", QString::fromUtf8("časový úsek od do")}, {"Od hod:min", "-1:30"}, {"Do hod:min", "5:00"}}));
    EXPECT_EQ(TemplatePartRows("Noc", QString::fromUtf8("Pracoviště po skupinách")), (Rows{{"A", "on"}, {"B", "off"}}));
}

TEST_F(TemplateTest, AFailedWriteKeepsTheOldTemplate) {
    plat::RecordingPrompt prompt;
    plat::ScopedPrompt scoped(prompt);
    // The longest name a file may have: the temporary file beside it cannot be made.
    const QString name(255 - 13, QChar('n'));
    const std::string old = "[Glob]\r\nSelDayMode=1\r\nSelestedDay=Log240311.tvkd\r\n";
    // Template_ takes 9 characters and .ini 4, so 242 letters make a file name of exactly 255. The
    // file itself can be created, but a longer name beside it cannot.
    ASSERT_TRUE(testsupport::writeBytes(TemplatePath(name), old));
    EXPECT_FALSE(TemplateSaveFilter(name, TTemplateParts()));
    EXPECT_EQ(testsupport::readBytes(TemplatePath(name)), old);
    // The failure is told once, as an error, and the recording prompt keeps a real dialog from
    // opening.
    ASSERT_EQ(prompt.asked().size(), 1u);
    EXPECT_EQ(prompt.asked()[0].icon, plat::PromptIcon::Error);
    EXPECT_TRUE(TemplateDelete(name));
    EXPECT_FALSE(TemplateDelete(name)) << "gone";
}

}  // namespace
