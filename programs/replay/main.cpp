// orbiline-replay: plays a demo file on the headless display and writes the trace of
// every frame to stdout. Exit status: 0 the run ended, 2 bad demo or arguments, 1 failure.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "replay/replay.hpp"

namespace {

const char kUsage[] = "usage: orbiline-replay [--folder DIR] [--png DIR] [--png-every K] DEMO\n";

int BadArguments(const std::string& message) {
    std::fprintf(stderr, "orbiline-replay: %s\n%s", message.c_str(), kUsage);
    return 2;
}

std::string ExecutableFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    orbiline::replay::Options options;
    std::string demoPath;
    bool haveFolder = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--folder") {
            if (!value(options.folder) || options.folder.empty()) return BadArguments("--folder needs a folder");
            haveFolder = true;
        } else if (arg == "--png") {
            if (!value(options.pngDir) || options.pngDir.empty()) return BadArguments("--png needs a folder");
        } else if (arg == "--png-every") {
            std::string k;
            if (!value(k)) return BadArguments("--png-every needs a number");
            auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), options.pngEvery);
            if (ec != std::errc() || p != k.data() + k.size() || options.pngEvery < 1)
                return BadArguments("--png-every takes a whole number of at least 1, not \"" + k + "\"");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return BadArguments("unknown option \"" + arg + "\"");
        } else if (!demoPath.empty()) {
            return BadArguments("only one demo file, please (\"" + demoPath + "\" and \"" + arg + "\")");
        } else {
            demoPath = arg;
        }
    }
    if (demoPath.empty()) return BadArguments("no demo file given");
    if (!haveFolder) options.folder = ExecutableFolder();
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
        orbiline::replay::Run(demo, options, [&](std::string_view piece) {
            if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) writeFailed = true;
        });
        if (std::fflush(stdout) != 0 || writeFailed || std::ferror(stdout)) {
            std::fprintf(stderr, "orbiline-replay: cannot write the trace to the standard output: %s\n",
                         std::strerror(errno));
            return 1;
        }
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
