#pragma once
// Text helpers of the engine that need no interpreter.

#include <string>

namespace pyhost {

/// Source text as the interpreter's parser wants it: every CR removed (a lone
/// CR does not become a line end), and a final LF ensured when any text is
/// left. "a\r\nb" becomes "a\nb\n"; "" stays "".
std::string CleanString(const std::string& s);

} // namespace pyhost
