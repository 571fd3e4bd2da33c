// The command line of both programs: a table of options, one row each, from which the
// parser, the --help text and the checks against the man pages all follow.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orbiline::cli {

struct Option {
    std::string name;       // "--save-dir"
    std::string valueName;  // "DIR"; empty for a flag
    std::string help;       // one line
};

struct Program {
    std::string name;             // "orbiline"
    std::string operands;         // "DEMO", or empty
    std::string summary;          // what the program does, one line
    std::vector<Option> options;  // --help and --version are added by the parser
    std::string epilogue{};       // after the options (keys, settings); may be empty
};

struct Arguments {
    std::map<std::string, std::string> values;  // option name -> value ("" for a flag)
    std::vector<std::string> operands;
    bool Has(const std::string& option) const { return values.count(option) != 0; }
    std::string Value(const std::string& option) const {
        auto it = values.find(option);
        return it == values.end() ? std::string() : it->second;
    }
};

// "usage: NAME [OPTION]... OPERANDS", the summary and one line per option.
std::string Usage(const Program& program);

// Parses argv. Returns the arguments, or an exit status after the program's answer is
// written: --help (usage on stdout) and --version give 0; an unknown option, a missing
// or empty value, or an operand the program does not take give 2 (one line and the
// usage on stderr). `--` ends the options; "--name=value" and "--name value" both work;
// an option given twice keeps its last value.
struct ParseResult {
    std::optional<Arguments> arguments;
    int exitStatus = 0;
};
ParseResult Parse(const Program& program, const std::string& version, int argc, const char* const* argv);

// From now on an exception nobody catches (running out of memory, above all) ends the
// program with one line "NAME: out of memory" on stderr and status 1, never an abort.
void EndCleanlyOnUncaught(const Program& program);
// The handler that does it (named "orbiline" until EndCleanlyOnUncaught names the program).
[[noreturn]] void OnUncaught();

// For the program's own checks of a value: the message and the usage on stderr; returns 2.
int Fail(const Program& program, const std::string& message);

}  // namespace orbiline::cli
