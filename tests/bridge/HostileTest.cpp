// What a hostile or careless script may do to the bridge.

#include "BridgeFixture.h"

namespace bridgetest {
namespace {

using namespace pyhost;

TEST_F(BridgeTest, AssociationKeptAfterItsBareInstanceDied) {
    // Nothing keeps a bare instance alive; a script that kept its
    // association must find the instance gone, not a dangling pointer.
    Exec(R"(
import bridgetest
b = bridgetest.Shared()
b.OnClick = lambda: 1
a = b.__assoc__
del b
junk = [object() for i in range(1000)]   # reuse the freed memory
)");
    EXPECT_EQ(EvalStr("repr(a)"),
              EvalStr("'<HostAssoc: (Host: TThing at %016X) / (Python: None)>' % a.HOST_OBJECT"));
    EXPECT_EQ(EvalInt("a.PYTHON_INST is None"), 1);
    PPyObject a = Eval("a");
    auto* assoc = static_cast<THostAssoc*>(PythonToHost(a));
    vcl::TList args;
    PPyObject tuple = nullptr;
    EXPECT_EQ(ExecuteEvent("OnClick", assoc, &args, tuple), nullptr);
    // The host object gets a new instance rather than the dead one.
    Exec("c = bridgetest.Shared()\n");
    EXPECT_EQ(EvalInt("c.__assoc__.PYTHON_INST is c"), 1);
    E().Py_DECREF(a);
    Exec("del a, c\n");
}

} // namespace
} // namespace bridgetest
