#pragma once
// The object bridge's set-up: the one call a host makes before `LoadDll`.

namespace vcl {
class TComponent;
}

namespace pyhost {

class TPythonEngine;

/// Creates the bridge's Python types on `engine`: the association that links
/// a script's instance to a host object ("HostAssoc"), the point and
/// rectangle records ("TPoint", "TRect") and the by-reference box
/// ("VarArg"). Call it once, before `engine->LoadDll()`: the types are
/// built when the interpreter starts. The type components are owned by
/// `owner` (so they go with it, before or with the engine); a type that
/// already exists is left as it is, so calling it again changes nothing.
void InitBridge(vcl::TComponent* owner, TPythonEngine* engine);

} // namespace pyhost
