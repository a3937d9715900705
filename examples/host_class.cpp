// A host class published to scripts: a component with published properties
// and an event, handed to a script that reads and writes its properties by
// name and handles its event, while host code also listens through a lambda.
//
// Run: build/default/examples/example_host_class

#include "bridge/Bridge.h"
#include "bridge/EventCall.h"
#include "bridge/InstanceLink.h"
#include "bridge/PyProps.h"
#include "engine/Boundary.h"
#include "engine/PyRef.h"
#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"
#include "extension/PythonModule.h"

#include <cstdio>
#include <string>

using namespace pyhost;

namespace {

/// The host class: a thermostat whose target temperature announces changes.
class TThermostat : public vcl::TComponent {
    VCL_DECLARE_CLASS(TThermostat)
public:
    using vcl::TComponent::TComponent;

    /// The target temperature; setting a new one fires OnChange.
    double Target() const { return target_; }
    void SetTarget(double value) {
        if (value == target_) return;
        target_ = value;
        if (OnChange) OnChange(this);
    }
    std::string Room;           ///< a plain published field
    vcl::TNotifyEvent OnChange; ///< fired after Target changed

private:
    double target_ = 20;
};

// The published properties: one row each, read and written through the
// accessors (or the field) named in the row.
constexpr vcl::TPropInfo kThermostatProps[] = {
    vcl::Prop<&TThermostat::Target, &TThermostat::SetTarget>("Target", vcl::tkFloat, "Double"),
    vcl::Prop<&TThermostat::Room, &TThermostat::Room>("Room", vcl::tkLString, "String"),
    vcl::Prop<&TThermostat::OnChange, &TThermostat::OnChange>("OnChange", vcl::tkMethod,
                                                              "TNotifyEvent"),
};
// Class "TThermostat" of unit "Home": scripts see it as Home.TThermostat.
VCL_DEFINE_CLASS(TThermostat, vcl::TComponent, "Home", kThermostatProps, true, nullptr)

// home.getprop(obj, name): a published property of obj's host object. Every
// function a script calls is noexcept and runs its body at the boundary,
// which turns a C++ exception into the script's Python exception.
py::PPyObject GetProp(py::PPyObject, py::PPyObject args) noexcept {
    return RunAtBoundary([&]() -> py::PPyObject {
        TPythonEngine& py = GetPythonEngine();
        py::PPyObject inst = nullptr;
        const char* name = nullptr;
        if (!py.PyArg_ParseTuple(args, "Os:getprop", {&inst, &name})) return nullptr;
        vcl::TObject* host = GetObjectOf(inst);
        if (!host) return nullptr;                               // GetObjectOf set the error
        py::PPyObject value = GetPropertyAsPyObject(host, name); // a new reference
        if (!value && !py.PyErr_Occurred())
            py.PyErr_SetString(*py.PyExc_AttributeError,
                               ("no property " + std::string(name)).c_str());
        return value;
    });
}

// home.setprop(obj, name, value): True when obj's host object has a
// published property `name` that took the value, False when it has none.
py::PPyObject SetProp(py::PPyObject, py::PPyObject args) noexcept {
    return RunAtBoundary([&]() -> py::PPyObject {
        TPythonEngine& py = GetPythonEngine();
        py::PPyObject inst = nullptr;
        py::PPyObject value = nullptr;
        const char* name = nullptr;
        if (!py.PyArg_ParseTuple(args, "OsO:setprop", {&inst, &name, &value})) return nullptr;
        vcl::TObject* host = GetObjectOf(inst);
        if (!host) return nullptr;
        const bool set = SetPropertyFromPyObject(host, name, value);
        if (!set && py.PyErr_Occurred()) return nullptr; // the value was refused
        return py.PyBool_FromLong(set);
    });
}

// The script-side class of unit "Home": attribute access goes to the host's
// published properties; names the host does not publish (the handler the
// script sets) stay in the instance.
const char* const kHomeUnit = R"(
import sys, types
unit = types.ModuleType('Home')
exec('''
import home

class TThermostat:
    def __getattr__(self, name):
        return home.getprop(self, name)
    def __setattr__(self, name, value):
        if not home.setprop(self, name, value):
            object.__setattr__(self, name, value)
''', unit.__dict__)
sys.modules['Home'] = unit
)";

const char* const kScript = R"(
t.Room = 'kitchen'
def changed():
    print(f'script: {t.Room} now at {t.Target}')
t.OnChange = changed
t.Target = 21.5
t.Target = t.Target + 1
)";

} // namespace

int main() {
    vcl::TComponent form(nullptr);
    auto* engine = new TPythonEngine(&form);
    // Python's output arrives here line by line, in step with the host's own.
    auto* io = new TPythonInputOutput(&form);
    io->SetOnSendData(
        [](vcl::TObject*, const std::string& line) { std::printf("%s\n", line.c_str()); });
    engine->SetIO(io);
    InitBridge(&form, engine); // the bridge's types, before the interpreter starts
    auto* module = new TPythonModule(&form);
    module->SetModuleName("home");
    module->AddMethod("getprop", &GetProp, "getprop(obj, name): a published property");
    module->AddMethod("setprop", &SetProp, "setprop(obj, name, value): sets one; False when none");
    module->SetEngine(engine);
    engine->LoadDll();
    engine->ExecString(kHomeUnit);

    auto* thermostat = new TThermostat(&form);
    // The host listens through a lambda, and passes the change on to the
    // handler the script set on the instance linked to the thermostat.
    thermostat->OnChange = [](vcl::TObject* sender) {
        auto* t = static_cast<TThermostat*>(sender);
        std::printf("host: target %g\n", t->Target());
        CallEvent("OnChange", GetBackLink(t), {});
    };

    // The script's instance for the thermostat (a new reference); the host
    // keeps owning the thermostat.
    TPyRef inst(GetPythonObject(thermostat, "Home", "TThermostat"));
    py::PPyObject main =
        engine->PyModule_GetDict(engine->PyImport_AddModule("__main__")); // borrowed
    engine->PyDict_SetItemString(main, "t", inst.get());
    engine->ExecString(kScript);
    std::printf("host: %s is at %g\n", thermostat->Room.c_str(), thermostat->Target());
    return thermostat->Target() == 22.5 && thermostat->Room == "kitchen" ? 0 : 1;
}
