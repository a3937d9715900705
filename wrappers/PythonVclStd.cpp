#include "wrappers/PythonVclStd.h"

#include "bridge/PyHostAssoc.h"
#include "bridge/PyRecords.h"
#include "bridge/PyVarArg.h"
#include "vcl/Palette.h"
#include "wrappers/PyhostModule.h"
#include "wrappers/Python_Classes.h"
#include "wrappers/Python_Controls.h"
#include "wrappers/Python_ExtCtrls.h"
#include "wrappers/Python_Forms.h"
#include "wrappers/Python_Graphics.h"
#include "wrappers/Python_Menus.h"
#include "wrappers/Python_StdCtrls.h"
#include "wrappers/Python_System.h"

namespace pyhost {

VCL_DEFINE_CLASS(TPythonVclStd, TEngineClient, "PythonVclStd", {}, true,
                 vcl::ComponentCreator<TPythonVclStd>)

void TPythonVclStd::SetEngine(TPythonEngine* value) {
    TEngineClient::SetEngine(value);
    if (IsDesigning() || !value) return;
    // Without an owner the parts would outlive everything; the engine is the
    // one component they cannot do without.
    vcl::TComponent* owner = Owner() ? Owner() : value;
    // The units' order; the clients initialise in the order they register.
    Python_Classes::Init(owner, value);
    Python_Graphics::Init(owner, value);
    Python_Menus::Init(owner, value);
    Python_Controls::Init(owner, value);
    Python_Forms::Init(owner, value);
    Python_StdCtrls::Init(owner, value);
    Python_ExtCtrls::Init(owner, value);
    Python_System::Init(owner, value);
    PyHostAssoc::Init(owner, value);
    PyVarArg::Init(owner, value);
    PyRecords::Init(owner, value);
    PyHostModule::Init(owner, value);
}

void TPythonVclStd::Register() {
    vcl::RegisterComponents("Python", {TPythonVclStd::StaticClass()});
}

} // namespace pyhost
