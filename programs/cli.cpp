/*
 * Turns a Program table into a parser, a help text and a handler for uncaught exceptions.
 * AllOptions adds --help and --version to the program's own rows, and both Usage and Parse read
 * that longer list, so the help text and the accepted options come from the same rows. Parse reads
 * argv once into Arguments and acts on --help, then --version, only after the loop. Fail prints a
 * message and the usage to stderr and returns 2. EndCleanlyOnUncaught copies the name into a fixed
 * buffer and installs OnUncaught; until it is called, the handler prints the default name.
 */
#include "programs/cli.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace orbiline::cli {

namespace {

// The built-in options go last, so they are listed after the program's rows; if a program row had
// the same name, Find would return that row first.
std::vector<Option> AllOptions(const Program& program) {
    std::vector<Option> all = program.options;
    all.push_back({"--help", "", "show this help and exit"});
    all.push_back({"--version", "", "show the version and exit"});
    return all;
}

// Linear search that returns the first match, or nullptr. The pointer points into `options` and is
// valid only while that vector lives.
const Option* Find(const std::vector<Option>& options, const std::string& name) {
    auto it = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
    return it == options.end() ? nullptr : &*it;
}

}  // namespace

std::string Usage(const Program& program) {
    std::string text = "usage: " + program.name + " [OPTION]...";
    if (!program.operands.empty()) text += " " + program.operands;
    text += "\n" + program.summary + "\n\nOptions:\n";
    const std::vector<Option> all = AllOptions(program);
    // The width of the widest left column, "name VALUE"; for example, "--save-dir DIR" gives 14.
    size_t width = 0;
    for (const Option& o : all)
        width = std::max(width, o.name.size() + (o.valueName.empty() ? 0 : 1 + o.valueName.size()));
    for (const Option& o : all) {
        std::string left = o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        // The padding is width minus this column plus 2, so every help text starts two spaces
        // after the widest column; with width 14, "--mute" (6) gets 10 spaces.
        text += "  " + left + std::string(width - left.size() + 2, ' ') + o.help + "\n";
    }
    if (!program.epilogue.empty()) text += "\n" + program.epilogue;
    return text;
}

int Fail(const Program& program, const std::string& message) {
    // The usage already ends with a newline, so the format adds none after it.
    std::fprintf(stderr, "%s: %s\n%s", program.name.c_str(), message.c_str(), Usage(program).c_str());
    return 2;
}

ParseResult Parse(const Program& program, const std::string& version, int argc, const char* const* argv) {
    const std::vector<Option> all = AllOptions(program);
    Arguments args;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // After "--", a lone "-", an empty word or any word not starting with '-' is an operand. A
        // program with no operands text takes none, so the first such word fails.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (program.operands.empty())
                return {std::nullopt, Fail(program, "unexpected argument \"" + arg + "\"")};
            args.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only long options are split at '=', so "-x=1" is looked up whole; the name keeps the
        // text before '='.
        if (size_t eq = arg.find('='); eq != std::string::npos && arg.compare(0, 2, "--") == 0) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // "-h" is the only short spelling.
        const Option* option = Find(all, arg == "-h" ? "--help" : arg);
        if (!option) return {std::nullopt, Fail(program, "unknown option \"" + arg + "\"")};
        if (option->valueName.empty()) {
            if (inlineValue) return {std::nullopt, Fail(program, option->name + " takes no value")};
            // A flag given again just sets the same key again.
            args.values[option->name] = "";
        } else {
            std::string value;
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < argc) {
                value = argv[++i];
            }
            if (value.empty())
                return {std::nullopt,
                        Fail(program, option->name + " needs a value (" + option->valueName + ")")};
            args.values[option->name] = value;
        }
    }
    // Handled after the loop, so a bad later argument still fails with 2. --help wins over
    // --version.
    if (args.Has("--help")) {
        std::fputs(Usage(program).c_str(), stdout);
        return {std::nullopt, 0};
    }
    if (args.Has("--version")) {
        std::printf("%s %s\n", program.name.c_str(), version.c_str());
        return {std::nullopt, 0};
    }
    return {std::move(args), 0};
}

namespace {
// A fixed buffer, so the handler can read the name without allocating.
char g_programName[64] = "orbiline";
}  // namespace

void OnUncaught() {
    // No allocation here: memory may be what ran out.
    const char* what = "an unexpected failure";
    const char* detail = "";
    // Rethrowing is the only way to learn the exception's type. bad_alloc is caught before
    // std::exception because it derives from it.
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            what = "out of memory";
        } catch (const std::exception& x) {
            detail = x.what();
        } catch (...) {
        }
    }
    // With no detail, neither the colon nor the detail is printed.
    std::fprintf(stderr, "%s: %s%s%s\n", g_programName, what, detail[0] ? ": " : "", detail);
    std::fflush(stderr);
    // _Exit runs no atexit handlers or static destructors, so stderr is flushed by hand first.
    std::_Exit(1);
}

void EndCleanlyOnUncaught(const Program& program) {
    // snprintf cuts names longer than 63 bytes to fit the buffer.
    std::snprintf(g_programName, sizeof g_programName, "%s", program.name.c_str());
    std::set_terminate(OnUncaught);
}

}  // namespace orbiline::cli
