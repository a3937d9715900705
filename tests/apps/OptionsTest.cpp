// The pyhost command line: which mode, what sys.argv becomes, what is refused.
#include "apps/pyhost/Options.h"

#include <gtest/gtest.h>

using pyhost::app::ParseArguments;
using pyhost::app::TRunMode;

namespace {

// Passes literal argument lists to ParseArguments and compares the parsed options, or the error
// text, with what is expected. The lists leave out the program's own name, so their first element
// is already an option or the script. Mode, target, argv and library are checked together per row,
// because one misread word shifts all that follow. Every list is built inside its test, so the
// tests can run in any order.
struct Case {
    std::vector<std::string_view> args;
    TRunMode mode;
    std::string target;
    std::vector<std::string> argv;
    std::string lib;
};

} // namespace

TEST(PyhostOptions, ModesTargetsAndArgv) {
    const Case cases[] = {
        {{}, TRunMode::Interactive, "", {""}, ""},
        {{"s.py"}, TRunMode::Script, "s.py", {"s.py"}, ""},
        // Everything after the script belongs to it, options included.
        {{"s.py", "-c", "--python", "x"},
         TRunMode::Script,
         "s.py",
         {"s.py", "-c", "--python", "x"},
         ""},
        {{"-c", "print(1)", "a", "-b"}, TRunMode::Command, "print(1)", {"-c", "a", "-b"}, ""},
        {{"-cprint(1)"}, TRunMode::Command, "print(1)", {"-c"}, ""},
        {{"-", "a"}, TRunMode::Stdin, "", {"-", "a"}, ""},
        {{"--", "-odd.py", "x"}, TRunMode::Script, "-odd.py", {"-odd.py", "x"}, ""},
        {{"--python", "libpython3.12.so", "s.py"},
         TRunMode::Script,
         "s.py",
         {"s.py"},
         "libpython3.12.so"},
        {{"--python=/opt/lib.so", "-c", "1"}, TRunMode::Command, "1", {"-c"}, "/opt/lib.so"},
        {{"--version"}, TRunMode::Version, "", {""}, ""},
        {{"-V", "s.py"}, TRunMode::Version, "s.py", {"s.py"}, ""},
        {{"-h", "s.py"}, TRunMode::Help, "", {""}, ""},
    };
    for (const Case& c : cases) {
        // The first row has no arguments, so args[0] must not be read for it.
        SCOPED_TRACE(c.args.empty() ? "(none)" : std::string(c.args[0]));
        auto r = ParseArguments(c.args);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Options.Mode, c.mode);
        EXPECT_EQ(r.Options.Target, c.target);
        // Argv begins with the script's name, or with -c or - in its place, and pyhost's own
        // options are gone: `--python libpython3.12.so s.py` leaves just s.py.
        EXPECT_EQ(r.Options.Argv, c.argv);
        EXPECT_EQ(r.Options.PythonLib, c.lib);
    }
}

TEST(PyhostOptions, RefusesUnknownOptionsAndMissingValues) {
    const std::pair<std::vector<std::string_view>, std::string> cases[] = {
        {{"-x"}, "unknown option '-x'"},
        {{"--frobnicate", "s.py"}, "unknown option '--frobnicate'"},
        {{"-c"}, "option -c needs an argument"},
        {{"--python"}, "option --python needs a library name"},
        {{"--python="}, "option --python needs a library name"},
        {{"--widgetset"}, "option --widgetset needs 'none' or 'fltk'"},
        {{"--widgetset=gtk", "s.py"}, "option --widgetset needs 'none' or 'fltk'"},
    };
    for (const auto& [args, error] : cases) {
        auto r = ParseArguments(args);
        EXPECT_FALSE(r.Ok) << args[0];
        // The whole message is compared, so a new wording in the parser has to be repeated here.
        EXPECT_EQ(r.Error, error);
    }
}

TEST(PyhostOptions, ConsoleIsAnOptionBeforeTheScriptOnly) {
    // The first --console is pyhost's and sets the flag; the second follows the script and has to
    // stay in Argv.
    auto on = ParseArguments({"--console", "s.py", "--console"});
    ASSERT_TRUE(on.Ok) << on.Error;
    EXPECT_TRUE(on.Options.Console);
    EXPECT_EQ(on.Options.Argv, (std::vector<std::string>{"s.py", "--console"}));
    auto off = ParseArguments({"s.py"});
    EXPECT_FALSE(off.Options.Console);
}

TEST(PyhostOptions, WidgetsetIsNamedOrLeftToTheProgram) {
    const std::pair<std::vector<std::string_view>, std::string> cases[] = {
        {{"s.py"}, ""},
        {{"--widgetset", "fltk", "s.py"}, "fltk"},
        {{"--widgetset=none", "s.py"}, "none"},
    };
    for (const auto& [args, widgetset] : cases) {
        auto r = ParseArguments(args);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Options.Widgetset, widgetset) << args[0];
        // Shows that the value after --widgetset was consumed: were fltk left over, it would be
        // taken for the script.
        EXPECT_EQ(r.Options.Target, "s.py");
    }
}
