#pragma once
// A running engine with the bridge's types, a small host module
// ("bridgetest") and script-side class modules written into a temp folder
// on sys.path, plus host classes whose live instances are counted.

#include "bridge/Bridge.h"
#include "bridge/InstanceLink.h"
#include "bridge/LiveObjects.h"
#include "bridge/PyHostAssoc.h"
#include "bridge/PyProps.h"
#include "bridge/PyRecords.h"
#include "bridge/PyVarArg.h"
#include "bridge/WrappedSubclass.h"
#include "engine/PythonEngine.h"
#include "extension/PythonModule.h"
#include "support/LiveCounts.h"
#include "vcl/Classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace bridgetest {

using pyhost::py::PPyObject;

using pyhost::testing::TCounted;

/// A component in unit "Classes" with published properties of each kind.
class TThing : public vcl::TComponent, public TCounted {
    VCL_DECLARE_CLASS(TThing)
public:
    using vcl::TComponent::TComponent;
    std::int32_t Count = 0;
    double Ratio = 0;
    std::string Caption;
    bool Enabled = false;
    vcl::TSet<vcl::TComponentStateFlag> Style;
    vcl::TNotifyEvent OnClick;
};

/// The wrapped subclass of TThing: association field, published `__assoc__`.
class TPyThing : public TThing, public pyhost::TWrappedSubclass {
    VCL_DECLARE_CLASS(TPyThing)
public:
    using TThing::TThing;
    ~TPyThing() override { CutLink(); }
};

/// A component of a unit for which no script-side module exists.
class TLonely : public vcl::TComponent, public TCounted {
    VCL_DECLARE_CLASS(TLonely)
public:
    using vcl::TComponent::TComponent;
};

/// An object without published-property information.
class TPlain : public vcl::TObject, public TCounted {
    VCL_DECLARE_CLASS(TPlain)
public:
    TPlain() = default;
};

/// The wrapped subclass of TPlain: a field the property system cannot reach.
class TPyPlain : public TPlain, public pyhost::TWrappedSubclass {
    VCL_DECLARE_CLASS(TPyPlain)
public:
    ~TPyPlain() override { CutLink(); }
};

/// The test fixture: engine, types, module, fixture modules.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    pyhost::TPythonEngine& E() { return *engine; }
    /// Runs statements in __main__; fails the test (printing the traceback) on error.
    void Exec(const std::string& code);
    /// Evaluates an expression in __main__; a new reference (null on error, printed).
    PPyObject Eval(const std::string& expr);
    /// Evaluates to a Python bool/int and returns it as long long.
    long long EvalInt(const std::string& expr);
    /// The str() of an expression's value.
    std::string EvalStr(const std::string& expr);
    /// The wrapped host object of the script's instance named `expr`.
    TPyThing* WrappedHost(const std::string& expr);
    /// Makes `b`, an instance of a script subclass of Classes.TThing with the
    /// method `click` (its source, `def` line included) as OnClick handler,
    /// and returns b's host object.
    TPyThing* MakeButton(const std::string& click);
    /// Stores a borrowed object in __main__ under `name`.
    void SetMain(const std::string& name, PPyObject obj);
    /// The text of the pending error ("Type: message"), clearing it; "" when none.
    std::string TakeError();
    /// Live host test objects beyond those of the fixture itself.
    int Live() const { return TCounted::Live - baseLive; }
    /// The reference count of an object.
    static long long Refs(PPyObject obj) { return static_cast<long long>(obj->ob_refcnt); }

    vcl::TComponent* owner = nullptr;
    pyhost::TPythonEngine* engine = nullptr;
    pyhost::TPythonModule* module = nullptr;
    /// The owner of the components `bridgetest.CreateOwnedThing` makes.
    vcl::TComponent* hostOwner = nullptr;
    std::filesystem::path dir;
    int baseLive = 0;
    /// What was alive before the fixture made anything, and once it had
    /// started the interpreter: the test must leave no more behind.
    pyhost::testing::TLiveCounts atStart, pyAtStart;
};

} // namespace bridgetest
