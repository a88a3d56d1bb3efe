/*
 * Turns the day logs of a range of dates into activity runs and into text rows for a grid. Each
 * day file is read in blocks: lines with '[' define record types, and lines with '"' are decoded
 * by those types and become events in the shared aBarActEvent. Once all days are read,
 * ActRunsFromEvents builds the runs from the events. The date helpers supply begin dates for the
 * range.
 */
#include "configuration/uSetActRuns.h"

#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"

#include <QFileInfo>

#include <cmath>
#include <mutex>

namespace {

// One record line: an event when it is an activity record of a valid time, a workplace and a
// sequence number not below -1.
void takeRecord(std::string_view line, TDateTime day) {
    // Decoding relies on AnyRecTypeLi, so the '[' lines of the file must have been taken in before
    // its records.
    TTvkdActRecLi rec;
    TvkdLine_To_ActRecLi(AnyRecTypeLi, line, rec);
    // Checked before EncodeTime below, so that a damaged time drops the line and never shifts an
    // event to another moment.
    if (rec.L_Hour < 0 || rec.L_Hour > 23 || rec.L_Min < 0 || rec.L_Min > 59 || rec.L_Sec < 0 || rec.L_Sec > 59)
        return;
    if (rec.L_RTP != "2" || rec.L_RTS != "0F" || rec.L_TvkName.empty() || rec.L_BarSig < -1) return;
    TBarActEventRec e;
    // day is a whole number and the time a fraction of a day: 06:00:00 adds 0.25.
    e.B_DT = day + EncodeTime(rec.L_Hour, rec.L_Min, rec.L_Sec, 0);
    e.B_TvkName = rec.L_TvkName;
    e.B_ActName = rec.L_ActName;
    e.B_BarSig = rec.L_BarSig;
    e.B_BarCode = rec.L_BarCode;
    e.B_BarStat = rec.L_BarStat;
    aBarActEvent.push_back(std::move(e));
}

void readDayFile(const QString& path, TDateTime day, bool today, const std::function<void(int)>& progress,
                 const std::function<bool()>& stopped) {
    // Held for the whole file, because the shared type tables are emptied, filled and used for
    // decoding in one go.
    std::lock_guard g(RecTypeLiLock);
    // Types of the previous file must not decode this one. The table for today is rebuilt only
    // when today's file is read.
    RecTypeLiFree(AnyRecTypeLi);
    if (today) RecTypeLiFree(TodayRecTypeLi);
    TDayFileReader reader(path);
    AnsiString block;
    while (reader.next(block) == TDayFileReader::Step::Block) {
        if (progress) progress(reader.percent());
        ForEachDayLogLine(block, [&](std::string_view line) {
            if (line.front() == '[') {
                RecTypeLiAddStr(AnyRecTypeLi, line);
                if (today) RecTypeLiAddStr(TodayRecTypeLi, line);
            } else if (line.front() == '"') {
                takeRecord(line, day);
            }
        });
        if (stopped && stopped()) break;
    }
}

}  // namespace

bool TvkdFile_To_ActToTvkArr(const QString& folder, const std::function<void(int)>& progress,
                             const std::function<bool()>& stopped, TDateTime dateFrom, TDateTime dateTo,
                             TActToTvkArr& runs) {
    // The event list is global, so events of an earlier call would otherwise join these runs.
    aBarActEvent.clear();
    const TDateTime last = std::floor(dateTo);
    // Both ends are cut to whole days: 100.6 to 102.3 reads days 100, 101 and 102.
    for (TDateTime day = std::floor(dateFrom); day <= last; day += 1.0) {
        const QString name = DayLogName(day);
        if (!QFileInfo(folder + name).isFile()) continue;
        readDayFile(folder + name, day, name == TodayDayLogName(), progress, stopped);
    }
    if (progress) progress(0);
    // Runs are built only after the last file, so one that begins at 22:00 can find its end in the
    // next day's file.
    ActRunsFromEvents(aBarActEvent, runs);
    return true;
}

// ---- The page "Seznam událostí" ----

TDateTime StartOfThisWeek(TDateTime now) {
    while (DayOfWeek(now) != 2) now -= 1.0;  // 2 = Monday
    return now;
}

// The step back to Monday is 0 to 6 days, with Sunday as the last day of its week, so the result
// lies 7 to 13 days before now.
TDateTime StartOfLastWeek(TDateTime now) { return StartOfThisWeek(now) - 7.0; }

// Steps day by day, which needs no month lengths: from the 15th it takes 14 steps.
TDateTime StartOfThisMonth(TDateTime now) {
    for (;;) {
        int y, m, d;
        DecodeDate(now, y, m, d);
        if (d == 1) return now;
        now -= 1.0;
    }
}

std::vector<TActRunRow> ActRunRows(const QString& dataFolder, TDateTime dateFrom, TDateTime dateTo,
                                   const std::function<void(int)>& progress, const std::function<bool()>& stopped) {
    TActToTvkArr runs;
    TvkdFile_To_ActToTvkArr(dataFolder, progress ? progress : [](int) {}, stopped ? stopped : [] { return false; },
                            DateOf(dateFrom), DateOf(dateTo), runs);
    auto text = [](TDateTime t) {
        // A time of 0 means there is none and gives an empty cell. In the format, nn stands for
        // minutes, as mm is the month.
        return t > 0 ? QString::fromStdString(FormatDateTime("yyyy-mm-dd hh:nn:ss", t, vFmtISO)) : QString();
    };
    std::vector<TActRunRow> rows;
    rows.reserve(runs.size());
    for (const TActToTvkRec& r : runs)
        rows.push_back({plat::AnsiToWide(r.C_TvkName), plat::AnsiToWide(r.C_ActName), text(r.C_BegTime),
                        text(r.C_EndTime)});
    return rows;
}
