#pragma once
// Build-time facts about pyhost itself.

namespace pyhost {

/// pyhost's own version, "major.minor.patch".
const char* Version() noexcept;

/// File name of the Python 3 library found when pyhost was configured; the
/// default `DllName` of the engine.
const char* DefaultPythonDll() noexcept;

} // namespace pyhost
