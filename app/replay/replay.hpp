// Replaying a demo (scripted keys and random numbers) on the headless display and
// writing what every frame did as JSON Lines. Used by orbiline-replay and the tests.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/replay/demo.hpp"
#include "game/render/surface.hpp"

namespace orbiline {
class HeadlessDisplay;
class Form1;
struct DrawCall;
}  // namespace orbiline

namespace orbiline::replay {

// The game could not be run (a picture missing at start-up, a PNG not written...).
struct ReplayFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A `check` of the demo that the replayed game does not pass; in a ranked demo also a
// `rand` value that is not the one the ticket's seed gives (`draw` set).
struct Desync : std::runtime_error {
    Desync(int64_t frame, const std::string& message, bool draw = false, int32_t score = 0)
        : std::runtime_error(message), frame(frame), draw(draw), score(score) {}
    int64_t frame;
    bool draw;
    int32_t score;  // SCORE when the replay stopped
};

struct Options {
    std::string folder;      // the program's own folder: pictures, and Dat.dat unless saveFolder names one
    std::string saveFolder;  // where Dat.dat is read and written; empty: `folder`
    std::string pngDir;      // empty: no pictures
    int64_t pngEvery = 1;
    // The display to play on (given the folder); null: a plain headless display.
    std::function<std::unique_ptr<HeadlessDisplay>(const std::string&)> makeDisplay;
    // Every frame's picture, as --png would write it (whatever pngEvery says); null: none.
    std::function<void(int64_t frame, const Surface& image)> onPicture;
    // The game as each frame leaves it, with the frame's drawing calls and the virtual time:
    // n = 0 after each event on the title, n >= 1 after frame n's procedures (before its
    // pump; the frame that ends the game included). Null: none.
    std::function<void(int64_t n, int64_t ms, const Form1& form, const std::vector<DrawCall>& draws)> onFrame;
    // Every key press and release delivered to the game, with its frame; null: none.
    std::function<void(int64_t frame, bool down, int key)> onKey;
};

enum class EndReason { Terminate, Close, Frames };

struct Result {
    EndReason why;
    int64_t frame;         // n of the end record
    bool cleared = false;  // Terminate: by the stage clear (else by the game over)
    int32_t score = 0;     // SCORE at the end
    bool endless = false;  // the mode played (ENDLESS at the end)
    size_t checksPassed = 0;
};

// Receives the trace in pieces; the pieces joined are the whole trace.
using TraceSink = std::function<void(std::string_view)>;

// Plays the demo to its end. Throws ReplayFailure when the game cannot run, Desync when
// a check fails (the trace stops after the record that failed it). A null sink writes no
// trace at all (checks still compare); with no pictures asked for (no pngDir, no
// onPicture) the game's drawing calls change no pixels.
Result Play(const Demo& demo, const Options& options, const TraceSink& sink);

// Convenience for tests: the whole trace as one string.
std::string PlayToString(const Demo& demo, const Options& options, Result* result = nullptr);

}  // namespace orbiline::replay
