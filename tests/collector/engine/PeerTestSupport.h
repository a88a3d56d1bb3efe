/*
 * Gives tests a fixture that fills the global workplace and activity tables directly, without
 * starting the monitoring. SetUp also sets the global switches and counters to known values, so a
 * test changes only those it is about. A test passes one line at a time through
 * ExtTvkApiToLogFile, gets the answer back as text and checks the effects in the log files,
 * Quillon.ini, the run table and the screen lines.
 */
#pragma once
// The setting of the peer record and work-in-place tests: workplaces fed by XML-API peers, a
// few operator, ident and downtime activities with their codes, Quillon.ini and Kordel.ini in
// the test's folders, and the clock at 2024-03-15 07:15:02.
#include "tests/collector/engine/EngineTestSupport.h"

#include "collector/engine/uCoreExtApi.h"
#include "collector/engine/uCoreExtSock.h"
#include "collector/engine/uCoreWorkInPlace.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "platform/IniFile.h"

#include <QDir>

#include <string>
#include <vector>

namespace enginetest {

class PeerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        QDir().mkpath(CfgGlobDirX);
        // Empty on purpose: a value looked up in it falls back to the reader's default.
        testsupport::writeBytes(CfgGlobDirX + "Kordel.ini", "");
        IniFiGl = std::make_unique<plat::IniFile>(CfgGlobDirX + "Kordel.ini");
        IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
        struct T {
            const char* name;
            int conMode, apiMode;
            const char* code;
        };
        for (const T& t : {T{"Lis 1", 2, 0, "WP-LIS1"}, T{"Lis 2", 2, 2, "WP-LIS2"}, T{"Vrt", 0, 0, "WP-VRT"}}) {
            TModulRec& m = aTvkCore.emplace_back();
            m.ModulName = t.name;
            m.ConMode = t.conMode;
            m.ApiMode = t.apiMode;
            m.TvkCode = t.code;
        }
        struct A {
            const char *name, *beg, *end;
            int type;
        };
        // No two codes are alike, so a code identifies one activity and whether it begins or ends;
        // Vrtani has no end code.
        for (const A& a : {A{"Novak", "N+", "N-", 1}, A{"Dvorak", "D+", "D-", 1}, A{"Kolo", "K+", "K-", 2},
                           A{"Hrid", "H+", "H-", 2}, A{"Prostoj", "P+", "P-", 3}, A{"Vrtani", "V+", "", 0}}) {
            TActCfgRec r;
            r.ActName = a.name;
            r.BegCode = a.beg;
            r.EndCode = a.end;
            r.ActTypSrv = a.type;
            aActCfg.push_back(r);
        }
        OperAnyEndStr = "OE";
        IdentAnyEndStr = "IE";
        IdleAnyEndStr = "PE";
        BarAsNotePreArr = {"#"};
        AutoActAdd = false;
        Act1OnTvkSw = Act1TypNilSw = Act1TypSrvSw = Act1TypIdentSw = Act1TypDownTiSw = false;
        WorkRepToDB = false;
        WorkInPlaceIdCounter = 0;
        screen();
    }
    void TearDown() override {
        // Both files are closed before the base class cleans up after the test.
        IniFiGl.reset();
        IniFiCore.reset();
        EngineTest::TearDown();
    }

    // One peer record as the socket of `src` received it; the answer.
    std::string api(const std::string& line, const std::string& src = "Lis 1") {
        AnsiString answer;
        ExtTvkApiToLogFile(src, line, answer);
        return answer;
    }
    std::string tempFile() const { return testsupport::readBytes(TempDayLogPath()); }
    // The fixed name comes from the test clock's date, 2024-03-15, so it fits only while a test
    // stays on that day.
    std::string reportFile() const { return testsupport::readBytes(LogReportDir + "Log240315.txt"); }
    std::string quillonIni() const { return testsupport::readBytes(CfgGlobDirX + "Quillon.ini"); }
    static std::vector<std::string> running(const std::string& tvk) {
        // The lock guards the run table during the whole pass. Entries marked RecFree stay in the
        // table but no longer count as runs, so they are skipped.
        std::lock_guard g(csRunTables);
        std::vector<std::string> r;
        for (const TActWorkRec& w : aActWork)
            if (!w.RecFree && w.TvkName == tvk) r.push_back(w.ActName);
        return r;
    }
    std::vector<std::string> screenTexts(int32_t color) {
        std::vector<std::string> r;
        for (const TCoreLmScrRec& l : screen())
            if (l.Color == color) r.push_back(l.S);
        return r;
    }
};

}  // namespace enginetest
