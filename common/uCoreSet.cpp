#include "common/uCoreSet.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/Clock.h"

#include <exception>

std::vector<TCoreLmScrRec> CoreLmScr;
std::recursive_mutex csScrLines;
std::atomic<bool> AddLiToScrRun{false};
std::atomic<bool> ScrLiNew{false};
std::atomic<bool> ScrFlushGo{false};
std::atomic<int32_t> ScrMode{1};

std::recursive_mutex csTempFile;
std::recursive_timed_mutex csDataXml;

std::vector<AnsiString> aBarUdpStr;
std::mutex csBarUdpStr;
std::atomic<bool> BarUdpNew{false};

TTempLineWriter TempLineWriter = &AddLiToTempFi;

namespace {

AnsiString what(const std::exception& e) { return e.what(); }

AnsiString timeOfDay(TDateTime t) { return FormatDateTime("hh:nn:ss", t, vFmtISO); }

// The folder part of a path, with its trailing '/'.
QString folderOf(const QString& path) { return path.left(path.lastIndexOf('/') + 1); }

// The red screen line of a writer's result: codes 2..7 name the folder (2) or the file.
void showWriteResult(int code, const QString& path) {
    if (code < dlrNoFolder || code > dlrNoFlush) return;
    AddLiToScr(DayLogResultText(code) + An(code == dlrNoFolder ? folderOf(path) : path), clScrRed, false);
}

// The activity record of type 2/0F.
AnsiString actLine(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view barCode,
                   std::string_view barState, int32_t actId, int32_t inCount, TDateTime time) {
    return DayLogRecLine(2, 0x0F, timeOfDay(time), "0F",
                         {{"ModulName", tvkName.empty() ? AnsiString("?????") : AnsiString(tvkName)},
                          {"ActivityName", actName.empty() ? AnsiString("?") : AnsiString(actName)},
                          {"BarSig", AnIntToStr(barSig)},
                          {"BarCode", AnsiString(barCode)},
                          {"BarState", AnsiString(barState)},
                          {"ActID", AnIntToStr(actId)},
                          {"InCount", AnIntToStr(inCount)}});
}

void actToDb(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
             int32_t inCount, int32_t actId, std::string_view barState, std::string_view barCode, TDateTime time) {
    AnsiString parts;
    if (!actName.empty()) XmlElemAdd(parts, "ActName", actName);
    if (barSig != -1) XmlElemAdd(parts, "BarSig", AnIntToStr(barSig));
    if (!barState.empty()) XmlElemAdd(parts, "BarStt", barState);
    if (actId != -1) XmlElemAdd(parts, "ID", AnIntToStr(actId));
    if (inCount != -1) XmlElemAdd(parts, "Count", AnIntToStr(inCount));
    if (!actLen.empty()) XmlElemAdd(parts, "ActLe", actLen);
    const AnsiString xml = parts.empty() ? AnsiString() : "<root>" + parts + "</root>";
    DbLogRowAdd(DbLogDTStr(time), 2, "0F", AnsiString(tvkName), "B", AnsiString(barCode), xml);
}

void attr(AnsiString& line, const char* name, std::string_view value) {
    line += name;
    line += "=\"";
    line += XmlEscAn(value);
    line += "\" ";
}

size_t digitsOf(size_t n) {
    size_t d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

}  // namespace

// ---- Screen log ----

void AddLiToScr(std::string_view text, int32_t color, bool tab) {
    if (ScrMode.load() != 2 && !ScrFlushGo.load()) return;
    AddLiToScrForced(text, color, tab);
}

void AddLiToScrForced(std::string_view text, int32_t color, bool tab) {
    AnsiString err;
    AddLiToScrRun = true;
    try {
        std::lock_guard g(csScrLines);
        TCoreLmScrRec r;
        r.S.assign(text);
        for (char& c : r.S)
            if (static_cast<unsigned char>(c) < 32 && c != '\t') c = ' ';
        r.Color = color;
        r.Tab = tab;
        CoreLmScr.push_back(std::move(r));
    } catch (const std::exception& e) {
        err = what(e);
    }
    AddLiToScrRun = false;
    ScrLiNew = true;
    if (!err.empty()) AddStrToLogFi("AddLiToScr " + err + " " + AnsiString(text));
}

void AddLiToScrDT(std::string_view text, int32_t color, bool tab) {
    try {
        AddLiToScr(DateTimeToIsoFixedAn(Now()) + "\t" + AnsiString(text), color, tab);
    } catch (const std::exception& e) {
        AddStrToLogFi("AddLiToScrDT " + what(e) + " " + AnsiString(text));
    }
}

void CoreLmScr_Free() {
    if (AddLiToScrRun.load()) return;
    try {
        std::lock_guard g(csScrLines);
        CoreLmScr.clear();
    } catch (const std::exception& e) {
        AddStrToLogFi("CoreLmScr_Free " + what(e));
    }
}

std::vector<TCoreLmScrRec> CoreLmScr_Take() {
    std::vector<TCoreLmScrRec> lines;
    ScrLiNew = false;
    try {
        std::lock_guard g(csScrLines);
        lines.swap(CoreLmScr);
    } catch (const std::exception& e) {
        AddStrToLogFi("CoreLmScr_Take " + what(e));
    }
    return lines;
}

// ---- Day-file output ----

int AddToTempFile(std::string_view line) {
    int code;
    try {
        std::lock_guard g(csTempFile);
        code = TempLineWriter(line);
    } catch (const std::exception& e) {
        // A failed write must not pass for a written record.
        AddStrToLogFi("AddToTempFile " + what(e) + AnsiString(line));
        code = dlrNoWrite;
    }
    try {
        showWriteResult(code, TempDayLogPath());
    } catch (const std::exception& e) {
        AddStrToLogFi("AddToTempFile " + what(e) + AnsiString(line));
    }
    return code;
}

int AddToDataFile(std::string_view line, TDateTime date) {
    int code;
    try {
        code = AddLiToDataFi(line, date);
    } catch (const std::exception& e) {
        AddStrToLogFi("AddToDataFile " + what(e) + AnsiString(line));
        code = dlrNoWrite;
    }
    try {
        showWriteResult(code, LogDataDir + DayLogName(date));
    } catch (const std::exception& e) {
        AddStrToLogFi("AddToDataFile " + what(e) + AnsiString(line));
    }
    return code;
}

AnsiString DayLogRecLine(int lrtp, int hdrLrts, std::string_view time, std::string_view lrts,
                         std::initializer_list<TRecFieldVal> values) {
    for (const TDayLogRecType& t : DayLogRecTypes()) {
        if (t.lrtp != lrtp || t.lrts != hdrLrts) continue;
        AnsiString line;
        CsvFieldAdd(line, time);
        CsvFieldAdd(line, AnIntToStr(lrtp));
        CsvFieldAdd(line, lrts);
        for (const AnsiString& field : t.fields) {
            std::string_view value;
            for (const TRecFieldVal& v : values)
                if (v.name == field) value = v.value;
            CsvFieldAdd(line, value);
        }
        return line;
    }
    return {};
}


void XmlElemAdd(AnsiString& xml, std::string_view name, std::string_view value) {
    xml += "<";
    xml += name;
    xml += ">";
    xml += XmlEscAn(value);
    xml += "</";
    xml += name;
    xml += ">";
}

// ---- Rows of table `log` ----

AnsiString DbLogDTStr(TDateTime time) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", time, vFmtISO); }

void DbLogRowAdd(const AnsiString& DTstr, int32_t Tp1, const AnsiString& Tp2, const AnsiString& nm,
                 const AnsiString& inp, const AnsiString& val, const AnsiString& xml) {
    TdmDbAdoGlob* db = dmDbAdoGlob;
    if (!db) return;
    const QString err = db->AddToDbThrLog(DTstr, Tp1, Tp2, nm, inp, val, xml);
    if (!err.isEmpty()) AddLiToScrDT(" " + An(err), clScrRed, false);
}

// ---- Activity record ----

void ActToTempFile(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view barCode,
                   std::string_view barState, int32_t actId, int32_t inCount, TDateTime time) {
    AddToTempFile(actLine(tvkName, actName, barSig, barCode, barState, actId, inCount, time));
}

void ActToDayFile(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view barCode,
                  std::string_view barState, int32_t actId, int32_t inCount, TDateTime time) {
    const AnsiString line = actLine(tvkName, actName, barSig, barCode, barState, actId, inCount, time);
    if (DateOf(time) == DateOf(Now()))
        AddToTempFile(line);
    else
        AddToDataFile(line, time);
}

void ActToDbLog(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                int32_t inCount, int32_t actId, std::string_view barState, std::string_view barCode) {
    actToDb(tvkName, actName, barSig, actLen, inCount, actId, barState, barCode, Now());
}

void ActToDbLogDT(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                  int32_t inCount, int32_t actId, std::string_view barState, std::string_view barCode,
                  TDateTime time) {
    actToDb(tvkName, actName, barSig, actLen, inCount, actId, barState, barCode, time);
}

// ---- UDP barcode broadcast ----

AnsiString BarUdpLineMake(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                          int32_t actId, std::string_view barState, std::string_view barCode) {
    AnsiString pieces;
    if (!barCode.empty()) attr(pieces, "BarCode", barCode);
    if (!tvkName.empty()) attr(pieces, "TvkName", tvkName);
    if (!actName.empty()) attr(pieces, "ActName", actName);
    if (barSig != -1) attr(pieces, "BarSig", AnIntToStr(barSig));
    if (!barState.empty()) attr(pieces, "BarStt", barState);
    if (actId != -1) attr(pieces, "ID", AnIntToStr(actId));
    if (!actLen.empty()) attr(pieces, "ActLe", actLen);
    pieces += "/>";
    static constexpr std::string_view head = "<xml Len=";
    // '<' to '>' without the length's digits: the head, two quotes, a blank and the pieces.
    const size_t bare = head.size() + 3 + pieces.size();
    size_t d = 1;
    while (digitsOf(bare + d) != d) ++d;
    AnsiString line(head);
    line += "\"" + std::to_string(bare + d) + "\" ";
    line += pieces;
    line += "\r\n";
    return line;
}

void BarCodeToAddUdpStr(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                        int32_t actId, std::string_view barState, std::string_view barCode) {
    if (!UdpSw) return;
    try {
        AnsiString line = BarUdpLineMake(tvkName, actName, barSig, actLen, actId, barState, barCode);
        {
            std::lock_guard g(csBarUdpStr);
            aBarUdpStr.push_back(std::move(line));
        }
        BarUdpNew = true;
    } catch (const std::exception& e) {
        AddStrToLogFi("BarCodeToAddUdpStr " + what(e));
    }
}
