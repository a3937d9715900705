// The bridge across engine restarts in one process: what it keeps for one
// interpreter (interned names, its collector hook) is never used in the next.

#include "bridge/InstanceLink.h"
#include "bridge/LiveObjects.h"
#include "bridge/PyHostAssoc.h"
#include "engine/PythonEngine.h"
#include "extension/ScriptHelpers.h" // of the extension tests
#include "vcl/Classes.h"

#include <gtest/gtest.h>

namespace {

using namespace pyhost;

TEST(BridgeRestart, NamesAndHooksOfOneInterpreterAreNotUsedInTheNext) {
    static const TEventName kOnClick("OnClick");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        vcl::TComponent owner(nullptr);
        auto* engine = new TPythonEngine(&owner);
        engine->AutoUnload = false;
        PyHostAssoc::Init(&owner, engine);
        engine->LoadDll();
        ASSERT_TRUE(engine->Initialized());
        pyhost::testing::Exec("import gc\n"
                              "class H:\n"
                              "    def click(self, x):\n"
                              "        self.x = x\n"
                              "h = H()\n"
                              "h.OnClick = h.click\n");
        PPyObject h = engine->PyDict_GetItemString(pyhost::testing::MainDict(), "h");
        auto* host = new vcl::TComponent(nullptr);
        THostAssoc* assoc = DefInterfaceObject(host, h, true);
        ASSERT_NE(assoc, nullptr);
        EXPECT_EQ(GetObjectOf(h), host);
        PPyObject arg = engine->PyLong_FromLong(round);
        PPyObject result = ExecuteEvent(kOnClick, assoc, {arg});
        engine->Py_XDECREF(result);
        engine->Py_DECREF(arg);
        PPyObject x = engine->PyRun_String("h.x", py::kEvalInput, pyhost::testing::MainDict(),
                                           pyhost::testing::MainDict());
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(engine->PyLong_AsLong(x), round);
        engine->Py_DECREF(x);
        // One collector hook per interpreter, and it frees what the script drops.
        pyhost::testing::Exec("hooks = len(gc.callbacks)\ndel h\ngc.collect()\n");
        PPyObject hooks = engine->PyDict_GetItemString(pyhost::testing::MainDict(), "hooks");
        EXPECT_EQ(engine->PyLong_AsLong(hooks), 1);
        EXPECT_EQ(TLiveObjects::AssocCount(), 0u);
    }
}

} // namespace
