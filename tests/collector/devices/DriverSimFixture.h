#pragma once
// A workplace whose Varnel client is connected over loopback to a device of the simulator.
// The test's main thread runs the event loop that carries the socket events; driver calls that
// wait for replies run on a thread of their own, as on a device thread.
#include "VarnelSim.h"
#include "collector/devices/uCoreModul.h"
#include "collector/devices/udmEthVarnCli.h"
#include "tests/support/EventLoop.h"
#include "tests/support/CommonFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace drivertest {

inline AnsiString B(std::initializer_list<int> bytes) {
    AnsiString s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

inline AnsiString Frame(uint8_t adr, uint8_t sig, uint8_t ack, const AnsiString& data = {}) {
    AnsiString err;
    return uVarnel97::Encode(err, adr, sig, ack, data);
}

using testsupport::spinUntil;

class DriverSimTest : public testsupport::CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        // No device thread here: the socket events run on this thread's event loop.
        TvkReactorsOnEventLoop(true);
        aTvkCore.clear();
        aTvkCore.emplace_back().ModulName = "Lis 1";
    }
    void TearDown() override {
        if (rec().EthVarnObj) {
            rec().EthVarnObj->SetAutoTxTargets(nullptr, TVarnelDriverKind::Pivex, nullptr);
            rec().EthVarnObj->DestroySocket();
        }
        sim_.stop();
        aTvkCore.clear();
        TvkReactorsOnEventLoop(false);
        CommonFolderTest::TearDown();
    }

    TModulRec& rec() { return aTvkCore[0]; }
    TEthVarnCliObj& cli() { return *rec().EthVarnObj; }

    // Starts the simulator with one device and connects the workplace's client to it.
    void connect(varnelsim::DeviceKind kind, const std::function<void(varnelsim::DeviceConfig&)>& tweak = {}) {
        varnelsim::DeviceConfig c;
        c.host = "127.0.0.3";
        c.port = 0;
        c.kind = kind;
        if (tweak) tweak(c);
        std::string err;
        dev_ = sim_.addDevice(c, &err);
        ASSERT_GE(dev_, 0) << err;
        ASSERT_TRUE(sim_.start(&err)) << err;
        AnsiString e;
        EthVarnObj_Create(0, e);
        ASSERT_EQ(e, "");
        AnsiString res;
        cli().ConnectSocketStart(sim_.host(dev_), sim_.port(dev_), res);
        ASSERT_EQ(res, "");
        ASSERT_TRUE(spinUntil([&] { return rec().EthVarnObj_OnConnect.load(); }));
        ASSERT_TRUE(sim_.waitConnected(dev_, true));
    }

    // fn on a thread of its own while this thread carries the socket events.
    template <typename Fn>
    auto offThread(Fn fn) {
        return testsupport::runOffThread(clock_, fn, [] {});
    }
    template <typename Fn>
    void run(Fn fn) {
        offThread([&] {
            fn();
            return true;
        });
    }

    // What the device sent on its own reaches the client's receivers, as in a device thread's cycle.
    void receive() {
        ASSERT_TRUE(spinUntil([&] {
            std::lock_guard g(rec().BufLock);
            return !rec().EthVarnObj_ReadBuff.empty();
        })) << "the device sent nothing";
        AnsiString err;
        EXPECT_TRUE(cli().DoDataReciveBuff_e(err)) << err;
    }

    // The requests the device got with this instruction.
    std::vector<varnelsim::RequestRecord> sent(uint8_t inst) {
        std::vector<varnelsim::RequestRecord> out;
        for (auto& r : sim_.requests(dev_))
            if (r.inst == inst) out.push_back(r);
        return out;
    }

    varnelsim::Simulator sim_;
    int dev_ = -1;
};

}  // namespace drivertest
