// The adapter list and the proposed address of the collector's HTTP server.
#include "configuration/u_ARPTx.h"

#include <gtest/gtest.h>

namespace {

TARPManager fake(std::vector<plat::NetAdapter> list, bool ok = true) {
    return TARPManager([list, ok](std::vector<plat::NetAdapter>& out) {
        out = list;
        return ok;
    });
}

struct Scoped {
    explicit Scoped(TARPManager& m) { SetARPManager(&m); }
    ~Scoped() { SetARPManager(nullptr); }
};

}  // namespace

TEST(Adapters, FirstUsableAddressGivesTheHttpAddress) {
    const struct {
        const char* name;
        std::vector<plat::NetAdapter> adapters;
        bool ok;
        QString url;
        int count;
    } cases[] = {
        {"second adapter when the first has only 0.0.0.0",
         {{"eth0", {}, {{"0.0.0.0", "0.0.0.0"}}}, {"eth1", {}, {{"10.1.2.3", "255.0.0.0"}, {"10.1.2.4", ""}}}},
         true,
         "http://10.1.2.3:8181/",
         2},
        {"an adapter without an address is passed over",
         {{"wlan0", QByteArray("\x00\x1a\x2b\x3c\x4d\x5e", 6), {}}, {"eth0", {}, {{"192.168.1.5", ""}}}},
         true,
         "http://192.168.1.5:8181/",
         2},
        {"no adapter", {}, true, "", 0},
        {"the system cannot be asked", {{"eth0", {}, {{"10.0.0.1", ""}}}}, false, "", -1},
    };
    for (const auto& c : cases) {
        TARPManager m = fake(c.adapters, c.ok);
        Scoped s(m);
        EXPECT_EQ(FirstAdapterHttpUrl(8181), c.url) << c.name;
        EXPECT_EQ(m.RefreshAdapters(), c.count) << c.name;
        EXPECT_EQ(m.GetAdapts(-1), nullptr);
        EXPECT_EQ(m.GetAdapts(m.AdaptersCount()), nullptr);
    }
}

// This computer's list never holds the loopback interface, and asking never fails.
TEST(Adapters, SystemListLeavesOutLoopback) {
    std::vector<plat::NetAdapter> list;
    ASSERT_TRUE(plat::ListNetAdapters(list));
    for (const auto& a : list) {
        EXPECT_NE(a.Name, "lo");
        for (const auto& ip : a.Addresses) EXPECT_FALSE(ip.Address.startsWith("127.")) << a.Name.toStdString();
    }
    TARPManager m;
    EXPECT_EQ(m.RefreshAdapters(), static_cast<int>(list.size()));
}
