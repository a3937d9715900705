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

TEST_F(BridgeTest, HandlerThatFreesItsOwnSender) {
    TPyThing* host = MakeButton("def click(self, arg):\n"
                                "    self.Free()\n"
                                "    return arg");
    Exec("del b\n"); // the owning association keeps the instance alive
    ASSERT_NE(host, nullptr);
    vcl::TList args;
    args.Add(E().PyLong_FromLong(5));
    PPyObject tuple = nullptr;
    PPyObject result = ExecuteEvent("OnClick", host->Assoc(), &args, tuple);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(E().PyLong_AsLong(result), 5);
    E().Py_DECREF(result);
    E().Py_DECREF(tuple);
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(TLiveObjects::AssocCount(), 0u); // the instance went, and its association
}

TEST_F(BridgeTest, AssociationMovedToAnotherInstance) {
    // u's own association goes (freeing u's host); t's is then held twice.
    Exec("import Classes\nt = Classes.TThing()\nu = Classes.TThing()\nu.__assoc__ = t.__assoc__\n");
    EXPECT_EQ(Live(), 1);
    Exec("u.Free()\n"); // frees t's host through the shared association
    EXPECT_EQ(Live(), 0);
    Exec(R"(
try:
    t.Free()
    msg = 'no error'
except Exception as e:
    msg = 'refused'
)");
    EXPECT_EQ(EvalStr("msg"), "refused");
    Exec("del t, u\n");
    EXPECT_EQ(TLiveObjects::AssocCount(), 0u);
}

TEST_F(BridgeTest, SetItemsAndPropertyValuesThatAreNoOrdinals) {
    unsigned char set = 0xFF;
    PPyObject list = Eval("['x', 2**100, 3, 1.5e300, -2**70]");
    ListToSet(list, &set, 1);
    E().Py_DECREF(list);
    EXPECT_EQ(set, 0x08); // only the ordinal in range counts
    TThing thing(nullptr);
    thing.Count = 4;
    for (const char* v : {"'abc'", "2**100"}) {
        PPyObject value = Eval(v);
        EXPECT_FALSE(SetPropertyFromPyObject(&thing, "Count", value)) << v;
        EXPECT_EQ(TakeError().rfind("TypeError: ", 0), 0u) << v;
        E().Py_DECREF(value);
    }
    EXPECT_EQ(thing.Count, 4);
}

TEST_F(BridgeTest, ForeignAddressInAWrappedFieldIsNoLink) {
    // Another object's association written into the published __assoc__,
    // or straight into the field: neither is believed, and destroying the
    // wrapped object leaves the other link whole.
    Exec("import Classes\nt = Classes.TThing()\n");
    PPyObject t = Eval("t");
    vcl::TObject* owner = GetObjectOf(t);
    THostAssoc* theirs = GetBackLink(owner);
    ASSERT_NE(theirs, nullptr);
    auto address = reinterpret_cast<std::intptr_t>(theirs);
    auto* byProperty = new TPyThing(nullptr);
    SetPropInteger(byProperty, "__assoc__", address);
    auto* byField = new TPyThing(nullptr);
    byField->SetAssocAddress(address);
    for (TPyThing* w : {byProperty, byField}) {
        EXPECT_EQ(w->Assoc(), nullptr);
        EXPECT_EQ(GetBackLink(w), nullptr);
        delete w;
    }
    EXPECT_EQ(GetObjectOf(t), owner);
    EXPECT_EQ(theirs->PythonInst(), t);
    E().Py_DECREF(t);
    Exec("t.Free()\ndel t\n");
    EXPECT_EQ(Live(), 0);
}

TEST_F(BridgeTest, NonOwningLinkNeedsAnInstanceItCanWatch) {
    // Without weak references there is no telling when the instance dies:
    // such an instance is not linked without ownership, and nothing is freed.
    Exec("class Sealed:\n    __slots__ = ('__dict__',)\ns = Sealed()\n");
    PPyObject s = Eval("s");
    auto* host = new TThing(nullptr);
    EXPECT_EQ(CreateHostAssocWith(host, s, false), nullptr);
    EXPECT_EQ(TakeError(), "TypeError: cannot create weak reference to 'Sealed' object");
    EXPECT_EQ(DefInterfaceObject(host, s, false), nullptr);
    EXPECT_NE(TakeError(), "");
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(TLiveObjects::AssocCount(), 0u);
    ASSERT_NE(DefInterfaceObject(host, s, true), nullptr); // owning: holds it
    EXPECT_EQ(GetObjectOf(s), host);
    E().Py_DECREF(s);
    Exec("del s.__assoc__\ndel s\n");
    EXPECT_EQ(Live(), 0);
}

} // namespace
} // namespace bridgetest
