/*
 * Fills the program's shared globals (DaySet, aTvk_Set, aAct_SetCfg, aExtDbTab and the on-line
 * state) from an ini file or from database tables. The two configuration loaders share tvkRecord,
 * which finds or appends a workplace by name, and shiftLabels, which passes the loaded shift
 * limits to the views. The three database loaders first go through connected, which yields the SQL
 * dialect that they build their queries with; a failed query clears ConnectedDB and makes them
 * return false. UpdateOnlineDb also depends on LastLogId, which marks how far the log has been
 * read from one call to the next.
 */
#include "reporting/data/uKordelLoad.h"

#include "common/uAnsiCompat.h"
#include "common/uDbSchema.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uDayLogParse.h"
#include "reporting/data/uOnlineState.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"

#include <QFile>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

bool NotePreDeleteToReport = false;
QString ExtDbToTvgCliTable;
TdmDbAdoGlob* dmDbAdoExt = nullptr;

namespace {

using plat::IniDocument;

// Age limit in seconds for log rows that reach the on-line state; UpdateOnlineDb divides it by
// 86400 because a TDateTime difference counts days, so 180 s is about 0.00208 of a day.
constexpr double kOnlineRowsSeconds = 180.0;
// Used in two ways: as the number of newest rows taken at the first call and as the page size of
// the later ones.
constexpr int kLogPage = 100;

bool contains(const std::vector<AnsiString>& v, const AnsiString& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// A number with ',' or '.' as its decimal point; def when the text is none.
double realOf(const IniDocument& ini, const std::string& sec, const char* key, double def) {
    double v = def;
    const std::string text = ini.readString(sec, key, "");
    return TryAnStrToFloat(text, v) ? v : def;
}

// The flag passed last is false when the third shift starts one past its own end, for example From
// 22 and To 21; any other pair gives true. It reads DaySet, so it has to run after the shift
// limits are loaded.
void shiftLabels() {
    const int from[3] = {DaySet.Shift1From, DaySet.Shift2From, DaySet.Shift3From};
    const int to[3] = {DaySet.Shift1To, DaySet.Shift2To, DaySet.Shift3To};
    FetchViews().ShiftLabels(ShiftLabelsSetTexts(from, to), DaySet.Shift3From != DaySet.Shift3To + 1);
}

// Finds the record by name or appends one holding only the name, and reports in isNew which of the
// two happened. The reference points into aTvk_Set, so finish with it before another record is
// appended, as growth may move the records.
TTvk_S_etDayRec& tvkRecord(const AnsiString& name, bool& isNew) {
    const int i = TvkSetNdx(name);
    isNew = i < 0;
    if (isNew) {
        TTvk_S_etDayRec r;
        r.S_TvkName = name;
        aTvk_Set.push_back(r);
        return aTvk_Set.back();
    }
    return aTvk_Set[static_cast<size_t>(i)];
}

// Updates one workplace from its "ModulNameCfg - " section. A non-empty VirtNameA makes it
// virtual, and that decides below which section supplies the device settings and whether colour
// and targets are read here. Groups and note presets are only added to, so names gathered by an
// earlier load stay.
void workplaceFromIni(const IniDocument& ini, const AnsiString& name) {
    const std::string own = "ModulNameCfg - " + name;
    const AnsiString virtA = ini.readString(own, "VirtNameA", "");
    bool isNew = false;
    TTvk_S_etDayRec& r = tvkRecord(name, isNew);
    // The main group is taken only for a new record and goes in first, ahead of the names from the
    // groups section; a record that already exists keeps its list and order.
    if (isNew) {
        const AnsiString main = ini.readString(own, "ModulToGroup", "");
        if (!main.empty()) r.S_GroupsNames.push_back(main);
    }
    r.S_IfVirtThenRealA = virtA;
    r.S_IfVirtThenRealB = ini.readString(own, "VirtNameB", "");
    r.S_VirtFuncCnt = ini.readString(own, "VirtFuncCnt", "");
    r.S_VirtFuncStt = ini.readString(own, "VirtFuncStt", "");

    const std::string groups = "ModulNameGroups - " + name;
    const AnsiString unassigned = An(L_Nezarazene);
    for (const std::string& key : ini.sectionKeys(groups)) {
        const AnsiString g = ini.readString(groups, key, "");
        // Only keys containing "On" name a group the workplace belongs to; empty values and the
        // text for unassigned are no real groups. The duplicate test below keeps a repeated load
        // from listing a group twice.
        if (g.empty() || g == unassigned || key.find("On") == std::string::npos) continue;
        if (!contains(r.S_GroupsNames, g)) r.S_GroupsNames.push_back(g);
    }

    // A virtual workplace takes its device settings from its first real workplace.
    const std::string dev = virtA.empty() ? own : "ModulNameCfg - " + virtA;
    // From here to the serial number the keys are read from dev, not own: for a virtual workplace
    // fed by "M1" that is "ModulNameCfg - M1". A key missing there gives the default, not the
    // value in the virtual workplace's own section.
    r.S_IpAdresa = ini.readString(dev, "IPAdr", "");
    r.S_EthPortx = ini.readInteger(dev, "EthPort", -1);
    r.S_ConMode = ini.readInteger(dev, "ConMode", 0);
    r.S_ApiMode = ini.readInteger(dev, "ApiMode", 0);
    r.S_In1ifIn2on = ini.readBool(dev, "In1ifIn2on", false);
    r.S_In1multi = realOf(ini, dev, "In1multi", 1.0);
    r.S_In1unit = ini.readString(dev, "In1unit", "ks");
    r.S_In1PerMinShow = ini.readBool(dev, "In1PerMinShow", false);
    r.S_In1OnAs1p = ini.readBool(dev, "In1OnAs1p", false);
    r.S_SaveAutoNotify2 = ini.readBool(dev, "SaveAutoNotify2", false);
    r.S_No012WorkMode = ini.readInteger(dev, "No012WorkMode", 0);
    // The mode selects the input whose keys fill the same four S_In12 fields: mode 1 reads the In2
    // keys, with whole-number counts, and mode 2 the In1 keys, whose counts may have decimals.
    switch (r.S_No012WorkMode) {
    case 1:
        r.S_In12WorkMode = ini.readInteger(dev, "In2WorkMode", 0);
        r.S_In12WorkDelOff = ini.readInteger(dev, "In2WorkDelOff", 1);
        r.S_In12WorkCntOff = ini.readInteger(dev, "In2WorkCntOff", 1);
        r.S_In12WorkCntOn = ini.readInteger(dev, "In2WorkCntOn", 2);
        break;
    case 2:
        r.S_In12WorkMode = ini.readInteger(dev, "In1WorkMode", 0);
        r.S_In12WorkDelOff = ini.readInteger(dev, "In1WorkDelOff", 1);
        r.S_In12WorkCntOff = realOf(ini, dev, "In1WorkCntOff", 1.0);
        r.S_In12WorkCntOn = realOf(ini, dev, "In1WorkCntOn", 2.0);
        break;
    case 0:
        // With no work mode the fields get fixed values, so that nothing read under an earlier
        // mode stays behind.
        r.S_In12WorkMode = 0, r.S_In12WorkDelOff = -1, r.S_In12WorkCntOff = -1.0, r.S_In12WorkCntOn = -1.0;
        break;
    default:
        // An unknown mode leaves the four fields as they were: the record's initial values, or
        // those of the previous load.
        break;
    }
    r.S_AlarmShow = ini.readBool(dev, "AlarmShow", true);
    r.S_AlarmHide = ini.readBool(dev, "AlarmHide", false);
    r.S_AlarmText = ini.readString(dev, "AlarmStr", "");
    r.S_AlarmMode = ini.readBool(dev, "AlarmMode", false);
    r.S_ProductID = ini.readInteger(dev, "ProductID", -1);
    r.S_SerialNo = ini.readInteger(dev, "SerialNo", -1);
    if (!virtA.empty()) {
        // The colour, cycle and targets of a real workplace come from its day-log records.
        r.S_ColorSw = ini.readBool(own, "ColorSw", false) ? 1 : 0;
        r.S_MinOrCyclx = ini.readBool(own, "MinOrCycl", false);
        // Shifts are numbered from 1, so element 0 of both arrays is not touched here.
        for (int k = 1; k <= 3; ++k) {
            r.S_WrShiftNo[static_cast<size_t>(k)] = ini.readInteger(own, "WrShiftNo" + std::to_string(k), 30);
            r.S_Shift100perc[static_cast<size_t>(k)] = ini.readInteger(own, "Shift100Perc" + std::to_string(k), 240);
        }
        r.S_HodSpdShow = ini.readBool(own, "HourSpdShow", false);
        r.S_ShiftRedPerc = ini.readInteger(own, "ShiftRedPerc", 50);
    }
    // Read from the workplace's own section for real and virtual workplaces alike.
    r.S_ShiftCrosSw = ini.readBool(own, "ShiftCrosSw", false);
    r.S_ShiftCrosPerc = ini.readInteger(own, "ShiftCrosPerc", 20);
    // Presets are appended in file order without empty or repeated ones; a preset deleted from the
    // file stays in the record until the program ends or the list is cleared elsewhere.
    for (const std::string& p : ini.sectionValues("ModulNameNotePreSet - " + name))
        if (!p.empty() && !contains(r.S_NotePreSet, p)) r.S_NotePreSet.push_back(p);
}

// Adds or updates one record for each name in ActivityNameList, then rebuilds the group lines from
// the whole of aAct_SetCfg. An activity that has left the list therefore keeps its old record, and
// still gets a group line if its groups section exists.
void activitiesFromIni(const IniDocument& ini) {
    for (const std::string& name : ini.sectionValues("ActivityNameList")) {
        int i = LastByName(aAct_SetCfg, &TAct_S_etDayRec::S_ActName, name);
        if (i < 0) {
            TAct_S_etDayRec r;
            r.S_ActName = name;
            aAct_SetCfg.push_back(r);
            i = static_cast<int>(aAct_SetCfg.size()) - 1;
        }
        TAct_S_etDayRec& a = aAct_SetCfg[static_cast<size_t>(i)];
        const std::string s = "ActivityNameCfg - " + name;
        // Each field is assigned on every load, so a key removed from the file falls back to the
        // default given here and not to the value read before.
        a.S_BeginCode = ini.readString(s, "BeginCode", "");
        a.S_EndCode = ini.readString(s, "EndCode", "");
        a.S_EndTOut = ini.readInteger(s, "EndTOut", 10);
        a.S_ActTypCre = ini.readInteger(s, "ActTypCre", 0);
        a.S_ActTypSrv = ini.readInteger(s, "ActTypSrv", 0);
        a.S_ActEvalSw = ini.readBool(s, "ActEvalSw", false);
        a.S_MinOrCycl = ini.readBool(s, "MinOrCycl", false);
        a.S_ActRedPerc = ini.readInteger(s, "ActRedPerc", -1);
        a.S_Act100perc = ini.readInteger(s, "Act100perc", -1);
        a.S_ActMaxLen = ini.readInteger(s, "ActMaxLen", -1);
        a.S_ActInsSw = ini.readBool(s, "ActInsSw", false);
        a.S_ActInsLen = ini.readInteger(s, "ActInsLen", -1);
        a.S_ActInsPerc = ini.readInteger(s, "ActInsPerc", -1);
        a.S_ActSpeedChe = ini.readBool(s, "SpeedChe", false);
        a.S_ActSpeedReq = realOf(ini, s, "SpeedReq", -1.0);
        a.S_ActSpeedInt = ini.readInteger(s, "SpeedInt", -1);
    }
    // Refilled whole, so that a second load does not list an activity's groups twice.
    aAct_GroupsCfg.clear();
    for (const TAct_S_etDayRec& a : aAct_SetCfg) {
        const std::string s = "ActivityNameGroups - " + a.S_ActName;
        const std::vector<std::string> keys = ini.sectionKeys(s);
        if (keys.empty()) continue;
        // The first element is the activity's name and the rest are "key=value" texts in section
        // order: key K with value G becomes "K=G". Activities without group keys get no entry, so
        // positions here do not match those in aAct_SetCfg.
        std::vector<AnsiString> entry{a.S_ActName};
        for (const std::string& k : keys) entry.push_back(k + "=" + ini.readString(s, k, ""));
        aAct_GroupsCfg.push_back(entry);
    }
}

}  // namespace

void UpdateKordelIni(bool WithActivities) {
    // Done before anything is read, so it takes effect even when the load then fails.
    FetchViews().UserSelWorkPlaceClear();
    const QString path = CfgDirLo + "LocalSet/" + KordelIni::FileName;
    try {
        std::string bytes;
        QFile f(path);
        // A missing file is no error: bytes stays empty and the parsed document simply has no
        // keys, so the defaults below apply and no workplace is listed. Only a file that exists
        // but cannot be opened leads to the message.
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("open");
            bytes = f.readAll().toStdString();
        }
        const IniDocument ini(bytes);
        const std::string g = KordelIni::Glob::Section;
        // The present value serves as the default, so a missing key changes nothing; a value out
        // of range is pulled to the nearest limit, 140 to 100 for instance. The shift limits below
        // are kept in the same way but are not clamped.
        DaySet.NoteColorStat = std::clamp(ini.readInteger(g, "NoteColorStat", DaySet.NoteColorStat), 0, 100);
        DaySet.Shift1From = ini.readInteger(g, "Shift1From", DaySet.Shift1From);
        DaySet.Shift1To = ini.readInteger(g, "Shift1To", DaySet.Shift1To);
        DaySet.Shift2From = ini.readInteger(g, "Shift2From", DaySet.Shift2From);
        DaySet.Shift2To = ini.readInteger(g, "Shift2To", DaySet.Shift2To);
        DaySet.Shift3From = ini.readInteger(g, "Shift3From", DaySet.Shift3From);
        DaySet.Shift3To = ini.readInteger(g, "Shift3To", DaySet.Shift3To);
        IpOrMac = ini.readBool(g, "IpOrMac", IpOrMac);
        // Unlike its neighbours, a missing port returns to 8181 and not to the value in use.
        HttpPort = ini.readInteger(g, "HttpPort", 8181);
        FetchViews().CommonSettingsText(LngWi("SpolecneNastaven", "Společné nastavení ") + path);
        for (const std::string& name : ini.sectionValues("ModuleNameList")) workplaceFromIni(ini, name);
        if (WithActivities) activitiesFromIni(ini);
        // Both are emptied before the switch is read, so turning NoteAsPlanSw off in the file also
        // drops the entries of an earlier load.
        NoteAsPlanPre.clear();
        NoteAsPlanPreArr.clear();
        NoteAsPlanSw = ini.readBool(g, "NoteAsPlanSw", false);
        if (NoteAsPlanSw) {
            BarAsNoteCut = ini.readString(g, "BarAsNoteCut", BarAsNoteCut);
            NoteAsPlanPre = ini.readString(g, "NoteAsPlanPre", NoteAsPlanPreDef);
            // Takes no argument, so NoteAsPlanPre must already hold its new text here.
            NoteAsPlanPreToArr();
            NotePreDeleteToReport = ini.readBool(g, "NotePreDeleteToReport", NotePreDeleteToReport);
        }
    } catch (const std::exception&) {
        // Values assigned before the exception stay in force, as nothing is rolled back; the shift
        // labels are not refreshed in this case.
        plat::ShowMessage(Application_NameStr, Wi(L_NeCistSoubor) + "\r" + path, plat::PromptIcon::Error);
        return;
    }
    shiftLabels();
}

// ---- Database ----

namespace {

// The module connected, its dialect in d; false (with the alert) when it cannot connect.
bool connected(TdmDbAdoGlob* db, const char* who, const TDbDialect*& d) {
    // A null module means that none is installed, which is an ordinary state: the caller gets
    // false and no alert is written.
    if (!db) return false;
    TDbKind kind;
    // An open connection is used as it is; ConnectToDB is called only when ConnectedKind gives no
    // kind.
    if (!db->ConnectedKind(kind)) {
        const QString err = db->ConnectToDB();
        if (!err.isEmpty()) {
            // An empty text from ConnectToDB means success. A text of a single character is still
            // a failure but raises no alert; a longer one is recorded with the name of the calling
            // loader.
            if (err.size() > 1) AddWStrToAlerts(err + " >>" + who);
            return false;
        }
        // Asked again because the first call gave no kind; without one there is no dialect to
        // build the queries with.
        if (!db->ConnectedKind(kind)) return false;
    }
    d = &TDbDialect::Of(kind);
    return true;
}

// Clears ConnectedDB besides raising the alert, so that the module does not go on counting as
// connected after a failed query.
void queryFailed(TdmDbAdoGlob* db) {
    AddWStrToAlerts(QString::fromUtf8("Chyba při přístupu do databáze"));
    db->ConnectedDB.store(false);
}

// Only the number 1 counts as on. def decides for a missing tag: 1 makes it on, 0 or -1 makes it
// off.
bool tagOn(const AnsiString& x, const char* tag, int def) { return XmlTagInt(x, tag, def) == 1; }

// The database counterpart of workplaceFromIni, with the settings taken from the tags of one XML
// text. It leaves the virtual-workplace, colour and shift fields alone, so a record loaded earlier
// from the ini file keeps them.
void workplaceFromRow(const AnsiString& name, const AnsiString& X) {
    bool isNew = false;
    TTvk_S_etDayRec& r = tvkRecord(name, isNew);
    const AnsiString main = XmlTagStr(X, "ModulToGroup", "");
    // Added to existing records too, hence the duplicate test.
    if (!main.empty() && !contains(r.S_GroupsNames, main)) r.S_GroupsNames.push_back(main);
    r.S_IpAdresa = XmlTagStr(X, "IPAdr", "");
    r.S_EthPortx = XmlTagInt(X, "EthPort", -1);
    r.S_ConMode = XmlTagInt(X, "ConMode", 0);
    r.S_ApiMode = XmlTagInt(X, "ApiMode", 0);
    r.S_In1ifIn2on = XmlTagBool(X, "In1ifIn2on", false);
    r.S_In1multi = XmlTagReal(X, "In1multi", 1);
    r.S_In1unit = XmlTagStr(X, "In1unit", "ks");
    r.S_In1PerMinShow = XmlTagBool(X, "In1PerMinShow", false);
    r.S_In1OnAs1p = XmlTagBool(X, "In1OnAs1p", false);
    r.S_SaveAutoNotify2 = tagOn(X, "SaveAutoNotify2", -1);
    r.S_No012WorkMode = XmlTagInt(X, "No012WorkMode", 0);
    // The same choice of input as in the ini loader: In2 tags with whole counts for mode 1, In1
    // tags with real counts for mode 2, and no change for an unknown mode.
    switch (r.S_No012WorkMode) {
    case 1:
        r.S_In12WorkMode = XmlTagInt(X, "In2WorkMode", 0);
        r.S_In12WorkDelOff = XmlTagInt(X, "In2WorkDelOff", 1);
        r.S_In12WorkCntOff = XmlTagInt(X, "In2WorkCntOff", 1);
        r.S_In12WorkCntOn = XmlTagInt(X, "In2WorkCntOn", 2);
        break;
    case 2:
        r.S_In12WorkMode = XmlTagInt(X, "In1WorkMode", 0);
        r.S_In12WorkDelOff = XmlTagInt(X, "In1WorkDelOff", 1);
        r.S_In12WorkCntOff = XmlTagReal(X, "In1WorkCntOff", 1);
        r.S_In12WorkCntOn = XmlTagReal(X, "In1WorkCntOn", 2);
        break;
    case 0:
        r.S_In12WorkMode = 0, r.S_In12WorkDelOff = 1, r.S_In12WorkCntOff = 1.0, r.S_In12WorkCntOn = 2.0;
        break;
    default:
        break;
    }
    r.S_AlarmShow = tagOn(X, "AlarmShow", 1);
    r.S_AlarmHide = tagOn(X, "AlarmHide", 0);
    r.S_AlarmText = XmlTagStr(X, "AlarmStr", "");
    r.S_AlarmMode = XmlTagBool(X, "AlarmMode", false);
    r.S_ProductID = XmlTagInt(X, "ProductID", -1);
    r.S_SerialNo = XmlTagInt(X, "SerialNo", -1);
    XmlTagGroupsOn(X, r.S_GroupsNames);
    // The unassigned group is a last resort, given only when the main group, the group tags and
    // earlier loads have left the list empty.
    if (r.S_GroupsNames.empty()) r.S_GroupsNames.push_back(An(L_Nezarazene));
}

}  // namespace

// Reads the common values from the newest row of type 1, then the workplaces from the rows of type
// 2. The common values are applied as soon as they are read, so they may already have changed when
// the second query fails and the result is false.
bool UpdateKordelDB() {
    FetchViews().UserSelWorkPlaceClear();
    TdmDbAdoGlob* db = dmDbAdoGlob;
    const TDbDialect* d = nullptr;
    if (!connected(db, "UpdateKordelDB", d)) return false;
    const QString cfg = d->QuoteIdent("cfg"), id = d->QuoteIdent("id"), type = d->QuoteIdent("type"),
                  name = d->QuoteIdent("name"), xml = d->XmlAsText(d->QuoteIdent("xmlmix"));
    AnsiString glob;
    QString err = db->SelectRows(d->SelectTop(1, xml, "FROM " + cfg + " WHERE " + type + " = 1 ORDER BY " + id + " DESC"),
                                 {}, [&](QSqlQuery& q) { glob = An(q.value(0).toString()); });
    // Without such a row, or with an empty text in it, the common values stay as they are.
    if (err.isEmpty() && !glob.empty()) {
        // Here a missing tag does not keep the present value: the shift limits become -1, and
        // NoteColorStat is clamped from -1 to 0.
        DaySet.NoteColorStat = std::clamp(XmlTagInt(glob, "NoteColorStat", -1), 0, 100);
        DaySet.Shift1From = XmlTagInt(glob, "Shift1From", -1);
        DaySet.Shift1To = XmlTagInt(glob, "Shift1To", -1);
        DaySet.Shift2From = XmlTagInt(glob, "Shift2From", -1);
        DaySet.Shift2To = XmlTagInt(glob, "Shift2To", -1);
        DaySet.Shift3From = XmlTagInt(glob, "Shift3From", -1);
        DaySet.Shift3To = XmlTagInt(glob, "Shift3To", -1);
        IpOrMac = XmlTagBool(glob, "IpOrMac", false);
        FetchViews().CommonSettingsText(LngWi("SpolecneNastaven", "Společné nastavení ") +
                                    QString::fromUtf8("ve vybrané databázi v tabulce [cfg]"));
    }
    // The newest row of every workplace, in the order of their newest rows.
    std::vector<std::pair<AnsiString, AnsiString>> rows;
    // The subquery picks the highest id for each name, so a workplace saved as rows 4, 9 and 12
    // gives only row 12. The rows are collected first and applied after the error check, so a
    // query that breaks off halfway leaves aTvk_Set untouched.
    if (err.isEmpty())
        err = db->SelectRows("SELECT c." + name + ", " + d->XmlAsText("c." + d->QuoteIdent("xmlmix")) + " FROM " + cfg +
                                 " c WHERE c." + type + " = 2 AND c." + name + " IS NOT NULL AND c." + id +
                                 " = (SELECT MAX(n." + id + ") FROM " + cfg + " n WHERE n." + type + " = 2 AND n." +
                                 name + " = c." + name + ") ORDER BY c." + id,
                             {}, [&](QSqlQuery& q) { rows.emplace_back(An(q.value(0).toString()), An(q.value(1).toString())); });
    if (!err.isEmpty()) {
        queryFailed(db);
        return false;
    }
    // A workplace whose newest row has no XML is passed over; its record is not filled from an
    // older row instead.
    for (const auto& [n, x] : rows)
        if (!x.empty()) workplaceFromRow(n, x);
    shiftLabels();
    return true;
}

// LastLogId selects the branch: negative means that no row has been read yet. Both branches hand
// their rows to the same apply in ascending id, so that later events are laid over earlier ones.
bool UpdateOnlineDb() {
    TdmDbAdoGlob* db = dmDbAdoGlob;
    const TDbDialect* d = nullptr;
    if (!connected(db, "UpdateOnlineDb", d)) return false;
    QString cols;
    for (const char* c : {"id", "datetime", "type1", "type2", "name", "input", "value"}) {
        const QString q = d->QuoteIdent(c);
        // The date is fetched as text through the dialect, as its conversion differs between
        // database kinds; the XML column appended below is treated likewise.
        cols += (cols.isEmpty() ? "" : ", ") + (QString(c) == "datetime" ? d->TextFromDateTime(q) : q);
    }
    cols += ", " + d->XmlAsText(d->QuoteIdent("xmlmix"));
    const QString log = d->QuoteIdent("log"), id = d->QuoteIdent("id");
    const TDateTime recent = Now() - kOnlineRowsSeconds / 86400.0;
    TCsvRecLi rec;
    // Each row is decoded, but only one younger than the limit goes on to the on-line state. rec
    // is reused from row to row and cleared after the last.
    auto apply = [&](QSqlQuery& q) {
        DbRowToRecLi(q, rec);
        // Each row on its own day: just after midnight the rows of the evening before still count
        // as recent, and as today's they would stand above every alarm and run of the new day.
        if (rec.L_DaTi > recent) CRLrecToOnlineArr(DayLogName(DateOf(rec.L_DaTi)), rec);
    };
    QString err;
    if (LastLogId < 0) {
        // At the first call only the newest rows matter; they are applied oldest first.
        std::vector<int64_t> ids;
        // The newest rows can only be cut off in descending order, while they must be applied in
        // ascending order, so this query fetches just the ids. With ids 500 down to 401,
        // ids.back() is 401 and the next query reads from 401 upwards, including any row added in
        // the meantime.
        err = db->SelectRows(d->SelectTop(kLogPage, id, "FROM " + log + " ORDER BY " + id + " DESC"), {},
                             [&](QSqlQuery& q) { ids.push_back(q.value(0).toLongLong()); });
        if (err.isEmpty() && !ids.empty())
            err = db->SelectRows("SELECT " + cols + " FROM " + log + " WHERE " + id + " >= ? ORDER BY " + id,
                                 {QVariant::fromValue(ids.back())}, apply);
    } else {
        // Every row since the last call, page by page, so that none is passed over.
        for (;;) {
            // Remembered so that the check after the page can tell whether LastLogId has moved.
            const int32_t before = LastLogId;
            int got = 0;
            err = db->SelectRows(d->SelectTop(kLogPage, cols, "FROM " + log + " WHERE " + id + " > ? ORDER BY " + id),
                                 {QVariant(before)}, [&](QSqlQuery& q) {
                                     ++got;
                                     apply(q);
                                 });
            // A page that is not full is the last: 250 new rows come as 100, 100 and 50, while 200
            // take a third, empty page. If LastLogId did not move, the next query would return the
            // same page again without end, so the loop stops then too.
            if (!err.isEmpty() || got < kLogPage || LastLogId <= before) break;
        }
    }
    CsvRecLiClear(rec);
    if (!err.isEmpty()) {
        queryFailed(db);
        return false;
    }
    return true;
}

// Overwrites aExtDbTab from its start, row by row, and never shrinks it; UseOn tells which entries
// belong to the latest read. Readers of the table have to test it.
bool UpdateExternDb() {
    TdmDbAdoGlob* db = dmDbAdoExt;
    const TDbDialect* d = nullptr;
    if (!connected(db, "UpdateExternDb", d)) return false;
    // "schema.table" names each part; any other text is one identifier.
    QString table;
    // An identifier cannot be bound as a query parameter, so the name goes into the SQL text with
    // each part quoted by the dialect: a.b becomes two quoted names joined by a dot.
    for (const QString& part : ExtDbToTvgCliTable.split('.'))
        table += (table.isEmpty() ? "" : ".") + d->QuoteIdent(part);
    QString cols;
    for (const char* c : {"ResourceId", "Pracoviste", "Vyrobek", "Material", "SarzeMaterialu", "Stav", "VyrobekNazev"})
        cols += (cols.isEmpty() ? "" : ", ") + d->QuoteIdent(c);
    size_t i = 0;
    const QString err = db->SelectRows(d->SelectTop(1000, cols, "FROM " + table), {}, [&](QSqlQuery& q) {
        // Grows by one entry only when the rows outnumber those of earlier reads; otherwise the
        // old entry is reused.
        if (aExtDbTab.size() < i + 1) aExtDbTab.emplace_back();
        TExtDbRec& e = aExtDbTab[i++];
        e.ResourceId = q.value(0).toInt();
        e.Pracoviste = An(q.value(1).toString());
        e.Vyrobek = An(q.value(2).toString());
        e.Material = An(q.value(3).toString());
        e.SarzeMaterialu = An(q.value(4).toString());
        e.Stav = q.value(5).toInt();
        e.VyrobekNazev = An(q.value(6).toString());
        e.UseOn = true;
    });
    // After an error the rows already received stay in the table, and older entries behind them
    // keep their UseOn. The alert carries the database's own text here, unlike that of
    // queryFailed.
    if (!err.isEmpty()) {
        db->ConnectedDB.store(false);
        AddWStrToAlerts(QString::fromUtf8("Chyba při přístupu do databáze :") + err);
        return false;
    }
    // If an earlier read gave 10 rows and this one 7, entries 7 to 9 are switched off so that
    // their old contents are no longer matched.
    for (size_t k = i; k < aExtDbTab.size(); ++k) aExtDbTab[k].UseOn = false;
    return true;
}
