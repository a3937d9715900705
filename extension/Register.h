#pragma once
// Palette registration of the engine's components.

namespace pyhost {

/// Registers the engine's components on the palette page "Python", in this
/// order: `TPythonInterface`, `TPythonEngine`, `TPythonInputOutput`,
/// `TPythonType`, `TPythonModule`, `TPythonHostVar`. (The console registers
/// `TPythonGUIInputOutput` on the same page itself.)
void Register();

} // namespace pyhost
