#pragma once
// A day model built by hand for the Ident tables: activities with their roles, activity runs
// over minute ranges of workplaces, the work input, cycles and notes. Minutes count from 00:00
// of the selected day (15 March 2024); T(-7, 0) is 17:00 of the day before.
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uKordelLoad.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uIdentTabs.h"

#include <gtest/gtest.h>

#include <map>

namespace identtest {

constexpr int T(int h, int m) { return 60 * h + m; }

// Activity roles: service role (1 operator, 2 product, 3 downtime), production role (2 non-productive).
enum : int { Srv0 = 0, Oper = 1, Prod = 2, Down = 3 };

class IdentTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDay_ = DaySet;
        savedPre_ = NoteAsPlanPreArr;
        savedDel_ = NotePreDeleteToReport;
        DayModelReset();
        DaySet = TDaySettings{};  // shifts 0-7, 8-16, 17-23
        NoteAsPlanPreArr = {"#"};
        NotePreDeleteToReport = true;
        p = TIdentTabParams{};
        p.DayFiName = "Log240315.tvkd";
        p.SelPlaces = {"L1", "L2", "L3"};
        ASSERT_TRUE(TryFiNameToDate(p.DayFiName, day));
        act("Novak", Oper);
        act("Dvorak", Oper);
        act("Kolo", Prod);
        act("Hridel", Prod);
        act("Obed", Down);
        act("Porucha", Down);
        act("Cisteni", Down);
        act("Uklid", Srv0, 2);
        act("Serizeni", Srv0);
    }
    void TearDown() override {
        DayModelReset();
        DaySet = savedDay_;
        NoteAsPlanPreArr = savedPre_;
        NotePreDeleteToReport = savedDel_;
    }

public:
    // The scenario builders, public for the case tables' set-up functions.
    // An activity of the period; withSettings false leaves it without an aAct_Set entry.
    void act(const AnsiString& name, int srv, int cre = 0, bool withSettings = true) {
        TAct_eValDayRec v;
        v.V_ActName = name;
        acts_[name] = static_cast<int32_t>(aAct_Eval.size());
        aAct_Eval.push_back(v);
        if (!withSettings) return;
        TAct_S_etDayRec s;
        s.S_ActName = name;
        s.S_ActTypSrv = srv;
        s.S_ActTypCre = cre;
        aAct_Set.push_back(s);
    }
    static int hourOf(int t) { return t >= 0 ? t / 60 : -((-t + 59) / 60); }
    TTvk_H_ourSumRec& rec(int h, const AnsiString& tvk) {
        std::vector<TTvk_H_ourSumRec>& slot = aTvk_Hod[h];
        for (TTvk_H_ourSumRec& r : slot)
            if (r.H_TvkName == tvk) return r;
        slot.emplace_back();
        slot.back().H_TvkName = tvk;
        return slot.back();
    }
    template <class Fn>
    void minutes(const AnsiString& tvk, int from, int to, Fn&& fn) {
        for (int t = from; t <= to; ++t) {
            const int h = hourOf(t);
            fn(rec(h, tvk), static_cast<size_t>(t - 60 * h));
        }
    }
    // Activity `name` runs as run `id` on workplace tvk in minutes from..to (both included).
    void run(const AnsiString& tvk, const AnsiString& name, int32_t id, int from, int to) {
        const int32_t ndx = acts_.at(name);
        minutes(tvk, from, to, [&](TTvk_H_ourSumRec& r, size_t m) {
            r.H_ActNameNdx.edit(m).push_back(ndx);
            r.H_ActID.edit(m).push_back(id);
        });
    }
    // The work input on, with `cycles` per minute (-1: no count).
    void work(const AnsiString& tvk, int from, int to, double cycles = -1) {
        minutes(tvk, from, to, [&](TTvk_H_ourSumRec& r, size_t m) {
            r.H_In2StatMin[m] = 255;
            r.H_In1CntMinR[m] = cycles;
        });
    }
    void note(const AnsiString& tvk, int h, const AnsiString& text) { rec(h, tvk).H_NoteList.push_back({text, ""}); }

    TIdentTabParams p;
    TDateTime day = 0;

private:
    std::map<AnsiString, int32_t> acts_;
    TDaySettings savedDay_;
    std::vector<AnsiString> savedPre_;
    bool savedDel_ = false;
};

}  // namespace identtest
