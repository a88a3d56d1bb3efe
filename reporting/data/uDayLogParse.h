#pragma once
// Day-log records into one shape: a line of a day file, or a row of table `log`, becomes a
// TCsvRecLi with named fields, so that the day arrays and the on-line rules work on one record.
//
// A record line holds quoted values, each followed by ';': the time "hh:nn:ss", the type, the
// subtype, then the fields that the header line of that type names. The writer puts an empty
// value as "-!-", which the parser keeps as it stands.
#include "common/uLogFiles.h"
#include "reporting/data/uSumArrMon.h"

#include <string_view>
#include <utility>
#include <vector>

class QSqlQuery;

// The fields the parser knows, by the name a header line gives them.
enum class TCsvField : uint8_t {
    None,
    ModulName, GroupName, IPAdr, EthPort, InNum, InCount, InStatO, InStatN,
    ColorSw, MinOrCycl, WrShiftNo1, WrShiftNo2, WrShiftNo3, ShiftRedPerc, ShiftCrosPerc,
    Shift100Perc1, Shift100Perc2, Shift100Perc3,
    ActivityName, BarCode, BarState, BarSig, ActID,
    ActEvalSw, ActRedPerc, Act100perc, ActMaxLen, ActInsSw, ActInsLen, ActInsPerc,
    Text, InsDaTi,
};
// Exact comparison; any other name is None.
TCsvField CsvFieldByName(std::string_view name);

// A record-type list prepared for the lines of one file: the field of every column of every
// entry, and the entry of every pair of type codes met so far. Rebuild it whenever the list
// changes (a header line added, the list emptied).
class TRecTypeIndex {
public:
    TRecTypeIndex() = default;
    explicit TRecTypeIndex(const TRecTypeLi& list) { rebuild(list); }
    void rebuild(const TRecTypeLi& list);
    // The entry of the codes, -1 when none; a one-character subtype is made two characters
    // (leading "0") when the list holds an entry of the type.
    int find(const AnsiString& rtp, AnsiString& rts);
    // The fields of an entry's elements (None for the first three).
    const std::vector<TCsvField>& fields(int entry) const { return entries_[static_cast<size_t>(entry)].fields; }

private:
    struct Entry {
        bool usable = false;  // three elements or more
        AnsiString lrtp, lrts;
        std::vector<TCsvField> fields;
    };
    // A pair of codes met before: the codes as read (packed into one number when short, as
    // they are in every file the collector writes), the subtype as it was made, the entry.
    struct Hit {
        uint64_t key;
        AnsiString rtsOut;
        int entry;
    };
    int match(const AnsiString& rtp, AnsiString& rts) const;
    std::vector<Entry> entries_;
    std::vector<Hit> hits_;
};

// The record's code (type or subtype text) is the given one: a comparison the compiler can
// unroll, for the rules that test every record.
inline bool DayLogCodeIs(const AnsiString& code, const char* want) {
    size_t i = 0;
    for (; want[i]; ++i)
        if (i >= code.size() || code[i] != want[i]) return false;
    return i == code.size();
}

// Parses one day-log line. dayOffset: -1 (or below) for a file of the day before the selected
// day, whose hours become -24..-1; +1 (or above) for the day after (24..47); 0 the selected day.
// Malformed values take the field's "no value" (hour -100, minute and second -1, numbers
// their defaults); a line without a pair of quotes gives the defaults only, a type that the list
// does not hold its time and codes only.
void CsvLineToRecLi(const TRecTypeLi& recTypes, std::string_view line, int dayOffset, TCsvRecLi& rec);
void CsvLineToRecLi(TRecTypeIndex& recTypes, std::string_view line, int dayOffset, TCsvRecLi& rec);

// The highest `id` of table `log` seen so far (-1 none), and until when the fetched data count
// as current.
extern int32_t LastLogId;
extern TDateTime OnlineDataUntil;

// The current row of a query over table `log` with the columns id, datetime (the text
// "yyyy-mm-dd hh:nn:ss[.zzz]" or a date-time value), type1, type2, name, input, value and
// xmlmix (text), in this order. Updates LastLogId and OnlineDataUntil. A value that cannot be
// read leaves the fields from there on at their defaults.
void DbRowToRecLi(const QSqlQuery& row, TCsvRecLi& rec);

// Readers of the tagged text of the `xmlmix` columns: "<Name>value</Name>" elements without
// attributes. The default when the name is empty or its element is missing.
// The value of the element when the text holds it.
bool XmlTagFind(std::string_view tagged, std::string_view name, AnsiString& value);
AnsiString XmlTagStr(std::string_view tagged, std::string_view name, std::string_view def);
int32_t XmlTagInt(std::string_view tagged, std::string_view name, int32_t def);
// The groups switched on in the "Group" element of a settings row: "On" + n for n = 0, 1, ...
// up to the first n with neither "On" + n nor "Off" + n (a group switched off); each name not
// yet in groups is appended. The names are unescaped once, like every other value.
void XmlTagGroupsOn(std::string_view tagged, std::vector<AnsiString>& groups);
// "," and "." are both decimal points.
double XmlTagReal(std::string_view tagged, std::string_view name, int32_t def);
// 1 true, another number false, no number or -1 the default.
bool XmlTagBool(std::string_view tagged, std::string_view name, bool def);
// The number of a text with "," or "." as decimal point; false when it is none.
bool TryAnStrToFloat(std::string_view text, double& value);
