/*
 * Applies parsed day-log records to the live arrays of workplaces, alarms and activities. Each
 * rule tests type, subtype and input number itself and returns on a record that is not its own, so
 * at most one of the six acts on a record, and the order of the records matters, not that of the
 * rules. The input rules share the workplace's entry in aTvk_QStt: an alarm count on input 3 arms
 * it, an "on" of input 3 restarts the countdown, and input-2 records run the countdown down until
 * the alarm ends. The activity rules join aAct_QBar and aAct_MStt by activity ID. Appended lines
 * come in through OnlineLinesAdd, which needs the record types of today's file before it can parse
 * them.
 */
#include "reporting/data/uOnlineState.h"

#include "common/uAnsiCompat.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "reporting/data/uDayLogParse.h"
#include "reporting/data/uWebGlob.h"

#include <QFileInfo>

bool OnlineIn1Changed = false;
bool OnlineIn2Changed = false;
bool OnlineActChanged = false;
bool AlarmCheckWanted = false;

namespace {

// Counted from the moment of processing, not from the record's own time, so a late record also
// holds its state for two minutes.
constexpr double kHoldSeconds = 120.0;

// A null rts accepts every subtype.
bool isRec(const TCsvRecLi& r, const char* rtp, const char* rts) {
    return DayLogCodeIs(r.L_RTP, rtp) && (!rts || DayLogCodeIs(r.L_RTS, rts));
}
// 10:05 gives 605. Hour and minute of -1 give -61, which the input-2 and input-3 state rules
// reject by their test for a negative index.
int minuteIndex(const TCsvRecLi& r) { return r.L_Hour * 60 + r.L_Min; }
int qSttOf(const AnsiString& name) { return LastByName(aTvk_QStt, &TTvk_Q_State::Q_TvkName, name); }
int alrOf(const AnsiString& name) { return LastByName(aTvk_Alr, &TTvk_A_larmRec::A_TvkName, name); }

// Searches from the end, so the highest index wins if an ID occurs twice; -1 when there is none.
template <class Vec, class Field>
int lastById(const Vec& v, Field field, int32_t id) {
    for (int i = static_cast<int>(v.size()) - 1; i >= 0; --i)
        if (v[static_cast<size_t>(i)].*field == id) return i;
    return -1;
}

// The record's time on the day of the file name, at whole minutes; false (with the alert) when
// no date-time results.
bool recordTime(const QString& fileName, const TCsvRecLi& r, TDateTime& t) {
    TDateTime day = 0, tod = 0;
    // Seconds are dropped, so two records of the same minute get equal times. On failure t keeps
    // the caller's value.
    if (TryFiNameToDate(fileName, day) && TryEncodeTime(r.L_Hour, r.L_Min, 0, 0, tod)) {
        t = day + tod;
        return true;
    }
    AddWStrToAlerts(QString::fromUtf8("!!! nepodařilo se převést \"") + fileName + " " + QString::number(r.L_Hour) +
                    ":" + QString::number(r.L_Min) + QString::fromUtf8("\" na datum a čas"));
    return false;
}

// The alarm at minute idx of the day of fileName comes after the one A holds: the on-line state
// lives through midnight, so yesterday's evening alarm must not hide today's morning one. A name
// without a date counts as the earliest day.
bool alarmIsNewer(const QString& fileName, int idx, const TTvk_A_larmRec& A) {
    TDateTime day = 0, had = 0;
    TryFiNameToDate(fileName, day);
    TryFiNameToDate(Wi(A.A_TodayFiName), had);
    // The day decides before the minute: 06:10 today (370) beats 22:00 yesterday (1320). On the
    // same day an equal minute is not newer, so reading the same record twice does not raise the
    // alarm again.
    return day != had ? day > had : idx > A.A_AlarmTime;
}

// An activity begun by bar code (or seen running without its "Begin").
void actBegun(const TCsvRecLi& r, TDateTime t, bool today) {
    // Appends without a search: both callers first make sure that aAct_QBar has no entry with this
    // ID, which keeps the IDs unique.
    TAct_Q_BarSttRec q;
    q.Q_ActID = r.L_ActID;
    q.Q_TvkName = r.L_TvkName;
    q.Q_ActName = r.L_ActName;
    q.Q_BeginTime = t;
    aAct_QBar.push_back(std::move(q));
    // Marks evaluation rows that already exist; an activity without a row in aAct_Eval gets no
    // mark here.
    if (today && DaySet.AutoAddNewToFilter)
        for (TAct_eValDayRec& v : aAct_Eval)
            if (v.V_ActName == r.L_ActName) v.V_NewToAutoOn = true;
    OnlineActChanged = true;
}

}  // namespace

// Does not look for an existing entry, so callers search by name first. The append may move the
// array: references into it taken before the call are invalid afterwards, hence the returned
// index. A value of -1 stands for a state or count not known yet.
int TvkQStateAdd(const AnsiString& name, int32_t in2State, int32_t in1Cnt) {
    TTvk_Q_State q;
    q.Q_TvkName = name;
    q.Q_In2State = in2State;
    q.Q_In1Cnt = in1Cnt;
    aTvk_QStt.push_back(std::move(q));
    return static_cast<int>(aTvk_QStt.size()) - 1;
}

void OnlineIn3Alarm(const QString& fileName, const TCsvRecLi& r, bool today) {
    // An absent count ("-!-" reads as -1) is no alarm.
    if (!isRec(r, DayLogRec::State, DayLogRec::InputCount) || r.L_InNum != 3 || r.L_InCnt <= 0) return;
    if (!TvkNameAllowed(r.L_TvkName)) return;
    // A time that is no time of day ("-!-", 24:10, 10:60) would stand above every real alarm
    // minute and hold back every later alarm of the workplace.
    if (r.L_Hour < 0 || r.L_Hour > 23 || r.L_Min < 0 || r.L_Min > 59) return;
    const int idx = minuteIndex(r);
    const int q = qSttOf(r.L_TvkName);
    // Count and time are noted even when the alarm below turns out not to be newer. A workplace
    // without an on-line entry gets none here, but its alarm is still recorded.
    if (q >= 0) {
        aTvk_QStt[static_cast<size_t>(q)].Q_In3CntOrStt = r.L_InCnt;
        aTvk_QStt[static_cast<size_t>(q)].Q_In3Time = idx;
    }
    int a = alrOf(r.L_TvkName);
    if (a < 0) {
        TTvk_A_larmRec rec;
        rec.A_TvkName = r.L_TvkName;
        aTvk_Alr.push_back(std::move(rec));
        a = static_cast<int>(aTvk_Alr.size()) - 1;
    }
    TTvk_A_larmRec& A = aTvk_Alr[static_cast<size_t>(a)];
    // A fresh entry holds minute 10000, which no idx (at most 1439) exceeds. Without the first
    // test, a file name without a date would have even the first alarm refused.
    if (A.A_AlarmTime != NoAlarmTime && !alarmIsNewer(fileName, idx, A)) return;
    A.A_AlarmTime = static_cast<uint16_t>(idx);
    A.A_AlarmState = 1;
    A.A_TodayFiName = An(fileName);
    AlarmCheckWanted = true;
    // Arms the countdown in OnlineIn2State. The alarm minute is stored under the today flag
    // because it is compared only while that flag is set.
    if (q >= 0) {
        TTvk_Q_State& Q = aTvk_QStt[static_cast<size_t>(q)];
        Q.Q_In3AlarmSwOnX = true;
        if (today) {
            Q.Q_In3AlarmOffCnt = 0;
            Q.Q_In3AlarmTime = idx;
        }
    }
}

void OnlineIn3State(const TCsvRecLi& r, bool today) {
    // Either the on/off field or the count may carry the "on"; an "off" record ends here.
    if (!isRec(r, DayLogRec::State, DayLogRec::InputState) || r.L_InNum != 3 || !(r.L_InOnOf >= 1 || r.L_InCnt >= 1))
        return;
    if (!TvkNameAllowed(r.L_TvkName)) return;
    const int idx = minuteIndex(r);
    if (idx < 0) return;
    const int q = qSttOf(r.L_TvkName);
    if (q < 0) return;
    TTvk_Q_State& Q = aTvk_QStt[static_cast<size_t>(q)];
    Q.Q_In3CntOrStt = 1;
    Q.Q_In3Time = idx;
    if (!Q.Q_In3AlarmSwOnX) return;
    // Without the today flag the record's minute is not compared with the alarm's: each "on"
    // restarts the countdown while the alarm is armed.
    if (!today) {
        Q.Q_In3AlarmOffCnt = 0;
        if (ShowDebugToo.load()) AddDebugEvents("Today -- State_Alarm_Stav -- Q_In3AlarmTest:=0\r");
        return;
    }
    // While today's file is read, an "on" from before the alarm must not count for it: with the
    // alarm at 605, a record at 600 is ignored and one at 605 restarts the countdown.
    if (idx < Q.Q_In3AlarmTime) return;
    Q.Q_In3AlarmOffCnt = 0;
    if (ShowDebugToo.load()) AddDebugEvents("AnyDay -- State_Alarm_Stav -- Q_In3AlarmTest:=0\r");
}

void OnlineIn2State(const TCsvRecLi& r, bool today) {
    if (!isRec(r, DayLogRec::State, DayLogRec::InputState) || r.L_InNum != 2) return;
    if (!TvkNameAllowed(r.L_TvkName)) return;
    const int idx = minuteIndex(r);
    if (idx < 0) return;
    // The change flag rises only for a new entry or a different state; the times further down are
    // renewed by repeated records too.
    int q = qSttOf(r.L_TvkName);
    if (q < 0) {
        q = TvkQStateAdd(r.L_TvkName, r.L_InOnOf, -1);
        OnlineIn2Changed = true;
    } else if (aTvk_QStt[static_cast<size_t>(q)].Q_In2State != r.L_InOnOf) {
        aTvk_QStt[static_cast<size_t>(q)].Q_In2State = r.L_InOnOf;
        OnlineIn2Changed = true;
    }
    // Taken only after the possible append above, which could have moved the array.
    TTvk_Q_State& Q = aTvk_QStt[static_cast<size_t>(q)];
    const TDateTime until = Now() + kHoldSeconds * OneSecond;
    // Only an "on" extends the working time. After an "off" the workplace still counts as working
    // for what is left of the last two minutes.
    if (r.L_InOnOf > 0) Q.Q_LastWork = until;
    Q.Q_In12TOut = until;
    Q.Q_In2Time = idx;
    bool alarmOn = Q.Q_In3AlarmSwOnX;
    // Records older than the alarm must not help to end it while today's file is being read.
    if (today && idx < Q.Q_In3AlarmTime) alarmOn = false;
    if (!alarmOn) return;
    // From a count of 0 the first input-2 record makes it 1 and the second 2; the third finds 2 >
    // 1, disarms the alarm and sets state 3 so that it gets hidden. On and off records count
    // alike, and an input-3 "on" in between starts again from 0.
    if (Q.Q_In3AlarmOffCnt > 1) {
        Q.Q_In3AlarmSwOnX = false;
        const int a = alrOf(r.L_TvkName);
        if (a >= 0) {
            aTvk_Alr[static_cast<size_t>(a)].A_AlarmState = 3;
            AlarmCheckWanted = true;
        }
    }
    ++Q.Q_In3AlarmOffCnt;
}

void OnlineIn1Count(const TCsvRecLi& r) {
    if (!isRec(r, DayLogRec::State, DayLogRec::InputCount) || r.L_InNum != 1) return;
    if (!TvkNameAllowed(r.L_TvkName)) return;
    const int s = TvkSetNdx(r.L_TvkName);
    // A workplace without settings is skipped like one that does not show the count.
    if (s < 0 || !aTvk_Set[static_cast<size_t>(s)].S_In1PerMinShow) return;
    int q = qSttOf(r.L_TvkName);
    if (q < 0) {
        q = TvkQStateAdd(r.L_TvkName, -1, r.L_InCnt);
        OnlineIn1Changed = true;
    } else if (aTvk_QStt[static_cast<size_t>(q)].Q_In1Cnt != r.L_InCnt) {
        aTvk_QStt[static_cast<size_t>(q)].Q_In1Cnt = r.L_InCnt;
        OnlineIn1Changed = true;
    }
    // This limit is shared with input 2, so a count record also keeps the last input-2 state
    // current. Q_LastWork stays as it is: a count does not prove work here.
    aTvk_QStt[static_cast<size_t>(q)].Q_In12TOut = Now() + kHoldSeconds * OneSecond;
}

void OnlineActBar(const QString& fileName, const TCsvRecLi& r, bool today) {
    if (!isRec(r, DayLogRec::Input, DayLogRec::ActBar) || r.L_ActID < 0) return;
    if (!TvkNameAllowed(r.L_TvkName)) return;
    TDateTime t = 0;
    // The time is checked before the bar state, so an "End" without a valid time is dropped as
    // well, with an alert.
    if (!recordTime(fileName, r, t)) return;
    if (r.L_BarState == DayLogRec::BarBegin) {
        // A repeated "Begin" of a known ID changes nothing and does not revive an activity that
        // was stopped.
        if (lastById(aAct_QBar, &TAct_Q_BarSttRec::Q_ActID, r.L_ActID) < 0) actBegun(r, t, today);
    } else if (r.L_BarState == DayLogRec::BarEnd) {
        bool changed = false;
        for (TAct_Q_BarSttRec& q : aAct_QBar)
            if (q.Q_ActID == r.L_ActID && !q.Q_BarStop) q.Q_BarStop = changed = true;
        for (TAct_M_MinSttRec& m : aAct_MStt)
            if (m.M_ActID == r.L_ActID) m.M_BarStop = changed = true;
        if (changed) OnlineActChanged = true;
    }
}

void OnlineActRun(const QString& fileName, const TCsvRecLi& r, bool today) {
    // The subtype is not looked at.
    if (r.L_RTP != DayLogRec::ActRun || r.L_ActID < 0) return;
    if (!TvkNameAllowed(r.L_TvkName)) return;
    TDateTime t = 0;
    if (!recordTime(fileName, r, t)) return;
    int m = lastById(aAct_MStt, &TAct_M_MinSttRec::M_ActID, r.L_ActID);
    if (m < 0) {
        TAct_M_MinSttRec rec;
        rec.M_ActID = r.L_ActID;
        rec.M_TvkName = r.L_TvkName;
        rec.M_ActName = r.L_ActName;
        rec.M_FirstTime = rec.M_LastTime = t;
        aAct_MStt.push_back(std::move(rec));
        m = static_cast<int>(aAct_MStt.size()) - 1;
        // The "Begin" was not seen, so the time of this first running record serves as the begin
        // time.
        if (lastById(aAct_QBar, &TAct_Q_BarSttRec::Q_ActID, r.L_ActID) < 0) actBegun(r, t, today);
        OnlineActChanged = true;
    }
    TAct_M_MinSttRec& M = aAct_MStt[static_cast<size_t>(m)];
    // Only a later minute moves the time on and lifts the time-out; older or repeated records
    // leave both alone. A stop by bar code is not lifted here.
    if (M.M_LastTime < t) {
        M.M_LastTime = t;
        M.M_ToutStop = false;
    }
}

void CRLrecToOnlineArr(const QString& fileName, const TCsvRecLi& rec) {
    // The alarm and activity rules take the day from the file name, so a record without one is
    // refused as a whole.
    if (fileName.isEmpty()) {
        AddDebugEvents(AnU8("!!! chybí jméno souboru v CRLrecToOnlineArr") + "\r");
        return;
    }
    OnlineIn3Alarm(fileName, rec, false);
    OnlineIn3State(rec, false);
    OnlineIn2State(rec, false);
    OnlineIn1Count(rec);
    OnlineActBar(fileName, rec, false);
    OnlineActRun(fileName, rec, false);
}

void OnlineLinesAdd(const AnsiString& block) {
    if (block.empty()) return;
    const QString todayTvkd = TodayDayLogName(), todayCsv = TodayCsvLogName();
    if (SelDayFiName == todayTvkd || SelDayFiName == todayCsv) return;  // the day loading reads it
    QString name;
    if (QFileInfo::exists(LogDataDir + todayTvkd)) name = todayTvkd;
    else if (QFileInfo::exists(LogDataDir + todayCsv)) name = todayCsv;
    else return;

    // Held to the end of the function, because the index below works on the shared type list
    // during the whole parse.
    std::lock_guard g(RecTypeLiLock);
    AnsiString text;
    // Record lines cannot be read without the type definitions, so an empty list is first filled
    // from the first block of the file. The text is cut after the last definition in that block (4
    // is the length of the searched end mark), so the records behind it are not applied again.
    if (TodayRecTypeLi.empty()) {
        AnsiString head;
        TDayFileReader reader(LogDataDir + name);
        if (reader.next(head) == TDayFileReader::Step::Block) {
            const size_t end = head.rfind("];\r\n");
            text = end == AnsiString::npos ? AnsiString() : head.substr(0, end + 4);
        }
        RecTypeLiFree(TodayRecTypeLi);
    }
    text += block;
    text += '\r';
    TRecTypeIndex index(TodayRecTypeLi);
    TCsvRecLi rec;
    // Reading line[0] relies on ForEachDayLogLine passing no empty lines.
    ForEachDayLogLine(text, [&](std::string_view line) {
        if (line[0] == '[') {
            RecTypeLiAddStr(TodayRecTypeLi, line);
            // A definition may be used by the very next line, so the index is rebuilt at once.
            index.rebuild(TodayRecTypeLi);
        } else if (line[0] == '"') {
            CsvLineToRecLi(index, line, 0, rec);
            CRLrecToOnlineArr(name, rec);
        }
    });
    CsvRecLiClear(rec);
}

// Resets the flags only; DayModelReset empties the arrays.
void OnlineStateReset() {
    OnlineIn1Changed = OnlineIn2Changed = OnlineActChanged = AlarmCheckWanted = false;
}
