/*
 * Copies script text without its CRs, then closes the last line.
 */
#include "engine/PythonText.h"

#include <algorithm>

namespace pyhost {

std::string CleanString(const std::string& s) {
    std::string result;
    result.reserve(s.size() + 1);
    std::copy_if(s.begin(), s.end(), std::back_inserter(result), [](char c) { return c != '\r'; });
    // back() needs a non-empty string; "\r" alone arrives here empty.
    if (!result.empty() && result.back() != '\n') result.push_back('\n');
    return result;
}

} // namespace pyhost
