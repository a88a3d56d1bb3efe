#pragma once
// A real run of an Ident report over generated days: each day's three shift passes loaded and
// written as the main timer steps them; the generator's operator, product and break runs are
// the rows the document must hold.
#include "platform/IniFile.h"
#include "reporting/reports/uExportSet.h"
#include "tests/reporting/reports/IdentDayLogSupport.h"

#include <QMap>
#include <libxml/parser.h>

#include <map>
#include <utility>

namespace reptest {

using TAttrs = QMap<QString, QString>;

// One `from` element of an Ident document with its pass, shift and workplace.
struct TIdentDocRow {
    TAttrs pass;
    QString shift, place;
    TAttrs at;
};

inline TAttrs AttrsOf(xmlNodePtr n) {
    TAttrs a;
    for (xmlAttrPtr p = n->properties; p; p = p->next) {
        xmlChar* v = xmlNodeListGetString(n->doc, p->children, 1);
        a[QString::fromUtf8(reinterpret_cast<const char*>(p->name))] = QString::fromUtf8(v ? reinterpret_cast<const char*>(v) : "");
        xmlFree(v);
    }
    return a;
}

inline std::vector<xmlNodePtr> ChildrenNamed(xmlNodePtr n, const char* name) {
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(name))) out.push_back(c);
    return out;
}

// The passes of an Ident document and its rows, in document order.
inline std::vector<TIdentDocRow> IdentDocRows(const QString& file, std::vector<TAttrs>* passes = nullptr) {
    std::vector<TIdentDocRow> rows;
    xmlDocPtr doc = xmlReadFile(QFile::encodeName(file).constData(), nullptr, 0);
    if (!doc) {
        ADD_FAILURE() << "no document " << file.toStdString();
        return rows;
    }
    if (passes) passes->clear();
    for (xmlNodePtr pass : ChildrenNamed(xmlDocGetRootElement(doc), "date-filter")) {
        if (passes) passes->push_back(AttrsOf(pass));
        for (xmlNodePtr shift : ChildrenNamed(pass, "shift"))
            for (xmlNodePtr place : ChildrenNamed(shift, "place"))
                for (xmlNodePtr from : ChildrenNamed(place, "from"))
                    rows.push_back({AttrsOf(pass), AttrsOf(shift)["Name"], AttrsOf(place)["Name"], AttrsOf(from)});
    }
    xmlFreeDoc(doc);
    return rows;
}

class IdentReportRunTest : public IdentDayLogTest {
protected:
    void SetUp() override {
        IdentDayLogTest::SetUp();
        saved_ = {ReportIdentSumCol, ReportParIndepWPlac, ReportAddColIdAct, ReportAddColParAct, ReportAddLiActTypeErr};
        savedSum_ = aIdentHedSum, savedCntSum_ = aIdentHedCntSum;
        aIdentHedSum = {Pause()};
        aIdentHedCntSum = {Cleaning()};
        ReportIdentSumCol = true, ReportParIndepWPlac = false, ReportAddLiActTypeErr = false;
        IdentRolesToConfig();
        ActViewShown = true;
    }
    void TearDown() override {
        std::tie(ReportIdentSumCol, ReportParIndepWPlac, ReportAddColIdAct, ReportAddColParAct, ReportAddLiActTypeErr) = saved_;
        aIdentHedSum = savedSum_, aIdentHedCntSum = savedCntSum_;
        IdentDayLogTest::TearDown();
    }
    static AnsiString Pause() { return AnU8("Přestávka"); }
    static AnsiString Cleaning() { return AnU8("Úklid"); }

    // A generated day of Ident runs with records in hours first..last of `workplaces` workplaces,
    // all of them ticked in the filter.
    const daylog::TDayLogTruth& identDay(const char* file, int first, int last, uint64_t seed, int workplaces = 3) {
        daylog::TGenOptions o;
        o.identRuns = true;
        o.workplaces = workplaces;
        o.firstHour = first, o.lastHour = last;
        o.seed = seed;
        EXPECT_TRUE(daylog::WriteDayLog(LogDataDir + file, o, &truths_[file]));
        plat::IniFile ini(CfgDirLo + "Tarvex.ini");
        ini.WriteString("Glob", "SelPlaceMode", "1");
        for (int i = 0; i < workplaces; ++i) ini.WriteString("SelectedPlace", daylog::WorkplaceName(i), "1");
        UpdateFiltrDateFile();
        return truths_[file];
    }
    // The report of `type` run from day `from` to day `to` as the filter window starts it and
    // the main timer steps it.
    void runReport(const char* type, const char* from, const char* to) {
        DaySet.ReportType = type;
        ASSERT_TRUE(lstDayListOd.Select(from));
        ASSERT_TRUE(lstDayListDo.Select(to));
        ASSERT_TRUE(FiltrExecProc());
        int ticks = 0;
        for (; ticks < 40 && !ReportRunStep().ended; ++ticks) {
            if (ReloadBitsPending == 0) continue;
            ReloadBitsActive = std::exchange(ReloadBitsPending, 0);
            LoadDay();
            ReloadBitsActive = 0;
        }
        ASSERT_LT(ticks, 40) << "the run ended";
        EXPECT_EQ(AlertsFlush().alerts, "");
    }
    QString docOf(const char* type) const { return CfgDirLo + ReportTypeFiles(type).Document; }

    std::map<std::string, daylog::TDayLogTruth> truths_;

private:
    std::tuple<bool, bool, bool, bool, bool> saved_;
    std::vector<AnsiString> savedSum_, savedCntSum_;
};

}  // namespace reptest
