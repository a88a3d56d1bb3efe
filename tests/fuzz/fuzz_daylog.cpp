// The reporting program's parser of day-log lines: any bytes must parse without harm, the line
// prepared list must agree with the plain one, and values the collector writes must come back
// as written (a value may hold ';', never a quote or a line end).
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "reporting/data/uDayLogParse.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

const TRecTypeLi& headerTypes() {
    static const TRecTypeLi list = [] {
        TRecTypeLi l;
        ForEachDayLogLine(DayLogHeaderText(), [&](std::string_view line) { RecTypeLiAddStr(l, line); });
        return l;
    }();
    return list;
}

// What a value becomes in a line and back.
AnsiString written(std::string_view v) { return v.empty() ? AnsiString("-!-") : DayLogSafeValue(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    static TRecTypeIndex index(headerTypes());

    // Any bytes as a line of each day offset; the prepared list parses as the plain one does.
    for (int offset : {-1, 0, 1}) {
        TCsvRecLi a, b;
        CsvLineToRecLi(headerTypes(), in, offset, a);
        CsvLineToRecLi(index, in, offset, b);
        check(a.L_LrtNdx == b.L_LrtNdx && a.L_RTS == b.L_RTS && a.L_Hour == b.L_Hour && a.L_Min == b.L_Min &&
              a.L_TvkName == b.L_TvkName && a.L_Text == b.L_Text && a.L_InCnt == b.L_InCnt);
        check(a.L_LrtNdx >= -1 && a.L_LrtNdx < static_cast<int>(headerTypes().size()));
    }

    // The input split at its first two zero bytes into a workplace, a bar code and a note text.
    const size_t z1 = in.find('\0');
    const std::string_view tvk = in.substr(0, z1);
    const std::string_view rest = z1 == std::string_view::npos ? std::string_view() : in.substr(z1 + 1);
    const size_t z2 = rest.find('\0');
    const std::string_view code = rest.substr(0, z2);
    const std::string_view text = z2 == std::string_view::npos ? std::string_view() : rest.substr(z2 + 1);

    TCsvRecLi r;
    const AnsiString bar = DayLogRecLine(2, 0x0F, "07:15:02", "0F",
                                         {{"ModulName", AnsiString(tvk)}, {"ActivityName", "A"}, {"BarSig", "1"},
                                          {"BarCode", AnsiString(code)}, {"BarState", "Begin"}, {"ActID", "17"},
                                          {"InCount", "-1"}});
    CsvLineToRecLi(index, bar + "\r\n", 0, r);
    check(r.L_TvkName == written(tvk) && r.L_BarCode == written(code) && r.L_ActID == 17 && r.L_Hour == 7);

    const AnsiString note =
        DayLogRecLine(7, LRTS_ANY, "23:59:59", "1", {{"ModulName", "Lis 1"}, {"InsDaTi", "x"}, {"Text", AnsiString(text)}});
    CsvLineToRecLi(index, note, -1, r);
    check(r.L_Text == written(text) && r.L_TvkName == "Lis 1" && r.L_Hour == -1 && r.L_Sec == 59);
    return 0;
}
