/*
 * Turns the command line into a TOptions in one left-to-right pass. Options fill in fields until
 * an argument names the program; StartProgram then records the mode, the target and the rest of
 * the line as the script's own arguments, and parsing stops. A bad option leaves at once through
 * Fail, so the caller must test Ok before using the options. The usage and help texts are built
 * here too.
 */
#include "apps/pyhost/Options.h"

namespace pyhost::app {

std::string UsageLine() {
    return "usage: pyhost [--python LIB] [--console] [--widgetset none|fltk] [-c CODE | SCRIPT | "
           "-] "
           "[ARGS...]";
}

std::string HelpText() {
    return UsageLine() + "\n"
                         "Runs a Python script inside the pyhost engine.\n"
                         "  SCRIPT         run the script file (sys.argv[0] is its path)\n"
                         "  -c CODE        run CODE (sys.argv[0] is '-c')\n"
                         "  -              run the program read from standard input\n"
                         "  (nothing)      interactive prompt\n"
                         "  --python LIB   load the interpreter library LIB (file name or path)\n"
                         "  --console      script output and input go line by line through\n"
                         "                 an input/output component (output to stdout)\n"
                         "  --widgetset WS forms show as windows (fltk) or stay in memory\n"
                         "                 (none); default: fltk when a display is there\n"
                         "  --version      print pyhost's and the interpreter's version\n"
                         "  -h, --help     print this text\n";
}

namespace {

TParseResult Fail(std::string error) {
    TParseResult r;
    r.Ok = false;
    r.Error = std::move(error);
    return r;
}

// The program the options end with: what to run, sys.argv[0], and the rest
// of the command line from `from` on as sys.argv[1:].
void StartProgram(TOptions& o, TRunMode mode, std::string_view target, std::string_view argv0,
                  const std::vector<std::string_view>& args, std::size_t from) {
    // Assigning Argv replaces its default single empty string, so argv0 really is element 0.
    // `from` may equal args.size(), which leaves argv0 alone.
    o.Mode = mode;
    o.Target = target;
    o.Argv = {std::string(argv0)};
    for (std::size_t i = from; i < args.size(); ++i)
        o.Argv.emplace_back(args[i]);
}

} // namespace

TParseResult ParseArguments(const std::vector<std::string_view>& args) {
    TParseResult r;
    TOptions& o = r.Options;
    bool version = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // An option's value, either the next argument or after '=' in the same one.
        auto value = [&](std::string_view name, std::string& out) -> bool {
            // The size test comes first so that indexing at name.size() stays inside the view.
            if (a.size() > name.size() && a[name.size()] == '=') {
                out = a.substr(name.size() + 1);
                return true;
            }
            if (i + 1 >= args.size()) return false;
            // Advancing the loop's own index keeps the value from being parsed again. It is taken
            // whatever it looks like: `--python --console` makes "--console" the library name.
            out = args[++i];
            return true;
        };
        if (a == "-c") {
            if (i + 1 >= args.size()) return Fail("option -c needs an argument");
            StartProgram(o, TRunMode::Command, args[i + 1], "-c", args, i + 2);
            break;
        }
        // Anything longer that begins with -c lands here, so `-console` runs the code "onsole".
        if (a.starts_with("-c") && a.size() > 2) { // -cCODE, as Python accepts it
            StartProgram(o, TRunMode::Command, a.substr(2), "-c", args, i + 1);
            break;
        }
        if (a == "--python" || a.starts_with("--python=")) {
            // `--python=` is refused because an empty PythonLib already means the default library.
            if (!value("--python", o.PythonLib) || o.PythonLib.empty())
                return Fail("option --python needs a library name");
            continue;
        }
        if (a == "--widgetset" || a.starts_with("--widgetset=")) {
            if (!value("--widgetset", o.Widgetset) ||
                (o.Widgetset != "none" && o.Widgetset != "fltk"))
                return Fail("option --widgetset needs 'none' or 'fltk'");
            continue;
        }
        if (a == "--console") {
            o.Console = true;
            continue;
        }
        if (a == "--version" || a == "-V") {
            version = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            // Returns at once, so later arguments go unchecked, while an error in an earlier one
            // has already won.
            o.Mode = TRunMode::Help;
            return r;
        }
        if (a == "--") { // ends the options; the next argument is the script
            // The script's name may start with '-' here. With nothing after `--` the mode stays
            // Interactive.
            if (i + 1 < args.size())
                StartProgram(o, TRunMode::Script, args[i + 1], args[i + 1], args, i + 2);
            break;
        }
        if (a == "-") {
            StartProgram(o, TRunMode::Stdin, "", "-", args, i + 1);
            break;
        }
        // An empty argument passes this test and becomes a script with an empty path.
        if (a.size() > 1 && a[0] == '-') return Fail("unknown option '" + std::string(a) + "'");
        StartProgram(o, TRunMode::Script, a, a, args, i + 1);
        break;
    }
    // Applied after the loop so that it overrides the mode StartProgram set: `--version a.py`
    // prints the version, but `a.py --version` hands the flag to the script.
    if (version) o.Mode = TRunMode::Version;
    return r;
}

} // namespace pyhost::app
