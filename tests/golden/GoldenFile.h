#pragma once
// Compares a dump with its checked-in file under tests/golden/; with
// PYHOST_UPDATE_GOLDEN set, rewrites the file instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace pyhost::testing {

/// Expects `actual` to equal tests/golden/`file`; `what` names the dump in
/// the failure message.
inline void ExpectGoldenFile(const std::string& file, const std::string& actual,
                             const std::string& what) {
    const char* root = std::getenv("PYHOST_SOURCE_DIR");
    const std::string path = std::string(root ? root : ".") + "/tests/golden/" + file;
    if (const char* update = std::getenv("PYHOST_UPDATE_GOLDEN"); update && *update) {
        std::ofstream(path, std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), actual)
        << what << " differ from " << path
        << ".\nIf the change is intended, regenerate the file with\n"
           "  PYHOST_UPDATE_GOLDEN=1 ctest --preset default -R Golden\n"
           "and commit it with the change.";
}

} // namespace pyhost::testing
