// What a ranked game is played under: the scoreboard's ticket, its seed and its mode.
#pragma once
#include <cstdint>
#include <string>

namespace orbiline {

struct RankedTicket {
    std::string id;  // 32 lowercase hexadecimal digits
    uint64_t seed = 0;
    bool endless = false;
    bool operator==(const RankedTicket&) const = default;
};

}  // namespace orbiline
