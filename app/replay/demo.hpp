// Demo files: scripted keys, random numbers and a frame limit for the replay tool.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/captions.hpp"
#include "game/core/ranked.hpp"
#include "game/scores/scorefile.hpp"

namespace orbiline::replay {

struct DemoEvent {
    // Tick: a timer tick in the pump of the frame; Idle: a timer tick in idle time (the
    // title, or after the hand-over that follows the frame).
    enum Kind : uint8_t { Down, Up, Close, Tick, Idle };
    int64_t frame;  // 0: on the title
    Kind kind;
    int key;   // virtual-key code (Down, Up); timer index 1..4 (Tick, Idle)
    int line;  // in the demo file
};

// `check F HEX`: the state of the last record numbered F hashes to HEX.
struct StateCheck {
    int64_t frame;
    uint64_t hash;
    std::vector<uint32_t> fields;  // per-field digests from `fields F ...`; empty if none
    int line;
};

// The recording format this program writes and reads.
inline constexpr int kRecordingFormat = 1;
// The first line of every recording; a file that starts with it may end in a cut line.
inline constexpr std::string_view kRecordingMagic = "# orbiline recording";

struct Demo {
    uint64_t seed = 0;
    std::vector<double> rands;       // the scripted queue, in file order
    int64_t frames = 100000;         // frame limit
    std::vector<DemoEvent> events;   // in file order, frames never decreasing
    std::vector<StateCheck> checks;  // in file order
    bool scriptedTimers = false;     // some tick or idle event: timers tick only where told
    std::string recordedBy;          // the program version of a `recording` line
    // `scores H1 H2 H3`: the high-score table the recorded game started with.
    std::optional<ScoreTable> scores;
    // `language CODE`: the words the game showed (a recording notes English; default Japanese).
    Language language = Language::Japanese;
    // `ticket ID SEED MODE`: a ranked game; its draws follow from the ticket's seed, and any
    // `rand` values are compared with them instead of replacing them.
    std::optional<RankedTicket> ranked;
};

// The words of a ranked recording: a ticket id (32 lowercase hexadecimal digits), a seed
// (16 of them) and a mode (normal, endless). False for anything else.
bool ParseTicketId(std::string_view text, std::string* id);
bool ParseSeedHex(std::string_view text, uint64_t* seed);
bool ParseMode(std::string_view text, bool* endless);
std::string SeedHex(uint64_t seed);
const char* ModeName(bool endless);
// The line a ranked recording names its ticket with, without the newline.
std::string TicketLine(const RankedTicket& ticket);

// The largest demo read: some twelve hours of play as the game records it (docs/replay.md).
inline constexpr size_t kMaxDemoBytes = size_t{32} << 20;

// `text` with every byte outside printable ASCII as \xNN.
std::string Printable(std::string_view text);

// A demo that cannot be replayed; names the file and the line (0: the file as a whole).
struct DemoError : std::runtime_error {
    DemoError(const std::string& file, int line, const std::string& message);
    std::string file;
    int line;
};

Demo ParseDemo(std::string_view text, const std::string& fileName);
// Reads and parses a demo file; an unreadable file is a DemoError too.
Demo LoadDemo(const std::string& path);

}  // namespace orbiline::replay
