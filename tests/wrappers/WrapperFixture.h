#pragma once
// A running engine with a TPythonVclStd beside it (the wrapper modules, the
// bridge types, "_pyhost" and the script-side modules on sys.path), plus a
// small test unit "Gadgets" served by the same core: a component whose
// table has a row of every conversion, its wrapper module "_Gadgets" and
// its script-side module, written to a temporary folder.

#include "../extension/ScriptHelpers.h"
#include "engine/PythonEngine.h"
#include "wrappers/PythonVclStd.h"
#include "wrappers/Python_Classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace wrapperstest {

/// Counts live gadgets.
struct TLiveCount {
    static inline int Value = 0;
    TLiveCount() { ++Value; }
    ~TLiveCount() { --Value; }
};

enum class TGadgetPart { gpKnob, gpDial, gpLamp };

/// An event of a kind the core does not forward by itself.
using TGadgetValueEvent = vcl::TEvent<void(vcl::TObject* Sender, int Value)>;

/// A component with a row of each conversion the core knows.
class TGadget : public vcl::TComponent, public TLiveCount {
    VCL_DECLARE_CLASS(TGadget)
public:
    using vcl::TComponent::TComponent;
    vcl::TPoint Origin{1, 2};
    vcl::TRect Bounds{0, 0, 10, 20};
    vcl::TSet<TGadgetPart> Parts;
    int Mode = 0; // an enumeration of three values
    double Ratio = 0.5;
    vcl::Variant Value;
    vcl::TComponent* Buddy = nullptr;
    vcl::TNotifyEvent OnPing;
    TGadgetValueEvent OnValue;
    void* Cookie = nullptr;
    void Ping() { OnPing(this); }
};

/// Its wrapped subclass.
PYHOST_WRAPPED_SUBCLASS(TPyGadget, TGadget)

/// The script-visible test fixture.
class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Called in SetUp once the components exist, before the interpreter
    /// starts (a test that needs an input/output component attaches it here).
    virtual void BeforeLoad() {}

    pyhost::TPythonEngine& E() { return *engine; }
    /// Runs statements in __main__ (the helpers `fails` and `error_of` are there).
    void Exec(const std::string& code) { pyhost::testing::Exec(code); }
    /// The str() of an expression.
    std::string Eval(const std::string& expr) { return pyhost::testing::Eval(expr); }
    /// The object's text in the wrappers' error reports ("<TStringList instance at …>").
    std::string ReprOf(const std::string& expr);
    /// The host object of the instance an expression names.
    vcl::TObject* HostOf(const std::string& expr);

    vcl::TComponent* owner = nullptr;
    pyhost::TPythonEngine* engine = nullptr;
    std::filesystem::path dir;
};

} // namespace wrapperstest
