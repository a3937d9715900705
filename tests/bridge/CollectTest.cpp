// Script-created objects and the cyclic garbage collector: an instance and
// its owning association refer to each other, and that cycle must be freed
// when nothing but the script ever kept the host object.

#include "BridgeFixture.h"

#include <gmock/gmock.h>

namespace bridgetest {
namespace {

using namespace pyhost;

TEST_F(BridgeTest, DroppedScriptObjectsNothingOnTheHostSideKeepsAreFreed) {
    Exec(R"(
import gc, Classes
for i in range(1000):
    t = Classes.TThing()
    t.OnClick = t.Free      # a second cycle, through a bound method
    p = Classes.TPlain()
    p.me = p
Classes.TThing()            # dropped at once
del t, p
gc.collect()
)");
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(TLiveObjects::AssocCount(), 0u);
    EXPECT_EQ(TLiveObjects::HostCount(), 0u);
}

TEST_F(BridgeTest, AnObjectTheHostKeepsKeepsItsInstanceUntilTheHostLetsGo) {
    Exec(R"(
import gc, weakref, Classes
k = Classes.TOwnedThing()
k.mark = 'kept'
w = weakref.ref(k)
del k
gc.collect()
)");
    ASSERT_EQ(Live(), 1);
    TPyThing* host = WrappedHost("w()");
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->Owner(), hostOwner);
    // The host object reaches the very instance the script made, members
    // and all, and it stays through further collections.
    PPyObject inst = GetPythonObject(host, "Classes", "TThing");
    SetMain("again", inst);
    E().Py_DECREF(inst);
    Exec("gc.collect()\n");
    EXPECT_EQ(EvalInt("again is w()"), 1);
    EXPECT_EQ(EvalStr("again.mark"), "kept");
    Exec("del again\ngc.collect()\n");
    EXPECT_EQ(EvalInt("w() is not None"), 1);

    // Once nothing on the host side keeps it, the next collection frees
    // instance and host object alike.
    hostOwner->RemoveComponent(host);
    Exec("gc.collect()\n");
    EXPECT_EQ(EvalInt("w() is None"), 1);
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(TLiveObjects::AssocCount(), 0u);
}

TEST_F(BridgeTest, AnAssociationTheScriptKeepsOutlivesItsCollectedInstance) {
    // The script keeps the association itself, and nothing keeps the
    // instance: the collection frees the instance, and the association left
    // behind no longer names it. It still owns the host object, which goes
    // with it.
    Exec(R"(
import gc, Classes
t = Classes.TThing()
a = t.__dict__['__assoc__']
del t
gc.collect()
)");
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(EvalInt("a.PYTHON_INST is None"), 1);
    EXPECT_THAT(EvalStr("a"), ::testing::EndsWith("/ (Python: None)>"));
    Exec("del a\n");
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(TLiveObjects::AssocCount(), 0u);
}

// A host object that a script made and still holds when the engine stops
// goes with the engine: the fixture's tear-down counts the host objects once
// the engine is gone.
TEST_F(BridgeTest, AnObjectAScriptStillHoldsGoesWithTheEngine) {
    Exec("import Classes\nt = Classes.TThing()\n");
    EXPECT_EQ(Live(), 1);
}

} // namespace
} // namespace bridgetest
