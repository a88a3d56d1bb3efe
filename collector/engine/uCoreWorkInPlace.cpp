/*
 * Opens, counts and ends works in aWorkInPlace and turns their changes into keys of Quillon.ini,
 * lines of the day's report file and database rows. Calls that change a work go through
 * underTables: the steps change the tables under csRunTables and queue their writes with copies of
 * the values, and the queue runs in order once the lock is released. A record's table index also
 * names its ini section, so nothing here moves or removes a record; a later begin reuses an ended
 * one. Begin and end also leave notes in related open works.
 */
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
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

int32_t WorkInPlaceIdCounter = 0;

namespace {

// Rounding of the durations: halves go to the even neighbour.
double roundEven(double v) { return std::nearbyint(v); }

// The section follows the table index and not the WorkID: record 3 lives in "WorkInPlaceID - 3".
// Shifting records in the table would part them from their sections.
AnsiString section(int index) { return "WorkInPlaceID - " + AnIntToStr(index); }

// A value as it may stand on one line of Quillon.ini.
AnsiString iniValue(AnsiString v) {
    // The cast keeps ANSI letters above 127 from looking negative and being blanked. Only codes 0
    // to 31 are replaced, among them CR and LF, which would break the value off into another ini
    // line.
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
    // An empty entry is skipped because it would match the start of any note and let every text
    // pass as prefixed.
    for (const AnsiString& pre : BarAsNotePreArr)
        if (!pre.empty() && note.compare(0, pre.size(), pre) == 0) return true;
    return false;
}

TWorkInPlaceRec* work(int i) { return &aWorkInPlace[static_cast<size_t>(i)]; }
int works() { return static_cast<int>(aWorkInPlace.size()); }

// The writes of one operation: the table steps run under csRunTables and only queue them, with
// copies of what they write; they run in order once the lock is released, so that a device
// thread's evaluation never waits for Quillon.ini, the report file or the database.
class TWrites {
public:
    // A write runs after the lock is gone, when the record may have changed again, so it must
    // capture values and not references to records or to locals of the step.
    void later(std::function<void()> write) { list_.push_back(std::move(write)); }
    void run() {
        for (const auto& w : list_) w();
        list_.clear();
    }

private:
    std::vector<std::function<void()>> list_;
};

// Runs the table steps under csRunTables, then their writes.
template <typename F>
void underTables(F steps) {
    TWrites out;
    {
        std::lock_guard g(csRunTables);
        steps(out);
    }
    out.run();
}

// ---- Table steps (csRunTables held) ----

// The record's whole section, as it is now.
void storeStep(TWrites& out, int index) {
    const TWorkInPlaceRec copy = *work(index);
    const int64_t len = works();
    out.later([index, copy, len] { WorkInPlaceCopyToIni(index, copy, len); });
}

// A report line of the record as it is now.
void reportStep(TWrites& out, int index, double durMin) {
    const TWorkInPlaceRec copy = *work(index);
    out.later([copy, durMin] { WorkInPlaceToReport(copy, durMin); });
}

void stepReportStep(TWrites& out, int index) {
    ++work(index)->StNo;
    storeStep(out, index);
    reportStep(out, index, WorkInPlaceDurMin(work(index)->StartTi, Now()));
}

void noteStep(TWrites& out, const AnsiString& tvk, const AnsiString& oper, const AnsiString& ident,
              const AnsiString& note) {
    if (tvk.empty() || note.empty()) return;
    // With neither operator nor ident the note is meant for the whole workplace and needs a
    // prefix. If just one of them is given, the empty one is compared like a name;
    // WorkInPlaceBegin refuses empty names, so works begun there do not match.
    const bool all = oper.empty() && ident.empty();
    if (all && !isNotePrefixed(note)) return;
    for (int i = 0; i < works(); ++i) {
        TWorkInPlaceRec& w = *work(i);
        if (w.WorkEnd || w.Tvk != tvk) continue;
        if (!all && (w.OperNameX != oper || w.IdentName != ident)) continue;
        w.NoteArr.push_back(note);
        // Notes are numbered from 0 in the section: the third note gives n = 2, key "Note2" and
        // NoteArrLen 3. The record keeps the text as given; only the ini copy has its control
        // characters blanked.
        const int64_t n = static_cast<int64_t>(w.NoteArr.size()) - 1;
        out.later([i, n, note] {
            iniWrite("AddNoteToWorkInPlaceRec", [&](plat::IniDocument& d) {
                d.setValue(section(i), ("Note" + AnIntToStr(n)).c_str(), iniValue(note));
                d.setValue(section(i), "NoteArrLen", AnIntToStr(n + 1));
            });
        });
    }
}

// The names that the notes of one begin or end were written for, joined by ",".
struct TMarkLists {
    AnsiString otherTvkOper, otherTvkIdent, sameTvkOper, sameTvkIdent;
    static void add(AnsiString& list, const AnsiString& name) { list += name + ","; }
};

void addSummary(TWrites& out, const AnsiString& tvk, const AnsiString& oper, const AnsiString& ident,
                const char* marker, AnsiString list) {
    // TMarkLists::add ends each name with a comma, so the last one is cut: "A,B," becomes "[^O+]
    // A,B" with its marker. An empty list has to return first, since pop_back needs at least one
    // character.
    if (list.empty()) return;
    list.pop_back();
    noteStep(out, tvk, oper, ident, AnsiString(marker) + list);
}

void addSummaries(TWrites& out, const AnsiString& tvk, const AnsiString& oper, const AnsiString& ident,
                  const TMarkLists& lists, bool begin) {
    addSummary(out, tvk, oper, ident, begin ? "[^O+] " : "[^O-] ", lists.otherTvkOper);
    addSummary(out, tvk, oper, ident, begin ? "[^I+] " : "[^I-] ", lists.otherTvkIdent);
    addSummary(out, tvk, oper, ident, begin ? "[_O+] " : "[_O-] ", lists.sameTvkOper);
    addSummary(out, tvk, oper, ident, begin ? "[_I+] " : "[_I-] ", lists.sameTvkIdent);
}

// A note from another work, with its intermediate report.
void crossNote(TWrites& out, int j, const AnsiString& note) {
    const TWorkInPlaceRec& w = *work(j);
    // The note goes in before the report step, so that the intermediate report line already
    // contains it.
    noteStep(out, w.Tvk, w.OperNameX, w.IdentName, note);
    stepReportStep(out, j);
}

void storeWorkEnd(TWrites& out, int index, const char* label) {
    // The label is held as a bare pointer until the write runs, so callers must pass a string
    // literal.
    out.later([index, label] {
        iniWrite(label, [&](plat::IniDocument& d) { d.setValue(section(index), "WorkEnd", "1"); });
    });
}

double multiplierOf(const AnsiString& tvk) {
    // The last matching entry of aTvkCore wins; an unknown workplace counts with factor 1.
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

// The workplace's last work, ended or not; -1 none.
int lastWorkOf(const AnsiString& tvk) {
    int found = -1;
    for (int i = 0; i < works(); ++i)
        if (work(i)->Tvk == tvk) found = i;
    return found;
}

}  // namespace

double WorkInPlaceDurMin(TDateTime StartTi, TDateTime Now) {
    // TDateTime counts days, so the product is in tenths of a minute: 100 seconds are 16.67
    // tenths, rounded to 17 and returned as 1.7.
    return roundEven((Now - StartTi) * 24.0 * 60.0 * 10.0) / 10.0;
}

AnsiString WorkInPlaceReportLine(const TWorkInPlaceRec& Rec, double DurMin, TDateTime Now, AnsiString& NoteField) {
    auto field = [](const AnsiString& v) { return "\"" + DayLogSafeValue(v) + "\","; };
    AnsiString line = field(AnFormatDateTime("hh:nn:ss", Now));
    line += field(AnIntToStr(Rec.StNo)) + field(AnIntToStr(Rec.WorkID)) + field(Rec.OperNameX) +
            field(Rec.IdentName) + field(Rec.Plan) + field(Rec.Tvk);
    // A negative count is the start offset stored by beginSteps and not yet a number of products,
    // so the report shows 0.
    line += field(AnIntToStr(Rec.CntProduct < 0 ? 0 : Rec.CntProduct));
    line += field(AnIntToStr(Rec.MinProdOn)) + field(AnIntToStr(Rec.MinConnOk));
    line += field(AnFloatToStr(DurMin));
    line += field(DateTimeToIsoFixedAn(Rec.StartTi));
    NoteField.clear();
    for (const AnsiString& n : Rec.NoteArr) NoteField += field(n);
    // The open ranges catch the marks -1 and -3 without comparing doubles for equality: -1 gives
    // the first remark, -3 the second. A duration of 0 or more gets neither.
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
        // Only a busy file is tried again, three tries in all with pauses of about 10 ms. Other
        // failures, also a failed write to the opened file, leave the loop at once for the error
        // log.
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
    // One moment serves the file line and the database row, so the two can be matched. The line
    // must be built first, as it also fills the notes for the row.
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
    underTables([&](TWrites& out) {
        if (Index >= 0 && Index < works()) stepReportStep(out, Index);
    });
}

void AddNoteToWorkInPlaceRec(const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& Ident,
                             const AnsiString& Note) {
    underTables([&](TWrites& out) { noteStep(out, Tvk, Oper, Ident, Note); });
}

void AddMinCntToWorkInPlaceRec(const AnsiString& Tvk, int32_t Count) {
    if (Tvk.empty()) return;
    underTables([&](TWrites& out) {
        const int i = lastWorkOf(Tvk);
        if (i < 0 || work(i)->WorkEnd) return;
        work(i)->CntProduct += Count;
        const int32_t v = work(i)->CntProduct;
        out.later([i, v] {
            iniWrite("AddMinCntToWorkInPlaceRec",
                     [&](plat::IniDocument& d) { d.setValue(section(i), "CntProduct", AnIntToStr(v)); });
        });
    });
}

void AddMinSttToWorkInPlaceRec(const AnsiString& Tvk, int32_t State) {
    if (Tvk.empty() || State == -1 || State == -2) return;
    underTables([&](TWrites& out) {
        const int i = lastWorkOf(Tvk);
        if (i < 0 || work(i)->WorkEnd) return;
        // MinConnOk rises with each counted minute, MinProdOn only with State 1: after the states
        // 1, 0, 1 they have grown by 3 and 2.
        work(i)->MinProdOn += State;
        work(i)->MinConnOk += 1;
        const int32_t on = work(i)->MinProdOn, ok = work(i)->MinConnOk;
        out.later([i, on, ok] {
            iniWrite("AddMinSttToWorkInPlaceRec", [&](plat::IniDocument& d) {
                d.setValue(section(i), "MinProdOn", AnIntToStr(on));
                d.setValue(section(i), "MinConnOk", AnIntToStr(ok));
            });
        });
    });
}

namespace {

// Steps 1 to 8 of a begin (csRunTables held).
void beginSteps(TWrites& out, const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& Ident, int32_t Count,
                const AnsiString& Plan, TDateTime now) {
    // 1. The same work still open ends as a mistake.
    for (int i = 0; i < works(); ++i) {
        TWorkInPlaceRec& w = *work(i);
        if (w.WorkEnd || w.Tvk != Tvk || w.OperNameX != Oper || w.IdentName != Ident) continue;
        // A negative StNo marks the closing report: a work at step 3 ends with -4.
        w.StNo = -(std::abs(w.StNo) + 1);
        // The note must be added before WorkEnd is set, because noteStep passes over ended works.
        noteStep(out, Tvk, Oper, Ident, "Err Add 1");
        reportStep(out, i, 0.0);
        work(i)->WorkEnd = true;
        storeWorkEnd(out, i, "AddWorkInPlaceToIni");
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
    // The counter restarts once it exceeds the table size plus 20: with 5 works, 26 becomes 1.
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
    // The peer's counter at the begin is kept as a negative offset: a begin at 100 stores -100.
    // With -1 or 0 the count starts at 0.
    n.CntProduct = Count >= 1 ? -Count : 0;
    n.MinProdOn = n.MinConnOk = 0;
    n.NoteArr.clear();
    n.StartTi = now;

    // 5. The operator and the ident running elsewhere, or here (then linked to the work).
    TMarkLists lists;
    for (TActWorkRec& a : aActWork) {
        if (a.RecFree) continue;
        // A running activity is tested once as operator and once as ident. At another workplace it
        // brings a note to the matching open works there and their workplace into this work's
        // list. At this workplace it is linked both ways, W_WorkID taking the table index and not
        // the WorkID.
        for (const bool isOper : {true, false}) {
            const AnsiString& name = isOper ? Oper : Ident;
            if (a.ActName != name) continue;
            if (a.TvkName != Tvk) {
                for (int j = 0; j < works(); ++j) {
                    const TWorkInPlaceRec& w = *work(j);
                    if (w.WorkEnd || w.Tvk == Tvk || (isOper ? w.OperNameX : w.IdentName) != name) continue;
                    TMarkLists::add(isOper ? lists.otherTvkOper : lists.otherTvkIdent, w.Tvk);
                    crossNote(out, j, AnsiString(isOper ? "{^O+} " : "{^I+} ") + Tvk);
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
        // The copy keeps the old state at hand while crossNote changes the record. A work that
        // differs in both names gets two notes and two reports, so its StNo rises by 2.
        const TWorkInPlaceRec w = *work(i);
        if (w.WorkEnd || w.Tvk != Tvk) continue;
        if (w.OperNameX != Oper) {
            TMarkLists::add(lists.sameTvkOper, w.OperNameX);
            crossNote(out, i, "{_O+} " + Oper);
        }
        if (w.IdentName != Ident) {
            TMarkLists::add(lists.sameTvkIdent, w.IdentName);
            crossNote(out, i, "{_I+} " + Ident);
        }
    }

    // 7., 8. The summary notes; the work is stored and reported.
    addSummaries(out, Tvk, Oper, Ident, lists, true);
    // This has to be queued after step 1, which may have queued WorkEnd = 1 for the same slot; the
    // full record written later replaces it.
    storeStep(out, slot);
    reportStep(out, slot, 0.0);
}

// Steps 1 to 8 of the end of one ident's work (csRunTables held).
void endSteps(TWrites& out, const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& ident, int32_t Count,
              bool KeepMinutes) {
    int k = -1;
    for (int i = 0; i < works(); ++i) {
        const TWorkInPlaceRec& w = *work(i);
        if (w.Tvk == Tvk && w.OperNameX == Oper && w.IdentName == ident) k = i;
    }
    if (k < 0) return;
    for (TActWorkRec& a : aActWork)
        if (a.ActName == Oper || a.ActName == ident) a.W_WorkID = -1;
    storeWorkEnd(out, k, "EndWorkAndResultToReport");

    TWorkInPlaceRec& w = *work(k);
    const double durMin = WorkInPlaceDurMin(w.StartTi, Now());
    // The peer's last counter meets the negative offset, then the workplace's factor applies: -100
    // + 130 = 30, and with In1Multi 2 the report shows 60. Without a last counter, the products
    // counted so far are scaled alone.
    if (Count > 0) w.CntProduct += Count;
    w.CntProduct = static_cast<int32_t>(roundEven(w.CntProduct * multiplierOf(Tvk)));
    // The duration replaces both minute counters in whole minutes: 1.7 becomes 2, and 2.5 becomes
    // 2 as well.
    if (!KeepMinutes) w.MinProdOn = w.MinConnOk = static_cast<int32_t>(roundEven(durMin));

    TMarkLists lists;
    for (int j = 0; j < works(); ++j) {
        const TWorkInPlaceRec o = *work(j);
        // The work being ended is still open in this loop, but it agrees in workplace, operator
        // and ident, so it gets no mark about itself.
        if (o.WorkEnd) continue;
        if (o.Tvk != Tvk) {
            if (o.OperNameX == Oper) {
                TMarkLists::add(lists.otherTvkOper, o.Tvk);
                crossNote(out, j, "{^O-} " + Tvk);
            }
            if (o.IdentName == ident) {
                TMarkLists::add(lists.otherTvkIdent, o.Tvk);
                crossNote(out, j, "{^I-} " + Tvk);
            }
        } else {
            if (o.OperNameX != Oper) {
                TMarkLists::add(lists.sameTvkOper, o.OperNameX);
                crossNote(out, j, "{_O-} " + Oper);
            }
            if (o.IdentName != ident) {
                TMarkLists::add(lists.sameTvkIdent, o.IdentName);
                crossNote(out, j, "{_I-} " + ident);
            }
        }
    }
    addSummaries(out, Tvk, Oper, ident, lists, false);

    TWorkInPlaceRec& e = *work(k);
    // Set only after the summaries, which reach open works alone. The report reuses durMin from
    // above, so it rests on the same measurement as the minute counters.
    e.WorkEnd = true;
    e.StNo = -(std::abs(e.StNo) + 1);
    reportStep(out, k, durMin);
}

}  // namespace

void WorkInPlaceBegin(const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& Ident, int32_t Count,
                      const AnsiString& Plan) {
    if (Tvk.empty() || Oper.empty() || Ident.empty() || Plan.empty()) return;
    // One moment serves the whole begin, so a work ended as a mistake and its successor share it
    // as EndTi and StartTi.
    const TDateTime now = Now();
    underTables([&](TWrites& out) { beginSteps(out, Tvk, Oper, Ident, Count, Plan, now); });
}

void EndWorkAndResultToReport(const AnsiString& Tvk, const AnsiString& Oper, const AnsiString& Idents, int32_t Count,
                              bool KeepMinutes) {
    if (Tvk.empty() || Oper.empty() || Idents.empty()) return;
    std::vector<AnsiString> idents;
    size_t from = 0;
    // "A|B" gives A and B; a bar at the very end adds no empty ident.
    for (size_t bar; (bar = Idents.find('|', from)) != AnsiString::npos; from = bar + 1)
        idents.push_back(Idents.substr(from, bar - from));
    if (from < Idents.size()) idents.push_back(Idents.substr(from));

    try {
        // Each ident gets its own round of lock and writes, so the files of one are written before
        // the next is ended. The same Count goes to each. An exception skips the idents still to
        // come and is logged.
        for (const AnsiString& ident : idents)
            underTables([&](TWrites& out) { endSteps(out, Tvk, Oper, ident, Count, KeepMinutes); });
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString("EndWorkAndResultToReport ") + e.what());
    }
}
