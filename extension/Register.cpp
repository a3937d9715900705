#include "extension/Register.h"

#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"
#include "extension/PythonHostVar.h"
#include "extension/PythonModule.h"
#include "extension/PythonType.h"
#include "vcl/Palette.h"

namespace pyhost {

// The registration lives here, not in engine/, because it names classes of
// both layers and a layer never includes the one above it.
void Register() {
    vcl::RegisterComponents("Python",
                            {TPythonInterface::StaticClass(), TPythonEngine::StaticClass(),
                             TPythonInputOutput::StaticClass(), TPythonType::StaticClass(),
                             TPythonModule::StaticClass(), TPythonHostVar::StaticClass()});
}

} // namespace pyhost
