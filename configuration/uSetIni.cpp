/*
 * Carries the settings between an INI document and the records of the settings model. The entity
 * readers build the section name from the entity's name, reset the record and fill it, with a
 * default for each missing key; the Write functions send the fields to a TSetSink. One call to the
 * sink can feed two targets, a list of file operations and an XML text, so both follow the same
 * order. Passwords pass through readSecret and TSetSink::Secret, which hand the protected text on
 * unchanged while nobody edits it. Values that had to be replaced or protected anew are noted in
 * TSetLoadIssues.
 */
#include "configuration/uSetIni.h"

#include "common/uAnsiCompat.h"
#include "common/uKordelIni.h"
#include "common/uProtectedSetting.h"
#include "common/uTvgGlob.h"
#include "common/uXmlUtils.h"

#include <algorithm>
#include <limits>

namespace K = KordelIni;

namespace {

// A text reaches the file as one line: control characters become a blank.
AnsiString oneLine(std::string_view v) {
    AnsiString s(v);
    // The cast to unsigned matters: where char is signed, the bytes from 128 up, such as accented
    // letters in an ANSI code page, would be negative and would be blanked too.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return s;
}

AnsiString xmlText(std::string_view v) { return XmlEscAn(v, xeCtrlBlank); }

AnsiString unassigned() { return An(L_Nezarazene); }

// Reads an integer that must fit a field of [lo, hi]; a stored value outside it gives the
// default and is reported.
int32_t readRange(const plat::IniSection& s, const AnsiString& sec, const char* key, int32_t def, int64_t lo,
                  int64_t hi, TSetLoadIssues& issues) {
    // Numbers outside the range are refused here because ReadUnit narrows the result to 16 bits: a
    // stored port 70000 would otherwise turn into 4464. The default has to lie within lo and hi
    // itself, or a missing key would be reported as out of range.
    const int32_t v = s.readInteger(key, def);
    if (v < lo || v > hi) {
        // The report carries the text as it stands in the file, not the parsed number.
        issues.OutOfRange << Wi("[" + sec + "] " + key + "=" + s.readString(key, ""));
        return def;
    }
    return v;
}

TSecret readSecret(const plat::IniSection& from, const AnsiString& sec, const char* key, bool& legacy) {
    TSecret s;
    const AnsiString stored = from.readString(key, "");
    plat::SecretStatus status = plat::SecretStatus::Empty;
    // Section, key and file name go along with the stored text, so a caller must name the section
    // and key that the value really comes from.
    s.Text = UnprotectStoredSetting(stored, sec, key, K::FileName, &status);
    // For an old clear value Stored stays empty, so TSetSink::Secret finds nothing to copy and
    // protects the text anew at the next write. The flag is set here but not cleared, so one
    // variable can gather the answer over many calls.
    if (status == plat::SecretStatus::Legacy) {
        legacy = true;
    } else if (status == plat::SecretStatus::Ok || status == plat::SecretStatus::Failed) {
        // An unreadable value is kept as it is: written back unchanged unless the user types
        // a new one, so a missing key file never erases a password.
        s.Stored = stored;
        s.StoredText = s.Text;
    }
    return s;
}

// Group lines "On<i>" / "Off<i>" of a group section, in file order; the first of a name wins.
std::vector<TGroups> readGroups(const plat::IniDocument& d, const AnsiString& sec, bool skipUnassigned) {
    std::vector<TGroups> out;
    const AnsiString none = unassigned();
    const auto keys = d.sectionKeys(sec);
    const auto values = d.sectionValues(sec);
    // Keys and values are two parallel lists, so position i names one line of the section; the
    // loop stops at the end of the shorter one. An empty value is no group.
    for (size_t i = 0; i < values.size() && i < keys.size(); ++i) {
        const AnsiString& v = values[i];
        if (v.empty() || (skipUnassigned && v == none)) continue;
        // A name already in the list is skipped together with its switch: On0=A followed by Off1=A
        // leaves A switched on.
        bool seen = false;
        for (const auto& g : out) seen = seen || g.Text == v;
        if (seen) continue;
        // Just the on prefix is looked for; a key without it counts as off.
        out.push_back({keys[i].find(K::Groups::OnPrefix) != AnsiString::npos, v});
    }
    return out;
}

std::vector<std::pair<AnsiString, AnsiString>> groupEntries(const std::vector<TGroups>& groups) {
    std::vector<std::pair<AnsiString, AnsiString>> out;
    // The number is the position in the whole list, counted over on and off groups together, so no
    // two keys are alike: A on, B off and C on become On0, Off1 and On2. readGroups uses the
    // prefix and the order but not the number, so renumbering changes nothing.
    for (size_t i = 0; i < groups.size(); ++i)
        out.emplace_back(AnsiString(groups[i].OnOf ? K::Groups::OnPrefix : K::Groups::OffPrefix) + std::to_string(i), groups[i].Text);
    return out;
}


}  // namespace

// ---- Sink ----

void TSetSink::element(const char* key, std::string_view value) {
    // Key names are written as they are, so they must be valid element names; just the value is
    // escaped.
    if (!xml_ || xmlOff_) return;
    *xml_ += "<";
    *xml_ += key;
    *xml_ += ">";
    *xml_ += xmlText(value);
    *xml_ += "</";
    *xml_ += key;
    *xml_ += ">";
}

void TSetSink::Text(const AnsiString& section, const char* key, std::string_view value) {
    // Int, Bool, Num and Secret pass through here too, so no single value can carry a line break
    // into the file and start a key or section of its own. Both targets get the same cleaned text.
    AnsiString v = oneLine(value);
    // Has to come before the move below, which takes the text out of v.
    element(key, v);
    if (ops_) ops_->push_back({TIniOp::Kind::Set, section, key, std::move(v), {}});
}

void TSetSink::Int(const AnsiString& section, const char* key, int64_t value) { Text(section, key, AnIntToStr(value)); }

void TSetSink::Bool(const AnsiString& section, const char* key, bool value) { Text(section, key, value ? "1" : "0"); }

void TSetSink::Num(const AnsiString& section, const char* key, double value) {
    Text(section, key, AnFloatToStr(value));
}

// Writes a password in one of three ways. Untouched text goes back as the protected text it was
// read from; changed text is protected anew; emptied text leaves stored empty, so the key is
// written without a value. If the protection fails, nothing is written.
void TSetSink::Secret(const AnsiString& section, const char* key, const TSecret& value) {
    AnsiString stored;
    // Text is compared with what was read, not with the stored form, so a value that could not be
    // opened also counts as untouched until something else is typed.
    if (!value.Stored.empty() && value.Text == value.StoredText) {
        stored = value.Stored;
    } else if (!value.Text.isEmpty()) {
        bool ok = false;
        stored = ProtectSetting(value.Text, &ok);
        // Never the clear text: the key stays as it is in the file.
        if (!ok) {
            // The flag records that this password was not saved. The return skips the XML element
            // as well as the file entry.
            secretFailed_ = true;
            return;
        }
    }
    Text(section, key, stored);
}

// Hands over a whole section as one operation. Set operations alone could not remove the surplus
// of a numbered list that has grown shorter: with five entries before and three now, the keys of
// the last two would stay. In the XML the entries become children of one element xmlName, each
// name with xmlPrefix in front.
void TSetSink::Rewrite(const AnsiString& section, const char* xmlName, const char* xmlPrefix,
                       std::vector<std::pair<AnsiString, AnsiString>> entries) {
    // Cleaned before both uses, since these entries do not pass through Text.
    for (auto& e : entries) e.second = oneLine(e.second);
    if (xml_ && !xmlOff_) {
        AnsiString inner;
        for (const auto& e : entries) {
            const AnsiString name = xmlPrefix + e.first;
            inner += "<" + name + ">" + xmlText(e.second) + "</" + name + ">";
        }
        *xml_ += "<" + AnsiString(xmlName) + ">" + inner + "</" + xmlName + ">";
    }
    if (ops_) ops_->push_back({TIniOp::Kind::Rewrite, section, {}, {}, std::move(entries)});
}

// ---- Section names ----

AnsiString UnitCfgSection(const AnsiString& name) { return K::EntitySection(K::Prefix::ModulCfg, name); }
// Groups and note presets have sections of their own because Rewrite hands over a section as a
// whole; they could not share one with the unit's single settings.
AnsiString UnitGroupsSection(const AnsiString& name) { return K::EntitySection(K::Prefix::ModulGroups, name); }
AnsiString UnitNotePreSection(const AnsiString& name) { return K::EntitySection(K::Prefix::ModulNotePreSet, name); }
AnsiString ActivityCfgSection(const AnsiString& name) { return K::EntitySection(K::Prefix::ActivityCfg, name); }
AnsiString ActivityGroupsSection(const AnsiString& name) { return K::EntitySection(K::Prefix::ActivityGroups, name); }
AnsiString ActionCfgSection(const AnsiString& name) { return K::EntitySection(K::Prefix::ActionCfg, name); }
AnsiString EvtSttCfgSection(const AnsiString& name) { return K::EntitySection(K::Prefix::EvtSttCfg, name); }
AnsiString BarMarkCfgSection(const AnsiString& name) { return K::EntitySection(K::Prefix::BarMarkCfg, name); }
AnsiString ClientCfgSection(const AnsiString& name) { return K::EntitySection(K::Prefix::ClientCfg, name); }

const char* ListSectionName(TSetList list) {
    switch (list) {
        case TSetList::Units: return K::List::Modules;
        case TSetList::Activity: return K::List::Activities;
        case TSetList::EvtStt: return K::List::EvtStts;
        case TSetList::DoIt: return K::List::Actions;
        case TSetList::BarMark: return K::List::BarMarks;
        case TSetList::Clients: return K::List::Clients;
    }
    return "";
}

// ---- Reading ----

std::vector<AnsiString> ReadListNames(const plat::IniDocument& d, const char* section) {
    return d.sectionValues(section);
}

// Fills one unit from its sections. The name comes from the caller, as it is part of the section
// names and has no key of its own, so a name without any section still gives a complete unit made
// of the defaults below.
void ReadUnit(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstTVKonRec>& node,
              TSetLoadIssues& issues) {
    const AnsiString sec = UnitCfgSection(name);
    const plat::IniSection s(d, sec);
    TvstTVKonRec& r = node.R;
    // Starts from an empty record, so that nothing of an earlier content, lists included, shows
    // through.
    r = TvstTVKonRec{};
    node.Checked = s.readBool(K::SwitchActivity, false);
    r.AnyChSave = false;
    r.TvkName = name;
    r.TvkCode = s.readString(K::Modul::TvkCode, "");
    r.VirtNameA = s.readString(K::Modul::VirtNameA, "");
    r.VirtNameB = s.readString(K::Modul::VirtNameB, "");
    r.VirtFuncCnt = s.readString(K::Modul::VirtFuncCnt, "A+B");
    r.VirtFuncStt = s.readString(K::Modul::VirtFuncStt, "A");
    r.PvGroup = s.readString(K::Modul::ModulToGroup, unassigned());
    r.Groups = readGroups(d, UnitGroupsSection(name), true);
    r.ConMode = s.readInteger(K::Modul::ConMode, 0);
    // Must stand before the port: an unknown mode becomes 0, and the mode picks the default port.
    if (r.ConMode < 0 || r.ConMode > 2) r.ConMode = 0;
    r.MacAddr = s.readString(K::Modul::MacAdr, "");
    r.IpAdr = s.readString(K::Modul::IPAdr, "");
    // Mode 1 defaults to port 8181, mode 2 to 10101 and mode 0 to 10001. The default also replaces
    // a stored port outside 0 to 65535, so mode 2 with port 70000 gives 10101.
    const int32_t portDef = r.ConMode == 1 ? 8181 : (r.ConMode == 2 ? 10101 : 10001);
    r.IpPort = static_cast<uint16_t>(readRange(s, sec, K::Modul::EthPort, portDef, 0, 65535, issues));
    r.ProductID = s.readInteger(K::Modul::ProductID, -1);
    r.SerialNo = s.readInteger(K::Modul::SerialNo, -1);
    r.ExtBarStrSw = s.readBool(K::Modul::ExtBarStrSw, false);
    r.ExtBarIpAdr = s.readString(K::Modul::ExtBarIpEdr, "");
    r.ExtBarPort = s.readInteger(K::Modul::ExtBarPort, 10001);
    r.ApiMode = s.readInteger(K::Modul::ApiMode, 0);
    r.AutoEndIgnor = s.readBool(K::Modul::AutoEndIgnor, false);
    r.HodColorSw = s.readBool(K::Modul::ColorSw, false);
    r.MinOrCycl = s.readBool(K::Modul::MinOrCycl, false);
    // The record's arrays are used from index 1 to 3 and the key tables from 0 to 2, hence the i -
    // 1. The same holds for Shift100perc and ADLoHi and for the loops in WriteUnit.
    for (int i = 1; i <= 3; ++i)
        r.HodShiftNo[i] = static_cast<uint16_t>(readRange(s, sec, K::Modul::WrShiftNo[i - 1], 30, 0, 65535, issues));
    r.HodSpdShow = s.readBool(K::Modul::HourSpdShow, false);
    r.ShiftRedPerc = s.readInteger(K::Modul::ShiftRedPerc, 50);
    r.ShiftCrosSw = s.readBool(K::Modul::ShiftCrosSw, true);
    r.ShiftCrosPerc = s.readInteger(K::Modul::ShiftCrosPerc, 20);
    for (int i = 1; i <= 3; ++i) r.Shift100perc[i] = s.readInteger(K::Modul::Shift100Perc[i - 1], 240);
    r.In1ifIn2on = s.readBool(K::Modul::In1ifIn2on, false);
    r.In1multi = s.readFloat(K::Modul::In1multi, 1.0);
    r.In1unit = s.readString(K::Modul::In1unit, "ks");
    r.In1PerMinShow = s.readBool(K::Modul::In1PerMinShow, false);
    r.In1OnOff = s.readBool(K::Modul::In1OnOff, false);
    r.In1OnAs1p = s.readBool(K::Modul::In1OnAs1p, false);
    r.AutoNotifyOff = s.readBool(K::Modul::AutoNotifyOff, false);
    r.SaveAutoNotify2 = s.readBool(K::Modul::SaveAutoNotify2, false);
    // An earlier version stored the working state from input 1 as a switch of its own.
    r.No012WorkMode = s.readInteger(K::Modul::No012WorkMode, s.readBool(K::Modul::In2asIn1eq0, false) ? 2 : 0);
    r.In1WorkMode = s.readInteger(K::Modul::In1WorkMode, 0);
    r.In1WorkDelOff = s.readInteger(K::Modul::In1WorkDelOff, 1);
    r.In1WorkCntOff = s.readFloat(K::Modul::In1WorkCntOff, 1.0);
    r.In1WorkCntOn = s.readFloat(K::Modul::In1WorkCntOn, 2.0);
    r.In2WorkMode = s.readInteger(K::Modul::In2WorkMode, 0);
    r.In2WorkDelOff = s.readInteger(K::Modul::In2WorkDelOff, 1);
    r.In2WorkCntOff = s.readInteger(K::Modul::In2WorkCntOff, 1);
    r.In2WorkCntOn = s.readInteger(K::Modul::In2WorkCntOn, 2);
    r.AlarmShow = s.readBool(K::Modul::AlarmShow, true);
    r.AlarmHide = s.readBool(K::Modul::AlarmHide, false);
    r.AlarmStr = s.readString(K::Modul::AlarmStr, "");
    r.AlarmMode = s.readBool(K::Modul::AlarmMode, false);
    r.SaveAutoNotify3 = s.readBool(K::Modul::SaveAutoNotify3, false);
    for (int i = 1; i <= 3; ++i) {
        r.ADLoHi[i].Lo = s.readInteger(K::Modul::ADInLo[i - 1], 1000);
        r.ADLoHi[i].Hi = s.readInteger(K::Modul::ADInHi[i - 1], 1010);
    }
    // Empty and repeated presets are dropped, and the first of each keeps its place. WriteUnit
    // numbers what is left from 0 again, so X, X, Y is stored as 0 for X and 1 for Y.
    for (const AnsiString& v : d.sectionValues(UnitNotePreSection(name))) {
        if (v.empty()) continue;
        bool seen = false;
        for (const auto& p : r.NotePreSet) seen = seen || p == v;
        if (!seen) r.NotePreSet.push_back(v);
    }
}

void ReadActivity(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstActivityRec>& node,
                  TSetLoadIssues&) {
    const AnsiString sec = ActivityCfgSection(name);
    const plat::IniSection s(d, sec);
    TvstActivityRec& r = node.R;
    r = TvstActivityRec{};
    node.Checked = s.readBool(K::SwitchActivity, false);
    r.Name = name;
    // Unlike ReadUnit, this keeps the unassigned group, which counts as a membership for an
    // activity.
    r.Groups = readGroups(d, ActivityGroupsSection(name), false);
    // Every activity belongs to at least one group: the unassigned one when to none other.
    bool member = false;
    // Only groups switched on count: an activity whose list has nothing but off entries is a
    // member of none.
    for (const auto& g : r.Groups) member = member || g.OnOf;
    if (!member) {
        const AnsiString none = unassigned();
        // Points into r.Groups. An off entry of the unassigned group is switched on; without such
        // an entry one is appended, and the pointer is taken from the new element because
        // appending may move the others.
        TGroups* g = nullptr;
        for (auto& x : r.Groups)
            if (x.Text == none) g = &x;
        if (!g) g = &r.Groups.emplace_back(TGroups{false, none});
        g->OnOf = true;
    }
    r.BeginCode = s.readString(K::Activity::BeginCode, "");
    r.EndCode = s.readString(K::Activity::EndCode, "");
    r.AutoEnd = s.readBool(K::Activity::AutoEnd, false);
    r.EndTOut = s.readInteger(K::Activity::EndTOut, 10);
    r.BegTOut = s.readInteger(K::Activity::BegTOut, 0);
    r.ActTypCre = s.readInteger(K::Activity::ActTypCre, 0);
    r.ActTypSrv = s.readInteger(K::Activity::ActTypSrv, 0);
    r.ActEvalSw = s.readBool(K::Activity::ActEvalSw, false);
    r.MinOrCycl = s.readInteger(K::Activity::MinOrCycl, 0);
    r.ActRedPerc = s.readInteger(K::Activity::ActRedPerc, 50);
    r.Act100perc = s.readInteger(K::Activity::Act100perc, 480);
    r.ActMaxLen = s.readInteger(K::Activity::ActMaxLen, 600);
    r.ActInsSw = s.readBool(K::Activity::ActInsSw, false);
    r.ActInsLen = s.readInteger(K::Activity::ActInsLen, 10);
    r.ActInsPerc = s.readInteger(K::Activity::ActInsPerc, 50);
    r.SpeedChe = s.readBool(K::Activity::SpeedChe, false);
    r.SpeedReq = s.readFloat(K::Activity::SpeedReq, 10.0);
    r.SpeedInt = s.readInteger(K::Activity::SpeedInt, 10);
}

void ReadEvtStt(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstEvtSttRec>& node,
                TSetLoadIssues&) {
    const AnsiString sec = EvtSttCfgSection(name);
    const plat::IniSection s(d, sec);
    TvstEvtSttRec& r = node.R;
    r = TvstEvtSttRec{};
    node.Checked = s.readBool(K::SwitchActivity, false);
    r.Name = name;
    // A missing type stays empty here. TEvtSttEdit::TypeIndex shows it as index 0, and confirming
    // the dialog with that type stores the word "Idle".
    r.EvtActType = s.readString(K::EvtStt::EvtActType, "");
    // This list and SwitchBarLi are taken as raw framed text such as |A|B|; TEvtSttEdit searches
    // them and builds them anew.
    r.EvtTvkWatchLi = s.readString(K::EvtStt::EvtTvkWatchLi, "");
    r.EvtBeginPutAct = s.readString(K::EvtStt::EvtBeginPutAct, "");
    r.EvtEndPutAct = s.readString(K::EvtStt::EvtEndPutAct, "");
    r.SwitchBarLi = s.readString(K::EvtStt::SwitchBarLi, "");
    r.EvtSttBegTvkOffTi = s.readInteger(K::EvtStt::EvtSttBegTvkOffTi, 2);
    r.EvtSttEndTvkOnTi = s.readInteger(K::EvtStt::EvtSttEndTvkOnTi, 2);
    r.MaxCallPutAct = s.readInteger(K::EvtStt::MaxCallPutAct, 1);
    r.SttToutHoldOn = s.readInteger(K::EvtStt::SttToutHoldOn, 0);
}

void ReadDoIt(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstDoItRec>& node,
              TSetLoadIssues& issues) {
    const AnsiString sec = ActionCfgSection(name);
    const plat::IniSection s(d, sec);
    TvstDoItRec& r = node.R;
    r = TvstDoItRec{};
    node.Checked = s.readBool(K::SwitchActivity, false);
    r.Name = name;
    // WriteDoIt picks the fields to write by comparing the mode with these words. An index left
    // untranslated, such as 2 for e-mail, would match none of its branches, and the action's
    // fields would not be written.
    r.PutMode = s.readString(K::Action::PutMode, K::Action::ModeSMS);
    // Earlier versions stored the mode as its index.
    if (r.PutMode == "0")
        r.PutMode = K::Action::ModeSMS;
    else if (r.PutMode == "1")
        r.PutMode = K::Action::ModeBarCode;
    else if (r.PutMode == "2")
        r.PutMode = K::Action::ModeEmail;
    r.PutComPort = s.readInteger(K::Action::PutComPort, 1);
    r.PutTelNo = s.readString(K::Action::PutTelNo, "+420123456789");
    r.PutTextSMS = s.readString(K::Action::PutTextSMS, "");
    r.PutBarAct = s.readString(K::Action::PutBarAct, "");
    r.PutBarStt = s.readString(K::Action::PutBarStt, "");
    r.PutBarCode = s.readString(K::Action::PutBarCode, "");
    r.ServerName = s.readString(K::Action::ServerName, "");
    r.UserName = s.readString(K::Action::UserName, "");
    r.SMTPport = s.readInteger(K::Action::SMTPport, 25);
    // The flag is shared by all actions, so it tells that some action had a clear password, not
    // which.
    r.Password = readSecret(s, sec, K::Action::Password, issues.LegacyActionSecret);
    r.EmlFrom = s.readString(K::Action::EmlFrom, "");
    r.EmlTo = s.readString(K::Action::EmlTo, "");
    r.EmlSubj = s.readString(K::Action::EmlSubj, "");
    r.EmlBody = s.readString(K::Action::EmlBody, "");
    r.Authentication = s.readBool(K::Action::Authentication, false);
    r.SSLOn = s.readBool(K::Action::SSLOn, false);
}

void ReadBarMark(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstBarMarkRec>& node,
                 TSetLoadIssues&) {
    const AnsiString sec = BarMarkCfgSection(name);
    const plat::IniSection s(d, sec);
    node.R = TvstBarMarkRec{};
    node.Checked = s.readBool(K::SwitchActivity, false);
    node.R.Name = name;
    node.R.MarkBarCode = s.readString(K::BarMark::MarkBarCode, "");
    node.R.ActName = s.readString(K::BarMark::ActName, "");
}

// Joins two comma lists by position. Each item has to end with a comma, as WriteClient writes
// them: "A,B," with "80,90," gives A with 80 and B with 90, both checked, while text behind the
// last comma is not read. If the numbers run out first, the name just read stays in the list with
// the record's default number and check mark, and the parsing ends there.
std::vector<TTVkToTerm> ParseTerminalList(std::string_view names, std::string_view numbers) {
    std::vector<TTVkToTerm> out;
    for (;;) {
        const size_t n = names.find(',');
        if (n == std::string_view::npos) break;
        TTVkToTerm& t = out.emplace_back();
        t.Name = AnsiString(names.substr(0, n));
        names.remove_prefix(n + 1);
        const size_t c = numbers.find(',');
        if (c == std::string_view::npos) break;
        int v = 0;
        // An unreadable number gives -1 and the entry is still checked, so the following pairs
        // keep their positions.
        t.C1 = AnTryStrToInt(numbers.substr(0, c), v) ? v : -1;
        numbers.remove_prefix(c + 1);
        t.Che = true;
    }
    return out;
}

void ReadClient(const plat::IniDocument& d, const AnsiString& name, TSetNode<TvstClientsRec>& node,
                TSetLoadIssues&) {
    const AnsiString sec = ClientCfgSection(name);
    const plat::IniSection s(d, sec);
    node.R = TvstClientsRec{};
    // A client has no switch in the file: WriteClient stores none, so the node starts unchecked.
    node.Checked = false;
    node.R.Name = name;
    node.R.Mode = s.readString(K::Client::ClientMode, "panel");
    node.R.TVkOn = ParseTerminalList(s.readString(K::Client::ModulCheLi, ""), s.readString(K::Client::ShiftEffLi, ""));
    node.R.Title = s.readString(K::Client::ClientTitle, "");
}

void ReadSupervision(const plat::IniDocument& d, TSetGlob& g, TSetLoadIssues& issues) {
    const char* i = K::Inspektor::Section;
    // A file written by hand may name the supervision port only where the collector reads it.
    g.InspPort = d.readInteger(i, K::Inspektor::InspPort, d.readInteger(K::Glob::Section, K::Glob::InspPort, 8182));
    g.StartCoreTout = d.readInteger(i, K::Inspektor::StartCoreTout, 60);
    g.ErrToAdminEml = d.readBool(i, K::Inspektor::ErrToAdminEml, false);
    g.SvcStartServer = d.readBool(i, K::Inspektor::SvcStartServer, true);
    const char* e = K::Eml::Section;
    g.ServerName = d.readString(e, K::Eml::ServerName, "");
    g.UserName = d.readString(e, K::Eml::UserName, "");
    g.SMTPport = d.readInteger(e, K::Eml::SMTPport, 465);
    // Takes the legacy mark of readSecret, which is not passed on for this section.
    bool legacy = false;
    g.Password = readSecret(plat::IniSection(d, e), e, K::Eml::Password, legacy);
    g.EmlFrom = d.readString(e, K::Eml::EmlFrom, "");
    g.EmlTo = d.readString(e, K::Eml::EmlTo, "");
    g.EmlSubj = d.readString(e, K::Eml::EmlSubj, "");
    g.EmlBody = d.readString(e, K::Eml::EmlBody, "");
    g.Authentication = d.readBool(e, K::Eml::Authentication, true);
    g.EmlSslOn = d.readBool(e, K::Eml::EmlSslOn, true);
    // [Eml] is written at every save, so a clear password there is protected by the next one.
    (void)issues;
}

// This function, ReadGlobData and ReadGlobServices read one section into different fields, so
// their order is free; WriteGlob writes the fields of all three together.
void ReadGlobOperation(const plat::IniDocument& d, TSetGlob& g) {
    const char* s = K::Glob::Section;
    // Clamped without a report, unlike readRange: 130 becomes 100 and -5 becomes 0.
    g.NoteColorStat = std::clamp(d.readInteger(s, K::Glob::NoteColorStat, 50), 0, 100);
    // The defaults join without a gap: 0 to 7, 8 to 16 and 17 to 23.
    g.Shift1From = d.readInteger(s, K::Glob::Shift1From, 0);
    g.Shift1To = d.readInteger(s, K::Glob::Shift1To, 7);
    g.Shift2From = d.readInteger(s, K::Glob::Shift2From, 8);
    g.Shift2To = d.readInteger(s, K::Glob::Shift2To, 16);
    g.Shift3From = d.readInteger(s, K::Glob::Shift3From, 17);
    g.Shift3To = d.readInteger(s, K::Glob::Shift3To, 23);
    g.IpOrMac = d.readBool(s, K::Glob::IpOrMac, true);
    g.Act1OnTvkSw = d.readBool(s, K::Glob::Act1OnTvkSw, false);
    g.Act1TypDownTiSw = d.readBool(s, K::Glob::Act1TypDownTiSw, false);
    g.Act1TypSrvSw = d.readBool(s, K::Glob::Act1TypSrvSw, false);
    g.Act1TypIdentSw = d.readBool(s, K::Glob::Act1TypIdentSw, false);
    g.Act1TypNilSw = d.readBool(s, K::Glob::Act1TypNilSw, false);
}

void ReadGlobData(const plat::IniDocument& d, TSetGlob& g, const AnsiString& bakDefault, TSetLoadIssues& issues) {
    const char* s = K::Glob::Section;
    g.BakDataSw = d.readBool(s, K::Glob::BakDataSw, false);
    g.BakDataDir = d.readString(s, K::Glob::BakDataDir, bakDefault);
    g.ShareDataSw = d.readBool(s, K::Glob::ShareDataSw, false);
    g.DataToDB = d.readBool(s, K::Glob::DataToDB, false);
    g.NoteToDB = d.readBool(s, K::Glob::NoteToDB, false);
    g.WorkRepToDB = d.readBool(s, K::Glob::WorkRepToDB, false);
    g.DBName = d.readString(s, K::Glob::DBName, "");
    g.DBUser = d.readString(s, K::Glob::DBUser, "");
    // Has a flag of its own, apart from that of the action passwords, since this section and the
    // actions are written by different functions.
    g.DBPass = readSecret(plat::IniSection(d, s), s, K::Glob::DBPass, issues.LegacyGlobSecret);
    g.CfgNameDB = d.readString(s, K::Glob::CfgNameDB, "");
}

void ReadGlobServices(const plat::IniDocument& d, TSetGlob& g) {
    const char* s = K::Glob::Section;
    g.AutoActAdd = d.readBool(s, K::Glob::AutoActAdd, false);
    g.AutoActPreBegin = d.readString(s, K::Glob::AutoActPreBegin, "(");
    g.AutoActPreEnd = d.readString(s, K::Glob::AutoActPreEnd, ")");
    g.AutoActAutoEnd = d.readBool(s, K::Glob::AutoActAutoEnd, false);
    g.AutoActEndTOut = d.readInteger(s, K::Glob::AutoActEndTOut, 10);
    // TActionEdit::CollectorUrl uses this port when HttpGet is empty.
    g.HttpPort = d.readInteger(s, K::Glob::HttpPort, 8181);
    g.HttpGet = d.readString(s, K::Glob::HttpGet, "");
    g.ApiPort = d.readInteger(s, K::Glob::ApiPort, 10010);
    g.ApiSw = d.readBool(s, K::Glob::ApiSw, false);
    g.UdpPort = d.readInteger(s, K::Glob::UdpPort, 10011);
    g.UdpSw = d.readBool(s, K::Glob::UdpSw, false);
    g.BarAsNoteSw = d.readBool(s, K::Glob::BarAsNoteSw, false);
    g.BarAsNotePre = d.readString(s, K::Glob::BarAsNotePre, "#,!,?");
    g.BarAsNoteCut = d.readString(s, K::Glob::BarAsNoteCut, ",");
    g.NoteAsPlanSw = d.readBool(s, K::Glob::NoteAsPlanSw, false);
    g.NoteAsPlanPre = d.readString(s, K::Glob::NoteAsPlanPre, "#");
    g.NotePreDeleteToReport = d.readBool(s, K::Glob::NotePreDeleteToReport, true);
    g.NoteToEmlSw = d.readBool(s, K::Glob::NoteToEmlSw, false);
    g.NoteToEmlPre = d.readString(s, K::Glob::NoteToEmlPre, "@");
    g.OperAnyEndSw = d.readBool(s, K::Glob::OperAnyEndSw, false);
    g.OperAnyEndStr = d.readString(s, K::Glob::OperAnyEndStr, "OperEnd");
    g.IdentAnyEndSw = d.readBool(s, K::Glob::IdentAnyEndSw, false);
    g.IdentAnyEndStr = d.readString(s, K::Glob::IdentAnyEndStr, "IdentEnd");
    g.IdleAnyEndSw = d.readBool(s, K::Glob::IdleAnyEndSw, false);
    g.IdleAnyEndStr = d.readString(s, K::Glob::IdleAnyEndStr, "IdleEnd");
}

// ---- Writing ----

void WriteUnit(const TSetNode<TvstTVKonRec>& node, TSetSink& o) {
    // The calls below also fix the order of the elements in the XML, because the sink appends as
    // it goes.
    const TvstTVKonRec& r = node.R;
    const AnsiString s = UnitCfgSection(r.TvkName);
    o.Bool(s, K::SwitchActivity, node.Checked);
    // A virtual unit stores just the fields of this block. The early return leaves out connection,
    // groups, inputs, alarm and note presets, for which ReadUnit supplies its defaults when the
    // file has no such keys.
    if (r.IsVirtual()) {
        o.Text(s, K::Modul::VirtNameA, r.VirtNameA);
        o.Text(s, K::Modul::VirtNameB, r.VirtNameB);
        o.Text(s, K::Modul::VirtFuncCnt, r.VirtFuncCnt);
        o.Text(s, K::Modul::VirtFuncStt, r.VirtFuncStt);
        o.Bool(s, K::Modul::ColorSw, r.HodColorSw);
        o.Bool(s, K::Modul::MinOrCycl, r.MinOrCycl);
        for (int i = 1; i <= 3; ++i) o.Int(s, K::Modul::WrShiftNo[i - 1], r.HodShiftNo[i]);
        o.Bool(s, K::Modul::HourSpdShow, r.HodSpdShow);
        o.Int(s, K::Modul::ShiftRedPerc, r.ShiftRedPerc);
        for (int i = 1; i <= 3; ++i) o.Int(s, K::Modul::Shift100Perc[i - 1], r.Shift100perc[i]);
        return;
    }
    o.Text(s, K::Modul::TvkCode, r.TvkCode);
    o.Text(s, K::Modul::ModulToGroup, r.PvGroup);
    // The empty prefix is enough here, since the group keys already begin with a letter.
    o.Rewrite(UnitGroupsSection(r.TvkName), "Group", "", groupEntries(r.Groups));
    o.Int(s, K::Modul::ConMode, r.ConMode);
    o.Text(s, K::Modul::MacAdr, r.MacAddr);
    o.Text(s, K::Modul::IPAdr, r.IpAdr);
    o.Int(s, K::Modul::EthPort, r.IpPort);
    o.Int(s, K::Modul::ProductID, r.ProductID);
    o.Int(s, K::Modul::SerialNo, r.SerialNo);
    o.Bool(s, K::Modul::ExtBarStrSw, r.ExtBarStrSw);
    o.Text(s, K::Modul::ExtBarIpEdr, r.ExtBarIpAdr);
    o.Int(s, K::Modul::ExtBarPort, r.ExtBarPort);
    o.Int(s, K::Modul::ApiMode, r.ApiMode);
    o.Bool(s, K::Modul::AutoEndIgnor, r.AutoEndIgnor);
    o.Bool(s, K::Modul::ColorSw, r.HodColorSw);
    o.Bool(s, K::Modul::MinOrCycl, r.MinOrCycl);
    for (int i = 1; i <= 3; ++i) o.Int(s, K::Modul::WrShiftNo[i - 1], r.HodShiftNo[i]);
    o.Bool(s, K::Modul::HourSpdShow, r.HodSpdShow);
    o.Int(s, K::Modul::ShiftRedPerc, r.ShiftRedPerc);
    o.Bool(s, K::Modul::ShiftCrosSw, r.ShiftCrosSw);
    o.Int(s, K::Modul::ShiftCrosPerc, r.ShiftCrosPerc);
    for (int i = 1; i <= 3; ++i) o.Int(s, K::Modul::Shift100Perc[i - 1], r.Shift100perc[i]);
    o.Bool(s, K::Modul::In1ifIn2on, r.In1ifIn2on);
    o.Num(s, K::Modul::In1multi, r.In1multi);
    o.Text(s, K::Modul::In1unit, r.In1unit);
    o.Bool(s, K::Modul::In1PerMinShow, r.In1PerMinShow);
    o.Bool(s, K::Modul::In1OnOff, r.In1OnOff);
    o.Bool(s, K::Modul::In1OnAs1p, r.In1OnAs1p);
    o.Bool(s, K::Modul::AutoNotifyOff, r.AutoNotifyOff);
    o.Bool(s, K::Modul::SaveAutoNotify2, r.SaveAutoNotify2);
    o.Int(s, K::Modul::No012WorkMode, r.No012WorkMode);
    o.Int(s, K::Modul::In1WorkMode, r.In1WorkMode);
    o.Int(s, K::Modul::In1WorkDelOff, r.In1WorkDelOff);
    o.Num(s, K::Modul::In1WorkCntOff, r.In1WorkCntOff);
    o.Num(s, K::Modul::In1WorkCntOn, r.In1WorkCntOn);
    o.Int(s, K::Modul::In2WorkMode, r.In2WorkMode);
    o.Int(s, K::Modul::In2WorkDelOff, r.In2WorkDelOff);
    o.Int(s, K::Modul::In2WorkCntOff, r.In2WorkCntOff);
    o.Int(s, K::Modul::In2WorkCntOn, r.In2WorkCntOn);
    o.Bool(s, K::Modul::AlarmShow, r.AlarmShow);
    o.Bool(s, K::Modul::AlarmHide, r.AlarmHide);
    o.Text(s, K::Modul::AlarmStr, r.AlarmStr);
    o.Bool(s, K::Modul::AlarmMode, r.AlarmMode);
    o.Bool(s, K::Modul::SaveAutoNotify3, r.SaveAutoNotify3);
    for (int i = 1; i <= 3; ++i) {
        o.Int(s, K::Modul::ADInLo[i - 1], r.ADLoHi[i].Lo);
        o.Int(s, K::Modul::ADInHi[i - 1], r.ADLoHi[i].Hi);
    }
    // The file keys are the plain numbers 0, 1, 2. An empty list still sends a Rewrite, with no
    // entries, so that removed presets do not stay behind.
    std::vector<std::pair<AnsiString, AnsiString>> notes;
    for (size_t i = 0; i < r.NotePreSet.size(); ++i) notes.emplace_back(std::to_string(i), r.NotePreSet[i]);
    // Element names cannot begin with a digit: the presets are N0, N1, ... in the document.
    o.Rewrite(UnitNotePreSection(r.TvkName), "NotePreSet", "N", std::move(notes));
}

void WriteActivity(const TSetNode<TvstActivityRec>& node, TSetSink& o) {
    const TvstActivityRec& r = node.R;
    const AnsiString s = ActivityCfgSection(r.Name);
    o.Bool(s, K::SwitchActivity, node.Checked);
    // Carries the unassigned group as well, so a membership that ReadActivity added on its own is
    // written with the others.
    o.Rewrite(ActivityGroupsSection(r.Name), "Group", "", groupEntries(r.Groups));
    o.Text(s, K::Activity::BeginCode, r.BeginCode);
    o.Text(s, K::Activity::EndCode, r.EndCode);
    o.Bool(s, K::Activity::AutoEnd, r.AutoEnd);
    o.Int(s, K::Activity::EndTOut, r.EndTOut);
    o.Int(s, K::Activity::BegTOut, r.BegTOut);
    o.Int(s, K::Activity::ActTypCre, r.ActTypCre);
    o.Int(s, K::Activity::ActTypSrv, r.ActTypSrv);
    o.Bool(s, K::Activity::ActEvalSw, r.ActEvalSw);
    o.Int(s, K::Activity::MinOrCycl, r.MinOrCycl);
    o.Bool(s, K::Activity::SpeedChe, r.SpeedChe);
    o.Num(s, K::Activity::SpeedReq, r.SpeedReq);
    o.Int(s, K::Activity::SpeedInt, r.SpeedInt);
    o.Int(s, K::Activity::ActRedPerc, r.ActRedPerc);
    o.Int(s, K::Activity::Act100perc, r.Act100perc);
    o.Int(s, K::Activity::ActMaxLen, r.ActMaxLen);
    o.Int(s, K::Activity::ActInsLen, r.ActInsLen);
    o.Bool(s, K::Activity::ActInsSw, r.ActInsSw);
    o.Int(s, K::Activity::ActInsPerc, r.ActInsPerc);
}

void WriteEvtStt(const TSetNode<TvstEvtSttRec>& node, TSetSink& o) {
    const TvstEvtSttRec& r = node.R;
    const AnsiString s = EvtSttCfgSection(r.Name);
    o.Bool(s, K::SwitchActivity, node.Checked);
    o.Text(s, K::EvtStt::EvtActType, r.EvtActType);
    o.Text(s, K::EvtStt::EvtTvkWatchLi, r.EvtTvkWatchLi);
    o.Text(s, K::EvtStt::EvtBeginPutAct, r.EvtBeginPutAct);
    o.Text(s, K::EvtStt::EvtEndPutAct, r.EvtEndPutAct);
    o.Int(s, K::EvtStt::EvtSttBegTvkOffTi, r.EvtSttBegTvkOffTi);
    o.Int(s, K::EvtStt::EvtSttEndTvkOnTi, r.EvtSttEndTvkOnTi);
    o.Int(s, K::EvtStt::MaxCallPutAct, r.MaxCallPutAct);
    o.Int(s, K::EvtStt::SttToutHoldOn, r.SttToutHoldOn);
    o.Text(s, K::EvtStt::SwitchBarLi, r.SwitchBarLi);
}

void WriteDoIt(const TSetNode<TvstDoItRec>& node, TSetSink& o) {
    const TvstDoItRec& r = node.R;
    const AnsiString s = ActionCfgSection(r.Name);
    o.Bool(s, K::SwitchActivity, node.Checked);
    o.Text(s, K::Action::PutMode, r.PutMode);
    // Only the fields of the chosen kind are sent. The record may still hold those of the other
    // kinds, but they reach neither the operations nor the XML. A mode word that matches no branch
    // sends just the switch and the mode.
    if (r.PutMode == K::Action::ModeSMS) {
        o.Int(s, K::Action::PutComPort, r.PutComPort);
        o.Text(s, K::Action::PutTelNo, r.PutTelNo);
        o.Text(s, K::Action::PutTextSMS, r.PutTextSMS);
    } else if (r.PutMode == K::Action::ModeBarCode) {
        o.Text(s, K::Action::PutBarAct, r.PutBarAct);
        o.Text(s, K::Action::PutBarStt, r.PutBarStt);
        o.Text(s, K::Action::PutBarCode, r.PutBarCode);
    } else if (r.PutMode == K::Action::ModeEmail) {
        o.Text(s, K::Action::ServerName, r.ServerName);
        o.Text(s, K::Action::UserName, r.UserName);
        o.Int(s, K::Action::SMTPport, r.SMTPport);
        o.Secret(s, K::Action::Password, r.Password);
        o.Text(s, K::Action::EmlFrom, r.EmlFrom);
        o.Text(s, K::Action::EmlTo, r.EmlTo);
        o.Text(s, K::Action::EmlSubj, r.EmlSubj);
        o.Text(s, K::Action::EmlBody, r.EmlBody);
        o.Bool(s, K::Action::Authentication, r.Authentication);
        o.Bool(s, K::Action::SSLOn, r.SSLOn);
    }
}

void WriteBarMark(const TSetNode<TvstBarMarkRec>& node, TSetSink& o) {
    const AnsiString s = BarMarkCfgSection(node.R.Name);
    o.Bool(s, K::SwitchActivity, node.Checked);
    o.Text(s, K::BarMark::MarkBarCode, node.R.MarkBarCode);
    o.Text(s, K::BarMark::ActName, node.R.ActName);
}

void WriteClient(const TSetNode<TvstClientsRec>& node, TSetSink& o) {
    const TvstClientsRec& r = node.R;
    const AnsiString s = ClientCfgSection(r.Name);
    // ParseTerminalList reads these two lists back by position, so both must grow in step and each
    // item must end with a comma. Unchecked workplaces are skipped in both: A checked with 80, B
    // unchecked and C checked with 90 give "A,C," and "80,90,".
    AnsiString names, effs;
    for (const auto& t : r.TVkOn) {
        if (!t.Che) continue;
        names += t.Name + ",";
        effs += AnIntToStr(t.C1) + ",";
    }
    o.Text(s, K::Client::ClientMode, r.Mode);
    o.Text(s, K::Client::ClientTitle, r.Title);
    o.Text(s, K::Client::ModulCheLi, names);
    o.Text(s, K::Client::ShiftEffLi, effs);
}

// Builds the XML settings document of one client straight from the record, without a sink, so it
// queues no file operation. Just the checked workplaces are listed, as in WriteClient.
AnsiString ClientCfgXml(const TvstClientsRec& c) {
    auto attr = [](const char* name, std::string_view v) {
        // Begins with a blank so that calls can be joined. Quotes have to be escaped because the
        // value stands between quotes.
        return " " + AnsiString(name) + "=\"" + XmlEscAn(v, xeQuot | xeCtrlBlank) + "\"";
    };
    AnsiString x = "<type" + attr("user", "Daxo") + attr("device", "TV") + attr("mode", c.Mode) + attr("ver", "1") +
                   " /><workplaces>";
    std::string_view t = c.Title;
    for (;;) {
        const size_t comma = t.find(',');
        const std::string_view piece = t.substr(0, comma);
        // Empty pieces give no title: "A,,B" yields A and B, and an empty Title yields none.
        if (!piece.empty()) x += "<title>" + XmlEscAn(piece, xeCtrlBlank) + "</title>";
        // Must leave before remove_prefix: npos + 1 wraps to 0, so nothing would be removed and
        // the loop would not end.
        if (comma == std::string_view::npos) break;
        t.remove_prefix(comma + 1);
    }
    for (const auto& w : c.TVkOn)
        if (w.Che) x += "<workplace" + attr("wname", w.Name) + attr("eff", AnIntToStr(w.C1)) + " />";
    x += "</workplaces>";
    return CfgXmlDoc(x);
}

void WriteSupervision(const TSetGlob& g, TSetSink& o) {
    const AnsiString i = K::Inspektor::Section;
    o.Int(i, K::Inspektor::InspPort, g.InspPort);
    o.Int(i, K::Inspektor::StartCoreTout, g.StartCoreTout);
    o.Bool(i, K::Inspektor::ErrToAdminEml, g.ErrToAdminEml);
    o.Bool(i, K::Inspektor::SvcStartServer, g.SvcStartServer);
    const AnsiString e = K::Eml::Section;
    o.Text(e, K::Eml::ServerName, g.ServerName);
    o.Text(e, K::Eml::UserName, g.UserName);
    o.Int(e, K::Eml::SMTPport, g.SMTPport);
    // If protecting the password fails, this key is left out and the remaining fields are still
    // written.
    o.Secret(e, K::Eml::Password, g.Password);
    o.Text(e, K::Eml::EmlFrom, g.EmlFrom);
    o.Text(e, K::Eml::EmlTo, g.EmlTo);
    o.Text(e, K::Eml::EmlSubj, g.EmlSubj);
    o.Text(e, K::Eml::EmlBody, g.EmlBody);
    o.Bool(e, K::Eml::Authentication, g.Authentication);
    o.Bool(e, K::Eml::EmlSslOn, g.EmlSslOn);
}

void WriteGlob(const TSetGlob& g, const AnsiString& cfgGlobDir, TSetSink& o) {
    const AnsiString s = K::Glob::Section;
    o.Int(s, K::Glob::NoteColorStat, g.NoteColorStat);
    o.Int(s, K::Glob::Shift1From, g.Shift1From);
    o.Int(s, K::Glob::Shift1To, g.Shift1To);
    o.Int(s, K::Glob::Shift2From, g.Shift2From);
    o.Int(s, K::Glob::Shift2To, g.Shift2To);
    o.Int(s, K::Glob::Shift3From, g.Shift3From);
    o.Int(s, K::Glob::Shift3To, g.Shift3To);
    o.Bool(s, K::Glob::IpOrMac, g.IpOrMac);
    o.Bool(s, K::Glob::Act1OnTvkSw, g.Act1OnTvkSw);
    o.Bool(s, K::Glob::Act1TypDownTiSw, g.Act1TypDownTiSw);
    o.Bool(s, K::Glob::Act1TypSrvSw, g.Act1TypSrvSw);
    o.Bool(s, K::Glob::Act1TypIdentSw, g.Act1TypIdentSw);
    o.Bool(s, K::Glob::Act1TypNilSw, g.Act1TypNilSw);
    // Comes from the caller, not from g, and none of the ReadGlob functions reads it back.
    o.Text(s, K::Glob::CfgGlobDir, cfgGlobDir);
    o.Bool(s, K::Glob::BakDataSw, g.BakDataSw);
    o.Text(s, K::Glob::BakDataDir, g.BakDataDir);
    o.Bool(s, K::Glob::ShareDataSw, g.ShareDataSw);
    o.Bool(s, K::Glob::DataToDB, g.DataToDB);
    o.Bool(s, K::Glob::NoteToDB, g.NoteToDB);
    o.Bool(s, K::Glob::WorkRepToDB, g.WorkRepToDB);
    // The database account stays out of the `cfg` row that every database reader sees.
    o.XmlOff(true);
    // With the XML off the sink still queues the file operations, so the account goes to the file
    // alone.
    o.Text(s, K::Glob::DBName, g.DBName);
    o.Text(s, K::Glob::DBUser, g.DBUser);
    o.Secret(s, K::Glob::DBPass, g.DBPass);
    // Has to be switched on again before the next field, or the rest of the section would be
    // missing from the XML.
    o.XmlOff(false);
    o.Text(s, K::Glob::CfgNameDB, g.CfgNameDB);
    o.Int(s, K::Glob::HttpPort, g.HttpPort);
    o.Text(s, K::Glob::HttpGet, g.HttpGet);
    o.Int(s, K::Glob::ApiPort, g.ApiPort);
    o.Bool(s, K::Glob::ApiSw, g.ApiSw);
    // A second copy of the port: WriteSupervision stores it in its own section, which
    // ReadSupervision asks first, and this one is the fallback there.
    o.Int(s, K::Glob::InspPort, g.InspPort);
    o.Int(s, K::Glob::UdpPort, g.UdpPort);
    o.Bool(s, K::Glob::UdpSw, g.UdpSw);
    o.Bool(s, K::Glob::AutoActAdd, g.AutoActAdd);
    o.Text(s, K::Glob::AutoActPreBegin, g.AutoActPreBegin);
    o.Text(s, K::Glob::AutoActPreEnd, g.AutoActPreEnd);
    o.Bool(s, K::Glob::AutoActAutoEnd, g.AutoActAutoEnd);
    o.Int(s, K::Glob::AutoActEndTOut, g.AutoActEndTOut);
    o.Bool(s, K::Glob::BarAsNoteSw, g.BarAsNoteSw);
    o.Text(s, K::Glob::BarAsNotePre, g.BarAsNotePre);
    o.Text(s, K::Glob::BarAsNoteCut, g.BarAsNoteCut);
    o.Bool(s, K::Glob::NoteAsPlanSw, g.NoteAsPlanSw);
    o.Text(s, K::Glob::NoteAsPlanPre, g.NoteAsPlanPre);
    o.Bool(s, K::Glob::NotePreDeleteToReport, g.NotePreDeleteToReport);
    o.Bool(s, K::Glob::NoteToEmlSw, g.NoteToEmlSw);
    o.Text(s, K::Glob::NoteToEmlPre, g.NoteToEmlPre);
    o.Bool(s, K::Glob::OperAnyEndSw, g.OperAnyEndSw);
    o.Text(s, K::Glob::OperAnyEndStr, g.OperAnyEndStr);
    o.Bool(s, K::Glob::IdentAnyEndSw, g.IdentAnyEndSw);
    o.Text(s, K::Glob::IdentAnyEndStr, g.IdentAnyEndStr);
    o.Bool(s, K::Glob::IdleAnyEndSw, g.IdleAnyEndSw);
    o.Text(s, K::Glob::IdleAnyEndStr, g.IdleAnyEndStr);
}
