// The association object: its four states, its two attributes, ownership.

#include "BridgeFixture.h"

namespace bridgetest {
namespace {

using namespace pyhost;

// Checks the association object that ties one host object to one Python instance: its text, its
// HOST_OBJECT and PYTHON_INST attributes, and which side gets freed or released. Associations are
// built directly, through CreateHostAssoc and CreateHostAssocWith, or by script that instantiates
// Classes.TThing. The results are then compared with counts of live host objects, associations and
// Python references. References from Eval or a create call have to be dropped before the closing
// counts, which would otherwise still see the objects. Hex supplies the address text that repr is
// expected to print.
std::string Hex(const void* p) {
    return vcl::PointerToHex(p);
}

// The associations here are non-owning, which matters because host lives on the stack and must not
// be deleted by them.
TEST_F(BridgeTest, ReprAndStrShowWhichHalvesArePresent) {
    Exec("class C:\n    def __str__(self): return 'inst'\nc = C()\n");
    PPyObject inst = Eval("c");
    TThing host(nullptr);
    struct Case {
        vcl::TObject* host;
        PPyObject inst;
        std::string text;
    } cases[] = {
        {&host, inst,
         "<HostAssoc: (Host: TThing at " + Hex(&host) + ") / (Python: inst at " + Hex(inst) + ")>"},
        {&host, nullptr, "<HostAssoc: (Host: TThing at " + Hex(&host) + ") / (Python: None)>"},
        {nullptr, inst, "<HostAssoc: (Host: None) / (Python: inst at " + Hex(inst) + ")>"},
        {nullptr, nullptr, "<HostAssoc: Empty>"},
    };
    for (const Case& c : cases) {
        THostAssoc* a = CreateHostAssocWith(c.host, c.inst, false);
        ASSERT_NE(a, nullptr);
        SetMain("a", a->GetSelf());
        E().Py_DECREF(a->GetSelf()); // __main__ holds it now
        EXPECT_EQ(EvalStr("repr(a)"), c.text);
        EXPECT_EQ(EvalStr("str(a)"), c.text);
        // This drops the last reference, so each association is gone before the next case and the
        // final count can reach zero.
        Exec("del a\n");
    }
    // The table only copies the pointer, so one release balances the one Eval.
    E().Py_DECREF(inst);
    EXPECT_EQ(TLiveObjects::AssocCount(), 0u);
}

// A box that holds itself, or an instance whose __str__ prints its own association, would recurse
// without end; the second visit must print a short marker instead.
TEST_F(BridgeTest, ReprOfABoxOrAssociationThatShowsItselfEnds) {
    TPyVarArg* box = CreateVarArg(E().Py_None());
    ASSERT_NE(box, nullptr);
    SetMain("b", box->GetSelf());
    E().Py_DECREF(box->GetSelf());
    Exec(R"(
import Classes
class Shows(Classes.TThing):
    def __str__(self):
        return 'S' + str(self.__dict__['__assoc__'])
s = Shows()
b.Value = b
)");
    // The setups build on each other: the first case uses the b.Value = b left by the script
    // above, and the second replaces it with a list holding b.
    struct Case {
        const char* setup;
        const char* expr;
        std::string text;
    } cases[] = {
        {"", "str(b)", "<PyVarArg: <PyVarArg: ...>>"},
        {"b.Value = [b]", "repr(b)", "<PyVarArg: [<PyVarArg: ...>]>"},
        {"", "str(s.__dict__['__assoc__'])",
         "<HostAssoc: (Host: TPyThing at " + Hex(WrappedHost("s")) +
             ") / (Python: S<HostAssoc: ...> at "},
    };
    for (const Case& c : cases) {
        Exec(c.setup);
        // The third text stops just before the instance address, so only as many characters as the
        // expected text has are compared.
        EXPECT_EQ(EvalStr(c.expr).substr(0, c.text.size()), c.text) << c.expr;
    }
    // The box still holds itself through its list, a cycle that reference counting alone cannot
    // release, so it is broken by hand.
    Exec("b.Value = None\ns.Free()\n");
}

TEST_F(BridgeTest, ReprRaisesTheErrorOfAValueWithoutText) {
    TPyVarArg* box = CreateVarArg(E().Py_None());
    ASSERT_NE(box, nullptr);
    SetMain("b", box->GetSelf());
    E().Py_DECREF(box->GetSelf());
    // The value's own exception, at the str() that failed, and nothing left
    // pending for a later line.
    Exec(R"(
import Classes
class NoText:
    def __str__(self):
        raise ValueError('no text')
class Thing(Classes.TThing):
    def __str__(self):
        raise KeyError('k')
b.Value = NoText()
t = Thing()
caught = []
for o in (b, t.__dict__['__assoc__']):
    try:
        str(o)
    except Exception as e:
        caught.append(type(e).__name__)
after = 'fine'
)");
    EXPECT_EQ(EvalStr("caught"), "['ValueError', 'KeyError']");
    EXPECT_EQ(EvalStr("after"), "fine");
    // The loop variable o still refers to the association after the loop, so it is deleted along
    // with b.
    Exec("t.Free()\ndel b, o\n");
}

TEST_F(BridgeTest, AttributesMatchInAnyCaseAndQuoteTheScriptsName) {
    Exec("import Classes\nt = Classes.TThing()\na = t.__assoc__\n");
    vcl::TObject* host = nullptr;
    {
        PPyObject t = Eval("t");
        // The host pointer stays valid after t is released below, because the script's own t keeps
        // the instance and its owning association alive.
        host = GetObjectOf(t);
        E().Py_DECREF(t);
    }
    ASSERT_NE(host, nullptr);
    auto addr = reinterpret_cast<std::intptr_t>(host);
    EXPECT_EQ(EvalInt("a.host_object"), addr);
    EXPECT_EQ(EvalInt("a.HOST_OBJECT"), addr);
    EXPECT_EQ(EvalInt("a.python_inst is t"), 1);
    // The cases are statements as well as expressions, so they go through exec, with globals() so
    // that they act on the script's own a and t. An error other than AttributeError is not turned
    // into text.
    Exec(R"(
def err(code):
    try:
        exec(code, globals())
    except AttributeError as e:
        return str(e)
    return 'no error'
)");
    // The type is checked before the address: 1.5 and a deletion fail as non-integers, while 12345
    // and 2**80 are integers that name no live object. The latter is too large for a pointer, yet
    // gives the same message.
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"a.host_object = 'x'", "Attribute \"host_object\" needs an integer"},
        {"a.HOST_OBJECT = 1.5", "Attribute \"HOST_OBJECT\" needs an integer"},
        {"del a.HOST_OBJECT", "Attribute \"HOST_OBJECT\" needs an integer"},
        {"a.PYTHON_INST = t", "Unknown attribute \"PYTHON_INST\""},
        {"a.Other = 1", "Unknown attribute \"Other\""},
        {"a.Other", "Unknown attribute \"Other\""},
        {"a.HOST_OBJECT = 12345",
         "Attribute \"HOST_OBJECT\" needs the address of a live host object"},
        {"a.HOST_OBJECT = 2**80",
         "Attribute \"HOST_OBJECT\" needs the address of a live host object"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvalStr(std::string("err(\"\"\"") + c.code + "\"\"\")"), c.message) << c.code;
    // Refused writes changed nothing and freed nothing.
    EXPECT_EQ(EvalInt("a.HOST_OBJECT"), addr);
    EXPECT_EQ(Live(), 1);
    // The address it already holds: accepted, nothing freed.
    Exec("a.HOST_OBJECT = a.HOST_OBJECT\n");
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(EvalInt("a.HOST_OBJECT"), addr);
    Exec("t.Free()\ndel t, a\n");
    EXPECT_EQ(Live(), 0);
}

TEST_F(BridgeTest, OwningAssociationTakesNoOtherHostObject) {
    // Another live, linked host object: an owning association would free it
    // twice (or free the host's own object), so it is refused.
    Exec("import Classes\nt = Classes.TThing()\nu = Classes.TThing()\n");
    Exec(R"(
try:
    t.__assoc__.HOST_OBJECT = u.__assoc__.HOST_OBJECT
    msg = 'no error'
except AttributeError as e:
    msg = str(e)
)");
    EXPECT_EQ(
        EvalStr("msg"),
        "Attribute \"HOST_OBJECT\" of an owning association only takes its own host object or 0");
    // The refusal must come before either host object is touched, so both t's and u's are still
    // live.
    EXPECT_EQ(Live(), 2);
    // A non-owning association may name any live host object of ours.
    Exec("import bridgetest\ns = bridgetest.Shared()\ns.__assoc__.HOST_OBJECT = "
         "u.__assoc__.HOST_OBJECT\n");
    // Two associations now name u's host object: u's own, which frees it, and that of s, which
    // does not.
    EXPECT_EQ(EvalInt("s.__assoc__.HOST_OBJECT == u.__assoc__.HOST_OBJECT"), 1);
    // Writing 0 to an owning association frees its host object.
    Exec("t.__assoc__.HOST_OBJECT = 0\n");
    EXPECT_EQ(Live(), 1); // u
    Exec("u.Free()\n");
    EXPECT_EQ(EvalInt("s.__assoc__.HOST_OBJECT"), 0); // the link to u was cut
    Exec("del t, u, s\n");
}

TEST_F(BridgeTest, OwningAssociationFreesHostAndReleasesInstanceOnce) {
    Exec("class C: pass\nc = C()\n");
    PPyObject inst = Eval("c");
    // The baseline already includes the script's c and the reference from Eval, so later
    // differences come from the associations alone.
    long long before = Refs(inst);
    auto* host = new TThing(nullptr);
    THostAssoc* owning = CreateHostAssoc(host, inst);
    ASSERT_NE(owning, nullptr);
    EXPECT_TRUE(owning->Owns());
    EXPECT_EQ(Refs(inst), before + 1);
    EXPECT_EQ(Live(), 1);
    // The creator's reference is the only one, so releasing it destroys the association, which
    // frees host and gives back its reference to inst.
    E().Py_DECREF(owning->GetSelf());
    EXPECT_EQ(Live(), 0); // freed with the association
    EXPECT_EQ(Refs(inst), before);

    TThing kept(nullptr);
    THostAssoc* plain = CreateHostAssocWith(&kept, inst, false);
    EXPECT_EQ(Refs(inst), before);
    E().Py_DECREF(plain->GetSelf());
    // The object on the stack outlives its non-owning association and is still counted.
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(Refs(inst), before);
    E().Py_DECREF(inst);
}

TEST_F(BridgeTest, ScriptDroppingTheAssociationFreesTheHostOnce) {
    // The association goes first: it frees its wrapped host object, whose
    // destructor empties the association before it lets the instance go.
    Exec("import Classes\nt = Classes.TThing()\nt.OnClick = t.Free\nu = Classes.TThing()\n");
    PPyObject t = Eval("t");
    // Taken while t.OnClick is set, so the count includes both the association's reference and the
    // one inside the bound method.
    long long refs = Refs(t);
    Exec("del t.__assoc__\n");
    EXPECT_EQ(Live(), 1);
    // The owned reference went once, and so did the bound method's.
    EXPECT_EQ(Refs(t), refs - 2);
    // The bound method is replaced by None and its key stays in the dictionary, as the sorted key
    // list confirms.
    EXPECT_EQ(EvalInt("t.OnClick is None"), 1);
    EXPECT_EQ(EvalStr("sorted(t.__dict__)"), "['OnClick', 'init_ran']");
    E().Py_DECREF(t);
    // Overwriting the attribute drops the association just as deleting it does, so u's host object
    // is freed too.
    Exec("u.__assoc__ = 5\n");
    EXPECT_EQ(Live(), 0);
    // t has no association left, so Free must raise an ordinary script error instead of reaching
    // for the host object that is already gone.
    Exec(R"(
try:
    t.Free()
except Exception as e:
    msg = type(e).__name__ + ': ' + str(e)
)");
    EXPECT_EQ(EvalStr("msg"), "Exception: object " +
                                  EvalStr("'<TThing instance at %016X>' % id(t)") +
                                  " does not contain a host object");
    Exec("del t, u\n");
    EXPECT_EQ(TLiveObjects::AssocCount(), 0u);
}

TEST_F(BridgeTest, CheckIsExactAndInitRunsOnce) {
    THostAssoc* a = CreateHostAssocWith(nullptr, nullptr, false);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(PyHostAssoc_Check(a->GetSelf()));
    // Null must be answered with false, as are None, an int and an object of another bridge type.
    EXPECT_FALSE(PyHostAssoc_Check(nullptr));
    EXPECT_FALSE(PyHostAssoc_Check(E().Py_None()));
    PPyObject n = Eval("7");
    EXPECT_FALSE(PyHostAssoc_Check(n));
    TPyPoint* p = CreatePoint({1, 2});
    EXPECT_FALSE(PyHostAssoc_Check(p->GetSelf()));
    E().Py_DECREF(p->GetSelf());
    E().Py_DECREF(n);
    E().Py_DECREF(a->GetSelf());

    THostAssocType* first = gHostAssocType;
    vcl::TComponent other(nullptr);
    // A second Init, even with another component, must keep the existing type object and add
    // nothing to that component.
    PyHostAssoc::Init(&other, nullptr);
    EXPECT_EQ(gHostAssocType, first);
    EXPECT_EQ(gHostAssocType->TypeName(), "HostAssoc");
    EXPECT_EQ(other.ComponentCount(), 0);
}

} // namespace
} // namespace bridgetest
