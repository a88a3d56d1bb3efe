#pragma once
// The device threads' calls into the engine, recorded: a test sees the records, rows, messages
// and state calls in the order they were made, scripts the random numbers and the code
// evaluation, and never waits for real time (Sleep only counts).
#include "collector/devices/uCoreModul.h"
#include "collector/devices/uCoreTvkHooks.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "tests/collector/devices/DriverSimFixture.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devtest {

class DevTest : public drivertest::DriverSimTest {
protected:
    void SetUp() override {
        DriverSimTest::SetUp();
        savedHooks_ = CoreTvkHooks;
        savedDebug_ = Debug;
        savedIpOrMac_ = IpOrMac;
        Debug = false;
        IpOrMac = true;
        ScrMode = 2;
        CoreLmScr_Free();
        StartInfoRun = false;

        TCoreTvkHooks& h = CoreTvkHooks;
        h = TCoreTvkHooks{};
        h.InputToLogFile = [this](int ndx, bool clone, uint16_t sub, uint16_t in, int32_t v) {
            add(ndx, std::string(clone ? "clone " : "log ") + hex(sub) + " in" + std::to_string(in) + " " + std::to_string(v));
        };
        h.InputToDbLog = [this](int ndx, uint16_t sub, uint16_t in, int32_t v) {
            add(ndx, "row " + hex(sub) + " in" + std::to_string(in) + " " + std::to_string(v));
        };
        h.ModulMsgToLogFile = [this](int ndx, uint16_t kind, const AnsiString& t) {
            add(ndx, "msg" + std::to_string(kind) + " " + t);
        };
        h.ModulMsgToDbLog = [this](int ndx, uint16_t kind, const AnsiString& t) {
            add(ndx, "rowmsg" + std::to_string(kind) + " " + t);
        };
        h.SttWorkSwapProc = [this](int ndx, int in2, int cnt2, int cnt1) {
            add(ndx, "stt " + std::to_string(in2) + " " + std::to_string(cnt2) + " " + std::to_string(cnt1));
        };
        h.TryConnectRequest = [this] { ++connectRequests; };
        h.FatalErrAdd = [this](int d) { fatal += d; };
        h.FatalErrSet = [this](int v) { fatal = v; };
        h.Beep = [this] { ++beeps; };
        h.Sleep = [this](int ms) {
            if (onSleep) onSleep(ms);
        };
        h.Random = [this](int n) {
            std::lock_guard g(m_);
            if (randoms.empty()) return n - 1;  // never the special value of a draw
            int v = randoms.front();
            randoms.pop_front();
            return v;
        };
    }
    void TearDown() override {
        CoreTvkHooks = savedHooks_;
        Debug = savedDebug_;
        IpOrMac = savedIpOrMac_;
        StartInfoRun = false;
        ScrMode = 1;
        CoreLmScr_Free();
        DriverSimTest::TearDown();
    }

    static std::string hex(uint16_t v) { return "0x" + std::string(AnIntToHex(v, 2)); }

    void add(int ndx, const std::string& call) {
        std::lock_guard g(m_);
        calls_.push_back(ndx == 0 ? call : std::to_string(ndx) + ": " + call);
    }
    // The calls so far, taken.
    std::vector<std::string> calls() {
        std::lock_guard g(m_);
        std::vector<std::string> out;
        out.swap(calls_);
        return out;
    }
    // The screen lines queued so far, taken; "<colour> <text>" with the colour in hex.
    std::vector<std::string> screen() {
        std::vector<std::string> out;
        for (const auto& l : CoreLmScr_Take()) out.push_back(std::string(AnIntToHex(l.Color, 6)) + (l.Tab ? " T " : " ") + l.S);
        return out;
    }
    static bool has(const std::vector<std::string>& lines, const std::string& part) {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    TModulRec& addTvk(const char* name) {
        TModulRec& r = aTvkCore.emplace_back();
        r.ModulName = name;
        return r;
    }

    std::deque<int> randoms;  // scripted Random results; without one, n - 1
    std::function<void(int ms)> onSleep;
    int connectRequests = 0;
    int fatal = 0;
    int beeps = 0;

private:
    std::mutex m_;
    std::vector<std::string> calls_;
    TCoreTvkHooks savedHooks_;
    bool savedDebug_ = false;
    bool savedIpOrMac_ = true;
};

}  // namespace devtest
