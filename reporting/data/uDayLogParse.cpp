/*
 * Turns day-log records from two sources into one TCsvRecLi. A file line is split into values; its
 * type and subtype select an entry of TRecTypeIndex, whose column list then sends each later value
 * through store to its field. A table row is mapped by its type number instead, and its remaining
 * fields come from tagged text through the XmlTag readers. Both paths reset the record first, so
 * what the source lacks keeps its default. Only the table path moves the shared LastLogId and
 * OnlineDataUntil.
 */
#include "reporting/data/uDayLogParse.h"

#include "common/uAnsiCompat.h"
#include "common/uXmlUtils.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <charconv>

int32_t LastLogId = -1;
// Zero lies before any present time, so nothing counts as current until a recent row has been
// read.
TDateTime OnlineDataUntil = 0;

namespace {

struct TFieldName {
    const char* name;
    TCsvField field;
};

// A new field needs a TCsvField value, a row here and a case in store; without the row its column
// resolves to None and the value is dropped. The order of the rows does not matter, as the names
// are compared one by one.
const TFieldName kFieldNames[] = {
    {DayLogField::ModulName, TCsvField::ModulName},
    {DayLogField::GroupName, TCsvField::GroupName},
    {DayLogField::IPAdr, TCsvField::IPAdr},
    {DayLogField::EthPort, TCsvField::EthPort},
    {DayLogField::InNum, TCsvField::InNum},
    {DayLogField::InCount, TCsvField::InCount},
    {DayLogField::InStatO, TCsvField::InStatO},
    {DayLogField::InStatN, TCsvField::InStatN},
    {DayLogField::ColorSw, TCsvField::ColorSw},
    {DayLogField::MinOrCycl, TCsvField::MinOrCycl},
    {DayLogField::WrShiftNo1, TCsvField::WrShiftNo1},
    {DayLogField::WrShiftNo2, TCsvField::WrShiftNo2},
    {DayLogField::WrShiftNo3, TCsvField::WrShiftNo3},
    {DayLogField::ShiftRedPerc, TCsvField::ShiftRedPerc},
    {DayLogField::ShiftCrosPerc, TCsvField::ShiftCrosPerc},
    {DayLogField::Shift100Perc1, TCsvField::Shift100Perc1},
    {DayLogField::Shift100Perc2, TCsvField::Shift100Perc2},
    {DayLogField::Shift100Perc3, TCsvField::Shift100Perc3},
    {DayLogField::ActivityName, TCsvField::ActivityName},
    {DayLogField::BarCode, TCsvField::BarCode},
    {DayLogField::BarState, TCsvField::BarState},
    {DayLogField::BarSig, TCsvField::BarSig},
    {DayLogField::ActID, TCsvField::ActID},
    {DayLogField::ActEvalSw, TCsvField::ActEvalSw},
    {DayLogField::ActRedPerc, TCsvField::ActRedPerc},
    {DayLogField::Act100perc, TCsvField::Act100perc},
    {DayLogField::ActMaxLen, TCsvField::ActMaxLen},
    {DayLogField::ActInsSw, TCsvField::ActInsSw},
    {DayLogField::ActInsLen, TCsvField::ActInsLen},
    {DayLogField::ActInsPerc, TCsvField::ActInsPerc},
    {DayLogField::Text, TCsvField::Text},
    {DayLogField::InsDaTi, TCsvField::InsDaTi},
};

// ':' + code at a position after the element's own name ("LRTP:2": position 4 of 0..5).
bool codeIn(const AnsiString& element, const AnsiString& code) {
    // The shortest element accepted has three characters, the colon and the code. A colon found
    // earlier than position 3 does not count.
    if (element.size() < code.size() + 4) return false;
    const size_t p = element.find(':' + code);
    return p != AnsiString::npos && p >= 3;
}

// A number as the programs' texts carry it; plain decimal digits (nearly every value of a day
// file) are read here, anything else by the general reader.
// A value into a text field: clear and append, the cheap path for the short values of a line.
void put(AnsiString& field, std::string_view v) {
    field.clear();
    field.append(v.data(), v.size());
}

// At most nine characters take the short path, so the result stays within 999999999 and cannot
// overflow an int. "-12" starts at index 1, gathers 12 and returns -12. An empty text, a lone "-"
// or any character that is no digit leaves this path for AnStrToIntDef, which gets the whole text
// again.
int intOr(std::string_view v, int def) {
    if (!v.empty() && v.size() <= 9) {
        size_t i = v[0] == '-' ? 1 : 0;
        if (i < v.size()) {
            int n = 0;
            for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + (v[i] - '0');
            if (i == v.size()) return v[0] == '-' ? -n : n;
        }
    }
    return AnStrToIntDef(v, def);
}

// Writes one value to the field its column stands for. Numbers fall back to -1, switches to false
// and BarSig to -10, the same fallbacks that DbRowToRecLi passes for its tagged fields. The shift
// arrays are indexed by shift number, 1 to 3.
void store(TCsvRecLi& r, TCsvField f, std::string_view v) {
    switch (f) {
        case TCsvField::None: break;
        case TCsvField::ModulName: put(r.L_TvkName, v); break;
        case TCsvField::GroupName: put(r.L_GroupName, v); break;
        case TCsvField::IPAdr: put(r.L_IPAdresa, v); break;
        case TCsvField::EthPort: r.L_EthPort = intOr(v, -1); break;
        case TCsvField::InNum: r.L_InNum = intOr(v, -1); break;
        case TCsvField::InCount: r.L_InCnt = intOr(v, -1); break;
        case TCsvField::InStatO: r.L_InStatO = intOr(v, 0) != 0; break;
        // One value fills two fields: L_InStatN is false for both "0" and an unreadable value,
        // while L_InOnOf keeps them apart as 0 and -1.
        case TCsvField::InStatN:
            r.L_InStatN = intOr(v, 0) != 0;
            r.L_InOnOf = intOr(v, -1);
            break;
        case TCsvField::ColorSw: r.L_ColorSw = intOr(v, -1); break;
        case TCsvField::MinOrCycl: r.L_MinOrCycl = intOr(v, -1); break;
        case TCsvField::WrShiftNo1: r.L_WrShiftNo[1] = intOr(v, -1); break;
        case TCsvField::WrShiftNo2: r.L_WrShiftNo[2] = intOr(v, -1); break;
        case TCsvField::WrShiftNo3: r.L_WrShiftNo[3] = intOr(v, -1); break;
        case TCsvField::ShiftRedPerc: r.L_ShiftRedPerc = intOr(v, -1); break;
        case TCsvField::ShiftCrosPerc: r.L_ShiftCrosPerc = intOr(v, -1); break;
        case TCsvField::Shift100Perc1: r.L_Shift100perc[1] = intOr(v, -1); break;
        case TCsvField::Shift100Perc2: r.L_Shift100perc[2] = intOr(v, -1); break;
        case TCsvField::Shift100Perc3: r.L_Shift100perc[3] = intOr(v, -1); break;
        case TCsvField::ActivityName: put(r.L_ActName, v); break;
        case TCsvField::BarCode: put(r.L_BarCode, v); break;
        case TCsvField::BarState: put(r.L_BarState, v); break;
        case TCsvField::BarSig: r.L_BarSig = intOr(v, -10); break;
        case TCsvField::ActID: r.L_ActID = intOr(v, -1); break;
        case TCsvField::ActEvalSw: r.L_ActEvalSw = intOr(v, 0) != 0; break;
        case TCsvField::ActRedPerc: r.L_ActRedPerc = intOr(v, -1); break;
        case TCsvField::Act100perc: r.L_Act100Perc = intOr(v, -1); break;
        case TCsvField::ActMaxLen: r.L_ActMaxLen = intOr(v, -1); break;
        case TCsvField::ActInsSw: r.L_ActInsSw = intOr(v, 0) != 0; break;
        case TCsvField::ActInsLen: r.L_ActInsLen = intOr(v, -1); break;
        case TCsvField::ActInsPerc: r.L_ActInsPerc = intOr(v, -1); break;
        case TCsvField::Text: put(r.L_Text, v); break;
        case TCsvField::InsDaTi: put(r.L_InsDaTi, v); break;
    }
}

}  // namespace

// A linear search is enough here, because rebuild calls it once per header column and not once per
// line.
TCsvField CsvFieldByName(std::string_view name) {
    for (const TFieldName& f : kFieldNames)
        if (name == f.name) return f.field;
    return TCsvField::None;
}

// ---- Record-type index ----

void TRecTypeIndex::rebuild(const TRecTypeLi& list) {
    entries_.clear();
    // The remembered hits hold positions in the old list and would point to wrong entries after a
    // change.
    hits_.clear();
    entries_.reserve(list.size());
    for (const TRecTypeEntry& e : list) {
        Entry x;
        // An entry that is too short is still stored, so that a position here equals the position
        // in the list; match passes over it.
        x.usable = e.size() >= 3;
        if (x.usable) {
            x.lrtp = e[1];
            x.lrts = e[2];
        }
        x.fields.reserve(e.size());
        // Element i of an entry describes value i of a line. The first three belong to the time,
        // type and subtype, which the line parser handles itself, so they stay None.
        for (size_t i = 0; i < e.size(); ++i) x.fields.push_back(i < 3 ? TCsvField::None : CsvFieldByName(e[i]));
        entries_.push_back(std::move(x));
    }
}

// Returns the first entry that fits, in list order. The type must not be empty, since its first
// character is read below; find makes sure of that.
int TRecTypeIndex::match(const AnsiString& rtp, AnsiString& rts) const {
    for (size_t k = 0; k < entries_.size(); ++k) {
        const Entry& e = entries_[k];
        if (!e.usable || !codeIn(e.lrtp, rtp)) continue;
        // The padding happens once an entry of the type is met, before the subtype is compared:
        // "2" becomes "02" and stays so for the caller, even when no entry fits in the end.
        if (rts.size() == 1) rts.insert(rts.begin(), '0');
        switch (rtp[0]) {
            case '1':
            case '7':
            // For these types the subtype plays no part in the choice.
            case '8': return static_cast<int>(k);
            case '2':
            case '3':
            case '4':
                // With another subtype the search goes on, as the list may hold several entries of
                // one type.
                if (codeIn(e.lrts, rts)) return static_cast<int>(k);
                break;
            default: return -1;  // types 5 and 6 (and others) carry no fields for the reader
        }
    }
    return -1;
}

// Looks the pair up among the earlier hits and calls match only for a new one. A pair without an
// entry is remembered too, with -1, so its lines do not search the list again.
int TRecTypeIndex::find(const AnsiString& rtp, AnsiString& rts) {
    if (rtp.empty() || rts.empty()) return -1;
    // Longer codes would not fit the packed key and are matched afresh each time.
    if (rtp.size() > 2 || rts.size() > 3) return match(rtp, rts);
    // The type's bytes above the subtype's, and both lengths on top: one number per pair.
    uint64_t a = 0, b = 0;
    for (char c : rtp) a = a << 8 | static_cast<uint8_t>(c);
    for (char c : rts) b = b << 8 | static_cast<uint8_t>(c);
    // The subtype takes bits 0 to 23, the type bits 24 to 39, and the lengths sit at bits 56 and
    // 60. "2" with "02" gives 0x2100000032003032. The lengths keep pairs apart that differ only in
    // leading zero bytes.
    const uint64_t key = a << 24 | b | static_cast<uint64_t>(rtp.size()) << 56 | static_cast<uint64_t>(rts.size()) << 60;
    for (const Hit& h : hits_)
        if (h.key == key) {
            // The only change match makes is one added "0", so equal lengths mean the subtype is
            // already right and the copy can be spared.
            if (h.rtsOut.size() != rts.size()) rts = h.rtsOut;
            return h.entry;
        }
    Hit h{key, rts, -1};
    // match works on the copy in the hit, while the key keeps the codes as they were read.
    h.entry = match(rtp, h.rtsOut);
    rts = h.rtsOut;
    const int entry = h.entry;
    // A file has a dozen pairs of codes; malformed lines must not grow the list without end.
    if (hits_.size() < 64) hits_.push_back(std::move(h));
    return entry;
}

// ---- Lines ----

void CsvLineToRecLi(TRecTypeIndex& types, std::string_view line, int dayOffset, TCsvRecLi& rec) {
    // The caller can reuse one record for many lines, since nothing of the previous line survives
    // this.
    CsvRecLiReset(rec);
    const TCsvField* fields = nullptr;
    // Stays 0 until the codes have found an entry, so the values of an unknown type are all
    // skipped below.
    size_t fieldCount = 0;
    ForEachDayLogValue(line, [&](int i, std::string_view v) {
        switch (i) {
            case 0: {
                int hour = rec.L_Hour;
                // Indexes without a check of its own; the length test that stands first in the
                // condition protects it.
                auto d = [&](size_t k) { return v[k] >= '0' && v[k] <= '9'; };
                if (v.size() == 8 && v[2] == ':' && v[5] == ':' && d(0) && d(1) && d(3) && d(4) && d(6) && d(7)) {
                    // "hh:nn:ss", as the collector writes every time
                    hour = (v[0] - '0') * 10 + (v[1] - '0');
                    rec.L_Min = (v[3] - '0') * 10 + (v[4] - '0');
                    rec.L_Sec = (v[6] - '0') * 10 + (v[7] - '0');
                } else {
                    DayLogTimeParse(v, hour, rec.L_Min, rec.L_Sec);
                }
                // An hour still equal to the reset value means that no time was read, and then no
                // day offset may be added. With dayOffset -1 "23:15:00" gives hour -1, with +1
                // "00:10:00" gives 24.
                if (hour != rec.L_Hour) rec.L_Hour = dayOffset < 0 ? hour - 24 : dayOffset > 0 ? hour + 24 : hour;
                break;
            }
            case 1: put(rec.L_RTP, v); break;
            case 2:
                put(rec.L_RTS, v);
                // Needs the type from the value before, and may pad L_RTS in place. The field list
                // belongs to the index, which must not be rebuilt while the line is being read.
                rec.L_LrtNdx = types.find(rec.L_RTP, rec.L_RTS);
                if (rec.L_LrtNdx >= 0) {
                    fields = types.fields(rec.L_LrtNdx).data();
                    fieldCount = types.fields(rec.L_LrtNdx).size();
                }
                break;
            default:
                // Values beyond the columns of the header have no field and are ignored.
                if (static_cast<size_t>(i) < fieldCount) store(rec, fields[i], v);
        }
    });
}

// Builds an index for this single line. A caller with many lines of one file should keep a
// TRecTypeIndex and use the other overload.
void CsvLineToRecLi(const TRecTypeLi& recTypes, std::string_view line, int dayOffset, TCsvRecLi& rec) {
    TRecTypeIndex index(recTypes);
    CsvLineToRecLi(index, line, dayOffset, rec);
}

// ---- Table rows ----

namespace {

// "yyyy-mm-dd hh:nn:ss[.zzz]" into its parts; false when it is not of that form.
bool splitDbDateTime(const QString& text, int& y, int& mo, int& d, int& h, int& mi, int& s, int& ms) {
    // Checks the separators and digits only; ranges such as month 13 are left to TryEncodeDate and
    // TryEncodeTime in the caller.
    const QByteArray t = text.toLatin1();
    if (t.size() < 19 || t[4] != '-' || t[7] != '-' || (t[10] != ' ' && t[10] != 'T') || t[13] != ':' || t[16] != ':')
        return false;
    auto num = [&](int from, int len, int& out) {
        // A part counts only when all its characters were consumed, so "1x" fails although it
        // starts with a digit.
        return std::from_chars(t.constData() + from, t.constData() + from + len, out).ptr == t.constData() + from + len;
    };
    ms = 0;
    if (!(num(0, 4, y) && num(5, 2, mo) && num(8, 2, d) && num(11, 2, h) && num(14, 2, mi) && num(17, 2, s))) return false;
    if (t.size() > 20 && t[19] == '.') {
        int frac = 0, digits = 0;
        // Takes up to three digits and fills up with zeros: ".5" gives 500, ".05" gives 50 and
        // ".1239" gives 123, cut and not rounded.
        for (int i = 20; i < t.size() && digits < 3 && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) frac = frac * 10 + (t[i] - '0');
        for (; digits < 3; ++digits) frac *= 10;
        ms = frac;
    }
    return true;
}

AnsiString text8(const QVariant& v) { return v.isNull() ? AnsiString() : An(v.toString()); }

}  // namespace

// Columns are read by position, so the order in the query must match. What name, input and value
// mean depends on the type, and the tagged text supplies the rest.
void DbRowToRecLi(const QSqlQuery& q, TCsvRecLi& rec) {
    CsvRecLiReset(rec);
    try {
        bool ok = false;
        const int id = q.value(0).toInt(&ok);
        // Raised before the time is checked, so a row with an unreadable time still counts as
        // seen. The value never goes down here, whatever the order of the rows.
        if (ok && (LastLogId < 0 || id > LastLogId)) LastLogId = id;

        const QVariant dtv = q.value(1);
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        bool dtOk;
        if (dtv.typeId() == QMetaType::QDateTime) {
            const TDateTime dt = QDateTimeToDateTime(dtv.toDateTime());
            DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
            // The parts decoded from an invalid value are never used, because the dtOk test below
            // ends the call first.
            dtOk = dtv.toDateTime().isValid();
        } else {
            dtOk = splitDbDateTime(dtv.toString(), y, mo, d, h, mi, s, ms);
        }
        TDateTime dt = 0;
        if (!dtOk || !TryEncodeDate(y, mo, d, dt)) return;
        TDateTime tod = 0;
        if (!TryEncodeTime(h, mi, s, ms, tod)) return;
        dt += tod;
        const TDateTime now = Now();
        // A TDateTime counts days, so OneSecond scales the three minutes. A row two minutes old
        // makes the data current until three minutes from now; one five minutes old changes
        // nothing.
        if (dt > now - 180.0 * OneSecond) OnlineDataUntil = now + 180.0 * OneSecond;
        rec.L_DaTi = dt;
        rec.L_Day = static_cast<int32_t>(DateOf(dt));
        rec.L_Hour = h;
        rec.L_Min = mi;
        rec.L_Sec = s;

        const QVariant t1 = q.value(2);
        const int T = t1.isNull() ? -1 : t1.toInt(&ok);
        // A missing or unreadable type becomes -1 and matches none of the rules below, while L_RTP
        // still keeps the text that was read.
        const int type = (t1.isNull() || !ok) ? -1 : T;
        rec.L_RTP = t1.isNull() ? AnsiString() : An(t1.toString());
        rec.L_RTS = text8(q.value(3));
        const int S = AnStrToIntDef(rec.L_RTS, -1);

        const AnsiString name = text8(q.value(4));
        // The name is a workplace for types 1, 2, 3, 7 and 8 and for type 4 with subtype 2, but an
        // activity for type 4 with subtype 3. In other rows it is dropped.
        if (!name.empty()) {
            if (type == 1 || type == 2 || type == 3 || type == 7 || type == 8) rec.L_TvkName = name;
            else if (type == 4 && S == 2) rec.L_TvkName = name;
            else if (type == 4 && S == 3) rec.L_ActName = name;
        }
        const AnsiString input = text8(q.value(5));
        // Type 8 carries the activity's name in the input column, so its L_InNum keeps the reset
        // value.
        if (type == 8) rec.L_ActName = input;
        else rec.L_InNum = AnStrToIntDef(input, -1);

        const AnsiString value = text8(q.value(6));
        // An empty value leaves the reset values, so a missing state is not taken for "off".
        if (!value.empty()) {
            // Only the exact text "1" is on; any other text that is not empty is off in both
            // fields.
            auto onOff = [&] {
                rec.L_InStatN = value == "1";
                rec.L_InOnOf = value == "1" ? 1 : 0;
            };
            switch (type) {
                case 1:
                case 7: rec.L_Text = value; break;
                case 2:
                    if (rec.L_RTS == DayLogRec::InputChange) onOff();
                    else if (rec.L_RTS == DayLogRec::ActBar) rec.L_BarCode = value;
                    break;
                case 3:
                    if (rec.L_RTS == DayLogRec::InputState) onOff();
                    else if (rec.L_RTS == DayLogRec::InputCount) rec.L_InCnt = AnStrToIntDef(value, -1);
                    break;
                case 8: rec.L_ActID = AnStrToIntDef(value, -1); break;
                default: break;
            }
        }

        // The tagged text fills what the columns cannot hold; a missing or unreadable number gets
        // the default passed with it. An element "GroupName" that is present but empty still wins
        // over "Group".
        const AnsiString x = text8(q.value(7));
        // The collector names the group "GroupName" in its rows.
        if (!XmlTagFind(x, "GroupName", rec.L_GroupName)) rec.L_GroupName = XmlTagStr(x, "Group", "");
        // An activity name taken from the columns above has priority over the tagged one.
        if (rec.L_ActName.empty()) rec.L_ActName = XmlTagStr(x, "ActName", "");
        // Type 7 keeps the text it took from the value column.
        if (type != 7) rec.L_Text = XmlTagStr(x, "Text", "");
        rec.L_IPAdresa = XmlTagStr(x, "IPAdr", "");
        rec.L_EthPort = XmlTagInt(x, "EthPort", -1);
        rec.L_InStatO = XmlTagBool(x, "Old", false);
        rec.L_BarSig = XmlTagInt(x, "BarSig", -10);
        rec.L_BarState = XmlTagStr(x, "BarStt", "");
        rec.L_ColorSw = XmlTagInt(x, "ColorSw", -1);
        rec.L_MinOrCycl = XmlTagInt(x, "MinOrCycl", -1);
        for (int k = 1; k <= 3; ++k) {
            rec.L_WrShiftNo[static_cast<size_t>(k)] = XmlTagInt(x, "WrShiftNo" + std::to_string(k), -1);
            rec.L_Shift100perc[static_cast<size_t>(k)] = XmlTagInt(x, "Shift100Perc" + std::to_string(k), -1);
        }
        rec.L_ShiftRedPerc = XmlTagInt(x, "ShiftRedPerc", -1);
        rec.L_ShiftCrosPerc = XmlTagInt(x, "ShiftCrosPerc", -1);
        rec.L_InsDaTi = XmlTagStr(x, "InsDaTi", "");
        rec.L_ActEvalSw = XmlTagBool(x, "ActEvalSw", false);
        rec.L_ActRedPerc = XmlTagInt(x, "ActRedPerc", -1);
        rec.L_Act100Perc = XmlTagInt(x, "Act100perc", -1);
        rec.L_ActMaxLen = XmlTagInt(x, "ActMaxLen", -1);
        rec.L_ActInsSw = XmlTagBool(x, "ActInsSw", false);
        rec.L_ActInsLen = XmlTagInt(x, "ActInsLen", -1);
        rec.L_ActInsPerc = XmlTagInt(x, "ActInsPerc", -1);
    } catch (...) {
        // A row that cannot be read keeps what was filled so far.
    }
}

// ---- Tag readers ----

namespace {
// Returns a view into the tagged text, still escaped, that is valid only as long as that text. The
// first opening tag and the first closing tag after it count, so an element must not contain
// another of the same name. In "<Old>1</Old>" the value starts at 5 and the closing tag at 6,
// which leaves one character.
bool tagValue(std::string_view tagged, std::string_view name, std::string_view& value) {
    if (name.empty()) return false;
    // The closing bracket belongs to the search text, so "On1" does not match the element "On10".
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const size_t a = tagged.find(open);
    if (a == std::string_view::npos) return false;
    const size_t b = tagged.find(close, a + 1);
    if (b == std::string_view::npos || b < a + open.size()) return false;
    value = tagged.substr(a + open.size(), b - a - open.size());
    return true;
}
}  // namespace


// True also for an element that is there but empty; value is left untouched when the result is
// false.
bool XmlTagFind(std::string_view tagged, std::string_view name, AnsiString& value) {
    std::string_view v;
    if (!tagValue(tagged, name, v)) return false;
    value = XmlUnEscAn(v);  // the writers escape what they put into tagged text
    return true;
}

AnsiString XmlTagStr(std::string_view tagged, std::string_view name, std::string_view def) {
    std::string_view v;
    return tagValue(tagged, name, v) ? XmlUnEscAn(v) : AnsiString(def);
}

// For On0 "A", Off1 "B" and On2 "C" it appends A and C and stops at n = 3. The numbers must have
// no gap, or the groups behind it are not reached.
void XmlTagGroupsOn(std::string_view tagged, std::vector<AnsiString>& groups) {
    // The element's own text holds the escaped names inside their tags: taken as it stands.
    std::string_view G;
    // Unescaping the whole element first could turn an escaped "<" in a name into a tag, and the
    // names would then be unescaped twice.
    if (!tagValue(tagged, "Group", G) || G.empty()) return;
    for (int n = 0;; ++n) {
        AnsiString on, off;
        const bool isOn = XmlTagFind(G, "On" + std::to_string(n), on);
        if (!isOn && !XmlTagFind(G, "Off" + std::to_string(n), off)) break;
        // An empty name is passed over without ending the loop.
        if (isOn && !on.empty() && std::find(groups.begin(), groups.end(), on) == groups.end()) groups.push_back(on);
    }
}

int32_t XmlTagInt(std::string_view tagged, std::string_view name, int32_t def) {
    std::string_view v;
    return tagValue(tagged, name, v) ? AnStrToIntDef(v, def) : def;
}

// Surrounding blanks are allowed, but the rest must be one number: "12,5" gives 12.5, while
// "1.234,5" fails because its second point stops the reading. value changes only on success.
bool TryAnStrToFloat(std::string_view text, double& value) {
    AnsiString s = AnTrim(text);
    for (char& c : s)
        if (c == ',') c = '.';
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // from_chars accepts a leading minus but no plus sign.
    if (*b == '+') ++b;
    double v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) return false;
    value = v;
    return true;
}

// The default is a whole number, also returned when the element is present but holds no number.
double XmlTagReal(std::string_view tagged, std::string_view name, int32_t def) {
    std::string_view v;
    double d = def;
    if (tagValue(tagged, name, v) && TryAnStrToFloat(v, d)) return d;
    return def;
}

bool XmlTagBool(std::string_view tagged, std::string_view name, bool def) {
    // Here -1 stands for both a missing element and an unreadable number, so a stored -1 gives the
    // default as well. With default true, "0" and "2" are still false.
    const int v = XmlTagInt(tagged, name, -1);
    return v == -1 ? def : v == 1;
}
