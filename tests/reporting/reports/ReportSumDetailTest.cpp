// The summary-detail report: a run over generated days gives each selected workplace the
// generator's sums over the days it was selected on; the period's lines follow the filter's days
// and window; the page's stylesheet is a fixed text.
#include "common/uAnsiCompat.h"
#include "reporting/data/uLoadDay.h"
#include "reporting/reports/uReportWriters.h"
#include "tests/reporting/reports/GeneratedDaysSupport.h"
#include "tests/support/Utf8Text.h"

#include <QFile>
#include <libxml/parser.h>

#include <cmath>
#include <utility>

using reptest::ReportsTest;
using reptest::selectOnly;

namespace {

// Name, value and unit of one Item ("<none>" for an absent unit).
using TItem = std::vector<QString>;
// The document as readDoc finds it. Vectors of pairs keep the document order, so a comparison also
// checks the order of attributes asked for, items and workplaces.
struct TDocItems {
    std::vector<std::pair<QString, QString>> filter;  // the filter's attributes
    std::vector<TItem> filterItems;
    std::vector<std::pair<QString, std::vector<TItem>>> places;  // by place name, in document order
};

// Tells an absent attribute from an empty one: a null result gives the replacement text, an empty
// value gives an empty string. The value is copied before its buffer is freed.
QString prop(xmlNodePtr n, const char* name, const char* absent = "<none>") {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    const QString s = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString(absent);
    xmlFree(v);
    return s;
}

std::vector<TItem> items(xmlNodePtr parent) {
    std::vector<TItem> out;
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) out.push_back({prop(c, "Name"), prop(c, "Value"), prop(c, "Unit")});
    return out;
}

// Reads the document the report has just written. An unreadable one records a failure and returns
// an empty result, so callers check sizes before they index. Each element below root that is not a
// filter is taken as a workplace.
TDocItems readDoc() {
    TDocItems d;
    const QByteArray path = QFile::encodeName(CfgDirLo + "ReportBySummaryDetail.xml");
    xmlDocPtr doc = xmlReadFile(path.constData(), nullptr, 0);
    if (!doc) {
        ADD_FAILURE() << "no document";
        return d;
    }
    for (xmlNodePtr c = xmlDocGetRootElement(doc)->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>("filter"))) {
            for (const char* a : {"from", "to", "shift"}) d.filter.push_back({a, prop(c, a)});
            d.filterItems = items(c);
        } else {
            d.places.push_back({prop(c, "Name"), items(c)});
        }
    }
    xmlFreeDoc(doc);
    return d;
}

// Minutes as hours and two-digit minutes, the hours without padding: 425 gives 7:05. Hours run on
// past 24, so 1500 gives 25:00.
QString hm(int m) { return QString::asprintf("%d:%.2d", m / 60, m % 60); }
QString twoPlaces(double v) { return QString::number(v, 'f', 2).replace('.', ','); }
// Up to 15 significant digits with a decimal comma and no trailing zeros: 2.5 gives 2,5 and 180
// gives 180, where twoPlaces would give 180,00.
QString numText(double v) { return QString::number(v, 'g', 15).replace('.', ','); }

// The twelve items a workplace's sums give, by the built-in captions.
std::vector<TItem> placeItems(const QString& name, const QString& group, int conOk, int errors, double pieces,
                              int on, int alarms, int alarmMinutes, int periodMinutes) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode, so 7.5 becomes 8
    // and 12.5 becomes 12. Rounding halves up would give 13 for the second.
    const auto even = [](double v) { return QString::number(static_cast<long>(std::nearbyint(v))); };
    // Three different divisors are at work: the length of the filter's period, the worked minutes
    // and the monitored minutes. Each is checked for 0 before it divides, and the figure is then
    // "-". The order of the items matters, as the tests index into it.
    return {{U("Název pracoviště :"), name, "-"},
            {U("Název skupiny :"), group, "-"},
            {U("Celková délka sledování :"), hm(conOk), "hod:min"},
            {U("Celková délka neůspěšných pokusů o sledování :"), hm(errors), "hod:min"},
            {U("Celkový počet za celé vybrané období :"), numText(pieces), "-"},
            {U("Průměrný počet za celý čas sledování :"),
             periodMinutes ? twoPlaces(pieces * 60 / periodMinutes) : "-", "ks/hod."},
            {U("Průměrný počet za čistý čas práce :"), on ? twoPlaces(pieces * 60 / on) : "-", "ks/hod."},
            {U("Skutečný odpracovaný čas :"), hm(on), "hod:min"},
            {U("Průměrně odpracováno minut za hodinu"), conOk ? even(on * 60.0 / conOk) : "-", "-"},
            {U("Odpracovaný čas / Délka sledování :"), conOk ? even(on * 100.0 / conOk) : "-", "%"},
            {U("Počet alarmů :"), QString::number(alarms), "-"},
            {U("Délka alarmového stavu :"), QString::number(alarmMinutes), "-"}};
}

class ReportSumDetailTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        StartLoadGuard = false;
    }
    // The generator's own sums for each day, keyed by the log file's name; the expected figures
    // are added up from these.
    std::map<std::string, daylog::TDayLogTruth> truths_;
};

// A run over three days stepped as the main timer steps it; a workplace selected from the second
// day on is summed over those days only and listed after the one met first.
TEST_F(ReportSumDetailTest, ARunSumsEachWorkplaceOverItsDays) {
    const char* files[] = {"Log240313.tvkd", "Log240314.tvkd", "Log240315.tvkd"};
    // A seed of its own for each day gives the days different data, so a day counted twice or left
    // out shows in the sums.
    for (uint64_t i = 0; i < 3; ++i) ASSERT_TRUE(reptest::generatedDay(files[i], 30 + i, truths_[files[i]]));
    selectOnly({2});
    DaySet.ReportType = "ReportBySummaryDetail";
    FtrMinFrom = 0, FtrMinTo = 1439;
    // Mode 2 takes the period from the two from-to lists; mode 1, used in the next test, takes the
    // single day of lstDayList1.
    FtrDayMode = 2;
    lstDayListOd.Select(files[0]);
    lstDayListDo.Select(files[2]);
    // Workplace 1 is not selected in this run, so a row left over from here would make a third
    // place in the document. The size check below thus shows that starting a run clears the
    // totals.
    aTvk_Tot.push_back({});  // a previous run's totals
    aTvk_Tot.back().T_TvkName = daylog::WorkplaceName(1);
    ASSERT_TRUE(FiltrExecProc());
    int ticks = 0, loads = 0;
    // Each tick makes one step of the run and then does the load that step asked for, if there is
    // one. The limit of 12 ticks ends the loop if the run never reports its end, and the assertion
    // after it tells the two cases apart.
    for (; ticks < 12 && !ReportRunStep().ended; ++ticks) {
        if (ReloadBitsPending == 0) continue;
        // The pending bits are moved to the active ones and cleared before the load, so the same
        // request is not served again on the next tick.
        ReloadBitsActive = std::exchange(ReloadBitsPending, 0);
        LoadDay();
        ReloadBitsActive = 0;
        // After the first day is loaded and written, workplace 0 joins the selection. It therefore
        // counts from the second day on, while workplace 2 counts on all three.
        if (++loads == 1) selectOnly({0, 2});
    }
    ASSERT_LT(ticks, 12) << "the run ended";
    EXPECT_EQ(AlertsFlush().alerts, "");

    const TDocItems d = readDoc();
    EXPECT_EQ(d.filter, (std::vector<std::pair<QString, QString>>{
                            {"from", "2024-03-13 00:00:00.000"}, {"to", "2024-03-15 23:59:00.000"}, {"shift", "-"}}));
    // A start at midnight is shown as the date alone, while the attribute above has the full time.
    // The last minute counts too, so 00:00 to 23:59 over three days is exactly "3 0:00".
    EXPECT_EQ(d.filterItems, (std::vector<TItem>{{U("Datum a čas - Od :"), "13.03.2024", "<none>"},
                                                 {U("Datum a čas - Do :"), "15.03.2024 23:59:00", "<none>"},
                                                 {U("Délka vybraného období :"), "3 0:00", "<none>"}}));
    ASSERT_EQ(d.places.size(), 2u);
    // The order in which the workplaces were first met: 2 on the first day, 0 on the second.
    const int order[] = {2, 0};
    for (size_t p = 0; p < 2; ++p) {
        const int w = order[p];
        double pieces = 0;
        int conOk = 0, errors = 0, on = 0, alarms = 0, alarmMinutes = 0;
        for (size_t k = w == 2 ? 0 : 1; k < 3; ++k) {
            const daylog::TWorkplaceTruth& t = truths_[files[k]].workplaces[static_cast<size_t>(w)];
            pieces += t.pieces, conOk += t.dataMinutes, errors += t.errorMinutes, on += t.in2OnMinutes;
            alarms += t.alarms, alarmMinutes += t.alarmMinutes;
        }
        // Name and group are expected from the first day on which the workplace was selected.
        const daylog::TWorkplaceTruth& first = truths_[files[w == 2 ? 0 : 1]].workplaces[static_cast<size_t>(w)];
        const QString name = Wi(first.name);
        EXPECT_EQ(d.places[p].first, name);
        // The period is 3 * 1440 minutes for both workplaces, although workplace 0 was summed over
        // two days: the average over the period divides by the filter's length, not by the days a
        // workplace took part in.
        EXPECT_EQ(d.places[p].second,
                  placeItems(name, Wi(first.group), conOk, errors, pieces, on, alarms, alarmMinutes, 3 * 1440))
            << name.toStdString();
    }
}

// The period's lines follow the filter's days and window; the figures divided by a sum of 0
// are "-", the shares round halves to even.
TEST_F(ReportSumDetailTest, ThePeriodAndTheShares) {
    // The three lists share the same items: index 0 is the 16th and index 1 the 13th, so the
    // from-to cases run from index 1 to index 0.
    lstDayList1.Items = lstDayListOd.Items = lstDayListDo.Items = {"Log240316.tvkd", "Log240313.tvkd"};
    struct TCase {
        const char* what;
        int mode, from, to;  // day mode, window
        const char* isoFrom;
        const char* isoTo;
        const char* length;
        int minutes;
    };
    // Both ends of the window belong to the period, hence one minute more than the difference: 0
    // to 424 is 425 minutes. Whole days come on top: the 13th to the 16th with 0 to 306 gives 3 *
    // 1440 + 307 = 4627. An end past 1439 falls on the next day, so 1799 is 05:59 on the 17th and
    // the length is 4320 + 480 = 4800.
    const TCase cases[] = {
        {"one whole day", 1, 0, 1439, "2024-03-16 00:00:00.000", "2024-03-16 23:59:00.000", "1 0:00", 1440},
        {"under a day", 1, 0, 424, "2024-03-16 00:00:00.000", "2024-03-16 07:04:00.000", "7:05", 425},
        {"days, hours and minutes", 2, 0, 306, "2024-03-13 00:00:00.000", "2024-03-16 05:06:00.000", "3 5:07", 4627},
        {"a night shift", 2, 1320, 1799, "2024-03-13 22:00:00.000", "2024-03-17 05:59:00.000", "3 8:00", 4800},
    };
    TTvk_T_TotSumRec idle;  // never monitored, never worked
    idle.T_TvkName = "Idle", idle.T_GroupName = "G", idle.T_In1CntSumR = 2.5;
    TTvk_T_TotSumRec halves;  // 1 of 8 minutes: 7.5 minutes an hour, 12.5 %
    halves.T_TvkName = "Halves", halves.T_In1CntSumR = 3, halves.T_In2StatSum = 1, halves.T_InXConOkSum = 8;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        FtrDayMode = c.mode;
        lstDayList1.ItemIndex = 0, lstDayListOd.ItemIndex = 1, lstDayListDo.ItemIndex = 0;
        FtrMinFrom = c.from, FtrMinTo = c.to;
        aTvk_Tot = {idle, halves};
        // Without the removal, a writer that saved nothing would leave the previous case's
        // document to be read.
        QFile::remove(CfgDirLo + "ReportBySummaryDetail.xml");
        ReportBySummaryDetail_ToXml();
        const TDocItems d = readDoc();
        ASSERT_EQ(d.filter.size(), 3u);
        EXPECT_EQ(d.filter[0].second, c.isoFrom);
        EXPECT_EQ(d.filter[1].second, c.isoTo);
        ASSERT_EQ(d.filterItems.size(), 3u);
        EXPECT_EQ(d.filterItems[2][1], c.length);
        ASSERT_EQ(d.places.size(), 2u);
        // With no monitored and no worked minutes, three figures are "-", yet the average over the
        // period is still a number: for one whole day 2.5 * 60 / 1440 gives 0,10.
        EXPECT_EQ(d.places[0].second, placeItems("Idle", "G", 0, 0, 2.5, 0, 0, 0, c.minutes));
        const auto h = d.places[1].second;
        ASSERT_EQ(h.size(), 12u);
        EXPECT_EQ(h[8][1], "8") << "7.5 to the even 8";
        EXPECT_EQ(h[9][1], "12") << "12.5 to the even 12";
        // 3 pieces in 1 worked minute: 3 * 60 / 1.
        EXPECT_EQ(h[6][1], "180,00");
    }
}

// The page of this report is a fixed text, whatever the language: one table per workplace under
// the period's lines.
TEST_F(ReportSumDetailTest, TheStylesheetIsAFixedText) {
    // Kept here as UTF-8 and converted by AnU8 for the comparison. The check is byte for byte, so
    // indentation and line ends count as well.
    const char* expected =
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
        "<xsl:output method=\"html\" encoding=\"windows-1250\"/>\r\n"
        "<xsl:template match=\"root\">\r\n"
        "<html>\r\n"
        "  <body>\r\n"
        "    <b>Sestava souhrnných detailů po pracovištích - za vybrané období</b><br/>\r\n"
        "    <xsl:for-each select=\"filter\">\r\n"
        "      <xsl:for-each select=\"Item\">\r\n"
        "        <xsl:value-of select=\"@Name\"/><xsl:text>  </xsl:text><xsl:value-of select=\"@Value\"/><br/>\r\n"
        "      </xsl:for-each>\r\n"
        "      <br/>\r\n"
        "    </xsl:for-each>\r\n"
        "    <xsl:for-each select=\"place\">\r\n"
        "      <table border=\"1\">\r\n"
        "        <tr><th>Název</th><th>Hodnota</th><th>Jednotka</th></tr>\r\n"
        "        <xsl:for-each select=\"Item\">\r\n"
        "          <tr><td><xsl:value-of select=\"@Name\"/></td><td><xsl:value-of select=\"@Value\"/></td>"
        "<td><xsl:value-of select=\"@Unit\"/></td></tr>\r\n"
        "        </xsl:for-each>\r\n"
        "      </table>\r\n"
        "      <br/>\r\n"
        "    </xsl:for-each>\r\n"
        "  </body>\r\n"
        "</html>\r\n"
        "</xsl:template>\r\n"
        "</xsl:stylesheet>\r\n";
    ASSERT_TRUE(ReportStylesheetWrite("ReportBySummaryDetail"));
    QFile f(CfgDirLo + "ReportBySummaryDetail.xsl");
    // Opened without the text flag, so that CR LF reaches the comparison unchanged.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), AnU8(expected)) << "windows-1250, CR LF after every line";
}

}  // namespace
