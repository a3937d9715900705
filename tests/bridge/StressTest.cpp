// Many links made and dropped: nothing of them may stay behind.

#include "BridgeFixture.h"

namespace bridgetest {
namespace {

using namespace pyhost;

TEST_F(BridgeTest, HundredThousandLinksLeaveNothingBehind) {
    Exec(R"(
import gc, Classes, bridgetest
def churn(n):
    for i in range(n):
        t = Classes.TThing()
        t.OnClick = t.Free          # a self-reference the link cut must break
        t.Free()
        p = Classes.TPlain()
        p.Free()
        b = bridgetest.Shared()     # bare instance of a host-owned component
        b.me = b
        b.me = None
churn(100)                          # warm up caches and interned objects
gc.collect()
before = len(gc.get_objects())
)");
    std::size_t assocs = TLiveObjects::AssocCount();
    Exec("churn(100000)\ngc.collect()\nafter = len(gc.get_objects())\n");
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(TLiveObjects::AssocCount(), assocs);
    EXPECT_EQ(assocs, 0u);
    EXPECT_LE(EvalInt("after - before"), 10);
    EXPECT_EQ(TLiveObjects::AssocCount(), 0u);
    EXPECT_EQ(TLiveObjects::HostCount(), 0u);
}

TEST_F(BridgeTest, HundredThousandDroppedObjectsAreFreed) {
    // Objects a script only drops, never frees: the collector must get all
    // of them, host objects included.
    Exec(R"(
import gc, Classes
def drop(n):
    for i in range(n):
        t = Classes.TThing()
        t.me = t
        t.OnClick = t.Free
        Classes.TPlain()
drop(100)
gc.collect()
before = len(gc.get_objects())
)");
    Exec("drop(100000)\ngc.collect()\nafter = len(gc.get_objects())\n");
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(TLiveObjects::AssocCount(), 0u);
    EXPECT_EQ(TLiveObjects::HostCount(), 0u);
    EXPECT_LE(EvalInt("after - before"), 10);
}

} // namespace
} // namespace bridgetest
