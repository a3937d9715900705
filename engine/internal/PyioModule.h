#pragma once
// The `pyio` module behind stream redirection, as the engine's start-up uses
// it. Not part of the public interface.

#include "vcl/Component.h"

namespace pyhost {

class TPythonEngine;

/// Makes the `pyio` module client of engine, owned by owner, and makes the
/// module in the interpreter at once; raises when the module cannot be made.
vcl::TComponent* CreatePyioModule(vcl::TComponent* owner, TPythonEngine& engine);

/// The script that puts one object forwarding to `pyio` in place of
/// sys.stdout, sys.stderr and sys.stdin. It runs in a namespace of its own;
/// the object it installs is left in that namespace's `out`.
extern const char* const kRedirectScript;

} // namespace pyhost
