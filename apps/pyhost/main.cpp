// pyhost: runs a Python script, a command string or an interactive prompt
// inside the pyhost engine.
//
// Exit status: 0 after success; 1 after an uncaught Python exception (its
// traceback printed) or when the interpreter cannot be started; the code of
// a SystemExit as Python gives it; 2 for a bad command line or a script file
// that cannot be read.

#include "apps/pyhost/Options.h"
#include "apps/pyhost/Runner.h"
#include "apps/pyhost/Widgetset.h"

#include "vcl/OS.h"
#include "vcl/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace pyhost::app;

// Reads a whole file; false with errno set when it cannot be read.
bool ReadFile(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    const bool ok = !std::ferror(f);
    const int err = errno;
    std::fclose(f);
    errno = err;
    return ok;
}

int Main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    TParseResult parsed = ParseArguments(args);
    if (!parsed.Ok) {
        std::fprintf(stderr, "pyhost: %s\n%s\n", parsed.Error.c_str(), UsageLine().c_str());
        return 2;
    }
    TOptions& options = parsed.Options;
    if (options.Mode == TRunMode::Help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }

    if (std::string error; !SelectWidgetset(options.Widgetset, error)) {
        std::fprintf(stderr, "pyhost: %s\n", error.c_str());
        return 1;
    }

    std::string source;
    if (options.Mode == TRunMode::Script && !ReadFile(options.Target, source)) {
        const int err = errno;
        std::fprintf(stderr, "pyhost: can't open file '%s': [Errno %d] %s\n",
                     options.Target.c_str(), err, std::strerror(err));
        return 2;
    }
    if (options.Mode == TRunMode::Stdin)
        source.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (options.Mode == TRunMode::Command) source = options.Target;

    // The engine reports a library it cannot load through the message box;
    // a command-line program says it on standard error instead, with the
    // loader's own reason (missing file, wrong architecture, missing symbol)
    // once, after the first message that follows the failure.
    vcl::SetMessageBoxHandler([](const std::string& text, const std::string&, unsigned) {
        static std::string told;
        std::string reason = vcl::GetLastErrorText();
        if (reason.empty() || reason == told || text.find(reason) != std::string::npos) {
            std::fprintf(stderr, "pyhost: %s\n", text.c_str());
        } else {
            std::fprintf(stderr, "pyhost: %s: %s\n", text.c_str(), reason.c_str());
            told = std::move(reason);
        }
        return vcl::IDOK;
    });
    return Run(options, source);
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const vcl::Exception& e) {
        std::fprintf(stderr, "pyhost: %s: %s\n", e.ClassName(), e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pyhost: %s\n", e.what());
    }
    return 1;
}
