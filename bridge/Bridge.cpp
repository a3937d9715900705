/*
 * Passes one owner and engine to three type set-ups in turn, keeping no state itself.
 */
#include "bridge/Bridge.h"

#include "bridge/PyHostAssoc.h"
#include "bridge/PyRecords.h"
#include "bridge/PyVarArg.h"

namespace pyhost {

void InitBridge(vcl::TComponent* owner, TPythonEngine* engine) {
    PyHostAssoc::Init(owner, engine);
    PyRecords::Init(owner, engine);
    PyVarArg::Init(owner, engine);
}

} // namespace pyhost
