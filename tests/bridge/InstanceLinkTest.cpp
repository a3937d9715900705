// The instance link: both halves, finding and making instances, cutting
// the link, the reference walk and event calls.

#include "BridgeFixture.h"

#include <functional>
#include <vector>

#include "engine/PythonErrors.h"

namespace bridgetest {
namespace {

using namespace pyhost;

// Checks how a host object and a script instance are tied together and parted. DefInterfaceObject
// makes the link, GetObjectOf follows it from the instance, GetBackLink and GetPythonObject follow
// it from the host, and destroying the host object cuts it. The association sits in the instance's
// dictionary under __assoc__, while the host keeps the association's address in a field of its own
// where it has one and in Tag otherwise. Later tests fire script handlers through that link with
// ExecuteEvent. Throughout, TakeError shows whether a Python error was left pending, and Refs and
// Live show whether everything was released exactly once.
TEST_F(BridgeTest, DefInterfaceObjectWithNonInstanceResetsBothBackLinks) {
    TThing thing(nullptr);
    TPyThing wrapped(nullptr);
    thing.SetTag(77);
    wrapped.SetTag(78);
    wrapped.SetAssocAddress(79);
    PPyObject n = Eval("5");
    EXPECT_EQ(DefInterfaceObject(&thing, n, true), nullptr);
    EXPECT_EQ(TakeError(), "TypeError: instance object needed for host component creation");
    EXPECT_EQ(DefInterfaceObject(&wrapped, nullptr, true), nullptr);
    EXPECT_EQ(TakeError(), "TypeError: instance object needed for host component creation");
    E().Py_DECREF(n);
    EXPECT_EQ(thing.Tag(), 0);
    EXPECT_EQ(wrapped.AssocAddress(), 0);
    EXPECT_EQ(GetPropInteger(&wrapped, "__assoc__"), 0);
    EXPECT_EQ(wrapped.Tag(), 0);
    EXPECT_EQ(Live(), 2); // a failed link frees nothing
}

// Both links are non-owning, so the host objects can live on the stack.
TEST_F(BridgeTest, LinkGoesToAssocWhereThereIsOneElseToTag) {
    Exec("class C: pass\nc = C()\nd = C()\n");
    PPyObject c = Eval("c");
    PPyObject d = Eval("d");
    TThing plain(nullptr);
    TPyThing wrapped(nullptr);
    // A wrapped object links through its field, so this Tag belongs to the host and must still be
    // 5 afterwards.
    wrapped.SetTag(5);
    // The returned associations are borrowed: they live as long as the entry in the instance's
    // dictionary, so the test never releases them.
    THostAssoc* a1 = DefInterfaceObject(&plain, c, false);
    THostAssoc* a2 = DefInterfaceObject(&wrapped, d, false);
    ASSERT_NE(a1, nullptr);
    ASSERT_NE(a2, nullptr);
    // The dictionary holds the only reference.
    EXPECT_EQ(Refs(a1->GetSelf()), 1);
    EXPECT_EQ(Refs(a2->GetSelf()), 1);
    EXPECT_EQ(plain.Tag(), reinterpret_cast<std::intptr_t>(a1));
    EXPECT_EQ(GetPropInteger(&wrapped, "__assoc__"), reinterpret_cast<std::intptr_t>(a2));
    EXPECT_EQ(wrapped.Assoc(), a2);
    EXPECT_EQ(wrapped.Tag(), 5);
    EXPECT_EQ(GetObjectOf(c), &plain);
    EXPECT_EQ(GetObjectOf(d), &wrapped);
    E().Py_DECREF(c);
    E().Py_DECREF(d);
    // The last references to the instances go here while plain and wrapped still exist, so these
    // links end from the instance side.
    Exec("del c, d\n");
}

TEST_F(BridgeTest, GetObjectOfReportsMissingOrForeignAssociation) {
    Exec("class C: pass\nbare = C()\nodd = C()\nodd.__assoc__ = 5\n");
    // None stands for no host object, so it gives null without an error, unlike the cases below.
    EXPECT_EQ(GetObjectOf(E().Py_None()), nullptr);
    EXPECT_EQ(TakeError(), "");
    // The int 3 cannot carry attributes of its own but is reported just like an instance without
    // the attribute; only a present value of the wrong type gets the other message.
    struct Case {
        const char* expr;
        const char* error;
    } cases[] = {
        {"bare", "AttributeError: Could not find attribute \"__assoc__\" in the instance"},
        {"3", "AttributeError: Could not find attribute \"__assoc__\" in the instance"},
        {"odd", "AttributeError: attribute \"__assoc__\" must be a HostObject"},
    };
    for (const Case& c : cases) {
        PPyObject obj = Eval(c.expr);
        EXPECT_EQ(GetObjectOf(obj), nullptr) << c.expr;
        EXPECT_EQ(TakeError(), c.error) << c.expr;
        E().Py_DECREF(obj);
    }
}

TEST_F(BridgeTest, GetPythonObjectFindsMakesOrFallsBack) {
    // A linked object gives its own instance, every time.
    Exec("import Classes\nt = Classes.TThing()\n");
    PPyObject t = Eval("t");
    vcl::TObject* host = GetObjectOf(t);
    // The object is already linked, so the module and class names passed here play no part. Each
    // call hands out a new reference, released in the loop.
    for (int i = 0; i < 2; ++i) {
        PPyObject r = GetPythonObject(host, "Classes", "TComponent");
        EXPECT_EQ(r, t);
        E().Py_DECREF(r);
    }
    E().Py_DECREF(t);

    // An unlinked component gets a bare instance of its unit's class:
    // __init__ did not run, the dictionary holds only "__assoc__".
    TThing thing(nullptr);
    // The names given here are no use, but the object's own unit and class are found first, so the
    // result is a TThing all the same.
    PPyObject b = GetPythonObject(&thing, "Nope", "Nope");
    SetMain("b", b);
    E().Py_DECREF(b);
    EXPECT_EQ(EvalStr("type(b).__name__"), "TThing");
    EXPECT_EQ(EvalStr("sorted(b.__dict__)"), "['__assoc__']");
    EXPECT_EQ(EvalInt("b.__assoc__.PYTHON_INST is b"), 1);
    PPyObject again = GetPythonObject(&thing, "", "");
    // Both GetPythonObject and the Eval in this comparison return a reference to the same object,
    // hence the two releases that follow.
    EXPECT_EQ(again, Eval("b"));
    E().Py_DECREF(again);
    E().Py_DECREF(again);

    // A unit without module: the caller's names, and no ImportError left.
    TLonely lonely(nullptr);
    // This links lonely to the new instance f through its Tag, which matters for the loop below.
    PPyObject f = GetPythonObject(&lonely, "Classes", "TComponent");
    EXPECT_EQ(TakeError(), "");
    SetMain("f", f);
    E().Py_DECREF(f);
    EXPECT_EQ(EvalStr("type(f).__name__"), "TComponent");

    // Nothing to be found or made: None, no error.
    for (auto [obj, mod, cls] :
         {std::tuple<vcl::TObject*, const char*, const char*>{nullptr, "Classes", "TThing"},
          {&lonely, "NoModule", "TX"},
          {&lonely, "Classes", "NoClass"},
          {&lonely, "Classes", "bridgetest"}}) {
        // With the old link in place the call would simply return f. Clearing Tag makes lonely
        // look unlinked, so the lookup by name is really tried and fails.
        if (obj == &lonely) lonely.SetTag(0);
        PPyObject r = GetPythonObject(obj, mod, cls);
        EXPECT_EQ(r, E().Py_None()) << mod << "." << cls;
        EXPECT_EQ(TakeError(), "");
        E().Py_DECREF(r);
    }
    Exec("t.Free()\ndel t, b, f\n");
}

// Every call for an unlinked object of a unit with no script module tries
// an import that fails: nothing of those attempts may stay behind.
TEST_F(BridgeTest, GetPythonObjectThatFindsNoModuleKeepsNothing) {
    TLonely lonely(nullptr);
    // Each round makes one call that finds no module at all and one that falls back to Classes and
    // builds an instance, so both outcomes are measured.
    auto calls = [&](int n) {
        for (int i = 0; i < n; ++i) {
            for (const char* module : {"NoModule", "Classes"}) {
                PPyObject r = GetPythonObject(&lonely, module, "TComponent");
                ASSERT_NE(r, nullptr);
                E().Py_DECREF(r); // a bare instance made for the call dies here
            }
        }
    };
    Exec("import gc, sys\n");
    // A first batch lets the interpreter's caches fill before the starting count is taken.
    calls(500);
    // Collecting before each reading keeps unreachable cycles that merely await collection out of
    // the difference.
    Exec("gc.collect()\nstart = sys.getallocatedblocks()\n");
    calls(2000);
    Exec("gc.collect()\ngrowth = sys.getallocatedblocks() - start\n");
    // A block lost per call shows as 4000 (two calls a round); the
    // interpreter's own caches settle at a few hundred.
    EXPECT_LT(EvalInt("growth"), 1000) << EvalInt("growth");
    EXPECT_EQ(TakeError(), "");
    // The one live host object is lonely itself.
    EXPECT_EQ(Live(), 1);
}

TEST_F(BridgeTest, StaleOrForeignBackLinkIsNeverUsed) {
    TThing thing(nullptr);
    PPyObject b = GetPythonObject(&thing, "Classes", "TComponent");
    std::intptr_t first = thing.Tag();
    EXPECT_NE(first, 0);
    E().Py_DECREF(b); // the bare instance dies, and its association with it
    EXPECT_EQ(TLiveObjects::FindAssoc(first), nullptr);
    EXPECT_EQ(thing.Tag(), first); // the back link stays, but is not believed
    // The dead link is passed over and a new instance is made and linked to the same host object.
    PPyObject c = GetPythonObject(&thing, "Classes", "TComponent");
    EXPECT_EQ(EvalInt("1"), 1);
    EXPECT_TRUE(E().PyInstance_Check(c));
    EXPECT_EQ(GetObjectOf(c), &thing);
    E().Py_DECREF(c);

    // A Tag the host uses for itself, or the address of another object's
    // association, is no association of this object.
    TThing other(nullptr);
    // o is held through the loop so that other's association stays live while its address is tried
    // as a foreign back link.
    PPyObject o = GetPythonObject(&other, "Classes", "TComponent");
    // The middle value is the address of a live association, so being live is not enough: the
    // association must also belong to this object. The other two values match no association.
    for (std::intptr_t tag : {std::intptr_t{12345}, other.Tag(), std::intptr_t{-1}}) {
        thing.SetTag(tag);
        EXPECT_EQ(GetBackLink(&thing), nullptr);
        PPyObject r = GetPythonObject(&thing, "Classes", "TComponent");
        EXPECT_NE(r, o);
        EXPECT_EQ(GetObjectOf(r), &thing);
        E().Py_DECREF(r);
    }
    E().Py_DECREF(o);
}

TEST_F(BridgeTest, DestroyedComponentThatIsNoWrappedSubclassIsCut) {
    auto* comp = new TThing(nullptr);
    PPyObject b = GetPythonObject(comp, "Classes", "TComponent");
    SetMain("b", b);
    E().Py_DECREF(b);
    // A reference to itself would keep the instance alive for good, so cutting the link has to
    // clear it.
    Exec("b.me = b\n");
    delete comp; // free notification: the association is emptied
    PPyObject inst = Eval("b");
    // An emptied association gives null without an error, whereas a missing one raises
    // AttributeError.
    EXPECT_EQ(GetObjectOf(inst), nullptr);
    EXPECT_EQ(TakeError(), "");
    E().Py_DECREF(inst);
    EXPECT_EQ(EvalInt("b.__assoc__.HOST_OBJECT"), 0);
    EXPECT_EQ(EvalStr("repr(b.__assoc__)"), "<HostAssoc: Empty>");
    EXPECT_EQ(EvalInt("b.me is None"), 1);

    // An owning link to a component that someone else frees: no double free.
    Exec("class C: pass\nc = C()\n");
    PPyObject c = Eval("c");
    auto* owned = new TThing(nullptr);
    ASSERT_NE(DefInterfaceObject(owned, c, true), nullptr);
    // Counted after linking, so the reference owned by the association is included and its release
    // shows as exactly one less.
    long long refs = Refs(c);
    delete owned;
    EXPECT_EQ(Refs(c), refs - 1); // the owned reference went with the link
    EXPECT_EQ(GetObjectOf(c), nullptr);
    E().Py_DECREF(c);
    Exec("del b, c\n");
    EXPECT_EQ(Live(), 0);
    // Host objects under watch are counted separately from live ones, and that list must be empty
    // too once both components are gone.
    EXPECT_EQ(TLiveObjects::HostCount(), 0u);
}

TEST_F(BridgeTest, WrappedObjectWithoutPublishedInfoLinksThroughItsField) {
    Exec("import Classes\np = Classes.TPlain()\ndef onclick(self, *a): self.clicked = a\n");
    PPyObject p = Eval("p");
    auto* host = dynamic_cast<TPyPlain*>(GetObjectOf(p));
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host->Assoc(), nullptr);
    // The link is found through the object's own field, so the same instance comes back and the
    // names are not needed.
    PPyObject again = GetPythonObject(host, "Classes", "TObject");
    EXPECT_EQ(again, p);
    E().Py_DECREF(again);
    E().Py_DECREF(p);
    Exec("p.Free()\n");
    EXPECT_EQ(Live(), 0);
    // The script's p outlives its host object and keeps its association, which is emptied rather
    // than removed.
    EXPECT_EQ(EvalStr("repr(p.__assoc__)"), "<HostAssoc: Empty>");
}

TEST_F(BridgeTest, ClearRefsReplacesSelfAndBoundMethodsOnly) {
    // The graph mixes references to c and to its bound methods with values that must survive. Both
    // cycle and d contain themselves, so a walk that did not notice containers it had already
    // entered would never end.
    Exec(R"(
class C:
    def handler(self): pass
class D:
    def handler(self): pass
c = C()
other = D()
c.me = c
c.OnClick = c.handler
c.keep = 42
c.foreign = other.handler
c.nested = [1, c, {'k': c.handler, 's': 'x' * 100000}, (c, [c])]
cycle = [c]
cycle.append(cycle)
c.cycle = cycle
d = {}
d['d'] = d
c.d = d
c.text = 'abc' * 1000
)");
    PPyObject c = Eval("c");
    ClearRefs(c, c);
    E().Py_DECREF(c);
    EXPECT_EQ(EvalInt("c.me is None and c.OnClick is None"), 1);
    // Values are replaced by None but no key is removed, so the dictionary still has its eight
    // names.
    EXPECT_EQ(EvalInt("sorted(c.__dict__) == "
                      "sorted(['me','OnClick','keep','foreign','nested','cycle','d','text'])"),
              1);
    EXPECT_EQ(EvalInt("c.keep"), 42);
    // A bound method counts only when it is bound to c itself; one bound to another object is left
    // alone.
    EXPECT_EQ(EvalInt("c.foreign.__self__ is other"), 1);
    EXPECT_EQ(EvalStr("c.nested[:3]"),
              "[1, None, {'k': None, 's': '" + std::string(100000, 'x') + "'}]");
    // The tuple keeps c in its first slot, yet the walk still enters it and changes the list
    // inside, where [c] becomes [None].
    EXPECT_EQ(EvalInt("c.nested[3][0] is c and c.nested[3][1] == [None]"),
              1); // tuples cannot change
    EXPECT_EQ(EvalInt("c.cycle[0] is None and c.cycle[1] is c.cycle"), 1);
    EXPECT_EQ(TakeError(), "");
    // Null must be tolerated for either argument.
    ClearRefs(nullptr, c);
    ClearRefs(c, nullptr);
    // These two containers still hold themselves, so they are emptied by hand to break the cycles.
    Exec("c.d.clear()\nc.cycle.clear()\n");
}

TEST_F(BridgeTest, ExecuteEventWithoutHandlerConsumesNothing) {
    Exec("import Classes\nt = Classes.TThing()\n");
    TPyThing* host = WrappedHost("t");
    ASSERT_NE(host, nullptr);
    vcl::TList args;
    PPyObject arg = E().PyLong_FromLong(123456789);
    args.Add(arg);
    // A junk pointer shows that ExecuteEvent sets the tuple to null even when it finds no handler;
    // a caller could otherwise release garbage.
    PPyObject tuple = reinterpret_cast<PPyObject>(1);
    EXPECT_EQ(ExecuteEvent("OnClick", host->Assoc(), &args, tuple), nullptr);
    EXPECT_EQ(tuple, nullptr);
    EXPECT_EQ(ExecuteEvent("OnClick", nullptr, &args, tuple), nullptr);
    // This pointer names no association, so it has to be checked against the live ones before
    // anything is read through it.
    EXPECT_EQ(ExecuteEvent("OnClick", reinterpret_cast<THostAssoc*>(16), &args, tuple), nullptr);
    Exec("t.onclick = lambda *a: 1\n"); // wrong letter case: not the event
    EXPECT_EQ(ExecuteEvent("OnClick", host->Assoc(), &args, tuple), nullptr);
    // Without a call the list's references are not taken over, so arg still has its single
    // reference and the caller must release it.
    EXPECT_EQ(Refs(arg), 1);
    E().Py_DECREF(arg);
    Exec("t.Free()\n");
}

TEST_F(BridgeTest, ExecuteEventCallsHandlerWithNoneForNullItems) {
    TPyThing* host = MakeButton("def click(self, *args):\n"
                                "    self.got = repr(args)\n"
                                "    return 'done'");
    ASSERT_NE(host, nullptr);
    // The second round is measured: the first warms the interpreter's caches.
    for (int round = 0; round < 2; ++round) {
        vcl::TList args;
        // When a handler is called, the list's reference passes to the argument tuple and goes
        // with it, so the test does not release the 7 separately.
        args.Add(E().PyLong_FromLong(7));
        args.Add(nullptr);
        // The null item reaches the handler as None, and the reference taken for it must be given
        // back when the tuple is released.
        long long noneRefs = Refs(E().Py_None());
        PPyObject tuple = nullptr;
        PPyObject result = ExecuteEvent("OnClick", host->Assoc(), &args, tuple);
        ASSERT_NE(result, nullptr);
        ASSERT_NE(tuple, nullptr);
        EXPECT_EQ(E().PyObjectAsString(result), "done");
        // After a successful call the caller owns both the result and the tuple.
        E().Py_DECREF(result);
        E().Py_DECREF(tuple);
        if (round == 1) {
            EXPECT_EQ(Refs(E().Py_None()), noneRefs);
        }
    }
    EXPECT_EQ(EvalStr("b.got"), "(7, None)");
    Exec("b.Free()\n");
}

TEST_F(BridgeTest, RaisingHandlerPrintsAndThrowsReleasingEverythingOnce) {
    TPyThing* host = MakeButton("def click(self, arg):\n"
                                "    raise ValueError('bad click')");
    ASSERT_NE(host, nullptr);
    PPyObject arg = E().PyLong_FromLong(987654321);
    E().Py_INCREF(arg); // one for the list, one kept here to watch
    vcl::TList args;
    args.Add(arg);
    PPyObject tuple = nullptr;
    try {
        ExecuteEvent("OnClick", host->Assoc(), &args, tuple);
        ADD_FAILURE() << "no exception";
    } catch (const EPyValueError& e) {
        EXPECT_EQ(e.ExceptionName, "ValueError");
        EXPECT_EQ(e.ExceptionValue, "bad click");
    }
    EXPECT_EQ(tuple, nullptr);
    EXPECT_EQ(TakeError(), "");
    // Printing an error stores it in sys together with its traceback, whose frames still hold arg.
    // They are cleared first so that the count below shows only real owners.
    Exec("import sys\nsys.last_traceback = sys.last_value = sys.last_exc = None\n");
    EXPECT_EQ(Refs(arg), 1); // the tuple's reference went once, ours stays
    E().Py_DECREF(arg);
    Exec("b.Free()\n");
}

// sys.exit() in a handler ends the event, not the host: EPySystemExit with
// the script's code leaves it, on both forms of the call, nothing printed.
TEST_F(BridgeTest, SysExitInAHandlerRaisesSystemExitOutOfTheEvent) {
    static const TEventName kOnClick("OnClick");
    TPyThing* host = MakeButton("def click(self, *args):\n"
                                "    import sys\n"
                                "    sys.exit(self.code)");
    ASSERT_NE(host, nullptr);
    // Standard error is captured so that the test can prove the exit printed nothing.
    Exec("import io, sys\nsys.stderr = io.StringIO()\n");
    const std::function<void()> forms[] = {
        [&] { ExecuteEvent(kOnClick, host->Assoc(), {nullptr}); },
        [&] {
            vcl::TList args;
            PPyObject tuple = nullptr;
            ExecuteEvent("OnClick", host->Assoc(), &args, tuple);
        },
    };
    // The script's exit code becomes the exception's Code: sys.exit(5) gives 5, and sys.exit(None)
    // means success and gives 0.
    for (const auto& [code, status] : {std::pair<const char*, int>{"5", 5}, {"None", 0}}) {
        Exec(std::string("b.code = ") + code + "\n");
        for (const auto& fire : forms) {
            try {
                fire();
                ADD_FAILURE() << code << ": no exception";
            } catch (const EPySystemExit& e) {
                EXPECT_EQ(e.Code, status) << code;
            }
            EXPECT_EQ(TakeError(), "");
        }
    }
    EXPECT_EQ(EvalStr("sys.stderr.getvalue()"), "");
    // The real stream is put back so that later script errors are visible again.
    Exec("sys.stderr = sys.__stderr__\nb.Free()\n");
}

TEST_F(BridgeTest, ExecuteEventByNameBorrowsItsArgumentsAndLooksTheHandlerUpEachCall) {
    static const TEventName kOnClick("OnClick");
    TPyThing* host = MakeButton("def click(self, *args):\n"
                                "    self.got = repr(args)\n"
                                "    return 'done'\n"
                                "def boom(self, *args):\n"
                                "    raise ValueError('bad click')");
    ASSERT_NE(host, nullptr);
    PPyObject arg = E().PyLong_FromLong(987654321);
    // The arguments are borrowed in this form, so the count must return to this value after calls,
    // failures and lookups that find nothing.
    long long argRefs = Refs(arg);
    // Takes over the result and releases it after reading its text; null, meaning no handler ran,
    // becomes a marker that can be compared.
    auto text = [&](PPyObject result) {
        std::string t = result ? E().PyObjectAsString(result) : "<null>";
        E().Py_XDECREF(result);
        return t;
    };
    EXPECT_EQ(text(ExecuteEvent(kOnClick, host->Assoc(), {arg, nullptr})), "done");
    EXPECT_EQ(EvalStr("b.got"), "(987654321, None)");
    // More arguments than fit on the stack take the tuple path.
    std::vector<PPyObject> many(9, arg);
    EXPECT_EQ(text(ExecuteEvent(kOnClick, host->Assoc(), many)), "done");
    // The handler stored the repr of its arguments, so evaluating that text gives the tuple back
    // and its length can be checked.
    EXPECT_EQ(EvalInt("len(eval(b.got))"), 9);
    EXPECT_EQ(Refs(arg), argRefs);

    // A handler the script rebinds or deletes is seen at the next call; the
    // name is exact.
    Exec("b.OnClick = lambda *a: 'other'\n");
    EXPECT_EQ(text(ExecuteEvent(kOnClick, host->Assoc(), {arg})), "other");
    EXPECT_EQ(text(ExecuteEvent(TEventName("onclick"), host->Assoc(), {arg})), "<null>");
    Exec("del b.OnClick\n");
    EXPECT_EQ(text(ExecuteEvent(kOnClick, host->Assoc(), {arg})), "<null>");
    // A null association is treated like a missing handler: null comes back and no error is set.
    EXPECT_EQ(text(ExecuteEvent(kOnClick, nullptr, {arg})), "<null>");
    EXPECT_EQ(TakeError(), "");

    Exec("b.OnClick = b.boom\n");
    // The handler raises on this path too, and arg must still come out with an unchanged count.
    EXPECT_THROW(ExecuteEvent(kOnClick, host->Assoc(), {arg}), EPyValueError);
    EXPECT_EQ(TakeError(), "");
    Exec("import sys\nsys.last_traceback = sys.last_value = sys.last_exc = None\n");
    EXPECT_EQ(Refs(arg), argRefs);
    E().Py_DECREF(arg);
    Exec("b.Free()\n");
}

TEST_F(BridgeTest, InstanceHelpersNeedAnInstance) {
    Exec("class C: pass\nc = C()\n");
    PPyObject c = Eval("c");
    PPyObject n = Eval("3");
    PPyObject v = Eval("'v'");
    EXPECT_EQ(SetAttrString(c, "x", v), 0);
    // The value is handed out as a borrowed reference, so there is nothing to release after the
    // comparison.
    EXPECT_EQ(GetInstanceSymbol(c, "x"), v);
    EXPECT_EQ(GetInstanceSymbol(c, "X"), nullptr);
    EXPECT_EQ(TakeError(), "");
    // Looking for an event in something that is no instance is quietly answered with null, while
    // asking for its dictionary or setting an attribute raises TypeError.
    EXPECT_EQ(FindEventInInstance(n, "x"), nullptr);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(GetInstanceDict(n), nullptr);
    EXPECT_EQ(TakeError(), "TypeError: instance object expected");
    EXPECT_EQ(SetAttrString(n, "x", v), -1);
    EXPECT_EQ(TakeError(), "TypeError: instance object expected");
    // An error is left pending on purpose: AddNewMember must still succeed, return a new int 0,
    // and leave no error behind.
    E().PyErr_SetString(*E().PyExc_KeyError, "earlier");
    PPyObject zero = AddNewMember(c, "y", v);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(E().PyLong_AsLong(zero), 0);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(AddNewMember(n, "y", v), nullptr);
    EXPECT_EQ(TakeError(), "TypeError: instance object expected");
    EXPECT_EQ(EvalStr("c.y"), "v");
    // C defines no __init__, so this is the slot wrapper inherited from object, which is callable
    // but no bound method.
    PPyObject m = Eval("c.__class__.__init__");
    EXPECT_FALSE(CheckMethod(m));
    E().Py_DECREF(m);
    Exec("def f(self): pass\nC.f = f\n");
    // A function added to the class later is still bound when read through the existing instance,
    // so this one counts as a method.
    m = Eval("c.f");
    EXPECT_TRUE(CheckMethod(m));
    for (PPyObject o : {zero, m, c, n, v})
        E().Py_DECREF(o);
}

} // namespace
} // namespace bridgetest
