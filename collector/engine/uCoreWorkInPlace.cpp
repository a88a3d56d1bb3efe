#include "collector/engine/uCoreWorkInPlace.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreApp.h"
#include "collector/engine/uCoreMonitor.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uErrLog.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/Clock.h"
#include "platform/ExclusiveFile.h"
#include "platform/SpecialDirs.h"
#include "platform/IniFile.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

int32_t WorkInPlaceIdCounter = 0;

namespace {

// Rounding of the durations: halves go to the even neighbour.
double roundEven(double v) { return std::nearbyint(v); }

AnsiString section(int index) { return "WorkInPlaceID - " + AnIntToStr(index); }

// A value as it may stand on one line of Quillon.ini.
AnsiString iniValue(AnsiString v) {
    for (char& c : v)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return v;
}

// Writes keys of a work's section in one go; a failure goes to the error log under `label`.
template <typename F>
void iniWrite(const char* label, F keys) {
    AnsiString reason;
    try {
        if (!IniFiCore) throw std::runtime_error("IniFiCore = nil");
        if (!IniFiCore->Modify(keys)) reason = "Quillon.ini";
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!reason.empty()) AddStrToLogFi(AnsiString(label) + " IniFiWri " + reason);
}

bool isNotePrefixed(const AnsiString& note) {
    for (const AnsiString& pre : BarAsNotePreArr)
        if (!pre.empty() && note.compare(0, pre.size(), pre) == 0) return true;
    return false;
}

TWorkInPlaceRec* work(int i) { return &aWorkInPlace[static_cast<size_t>(i)]; }
int works() { return static_cast<int>(aWorkInPlace.size()); }

// The names that the notes of one begin or end were written for, joined by ",".
struct TMarkLists {
    AnsiString otherTvkOper, otherTvkIdent, sameTvkOper, sameTvkIdent;
    static void add(AnsiString& list, const AnsiString& name) { list += name + ","; }
};

void addSummary(const AnsiString& tvk, const AnsiString& oper, const AnsiString& ident, const char* marker,
                AnsiString list) {
    if (list.empty()) return;
    list.pop_back();
    AddNoteToWorkInPlaceRec(tvk, oper, ident, AnsiString(marker) + list);
}

// A note from another work, with its intermediate report.
void crossNote(int j, const AnsiString& note) {
    const TWorkInPlaceRec w = *work(j);
    AddNoteToWorkInPlaceRec(w.Tvk, w.OperNameX, w.IdentName, note);
    WorkInPlaceStepReport(j);
}

void storeWorkEnd(int index, const char* label) {
    iniWrite(label, [&](plat::IniDocument& d) { d.setValue(section(index), "WorkEnd", "1"); });
}

double multiplierOf(const AnsiString& tvk) {
    double m = 1.0;
    for (const TModulRec& r : aTvkCore)
        if (r.ModulName == tvk) m = r.In1Multi;
    return m;
}

// The marker row that stands in the table for a report that could not be inserted.
void dbErrorRow(TdmDbAdoGlob& db, const AnsiString& err) {
    AddStrToLogFi("DB_Reports: " + err);
    AddLiToScrDT(" " + err, clScrRed, false);
    const AnsiString t = AnFormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", Now());
    db.AddToDbWorkReportsNoId(t, 0, 0, "Err", "Err", "Err", "Err", 0, 0, 0, 0.0, t, "Detail - ErrDir");
}

}  // namespace

double WorkInPlaceDurMin(TDateTime StartTi, TDateTime Now) {
    return roundEven((Now - StartTi) * 24.0 * 60.0 * 10.0) / 10.0;
}

AnsiString WorkInPlaceReportLine(const TWorkInPlaceRec& Rec, double DurMin, TDateTime Now, AnsiString& NoteField) {
    auto field = [](const AnsiString& v) { return "\"" + DayLogSafeValue(v) + "\","; };
    AnsiString line = field(AnFormatDateTime("hh:nn:ss", Now));
    line += field(AnIntToStr(Rec.StNo)) + field(AnIntToStr(Rec.WorkID)) + field(Rec.OperNameX) +
            field(Rec.IdentName) + field(Rec.Plan) + field(Rec.Tvk);
    line += field(AnIntToStr(Rec.CntProduct < 0 ? 0 : Rec.CntProduct));
    line += field(AnIntToStr(Rec.MinProdOn)) + field(AnIntToStr(Rec.MinConnOk));
    line += field(AnFloatToStr(DurMin));
    line += field(DateTimeToIsoFixedAn(Rec.StartTi));
    NoteField.clear();
    for (const AnsiString& n : Rec.NoteArr) NoteField += field(n);
    if (DurMin > -2 && DurMin < 0) NoteField += "\"! work end but activity not\",";
    if (DurMin > -4 && DurMin < -2) NoteField += "\"! work not end but activity yes\",";
    return line + NoteField + "\r\n";
}

bool AddStrToWorkReportFile(const AnsiString& Text) {
    const QString dir = LogReportDir;
    const QString path = dir + "Log" + AnFormatDateTime("yymmdd", Now()).c_str() + ".txt";
    if (!plat::ForceDirectories(dir)) {
        AddStrToLogFi("AddStrToWorkReportFile " + AnsiString(path.toLocal8Bit().constData()) + " folder: " + Text);
        return false;
    }
    // A report line is never dropped silently: a file that another program holds is tried again
    // a few times, and a line that still cannot be written goes to the error log.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        plat::ExclusiveFile f;
        const auto st = f.create(path, false);
        if (st == plat::ExclusiveFile::Status::Ok) {
            if (f.seekEnd() && f.writeAll(Text)) return true;
            break;
        }
        if (st != plat::ExclusiveFile::Status::Busy) break;
    }
    AddStrToLogFi("AddStrToWorkReportFile " + AnsiString(path.toLocal8Bit().constData()) + " not written: " + Text);
    return false;
}

void WorkInPlaceToReport(const TWorkInPlaceRec& Rec, double DurMin) {
    const TWorkInPlaceRec w = Rec;
    const TDateTime now = Now();
    AnsiString notes;
    AddStrToWorkReportFile(WorkInPlaceReportLine(w, DurMin, now, notes));
    TdmDbAdoGlob* db = dmDbAdoGlob;
    if (!WorkRepToDB || !db || !db->ConnectedDB) return;
    const QString err = db->AddToDbWorkReportsNoId(
        DateTimeToIsoFixedAn(now), w.StNo, w.WorkID, w.OperNameX, w.IdentName, w.Plan, w.Tvk,
        w.CntProduct < 0 ? 0 : w.CntProduct, w.MinProdOn, w.MinConnOk, DurMin, DateTimeToIsoFixedAn(w.StartTi), notes);
    if (!err.isEmpty()) dbErrorRow(*db, An(err));
}

void WorkInPlaceStepReport(int Index) {
    TWorkInPlaceRec copy;
    {
        std::lock_guard g(csRunTables);
        if (Index < 0 || Index >= works()) return;
        ++work(Index)->StNo;
        copy = *work(Index);
    }
    AddWorkInPlaceToIni(Index);
    WorkInPlaceToReport(copy, WorkInPlaceDurMin(copy.StartTi, Now()));
}

void AddNoteToWorkInPlaceRec(const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& Ident,
                             const AnsiString& Note) {
    if (Tvk.empty() || Note.empty()) return;
    const bool all = Oper.empty() && Ident.empty();
    if (all && !isNotePrefixed(Note)) return;
    std::lock_guard g(csRunTables);
    for (int i = 0; i < works(); ++i) {
        TWorkInPlaceRec& w = *work(i);
        if (w.WorkEnd || w.Tvk != Tvk) continue;
        if (!all && (w.OperNameX != Oper || w.IdentName != Ident)) continue;
        w.NoteArr.push_back(Note);
        const int64_t n = static_cast<int64_t>(w.NoteArr.size()) - 1;
        iniWrite("AddNoteToWorkInPlaceRec", [&](plat::IniDocument& d) {
            d.setValue(section(i), ("Note" + AnIntToStr(n)).c_str(), iniValue(Note));
            d.setValue(section(i), "NoteArrLen", AnIntToStr(n + 1));
        });
    }
}

namespace {

// The workplace's last work, ended or not; -1 none.
int lastWorkOf(const AnsiString& tvk) {
    int found = -1;
    for (int i = 0; i < works(); ++i)
        if (work(i)->Tvk == tvk) found = i;
    return found;
}

}  // namespace

void AddMinCntToWorkInPlaceRec(const AnsiString& Tvk, int32_t Count) {
    if (Tvk.empty()) return;
    std::lock_guard g(csRunTables);
    const int i = lastWorkOf(Tvk);
    if (i < 0 || work(i)->WorkEnd) return;
    work(i)->CntProduct += Count;
    const int32_t v = work(i)->CntProduct;
    iniWrite("AddMinCntToWorkInPlaceRec",
             [&](plat::IniDocument& d) { d.setValue(section(i), "CntProduct", AnIntToStr(v)); });
}

void AddMinSttToWorkInPlaceRec(const AnsiString& Tvk, int32_t State) {
    if (Tvk.empty() || State == -1 || State == -2) return;
    std::lock_guard g(csRunTables);
    const int i = lastWorkOf(Tvk);
    if (i < 0 || work(i)->WorkEnd) return;
    work(i)->MinProdOn += State;
    work(i)->MinConnOk += 1;
    const TWorkInPlaceRec& w = *work(i);
    iniWrite("AddMinSttToWorkInPlaceRec", [&](plat::IniDocument& d) {
        d.setValue(section(i), "MinProdOn", AnIntToStr(w.MinProdOn));
        d.setValue(section(i), "MinConnOk", AnIntToStr(w.MinConnOk));
    });
}

void WorkInPlaceBegin(const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& Ident, int32_t Count,
                      const AnsiString& Plan) {
    if (Tvk.empty() || Oper.empty() || Ident.empty() || Plan.empty()) return;
    const TDateTime now = Now();
    std::lock_guard g(csRunTables);

    // 1. The same work still open ends as a mistake.
    for (int i = 0; i < works(); ++i) {
        TWorkInPlaceRec& w = *work(i);
        if (w.WorkEnd || w.Tvk != Tvk || w.OperNameX != Oper || w.IdentName != Ident) continue;
        w.StNo = -(std::abs(w.StNo) + 1);
        AddNoteToWorkInPlaceRec(Tvk, Oper, Ident, "Err Add 1");
        WorkInPlaceToReport(*work(i), 0.0);
        work(i)->WorkEnd = true;
        storeWorkEnd(i, "AddWorkInPlaceToIni");
        work(i)->EndTi = now;
    }

    // 2. The slot: the first ended work, else a new one.
    int slot = -1;
    for (int i = 0; i < works() && slot < 0; ++i)
        if (work(i)->WorkEnd) slot = i;
    if (slot < 0) {
        aWorkInPlace.emplace_back();
        aWorkInPlace.back().EndTi = 0.0;
        slot = works() - 1;
    }

    // 3. A work number that no open or just ended work shows.
    ++WorkInPlaceIdCounter;
    if (WorkInPlaceIdCounter > works() + 20) WorkInPlaceIdCounter = 1;
    for (int i = 0; i < works(); ++i) {
        const TWorkInPlaceRec& w = *work(i);
        if (w.WorkID == WorkInPlaceIdCounter && (!w.WorkEnd || w.EndTi > now - 120.0 * OneSecond))
            ++WorkInPlaceIdCounter;
    }

    // 4. The new work.
    TWorkInPlaceRec& n = *work(slot);
    n.SelfID = slot;
    n.WorkID = WorkInPlaceIdCounter;
    n.StNo = 1;
    n.Tvk = Tvk;
    n.OperNameX = Oper;
    n.IdentName = Ident;
    n.Plan = Plan;
    n.OperID = n.IdentID = -1;
    n.WorkEnd = false;
    n.CntProduct = Count >= 1 ? -Count : 0;
    n.MinProdOn = n.MinConnOk = 0;
    n.NoteArr.clear();
    n.StartTi = now;

    // 5. The operator and the ident running elsewhere, or here (then linked to the work).
    TMarkLists lists;
    for (TActWorkRec& a : aActWork) {
        if (a.RecFree) continue;
        for (const bool isOper : {true, false}) {
            const AnsiString& name = isOper ? Oper : Ident;
            if (a.ActName != name) continue;
            if (a.TvkName != Tvk) {
                for (int j = 0; j < works(); ++j) {
                    const TWorkInPlaceRec& w = *work(j);
                    if (w.WorkEnd || w.Tvk == Tvk || (isOper ? w.OperNameX : w.IdentName) != name) continue;
                    TMarkLists::add(isOper ? lists.otherTvkOper : lists.otherTvkIdent, w.Tvk);
                    crossNote(j, AnsiString(isOper ? "{^O+} " : "{^I+} ") + Tvk);
                }
            } else {
                a.W_WorkID = slot;
                (isOper ? work(slot)->OperID : work(slot)->IdentID) = a.W_ActID;
            }
        }
    }

    // 6. The other works of this workplace.
    for (int i = 0; i < works(); ++i) {
        if (i == slot) continue;
        const TWorkInPlaceRec w = *work(i);
        if (w.WorkEnd || w.Tvk != Tvk) continue;
        if (w.OperNameX != Oper) {
            TMarkLists::add(lists.sameTvkOper, w.OperNameX);
            crossNote(i, "{_O+} " + Oper);
        }
        if (w.IdentName != Ident) {
            TMarkLists::add(lists.sameTvkIdent, w.IdentName);
            crossNote(i, "{_I+} " + Ident);
        }
    }

    // 7., 8. The summary notes; the work is stored and reported.
    addSummary(Tvk, Oper, Ident, "[^O+] ", lists.otherTvkOper);
    addSummary(Tvk, Oper, Ident, "[^I+] ", lists.otherTvkIdent);
    addSummary(Tvk, Oper, Ident, "[_O+] ", lists.sameTvkOper);
    addSummary(Tvk, Oper, Ident, "[_I+] ", lists.sameTvkIdent);
    AddWorkInPlaceToIni(slot);
    WorkInPlaceToReport(*work(slot), 0.0);
}

void EndWorkAndResultToReport(const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& Idents, int32_t Count,
                              bool KeepMinutes) {
    if (Tvk.empty() || Oper.empty() || Idents.empty()) return;
    std::vector<AnsiString> idents;
    size_t from = 0;
    for (size_t bar; (bar = Idents.find('|', from)) != AnsiString::npos; from = bar + 1)
        idents.push_back(Idents.substr(from, bar - from));
    if (from < Idents.size()) idents.push_back(Idents.substr(from));

    try {
        std::lock_guard g(csRunTables);
        for (const AnsiString& ident : idents) {
            int k = -1;
            for (int i = 0; i < works(); ++i) {
                const TWorkInPlaceRec& w = *work(i);
                if (w.Tvk == Tvk && w.OperNameX == Oper && w.IdentName == ident) k = i;
            }
            if (k < 0) continue;
            for (TActWorkRec& a : aActWork)
                if (a.ActName == Oper || a.ActName == ident) a.W_WorkID = -1;
            storeWorkEnd(k, "EndWorkAndResultToReport");

            TWorkInPlaceRec& w = *work(k);
            const double durMin = WorkInPlaceDurMin(w.StartTi, Now());
            if (Count > 0) w.CntProduct += Count;
            w.CntProduct = static_cast<int32_t>(roundEven(w.CntProduct * multiplierOf(Tvk)));
            if (!KeepMinutes) w.MinProdOn = w.MinConnOk = static_cast<int32_t>(roundEven(durMin));

            TMarkLists lists;
            for (int j = 0; j < works(); ++j) {
                const TWorkInPlaceRec o = *work(j);
                if (o.WorkEnd) continue;
                if (o.Tvk != Tvk) {
                    if (o.OperNameX == Oper) {
                        TMarkLists::add(lists.otherTvkOper, o.Tvk);
                        crossNote(j, "{^O-} " + Tvk);
                    }
                    if (o.IdentName == ident) {
                        TMarkLists::add(lists.otherTvkIdent, o.Tvk);
                        crossNote(j, "{^I-} " + Tvk);
                    }
                } else {
                    if (o.OperNameX != Oper) {
                        TMarkLists::add(lists.sameTvkOper, o.OperNameX);
                        crossNote(j, "{_O-} " + Oper);
                    }
                    if (o.IdentName != ident) {
                        TMarkLists::add(lists.sameTvkIdent, o.IdentName);
                        crossNote(j, "{_I-} " + ident);
                    }
                }
            }
            addSummary(Tvk, Oper, ident, "[^O-] ", lists.otherTvkOper);
            addSummary(Tvk, Oper, ident, "[^I-] ", lists.otherTvkIdent);
            addSummary(Tvk, Oper, ident, "[_O-] ", lists.sameTvkOper);
            addSummary(Tvk, Oper, ident, "[_I-] ", lists.sameTvkIdent);

            TWorkInPlaceRec& e = *work(k);
            e.WorkEnd = true;
            e.StNo = -(std::abs(e.StNo) + 1);
            WorkInPlaceToReport(e, durMin);
        }
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString("EndWorkAndResultToReport ") + e.what());
    }
}
