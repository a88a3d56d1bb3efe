#include "reporting/views/uAlarm.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLanguage.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uOnlineState.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/views/uTarvexIni.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kSectionPrefix = "AlarmForm - ";
constexpr const char* kCloseKey = "Close";

IAlarmWindows gSilent;
IAlarmWindows* gWindows = nullptr;

// A close time as known in memory.
struct TCloseTime {
    TDateTime At = 0;     // 0: never closed
    bool Unreadable = false;  // the file holds a value that is no date and time
    bool Reported = false;    // the unreadable value or the unusable name was reported
};

// Keyed by the workplace name in upper case: the file compares section names without case.
std::unordered_map<std::string, TCloseTime> gCloseTimes;
bool gCloseTimesRead = false;
std::vector<TAlarmFormState> gForms;
// Per entry of aTvk_Alr: the name its slot of gCloseTimes was found for, and the slot (the map's
// elements stay where they are), so that a check does not look the name up again.
struct TCloseSlot {
    std::string Name;
    TCloseTime* Slot = nullptr;
};
std::vector<TCloseSlot> gCloseSlots;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

std::string closeKey(const std::string& workplace) { return AnUpperCase(workplace); }

TAlarmFormState& form(int i) {
    if (gForms.size() <= static_cast<size_t>(i)) gForms.resize(static_cast<size_t>(i) + 1);
    return gForms[static_cast<size_t>(i)];
}

// Every stored close time in one read of Tarvex.ini. A missing file holds none; a file that
// cannot be read is reported, and the alarms then show as if never closed.
void readCloseTimes() {
    gCloseTimesRead = true;
    gCloseTimes.clear();
    const QString path = TarvexIniPath();
    if (!QFileInfo::exists(path)) return;
    plat::ReadOnlyFile f(path);
    std::string bytes;
    if (!f.isOpen() || !f.readAll(bytes)) {
        AddWStrToAlerts(LngWi("NepodariloSeZaps", "Nepodařilo se zapsat do soubou") + "\r" + path);
        return;
    }
    const plat::IniDocument doc(bytes);
    const size_t prefixLen = std::char_traits<char>::length(kSectionPrefix);
    for (const std::string& section : doc.sections()) {
        if (section.size() <= prefixLen || AnUpperCase(section.substr(0, prefixLen)) != AnUpperCase(kSectionPrefix))
            continue;
        std::string value;
        if (!doc.readValue(section, kCloseKey, value)) continue;
        TCloseTime& c = gCloseTimes[closeKey(section.substr(prefixLen))];
        // The first section of a name is the one the file's reads give.
        if (c.At != 0 || c.Unreadable) continue;
        c.Unreadable = !AlarmCloseTimeRead(value, c.At);
    }
}

TCloseTime& closeTimeOf(const std::string& workplace) {
    if (!gCloseTimesRead) readCloseTimes();
    return gCloseTimes[closeKey(workplace)];
}

TCloseTime& closeTimeOfEntry(int i, const std::string& workplace) {
    if (gCloseSlots.size() <= static_cast<size_t>(i)) gCloseSlots.resize(static_cast<size_t>(i) + 1);
    TCloseSlot& c = gCloseSlots[static_cast<size_t>(i)];
    if (!c.Slot || c.Name != workplace) {
        c.Slot = &closeTimeOf(workplace);
        c.Name = workplace;
    }
    return *c.Slot;
}

// A stored value that is no date would hold back every alarm of the workplace for good, as its
// window could never be shown and closed to write a good one: it is reported once and the
// alarm shows.
void reportUnreadable(const std::string& workplace, TCloseTime& c) {
    if (c.Reported) return;
    c.Reported = true;
    AddWStrToAlerts(LngWi("NepodariloSePres", "Nepodařilo se přečíst datum z ") + TarvexIniPath() + ", " +
                    LngWi("Sekce", "sekce") + " [" + Wi(kSectionPrefix + workplace) + "], " +
                    LngWi("Hodnota", "hodnota") + " " + kCloseKey);
}

// The alarm's moment from the day file's name and the minute of the day; false after the alert.
bool alarmMoment(const TTvk_A_larmRec& a, TDateTime& moment) {
    const AnsiString& name = a.A_TodayFiName;
    if (name.size() < 10) {
        AddStrToAlerts("Err aTvk_Alr[I].A_TodayFiName = |" + name + "|");
        return false;
    }
    if (a.A_AlarmTime > 3600) {
        AddStrToAlerts("Err aTvk_Alr[I].A_AlarmTime = " + std::to_string(a.A_AlarmTime));
        return false;
    }
    // Two digits at a place of the name; -1 when they are none.
    auto two = [&](size_t at) {
        const char a = name[at], b = name[at + 1];
        return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
    };
    const int year = two(3), month = two(5), day = two(7);
    TDateTime date = 0, time = 0;
    if (year < 0 || month < 0 || day < 0 || !TryEncodeDate(2000 + year, month, day, date) ||
        !TryEncodeTime(a.A_AlarmTime / 60, a.A_AlarmTime % 60, 0, 0, time)) {
        AddWStrToAlerts(LngWi("NepodariloSePrev", "Nepodařilo se převést datum a čas z Log souboru") + "\r" + Wi(name) +
                        "  " + QString::number(a.A_AlarmTime));
        return false;
    }
    moment = date + time;
    return true;
}

// A new alarm of entry i: its window filled, placed on first use and shown.
void showNewAlarm(int i, TTvk_A_larmRec& a) {
    TCloseTime& closed = closeTimeOfEntry(i, a.A_TvkName);
    if (closed.Unreadable) reportUnreadable(a.A_TvkName, closed);
    TDateTime moment = 0;
    if (!alarmMoment(a, moment)) return;
    if (!closed.Unreadable && moment < closed.At) return;
    TAlarmFormState& f = form(i);
    if (!f.Created) {
        f.Created = true;
        int top = 0, left = 0;
        AlarmWindows().MainTopLeft(top, left);
        f.Top = top + i * 25 + 90;
        f.Left = left + i * 10 + 15;
    }
    const QString name = Wi(a.A_TvkName);
    f.Caption = "Tarvex - Alarm - " + name;
    f.Workplace = name;
    f.Time = QString::fromLatin1(FormatDateTime("d.m.yyyy hh:nn", moment).c_str());
    bool show = true;
    const int s = TvkSetNdx(a.A_TvkName);
    if (s >= 0) {
        const TTvk_S_etDayRec& set = aTvk_Set[static_cast<size_t>(s)];
        f.Text = Wi(set.S_AlarmText);
        a.A_AutoHide = set.S_AlarmHide;
        show = set.S_AlarmShow;
    }
    a.A_AlarmState = 2;
    if (show) f.Visible = true;
    AlarmWindows().AlarmFormUpdate(i, f);
}

void hideOverAlarm(int i, TTvk_A_larmRec& a) {
    if (a.A_AutoHide && static_cast<size_t>(i) < gForms.size() && gForms[static_cast<size_t>(i)].Created &&
        gForms[static_cast<size_t>(i)].Visible) {
        AlarmWindows().AlarmFormHide(i);
        AlarmFormClose(i);
    }
    a.A_AlarmState = 4;
}

}  // namespace

IAlarmWindows& AlarmWindows() { return gWindows ? *gWindows : gSilent; }
void InstallAlarmWindows(IAlarmWindows* windows) { gWindows = windows; }

void AnyAlarmProc() {
    AlarmCheckWanted = false;
    for (size_t i = 0; i < aTvk_Alr.size(); ++i) {
        TTvk_A_larmRec& a = aTvk_Alr[i];
        if (a.A_AlarmState == 1)
            showNewAlarm(static_cast<int>(i), a);
        else if (a.A_AlarmState == 3)
            hideOverAlarm(static_cast<int>(i), a);
    }
}

std::string AlarmSectionName(const std::string& workplace) {
    const std::string section = kSectionPrefix + workplace;
    for (unsigned char c : workplace)
        if (c < 0x20 || c == 0x7f) return {};
    return plat::IniDocument::validSectionName(section) ? section : std::string();
}

bool AlarmCloseTimeRead(const std::string& text, TDateTime& closeTime) {
    static const QRegularExpression iso("^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})$");
    const QString t = QString::fromLatin1(text.c_str()).trimmed();
    const auto m = iso.match(t);
    if (m.hasMatch()) {
        TDateTime date = 0, time = 0;
        if (!TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), date) ||
            !TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0, time))
            return false;
        closeTime = date + time;
        return true;
    }
    return TryStrToDateTime(t.toStdString(), closeTime);
}

bool AlarmFormClose(int i) {
    if (i < 0 || static_cast<size_t>(i) >= aTvk_Alr.size()) return true;
    form(i).Visible = false;
    const std::string& name = aTvk_Alr[static_cast<size_t>(i)].A_TvkName;
    TCloseTime& closed = closeTimeOfEntry(i, name);
    const TDateTime now = Now();
    const std::string section = AlarmSectionName(name);
    if (section.empty()) {
        // No section can carry the name: the close holds for this run only.
        closed = {now, false, closed.Reported};
        if (!closed.Reported) {
            closed.Reported = true;
            AddWStrToAlerts(u("Čas zavření alarmu se neuloží, název pracoviště nelze použít v souboru ") +
                            TarvexIniPath() + ": " + Wi(name));
        }
        return true;
    }
    if (!plat::IniFile(TarvexIniPath()).WriteString(section, kCloseKey, DateTimeToIsoFixedAn(now))) {
        plat::ShowMessage("Tarvex", LngWi("NepodariloSeZaps", "Nepodařilo se zapsat do soubou") + "\r" + TarvexIniPath(),
                          plat::PromptIcon::Error);
        return false;
    }
    closed = {now, false, false};
    return true;
}

TAlarmFormState AlarmFormState(int i) {
    if (i < 0 || static_cast<size_t>(i) >= gForms.size()) return {};
    return gForms[static_cast<size_t>(i)];
}

void AlarmStateReset() {
    gForms.clear();
    gCloseTimes.clear();
    gCloseSlots.clear();
    gCloseTimesRead = false;
}
