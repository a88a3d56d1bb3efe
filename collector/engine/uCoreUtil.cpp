/*
 * Shared helpers of the engine: they fill the text lists for supervision, run the error test
 * commands, keep the table of running activities in step with its ini sections, and turn notes and
 * activity names into log entries. The list builders append to the shared InspLiArr, which
 * InspListLinesFill clears first, so they are reached through that routine. The running-activity
 * routines work on aActWork under csRunTables; ending a run marks its record free and then updates
 * the ini file within one lock. The note and activity-name routines pass their result on to the
 * temporary file, the e-mail notes or the bar-code evaluation.
 */
#include "collector/engine/uCoreUtil.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreApp.h"
#include "collector/engine/uCoreEml.h"
#include "collector/engine/uCoreEval.h"
#include "collector/engine/uCoreInspLink.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreStatusRows.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uErrLog.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/uVersionUtils.h"
#include "common/udmDbAdoGlob.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <exception>
#include <mutex>
#include <vector>

namespace {

constexpr int32_t clScrMoneyGreen = 0xC0DCC0;  // red 192, green 220, blue 192

// "ss.zzz" of a span; negative spans (a clock set back) count as none.
AnsiString secondsText(TDateTime span) { return FormatDateTime("ss.zzz", span > 0.0 ? span : 0.0); }

// ---- List lines ----

// The list line carries a blank where the window leaves a state's count cell empty.
void sstLines(TDateTime now) {
    // Puts a bar before each cell, so the cells x, y, z become "|x|y|z" and the caller's prefix
    // ends up as the first field.
    auto joined = [](const TStatusRow& row) {
        AnsiString l;
        for (const AnsiString& cell : row) l += "|" + cell;
        return l;
    };
    // The row is taken by value because its third cell may be changed below; a row needs at least
    // three cells here.
    for (TStatusRow row : SttStatusRows(now)) {
        if (row[2].empty()) row[2] = " ";
        InspLiArr.push_back("1" + joined(row));
    }
    // The leading digit tells the two kinds of row apart in one list: 1 for the states, 2 for the
    // Aon rows.
    for (const TStatusRow& row : AonStatusRows(now)) InspLiArr.push_back("2" + joined(row));
}

// The lock is held for the whole loop because the names and times are read straight from the
// table. Free records are skipped, and a run without TOutBegSw gets "-" as its last field so that
// the number of fields stays the same.
void ppaLines() {
    std::lock_guard g(csRunTables);
    for (const TActWorkRec& w : aActWork) {
        if (w.RecFree) continue;
        InspLiArr.push_back(AnIntToStr(w.W_ActID) + "|" + w.ActName + "|" + w.TvkName + "|" +
                            DateTimeToIsoFixedAn(w.BeginTime) + "|" + DateTimeToIsoFixedAn(w.TOutEndTime) + "|" +
                            (w.TOutBegSw ? DateTimeToIsoFixedAn(w.TOutBegTime) : AnsiString("-")));
    }
}

// Copies the client table under its lock and formats from the copy, so the lock is not held while
// the texts are built.
void htkLines(TDateTime now) {
    std::vector<THttpGetCliRec> clients;
    {
        std::lock_guard g(csHttpGetCli);
        clients = aHttpGetCli;
    }
    for (const THttpGetCliRec& c : clients)
        InspLiArr.push_back(c.IpAdr + "|" + LocaleDateTimeText(c.LGetTime) + "|" + HttpCliStateText(c, now) + "|" +
                            c.LastGet);
}

void appLines() {
    InspLiArr.push_back(An(Application_ExeNameStr));
    TFileVersion v;
    // The version fields are used only when GetFileVersion succeeds; otherwise a placeholder with
    // the same four-part shape takes the line.
    InspLiArr.push_back(GetFileVersion(v, QString()) ? AnIntToStr(v.Major) + "." + AnIntToStr(v.Minor) + "." +
                                                           AnIntToStr(v.Release) + "." + AnIntToStr(v.Build)
                                                     : AnsiString("?.?.?.?"));
    // The blank line holds the third position, so the restart time stays the fourth line of the
    // list.
    InspLiArr.push_back({});
    // Read once, so the comparison and the printed text use the same value even if another thread
    // changes it in between. MaxDateTime means that no restart is planned and shows as "-".
    const TDateTime next = InspRestartNext.load();
    InspLiArr.push_back(next >= MaxDateTime ? AnsiString("-") : LocaleDateTimeText(next));
}

void sysLines() {
    InspLiArr.push_back(An(ComputerName));
    InspLiArr.push_back(An(Application_DefDataDir));
    InspLiArr.push_back(An(CfgGlobDirX));
    AnsiString launcher;
    // A failed launcher query must not cost the list its other lines, so an exception of any type
    // becomes the text "err" and the line is still added.
    try {
        launcher = CoreInspLink->GetNameLauncher();
    } catch (...) {
        launcher = "err";
    }
    InspLiArr.push_back(launcher);
}

// ---- Error test ----

void dbWriteTest() {
    AddStrToLogFi(AnU8("Test zápisu do databáze :"));
    // A switched-off database is only reported; the write is attempted all the same, and its
    // outcome is logged separately. The two writes have their own try blocks, so a failure of the
    // first does not prevent the second.
    if (!DataToDB) AddStrToLogFi(AnU8("Použití databází není zapnuto"));
    try {
        TdmDbAdoGlob* db = dmDbAdoGlob;
        if (!db) throw std::runtime_error("dmDbAdoGlob = nil");
        db->AddToDbThrLog(DbLogDTStr(Now()), 1, "99", "Test1", "", "", "");
        AddStrToLogFi(AnU8("Volání AddToDbThrLog OK"));
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString("Exc1:") + e.what());
    }
    if (!WorkRepToDB) AddStrToLogFi(AnU8("WorkRepToDB není zapnuto"));
    // A row the database refused is reported as such: "OK" only for a row that was written.
    AnsiString failed;
    try {
        TdmDbAdoGlob* db = dmDbAdoGlob;
        if (!db) throw std::runtime_error("dmDbAdoGlob = nil");
        const AnsiString now = DbLogDTStr(Now());
        // The call reports a refusal through its returned text and an empty text counts as
        // success. An exception is put into the same variable, so both kinds of failure end in the
        // one "Exc2:" line.
        failed = An(db->AddToDbWorkReportsNoId(now, -2, 1, "Test2", "", "", "", 0, 0, 0, -1.0, now, ""));
    } catch (const std::exception& e) {
        failed = e.what();
    }
    AddStrToLogFi(failed.empty() ? AnU8("Volání AddToDbWorkReports OK") : "Exc2:" + failed);
}

}  // namespace

// ---- Status lines ----

bool SttWorkShown(const TSttWorkType& s, TDateTime since) {
    // An entry is shown while one of its switches is on, or when its last change is later than
    // since; a change exactly at since does not count.
    return s.FromBegToEndOn || s.SwapToOn || s.SwapToOff || s.SttShowCha > since;
}

bool AonWorkShown(const TAonWorkRec& a, TDateTime since) { return a.AonCallCnt > 0 || a.AonShowCha > since; }

AnsiString AonCallCntText(int32_t callCnt) { return callCnt < 1 ? AnsiString("Off") : AnIntToStr(callCnt); }

// Zero is success, a positive number an error, and a negative number gives "-" for no result.
AnsiString AonResNoText(int32_t resNo) { return resNo == 0 ? "OK" : resNo > 0 ? "Err" : "-"; }

// A running request shows the time since its start, a finished one its result and duration. The
// optional runTimeFormat is written before the seconds of a running request only. For example, a
// good request that took 1.5 s with EqGetCntX 3 and RunBreak 0 gives "OK 01.500/Eq:3"; an
// EqGetCntX of 1 adds nothing.
AnsiString HttpCliStateText(const THttpGetCliRec& c, TDateTime now, const AnsiString& runTimeFormat) {
    AnsiString s;
    if (c.LGetRun) {
        const TDateTime span = now > c.LGetTime ? now - c.LGetTime : 0.0;
        s = "run ";
        if (!runTimeFormat.empty()) s += FormatDateTime(runTimeFormat, span);
        s += secondsText(span);
    } else {
        s = (c.LGetRes ? "OK " : "err ") + secondsText(c.GetTiEnd - c.LGetTime);
    }
    if (c.EqGetCntX > 1) s += "/Eq:" + AnIntToStr(c.EqGetCntX);
    if (c.RunBreak > 0) s += "/Br:" + AnIntToStr(c.RunBreak);
    return s;
}

AnsiString LocaleTimeText(TDateTime t) { return FormatDateTime("tt", t); }

AnsiString LocaleDateTimeText(TDateTime t) { return FormatDateTime("ddddd tt", t); }

// Rebuilds InspLiArr from scratch; a tag without a case leaves it empty. One value of now serves
// the whole list, so spans in different rows are comparable. No lock is taken here around
// InspLiArr itself.
void InspListLinesFill(int tag) {
    InspLiArr.clear();
    const TDateTime now = Now();
    switch (tag) {
        case 6: sstLines(now); break;
        case 7: ppaLines(); break;
        case 8: htkLines(now); break;
        case 9: appLines(); break;
        case 10: sysLines(); break;
        default: break;
    }
}

// ---- Error test ----

void ErrorTestCmd(const AnsiString& letter) {
    // Without ErrTestSw no letter has any effect beyond this message, so the tests below cannot be
    // triggered by a command alone.
    if (!ErrTestSw) {
        AddLiToScrDTAndLogFi(AnU8("Test chyb \"") + letter +
                                 AnU8("\" nebyl proveden: testy chyb nejsou zapnuty (Kordel.ini [Glob] ErrTestSw)"),
                             clScrRed, false);
        return;
    }
    // The A and R tests leave this routine as exceptions on purpose: they exercise the handling in
    // the caller, so they must not be caught here.
    if (letter == "A") throw EAccessViolation("Access violation at address 00000000. Read of address 00000000");
    if (letter == "R") throw std::runtime_error("Exception - Error Test");
    if (letter == "!") {
        InspTickStopToggle();
    } else if (letter == "P") {
        StopMonitoringGo = true;
    } else if (letter == "D") {
        dbWriteTest();
    } else if (letter == "F") {
        // The order matters: ErrorTestNotice returns at once unless TempFiWriOff is already set.
        AddStrToLogFi(AnU8("Test co zamezí ulkádání do souborů"));
        TempFiWriOff = true;
        ErrorTestNotice();
    }
}

// Flips the flag and returns its new value. The window is told only when one is registered;
// without it the flag still changes.
bool InspTickStopToggle() {
    const bool on = !InspTickStopOn.load();
    InspTickStopOn = on;
    if (ICoreWindows* w = CoreWindows) w->ShowTickStop(on);
    return on;
}

void ErrorTestNotice() {
    if (!TempFiWriOff) return;
    AddLiToScrDTAndLogFi(AnU8("!!! Test chyb: záznamy se neukládají do souborů, program bude po 180 s restartován"),
                         clScrRed, false);
}

// ---- The same text twice ----

void AddLiToScrAndStartInfo(const AnsiString& text, int32_t color, bool tab) {
    StartInfoStrAdd(false, text);
    AddLiToScr(text, color, tab);
}

void AddLiToScrAndLogFi(const AnsiString& text, int32_t color, bool tab) {
    AddStrToLogFi(text);
    AddLiToScr(text, color, tab);
}

void AddLiToScrDTAndLogFi(const AnsiString& text, int32_t color, bool tab) {
    AddStrToLogFi(text);
    AddLiToScrDT(text, color, tab);
}

// ---- Running activities ----

int32_t ActWorkFindByName(const AnsiString& tvkName, const AnsiString& actName, int& idx) {
    std::lock_guard g(csRunTables);
    idx = -1;
    int32_t id = -1;
    for (size_t i = 0; i < aActWork.size(); ++i) {
        const TActWorkRec& w = aActWork[i];
        if (!w.RecFree && w.ActName == actName && w.TvkName == tvkName) {
            idx = static_cast<int>(i);
            id = w.W_ActID;
        }
    }
    return id;
}

int32_t ActWorkIdByName(const AnsiString& tvkName, const AnsiString& actName) {
    int idx;
    return ActWorkFindByName(tvkName, actName, idx);
}

// Marks the last record with this ID as free and gives in low the ID of the first record still
// running, in table order. With running records 7 and 9, freeing 7 gives low 9; when nothing is
// left running, low falls back to ActWorkID. For an unknown ID it returns false and leaves low
// untouched. The record stays in the table, so the indexes of the others do not move.
bool ActWorkFree(int32_t actId, int32_t& low) {
    std::lock_guard g(csRunTables);
    int last = -1;
    for (size_t i = 0; i < aActWork.size(); ++i)
        if (aActWork[i].W_ActID == actId) last = static_cast<int>(i);
    if (last < 0) return false;
    aActWork[static_cast<size_t>(last)].RecFree = true;
    low = ActWorkID;
    for (const TActWorkRec& w : aActWork)
        if (!w.RecFree) {
            low = w.W_ActID;
            break;
        }
    return true;
}

// Removes the section of the ended run and stores the new low ID in a single Modify call, so both
// edits belong to one change of the file. For actId 7 and low 9 it erases "ActWorkID - 7" and sets
// ActLowID to 9. A refused write or a standard exception is only logged, and the record in memory
// stays free; without an ini file nothing is done.
void ActWorkIniErase(int32_t actId, int32_t low) {
    plat::IniFile* ini = IniFiCore.get();
    if (!ini) return;
    AnsiString err;
    try {
        const AnsiString sec = "ActWorkID - " + AnIntToStr(actId);
        const AnsiString lowText = AnIntToStr(low);
        if (!ini->Modify([&](plat::IniDocument& d) {
                d.eraseSection(sec);
                d.setValue("Glob", "ActLowID", lowText);
            }))
            err = "write failed: " + An(ini->fileName());
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!err.empty()) AddStrToLogFi("ActWorkEraseFromIniUpdLowID IniFiWri " + err);
}

void ActWorkEraseFromIniUpdLowID(int32_t actId) {
    // The table and its sections of Quillon.ini change together: the timer thread's end of an
    // expired run cannot interleave with a new run's write (which checks under the same lock
    // that its run still runs).
    std::lock_guard g(csRunTables);
    // ActWorkFree locks csRunTables again on the same thread, so that mutex has to be a recursive
    // one. The ini file is touched only when a record was really found.
    int32_t low = 0;
    if (ActWorkFree(actId, low)) ActWorkIniErase(actId, low);
}

// ---- Notes ----

namespace {

// Common path of both note sources. A note that cannot be made into a line is reported on the
// screen and goes no further. Otherwise the line is stored and the text handed to the e-mail
// notes; the result tells whether the line was stored.
bool noteToLog(char source, const AnsiString& tvkName, const AnsiString& hour, const AnsiString& text) {
    AnsiString line;
    NoteLineMake(source, tvkName, hour, text, line);
    if (line.empty()) {
        AnsiString what = AnU8(" Nelze vytvořit poznámku z :") + tvkName + " , ";
        // The hour is part of the message only for source A; the bar-code source passes an empty
        // one.
        if (source == 'A') what += hour + " , ";
        AddLiToScrDT(what + text, clScrRed, false);
        return false;
    }
    bool ok = true;
    try {
        AddToTempFile(line);
        // Reached only after AddToTempFile returned without an exception, so the green line stands
        // for a stored note.
        AddLiToScrDT(AnU8(" poznámka od=") + tvkName + ",  Text=" + text, clScrMoneyGreen, false);
    } catch (const std::exception&) {
        ok = false;
    }
    // Runs even when storing failed: the e-mail copy does not depend on the file, and the caller
    // still gets false.
    NoteToEmlAdd(tvkName, text);
    return ok;
}

}  // namespace

bool ApiNoteToLog(const AnsiString& tvkName, const AnsiString& hour, const AnsiString& text) {
    return noteToLog('A', tvkName, hour, text);
}

bool BarNoteToLog(const AnsiString& tvkName, const AnsiString& text) { return noteToLog('B', tvkName, "", text); }

// ---- Activities by name ----

void ActBegEndCodeToBar(char kind, char direction, const AnsiString& name, int ndx, int32_t count,
                        AnsiString& varAttr) {
    varAttr.clear();
    AnsiString code;
    if (kind == 'I' && direction == 'E' && name.find('|') != AnsiString::npos) {
        code = IdentAnyEndStr;
    } else {
        // The lock covers only the search and is released before the evaluation below. Should a
        // name occur more than once, the last entry decides, even if its code is empty.
        std::lock_guard g(csCfgTables);
        for (const TActCfgRec& a : aActCfg) {
            if (a.ActName != name) continue;
            code = direction == 'B' ? a.BegCode : direction == 'E' ? a.EndCode : AnsiString("?");
        }
    }
    if (!code.empty()) {
        EvalAndBarStrToLog(ndx, -1, code, count);
        return;
    }
    varAttr = kind == 'I' ? "IdentName=\"???\" " : kind == 'O' ? "OperName=\"???\" " : "XXXName=\"???\" ";
}

// ---- Text ----

QString FoldDiacritics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += c;
            continue;
        }
        // Only what the canonical decomposition separates is a mark: a letter with a stroke
        // (Ł, Đ) has none and stays. A letter with several marks gives its base letter alone;
        // the character after it keeps its own place.
        const QString d = QString(c).normalized(QString::NormalizationForm_D);
        out += d.isEmpty() ? c : d.front();
    }
    return out;
}
