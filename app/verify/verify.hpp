// The scoreboard's verifier: a ranked recording replayed without pictures or trace, and
// judged (docs/board.md lists the reasons). Nothing the file says about its own outcome is
// believed: the score, the frames and the ending are the replay's.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orbiline::verify {

// What the board asks: the ticket's seed and mode, and the longest game it takes.
struct Request {
    uint64_t seed = 0;
    bool endless = false;
    std::optional<int64_t> maxFrames;  // none: the recording's own frame limit
    std::string pictures;              // the folder of wind.gif, title.gif, title2.gif
    std::string saveFolder;            // a writable scratch folder for Dat.dat
};

struct Verdict {
    std::string reason;            // empty: verified; else a reason code
    std::string detail;            // a readable line for the log (never parsed)
    std::optional<int64_t> frame;  // where the replay found the fault, when it has a frame
    int32_t score = 0;
    int64_t frames = 0;
    // gameover, clear, close, cut, limit; empty when the recording was refused unplayed.
    std::string ending;
    std::optional<std::string> ticket;  // the recording's own header, as written there
    std::optional<bool> endless;
    std::string inputs;  // SHA-256 (hex) of the key events the game received; empty when unplayed
    bool Verified() const { return reason.empty(); }
};

// Judges a recording's bytes.
Verdict Judge(std::string_view recording, const Request& request);

// The one line the verifier prints, without the newline.
std::string VerdictJson(const Verdict& verdict, std::string_view build);

// The game code that judged: the version and a digest of the sources, fixed at build time.
const char* BuildId();

}  // namespace orbiline::verify
