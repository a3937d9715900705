#pragma once
// The component palette registry: which component classes a design tool
// offers on which page.

#include "vcl/System.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace vcl {

/// Adds `classes` to the palette page `page` (pages are told apart by exact
/// name); a class already on the page is not added twice. Thread-safe.
void RegisterComponents(const std::string& page, std::initializer_list<TClass> classes);
/// The classes of page `page`, in registration order; empty for an unknown page.
std::vector<TClass> GetPaletteClasses(const std::string& page);
/// The page names, in the order they were first registered.
std::vector<std::string> GetPalettePages();

} // namespace vcl
