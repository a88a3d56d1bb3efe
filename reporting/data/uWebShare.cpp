// Shared-folder mode: whole files copied from the folder the collector copies its data into,
// and the collector's index Ostiva.ini walked to learn which day files to copy.
#include "common/uAnsiCompat.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebThread.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <mutex>

namespace {

// 80 s in milliseconds; divided by MSecsPerDay where it is used, because TDateTime counts in days.
constexpr double kOnlineHoldMs = 80000.0;

// A two-digit number at the start of text followed by a comma in the list; -1 when none.
int twoDigits(const std::string& text, size_t at) {
    if (at + 1 >= text.size()) return -1;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

QString dd(int v) { return QString::asprintf("%02d", v); }

// The comma is part of the search, so an entry counts only when a comma follows it: in "01,03,"
// month 3 is found, but in "01,03" it is not.
bool listed(const std::string& list, int v) { return list.find(dd(v).toStdString() + ",") != std::string::npos; }

// The index in walking order: years as [Years] sorted, months and days ascending. The walk
// ends at the first year entry that is not well formed, as the collector's readers do.
std::vector<std::pair<QString, int64_t>> ostivaWalk(const plat::IniDocument& ini) {
    std::vector<std::pair<QString, int64_t>> out;
    std::vector<std::pair<std::string, std::string>> years;
    for (const std::string& k : ini.sectionKeys("Years")) years.emplace_back(k, ini.readString("Years", k, ""));
    std::sort(years.begin(), years.end());
    for (const auto& [key, months] : years) {
        // The key must be one character plus two digits, and the month list must begin with a
        // valid month. Since years are sorted, a bad entry also drops every year after it, while
        // the files already collected are kept.
        if (key.size() != 3) break;
        const int yy = twoDigits(key, 1);
        const int firstMonth = twoDigits(months, 0);
        if (yy < 0 || firstMonth < 1 || firstMonth > 12) break;
        const std::string yearSec = "Year - " + dd(yy).toStdString();
        for (int m = 1; m <= 12; ++m) {
            if (!listed(months, m)) continue;
            const std::string days = ini.readString(yearSec, "m" + dd(m).toStdString(), "");
            const std::string monthSec = "Month - " + dd(yy).toStdString() + dd(m).toStdString();
            for (int d = 1; d <= 31; ++d) {
                if (!listed(days, d)) continue;
                out.emplace_back("Log" + dd(yy) + dd(m) + dd(d) + ".tvkd",
                                 ini.readInteger(monthSec, "d" + dd(d).toStdString(), -1));
            }
        }
    }
    return out;
}

}  // namespace

int64_t TWebThread::OstivaFiSize(const QString& name) const {
    // The name is cut at fixed positions below, so anything that is not a day name must be turned
    // away first; nine characters is the least that holds the date. Returns -1 as well while no
    // index has been loaded.
    if (!ostivaOpen_ || name == "Kordel.ini" || name == "Ostiva.ini" || IsListName(name) || name.size() < 9) return -1;
    const plat::IniDocument ini(ostivaBytes_);
    // "Log240315.tvkd" reads section "Month - 2403", key "d15".
    return ini.readInteger(("Month - " + name.mid(3, 4)).toStdString(), ("d" + name.mid(7, 2)).toStdString(), -1);
}

// Parses the index afresh and rewinds, so it has to come before OstivaNextFi. The whole walk is
// stored at once, and changes to ostivaBytes_ show up only after another call here. Without a
// loaded index the walk is empty and the result is false.
bool TWebThread::OstivaFirstFi(QString& name, int64_t& size) {
    ostivaFiles_ = ostivaOpen_ ? ostivaWalk(plat::IniDocument(ostivaBytes_)) : decltype(ostivaFiles_){};
    ostivaPos_ = 0;
    return OstivaNextFi(name, size);
}

bool TWebThread::OstivaNextFi(QString& name, int64_t& size) {
    // At the end, name and size keep their previous values, so callers must go by the result.
    if (ostivaPos_ >= ostivaFiles_.size()) return false;
    name = ostivaFiles_[ostivaPos_].first;
    size = ostivaFiles_[ostivaPos_].second;
    ++ostivaPos_;
    return true;
}

// Handles three kinds of name: the list name fetches the index and works out which day files to
// copy, a .tvkd day name and Kordel.ini copy that one file, and any other name is an error.
// Problems are gathered in err rather than thrown, then raised as one alert at the end.
void TWebThread::ShareDir_AddCoreToLocalData(const QString& name, int64_t size) {
    AnsiString err;
    const QString setDir = CfgDirLo + "LocalSet/";
    try {
        if (IsListName(name)) {
            const QString local = setDir + "Ostiva.ini";
            QDir().mkpath(setDir);
            if (QFile::exists(local) && !QFile::remove(local)) err += AnU8("Chyba při mazání souboru ") + An(name);
            if (!QFile::copy(ShareDataDir + "Ostiva.ini", local))
                err += AnU8("Chyba při kopírování souboru ") + "Ostiva.ini";
            QFile f(local);
            if (f.exists()) {
                if (!f.open(QIODevice::ReadOnly)) {
                    err += AnU8("Chyba při načtení souboru ") + "Ostiva.ini";
                } else {
                    // The bytes and the flag must be set before the walk below, because
                    // OstivaFirstFi yields nothing while ostivaOpen_ is false.
                    ostivaBytes_ = f.readAll().toStdString();
                    ostivaOpen_ = true;
                    FetchFiList.clear();
                    QString n;
                    int64_t core = -1;
                    for (bool more = OstivaFirstFi(n, core); more; more = OstivaNextFi(n, core)) {
                        {
                            // The lock covers just the append, so it is not held during the file
                            // checks and renames that follow.
                            std::lock_guard g(csFetchHandOver);
                            StartWinLbl3 << n;
                        }
                        const int64_t lo = GetFiSize(LogDataDir + n);
                        // Equal sizes are taken as an unchanged file, which is then neither
                        // renamed nor listed for copying.
                        if (lo == core) continue;
                        // Today's and yesterday's files may still grow, so a shorter local copy is
                        // normal and stays in place: 500 bytes here against 800 in the index is
                        // just listed. An older file with any difference, or a recent one longer
                        // than the index says, is put aside under an Err name first.
                        if (lo >= 0 && (!IsTodayOrYesterdayName(n) || lo > core)) RenameFiToErr(LogDataDir, n);
                        FetchFiList << n;
                    }
                    // Called after the loop, since it takes csFetchHandOver itself and needs the
                    // final length of FetchFiList.
                    FileListSet();
                }
            }
        } else {
            const bool day = ThrFeName.contains(".tvkd") && IsDayLogName(name);
            const bool set = name == "Kordel.ini";
            if (!day && !set) {
                err += AnU8("CoreShareDir má špatné jméno souboru <") + An(ThrFeName) + ">\r";
            } else {
                const QString folder = set ? setDir : LogDataDir;
                const QString target = folder + name;
                try {
                    // With size -1 the present local file is kept under another name instead of
                    // being deleted: a day file gets a numbered Err name, the ini file becomes
                    // "Old" plus its name, replacing the previous Old copy. With another size the
                    // target is simply removed before the copy.
                    if (size == -1 && QFile::exists(target)) {
                        if (day) {
                            RenameFiToErr(folder, name);
                        } else {
                            QFile::remove(folder + "Old" + name);
                            QFile::rename(target, folder + "Old" + name);
                        }
                    }
                    if (!QDir().mkpath(folder)) {
                        err += AnU8("Nelze vytvořit složku") + " \"" + An(folder) + "\"";
                    } else {
                        if (QFile::exists(target) && !QFile::remove(target))
                            err += AnU8("Chyba při mazání souboru ") + An(name);
                        // QFile::copy never replaces an existing file.
                        if (!QFile::copy(ShareDataDir + name, target))
                            err += AnU8("Chyba při kopírování souboru ") + An(name);
                        else
                            SetOnlineDataUntil(Now() + kOnlineHoldMs / MSecsPerDay);
                    }
                } catch (const std::exception& e) {
                    err += AnU8("Chyba v při výměně souboru ") + e.what() + AnU8("Jméno nahrazovaného souboru ") +
                           An(target);
                    SetOnlineDataUntil(Now() + kOnlineHoldMs / MSecsPerDay);
                }
                // Set only if no step above recorded an error, so a failed copy does not count as
                // fetched.
                if (err.empty() && set) KordelIniFetched = true;
            }
        }
    } catch (const std::exception& e) {
        err += "Chyba v ShareDir_AddCoreToLocalData " + AnsiString(e.what());
    }
    if (!err.empty()) {
        // Zero withdraws the online state, overriding a hold time that may have been set above.
        AddStrToAlerts(err);
        SetOnlineDataUntil(0);
    }
}
