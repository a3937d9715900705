#pragma once
// Running the pyhost program's Python work inside the engine.

#include "apps/pyhost/Options.h"

#include <string>

namespace pyhost::app {

/// Starts the engine and does what the options ask (run a script, a command
/// string or standard input, open the prompt, print the versions); returns
/// the program's exit status. `source` is the program text for the modes
/// that run one.
int Run(const TOptions& options, const std::string& source);

} // namespace pyhost::app
