/*
 * Turns one attribute line sent by a peer into log records, code evaluations and, for the kinds
 * that expect one, a one-line answer. ExtTvkApiToLogFile builds a TPeerLine for the line; run()
 * splits it into attributes, finds the target workplace by ModulName and branches on LRTP, and the
 * branch methods then look at LRTS. Begin and end codes go through the evaluation, while input
 * states and counts are written directly as records. The configuration and run tables are read in
 * short locked blocks that are left before an evaluation starts. An exception ends the line with
 * an empty answer.
 */
#include "collector/engine/uCoreExtApi.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreApp.h"
#include "collector/engine/uCoreEval.h"
#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreUtil.h"
#include "collector/engine/uCoreWorkInPlace.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "common/uXmlUtils.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

constexpr int32_t clPaleGreen = 0xC0DCC0;

// A record's attributes, with the defaults of the absent ones.
struct TPeerRec {
    // Holds no empty values: XApiPeerAttributes drops them, so an attribute sent as "" reads as
    // absent.
    std::map<std::string, AnsiString> a;
    AnsiString text(const char* name) const {
        const auto it = a.find(name);
        return it == a.end() ? AnsiString() : it->second;
    }
    // Absent and non-numeric values both give `def`. With the default -1, a missing InCount
    // therefore means "no count", and a missing InNum fails in inNum.
    int32_t num(const char* name, int32_t def = -1) const {
        const auto it = a.find(name);
        int v = 0;
        return it != a.end() && AnTryStrToInt(it->second, v) ? v : def;
    }
};

// An input number that a record or screen line uses; out of range ends the line as an error.
uint16_t inNum(int32_t n) {
    if (n < 0 || n > 65535) throw std::out_of_range("InNum " + std::to_string(n));
    return static_cast<uint16_t>(n);
}

// "yyyy-mm-dd hh:nn:ss" with these separators only; false for anything else.
bool parseRecordTime(const AnsiString& text, TDateTime& out) {
    int y, mo, d, h, mi, s;
    char tail;
    // The trailing %c is a probe: a complete time gives 6 conversions, and one more character
    // after the seconds makes it 7, which is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
    TDateTime date, time;
    if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return false;
    out = date + time;
    // `out` may already be written when this is false, so callers must go by the result and not by
    // the value.
    return out >= 0.0;
}

// What a peer sent and the answer echoes is escaped: the answer stays one well-formed element.
AnsiString esc(const AnsiString& v) { return XmlEscAn(v, xeAttr | xeCtrlBlank); }

// Leaves the element open: the caller appends its own attributes and then one of the result
// endings below, which close it.
AnsiString head(TDateTime time, const AnsiString& lrts, const AnsiString& modulName) {
    return "<data DateTime=\"" + DateTimeToIsoFixedAn(time) + "\" LRTP=\"2\" LRTS=\"" + esc(lrts) +
           "\" ModulName=\"" + esc(modulName) + "\" ";
}

// The endings carry the closing "/>" and the "\r" that ends the answer. The two error spellings
// are distinct on the wire: "Err" answers a count record without a usable count, "ERR" a code or
// activity name that leads to nothing.
constexpr const char* kOk = "Result=\"OK\" />\r";
constexpr const char* kErr = "Result=\"Err\" />\r";
constexpr const char* kERR = "Result=\"ERR\" />\r";

void inputRecord(int ndx, uint16_t subtype, uint16_t in, int32_t value) {
    InputToLogFile(ndx, false, subtype, in, value);
    InputToDbLog(ndx, subtype, in, value);
}

void scrModul(int ndx, char kind, int32_t counter, uint8_t state, uint16_t in) {
    // Without core windows the line is simply not shown; the records are written separately by
    // inputRecord.
    if (ICoreWindows* w = CoreWindows) w->ScrModulLine(ndx, false, kind, clScrNavy, "", counter, state, state, in);
}

// X of a work begin or end: 1 while some activity runs on the workplace.
int32_t runsOn(const AnsiString& tvk) {
    std::lock_guard g(csRunTables);
    for (const TActWorkRec& w : aActWork)
        if (!w.RecFree && w.TvkName == tvk) return 1;
    return 0;
}

// Handles one line and is then thrown away. It keeps references to the caller's strings, so it
// must not outlive the call, and run() has to set the target and times before a kind method is
// entered.
class TPeerLine {
public:
    TPeerLine(const AnsiString& src, const AnsiString& line, AnsiString& answer)
        : src_(src), line_(line), answer_(answer) {}

    void run();

private:
    void kind1();
    void kind2();
    void kind3();
    void kind9();
    // "31" with a work begin or end, or "0F"/"1F" with InStatN: steps 1 to 3; the attributes
    // for the answer; X.
    int32_t work(bool byBarcode, AnsiString& attrs);
    void barcodeMeaning(bool record);
    void activityByName(bool begin);
    void stateQueryLine();

    const AnsiString& src_;
    const AnsiString& line_;
    AnsiString& answer_;
    TPeerRec p_;
    // Index into aTvkCore. The kind methods use it unchecked, which holds because run() returns
    // while it is still -1.
    int ndx_ = -1;
    AnsiString name_;  // the target's ModulName
    AnsiString lrts_;
    TDateTime now_ = 0.0;
    // The time sent with the record when TimeMode is 1 and DateTime parses; otherwise the same as
    // now_.
    TDateTime recTime_ = 0.0;
};

void TPeerLine::run() {
    p_.a = XApiPeerAttributes(line_);
    name_ = p_.text("ModulName");
    lrts_ = p_.text("LRTS");
    now_ = Now();
    recTime_ = now_;
    // The search does not stop at a hit, so with equal names the last workplace would be taken.
    for (size_t i = 0; i < aTvkCore.size(); ++i)
        if (aTvkCore[i].ModulName == name_) ndx_ = static_cast<int>(i);
    if (p_.num("TimeMode", 0) == 1) {
        TDateTime t;
        if (parseRecordTime(p_.text("DateTime"), t)) recTime_ = t;
    }
    // An unknown workplace ends here: the line is shown in red, gets no answer and does not touch
    // any minute-read values.
    if (ndx_ < 0) {
        AddLiToScr(line_, clScrRed, false);
        return;
    }
    TModulRec& r = aTvkCore[static_cast<size_t>(ndx_)];
    // Remembers which source feeds this workplace, and writes only on a change, so repeated lines
    // from one source leave the text alone.
    if (r.ConMode == 2 && r.getText(&TModulRec::ApiLoad) != src_) r.setText(&TModulRec::ApiLoad, src_);

    switch (p_.num("LRTP")) {
        case 1: kind1(); break;
        case 2: kind2(); break;
        case 3: kind3(); break;
        case 7:
            if (!p_.text("Note").empty()) ApiNoteToLog(name_, "", p_.text("Note"));
            break;
        case 9: kind9(); break;
        default:
            AddLiToScr("??? LRTP=" + AnIntToStr(p_.num("LRTP")) + AnU8("Výjimka při ") + line_, clScrRed, false);
            break;
    }

    // A record counts as the workplace's minute read.
    r.ReWriAnyEnd = true;
    // The begin is always moved to one minute from now, but the duration is stored only when the
    // old begin has passed. With a begin of 10:00:00.000 and a record at 10:00:01.250, 1250 is
    // stored and the next begin is 10:01:01.250; another record at 10:00:30 keeps 1250 and moves
    // the begin to 10:01:30.
    const TDateTime begin = r.ReWriBeginDT.load();
    if (begin < now_) r.ReWriBeEndTi = static_cast<int32_t>(MilliSecondsBetweenSigned(now_, begin));
    r.ReWriBeginDT = IncMilliSecond(now_, 60000);
}

// Both accepted LRTS values are logged under the same message number 6, and no answer is set.
void TPeerLine::kind1() {
    if (lrts_ != "05" && lrts_ != "06") return;
    const AnsiString text = p_.text("Text");
    AddLiToScrDT(text + " " + LngAn("ErrorHWTarvex", " Error HW Tarvexu \"") + name_ + "\"", clScrRed, false);
    ModulMsgToLogFile(ndx_, 6, text);
    ModulMsgToDbLog(ndx_, 6, text);
}

void TPeerLine::stateQueryLine() {
    AddLiToScrDT(AnU8("Přišel dotaz na stav pracoviště ") + name_, clPaleGreen, false);
}

// Carries out a work begin "+" or end "-", worker before ident, and collects the answer attributes
// of each code in that order. "0" and "1" start and end nothing and only state X. OperName,
// IdentName and Note are each optional; an empty one is skipped in the evaluation.
int32_t TPeerLine::work(bool byBarcode, AnsiString& attrs) {
    const AnsiString st = p_.text("InStatN");
    const AnsiString oper = p_.text("OperName"), ident = p_.text("IdentName"), note = p_.text("Note");
    // With a barcode record the count travels with the codes. With an input record the codes get
    // -1, and on "-" a positive InCount is written as a 0x60 record of input 1 before the end
    // codes.
    const int32_t count = byBarcode ? p_.num("InCount") : -1;
    AnsiString attr;
    if (st == "+") {
        if (!oper.empty()) {
            ActBegEndCodeToBar('O', 'B', oper, ndx_, count, attr);
            attrs += attr;
        }
        if (!ident.empty()) {
            ActBegEndCodeToBar('I', 'B', ident, ndx_, count, attr);
            attrs += attr;
        }
        if (!note.empty()) EvalAndBarStrToLog(ndx_, -1, note, count);
        WorkInPlaceBegin(name_, oper, ident, count, note);
    } else if (st == "-") {
        const int32_t inCount = p_.num("InCount");
        if (!byBarcode && inCount > 0) {
            scrModul(ndx_, 'A', inCount, 0, 1);
            inputRecord(ndx_, 0x60, 1, inCount);
        }
        if (!oper.empty()) {
            ActBegEndCodeToBar('O', 'E', oper, ndx_, count, attr);
            attrs += attr;
        }
        if (!ident.empty()) {
            ActBegEndCodeToBar('I', 'E', ident, ndx_, count, attr);
            attrs += attr;
        }
        EndWorkAndResultToReport(name_, oper, ident, inCount, byBarcode);
    }
    if (st == "0") return 0;
    if (st == "1") return 1;
    // After "+" or "-", X comes from the run table and not from the sign: if two activities run
    // and "-" ends one of them, the other is still found and X stays 1.
    return runsOn(name_);
}

void TPeerLine::kind2() {
    const AnsiString st = p_.text("InStatN");
    // An empty InStatN was dropped while parsing, so it counts as not sent and a "0F" or "1F" line
    // is then read as a plain barcode.
    const bool hasSt = p_.a.count("InStatN") > 0;
    const bool workSt = st == "0" || st == "1" || st == "+" || st == "-";
    TModulRec& r = aTvkCore[static_cast<size_t>(ndx_)];
    if (lrts_ == "31") {
        if (st == "?") {
            stateQueryLine();
            answer_ = head(now_, lrts_, name_) + "InNum=\"2\" InStatN=\"" + AnIntToStr(r.SttRunExt.load()) + "\" " + kOk;
            return;
        }
        // Any other InStatN, or none, leaves the answer empty and writes nothing.
        if (!workSt) return;
        AnsiString attrs;
        const int32_t x = work(false, attrs);
        if (r.ApiMode == 2) {
            // This is the value a later "?" query reads back, so it is updated before the answer;
            // the copy in the INI file is written only when that file is open.
            r.SttRunExt = x;
            if (IniFiGl)
                IniFiGl->WriteInteger(KordelIni::EntitySection(KordelIni::Prefix::ModulCfg, name_),
                                      KordelIni::Modul::SttRunExt, x);
        }
        // A missing or out-of-range InNum throws here, after the work codes were evaluated, so
        // those stay done while the peer gets no answer.
        const uint16_t in = inNum(p_.num("InNum"));
        scrModul(ndx_, 'A', -1, x > 0 ? 1 : 0, in);
        inputRecord(ndx_, 0x31, in, x > 0 ? 1 : 0);
        AddMinSttToWorkInPlaceRec(name_, x);
        answer_ = head(now_, lrts_, name_) + attrs + "InNum=\"2\" InStatN=\"" + AnIntToStr(x) + "\" " + kOk;
    } else if (lrts_ == "60") {
        const int32_t count = p_.num("InCount");
        // A negative or absent count writes no record and is answered with "Err"; zero is a valid
        // count and is recorded.
        if (count >= 0) {
            const uint16_t in = inNum(p_.num("InNum"));
            scrModul(ndx_, 'A', count, 0, in);
            // Only the day file and database records can take the sender's time; the screen line
            // and the minute count are fed the same way in both cases.
            if (p_.num("TimeMode", 0) == 1) {
                InputToLogFileAt(ndx_, 0x60, in, recTime_, count);
                InputToDbLogAt(ndx_, 0x60, in, recTime_, count);
            } else {
                inputRecord(ndx_, 0x60, in, count);
            }
            AddMinCntToWorkInPlaceRec(name_, count);
        }
        // The answer names input 1 whatever InNum the record had; only the count is echoed.
        answer_ = head(recTime_, lrts_, name_) + "InNum=\"1\" InCount=\"" + AnIntToStr(count) + "\" " +
                  (count < 0 ? kErr : kOk);
    } else if (lrts_ == "0F" || lrts_ == "1F") {
        if (!hasSt) {
            // "0F" records the code and then explains it; "1F" only asks what it means and changes
            // nothing.
            barcodeMeaning(lrts_ == "0F");
        } else if (st == "?") {
            stateQueryLine();
            answer_ = head(now_, lrts_, name_) + "InNum=\"B\" InStatN=\"-1\" " + kOk;
        } else if (workSt) {
            AnsiString attrs;
            const int32_t x = work(true, attrs);
            answer_ = head(now_, lrts_, name_) + attrs + "InNum=\"B\" InStatN=\"" + AnIntToStr(x) + "\" " + kOk;
        }
    } else if (lrts_ == "20" || lrts_ == "21") {
        activityByName(lrts_ == "21");
    } else {
        AddLiToScr(line_, clScrRed, false);
    }
}

// Answers what a code means for the workplace. The tests run in the numbered order and the first
// that fits answers, so a code that is both an activity code and a workplace code is reported as
// the activity. With `record` set, the code is evaluated first and the run table is read
// afterwards.
void TPeerLine::barcodeMeaning(bool record) {
    const AnsiString code = p_.text("BarCode");
    const int32_t count = p_.num("InCount");
    if (record) {
        if (p_.num("TimeMode", 0) == 1) {
            BarStrToLogPost(ndx_, code, count, recTime_);
        } else {
            EvalAndBarStrToLog(ndx_, -1, code, count);
            AddNoteToWorkInPlaceRec(name_, "", "", code);
        }
    }
    // 1. The end of every running activity of one type.
    const char* kind = nullptr;
    // Matches ActTypSrv in the run table: 1 goes with OperEnd, 2 with IdentEnd and 3 with IdleEnd.
    int32_t type = 0;
    if (code == OperAnyEndStr) kind = "OperEnd", type = 1;
    if (code == IdentAnyEndStr) kind = "IdentEnd", type = 2;
    if (code == IdleAnyEndStr) kind = "IdleEnd", type = 3;
    if (kind) {
        AnsiString names;
        {
            std::lock_guard g(csRunTables);
            for (const TActWorkRec& w : aActWork)
                if (!w.RecFree && w.TvkName == name_ && w.ActTypSrv == type) names += (names.empty() ? "" : "|") + w.ActName;
        }
        // If no run of that type is found, the code goes on to the later tests instead of being
        // answered with an empty list.
        if (!names.empty()) {
            answer_ = head(recTime_, lrts_, name_) + "ActivityName=\"" + esc(names) + "\" BarState=\"" + kind + "\" " + kOk;
            return;
        }
    }
    // 2., 3. The begin or end code of an activity.
    AnsiString beginOf, endOf;
    {
        std::lock_guard g(csCfgTables);
        for (const TActCfgRec& a : aActCfg) {
            if (a.BegCode == code) beginOf = a.ActName;
            if (a.EndCode == code) endOf = a.ActName;
        }
    }
    if (!beginOf.empty() || !endOf.empty()) {
        // A code set up both as a begin and as an end is reported as "Begin". Within each role the
        // last matching activity in the table gives the name.
        const bool begin = !beginOf.empty();
        answer_ = head(recTime_, lrts_, name_) + "ActivityName=\"" + esc(begin ? beginOf : endOf) + "\" BarState=\"" +
                  (begin ? "Begin" : "End") + "\" " + kOk;
        return;
    }
    // 4. The code of a workplace.
    AnsiString tvk;
    // A separate flag, so that the hit does not depend on the workplace name being non-empty.
    bool found = false;
    for (const TModulRec& m : aTvkCore)
        if (m.TvkCode == code) tvk = m.ModulName, found = true;
    if (found) {
        // The head carries the name of the workplace the code belongs to, not the one that sent
        // it, so the peer learns where to switch.
        answer_ = head(recTime_, lrts_, tvk) + "BarState=\"TvkSw\" " + kOk;
        return;
    }
    // 5. A note.
    for (const AnsiString& pre : BarAsNotePreArr) {
        // compare() cuts the range at the end of the code, so a code shorter than the prefix just
        // fails to match and needs no length test.
        if (code.compare(0, pre.size(), pre) == 0) {
            answer_ = head(recTime_, lrts_, name_) + "BarState=\"Note\" " + kOk;
            return;
        }
    }
    answer_ = head(now_, lrts_, name_) + kERR;
}

void TPeerLine::activityByName(bool begin) {
    const AnsiString act = p_.text("ActivityName");
    AnsiString code;
    {
        // The code is copied out and the lock released before the evaluation. That one takes
        // csCodeEval first and csCfgTables after it; calling it with csCfgTables held would
        // reverse the order and could deadlock with another thread.
        std::lock_guard g(csCfgTables);
        for (const TActCfgRec& a : aActCfg)
            if (a.ActName == act) code = begin ? a.BegCode : a.EndCode;
    }
    // An unknown activity and one without a code for this direction end alike: a red line on the
    // screen and "ERR" to the peer.
    if (!code.empty()) {
        EvalAndBarStrToLog(ndx_, -1, code, -1);
        answer_ = head(now_, lrts_, name_) + kOk;
        return;
    }
    AddLiToScr(AnU8("Aktivita ") + act + AnU8(begin ? " nemá čárový kód pro začátek" : " nemá čárový kód pro konec"),
               clScrRed, false);
    answer_ = head(now_, lrts_, name_) + kERR;
}

// Writes input states and counts like kind2, but shown with the letter 'W', without work handling,
// and with no answer to the peer.
void TPeerLine::kind3() {
    if (lrts_ == "31") {
        const uint16_t in = inNum(p_.num("InNum"));
        // A missing InStatN reads as -1 and is therefore recorded as off.
        const uint8_t on = p_.num("InStatN") > 0 ? 1 : 0;
        scrModul(ndx_, 'W', -1, on, in);
        inputRecord(ndx_, 0x31, in, on);
    } else if (lrts_ == "60") {
        const uint16_t in = inNum(p_.num("InNum"));
        const int32_t count = p_.num("InCount");
        // With no answer to carry an error, a missing count ends the line as an exception, before
        // anything is shown or recorded.
        if (count < 0) throw std::out_of_range("InCount " + std::to_string(count));
        scrModul(ndx_, 'W', count, 0, in);
        inputRecord(ndx_, 0x60, in, count);
    } else {
        AddLiToScr(line_, clScrRed, false);
    }
}

void TPeerLine::kind9() {
    std::vector<AnsiString> items;
    AnsiString word;
    const TModulRec& r = aTvkCore[static_cast<size_t>(ndx_)];
    // Compared as text, so only the exact one-digit forms count; "01" gives 0 and is answered with
    // an empty list.
    const int lrts = lrts_ == "1" ? 1 : lrts_ == "2" ? 2 : lrts_ == "3" ? 3 : lrts_ == "4" ? 4 : lrts_ == "5" ? 5 : 0;
    switch (lrts) {
        case 1:
            word = AnU8("pracovišť");
            // What is listed depends on the asking workplace: in mode 0 it gets only itself, in
            // mode 1 the workplaces of mode 2, and otherwise the single item "error".
            if (r.ConMode == 2 && r.ApiMode == 0) {
                for (const TModulRec& m : aTvkCore)
                    if (m.ConMode == 2 && m.ApiMode == 0 && m.ModulName == name_) items.push_back(m.ModulName);
            } else if (r.ConMode == 2 && r.ApiMode == 1) {
                for (const TModulRec& m : aTvkCore)
                    if (m.ConMode == 2 && m.ApiMode == 2) items.push_back(m.ModulName);
            } else {
                items.push_back("error");
            }
            break;
        case 2:
        case 3: {
            word = AnU8(lrts == 2 ? "aktivit typu pracovník" : "aktivit typu Ident");
            std::lock_guard g(csCfgTables);
            // List 2 asks for type 1 and list 3 for type 2, the same type numbers as in the end
            // codes of barcodeMeaning.
            for (const TActCfgRec& a : aActCfg)
                if (a.ActTypSrv == lrts - 1) items.push_back(a.ActName);
            break;
        }
        case 4: {
            word = AnU8("aktivit na pracovišti ") + name_;
            std::lock_guard g(csRunTables);
            for (const TActWorkRec& w : aActWork)
                if (!w.RecFree && w.TvkName == name_) items.push_back(w.ActName);
            break;
        }
        case 5: {
            const AnsiString act = p_.text("ActivityName");
            word = AnU8("pracoviš s aktivitou ") + act;
            std::lock_guard g(csRunTables);
            // One item per run, without removing repeats: a workplace with two runs of this
            // activity appears twice.
            for (const TActWorkRec& w : aActWork)
                if (!w.RecFree && w.ActName == act) items.push_back(w.TvkName);
            break;
        }
        default:
            break;
    }
    AnsiString list;
    // Items are escaped one by one and joined with "|", so A and B give "A|B" and no items give
    // WpList="".
    for (size_t i = 0; i < items.size(); ++i) list += (i ? "|" : "") + esc(items[i]);
    answer_ = "<data DateTime=\"" + DateTimeToIsoFixedAn(now_) + "\" LRTP=\"9\" LRTS=\"" + esc(lrts_) + "\" ModulName=\"" +
              esc(name_) + "\" WpList=\"" + list + "\" />\r";
    AddLiToScrDT(AnU8("Přišel požadavek na seznam ") + word + AnU8(". Připraveno ") +
                     AnIntToStr(static_cast<int64_t>(items.size())) + AnU8(" položek"),
                 clPaleGreen, false);
}

}  // namespace

// Cuts attributes off the front of the line one at a time. From <data LRTP="2" LRTS="31" /> the
// first pass takes the text between the first space and =" as LRTP, with value 2, and erases up to
// the closing quote; the next takes LRTS, and the remaining " />" has no =" and ends the loop. A
// repeated name keeps its last non-empty value.
std::map<std::string, AnsiString> XApiPeerAttributes(const AnsiString& line) {
    std::map<std::string, AnsiString> out;
    AnsiString s = line;
    for (;;) {
        const size_t a = s.find(' ');
        const size_t b = s.find("=\"");
        // Stops at the first piece that does not have this shape; the attributes found before it
        // are still returned.
        if (a == AnsiString::npos || b == AnsiString::npos || a >= b) break;
        const size_t c = s.find('"', b + 2);
        if (c == AnsiString::npos) break;
        const AnsiString name = s.substr(a + 1, b - a - 1);
        const AnsiString value = s.substr(b + 2, c - b - 2);
        if (!name.empty() && !value.empty()) out[name] = value;
        s.erase(0, c + 1);
    }
    return out;
}

void ExtTvkApiToLogFile(const AnsiString& SrcName, const AnsiString& Line, AnsiString& Answer) {
    Answer.clear();
    try {
        // Answer is filled in place through the reference, which is why the handler below has to
        // clear it again.
        TPeerLine(SrcName, Line, Answer).run();
    } catch (...) {
        // What the line did so far stays done; it gets no answer.
        Answer.clear();
        AddLiToScrDT("Chyba v ExtTvkApiToLogFile", clScrRed, false);
    }
}
