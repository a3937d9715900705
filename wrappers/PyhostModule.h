#pragma once
// The host module "_pyhost" that the script-side class modules are built
// on: the C base type `Wrapper` and the method descriptors of host methods.
//
// A script-side class (`Classes.TStringList`) derives from `Wrapper`. When
// the class is created, `__init_subclass__` finds the wrapper class record
// of the framework class of the same name and puts its methods on the
// class. Attribute reads on an instance look in the instance's dictionary,
// then — for a name of the class's attribute chain — read the host
// property at once; other names go to the class and, when it has nothing,
// end in the unknown-attribute error. No Python frame, no bound wrapper
// function and no AttributeError raised and caught lies on the way of a
// property. Writes of a property name go to the property; other names are
// stored in the instance's dictionary.

#include "extension/PythonModule.h"
#include "wrappers/WrapperCore.h"

#include <string>
#include <vector>

namespace pyhost {

/// The "_pyhost" module component: makes the module and its types, and
/// puts the script-side modules' folders on `sys.path`.
class TModule_pyhost : public TPythonModule {
    VCL_DECLARE_CLASS(TModule_pyhost)
public:
    using TPythonModule::TPythonModule;
    /// Makes the module, `Wrapper` and `HostMethod`, then extends `sys.path`.
    void Initialize() override;
};

/// The folders holding the script-side modules (System.py, Classes.py …)
/// that exist: the source tree's `python/` and the installed folder.
std::vector<std::string> ScriptModuleFolders();

namespace PyHostModule {
/// Once per process: creates the "_pyhost" module component owned by
/// `owner` and attached to `engine`; later calls change nothing.
void Init(vcl::TComponent* owner, TPythonEngine* engine);
} // namespace PyHostModule

} // namespace pyhost
