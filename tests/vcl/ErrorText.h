#pragma once
// Shared by the platform-layer tests: the message an expected exception
// carries, so a test can compare the exact text in one line.

#include <string>

namespace vcl::test {

/// The `what()` of the `E` that `f` raises; "no error" when it raises none.
template <class E, class F> std::string ErrorText(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no error";
}

} // namespace vcl::test
