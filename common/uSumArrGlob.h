#pragma once
// Activity bar codes of the day logs, shared by the reporting program and the configuration
// editor: the records of one activity event, one run and one activity start, and the reader of
// one day-log line for the activity records (type 2, subtype 0F) only.
#include "common/uLogFiles.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <vector>

// One day-log line as the activity reader sees it.
struct TTvkdActRecLi {
    int32_t L_LrtNdx = -1;  // entry of the record-type list of this line's type; -1 none
    AnsiString L_RTP;       // record type
    AnsiString L_RTS;       // subtype, two hexadecimal digits
    int32_t L_Hour = 255;   // -100 when no number, 255 when absent
    int32_t L_Min = 255;    // -1 when no number, 255 when absent
    int32_t L_Sec = 255;
    int32_t L_ActID = -1;
    AnsiString L_TvkName;
    AnsiString L_ActName;
    int32_t L_BarSig = -10;
    AnsiString L_BarCode;
    AnsiString L_BarStat;
};

// One activity event with its full time.
struct TBarActEventRec {
    TDateTime B_DT = 0;
    int32_t B_ActID = 0;
    AnsiString B_TvkName;
    AnsiString B_ActName;
    int32_t B_BarSig = 0;
    AnsiString B_BarCode;
    AnsiString B_BarStat;  // "Begin", "Mark", "End" or another state
};
using TAct_Events = std::vector<TBarActEventRec>;
TBarActEventRec BarActEvent(TDateTime dt, int32_t actId, const AnsiString& tvk, const AnsiString& act, int32_t barSig,
                            const AnsiString& barCode, const AnsiString& barStat);

// An activity begun by bar code in a day file, waiting for the activity-settings record that the
// collector writes after it.
struct TBarActSetRec {
    TDateTime S_DT = 0;  // time of the "Begin"
    int32_t S_ActID = 0;
    AnsiString S_ActName;
    AnsiString S_TvkName;
    bool S_ReadOk = false;  // settings taken
    bool S_ActEvalSw = false;
    bool S_MinOrCycl = false;
    int32_t S_ActRedPerc = 0;
    int32_t S_Act100perc = 0;
    int32_t S_ActMaxLen = 0;
    bool S_ActInsSw = false;
    int32_t S_ActInsLen = 0;
    int32_t S_ActInsPerc = 0;
};

// One run of an activity on a workplace; the end times are -1.0 while open.
struct TActToTvkRec {
    int32_t C_ActID = 0;
    AnsiString C_ActName;
    AnsiString C_GrpName;
    AnsiString C_TvkName;
    TDateTime C_BegTime = 0;
    TDateTime C_EndTime = -1.0;
    AnsiString C_MarkActName;  // the accompanying activity of a "Mark"; empty when none
    TDateTime C_MarkTime = -1.0;
    TDateTime C_MarkEnd = -1.0;
};
using TActToTvkArr = std::vector<TActToTvkRec>;

// Bar-code starts of the loaded files and the events of the last scan (main thread only).
extern std::vector<TBarActSetRec> aBarActSet;
extern TAct_Events aBarActEvent;

// Parses one record line against the record-type list: time and type codes always, the named
// fields only for an activity record (2 / 0F) whose type the list holds. A one-digit subtype
// gets its leading "0" when the list holds the record's type, as in the day reader.
void TvkdLine_To_ActRecLi(const TRecTypeLi& recTypes, std::string_view line, TTvkdActRecLi& rec);

// Runs from events in list order: a "Begin" opens a run; an "End" closes every open run of the
// same activity and workplace that began no later. With marks, a "Mark" names the accompanying
// activity of the workplace's latest open run that began no later, and an "End" of that
// activity ends the mark too. Other states are ignored.
void ActRunsFromEvents(const TAct_Events& events, TActToTvkArr& runs, bool withMarks = false);
