/*
 * Hands out values that macros fix when pyhost is compiled.
 */
#include "engine/Version.h"

namespace pyhost {

const char* Version() noexcept {
    return PYHOST_VERSION;
}
const char* DefaultPythonDll() noexcept {
    return PYHOST_DEFAULT_PYTHON_DLL;
}

} // namespace pyhost
