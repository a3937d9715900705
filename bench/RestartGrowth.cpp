// Memory growth per interpreter restart, the engine's against the bare C
// API's, on every CPython 3.8-3.13 found on this machine (the system's and
// those under ~/.pyenv). Each (version, way) runs in a child process of its
// own:
//   bare    dlopen the library once, then Py_Initialize / run / Py_Finalize
//   engine  the library held open the same way, then per cycle a new
//           TPythonEngine with its output redirected to an input/output
//           component, the same script, and the engine destroyed
// The script keeps host-side-free objects with __del__ in __main__ and
// replaces sys.stdout by an instance of a class defined there, the case that
// once kept __main__ alive past finalisation. Prints KB per cycle of each
// way and their difference (engine - bare) last.

#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"
#include "tests/support/Interpreters.h"

#include <dlfcn.h>
#include <glob.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using pyhost::testing::ResidentKB;

constexpr int kWarmUp = 5;
constexpr int kCycles = 40;

const char* const kScript = "import sys\n"
                            "class Out:\n"
                            "    def write(self, s): return len(s)\n"
                            "    def flush(self): pass\n"
                            "sys.stdout = Out()\n"
                            "class Kept:\n"
                            "    def __del__(self): pass\n"
                            "keep = [Kept() for _ in range(1000)]\n"
                            "print('some output')\n";

void BareCycle(void* lib) {
    using TVoid = void (*)();
    using TRun = int (*)(const char*);
    static auto init = reinterpret_cast<TVoid>(dlsym(lib, "Py_Initialize"));
    static auto fini = reinterpret_cast<TVoid>(dlsym(lib, "Py_Finalize"));
    static auto run = reinterpret_cast<TRun>(dlsym(lib, "PyRun_SimpleString"));
    init();
    run(kScript);
    fini();
}

void EngineCycle(const std::string& path) {
    pyhost::TPythonInputOutput io(nullptr);
    pyhost::TPythonEngine engine(nullptr);
    engine.DllName = path;
    engine.SetIO(&io);
    engine.LoadDll();
    if (!engine.Initialized()) std::_Exit(3);
    engine.ExecString(kScript);
}

// KB per cycle, measured in this (child) process.
double Measure(const std::string& path, bool bare) {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) std::_Exit(2);
    auto cycle = [&] { bare ? BareCycle(lib) : EngineCycle(path); };
    for (int i = 0; i < kWarmUp; ++i)
        cycle();
    const long start = ResidentKB();
    for (int i = 0; i < kCycles; ++i)
        cycle();
    return static_cast<double>(ResidentKB() - start) / kCycles;
}

// Runs one way in a child; NaN-free: -1e9 when the child failed.
double InChild(const std::string& path, bool bare) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return -1e9;
    std::fflush(stdout); // nothing buffered may be written twice
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        const double kb = Measure(path, bare);
        if (write(pipeFd[1], &kb, sizeof kb) != static_cast<ssize_t>(sizeof kb)) std::_Exit(4);
        std::_Exit(0);
    }
    close(pipeFd[1]);
    double kb = -1e9;
    if (read(pipeFd[0], &kb, sizeof kb) != static_cast<ssize_t>(sizeof kb)) kb = -1e9;
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return kb;
}

} // namespace

int main() {
    std::printf("KB per restart after %d warm-up cycles, over %d cycles\n", kWarmUp, kCycles);
    for (const std::string& version : pyhost::testing::kPythonVersions) {
        const std::vector<std::string> paths = pyhost::testing::PythonLibraries(version);
        if (paths.empty()) std::printf("%-5s not found\n", version.c_str());
        for (const std::string& path : paths) {
            const double bare = InChild(path, true);
            const double engine = InChild(path, false);
            std::printf("%-5s bare %7.1f KB, engine %7.1f KB, difference %7.1f KB  (%s)\n",
                        version.c_str(), bare, engine, engine - bare, path.c_str());
        }
    }
    return 0;
}
