#pragma once
// Calling a script's event handler from host code with owned references
// only: no list of raw references, no split of who releases what.

#include "engine/PyRef.h"

#include <span>
#include <string>

namespace pyhost {

class THostAssoc;

/// Calls the handler a script stored under `name` (exact letter case) in the
/// instance that `assoc` links, with `args` as its arguments (an empty holder
/// stands for None). The arguments stay the caller's: they are still alive
/// afterwards, so values the handler stored in by-reference boxes can be read
/// back. Returns the handler's result, or an empty holder when there is no
/// live association, instance or handler (then nothing was called). When
/// the handler raises, the `EPythonError` family exception propagates (the
/// traceback printed when the error ends in the host) and nothing leaks.
TPyRef CallEvent(const std::string& name, THostAssoc* assoc, std::span<const TPyRef> args);

} // namespace pyhost
