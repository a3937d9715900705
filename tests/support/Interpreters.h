#pragma once
// What the restart tests and benchmarks share: the CPython libraries found
// on the machine, by version, and the process's resident memory.

#include <glob.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pyhost::testing {

/// The CPython versions the library supports.
inline const std::vector<std::string> kPythonVersions = {"3.8",  "3.9",  "3.10",
                                                         "3.11", "3.12", "3.13"};

/// Every library of `version` found, best first: the newest under
/// ~/.pyenv, then the system's.
inline std::vector<std::string> PythonLibraries(const std::string& version) {
    const std::string file = "libpython" + version + ".so.1.0";
    std::vector<std::string> patterns;
    if (const char* home = std::getenv("HOME"))
        patterns.push_back(std::string(home) + "/.pyenv/versions/" + version + ".*/lib/" + file);
    patterns.push_back("/usr/lib/*-linux-gnu/" + file);
    patterns.push_back("/usr/local/lib/" + file);
    std::vector<std::string> libraries;
    for (const std::string& pattern : patterns) {
        glob_t found{};
        if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
            libraries.push_back(found.gl_pathv[found.gl_pathc - 1]);
        globfree(&found);
    }
    return libraries;
}

/// The process's resident memory in KB (0 when /proc cannot tell).
inline long ResidentKB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace pyhost::testing
