/*
 * Turns day-log lines into activity records and activity events into runs. TvkdLine_To_ActRecLi
 * walks the values of a line by position and lets the record-type list name the fields;
 * ActRunsFromEvents pairs the Begin, Mark and End events of a workplace. Both replace the output
 * they are given and leave the two global lists alone.
 */
#include "common/uSumArrGlob.h"

#include "common/uAnsiCompat.h"

#include <algorithm>

std::vector<TBarActSetRec> aBarActSet;
TAct_Events aBarActEvent;

TBarActEventRec BarActEvent(TDateTime dt, int32_t actId, const AnsiString& tvk, const AnsiString& act, int32_t barSig,
                            const AnsiString& barCode, const AnsiString& barStat) {
    TBarActEventRec e;
    e.B_DT = dt;
    e.B_ActID = actId;
    e.B_TvkName = tvk;
    e.B_ActName = act;
    e.B_BarSig = barSig;
    e.B_BarCode = barCode;
    e.B_BarStat = barStat;
    return e;
}

void TvkdLine_To_ActRecLi(const TRecTypeLi& recTypes, std::string_view line, TTvkdActRecLi& rec) {
    rec = TTvkdActRecLi{};
    // Stays null until value 2 has identified an activity record, so for other types the values
    // from 3 on are ignored.
    const TRecTypeEntry* entry = nullptr;
    ForEachDayLogValue(line, [&](int i, std::string_view v) {
        if (i == 0) {
            DayLogTimeParse(v, rec.L_Hour, rec.L_Min, rec.L_Sec);
        } else if (i == 1) {
            rec.L_RTP.assign(v);
        } else if (i == 2) {
            rec.L_RTS.assign(v);
            // A subtype written with one digit ("F") is read as the day reader reads it ("0F")
            // once the list knows the type.
            auto hasType = [&](const TRecTypeEntry& e) { return e.size() > 2 && e[1].find(':' + rec.L_RTP, 3) != AnsiString::npos; };
            if (rec.L_RTS.size() == 1 && !rec.L_RTP.empty() && std::any_of(recTypes.begin(), recTypes.end(), hasType))
                rec.L_RTS.insert(rec.L_RTS.begin(), '0');
            // This leaves the callback for one value only; later values find no entry.
            if (rec.L_RTP != DayLogRec::Input || rec.L_RTS != DayLogRec::ActBar) return;
            for (size_t k = 0; k < recTypes.size(); ++k) {
                const TRecTypeEntry& e = recTypes[k];
                if (e.size() > 2 && e[1].find(":2") != AnsiString::npos && e[2].find(":0F") != AnsiString::npos) {
                    rec.L_LrtNdx = static_cast<int32_t>(k);
                    entry = &e;
                    break;
                }
            }
        } else if (entry && static_cast<size_t>(i) < entry->size()) {
            // An entry is indexed like the line: value 3 is named by item 3.
            const AnsiString& name = (*entry)[static_cast<size_t>(i)];
            // An unreadable number gets the same default as an absent one.
            if (name == DayLogField::ActID) rec.L_ActID = AnStrToIntDef(v, -1);
            else if (name == DayLogField::ModulName) rec.L_TvkName.assign(v);
            else if (name == DayLogField::ActivityName) rec.L_ActName.assign(v);
            else if (name == DayLogField::BarSig) rec.L_BarSig = AnStrToIntDef(v, -10);
            else if (name == DayLogField::BarCode) rec.L_BarCode.assign(v);
            else if (name == DayLogField::BarState) rec.L_BarStat.assign(v);
        }
    });
}

void ActRunsFromEvents(const TAct_Events& events, TActToTvkArr& runs, bool withMarks) {
    runs.clear();
    // An End that stands before its Begin in the list closes nothing, so the events must come in
    // time order.
    for (const TBarActEventRec& e : events) {
        if (e.B_BarStat == DayLogRec::BarBegin) {
            TActToTvkRec r;
            r.C_ActID = e.B_ActID;
            r.C_ActName = e.B_ActName;
            r.C_TvkName = e.B_TvkName;
            r.C_BegTime = e.B_DT;
            runs.push_back(std::move(r));
        } else if (e.B_BarStat == DayLogRec::BarMark && withMarks) {
            // With open runs from 8:00 and 9:00, a Mark at 9:30 goes to the 9:00 run.
            for (auto it = runs.rbegin(); it != runs.rend(); ++it)
                if (it->C_TvkName == e.B_TvkName && it->C_EndTime == -1.0 && it->C_BegTime <= e.B_DT) {
                    it->C_MarkActName = e.B_ActName;
                    it->C_MarkTime = e.B_DT;
                    break;
                }
        } else if (e.B_BarStat == DayLogRec::BarEnd) {
            // With Begins at 8:00 and 8:05, an End at 9:00 closes both runs. The exact test
            // against -1.0 works because that value is assigned, not calculated.
            for (TActToTvkRec& r : runs)
                if (r.C_EndTime == -1.0 && r.C_BegTime <= e.B_DT && r.C_ActName == e.B_ActName &&
                    r.C_TvkName == e.B_TvkName)
                    r.C_EndTime = e.B_DT;
            // The run itself may be closed already; its mark is still ended.
            if (withMarks)
                for (TActToTvkRec& r : runs)
                    if (r.C_MarkEnd == -1.0 && !r.C_MarkActName.empty() && r.C_MarkActName == e.B_ActName && r.C_TvkName == e.B_TvkName &&
                        r.C_MarkTime <= e.B_DT)
                        r.C_MarkEnd = e.B_DT;
        }
    }
}
