#include "uCoreDataDir.h"

#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/uCoreUtil.h"
#include "common/uAnsiCompat.h"
#include "common/uApiXmlLog.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uProtectedSetting.h"
#include "common/uTvgGlob.h"
#include "platform/Beep.h"
#include "platform/ExclusiveFile.h"
#include "platform/IniFile.h"
#include "platform/SpecialDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int32_t clRed = 255;

// Error log and an undated red screen line.
void scrAndLog(const AnsiString& text) { AddLiToScrAndLogFi(text, clRed, false); }
void scrDT(const AnsiString& text) { AddLiToScrDT(text, clRed, false); }


bool startsWithCi(const QString& s, const char* prefix) { return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive); }
bool endsWithCi(const QString& s, const char* suffix) { return s.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); }

// "Log??????" + ext: the prefix, six characters, the extension.
bool matchesDayMask(const QString& name, const char* ext) {
    return name.size() == 9 + static_cast<qsizetype>(qstrlen(ext)) && startsWithCi(name, "Log") && endsWithCi(name, ext);
}

// The folder part of a path, with its trailing '/'.
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// The whole temporary file, held without sharing so that no other program appends to it while
// it is carried over and deleted: Kordel adds hand-made activity records to it.
enum class TTempRead { Ok, Gone, Busy, Failed };
TTempRead readTempFile(plat::ExclusiveFile& f, const QString& path, std::string& buf, AnsiString& err) {
    buf.clear();
    try {
        switch (f.openExisting(path, false)) {
            case plat::ExclusiveFile::Status::Ok: break;
            case plat::ExclusiveFile::Status::Missing: return TTempRead::Gone;
            case plat::ExclusiveFile::Status::Busy: return TTempRead::Busy;
            case plat::ExclusiveFile::Status::Error: err = AnU8("Nejde otevřít"); return TTempRead::Failed;
        }
        if (!f.readAll(buf)) {
            buf.clear();
            err = AnU8("Nepodařilo se načíst celý");
            return TTempRead::Failed;
        }
        return TTempRead::Ok;
    } catch (const std::exception& e) {
        buf.clear();
        err = AnU8("Výjimka ") + e.what();
        return TTempRead::Failed;
    }
}

// Deletes the held temporary file; a file that stays is reported (its records would be moved
// again).
bool removeTemp(plat::ExclusiveFile& f) {
    if (f.removeHeld()) return true;
    AddStrToLogFi(L_NeSmazSoubor + An(f.path()));
    return false;
}

// The data-folder file was appended with a size other than its backup copy's: the copy is kept
// under an "Err" name and replaced by the data-folder file.
void replaceBackupCopy(const QString& name, int64_t dataSize) {
    scrAndLog(AnU8("Velikost souboru ") + An(name) + AnU8(" ve složkách ") + An(LogDataDir) + " a " + An(BakDataDir) +
              AnU8("nesouhlasí"));
    scrAndLog("Souboru " + An(BakDataDir + name) + AnU8(" bude celý nahrazen"));
    AnsiString err;
    try {
        FileRenameToErrN(BakDataDir, name);
    } catch (const std::exception& e) {
        err = AnsiString("e1 ") + e.what();
    }
    if (err.empty()) {
        try {
            if (!QFile::copy(LogDataDir + name, BakDataDir + name)) {
                err = AnU8("Chyba při kopírování souboru ") + An(name);
            } else {
                const int64_t size = GetFiSize(BakDataDir + name);
                if (size > std::numeric_limits<int32_t>::max()) throw std::overflow_error("size " + AnIntToStr(size));
                if (size != dataSize)
                    err = AnU8("Špatná velikost ") + AnIntToStr(size) + " souboru " + An(name) + AnU8(" po kopírování");
            }
        } catch (const std::exception& e) {
            err = AnsiString("e2 ") + e.what();
        }
    }
    if (!err.empty()) scrAndLog(err);
}

// The backup copy in BakDataDir after a successful data-folder append.
void appendBackupCopy(const QString& name, const std::string& buf, int64_t dataSize) {
    // An empty folder text would put the copy into the working folder.
    if (BakDataDir.isEmpty()) {
        scrAndLog(FileErrCodeToStr(dlrNoFolder) + "BakDataDir");
        return;
    }
    QString bakName = name;
    int64_t bakSize = -1;
    const int code = AddStrToDayFi(BakDataDir, bakName, buf, bakSize);
    const AnsiString text = FileErrCodeToStr(code);
    if (!text.empty()) {
        scrAndLog(text + An(code == dlrNoFolder ? folderOf(BakDataDir + bakName) : BakDataDir + bakName));
        return;
    }
    if (dataSize >= 0 && dataSize != bakSize) replaceBackupCopy(name, dataSize);
}

// One year of the index: which days of which months have a day file.
struct TbYears {
    int Year = 0;
    std::array<std::array<bool, 32>, 13> MonthDay{};  // [1..12][1..31]
};

AnsiString twoDigits(int n) {
    AnsiString s = AnIntToStr(n);
    return s.size() < 2 ? "0" + s : s;
}

bool writeWhole(const QString& path, const std::string& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Deletes an existing file; false (with the dated line) when it stays.
bool removeOld(const QString& path) {
    if (!QFileInfo::exists(path)) return true;
    if (QFile::remove(path)) return true;
    scrDT(AnU8("Nepodařilo se odstranit soubor ") + An(path));
    return false;
}

void copyFailed(const char* what) {
    scrDT(AnU8("Nepodařilo se okopírovat ") + what);
    scrDT(AnU8("Ze složky : ") + An(CfgGlobDirX));
    scrDT(AnU8("Do složky : ") + An(BakDataDir));
}

}  // namespace

bool IsTempDayFileName(const QString& name) { return matchesDayMask(name, ".csv") || matchesDayMask(name, ".tvkd"); }

AnsiString FileErrCodeToStr(int code) { return DayLogResultText(code); }

void FileRenameToErrN(const QString& folder, const QString& name) {
    int n = 1;
    while (QFileInfo::exists(folder + "Err" + QString::number(n) + name)) ++n;
    QFile::rename(folder + name, folder + "Err" + QString::number(n) + name);
}

bool LogTempFileToDataDir(const QString& name) {
    const QString tempPath = LogTempDir + name;
    plat::ExclusiveFile temp;
    std::string buf;
    AnsiString readErr;
    switch (readTempFile(temp, tempPath, buf, readErr)) {
        case TTempRead::Ok: break;
        case TTempRead::Gone: return true;
        // Another program is appending a record: the file goes on the next move.
        case TTempRead::Busy: return false;
        case TTempRead::Failed: scrAndLog(readErr + " soubor " + An(tempPath)); return false;
    }
    if (buf.empty()) return removeTemp(temp);

    QString dataName = name;
    int64_t dataSize = -1;
    const int code = AddStrToDayFi(LogDataDir, dataName, buf, dataSize);
    const AnsiString text = FileErrCodeToStr(code);
    if (!text.empty()) {
        scrAndLog(text + An(code == dlrNoFolder ? folderOf(LogDataDir + dataName) : LogDataDir + dataName));
        plat::Beep();
        ++FatalErrCnt;
    }
    // The temporary file stays and is appended again on the next move: nothing of it may have
    // gone anywhere else yet.
    if (code != dlrWritten) return false;
    // The records are in the data folder: the temporary file goes while it is still held, or the
    // next move would append them a second time (and a record added meanwhile would be lost).
    const bool removed = removeTemp(temp);

    if (ApiSw) {
        try {
            LogLiToApiClients(dataName, buf);
        } catch (const std::exception& e) {
            AddStrToLogFi("LogTempFileToDataDir LogLiToApiClients " + AnsiString(e.what()));
        }
    }
    // Whatever befalls the backup copy, the records are in the data folder.
    if (BakDataSw) {
        try {
            appendBackupCopy(dataName, buf, dataSize);
        } catch (const std::exception& e) {
            scrAndLog("LogTempFileToDataDir " + An(BakDataDir + dataName) + " " + e.what());
        } catch (...) {
            scrAndLog("LogTempFileToDataDir " + An(BakDataDir + dataName));
        }
    }
    return removed;
}

bool LogTempDirToDataDir() {
    std::unique_lock<std::recursive_mutex> temp(csTempFile, std::try_to_lock);
    if (!temp.owns_lock()) return false;
    // An HTTP answer holding the data.xml lock may be serving a data-folder day file that the
    // move would grow under it.
    std::unique_lock<std::recursive_timed_mutex> xml(csDataXml, std::try_to_lock);
    if (!xml.owns_lock()) return false;
    // Records that could not be written before go into the temporary files first.
    DayFilePendingFlush();

    const QStringList names = QDir(LogTempDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        if (IsTempDayFileName(name)) LogTempFileToDataDir(name);
    return true;
}

bool CreateOstivaIni(const QString& folder) {
    AnsiString err;
    const QString iniPath = CfgGlobDirX + "Ostiva.ini";
    std::optional<plat::IniDocument> ini;
    std::vector<TbYears> years;
    const bool removed = removeOld(iniPath);
    try {
        if (removed) {
            ini.emplace();
            const QFileInfoList entries = QDir(folder).entryInfoList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo& fi : entries) {
                const QString name = fi.fileName();
                if (!matchesDayMask(name, ".tvkd")) continue;
                try {
                    const AnsiString an = An(name);
                    const int yy = AnStrToIntDef(an.substr(3, 2), -1);
                    const int mm = AnStrToIntDef(an.substr(5, 2), -1);
                    const int dd = AnStrToIntDef(an.substr(7, 2), -1);
                    if (yy == -1 || mm < 1 || mm > 12 || dd < 1 || dd > 31) continue;
                    const int64_t size = fi.size();
                    if (size > std::numeric_limits<int32_t>::max()) throw std::overflow_error("size");
                    ini->setValue("Month - " + an.substr(3, 4), "d" + an.substr(7, 2), AnIntToStr(size));
                    TbYears* year = nullptr;
                    for (auto& y : years)
                        if (y.Year == yy) year = &y;
                    if (!year) {
                        years.push_back(TbYears{});
                        year = &years.back();
                        year->Year = yy;
                    }
                    year->MonthDay[static_cast<size_t>(mm)][static_cast<size_t>(dd)] = true;
                } catch (const std::exception&) {
                    err += ",dir " + An(name);
                }
                if (!err.empty()) break;
            }
        }
        for (const TbYears& y : years) {
            AnsiString months;
            for (int m = 1; m <= 12; ++m) {
                AnsiString days;
                for (int d = 1; d <= 31; ++d)
                    if (y.MonthDay[static_cast<size_t>(m)][static_cast<size_t>(d)]) days += twoDigits(d) + ",";
                if (days.empty()) continue;
                ini->setValue("Year - " + twoDigits(y.Year), "m" + twoDigits(m), days);
                months += twoDigits(m) + ",";
            }
            ini->setValue("Years", "y" + twoDigits(y.Year), months);
        }
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (ini) {
        if (!writeWhole(iniPath, ini->serialize())) err += "," + L_NeZapsSoubor + An(iniPath);
    } else {
        err += ",IniFi<>nil";
    }
    if (!err.empty()) {
        scrDT("Err - CreateOstivaIni : " + err);
        return false;
    }
    return true;
}

void IniFilesToShareDir() {
    if (BakDataDir.isEmpty()) throw std::runtime_error("IniFilesToShareDir: BakDataDir is empty");
    if (!QFileInfo::exists(BakDataDir) && !plat::ForceDirectories(BakDataDir)) {
        scrDT(AnU8("Nepodařilo se vytvořit složku ") + An(BakDataDir));
        return;
    }
    // The share holds no password in the clear.
    if (!ProtectPlainPasswords(CfgGlobDirX + KordelIni::FileName)) {
        copyFailed(KordelIni::FileName);
        return;
    }
    if (!removeOld(BakDataDir + KordelIni::FileName)) return;
    if (!QFile::copy(CfgGlobDirX + KordelIni::FileName, BakDataDir + KordelIni::FileName)) {
        copyFailed(KordelIni::FileName);
        return;
    }
    if (!CreateOstivaIni(BakDataDir)) {
        scrDT(AnU8("Chyba při vytváření Ostiva.ini"));
        return;
    }
    if (!removeOld(BakDataDir + "Ostiva.ini")) return;
    if (!QFile::copy(CfgGlobDirX + "Ostiva.ini", BakDataDir + "Ostiva.ini")) copyFailed("Ostiva.ini");
}
