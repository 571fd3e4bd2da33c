// orbiline-replay: plays a demo file on the headless display and writes the trace of
// every frame to stdout (or, with --check, one line with the outcome). Exit status: 0 the
// run ended, 2 bad demo or arguments, 3 a state check of the demo failed (desync), 1 failure.
// It writes high scores only into the folder it is given, else into a scratch folder.

#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/replay/replay.hpp"
#include "game/fileio/paths.hpp"
#include "programs/cli.hpp"
#include "programs/folders.hpp"
// A build without libsndfile writes no sound, nor does the WebAssembly one (no SDL to decode
// the clips).
#ifndef ORBILINE_NO_WAV
#include "game/core/form1.hpp"
#include "game/sound/detect.hpp"
#include "platform/decode/sound_clips.hpp"
#include "programs/replay/wav_file.hpp"
// --submit: the desktop tool's too.
#include "app/board/board_client.hpp"
#include "app/replay/demo.hpp"
#include "game/fileio/small_file.hpp"
#include "platform/settings/settings.hpp"
#endif
#ifdef ORBILINE_VERIFY
#include "programs/replay/verify_command.hpp"
#endif

namespace {

// Its non-empty operands text lets Parse accept bare words, and main then insists on exactly one.
const orbiline::cli::Program kProgram{
    "orbiline-replay",
    "DEMO",
    "Plays a demo on the headless display and writes the trace of every frame to stdout.",
    {
        {"--check", "", "replay and verify without a trace; print one line with the outcome"},
        {"--folder", "DIR",
         "keep the high scores in DIR, and take the pictures from there if it has them "
         "(default: the installed pictures and a scratch folder)"},
        {"--png", "DIR", "also write each frame's picture to DIR/NNNNNN.png"},
        {"--png-every", "K", "only every K-th frame's picture (default 1)"},
        {"--wav", "FILE",
         "also write the game's sound to FILE (WAV; the sounds are taken from beside the pictures)"},
        {"--submit", "URL",
         "send the ranked recording DEMO to the board at URL instead of replaying it, and print its verdict"},
        {"--name", "NAME", "with --submit: the name on the board (default: [board] name in settings.ini)"},
        {"--verify", "",
         "judge a ranked recording for the scoreboard: no trace, one JSON line with the verdict"},
        {"--seed", "SEED", "with --verify: the ticket's seed, 16 lowercase hexadecimal digits"},
        {"--mode", "MODE", "with --verify: the ticket's mode, normal or endless"},
        {"--max-frames", "N", "with --verify: refuse a recording of more than N frames unplayed"},
    },
};

// Every argument error prints the message and the usage, and gives status 2.
int BadArguments(const std::string& message) { return orbiline::cli::Fail(kProgram, message); }

#ifndef ORBILINE_NO_WAV
// --submit: the recording to the board, then its verdict. 0 ranked, 4 rejected, 5 no verdict
// yet, 1 not submitted (the board unreachable or refusing it), 2 bad arguments.
int Submit(const orbiline::cli::Arguments& args, const std::string& demoPath) {
    std::string why;
    // When BaseUrl returns empty, `why` holds the reason, which becomes the error.
    const std::string base = orbiline::board::BaseUrl(args.Value("--submit"), &why);
    if (base.empty()) return BadArguments(why);
    std::string name = args.Value("--name");
    // Parse refuses empty values, so an empty name here means --name was not given. The [board]
    // name from settings.ini is then used; settings warnings are printed but do not stop the run.
    if (name.empty()) {
        std::vector<std::string> warnings;
        name = orbiline::LoadSettings(orbiline::SettingsPath(), &warnings).boardName;
        for (const std::string& w : warnings) std::fprintf(stderr, "orbiline-replay: %s\n", w.c_str());
        if (name.empty())
            return BadArguments("--submit needs a name: --name NAME, or [board] name in settings.ini");
    }
    // The name is checked before the file is read or the network is used.
    if (const std::string problem = orbiline::board::NameProblem(name); !problem.empty())
        return BadArguments("the name \"" + name + "\" would be refused: " + problem);
    std::string recording;
    const orbiline::fileio::ReadResult read =
        orbiline::fileio::ReadFile(demoPath, {orbiline::replay::kMaxDemoBytes}, &recording);
    if (!read.ok) return BadArguments("cannot read \"" + demoPath + "\": " + read.error);
    orbiline::net::Client http;
    // An HTTP client that reports itself unavailable ends the run with 1 before anything is sent.
    if (!http.Unavailable().empty()) {
        std::fprintf(stderr, "orbiline-replay: %s\n", http.Unavailable().c_str());
        return 1;
    }
    const orbiline::board::Outcome outcome =
        orbiline::board::SubmitAndWait(http, base, name, std::move(recording), 60000);
    // A recording that was never accepted gives 1. Once a verdict exists, it goes to stdout, and
    // any problem that came with it is printed without changing the status.
    if (!outcome.submitted) {
        std::fprintf(stderr, "orbiline-replay: %s: %s\n", demoPath.c_str(),
                     orbiline::board::ProblemText(outcome.problem, true).c_str());
        return 1;
    }
    const orbiline::board::Verdict& v = outcome.verdict;
    std::printf("%s: game %lld: %s\n", demoPath.c_str(), static_cast<long long>(v.id),
                orbiline::board::VerdictText(v, true).c_str());
    if (!outcome.problem.code.empty())
        std::fprintf(stderr, "orbiline-replay: %s\n",
                     orbiline::board::ProblemText(outcome.problem, true).c_str());
    // Pending falls through to 5, as would any status outside these three.
    switch (v.status) {
        case orbiline::board::Verdict::Status::Verified: return 0;
        case orbiline::board::Verdict::Status::Rejected: return 4;
        case orbiline::board::Verdict::Status::Pending: break;
    }
    return 5;
}
#endif

// A folder of its own for the high scores a replay writes, gone when the run is over.
class ScratchFolder {
public:
    // mkdtemp fills in the XXXXXX in place. On failure path_ stays empty, and main checks for that
    // only when it needs this folder.
    ScratchFolder() {
        std::string pattern = orbiline::fileio::TempFolder() + "/orbiline-replay-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    // Only a folder that was actually made is removed. main holds the object to its end, so
    // removal happens on every return after it is built.
    ~ScratchFolder() {
        if (!path_.empty()) orbiline::fileio::RemoveTree(path_);
    }
    // Copying is deleted so the folder is removed exactly once.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Close on frame 0 means the title never gave way to a game. Frames, and any value outside the
// cases, fall through to the frame-limit words.
const char* EndWords(const orbiline::replay::Result& r) {
    switch (r.why) {
        case orbiline::replay::EndReason::Terminate: return r.cleared ? "stage cleared" : "game over";
        case orbiline::replay::EndReason::Close:
            return r.frame == 0 ? "window closed on the title" : "window closed";
        case orbiline::replay::EndReason::Frames: break;
    }
    return "stopped at its frame limit";
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before Parse, so the handler covers everything after it.
    orbiline::cli::EndCleanlyOnUncaught(kProgram);
    auto parsed = orbiline::cli::Parse(kProgram, ORBILINE_VERSION, argc, argv);
    if (!parsed.arguments) return parsed.exitStatus;
    const orbiline::cli::Arguments& args = *parsed.arguments;
    // The pictures: those of --folder when it has them, else the ones beside the program or
    // installed with it.
    const std::string installed =
        orbiline::folders::Resolve(orbiline::folders::ExecutableFolder(), "", {}).data;
    // --verify is decided first, and all other options go to VerifyCommand unchecked here.
    if (args.Has("--verify")) {
#ifdef ORBILINE_VERIFY
        return orbiline::verify::VerifyCommand(kProgram, args, installed);
#else
        return BadArguments("this build does not verify: --verify is the desktop tool's");
#endif
    }
    for (const char* option : {"--seed", "--mode", "--max-frames"})
        if (args.Has(option)) return BadArguments(std::string(option) + " goes with --verify");
    orbiline::replay::Options options;
    options.folder = args.Value("--folder");
    options.pngDir = args.Value("--png");
    if (args.Has("--png-every")) {
        const std::string k = args.Value("--png-every");
        // The whole text must parse. "2x" stops at 'x' and fails; "-3" parses but fails the
        // at-least-1 test.
        auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), options.pngEvery);
        if (ec != std::errc() || p != k.data() + k.size() || options.pngEvery < 1)
            return BadArguments("--png-every takes a whole number of at least 1, not \"" + k + "\"");
    }
    // Parse accepts any number of operands, so more than one is refused here.
    if (args.operands.size() > 1)
        return BadArguments("only one demo file, please (\"" + args.operands[0] + "\" and \"" +
                            args.operands[1] + "\")");
    const std::string demoPath = args.operands.empty() ? std::string() : args.operands[0];
    // Also catches an empty argument "", which Parse treats as an operand.
    if (demoPath.empty()) return BadArguments("no demo file given");
    if (args.Has("--name") && !args.Has("--submit")) return BadArguments("--name goes with --submit");
    if (args.Has("--submit")) {
        // --submit only sends the file, so the replay options would do nothing and are refused.
        for (const char* other : {"--check", "--folder", "--png", "--png-every", "--wav"})
            if (args.Has(other))
                return BadArguments(std::string("--submit replays nothing; leave out ") + other);
#ifndef ORBILINE_NO_WAV
        return Submit(args, demoPath);
#else
        return BadArguments("this build submits nothing: --submit is the desktop tool's");
#endif
    }
    const bool check = args.Has("--check");
    if (check && !options.pngDir.empty()) return BadArguments("--check writes no pictures; leave out --png");

    // The high scores: --folder, else a scratch folder, never the pictures'.
    std::string folder = options.folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Made even when --folder is given. Its path is then unused, and the folder is still removed
    // at the end.
    ScratchFolder scratch;
    // There are three layouts. With no --folder, the installed pictures are used and scores go to
    // scratch. With --folder holding wind.gif, the pictures come from there and saveFolder is not
    // set. With --folder lacking pictures, the installed pictures are used and scores go to
    // --folder.
    if (folder.empty()) {
        // An empty path means mkdtemp failed, so errno describes why.
        if (scratch.path().empty()) {
            std::fprintf(stderr, "orbiline-replay: cannot make a scratch folder in %s: %s\n",
                         orbiline::fileio::TempFolder().c_str(), std::strerror(errno));
            return 1;
        }
        options.folder = installed;
        options.saveFolder = scratch.path();
    } else if (orbiline::fileio::IsRegularFile(folder + "/wind.gif")) {
        options.folder = folder;
    } else {
        options.folder = installed;
        options.saveFolder = folder;
    }

    orbiline::replay::Demo demo;
    // A DemoError gives 2, the bad-demo status. Any other exception leaves main and reaches the
    // terminate handler, giving 1.
    try {
        demo = orbiline::replay::LoadDemo(demoPath);
    } catch (const orbiline::replay::DemoError& e) {
        std::fprintf(stderr, "orbiline-replay: %s\n", e.what());
        return 2;
    }

#ifndef ORBILINE_NO_WAV
    // The sound: every frame's events at the frame's virtual time, mixed once the run is over.
    const std::string wavPath = args.Value("--wav");
    // Declared outside the `if` because the lambda captures them by reference and Play calls it
    // later.
    orbiline::media::SoundClips clips;
    orbiline::sound::Detector detector;
    std::vector<orbiline::media::TimedEvent> sounds;
    int64_t lastMs = 0;
    if (!wavPath.empty()) {
        std::string error;
        // The clips come from options.folder, the pictures' folder chosen above. A failure ends
        // the run with 1 before any replay.
        if (!clips.Load(options.folder, &error)) {
            std::fprintf(stderr, "orbiline-replay: %s\n", error.c_str());
            return 1;
        }
        // For each frame, the detector turns the form and its draw calls into sound events,
        // stamped at the frame's sample position. lastMs keeps the latest frame time for the track
        // length.
        options.onFrame = [&](int64_t n, int64_t ms, const orbiline::Form1& form,
                              const std::vector<orbiline::DrawCall>& draws) {
            for (const orbiline::sound::Event& e : detector.Observe(n, form, draws))
                sounds.push_back({orbiline::sound::SampleAt(ms), e});
            lastMs = ms;
        };
    }
#else
    // Refused rather than silently ignored.
    if (args.Has("--wav"))
        return BadArguments("this build writes no sound: --wav needs libsndfile (and SDL)");
#endif

    try {
        // Set by the sink on a short write, and checked after Play together with fflush and
        // ferror, since a buffered error may only show at flush.
        bool writeFailed = false;
        orbiline::replay::TraceSink sink;
        // With --check the sink stays default-constructed, so Play gets no trace sink.
        if (!check)
            sink = [&](std::string_view piece) {
                if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) writeFailed = true;
            };
        const orbiline::replay::Result result = orbiline::replay::Play(demo, options, sink);
        // The count is out of the demo's own checks, for example "12 of 12 checks passed".
        if (check)
            std::printf("%s: %lld frames, %s, score %ld, %zu of %zu checks passed\n", demoPath.c_str(),
                        static_cast<long long>(result.frame), EndWords(result),
                        static_cast<long>(result.score), result.checksPassed, demo.checks.size());
        // Runs in --check mode too, covering the outcome line.
        if (std::fflush(stdout) != 0 || writeFailed || std::ferror(stdout)) {
            std::fprintf(stderr, "orbiline-replay: cannot write the trace to the standard output: %s\n",
                         std::strerror(errno));
            return 1;
        }
#ifndef ORBILINE_NO_WAV
        // The WAV is written only after the trace or outcome line is out; a write failure returns
        // before it.
        if (!wavPath.empty()) {
            // The last frame's own 30 ms, then whatever the last sounds need to ring out.
            const auto track =
                orbiline::media::RenderTrack(clips, sounds, orbiline::sound::SampleAt(lastMs + 30), 100);
            std::string error;
            if (!orbiline::wav::Write(wavPath, track, orbiline::sound::kSampleRate, &error)) {
                std::fprintf(stderr, "orbiline-replay: %s\n", error.c_str());
                return 1;
            }
        }
#endif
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
    // Status 0 for any end of the game: game over, stage cleared, window closed or frame limit.
    return 0;
}
