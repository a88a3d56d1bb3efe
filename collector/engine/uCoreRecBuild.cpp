/*
 * Turns the collector's events and settings into text lines for the day log and rows for table
 * `log`. Most kinds of record have a function for each target, and both use the same record
 * number, for example 3 for inputs, 4 for settings and 8 for activity runs. Workplace records are
 * read in place through tvkAt, while activities, runs, states and actions are copied out under
 * their table's lock, which is released before anything is formatted or written. Input lines carry
 * the group and address every time; input rows carry them as XML only once after CfgSave was set.
 */
#include "collector/engine/uCoreRecBuild.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreTables.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "platform/Clock.h"

namespace {

AnsiString timeOfDay(TDateTime t) { return FormatDateTime("hh:nn:ss", t, vFmtISO); }
// Pads to two digits: subtype 2 becomes "02". The settings records pass a plain "2" or "3" as
// their code instead.
AnsiString hex2(int code) { return AnIntToHex(code, 2); }
AnsiString dec(int64_t v) { return AnIntToStr(v); }
AnsiString flag(bool b) { return b ? "1" : "0"; }

// Null for an invalid index. Most callers then write nothing; the module messages are written all
// the same, without a workplace.
TModulRec* tvkAt(int ndx) { return TvkNdxOk(ndx) ? &aTvkCore[static_cast<size_t>(ndx)] : nullptr; }

// A line of a time other than today's reaches the data-folder file of its own day.
void toFileOfDay(const AnsiString& line, TDateTime time) {
    if (line.empty()) return;
    // Only the dates are compared. An input of 23:59:50 that is handled at 00:00:05 goes to the
    // file of the day before.
    if (DateOf(time) == DateOf(Now()))
        AddToTempFile(line);
    else
        AddToDataFile(line, time);
}

AnsiString inputLine(const TModulRec& m, bool clone, uint16_t subtype, uint16_t inNum, TDateTime time,
                     int32_t value) {
    // The one value fills both InStatN and InCount. For a clone only the name changes; group,
    // address and port stay those of the workplace.
    const AnsiString v = dec(value);
    return DayLogRecLine(3, subtype, timeOfDay(time), hex2(subtype),
                         {{"ModulName", clone ? m.CloneName : m.ModulName},
                          {"GroupName", m.GroupName},
                          {"IPAdr", TvkShownAdr(m)},
                          {"EthPort", dec(m.EthPort)},
                          {"InNum", dec(inNum)},
                          {"InStatN", v},
                          {"InCount", v}});
}

void inputToDb(int ndx, uint16_t subtype, uint16_t inNum, TDateTime time, int32_t value) {
    TModulRec* m = tvkAt(ndx);
    if (!m) return;
    // Taking the XML clears the workplace's CfgSave flag, so this must happen only when a row is
    // sure to follow. The first row after a change carries the XML, later ones an empty text.
    const AnsiString xml = TvkCfgXmlTake(*m);
    DbLogRowAdd(DbLogDTStr(time), 3, hex2(subtype), m->ModulName, dec(inNum), dec(value), xml);
}

// The name is passed in so that the workplace and its clone can each get a line with the same
// settings. The shift arrays are used from index 1 to 3.
AnsiString modSetLine(const TModulRec& m, const AnsiString& name) {
    return DayLogRecLine(4, 0x02, timeOfDay(Now()), "2",
                         {{"ModulName", name},
                          {"GroupName", m.GroupName},
                          {"ColorSw", flag(m.ColorSw)},
                          {"MinOrCycl", flag(m.MinOrCycl)},
                          {"WrShiftNo1", dec(m.WrShiftNo[1])},
                          {"WrShiftNo2", dec(m.WrShiftNo[2])},
                          {"WrShiftNo3", dec(m.WrShiftNo[3])},
                          {"ShiftRedPerc", dec(m.ShiftRedPerc)},
                          {"Shift100Perc1", dec(m.Shift100perc[1])},
                          {"Shift100Perc2", dec(m.Shift100perc[2])},
                          {"Shift100Perc3", dec(m.Shift100perc[3])}});
}

// A copy of an activity's settings, taken under the table's lock.
bool actCfgAt(int actNdx, TActCfgRec& out) {
    std::lock_guard g(csCfgTables);
    if (actNdx < 0 || actNdx >= static_cast<int64_t>(aActCfg.size())) return false;
    out = aActCfg[static_cast<size_t>(actNdx)];
    return true;
}

AnsiString actSetLine(const TActCfgRec& a, TDateTime time) {
    return DayLogRecLine(4, 0x03, timeOfDay(time), "3",
                         {{"ActivityName", a.ActName},
                          {"ActEvalSw", flag(a.ActEvalSw)},
                          {"MinOrCycl", flag(a.MinOrCycl)},
                          {"ActRedPerc", dec(a.ActRedPerc)},
                          {"Act100perc", dec(a.Act100perc)},
                          {"ActMaxLen", dec(a.ActMaxLen)},
                          {"ActInsSw", flag(a.ActInsSw)},
                          {"ActInsLen", dec(a.ActInsLen)},
                          {"ActInsPerc", dec(a.ActInsPerc)}});
}

// The same settings as in actSetLine, here as XML with the activity's name in a column of its own.
// A setting added to one belongs in the other too.
void actSetToDb(int actNdx, TDateTime time) {
    TActCfgRec a;
    if (!actCfgAt(actNdx, a)) return;
    AnsiString xml = "<root>";
    XmlElemAdd(xml, "ActEvalSw", flag(a.ActEvalSw));
    XmlElemAdd(xml, "MinOrCycl", flag(a.MinOrCycl));
    XmlElemAdd(xml, "ActRedPerc", dec(a.ActRedPerc));
    XmlElemAdd(xml, "Act100perc", dec(a.Act100perc));
    XmlElemAdd(xml, "ActMaxLen", dec(a.ActMaxLen));
    XmlElemAdd(xml, "ActInsSw", flag(a.ActInsSw));
    XmlElemAdd(xml, "ActInsLen", dec(a.ActInsLen));
    XmlElemAdd(xml, "ActInsPerc", dec(a.ActInsPerc));
    xml += "</root>";
    DbLogRowAdd(DbLogDTStr(time), 4, "3", a.ActName, "", "", xml);
}

// The few fields of a run that the records need, copied so that csRunTables is not held while they
// are written.
struct TActWorkView {
    AnsiString TvkName, ActName;
    int32_t W_ActID = 0;
};
bool actWorkAt(int workNdx, TActWorkView& out) {
    std::lock_guard g(csRunTables);
    if (workNdx < 0 || workNdx >= static_cast<int64_t>(aActWork.size())) return false;
    const TActWorkRec& w = aActWork[static_cast<size_t>(workNdx)];
    out.TvkName = w.TvkName;
    out.ActName = w.ActName;
    out.W_ActID = w.W_ActID;
    return true;
}

// The name of a system state or of a called action; "-" for an invalid index.
AnsiString evtNameAt(int sttNdx) {
    // States are guarded by csCfgTables, called actions by csRunTables. Each lock is released on
    // return, before the caller builds its record.
    std::lock_guard g(csCfgTables);
    if (sttNdx < 0 || sttNdx >= static_cast<int64_t>(aEvtStt.size())) return "-";
    return aEvtStt[static_cast<size_t>(sttNdx)].EvtName;
}
AnsiString aonNameAt(int aonNdx) {
    std::lock_guard g(csRunTables);
    if (aonNdx < 0 || aonNdx >= static_cast<int64_t>(aAonWork.size())) return "-";
    return aAonWork[static_cast<size_t>(aonNdx)].AonName;
}

}  // namespace

// ---- Helpers ----

AnsiString TvkShownAdr(const TModulRec& rec) {
    // With ConMode 1 the address shown is IpGetAdrX, otherwise the configured IpAdresa.
    return rec.getText(rec.ConMode == 1 ? &TModulRec::IpGetAdrX : &TModulRec::IpAdresa);
}

AnsiString TvkCfgXmlTake(TModulRec& rec) {
    // Reading and clearing the flag is one step, so of two callers at the same moment only one
    // gets the XML. The flag is used up even if every field turns out empty.
    if (!rec.CfgSave.exchange(false)) return {};
    AnsiString parts;
    if (!rec.GroupName.empty()) XmlElemAdd(parts, "GroupName", rec.GroupName);
    const AnsiString adr = TvkShownAdr(rec);
    if (!adr.empty()) XmlElemAdd(parts, "IPAdr", adr);
    if (!rec.MacAdresa.empty()) XmlElemAdd(parts, "MacAdr", rec.MacAdresa);
    // Only -1 means that there is no port; a 0 would be written.
    if (rec.EthPort != -1) XmlElemAdd(parts, "EthPort", dec(rec.EthPort));
    // With no field to report the result is an empty text, not an empty root element.
    return parts.empty() ? AnsiString() : "<root>" + parts + "</root>";
}

// ---- Day log ----

void InputToLogFile(int ndx, bool clone, uint16_t subtype, uint16_t inNum, int32_t value) {
    const TModulRec* m = tvkAt(ndx);
    if (!m) return;
    const AnsiString line = inputLine(*m, clone, subtype, inNum, Now(), value);
    if (!line.empty()) AddToTempFile(line);
}

// For inputs that carry their own time: it is both the time in the line and the choice of file.
// The line is written under the workplace's own name, never the clone's.
void InputToLogFileAt(int ndx, uint16_t subtype, uint16_t inNum, TDateTime time, int32_t value) {
    const TModulRec* m = tvkAt(ndx);
    if (!m) return;
    toFileOfDay(inputLine(*m, false, subtype, inNum, time, value), time);
}

void ModSetToLogFile(int ndx) {
    const TModulRec* m = tvkAt(ndx);
    if (!m) return;
    AddToTempFile(modSetLine(*m, m->ModulName));
    // A clone gets a second line of its own. ModSetToDbLog writes just one row, under the
    // workplace's name.
    if (!m->CloneName.empty()) AddToTempFile(modSetLine(*m, m->CloneName));
}

void ActSetToLogFile(int actNdx) {
    TActCfgRec a;
    if (actCfgAt(actNdx, a)) AddToTempFile(actSetLine(a, Now()));
}

// Only the time stamp and the file follow `time`; the settings are those in the table at the
// moment of the call.
void ActSetToLogFileAt(int actNdx, TDateTime time) {
    TActCfgRec a;
    if (actCfgAt(actNdx, a)) toFileOfDay(actSetLine(a, time), time);
}

void ActWorkToLogFile(int workNdx) {
    TActWorkView w;
    if (!actWorkAt(workNdx, w)) return;
    AddToTempFile(DayLogRecLine(8, LRTS_ANY, timeOfDay(Now()), "1",
                                {{"ModulName", w.TvkName}, {"ActivityName", w.ActName}, {"ActID", dec(w.W_ActID)}}));
}

void ModulMsgToLogFile(int ndx, uint16_t kind, std::string_view text) {
    const TModulRec* m = tvkAt(ndx);
    AddToTempFile(DayLogRecLine(1, LRTS_ANY, timeOfDay(Now()), hex2(kind),
                                {{"ModulName", m ? m->ModulName : AnsiString("-")},
                                 {"GroupName", m ? m->GroupName : AnsiString("-")},
                                 {"Text", AnsiString(text)}}));
}

// The code is written in decimal, unlike the kind of a module message: 16 appears here as "16",
// there as "10".
void SysEvtMsgToLogFile(int sttNdx, uint16_t code, std::string_view text) {
    AddToTempFile(DayLogRecLine(5, LRTS_ANY, timeOfDay(Now()), dec(code),
                                {{"SysEvtName", evtNameAt(sttNdx)}, {"Text", AnsiString(text)}}));
}

void ActionMsgToLogFile(int aonNdx, uint16_t code, std::string_view text) {
    AddToTempFile(DayLogRecLine(6, LRTS_ANY, timeOfDay(Now()), dec(code),
                                {{"ActionName", aonNameAt(aonNdx)}, {"Text", AnsiString(text)}}));
}

// Only builds the line; writing it is left to the caller. An unknown workplace leaves `line`
// empty, and of several with the same name the last one is taken.
void NoteLineMake(char /*source*/, std::string_view tvkName, std::string_view hour, std::string_view text,
                  AnsiString& line) {
    AnsiString h(hour);
    if (h.size() == 1) h = "0" + h;
    line.clear();
    const TModulRec* found = nullptr;
    for (const TModulRec& m : aTvkCore)
        if (m.ModulName == tvkName) found = &m;
    if (!found) return;
    const TDateTime now = Now();
    AnsiString time;
    // An hour alone is placed one minute past: "7" becomes "07" and then "07:01:00". A longer text
    // such as "07:30:00" is taken as it stands, and an empty one means the present time.
    if (h.size() == 2)
        time = h + ":01:00";
    else if (!h.empty())
        time = h;
    else
        time = timeOfDay(now);
    line = DayLogRecLine(7, LRTS_ANY, time, "1",
                         {{"ModulName", found->ModulName},
                          {"InsDaTi", FormatDateTime("yyyy-mm-dd hh:nn:ss", now, vFmtISO)},
                          {"Text", AnsiString(text)}});
}

// ---- Rows of table `log` ----

void InputToDbLog(int ndx, uint16_t subtype, uint16_t inNum, int32_t value) {
    inputToDb(ndx, subtype, inNum, Now(), value);
}

void InputToDbLogAt(int ndx, uint16_t subtype, uint16_t inNum, TDateTime time, int32_t value) {
    inputToDb(ndx, subtype, inNum, time, value);
}

void ModSetToDbLog(int ndx) {
    const TModulRec* m = tvkAt(ndx);
    if (!m) return;
    AnsiString xml = "<root>";
    XmlElemAdd(xml, "ColorSw", flag(m->ColorSw));
    XmlElemAdd(xml, "MinOrCycl", flag(m->MinOrCycl));
    XmlElemAdd(xml, "WrShiftNo1", dec(m->WrShiftNo[1]));
    XmlElemAdd(xml, "WrShiftNo2", dec(m->WrShiftNo[2]));
    XmlElemAdd(xml, "WrShiftNo3", dec(m->WrShiftNo[3]));
    XmlElemAdd(xml, "ShiftRedPerc", dec(m->ShiftRedPerc));
    XmlElemAdd(xml, "Shift100Perc1", dec(m->Shift100perc[1]));
    XmlElemAdd(xml, "Shift100Perc2", dec(m->Shift100perc[2]));
    XmlElemAdd(xml, "Shift100Perc3", dec(m->Shift100perc[3]));
    xml += "</root>";
    DbLogRowAdd(DbLogDTStr(Now()), 4, "2", m->ModulName, "", "", xml);
}

void ActSetToDbLog(int actNdx) { actSetToDb(actNdx, Now()); }

void ActSetToDbLogAt(int actNdx, TDateTime time) { actSetToDb(actNdx, time); }

// The run's activity name and its W_ActID go into the two columns that input rows use for the
// input number and the value.
void ActWorkToDbLog(int workNdx) {
    TActWorkView w;
    if (!actWorkAt(workNdx, w)) return;
    DbLogRowAdd(DbLogDTStr(Now()), 8, "1", w.TvkName, w.ActName, dec(w.W_ActID), "");
}

// For an invalid index the row has an empty name, where the day log shows "-". States and actions
// show "-" in both, since evtNameAt and aonNameAt supply it.
void ModulMsgToDbLog(int ndx, uint16_t kind, std::string_view text) {
    const TModulRec* m = tvkAt(ndx);
    DbLogRowAdd(DbLogDTStr(Now()), 1, hex2(kind), m ? m->ModulName : AnsiString(), "", AnsiString(text), "");
}

void SysEvtMsgToDbLog(int sttNdx, uint16_t code, std::string_view text) {
    DbLogRowAdd(DbLogDTStr(Now()), 5, dec(code), evtNameAt(sttNdx), "", AnsiString(text), "");
}

void ActionMsgToDbLog(int aonNdx, uint16_t code, std::string_view text) {
    DbLogRowAdd(DbLogDTStr(Now()), 6, dec(code), aonNameAt(aonNdx), "", AnsiString(text), "");
}
