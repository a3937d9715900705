#pragma once
// Command line of the pyhost program.

#include <string>
#include <string_view>
#include <vector>

namespace pyhost::app {

/// What the program was asked to do.
enum class TRunMode {
    Script,      ///< run a script file in __main__
    Command,     ///< run the text given with -c
    Stdin,       ///< run the program read from standard input ("-")
    Interactive, ///< interactive prompt on the terminal
    Version,     ///< print pyhost's and the interpreter's version
    Help,        ///< print the usage text
};

/// The parsed command line.
struct TOptions {
    /// What to do.
    TRunMode Mode = TRunMode::Interactive;
    /// The script's path (Script) or the program text (Command).
    std::string Target;
    /// What the script sees as `sys.argv`, its first element as Python sets it.
    std::vector<std::string> Argv{""};
    /// Interpreter library to load instead of the default (empty: the default).
    std::string PythonLib;
    /// Send the script's standard streams through an input/output component
    /// (lines to standard output) instead of Python's own.
    bool Console = false;
    /// The widgetset forms are shown with: "fltk", "none" (headless), or
    /// empty for the program's choice (FLTK when a display is there).
    std::string Widgetset;
};

/// Outcome of `ParseArguments`: the options, or the text of what is wrong.
struct TParseResult {
    /// True when the command line is valid.
    bool Ok = true;
    /// The options (meaningful when Ok).
    TOptions Options;
    /// What is wrong with the command line (when not Ok).
    std::string Error;
};

/// Parses the arguments after the program name. Options come first; the first
/// argument that is not an option (or the text after -c) ends them, and
/// everything after it belongs to the script.
TParseResult ParseArguments(const std::vector<std::string_view>& args);

/// The one-line usage summary ("usage: pyhost …").
std::string UsageLine();

/// The full help text: the usage line and one line per option.
std::string HelpText();

} // namespace pyhost::app
