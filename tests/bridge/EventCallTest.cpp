// Calling event handlers through owned references: the caller's arguments
// survive every outcome (called, no handler, handler raising) with their
// counts unchanged, and a raising handler arrives as its host exception.
#include "BridgeFixture.h"

#include "bridge/EventCall.h"
#include "bridge/Py_Misc.h"
#include "engine/Boundary.h"
#include "engine/PythonErrors.h"

namespace bridgetest {
namespace {

using namespace pyhost;

TEST_F(BridgeTest, CallEventLeavesTheArgumentsToTheCaller) {
    TPyThing* host = MakeButton("def click(self, a, b):\n"
                                "    if a == 'raise': raise KeyError('k')\n"
                                "    return (a, b)");
    ASSERT_NE(host, nullptr);
    TPyRef list(Eval("[]")); // never immortal: its count shows every reference
    const auto base = list.get()->ob_refcnt;
    const TPyRef args[] = {TPyRef::Borrow(list.get()), TPyRef()};

    TPyRef result = CallEvent("OnClick", host->Assoc(), args);
    ASSERT_TRUE(result);
    EXPECT_EQ(E().PyObjectAsString(result.get()), "([], None)");
    result.reset();
    EXPECT_EQ(list.get()->ob_refcnt, base + 1);

    EXPECT_FALSE(CallEvent("onclick", host->Assoc(), args)); // no handler of that name
    EXPECT_FALSE(CallEvent("OnClick", nullptr, args));
    EXPECT_EQ(list.get()->ob_refcnt, base + 1);

    const TPyRef raising[] = {TPyRef(E().MakePyString("raise")), TPyRef::Borrow(list.get())};
    try {
        (void)CallEvent("OnClick", host->Assoc(), raising);
        ADD_FAILURE() << "no exception";
    } catch (const EPyKeyError& e) {
        EXPECT_EQ(e.ExceptionValue, "'k'");
    }
    // The printed error's record keeps the handler's frame, and so its arguments.
    Exec("import sys\nsys.last_traceback = sys.last_value = sys.last_exc = None\n");
    EXPECT_EQ(list.get()->ob_refcnt, base + 2);
    EXPECT_EQ(TakeError(), "");
    Exec("b.Free()\n"); // a script-made object must go before the engine does (see CollectTest)
}

// fire(obj): host code raising obj's OnClick, as a host control does when a
// script changes it.
PPyObject Fire(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        auto* host = dynamic_cast<TPyThing*>(GetObjectOf(e.PyTuple_GetItem(args, 0)));
        if (!host) return nullptr;
        return CallEvent("OnClick", host->Assoc(), {}).release();
    });
}
py::PyMethodDef gFireDef{"fire", &Fire, py::meth::VarArgs, nullptr};

TEST_F(BridgeTest, RecursionThroughEventsPrintsOneTraceback) {
    TPyThing* host = MakeButton("def click(self):\n"
                                "    self.depth = getattr(self, 'depth', 0) + 1\n"
                                "    fire(self)");
    ASSERT_NE(host, nullptr);
    PPyObject fire = E().PyCFunction_NewEx(&gFireDef, nullptr, nullptr);
    ASSERT_NE(fire, nullptr);
    SetMain("fire", fire);
    E().Py_DECREF(fire);
    Exec("import io, sys\nsys.stderr = io.StringIO()\nsys.setrecursionlimit(200)\n");
    EXPECT_THROW((void)CallEvent("OnClick", host->Assoc(), {}), EPyRuntimeError);
    EXPECT_GT(EvalInt("b.depth"), 20);
    const std::string printed = EvalStr("sys.stderr.getvalue()");
    EXPECT_EQ(printed.find("Traceback"), printed.rfind("Traceback")) << printed.substr(0, 2000);
    EXPECT_NE(printed.find("RecursionError"), std::string::npos);
    Exec(
        "sys.stderr = sys.__stderr__\nsys.last_traceback = sys.last_value = sys.last_exc = None\n");
    Exec("b.Free()\n"); // a script-made object must go before the engine does (see CollectTest)
}

} // namespace
} // namespace bridgetest
