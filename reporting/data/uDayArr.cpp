/*
 * Fills the hour slots aTvk_Hod of the loaded day and its two neighbours from day files or
 * database rows, and builds the activity settings that go with them. DayFiToArr and
 * AdoDb_To_HodTvkMinActEvArr both turn their source into TCsvRecLi records for one TDayRead, which
 * spreads them over minute marks, settings, notes and bar-code events. ActBeginEndScan collects
 * bar codes alone over a span of days and leaves the slots as they are. ActSetDayBuild and
 * ReadActGlob_KordelDB fill aAct_Set from the settings or the database; both go by the rows of
 * aAct_Eval, which have to be there first.
 */
#include "reporting/data/uDayArr.h"

#include "common/uAnsiCompat.h"
#include "common/uDbSchema.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/AnsiCodec.h"
#include "platform/Clock.h"
#include "reporting/data/uDayEval.h"
#include "reporting/data/uDayLogParse.h"
#include "reporting/data/uOnlineState.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uWebThread.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <unordered_map>

namespace {

constexpr uint8_t kOn = 255;

// What one read has found out about a name, so that a record costs neither a conversion nor a
// search over every workplace: whether it may enter the model, its settings entry, and its
// record in each hour slot (-2: not looked up yet).
struct TNameMemo {
    bool allowed = false;
    int set = -1;
    // Indexes and not pointers: a slot's vector may grow during the read, which would leave a
    // pointer to its record dangling.
    std::array<int, HodSlotCount> hod;
};

// One object serves the read of one day: date, shift and name memo hold for all its records. The
// slots, aBarActSet and the on-line state it writes to are global and outlive it.
class TDayRead {
public:
    // dayOffset: the sign of the day's place beside the loaded one, by which its records' hours
    // come shifted (the day before in -24..-1, the day after in 24..47).
    TDayRead(const QString& fileName, TDateTime fileDate, TAct_Events& events, int dayOffset = 0)
        : file_(fileName),
          date_(fileDate),
          today_(fileName == TodayDayLogName() || fileName == TodayCsvLogName()),
          hourShift_(DayHourShift(dayOffset)),
          events_(events) {}
    void record(const TCsvRecLi& r);

private:
    TNameMemo& memo(const AnsiString& name);
    void settings(const TCsvRecLi& r, TTvk_H_ourSumRec* R);
    void barCode(const TCsvRecLi& r, TTvk_H_ourSumRec& R);
    void input(const TCsvRecLi& r, TTvk_H_ourSumRec& R, const TTvk_S_etDayRec* S);

    void online(const TCsvRecLi& r);

    QString file_;
    TDateTime date_;
    bool today_;
    int hourShift_;
    TAct_Events& events_;
    std::unordered_map<AnsiString, TNameMemo> names_;
    AnsiString lastName_;
    TNameMemo* last_ = nullptr;  // nodes of names_ stay where they are
};

TNameMemo& TDayRead::memo(const AnsiString& name) {
    // The records of one workplace mostly come together.
    if (last_ && lastName_ == name) return *last_;
    // A new name costs the lookups once. The answer for a name that is not allowed is stored as
    // well, so its later records need no second check.
    auto it = names_.find(name);
    if (it == names_.end()) {
        TNameMemo m;
        m.allowed = TvkNameAllowed(name);
        m.set = TvkSetNdx(name);
        m.hod.fill(-2);
        it = names_.emplace(name, m).first;
    }
    lastName_ = name;
    last_ = &it->second;
    return *last_;
}

// The on-line state follows today's records at their own clock time, also when today is read as
// the day after a loaded one and its hours come shifted.
void TDayRead::online(const TCsvRecLi& r) {
    OnlineIn3Alarm(file_, r, true);
    OnlineIn3State(r, true);
    OnlineIn2State(r, true);
    OnlineIn1Count(r);
    OnlineActBar(file_, r, true);
    OnlineActRun(file_, r, true);
}

void TDayRead::record(const TCsvRecLi& r) {
    // The on-line state is fed before the checks below, so it also gets records the day model
    // turns away, such as those of workplaces that are not allowed.
    if (today_) {
        if (hourShift_ == 0) {
            online(r);
        } else {
            // With today read as the day after, 02:15 arrives as hour 26, and 26 - 24 gives back
            // 2. The change is made on a copy because the model below still needs 26.
            TCsvRecLi own = r;
            own.L_Hour -= hourShift_;
            online(own);
        }
    }
    const int h = r.L_Hour;
    if (!THodSlots::valid(h) || r.L_Min < 0 || r.L_Min > 59 || r.L_RTP.empty()) return;
    const char type = r.L_RTP[0];
    // This test stands before the memo, so records of other types cost no name lookup.
    if (type != '1' && type != '2' && type != '3' && type != '4' && type != '7') return;
    TNameMemo& nm = memo(r.L_TvkName);
    if (!nm.allowed) return;
    // The subtraction turns an hour into an array position: with slots from -24 on, hour -24 is
    // entry 0 and hour 26 is entry 50.
    int& idx = nm.hod[static_cast<size_t>(h - HodSlotFirst)];
    if (idx == -2) idx = TvkHodRecNdx(h, r.L_TvkName, r.L_GroupName, r.L_IPAdresa, r.L_EthPort, false);
    TTvk_H_ourSumRec* R = idx >= 0 ? &aTvk_Hod[h][static_cast<size_t>(idx)] : nullptr;
    const TTvk_S_etDayRec* S = nm.set >= 0 ? &aTvk_Set[static_cast<size_t>(nm.set)] : nullptr;

    // Called even when there is no workplace record, because settings uses just that case for the
    // settings of an activity. Everything after it writes through R and has to stop without one.
    settings(r, R);
    if (!R) return;
    const size_t m = static_cast<size_t>(r.L_Min);
    if (DayLogCodeIs(r.L_RTP, DayLogRec::Conn)) {
        if (DayLogCodeIs(r.L_RTS, DayLogRec::ConnLost) || DayLogCodeIs(r.L_RTS, DayLogRec::ConnError)) {
            R->H_AnyLogLi = R->H_AnyLogErrLi = true;
            R->H_InXConOk[m] = 0;
            R->H_InXError[m] = kOn;
        }
    } else if (DayLogCodeIs(r.L_RTP, DayLogRec::Input)) {
        if (DayLogCodeIs(r.L_RTS, DayLogRec::InputChange) && r.L_InNum == 2 && r.L_InStatO != r.L_InStatN) {
            auto& sec = R->H_In2StatSec[m];
            const uint8_t was = r.L_InStatO ? 1 : 0, now = r.L_InStatN ? 1 : 0;
            const int s = r.L_Sec;
            // A change tells the state of two seconds, the old one before it and the new one at
            // it: 0 to 1 at second 30 gives sec[29] = 0 and sec[30] = 1. At second 0 the second
            // before lies in another minute, so just the new state is stored.
            if (s == 0) {
                sec[0] = now;
            } else if (s >= 1 && s <= 58) {
                sec[static_cast<size_t>(s - 1)] = was;
                sec[static_cast<size_t>(s)] = now;
            } else if (s == 59) {
                sec[59] = was;
            }
        } else if (DayLogCodeIs(r.L_RTS, DayLogRec::ActBar)) {
            barCode(r, *R);
        }
    } else if (DayLogCodeIs(r.L_RTP, DayLogRec::State)) {
        input(r, *R, S);
    } else if (DayLogCodeIs(r.L_RTP, DayLogRec::Note) && !r.L_Text.empty()) {
        R->H_NoteList.push_back({r.L_Text, r.L_InsDaTi});
    }
}

void TDayRead::settings(const TCsvRecLi& r, TTvk_H_ourSumRec* R) {
    const bool db = DaySet.CliMonReadFiDB;
    // In a day file, settings come as records of their own type. A database row of another type
    // may carry them too, which shows in a colour switch other than -1 or in an activity name.
    if (!(DayLogCodeIs(r.L_RTP, DayLogRec::Settings) || (db && r.L_ColorSw != -1) || (db && !r.L_ActName.empty()))) return;
    if (R && (DayLogCodeIs(r.L_RTS, DayLogRec::TvkSettings) || (db && r.L_ColorSw != -1))) {
        R->H_AnyLogLi = R->H_AnyLogCfgLi = true;
        R->H_ColorSw = r.L_ColorSw;
        R->H_MinOrCycl = r.L_MinOrCycl != 0;
        // The shifts are numbered from 1; entry 0 of these arrays is left as it was.
        for (size_t k = 1; k <= 3; ++k) {
            R->H_WrShiftNo[k] = r.L_WrShiftNo[k];
            R->H_Shift100perc[k] = r.L_Shift100perc[k];
        }
        R->H_ShiftRedPerc = r.L_ShiftRedPerc;
    }
    if (!R && (!r.L_ActName.empty() || (db && r.L_ActRedPerc != -1))) {
        // The settings the collector logs after a "Begin" belong to the latest start of the activity.
        for (auto it = aBarActSet.rbegin(); it != aBarActSet.rend(); ++it) {
            if (it->S_ActName != r.L_ActName) continue;
            // The search ends at the newest start of this name, whether or not it still lacks
            // settings. With starts at 08:00 and 10:00, a second settings record after 10:00
            // changes nothing and does not reach the 08:00 entry.
            if (!it->S_ReadOk) {
                it->S_ReadOk = true;
                it->S_ActEvalSw = r.L_ActEvalSw;
                it->S_MinOrCycl = r.L_MinOrCycl != 0;
                it->S_ActRedPerc = r.L_ActRedPerc;
                it->S_Act100perc = r.L_Act100Perc;
                it->S_ActMaxLen = r.L_ActMaxLen;
                it->S_ActInsSw = r.L_ActInsSw;
                it->S_ActInsLen = r.L_ActInsLen;
                it->S_ActInsPerc = r.L_ActInsPerc;
            }
            break;
        }
    }
}

void TDayRead::barCode(const TCsvRecLi& r, TTvk_H_ourSumRec& R) {
    const size_t m = static_cast<size_t>(r.L_Min);
    // A count below 1 stands for no bar code yet and is replaced, not added to: -1 becomes 1, and
    // the next bar code makes it 2.
    R.H_ActBarCnt[m] = R.H_ActBarCnt[m] < 1 ? 1 : R.H_ActBarCnt[m] + 1;
    R.H_ActBarList.push_back({r.L_Min, r.L_ActName, r.L_BarCode, r.L_BarState, r.L_BarSig, r.L_InCnt});
    // Without a valid second the record has no time of day for the activity runs.
    if (r.L_Sec < 0 || r.L_Sec > 59) return;
    int hour = r.L_Hour;
    // date_ is the file's own date, so a shifted hour has to be folded back into 0..23: -1 becomes
    // 23 and 26 becomes 2. With the shifted hour the event would land a day off.
    if (hour < 0) hour += 24;
    else if (hour > 23) hour -= 24;
    TBarActEventRec e = BarActEvent(date_ + EncodeTime(hour, r.L_Min, r.L_Sec, 0), r.L_ActID, r.L_TvkName,
                                    r.L_ActName, r.L_BarSig, r.L_BarCode, r.L_BarState);
    if (r.L_BarState == DayLogRec::BarBegin) {
        // The new entry waits for the settings record that follows the start. It has to be filled
        // before the event is moved into events_ below.
        TBarActSetRec s;
        s.S_DT = e.B_DT;
        s.S_ActID = r.L_ActID;
        s.S_ActName = r.L_ActName;
        s.S_TvkName = r.L_TvkName;
        aBarActSet.push_back(std::move(s));
    }
    events_.push_back(std::move(e));
}

void TDayRead::input(const TCsvRecLi& r, TTvk_H_ourSumRec& R, const TTvk_S_etDayRec* S) {
    const size_t m = static_cast<size_t>(r.L_Min);
    const bool state = DayLogCodeIs(r.L_RTS, DayLogRec::InputState), count = DayLogCodeIs(r.L_RTS, DayLogRec::InputCount);
    const bool onAs1p = S && S->S_In1OnAs1p;
    // Marks the hour as holding data and the minute as connected. Each branch calls it after
    // accepting its record, so a record that no branch takes leaves both as they were.
    auto data = [&] {
        R.H_AnyLogLi = R.H_AnyLogDataLi = true;
        R.H_InXConOk[m] = kOn;
    };
    // An absent count ("-!-" reads as -1) arrives as data but adds nothing.
    const bool hasCount = r.L_InCnt >= 0;
    switch (r.L_InNum) {
        case 1:
            if (state && (r.L_InOnOf == 0 || r.L_InOnOf == 1)) {
                // With S_In1OnAs1p the state itself is the minute's count, 1 or 0, and a later
                // state in the same minute overwrites it. Count records of such a workplace still
                // mark data but add nothing.
                if (onAs1p) R.H_In1CntMinR[m] = r.L_InOnOf;
                R.H_In1SttMin[m] = static_cast<uint8_t>(r.L_InOnOf);
                data();
            } else if (count) {
                if (!onAs1p && hasCount) {
                    const double add = S ? r.L_InCnt * S->S_In1multi : r.L_InCnt;
                    // A negative value means no count yet, so the first count replaces it. With a
                    // factor of 0.5, counts of 3 and 4 give 1.5 and then 3.5; starting the sum
                    // from -1 would leave it one short.
                    R.H_In1CntMinR[m] = R.H_In1CntMinR[m] >= 0 ? R.H_In1CntMinR[m] + add : add;
                }
                data();
            }
            break;
        case 2:
            if (state) {
                R.H_In2StatMin[m] = r.L_InOnOf != 0 ? kOn : 0;
                data();
            } else if (count) {
                if (hasCount) R.H_In2CntMinY[m] = R.H_In2CntMinY[m] < 0 ? r.L_InCnt : R.H_In2CntMinY[m] + r.L_InCnt;
                data();
            }
            break;
        case 3:
            if (count) {
                if (hasCount) {
                    const int add = r.L_InCnt > 255 ? 255 : r.L_InCnt;
                    R.H_In3AlarmCnt[m] = static_cast<uint8_t>((R.H_In3AlarmCnt[m] + add) % 256);
                    // A count of 0 still marks data but leaves the alarm mark alone; it takes a
                    // state record to switch the mark off.
                    if (r.L_InCnt > 0) R.H_In3AlarmStt[m] = kOn;
                }
                data();
            } else if (state) {
                R.H_In3AlarmStt[m] = r.L_InOnOf != 0 ? kOn : 0;
                data();
            }
            break;
        default: break;
    }
}

// The slots of the neighbouring days (ranges 0 and 2) as their last read left them. A
// neighbour that is not read again gets them back: the day loading rewrites the minutes it
// evaluates (input rules, virtual workplaces, carried settings), and a second pass over its own
// results would change the figures of every reload.
std::array<std::array<std::vector<TTvk_H_ourSumRec>, 24>, 3> rangeAsRead;

template <class F>
void rangeSlots(int range, F f) {
    // Range 0 starts at the first slot, range 1 at the loaded day and range 2 at the day after:
    // with a first slot of -24, range 2 covers 24..47. The callback decides in which direction
    // live slot and kept copy are assigned.
    const int first = HodSlotFirst + 24 * range;
    for (int i = 0; i < 24; ++i) f(aTvk_Hod[first + i], rangeAsRead[static_cast<size_t>(range)][static_cast<size_t>(i)]);
}

// Whatever way a read of a neighbouring day ends, what it left in the slots is kept.
struct TKeepRangeAsRead {
    // The destructor runs on each return after the object exists, so after a missing file or a
    // break the kept copy equals the empty or partly filled slots. Range 1 is the loaded day,
    // which is read anew each time and needs no copy.
    int range;
    ~TKeepRangeAsRead() {
        if (range != 1) rangeSlots(range, [](auto& slot, auto& kept) { kept = slot; });
    }
};

// Start of a read into the range of the day offset; false when there is nothing to read.
bool rangeStart(int range, const QString& fileName, TDateTime& fileDate) {
    if (fileName.isEmpty()) return false;
    // A neighbour is read again just when its name has changed or a reload is forced. Putting the
    // kept slots back returns false, as for an empty name, and adds no bar-code events.
    if (range != 1 && fileName == DayRangeFiName[range] && !DayFiForceReload) {
        rangeSlots(range, [](auto& slot, auto& kept) { slot = kept; });
        return false;
    }
    DayRangeFiName[range] = fileName;
    const int first = HodSlotFirst + 24 * range;
    for (int h = first; h < first + 24; ++h) aTvk_Hod[h].clear();
    // Reported after the slots are emptied and before the first record goes in.
    DayModelChanged();
    TryFiNameToDate(fileName, fileDate);
    return true;
}

bool isToday(const QString& fileName) { return fileName == TodayDayLogName() || fileName == TodayCsvLogName(); }

QString elapsedText(uint64_t ms) {
    const uint64_t s = ms / 1000;
    return QString::number(s / 60) + ":" + QString::number(s % 60).rightJustified(2, '0');
}

}  // namespace

// The sign alone counts, here and in DayHourShift: -3 and -1 both mean the slots of the day
// before.
int DayRangeOf(int dayOffset) { return dayOffset < 0 ? 0 : dayOffset > 0 ? 2 : 1; }
int DayHourShift(int dayOffset) { return dayOffset < 0 ? -24 : dayOffset > 0 ? 24 : 0; }

void CsvRecToDayArr(const QString& fileName, const TCsvRecLi& rec, TAct_Events& events, TDateTime fileDate) {
    // The reader lives for this one record, so its name is looked up afresh, and the hour is taken
    // as one of the loaded day. Under today's file name the record also moves the on-line state.
    TDayRead(fileName, fileDate, events).record(rec);
}

bool DayFiToArr(const QString& folder, const QString& fileName, int dayOffset, TAct_Events& events) {
    const int range = DayRangeOf(dayOffset);
    TDateTime fileDate = 0;
    if (!rangeStart(range, fileName, fileDate)) return false;
    const TKeepRangeAsRead keep{range};
    const bool today = isToday(fileName);
    // AnyRecTypeLi is shared, and this read empties and refills it while parsing by it, so the
    // lock is held until the whole file is done.
    std::lock_guard g(RecTypeLiLock);
    RecTypeLiFree(AnyRecTypeLi);
    if (today) RecTypeLiFree(TodayRecTypeLi);

    TDayRead read(fileName, fileDate, events, dayOffset);
    TRecTypeIndex index;
    TCsvRecLi rec;
    TDayFileReader reader(folder + fileName);
    ILoadProgress& progress = DayViews().FileProgress();
    AnsiString block;
    for (;;) {
        const TDayFileReader::Step step = reader.next(block);
        // Missing and OpenFailed both return false, but just the first marks the range as not
        // loaded.
        if (step == TDayFileReader::Step::Missing) {
            DayRangeLoaded[range] = false;
            return false;
        }
        DayRangeLoaded[range] = true;
        if (step == TDayFileReader::Step::OpenFailed) return false;
        if (reader.size() > 0) progress.Position(reader.percent());
        if (step == TDayFileReader::Step::End) break;
        ForEachDayLogLine(block, [&](std::string_view line) {
            if (line[0] == '[') {
                // A "[" line describes a record type and has to come before the data lines that
                // use it, so the index is rebuilt at once. Today's descriptions also go into a
                // list of their own, which reads of other days leave alone.
                RecTypeLiAddStr(AnyRecTypeLi, line);
                if (today) RecTypeLiAddStr(TodayRecTypeLi, line);
                index.rebuild(AnyRecTypeLi);
            } else if (line[0] == '"') {
                CsvLineToRecLi(index, line, dayOffset, rec);
                read.record(rec);
            }
        });
        // A break keeps what has been read so far and still ends in true, so the caller may get a
        // partly filled day.
        if (progress.BreakPressed()) break;
    }
    CsvRecLiClear(rec);
    return true;
}

bool AdoDb_To_HodTvkMinActEvArr(const QString& fileName, int dayOffset, TAct_Events& events) {
    const int range = DayRangeOf(dayOffset);
    TDateTime fileDate = 0;
    if (!rangeStart(range, fileName, fileDate)) return false;
    const TKeepRangeAsRead keep{range};
    // Set before the connection is tried: the range counts as loaded even when the database cannot
    // be reached, and its slots are then empty.
    DayRangeLoaded[range] = true;
    TdmDbAdoGlob* db = dmDbAdoGlob;
    if (!db) return false;
    TDbKind kind;
    if (!db->ConnectedKind(kind)) {
        const QString err = db->ConnectToDB();
        if (!err.isEmpty()) {
            // An error text of a single character stops the read without an alert.
            if (err.size() > 1) AddWStrToAlerts(err + " >>AdoDb_To_HodTvkMinActEvArr");
            return false;
        }
        db->ConnectedKind(kind);
    }
    struct ClearProgress {
        // Runs on every way out from here on, so a failed query leaves no progress text standing.
        ~ClearProgress() { DayViews().DbProgress(QString(), 0); }
    } clearProgress;

    // The whole day: from its midnight up to, not including, the next one, so that a row of
    // 23:59:59 with a fraction of a second is still the day's.
    TDateTime day = 0;
    TryFiNameToDate(fileName, day);
    const TDbDialect& d = TDbDialect::Of(kind);
    // Count and read share this condition and its bounds, which makes the count the 100 percent of
    // the progress.
    const QString where = " FROM " + d.QuoteIdent("log") + " WHERE " + d.QuoteIdent("datetime") +
                          " >= " + d.DateTimeFromText("?") + " AND " + d.QuoteIdent("datetime") + " < " +
                          d.DateTimeFromText("?");
    const QVariantList bounds{QString::fromLatin1(FormatDateTime("yyyy-mm-dd hh:nn:ss", day).c_str()),
                              QString::fromLatin1(FormatDateTime("yyyy-mm-dd hh:nn:ss", day + 1.0).c_str())};
    int64_t total = 0;
    QString err = db->SelectRows("SELECT COUNT(*)" + where, bounds, [&](QSqlQuery& q) { total = q.value(0).toLongLong(); });
    if (err.isEmpty()) {
        const QString columns = d.QuoteIdent("id") + ", " + d.TextFromDateTime(d.QuoteIdent("datetime")) + ", " +
                                d.QuoteIdent("type1") + ", " + d.QuoteIdent("type2") + ", " + d.QuoteIdent("name") +
                                ", " + d.QuoteIdent("input") + ", " + d.QuoteIdent("value") + ", " +
                                d.XmlAsText(d.QuoteIdent("xmlmix"));
        TDayRead read(fileName, fileDate, events, dayOffset);
        const int shift = DayHourShift(dayOffset);
        TCsvRecLi rec;
        const uint64_t start = GetTickCount64();
        uint64_t shown = start;
        int lastPercent = -1;
        int64_t j = 0;
        const QString dayText = QString::fromLatin1(FormatDateTime("yy-mm-dd", day).c_str());
        err = db->SelectRows("SELECT " + columns + where, bounds, [&](QSqlQuery& q) {
            if (total > 0) {
                const int percent = RoundHalfEven(static_cast<double>(j) * 100.0 / static_cast<double>(total));
                const uint64_t now = GetTickCount64();
                // Row 50 of 200 gives 25 percent. The text is renewed at most twice a second and
                // just when the percentage has changed, so the display costs little even on a day
                // with many rows.
                if (percent != lastPercent && now - shown >= 500) {
                    DayViews().DbProgress(dayText + " / " + elapsedText(now - start), percent);
                    lastPercent = percent;
                    shown = now;
                }
            }
            ++j;
            DbRowToRecLi(q, rec);
            rec.L_Hour += shift;  // a neighbouring day's rows fill its own slots, as its file would
            read.record(rec);
        });
        CsvRecLiClear(rec);
    }
    // One test covers both queries, since the second runs just when the first succeeded. Rows
    // taken before an error stay in the slots although false is returned.
    if (!err.isEmpty()) {
        AddWStrToAlerts(QString::fromUtf8("Chyba při přístupu do databáze"));
        db->ConnectedDB.store(false);
        return false;
    }
    // The rows replace what a fetch of day files would show; its progress starts over.
    FileProgressToStart();
    return true;
}

// ---- Activity bar codes over days ----

bool ActBeginEndScan(const QString& folder, ILoadProgress& progress, TDateTime first, TDateTime last,
                     TActToTvkArr& runs) {
    aBarActEvent.clear();
    // The subtype may be written with one digit; the parse below judges it.
    static const std::string actBarTypes = std::string(";\"") + DayLogRec::Input + "\";";
    // Held over all days, because each file empties and refills the shared type lists. It is
    // released before the runs are built, as that step gets just the events.
    std::unique_lock g(RecTypeLiLock);
    bool broken = false;  // the user's break ends the whole scan, not only the file it came in
    // DateOf drops the time of day, so both end days are included: 3 June 14:00 to 5 June 08:00
    // covers three files. With the times kept, the third would be passed over.
    for (TDateTime d = DateOf(first); d <= DateOf(last) && !broken; d += 1.0) {
        const QString name = DayLogName(d);
        if (!QFileInfo::exists(folder + name)) continue;
        const bool today = name == TodayDayLogName();
        RecTypeLiFree(AnyRecTypeLi);
        if (today) RecTypeLiFree(TodayRecTypeLi);
        TDayFileReader reader(folder + name);
        AnsiString block;
        TTvkdActRecLi rec;
        for (;;) {
            const TDayFileReader::Step step = reader.next(block);
            // A file that is missing or cannot be opened ends just its own day; the scan goes on
            // with the next date.
            if (step != TDayFileReader::Step::Block && step != TDayFileReader::Step::End) break;
            if (reader.size() > 0) progress.Position(reader.percent());
            if (step == TDayFileReader::Step::End) break;
            ForEachDayLogLine(block, [&](std::string_view line) {
                if (line[0] == '[') {
                    RecTypeLiAddStr(AnyRecTypeLi, line);
                    if (today) RecTypeLiAddStr(TodayRecTypeLi, line);
                } else if (line[0] == '"') {
                    // Only activity bar codes matter, and their record type follows the time: the
                    // records of other types (most of a day) are passed over before they are parsed.
                    const size_t semi = line.find(';');
                    // The compare starts at the first semicolon and is clipped at the end of the
                    // line, so a line cut short counts as a mismatch and is not read past its end.
                    if (semi == std::string_view::npos || line.compare(semi, actBarTypes.size(), actBarTypes) != 0) return;
                    TvkdLine_To_ActRecLi(AnyRecTypeLi, line, rec);
                    // Hours are the file's own here, 0 to 23 without a shift, since the date comes
                    // from d. A signal of -1 is let through, lower ones are dropped.
                    if (rec.L_Hour < 0 || rec.L_Hour > 23 || rec.L_Min < 0 || rec.L_Min > 59 || rec.L_Sec < 0 ||
                        rec.L_Sec > 59 || rec.L_RTP != DayLogRec::Input || rec.L_RTS != DayLogRec::ActBar ||
                        rec.L_TvkName.empty() || rec.L_BarSig < -1)
                        return;
                    aBarActEvent.push_back(BarActEvent(d + EncodeTime(rec.L_Hour, rec.L_Min, rec.L_Sec, 0), rec.L_ActID,
                                                       rec.L_TvkName, rec.L_ActName, rec.L_BarSig, rec.L_BarCode,
                                                       rec.L_BarStat));
                }
            });
            if (progress.BreakPressed()) {
                broken = true;
                break;
            }
        }
    }
    g.unlock();
    progress.Position(0);
    // Reached after a break too: the runs are then built from the events found up to that point,
    // and the result is still true.
    ActRunsFromEvents(aBarActEvent, runs);
    return true;
}

// ---- Activity settings ----

namespace {

void groupNamesToEval() {
    for (TAct_eValDayRec& v : aAct_Eval) {
        const int s = LastByName(aAct_Set, &TAct_S_etDayRec::S_ActName, v.V_ActName);
        // A row whose activity has no settings entry keeps the groups it had.
        if (s >= 0) v.V_GroupNames = aAct_Set[static_cast<size_t>(s)].S_ActGroups;
    }
}

void addGroup(std::vector<AnsiString>& groups, const AnsiString& g) {
    // A group named twice is entered once, by exact text, and the order of first appearance is
    // kept.
    if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
}

int indexOfNoCase(const std::vector<AnsiString>& list, const AnsiString& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (plat::AnsiSameText(list[i], name)) return static_cast<int>(i);
    return -1;
}

}  // namespace

void ActSetDayBuild() {
    // Without newly loaded settings the call leaves aAct_Set as it is. Clearing both flags makes
    // each load count for one rebuild.
    if (!KordelIniPresent && !KordelIniFetched) return;
    KordelIniPresent = KordelIniFetched = false;
    // Row i of aAct_Set belongs to row i of aAct_Eval. Activities known just from the settings are
    // added behind these rows, so the positions stay matched.
    aAct_Set.resize(aAct_Eval.size());
    for (size_t i = 0; i < aAct_Eval.size(); ++i) {
        TAct_S_etDayRec& s = aAct_Set[i];
        s.S_ActName = aAct_Eval[i].V_ActName;
        const int c = LastByName(aAct_SetCfg, &TAct_S_etDayRec::S_ActName, s.S_ActName);
        if (c < 0) {
            ActSettingsDefault(s);
            continue;
        }
        const TAct_S_etDayRec& C = aAct_SetCfg[static_cast<size_t>(c)];
        // The configured entry is copied whole, so the row's own name and groups are set aside
        // first and put back afterwards.
        std::vector<AnsiString> groups = std::move(s.S_ActGroups);
        const AnsiString name = s.S_ActName;
        s = C;
        s.S_ActName = name;
        s.S_ActGroups = std::move(groups);
    }
    for (const TAct_S_etDayRec& C : aAct_SetCfg) {
        if (LastByName(aAct_Set, &TAct_S_etDayRec::S_ActName, C.S_ActName) >= 0) continue;
        // An activity without a row in aAct_Eval gets its bar codes and end timeout; its other
        // settings keep their initial values.
        TAct_S_etDayRec s;
        s.S_ActName = C.S_ActName;
        s.S_BeginCode = C.S_BeginCode;
        s.S_EndCode = C.S_EndCode;
        s.S_EndTOut = C.S_EndTOut;
        aAct_Set.push_back(std::move(s));
    }
    for (TAct_S_etDayRec& s : aAct_Set) {
        // Searching from the back and stopping at the first hit lets the last section of an
        // activity win. Its first line is the activity's name, the others are read as key=value.
        for (int k = static_cast<int>(aAct_GroupsCfg.size()) - 1; k >= 0; --k) {
            const auto& lines = aAct_GroupsCfg[static_cast<size_t>(k)];
            if (lines.empty() || lines[0] != s.S_ActName) continue;
            for (size_t i = 1; i < lines.size(); ++i) {
                const size_t eq = lines[i].find('=');
                if (eq == AnsiString::npos) continue;
                const AnsiString key = lines[i].substr(0, eq), value = lines[i].substr(eq + 1);
                // A key containing "On" with a value behind it names a group: "On1=Paint" adds
                // Paint, while "Off1=Paint" and "On1=" add nothing. The case of "On" matters.
                if (value.empty() || key.find("On") == AnsiString::npos) continue;
                addGroup(s.S_ActGroups, value);
            }
            break;
        }
        // With this fallback no activity is left without a group.
        if (s.S_ActGroups.empty()) s.S_ActGroups.push_back(An(L_Nezarazene));
    }
    // Has to come last, because the groups are complete just now.
    groupNamesToEval();
}

void ReadActGlob_KordelDB() {
    TdmDbAdoGlob* db = dmDbAdoGlob;
    if (!db) return;
    TDbKind kind;
    if (!db->ConnectedKind(kind)) {
        const QString err = db->ConnectToDB();
        if (!err.isEmpty()) {
            if (err.size() > 1) AddWStrToAlerts(err + " >>ReadActGlob_KordelDB");
            return;
        }
        db->ConnectedKind(kind);
    }
    const TDbDialect& d = TDbDialect::Of(kind);
    const QString cfg = d.QuoteIdent("cfg"), id = d.QuoteIdent("id"), type = d.QuoteIdent("type"),
                  name = d.QuoteIdent("name");
    // The newest row of each activity.
    const QString sql = "SELECT c." + name + ", " + d.XmlAsText("c." + d.QuoteIdent("xmlmix")) + " FROM " + cfg +
                        " c WHERE c." + type + " = 3 AND c." + id + " = (SELECT MAX(n." + id + ") FROM " + cfg +
                        " n WHERE n." + type + " = 3 AND n." + name + " = c." + name + ")";
    std::vector<AnsiString> names, xml;
    const QString err = db->SelectRows(sql, {}, [&](QSqlQuery& q) {
        names.push_back(An(q.value(0).toString()));
        xml.push_back(An(q.value(1).toString()));
    });
    // The function leaves before aAct_Set is touched, so the settings read earlier stay in place.
    if (!err.isEmpty()) {
        AddWStrToAlerts(QString::fromUtf8("Chyba při přístupu do databáze"));
        db->ConnectedDB.store(false);
        return;
    }
    // This copy stays as long as xml, while names grows below. A search in names itself could
    // return an index past the end of xml.
    const std::vector<AnsiString> withRow = names;
    // Activities of the loaded days without a database row are added behind the others. Case is
    // ignored, so "Weld" and "WELD" do not lead to two rows.
    for (const TAct_eValDayRec& v : aAct_Eval)
        if (indexOfNoCase(names, v.V_ActName) < 0) names.push_back(v.V_ActName);

    aAct_Set.resize(names.size());
    for (size_t r = 0; r < names.size(); ++r) {
        TAct_S_etDayRec& s = aAct_Set[r];
        s.S_ActName = names[r];
        const int c = indexOfNoCase(withRow, names[r]);
        // With an empty text the tags below count as absent, so an activity without a row gets the
        // defaults given there, such as an end timeout of 10.
        const AnsiString X = c >= 0 ? xml[static_cast<size_t>(c)] : AnsiString();
        s.S_BeginCode = XmlTagStr(X, "BeginCode", "");
        s.S_EndCode = XmlTagStr(X, "EndCode", "");
        s.S_EndTOut = XmlTagInt(X, "EndTOut", 10);
        s.S_ActEvalSw = XmlTagBool(X, "ActEvalSw", false);
        s.S_MinOrCycl = XmlTagBool(X, "MinOrCycl", false);
        s.S_ActRedPerc = XmlTagInt(X, "ActRedPerc", -1);
        s.S_Act100perc = XmlTagInt(X, "Act100perc", -1);
        s.S_ActMaxLen = XmlTagInt(X, "ActMaxLen", -1);
        s.S_ActInsSw = XmlTagBool(X, "ActInsSw", false);
        s.S_ActInsLen = XmlTagInt(X, "ActInsLen", -1);
        s.S_ActInsPerc = XmlTagInt(X, "ActInsPerc", -1);
        s.S_ActSpeedChe = XmlTagBool(X, "SpeedChe", false);
        s.S_ActSpeedReq = XmlTagReal(X, "SpeedReq", -1);
        s.S_ActSpeedInt = XmlTagInt(X, "SpeedInt", -1);
        XmlTagGroupsOn(X, s.S_ActGroups);
        if (s.S_ActGroups.empty()) s.S_ActGroups.push_back(An(L_Nezarazene));
    }
    // The rows here follow the database and not aAct_Eval as in ActSetDayBuild, so the groups have
    // to be matched by name and not by position.
    groupNamesToEval();
}
