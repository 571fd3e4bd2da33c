// orbiline-replay: plays a demo file on the headless display and writes the trace of
// every frame to stdout. Exit status: 0 the run ended, 2 bad demo or arguments, 3 a state
// check of the demo failed (desync), 1 failure.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "replay/replay.hpp"
#include "programs/cli.hpp"
#include "programs/folders.hpp"

namespace {

const orbiline::cli::Program kProgram{
    "orbiline-replay",
    "DEMO",
    "Plays a demo on the headless display and writes the trace of every frame to stdout.",
    {
        {"--folder", "DIR", "the program's folder: pictures and Dat.dat (default: the pictures beside the program)"},
        {"--png", "DIR", "also write each frame's picture to DIR/NNNNNN.png"},
        {"--png-every", "K", "only every K-th frame's picture (default 1)"},
    },
};

int BadArguments(const std::string& message) { return orbiline::cli::Fail(kProgram, message); }

}  // namespace

int main(int argc, char** argv) {
    auto parsed = orbiline::cli::Parse(kProgram, ORBILINE_VERSION, argc, argv);
    if (!parsed.arguments) return parsed.exitStatus;
    const orbiline::cli::Arguments& args = *parsed.arguments;
    orbiline::replay::Options options;
    options.folder = args.Value("--folder");
    options.pngDir = args.Value("--png");
    if (args.Has("--png-every")) {
        const std::string k = args.Value("--png-every");
        auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), options.pngEvery);
        if (ec != std::errc() || p != k.data() + k.size() || options.pngEvery < 1)
            return BadArguments("--png-every takes a whole number of at least 1, not \"" + k + "\"");
    }
    if (args.operands.size() > 1)
        return BadArguments("only one demo file, please (\"" + args.operands[0] + "\" and \"" + args.operands[1] + "\")");
    const std::string demoPath = args.operands.empty() ? std::string() : args.operands[0];
    if (demoPath.empty()) return BadArguments("no demo file given");
    if (options.folder.empty())
        options.folder = orbiline::folders::Resolve(orbiline::folders::ExecutableFolder(), "", {}).data;
    while (options.folder.size() > 1 && options.folder.back() == '/') options.folder.pop_back();

    orbiline::replay::Demo demo;
    try {
        demo = orbiline::replay::LoadDemo(demoPath);
    } catch (const orbiline::replay::DemoError& e) {
        std::fprintf(stderr, "orbiline-replay: %s\n", e.what());
        return 2;
    }

    try {
        bool writeFailed = false;
        orbiline::replay::Play(demo, options, [&](std::string_view piece) {
            if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) writeFailed = true;
        });
        if (std::fflush(stdout) != 0 || writeFailed || std::ferror(stdout)) {
            std::fprintf(stderr, "orbiline-replay: cannot write the trace to the standard output: %s\n",
                         std::strerror(errno));
            return 1;
        }
    } catch (const orbiline::replay::Desync& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "orbiline-replay: %s: %s\n", demoPath.c_str(), e.what());
        return 3;
    } catch (const orbiline::replay::ReplayFailure& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "orbiline-replay: %s: %s\n", demoPath.c_str(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "orbiline-replay: %s: unexpected failure: %s\n", demoPath.c_str(), e.what());
        return 1;
    }
    return 0;
}
