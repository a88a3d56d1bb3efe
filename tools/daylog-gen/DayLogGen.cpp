/*
 * Builds the text of a day log minute by minute and workplace by workplace, and sums up the same
 * records as they are written. generate drives one TGenerator through the chosen hours and hands
 * the text on in pieces, which GenerateDayLog joins and WriteDayLog puts into a file. Minutes must
 * be taken in ascending order, since each workplace carries its input state and open runs into the
 * next one. The bytes depend on the order of the random draws, so a draw added, dropped or moved
 * changes what follows it; asking for the truth takes no draw.
 */
#include "DayLogGen.h"

#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>

namespace daylog {

namespace {

// splitmix64: small, fast and the same everywhere.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        // The state moves by a fixed odd step before it is mixed, so seed 0 works as well as
        // another; the unsigned overflow is intended.
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be above 0, since it is the divisor.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    // The top 53 bits fit a double exactly and are scaled to 0 up to just under 1, so p = 0 never
    // hits and p = 1 always does. A number is drawn in either case.
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

private:
    uint64_t s_;
};

constexpr int kActivities = 6;

// One lane of operator, product or break runs of a workplace: the run marks the minutes after
// its "Begin" minute up to its "End" minute.
struct TLane {
    // While this is -1 the lane is free, and the id and minutes below are leftovers of its last
    // run.
    int act = -1;  // entry of IdentActivities, -1 none
    int id = 0;
    int begin = 0, end = 0;  // minutes of the day of its "Begin" and "End"
};
struct TLaneKind {
    int first, count;  // its activities in IdentActivities
    double start;      // chance of a new run in an idle minute
    int minLen, maxLen;
};
constexpr int kLanes = 3;
// The lanes in fixed order: operator, product, break; identTruth relies on these positions. The
// ranges must follow the order of IdentActivities: entries 0 to 2, 3 to 4 and 5 to 6. A break, for
// example, starts with chance 0.02 in an idle minute and lasts 3 to 15 minutes.
const TLaneKind kLaneKinds[kLanes] = {{0, 3, 0.2, 30, 150}, {3, 2, 0.15, 20, 90}, {5, 2, 0.02, 3, 15}};

// What a workplace carries from minute to minute. The run fields serve activityMinute, the lanes
// and what follows them serve identMinute; a generator uses just one of the two sets.
struct TWorkplace {
    AnsiString name, group, ip;
    int port = 10001;
    bool in2On = false;
    int run = -1;           // activity running, -1 none
    int runLeft = 0;        // minutes until its "End"
    int runId = 0;
    int markAct = -1;       // accompanying activity of the run's mark
    bool settingsWritten = false;
    std::array<TLane, kLanes> lanes;
    // An index and not a pointer, because identRuns grows and may move its elements; -1 when no
    // run is open.
    int identRow = -1;                   // its run in TDayLogTruth::identRuns the minute before
    std::map<AnsiString, int> breakLast; // last break minute of each break activity in that run
};

// Minute 754 with second 5 gives "12:34:05".
AnsiString hms(int minuteOfDay, int second) {
    char b[40];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", minuteOfDay / 60, minuteOfDay % 60, second);
    return b;
}

AnsiString dec(int64_t v) { return AnIntToStr(v); }

class TGenerator {
public:
    // Workplaces and their truths are added in the same order, so one index serves both. The
    // second stream gets a changed seed so that it does not repeat the first. lastMinute_ is the
    // last minute written: 1439 for last hour 23.
    TGenerator(const TGenOptions& o, TDayLogTruth* t)
        : opt_(o), rnd_(o.seed), identRnd_(o.seed ^ 0x1DE27A11u), truth_(t), lastMinute_((o.lastHour + 1) * 60 - 1) {
        for (int i = 0; i < o.workplaces; ++i) {
            TWorkplace w;
            w.name = WorkplaceName(i);
            // Every fourth workplace has no group: the collector writes its empty value as "-!-".
            w.group = i % 4 == 3 ? AnsiString() : AnU8(i % 2 ? "Lisovna" : "Montáž");
            // The last part runs from 1 to 250, then the part before it steps up: workplace 250
            // gets 1 and 1.
            w.ip = "10.0." + dec(i / 250) + "." + dec(i % 250 + 1);
            wps_.push_back(w);
            if (truth_) {
                TWorkplaceTruth wt;
                wt.name = w.name;
                wt.group = w.group.empty() ? AnsiString(DayLogRec::EmptyValue) : w.group;
                truth_->workplaces.push_back(wt);
            }
        }
    }

    // The records of one minute of the day into out.
    void minute(int mod, AnsiString& out) {
        for (size_t i = 0; i < wps_.size(); ++i) workplaceMinute(i, mod, out);
    }

private:
    // Every record goes through here to be counted; the header text is put into the output by
    // generate and so stays out of the sum.
    void line(AnsiString& out, AnsiString&& l) {
        out += l;
        out += "\r\n";
        if (truth_) ++truth_->lines;
    }
    // Null when no truth is wanted, so callers test it or truth_ first. The pointer stays good
    // because the list of workplaces does not grow after the constructor.
    TWorkplaceTruth* wt(size_t i) { return truth_ ? &truth_->workplaces[i] : nullptr; }
    void seen(size_t i, int mod) {
        if (wt(i) && wt(i)->firstMinute < 0) wt(i)->firstMinute = mod;
    }

    // The one value goes into both the state and the count field; absent leaves both empty.
    AnsiString input(const TWorkplace& w, int sub, int inNum, int value, int mod, int sec, bool absent = false) {
        const AnsiString v = absent ? AnsiString() : dec(value);
        return DayLogRecLine(3, sub, hms(mod, sec), AnIntToHex(sub, 2),
                             {{DayLogField::ModulName, w.name},
                              {DayLogField::GroupName, w.group},
                              {DayLogField::IPAdr, w.ip},
                              {DayLogField::EthPort, dec(w.port)},
                              {DayLogField::InNum, dec(inNum)},
                              {DayLogField::InStatN, v},
                              {DayLogField::InCount, v}});
    }

    AnsiString actBar(const TWorkplace& w, int act, const char* state, int id, int mod, int sec) {
        return actBar(w, ActivityName(act), "ACT-" + dec(act), state, id, mod, sec);
    }
    // Shared by the random activities and the lanes, which differ in their names and code
    // prefixes.
    AnsiString actBar(const TWorkplace& w, const AnsiString& name, const AnsiString& code, const char* state, int id,
                      int mod, int sec) {
        return DayLogRecLine(2, 0x0F, hms(mod, sec), "0F",
                             {{DayLogField::ModulName, w.name},
                              {DayLogField::ActivityName, name},
                              {DayLogField::BarSig, "1"},
                              {DayLogField::BarCode, code},
                              {DayLogField::BarState, state},
                              {DayLogField::ActID, dec(id)},
                              {DayLogField::InCount, "-1"}});
    }

    // Writes one workplace's minute in a fixed order of steps. Lines stand in the order of these
    // steps and not by their seconds: an input change at second 40 comes before a connection error
    // at second 0.
    void workplaceMinute(size_t i, int mod, AnsiString& out) {
        TWorkplace& w = wps_[i];
        if (!w.settingsWritten) {
            w.settingsWritten = true;
            seen(i, mod);
            line(out, DayLogRecLine(4, 0x02, hms(mod, 0), "2",
                                    {{DayLogField::ModulName, w.name},
                                     {DayLogField::GroupName, w.group},
                                     {DayLogField::ColorSw, i % 3 == 0 ? "1" : "0"},
                                     {DayLogField::MinOrCycl, i % 2 ? "1" : "0"},
                                     {DayLogField::WrShiftNo1, "30"},
                                     {DayLogField::WrShiftNo2, "30"},
                                     {DayLogField::WrShiftNo3, "20"},
                                     {DayLogField::ShiftRedPerc, "50"},
                                     {DayLogField::Shift100Perc1, "480"},
                                     {DayLogField::Shift100Perc2, "480"},
                                     {DayLogField::Shift100Perc3, "320"}}));
        }
        // Bar codes come from the reader whatever the connection of the inputs does.
        if (opt_.identRuns) identMinute(i, mod, out);
        // The working input changes now and then, at a random second of the minute.
        if (rnd_.chance(0.08)) {
            // The change is made before the state record of second 59 is written, so that record
            // and the pieces of this minute already go by the new state.
            const bool was = w.in2On;
            w.in2On = !was;
            line(out, DayLogRecLine(2, 0x10, hms(mod, rnd_.below(60)), "10",
                                    {{DayLogField::ModulName, w.name},
                                     {DayLogField::GroupName, w.group},
                                     {DayLogField::IPAdr, w.ip},
                                     {DayLogField::EthPort, dec(w.port)},
                                     {DayLogField::InNum, "2"},
                                     {DayLogField::InStatO, was ? "1" : "0"},
                                     {DayLogField::InStatN, w.in2On ? "1" : "0"}}));
        }
        // With the option off the draw is skipped too, so the rest of the stream shifts and the
        // other records change with it.
        if (opt_.connErrors && rnd_.chance(0.002)) {
            // A connection error at second 0, then no data in that minute.
            line(out, DayLogRecLine(1, LRTS_ANY, hms(mod, 0), "06",
                                    {{DayLogField::ModulName, w.name}, {DayLogField::GroupName, w.group},
                                     {DayLogField::Text, AnU8("Chyba spojení")}}));
            // Leaving here also skips activityMinute, so a random run does not count this minute
            // down and ends one minute later. The lanes have already had their turn and keep to
            // the clock.
            if (wt(i)) ++wt(i)->errorMinutes;
            return;
        }
        line(out, input(w, 0x31, 2, w.in2On ? 1 : 0, mod, 59));
        if (wt(i)) {
            ++wt(i)->dataMinutes;
            if (w.in2On) {
                ++wt(i)->in2OnMinutes;
                ++wt(i)->in2OnPerHour[static_cast<size_t>(mod / 60)];
            }
        }
        // A rate of 2.25 gives two records and, with chance 0.25, a third. The draw is taken for
        // whole rates as well.
        double whole = std::floor(opt_.inputsPerMinute);
        int n = static_cast<int>(whole) + (rnd_.chance(opt_.inputsPerMinute - whole) ? 1 : 0);
        for (int k = 0; k < n; ++k) {
            // With input 2 off the record is still written, with count 0 and no draw; with it on
            // the count is 1 to 9.
            const int pieces = w.in2On ? 1 + rnd_.below(9) : 0;
            line(out, input(w, 0x60, 1, pieces, mod, 59));
            if (wt(i)) {
                wt(i)->pieces += pieces;
                wt(i)->piecesPerHour[static_cast<size_t>(mod / 60)] += pieces;
            }
        }
        if (opt_.alarms && rnd_.chance(0.01)) {
            // Some alarm counts come without a value.
            const bool absent = rnd_.chance(0.3);
            // Drawn even when the value is then left out, so an absent count takes as many draws
            // as a present one.
            const int count = 1 + rnd_.below(3);
            line(out, input(w, 0x60, 3, count, mod, 59, absent));
            if (truth_) {
                if (absent) ++truth_->absentAlarmCounts;
                else {
                    wt(i)->alarms += count;
                    ++wt(i)->alarmMinutes;
                    wt(i)->alarmsPerHour[static_cast<size_t>(mod / 60)] += count;
                    ++wt(i)->alarmMinutesPerHour[static_cast<size_t>(mod / 60)];
                }
            }
        }
        // The two kinds of run exclude each other: identRuns wins over activities.
        if (opt_.activities && !opt_.identRuns) activityMinute(i, mod, out);
        if (opt_.notes && rnd_.chance(0.003)) {
            line(out, DayLogRecLine(7, LRTS_ANY, hms(mod, 30), "1",
                                    {{DayLogField::ModulName, w.name},
                                     {DayLogField::InsDaTi, "2024-03-15 " + hms(mod, 30)},
                                     {DayLogField::Text, AnU8("Poznámka; výměna nástroje č. ") + dec(mod)}}));
            if (wt(i)) ++wt(i)->notes;
        }
    }

    // An idle workplace may begin a run; in later minutes it writes a running record, perhaps one
    // "Mark", and at last the "End". A run still open when the hours are over gets no "End",
    // though its "Begin" is in the truth.
    void activityMinute(size_t i, int mod, AnsiString& out) {
        TWorkplace& w = wps_[i];
        if (w.run < 0) {
            if (!rnd_.chance(0.02)) return;
            w.run = rnd_.below(kActivities);
            // 5 to 44 further minutes. With 5 and a "Begin" in minute 600 the countdown reaches 0
            // in minute 605, where the "End" is written, if no connection error comes between.
            w.runLeft = 5 + rnd_.below(40);
            // One counter serves all workplaces and both kinds of run, so no two runs share an id;
            // the first gets 1001.
            w.runId = ++lastId_;
            w.markAct = -1;
            line(out, actBar(w, w.run, DayLogRec::BarBegin, w.runId, mod, 10));
            // The collector logs the activity's settings right after its "Begin".
            line(out, DayLogRecLine(4, 0x03, hms(mod, 10), "3",
                                    {{DayLogField::ActivityName, ActivityName(w.run)},
                                     {DayLogField::ActEvalSw, "1"},
                                     {DayLogField::MinOrCycl, "0"},
                                     {DayLogField::ActRedPerc, "40"},
                                     {DayLogField::Act100perc, "100"},
                                     {DayLogField::ActMaxLen, "60"},
                                     {DayLogField::ActInsSw, "0"},
                                     {DayLogField::ActInsLen, "-1"},
                                     {DayLogField::ActInsPerc, "-1"}}));
            if (truth_) {
                ++truth_->runsPerActivity[ActivityName(w.run)];
                wt(i)->barCodes += 1;
            }
            return;
        }
        line(out, DayLogRecLine(8, LRTS_ANY, hms(mod, 20), "1",
                                {{DayLogField::ModulName, w.name},
                                 {DayLogField::ActivityName, ActivityName(w.run)},
                                 {DayLogField::ActID, dec(w.runId)}}));
        if (w.markAct < 0 && rnd_.chance(0.05)) {
            // The offset of 1 to 5 can never lead back to the running activity: run 4 with draw 2
            // gives (4 + 1 + 2) % 6 = 1. Once set, the value blocks a second mark until the next
            // "Begin".
            w.markAct = (w.run + 1 + rnd_.below(kActivities - 1)) % kActivities;
            line(out, actBar(w, w.markAct, DayLogRec::BarMark, -1, mod, 40));
            if (truth_) {
                ++truth_->marks;
                wt(i)->barCodes += 1;
            }
        }
        if (--w.runLeft > 0) return;
        line(out, actBar(w, w.run, DayLogRec::BarEnd, w.runId, mod, 50));
        if (wt(i)) wt(i)->barCodes += 1;
        w.run = -1;
    }

    // The lanes of one workplace in one minute: what runs in the minute (for the truth), then the
    // "End" of a run whose last minute it is at second 50 and a new run's "Begin" at second 55.
    void identMinute(size_t i, int mod, AnsiString& out) {
        TWorkplace& w = wps_[i];
        // Taken before the loop below changes the lanes, since a run that ends now still counts in
        // this minute. The "Begin" minute does not count: begin 600 and end 630 mark minutes 601
        // to 630, which is 30.
        std::array<int, kLanes> running{};
        for (int l = 0; l < kLanes; ++l) {
            const TLane& L = w.lanes[static_cast<size_t>(l)];
            running[static_cast<size_t>(l)] = L.act >= 0 && L.begin < mod && mod <= L.end ? L.act : -1;
        }
        for (int l = 0; l < kLanes; ++l) {
            TLane& L = w.lanes[static_cast<size_t>(l)];
            const TLaneKind& k = kLaneKinds[l];
            if (L.act >= 0 && mod == L.end) {
                line(out, identBar(w, L, DayLogRec::BarEnd, mod, 50));
                if (wt(i)) wt(i)->barCodes += 1;
                L.act = -1;
            }
            // A lane freed just above may begin again in the same minute, its "Begin" five seconds
            // after the "End", and then leaves no idle minute between. Nothing begins in the last
            // minute, where a run could mark no minute.
            if (L.act >= 0 || mod >= lastMinute_ || !identRnd_.chance(k.start)) continue;
            L.act = k.first + identRnd_.below(k.count);
            L.id = ++lastId_;
            L.begin = mod;
            // Cut at the last minute, so that every lane run gets its "End" within the written
            // hours.
            L.end = std::min(lastMinute_, mod + k.minLen + identRnd_.below(k.maxLen - k.minLen + 1));
            line(out, identBar(w, L, DayLogRec::BarBegin, mod, 55));
            if (truth_) {
                ++truth_->runsPerActivity[IdentActivities()[static_cast<size_t>(L.act)].name];
                wt(i)->barCodes += 1;
            }
        }
        if (truth_) identTruth(w, mod, running);
    }
    AnsiString identBar(const TWorkplace& w, const TLane& L, const char* state, int mod, int sec) {
        return actBar(w, IdentActivities()[static_cast<size_t>(L.act)].name, "IDN-" + dec(L.act), state, L.id, mod, sec);
    }
    // Follows the pair of operator and product from minute to minute. A minute lacking either
    // closes the open run, so the same pair coming back later makes a new entry.
    void identTruth(TWorkplace& w, int mod, const std::array<int, kLanes>& running) {
        if (running[0] < 0 || running[1] < 0) {
            w.identRow = -1;
            return;
        }
        const AnsiString& oper = IdentActivities()[static_cast<size_t>(running[0])].name;
        const AnsiString& prod = IdentActivities()[static_cast<size_t>(running[1])].name;
        auto& runs = truth_->identRuns;
        // Names are compared and not run ids: when an operator's run is followed by another of the
        // same name without a gap, the entry goes on.
        if (w.identRow < 0 || runs[static_cast<size_t>(w.identRow)].oper != oper ||
            runs[static_cast<size_t>(w.identRow)].prod != prod) {
            TIdentRunTruth r;
            r.workplace = w.name, r.oper = oper, r.prod = prod, r.firstMinute = mod;
            runs.push_back(r);
            w.identRow = static_cast<int>(runs.size()) - 1;
            // A break that lasts across the change of pair counts as a new stretch in the new
            // entry.
            w.breakLast.clear();
        }
        // Taken only after the push_back above, which may move the elements.
        TIdentRunTruth& r = runs[static_cast<size_t>(w.identRow)];
        ++r.minutes;
        if (running[2] < 0) return;
        const AnsiString& b = IdentActivities()[static_cast<size_t>(running[2])].name;
        auto last = w.breakLast.find(b);
        // A stretch begins when the minute before had no such break: minutes 610, 611, 612 and 620
        // make two stretches and four minutes.
        if (last == w.breakLast.end() || last->second != mod - 1) ++r.breakStretches[b];
        ++r.breakMinutes[b];
        w.breakLast[b] = mod;
    }

    TGenOptions opt_;
    TRandom rnd_;
    TRandom identRnd_;  // its own stream, so that the other records stay as they were
    TDayLogTruth* truth_;
    int lastMinute_;
    std::vector<TWorkplace> wps_;
    int lastId_ = 1000;
};

// The sink must use or copy its text before it returns, as the buffer is then cleared and filled
// again.
template <class Sink>
void generate(const TGenOptions& opt, TDayLogTruth* truth, Sink&& sink) {
    // Must come before the generator is made, whose constructor fills in the workplaces.
    if (truth) *truth = TDayLogTruth{};
    TGenerator g(opt, truth);
    AnsiString out;
    if (opt.header) out = DayLogHeaderText();
    for (int mod = opt.firstHour * 60; mod < (opt.lastHour + 1) * 60; ++mod) {
        g.minute(mod, out);
        // Tested after whole minutes, so a piece is a little over 1 MiB and ends at a line end.
        if (out.size() >= (1u << 20)) {
            sink(out);
            out.clear();
        }
    }
    sink(out);
}

}  // namespace

// The kinds repeat every five while the number goes on: 0 gives "Lis 001", 6 gives "Soustruh 007".
// i must not be negative.
AnsiString WorkplaceName(int i) {
    static const char* kinds[] = {"Lis", "Soustruh", "Frézka", "Vrtačka", "Pila"};
    char num[16];
    std::snprintf(num, sizeof num, "%03d", i + 1);
    return AnU8(kinds[i % 5]) + " " + num;
}

// k wraps round after the last name; it must not be negative.
AnsiString ActivityName(int k) {
    static const char* names[kActivities] = {"Seřízení", "Výroba A7", "Čištění", "Údržba", "Přestávka", "Kontrola kvality"};
    return AnU8(names[k % kActivities]);
}

// Built at the first call and kept to the program's end, so references to the names stay good. The
// order is tied to kLaneKinds.
const std::vector<TIdentActivity>& IdentActivities() {
    static const std::vector<TIdentActivity> acts = {
        {AnU8("Obsluha Novák"), 1, 0}, {AnU8("Obsluha Dvořák"), 1, 0}, {AnU8("Obsluha Horák"), 1, 0},
        {AnU8("Výrobek K-10"), 2, 1},  {AnU8("Výrobek H-20"), 2, 1},   {AnU8("Přestávka"), 3, 2},
        {AnU8("Úklid"), 0, 2},
    };
    return acts;
}

AnsiString GenerateDayLog(const TGenOptions& opt, TDayLogTruth* truth) {
    AnsiString all;
    generate(opt, truth, [&](const AnsiString& part) { all += part; });
    return all;
}

bool WriteDayLog(const QString& path, const TGenOptions& opt, TDayLogTruth* truth, int64_t* size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    bool ok = true;
    generate(opt, truth, [&](const AnsiString& part) {
        // After a failed write nothing more is written, but generation runs on and the truth
        // covers the full day.
        ok = ok && f.write(part.data(), static_cast<qint64>(part.size())) == static_cast<qint64>(part.size());
    });
    // Set after a failed write too, but left untouched when the file cannot be opened.
    if (size) *size = f.size();
    return ok;
}

// Takes the size as a straight line in the rate and solves for the rate of a full 24-hour day.
// With 100,000 bytes at rate 0 and 500,000 at rate 4, one more input costs 100,000 per two hours;
// a target of 12,000,000 then gives (12,000,000 - 1,200,000) / 1,200,000 = 9.
double InputsPerMinuteFor(int64_t targetBytes, TGenOptions opt) {
    // Two hours at two rates give the bytes of the fixed records and of one more input record.
    opt.firstHour = 0;
    opt.lastHour = 1;
    opt.header = false;
    opt.inputsPerMinute = 0;
    const double base = static_cast<double>(GenerateDayLog(opt).size());
    opt.inputsPerMinute = 4;
    const double four = static_cast<double>(GenerateDayLog(opt).size());
    const double perInput = (four - base) / 4.0;
    const double perDayBase = base * 12.0;
    // Without workplaces both texts are empty, and this avoids a division by zero.
    if (perInput <= 0) return 1.0;
    // A target below the fixed records alone gives rate 0 and not a negative one.
    return std::max(0.0, (static_cast<double>(targetBytes) - perDayBase) / (perInput * 12.0));
}

}  // namespace daylog
