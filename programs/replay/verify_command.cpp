/*
 * Runs the --verify command: it checks the options, reads the recording into memory, judges it
 * against the ticket's seed and mode while the game saves its high scores to a scratch folder made
 * under the temporary folder, and prints the verdict as one JSON line on stdout. Argument errors
 * return through cli::Fail. Failing to open the file, make the folder, replay or write the verdict
 * ends with 1, and the scratch folder is removed whether or not judging threw.
 */
#include "programs/replay/verify_command.hpp"

#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "app/replay/demo.hpp"
#include "app/replay/replay.hpp"
#include "app/verify/verify.hpp"
#include "game/fileio/paths.hpp"
#include "game/fileio/small_file.hpp"

namespace orbiline::verify {

namespace {

// The options of a replay that --verify has no use for.
const char* const kNotWithVerify[] = {"--check", "--folder", "--png", "--png-every",
                                      "--wav",   "--submit", "--name"};

}  // namespace

int VerifyCommand(const cli::Program& program, const cli::Arguments& args, const std::string& pictures) {
    // Each listed option is refused before any other is read, so a command line meant for an
    // ordinary replay never yields a verdict.
    for (const char* option : kNotWithVerify)
        if (args.Has(option)) return cli::Fail(program, std::string("--verify takes no ") + option);
    Request request;
    request.pictures = pictures;
    if (!args.Has("--seed") || !replay::ParseSeedHex(args.Value("--seed"), &request.seed))
        return cli::Fail(program,
                         "--verify needs --seed SEED, the ticket's seed as 16 lowercase hexadecimal digits");
    if (!args.Has("--mode") || !replay::ParseMode(args.Value("--mode"), &request.endless))
        return cli::Fail(program, "--verify needs --mode normal or --mode endless");
    if (args.Has("--max-frames")) {
        const std::string text = args.Value("--max-frames");
        int64_t n = -1;
        // The whole text must be consumed and the value non-negative: "12x" stops early and "-3"
        // parses but is negative, so both are refused, and "+5" does not parse at all.
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || p != text.data() + text.size() || n < 0)
            return cli::Fail(program, "--max-frames takes a whole number, not \"" + text + "\"");
        request.maxFrames = n;
    }
    if (args.operands.size() != 1) return cli::Fail(program, "--verify judges one recording file");
    const std::string& path = args.operands[0];

    // What cannot be opened is the caller's mistake, not the player's: no verdict.
    std::string bytes;
    const fileio::ReadResult read = fileio::ReadFile(path, {replay::kMaxDemoBytes, true, true}, &bytes);
    // A file that opens but that ReadFile still rejects is not the caller's error: it falls
    // through to the bad_recording verdict below.
    if (read.openErrno != 0) {
        std::fprintf(stderr, "%s: cannot open \"%s\": %s\n", program.name.c_str(), path.c_str(),
                     read.error.c_str());
        return 1;
    }
    // The high scores the game saves go to a scratch folder of its own, in $TMPDIR.
    std::string scratch = fileio::TempFolder() + "/orbiline-verify-XXXXXX";
    // mkdtemp rewrites the six X characters in place, which is why it is given the string's own
    // writable buffer.
    if (!mkdtemp(scratch.data())) {
        std::fprintf(stderr, "%s: cannot make a scratch folder in %s: %s\n", program.name.c_str(),
                     fileio::TempFolder().c_str(), std::strerror(errno));
        return 1;
    }
    request.saveFolder = scratch;
    Verdict verdict;
    int status = 0;
    try {
        if (read.ok) {
            verdict = Judge(bytes, request);
        } else {
            verdict.reason = "bad_recording";
            verdict.detail = path + ": " + read.error;
        }
    } catch (const replay::ReplayFailure& e) {
        std::fprintf(stderr, "%s: %s: %s\n", program.name.c_str(), path.c_str(), e.what());
        status = 1;
    }
    // Removed before any return, including the one after a ReplayFailure, so no scratch folder
    // outlives the run.
    fileio::RemoveTree(scratch);
    if (status != 0) return status;
    if (!verdict.detail.empty())
        std::fprintf(stderr, "%s: %s\n", program.name.c_str(), verdict.detail.c_str());
    const std::string line = VerdictJson(verdict, BuildId()) + "\n";
    // A short write or a failed flush means the caller has no whole verdict line, so the status is
    // 1 rather than 0.
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the verdict: %s\n", program.name.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace orbiline::verify
