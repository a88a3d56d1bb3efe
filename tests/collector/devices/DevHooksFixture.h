#pragma once
// The device threads' calls into the engine, recorded: a test sees the records, rows, messages
// and state calls in the order they were made.
#include "collector/devices/uCoreModul.h"
#include "collector/devices/uCoreTvkHooks.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "platform/Beep.h"
#include "tests/collector/devices/DriverSimFixture.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devtest {

// The fixture is the engine, the XML API and the clock of the device library: it records the
// calls, scripts the random numbers and a few answers, and never waits for real time (Sleep only
// counts). A fixture that needs another answer overrides the call.
class DevTest : public drivertest::DriverSimTest,
                protected ICoreDevEngine,
                protected ICoreDevTime,
                protected ICoreDevApiTest {
protected:
    void SetUp() override {
        DriverSimTest::SetUp();
        savedDebug_ = Debug;
        savedIpOrMac_ = IpOrMac;
        Debug = false;
        IpOrMac = true;
        ScrMode = 2;
        CoreLmScr_Free();
        StartInfoRun = false;
        beeps = 0;
        plat::SetBeepSound([] { ++beeps; });
        CoreDevEngine = this;
        CoreDevTime = this;
        CoreDevApiTest = this;
    }
    void TearDown() override {
        CoreDevEngine = CoreDevEngineDefault();
        CoreDevTime = CoreDevTimeDefault();
        CoreDevApiTest = CoreDevApiTestDefault();
        plat::SetBeepSound(nullptr);
        Debug = savedDebug_;
        IpOrMac = savedIpOrMac_;
        StartInfoRun = false;
        ScrMode = 1;
        CoreLmScr_Free();
        DriverSimTest::TearDown();
    }

    // ---- ICoreDevEngine, recorded ----
    void InputToLogFile(int ndx, bool clone, uint16_t sub, uint16_t in, int32_t v) override {
        if (onInputToLogFile) onInputToLogFile(sub);
        add(ndx, std::string(clone ? "clone " : "log ") + hex(sub) + " in" + std::to_string(in) + " " + std::to_string(v));
    }
    void InputToDbLog(int ndx, uint16_t sub, uint16_t in, int32_t v) override {
        add(ndx, "row " + hex(sub) + " in" + std::to_string(in) + " " + std::to_string(v));
    }
    void ModulMsgToLogFile(int ndx, uint16_t kind, const AnsiString& t) override {
        add(ndx, "msg" + std::to_string(kind) + " " + t);
    }
    void ModulMsgToDbLog(int ndx, uint16_t kind, const AnsiString& t) override {
        add(ndx, "rowmsg" + std::to_string(kind) + " " + t);
    }
    void SttWorkSwapProc(int ndx, int in2, int cnt2, int cnt1) override {
        add(ndx, "stt " + std::to_string(in2) + " " + std::to_string(cnt2) + " " + std::to_string(cnt1));
    }
    AnsiString ExtBarCliObj_Create(int ndx) override {
        (void)ndx;
        return extBarErr;
    }
    void TryConnectRequest() override { ++connectRequests; }
    void CommAlive() override {
        if (onCommAlive) onCommAlive();
    }
    void FatalErrAdd(int d) override { fatal += d; }
    void FatalErrSet(int v) override { fatal = v; }
    int LantronixSearchStt() override { return lantronixStt; }
    void LantronixSearchRequest() override {
        ++lantronixRequests;
        if (lantronixStt < 3) lantronixStt = 1;  // without discovery the search stays ended
    }

    // ---- ICoreDevTime: counted pauses, scripted chance ----
    void Sleep(int ms) override {
        if (onSleep) onSleep(ms);
    }
    int Random(int n) override {
        std::lock_guard g(m_);
        if (randoms.empty()) return n - 1;  // never the special value of a draw
        int v = randoms.front();
        randoms.pop_front();
        return v;
    }

    // ---- ICoreDevApiTest ----
    bool ApiTestErrTake() override { return apiTestErrs-- > 0; }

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
    std::function<void(uint16_t subtype)> onInputToLogFile;  // may throw, as a full disk does
    std::function<void()> onCommAlive;                       // may throw
    AnsiString extBarErr;  // the external reader's answer; empty: connected
    int lantronixStt = 3;  // the discovery's state; a request sets 1
    int lantronixRequests = 0;
    int apiTestErrs = 0;  // test errors requested through the XML API
    int connectRequests = 0;
    int fatal = 0;
    static inline std::atomic<int> beeps{0};

private:
    std::mutex m_;
    std::vector<std::string> calls_;
    bool savedDebug_ = false;
    bool savedIpOrMac_ = true;
};

}  // namespace devtest
