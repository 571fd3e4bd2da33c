// The replay that judges a game, run somewhere safe (platform/sandbox runs it in a child).
#pragma once

#include "board/types.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace board {

struct VerifyRequest {
    std::string_view recording;
    std::string seed;
    Mode mode = Mode::Normal;
    int64_t max_frames = 0;
    int64_t claimed_frames = 0;  // sizes the CPU limit
};

struct VerifyOutcome {
    enum Kind { Answered, Killed, Failed } kind = Failed;
    std::string output;  // the replay's line of JSON when Answered
    std::string detail;  // for the log
};

class Verifier {
public:
    virtual ~Verifier() = default;
    virtual VerifyOutcome verify(const VerifyRequest& request) = 0;
};

}  // namespace board
