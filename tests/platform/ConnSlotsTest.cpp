// The connection slots of a server port: caps per port and per address, the share kept for
// addresses that hold none, the deadline of a whole request and the takeover of a slot whose
// request never came, all on times the test gives.
#include "platform/ConnSlots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Refusal = plat::ConnSlots::Refusal;

TEST(ConnSlots, CapsPerAddressAndTheShareKeptForNewAddresses) {
    plat::ConnSlots s({/*total*/ 6, /*perAddress*/ 3, /*reserve*/ 2, /*requestMs*/ 0});
    struct Step {
        const char* address;
        Refusal want;
    } steps[] = {
        {"a", Refusal::None},    {"a", Refusal::None},    {"a", Refusal::None},
        {"a", Refusal::Address},  // its own cap
        {"b", Refusal::None},     // 4 held: 2 free, the kept share begins
        {"b", Refusal::Reserve},  // an address that holds one stays out of it
        {"c", Refusal::None},     {"d", Refusal::None},  // newcomers get the last two
        {"e", Refusal::Full},     // full; without a request deadline nothing is taken over
    };
    std::vector<uint64_t> ids;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.address);
        const plat::ConnSlots::Admission a = s.admit(st.address, 0);
        EXPECT_EQ(a.refusal, st.want);
        EXPECT_EQ(a.id != 0, st.want == Refusal::None);
        EXPECT_EQ(a.evicted, 0u);
        if (a.id) ids.push_back(a.id);
    }
    EXPECT_EQ(s.held(), 6);
    EXPECT_EQ(s.heldBy("a"), 3);
    // A slot given back is free again, for its address as for any other.
    s.release(ids[0]);
    s.release(ids[0]);  // twice changes nothing
    EXPECT_EQ(s.heldBy("a"), 2);
    EXPECT_EQ(s.admit("e", 0).refusal, Refusal::None);
}

TEST(ConnSlots, AWholeRequestHasADeadlineThatNoTrickleMoves) {
    plat::ConnSlots s({4, 4, 0, /*requestMs*/ 10000});
    const uint64_t slow = s.admit("a", 1000).id;
    const uint64_t quick = s.admit("a", 2000).id;
    EXPECT_EQ(s.nextDeadline(), 11000u);
    s.requestDone(quick);
    EXPECT_TRUE(s.expired(10999).empty());
    // Whatever the slow one sent meanwhile, its time is up; the one whose request came stays.
    EXPECT_EQ(s.expired(11000), std::vector<uint64_t>{slow});
    s.release(slow);
    EXPECT_EQ(s.nextDeadline(), 0u);
    EXPECT_TRUE(s.expired(99999).empty());
    EXPECT_EQ(s.held(), 1);
}

TEST(ConnSlots, WhenFullANewAddressTakesTheSlotOfTheOldestRequestNotYetCome) {
    plat::ConnSlots s({3, 3, 1, 10000});
    const uint64_t served = s.admit("x", 0).id;
    s.requestDone(served);  // being answered: never taken over
    const uint64_t oldest = s.admit("y", 1).id;
    const uint64_t next = s.admit("z", 2).id;
    // An address that holds one does not push others out.
    EXPECT_EQ(s.admit("y", 3).refusal, Refusal::Full);
    const plat::ConnSlots::Admission a = s.admit("new", 4);
    ASSERT_NE(a.id, 0u);
    EXPECT_EQ(a.evicted, oldest);
    EXPECT_EQ(s.heldBy("y"), 0);
    const plat::ConnSlots::Admission b = s.admit("new2", 5);
    EXPECT_EQ(b.evicted, next);
    // The first newcomer is now the oldest waiting one.
    const plat::ConnSlots::Admission c = s.admit("new3", 6);
    EXPECT_EQ(c.evicted, a.id);
    // With every request come, a newcomer finds nothing to take over.
    s.requestDone(b.id);
    s.requestDone(c.id);
    EXPECT_EQ(s.admit("new4", 7).refusal, Refusal::Full);
    EXPECT_EQ(s.held(), 3);
}

}  // namespace
