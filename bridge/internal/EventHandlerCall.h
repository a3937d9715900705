#pragma once
// The event call of the bridge for event code that has already checked the
// interpreter and the error indicator. Not part of the public interface.

#include "engine/PythonTypes.h"

#include <span>

namespace pyhost {
class TEventName;
class THostAssoc;
class TPythonEngine;
} // namespace pyhost

namespace pyhost::bridge_detail {

/// `ExecuteEvent` with the arguments in place, on the running engine `e`.
/// With `noErrorPending` the caller promises that no Python error is
/// pending, which lets the handler be looked up without saving and asking
/// for one first. A non-null `linkedInst` is the caller's promise that
/// `assoc` is live and links that instance, checked with no Python code run
/// since (then neither is asked again). Results, errors and references as
/// `ExecuteEvent`.
py::PPyObject CallEventHandler(TPythonEngine& e, const TEventName& name, THostAssoc* assoc,
                               py::PPyObject linkedInst, std::span<const py::PPyObject> args,
                               bool noErrorPending);

} // namespace pyhost::bridge_detail
