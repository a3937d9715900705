#pragma once
// Which widgetset the pyhost program shows forms with.

#include <string>

namespace pyhost::app {

/// Installs the widgetset `name` asks for ("fltk", "none", or empty: FLTK
/// when a display can be opened and the backend is built, headless
/// otherwise). False, with `error` set, when "fltk" cannot be had.
bool SelectWidgetset(const std::string& name, std::string& error);

} // namespace pyhost::app
