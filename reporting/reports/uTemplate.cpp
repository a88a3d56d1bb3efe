/*
 * Stores the report filter as one INI document per template name, applies such a document to the
 * filter's globals again, and describes its contents for display. Saving builds a new document
 * from the filter's lists and modes and replaces the file in one step. Applying reads one snapshot
 * and sets days, time and ticks in that order, announcing a change only after its values are in
 * place. TemplateInfo and TemplatePartRows read the same keys without touching the filter, and the
 * part names the first puts out are those the second takes. A changed key or part name therefore
 * concerns several functions at once.
 */
#include "reporting/reports/uTemplate.h"

#include "common/uAnsiCompat.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"

#include <QFile>

namespace {

// The position is the period number 0..7, used as OdDoRelatNdx, passed to RelOdDoDenFunc and
// shared with kRelTexts. The keywords are stored in the template files, so a renamed one would no
// longer be found in existing templates. The count 8 is written out in RelFromToNdx and
// TemplateSaveFilter.
const char* const kRelKeywords[] = {"Today", "Yesterday", "ThisWeek", "LastWeek", "ThisMonth", "LastMonth", "ThisYear", "LastYear"};


// A type group's "=" is "^" in a template key.
AnsiString actGroupKey(const AnsiString& text) { return !text.empty() && text[0] == '=' ? "^" + text.substr(1) : text; }

// Items without text are skipped, as they give no key. The "=" has to be exchanged because in an
// INI line the first "=" ends the key: a group "=Abc" is stored as "^Abc".
void writeItems(plat::IniDocument& d, const char* section, const TCheckList& l, bool actGroups) {
    for (const TCheckItem& i : l)
        if (!i.Text.empty()) d.setValue(section, actGroups ? actGroupKey(i.Text) : i.Text, i.Checked ? "1" : "0");
}

// The stored ticks into a list; true when the section exists.
bool readItems(const plat::IniDocument& d, const char* section, TCheckList& l, bool actGroups) {
    // The list is still untouched here, so on false the caller can leave its mode as it is.
    if (!d.sectionExists(section)) return false;
    // The loop runs over the list and not over the file: an item the template does not know keeps
    // its tick, and a stored key without an item is ignored. A stored value other than "1"
    // unticks.
    for (TCheckItem& i : l) {
        std::string v;
        if (d.readValue(section, actGroups ? actGroupKey(i.Text) : i.Text, v)) i.Checked = v == "1";
    }
    return true;
}

// The mode to store: 1 for single items, 0 for groups. When both lists are saved, the mode in use
// decides which of them is applied later. Callers ask only with at least one flag set, since
// neither would also give 0.
int modeOf(bool sel, bool grp, int current) { return sel && grp ? current : sel ? 1 : 0; }

}  // namespace

// The comparison is exact, including case, and an empty text gives -1. TemplateApplyFilter takes
// -1 as the sign to use the stored from and to days instead.
int RelFromToNdx(const QString& keyword) {
    for (int i = 0; i < 8; ++i)
        if (keyword == kRelKeywords[i]) return i;
    return -1;
}

bool TemplateNameValid(const QString& name) {
    static const QString forbidden = "\"'*/:<>?\\|";
    // A name made of blanks alone counts as empty.
    if (name.trimmed().isEmpty() || name.contains("..")) return false;
    for (QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 32) return false;
    return true;
}

// Nothing is checked here, so callers test TemplateNameValid first. The name "Week" gives
// Template_Week.ini directly behind CfgDirLo.
QString TemplatePath(const QString& name) { return CfgDirLo + "Template_" + name + ".ini"; }

bool TemplateSaveFilter(const QString& name, const TTemplateParts& p) {
    // An invalid name returns without a message; the error box below belongs to a failed write.
    if (!TemplateNameValid(name)) return false;
    // The document starts empty and is not merged with the old file, so only what is set below
    // remains in the template.
    plat::IniDocument d;
    const bool one = p.Day1Date || p.Day1Relat, range = p.OdDoDate || p.OdDoRelat;
    // 1 means one day, 2 a range. With both saved, the mode in use decides; with neither, the key
    // is left out and applying the template leaves the days alone.
    if (one || range) d.setValue("Glob", "SelDayMode", std::to_string(one && range ? FtrDayMode : one ? 1 : 2));
    // The fixed day wins over the relative one when both flags are set; the same holds for the
    // range below.
    if (p.Day1Date)
        d.setValue("Glob", "SelestedDay", lstDayList1.Selected().toStdString());
    else if (p.Day1Relat)
        d.setValue("Glob", "SelestedDay", p.Day1RelatNdx == 1 ? "Yesterday" : "Today");
    if (p.OdDoDate) {
        d.setValue("Glob", "SelDayFrom", lstDayListOd.Selected().toStdString());
        d.setValue("Glob", "SelDayTo", lstDayListDo.Selected().toStdString());
    } else if (p.OdDoRelat && p.OdDoRelatNdx >= 0 && p.OdDoRelatNdx < 8) {
        // The condition above keeps the index inside kRelKeywords.
        d.setValue("Glob", "SelDayFromTo", kRelKeywords[p.OdDoRelatNdx]);
    }
    if (p.Time) {
        // Only the details of the current choice follow: an offset for 24 hours, two minute values
        // for from-to, nothing more for a shift.
        d.setValue("Glob", "RbTime", FtrRbTimeName(FtrRbTime));
        if (FtrRbTime == TFtrTime::Hour24) d.setValue("Glob", "SelHourOfset", std::to_string(FtrOfsPosition));
        if (FtrRbTime == TFtrTime::FromTo) {
            d.setValue("Glob", "SelMinFrom", std::to_string(FtrMinFrom));
            d.setValue("Glob", "SelMinTo", std::to_string(FtrMinTo));
        }
    }
    if (p.TvkSel || p.TvkGrp) {
        d.setValue("Glob", "SelPlaceMode", std::to_string(modeOf(p.TvkSel, p.TvkGrp, FtrPlaceMode)));
        // A section is written only for a list that was asked for, because TemplateInfo takes the
        // section's existence as the sign that the list is part of the template.
        if (p.TvkSel) writeItems(d, "SelectedPlace", chklSelTvk, false);
        if (p.TvkGrp) writeItems(d, "SelectedGroup", chklGrpTvk, false);
    }
    if (p.ActSel || p.ActGrp) {
        d.setValue("Glob", "SelActivityMode", std::to_string(modeOf(p.ActSel, p.ActGrp, FtrActMode)));
        if (p.ActSel) writeItems(d, "SelectedActivity", chklSelAct, false);
        if (p.ActGrp) writeItems(d, "SelectedActGroup", chklGrpAct, true);
    }
    const QString path = TemplatePath(name);
    // The whole file is replaced at once: a failed write leaves the old template as it was.
    const bool ok = plat::ReplaceFileAtomic(path, d.serialize());
    if (!ok) plat::ShowMessage("Tarvex", Wi(L_NeZapsSoubor) + "\r" + path, plat::PromptIcon::Error);
    return ok;
}

bool TemplateDelete(const QString& name) {
    // The order matters: the name is checked before it becomes a path, and a missing file ends in
    // false before the removal is tried.
    return TemplateNameValid(name) && QFile::exists(TemplatePath(name)) && QFile::remove(TemplatePath(name));
}

bool TemplateApplyFilter(const QString& name) {
    if (!TemplateNameValid(name) || !QFile::exists(TemplatePath(name))) return false;
    // One snapshot serves all reads below, so they see the same state of the file.
    const plat::IniDocument d = plat::IniFile(TemplatePath(name)).Snapshot();
    auto text = [&](const char* key) { return QString::fromStdString(d.readString("Glob", key, "")); };
    // Receives the value when only the presence of a key is asked for; its content is not used.
    std::string probe;
    auto has = [&](const char* section, const char* key) { return d.readValue(section, key, probe); };

    const int mode = d.readInteger("Glob", "SelDayMode", 0);
    if (mode == 1) {
        QString day = text("SelestedDay");
        // The relative words are turned into a day file name now, not at saving, so the same
        // template gives another day tomorrow.
        if (day == "Today") day = TodayDayLogName();
        if (day == "Yesterday") day = YesterdayDayLogName();
        // The change is announced only when the list accepted the day.
        if (lstDayList1.Select(day)) FtrDayListChange(TFtrSender::DayList1);
    } else if (mode == 2) {
        const int rel = RelFromToNdx(text("SelDayFromTo"));
        // A known period keyword wins over stored days. Otherwise both days must be selected; when
        // the from day fails, the to day is not tried.
        const bool chosen = rel >= 0 ? RelOdDoDenFunc(rel)
                                     : lstDayListOd.Select(text("SelDayFrom")) && lstDayListDo.Select(text("SelDayTo"));
        if (chosen) FtrDayListChange(TFtrSender::CbbSablony);
    }

    if (has("Glob", "RbTime")) {
        const QString rb = text("RbTime");
        if (rb == "rb24Hour") {
            FtrHourOfs = d.readInteger("Glob", "SelHourOfset", 0);
            // The offset is set and handed to edtOfs_PosProc before the change is announced.
            edtOfs_PosProc(FtrHourOfs);
            FtrTimeChange(TFtrSender::Rb24Hour);
        } else if (rb == "rbShift1" || rb == "rbShift2" || rb == "rbShift3") {
            const TFtrSender s[] = {TFtrSender::RbShift1, TFtrSender::RbShift2, TFtrSender::RbShift3};
            // The last digit picks the sender: "rbShift2" gives 2 - 1 = 1, the second entry. The
            // condition above limits the digit to 1..3.
            FtrTimeChange(s[rb.back().digitValue() - 1]);
        } else if (rb == "rbFromTo") {
            // Both ends are taken together or not at all, so half a pair cannot be mixed with the
            // limit now in use.
            if (has("Glob", "SelMinFrom") && has("Glob", "SelMinTo")) {
                FtrMinFrom = d.readInteger("Glob", "SelMinFrom", 0);
                FtrMinTo = d.readInteger("Glob", "SelMinTo", 1439);
            }
            // Row 0 holds the headings. It must exist before rows are searched or added, since row
            // 0 also means "not found" below.
            if (sgOdDo.empty()) sgOdDo.push_back({"1", "Od  hod:min", "Do  hod:min"});
            FromToMarkRows();
            size_t row = 0;
            // Looks for a row that already holds these times, so that applying a template twice
            // does not add it twice. FromToRowValid comes first, so only valid rows have their
            // texts converted.
            for (size_t r = 1; r < sgOdDo.size() && row == 0; ++r)
                if (FromToRowValid(r) && HodMinStrToMin(sgOdDo[r][1]) == FtrMinFrom && HodMinStrToMin(sgOdDo[r][2]) == FtrMinTo)
                    row = r;
            if (row == 0) {
                sgOdDo.push_back({"", MinToHodMinStr(FtrMinFrom), MinToHodMinStr(FtrMinTo)});
                row = sgOdDo.size() - 1;
            }
            // The row used, found or added, gets its mark in the first column before the time
            // change is announced.
            sgOdDo[row][0] = "5";
            FtrTimeChange(TFtrSender::RbFromTo);
        }
    }

    bool selection = false;
    const int place = d.readInteger("Glob", "SelPlaceMode", -1);
    // The mode changes only when the matching section exists. The default -1 fits neither branch,
    // so a template without the key leaves the workplaces alone.
    if (place == 1 && readItems(d, "SelectedPlace", chklSelTvk, false)) {
        FtrPlaceMode = 1;
        selection = true;
        // Ticks of single workplaces are also written to Tarvex.ini; the group branch below does
        // not do this.
        plat::IniFile ini(CfgDirLo + "Tarvex.ini");
        ini.Modify([](plat::IniDocument& t) {
            for (const TCheckItem& i : chklSelTvk)
                if (!i.Text.empty()) t.setValue("SelectedPlace", i.Text, i.Checked ? "1" : "0");
        });
    } else if (place == 0 && readItems(d, "SelectedGroup", chklGrpTvk, false)) {
        FtrPlaceMode = 0;
        selection = true;
    }
    const int act = d.readInteger("Glob", "SelActivityMode", -1);
    if (act == 1 && readItems(d, "SelectedActivity", chklSelAct, false)) {
        FtrActMode = 1;
        selection = true;
    } else if (act == 0 && readItems(d, "SelectedActGroup", chklGrpAct, true)) {
        FtrActMode = 0;
        selection = true;
    }
    // Called once after both lists, so that workplace and activity ticks take effect together.
    if (selection) FtrSelectionApply();
    return true;
}

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Works for both forms SelestedDay can have, a relative word or a day file name.
QString dayText(const QString& name) {
    if (name == "Today") return u8("dnes");
    if (name == "Yesterday") return u8("včera");
    return FiNameToDateStr(name) + " " + FiNameToDayName(name);
}

// Same order as kRelKeywords, since one index serves both.
const char* const kRelTexts[] = {"dnes", "včera", "tento týden", "minulý týden", "tento měsíc", "minulý měsíc", "tento rok", "minulý rok"};

}  // namespace

TTemplateInfo TemplateInfo(const QString& name) {
    TTemplateInfo t;
    TTemplateParts& sw = t.Switches;
    sw = TTemplateParts();
    // These three are on by default in TTemplateParts. They are cleared so that a switch is on
    // only when the file holds its part, and all are off for a missing file.
    sw.Day1Date = sw.Time = sw.TvkSel = false;
    if (!TemplateNameValid(name) || !QFile::exists(TemplatePath(name))) {
        t.Status = u8("Soubor se šablonou zatím neexistuje");
        return t;
    }
    t.Exists = true;
    const plat::IniDocument d = plat::IniFile(TemplatePath(name)).Snapshot();
    std::string v;
    int parts = 0;
    // Adds one filter part to the status texts and counts it. The item names must stay equal to
    // those TemplatePartRows compares with, or it would show another section.
    auto part = [&](const char* text, std::initializer_list<const char*> items) {
        t.Parts += u8(text) + ", ";
        for (const char* i : items) t.PartItems << u8(i);
        ++parts;
    };
    if (d.readValue("Glob", "SelDayMode", v)) {
        part("Datum", {"Datum"});
        const int mode = d.readInteger("Glob", "SelDayMode", 0);
        const QString day = QString::fromStdString(d.readString("Glob", "SelestedDay", ""));
        // Gives -1 for stored days as well as for an unknown keyword; both then count as a range
        // by date.
        const int rel = RelFromToNdx(QString::fromStdString(d.readString("Glob", "SelDayFromTo", "")));
        if (mode == 1 && (day == "Today" || day == "Yesterday")) {
            sw.Day1Relat = true;
            sw.Day1RelatNdx = day == "Yesterday" ? 1 : 0;
        } else if (mode == 1 && !day.isEmpty()) {
            sw.Day1Date = true;
        } else if (mode == 2 && rel >= 0) {
            sw.OdDoRelat = true;
            sw.OdDoRelatNdx = rel;
        } else if (mode == 2) {
            sw.OdDoDate = true;
        }
    }
    if (d.readValue("Glob", "RbTime", v)) {
        part("Čas", {"Čas"});
        sw.Time = true;
    }
    // Does not use the helper above, because here the items depend on which sections exist and not
    // on the mode key alone.
    auto selection = [&](const char* modeKey, const char* text, const char* selSection, const char* grpSection,
                         const char* selItem, const char* grpItem, bool& sel, bool& grp) {
        if (!d.readValue("Glob", modeKey, v)) return;
        t.Parts += u8(text) + ", ";
        ++parts;
        if (d.sectionExists(selSection)) t.PartItems << u8(selItem), sel = true;
        // With both sections stored, both items are listed but only the group switch stays on.
        if (d.sectionExists(grpSection)) t.PartItems << u8(grpItem), grp = true, sel = false;
    };
    selection("SelPlaceMode", "Pracoviště", "SelectedPlace", "SelectedGroup", "Pracoviště jednotlivě",
              "Pracoviště po skupinách", sw.TvkSel, sw.TvkGrp);
    selection("SelActivityMode", "Aktivity", "SelectedActivity", "SelectedActGroup", "Aktivity jednotlivě",
              "Aktivity po skupinách", sw.ActSel, sw.ActGrp);
    t.Status = u8("Soubor s šablonou obsahuje nastavení pro : ");
    if (parts > 0) t.Status += u8("Filtry, ");
    // The chart section is only looked for; its content is not read here.
    t.HasChart = d.sectionExists("ChartSet");
    if (t.HasChart) t.Status += u8("Graf k sestavě");
    return t;
}

std::vector<std::pair<QString, QString>> TemplatePartRows(const QString& name, const QString& part) {
    std::vector<std::pair<QString, QString>> rows;
    if (!TemplateNameValid(name) || !QFile::exists(TemplatePath(name))) return rows;
    const plat::IniDocument d = plat::IniFile(TemplatePath(name)).Snapshot();
    auto text = [&](const char* key) { return QString::fromStdString(d.readString("Glob", key, "")); };
    if (part == u8("Datum")) {
        const int mode = d.readInteger("Glob", "SelDayMode", 0);
        if (mode == 1) {
            rows.emplace_back("Mode", u8("1 den"));
            rows.emplace_back("Den", dayText(text("SelestedDay")));
        } else if (mode == 2) {
            rows.emplace_back("Mode", u8("Od - Do"));
            const int rel = RelFromToNdx(text("SelDayFromTo"));
            // The stored text and not the index decides: an unknown keyword shows question marks,
            // while a missing one leads to the two days.
            if (!text("SelDayFromTo").isEmpty())
                rows.emplace_back(u8("Od - Do"), rel >= 0 ? u8(kRelTexts[rel]) : u8("??????"));
            else {
                rows.emplace_back("Od", dayText(text("SelDayFrom")));
                rows.emplace_back("Do", dayText(text("SelDayTo")));
            }
        } else {
            rows.emplace_back("Mode", "?????");
        }
    } else if (part == u8("Čas")) {
        const QString rb = text("RbTime");
        if (rb == "rb24Hour") {
            rows.emplace_back("Mode", u8("24 hodin"));
            rows.emplace_back(u8("Posun začátku"), QString::number(d.readInteger("Glob", "SelHourOfset", 0)));
        } else if (rb == "rbShift1" || rb == "rbShift2" || rb == "rbShift3") {
            const char* names[] = {"první směna", "druhá směna", "třetí směna"};
            rows.emplace_back("Mode", u8(names[rb.back().digitValue() - 1]));
        } else if (rb == "rbFromTo") {
            rows.emplace_back("Mode", u8("časový úsek od do"));
            rows.emplace_back(u8("Od hod:min"), MinToHodMinStr(d.readInteger("Glob", "SelMinFrom", 0)));
            rows.emplace_back(u8("Do hod:min"), MinToHodMinStr(d.readInteger("Glob", "SelMinTo", 0)));
        } else {
            rows.emplace_back("Mode", "?????");
        }
    } else {
        // A part name that matches nothing above is treated as the activity groups, so callers
        // should pass a text from PartItems.
        const char* section = part == u8("Pracoviště jednotlivě") ? "SelectedPlace"
                              : part == u8("Pracoviště po skupinách") ? "SelectedGroup"
                              : part == u8("Aktivity jednotlivě")    ? "SelectedActivity"
                                                                     : "SelectedActGroup";
        // The rows come from the file's keys and not from the current lists, so items that no
        // longer exist are shown too. Group keys appear in their stored form, with "^".
        for (const std::string& k : d.sectionKeys(section))
            rows.emplace_back(Wi(k), d.readString(section, k, "") == "1" ? "on" : "off");
    }
    return rows;
}
