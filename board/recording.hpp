// What the board reads of a recording itself, before any replay: which ticket it names and
// how many frames it claims (to size the replay's limits). The replay judges the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace board {

struct RecordingScan {
    bool text = false;         // no NUL or other control bytes but tab, CR and LF
    std::string ticket;        // the id of the `ticket ID SEED MODE` line, empty when none
    int64_t frames = -1;       // the last `frames` line, -1 when none
    bool frames_huge = false;  // a `frames` value past int64
};

RecordingScan scan_recording(std::string_view body);

}  // namespace board
