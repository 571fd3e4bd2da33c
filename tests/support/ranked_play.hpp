// Ranked games played on the headless display and recorded as the window records them
// (app/recording.cpp): the verifier's fixtures, in the tests and the benchmark.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/core/form1.hpp"

namespace orbiline::testing {

// Called after each frame's procedures, in its pump: presses and releases keys through `keys`.
using Player = std::function<void(const Form1& form, EventHandler& keys)>;

struct PlayedGame {
    std::string recording;  // the file the game kept
    int64_t frames = 0;
    int32_t score = 0;
    bool ended = false;  // by game over or stage clear; false: closed after maxFrames
};

// The keys `title` are tapped on the title, then Z starts the game; `player` plays until the
// game ends, or until frame `maxFrames`, where the window is closed.
PlayedGame PlayRanked(const RankedTicket& ticket, const std::string& pictures, const Player& player,
                      int64_t maxFrames, const std::vector<int>& title = {});
// The same game unranked (Down on the title for endless): the draws from `seed` and the
// virtual clock, written as `rand` lines.
PlayedGame PlayUnranked(uint64_t seed, bool endless, const std::string& pictures, const Player& player,
                        int64_t maxFrames);

// Holds Z, dodges the enemy shots it sees coming, launches the dust shot whenever it can,
// and from frame `giveUpAt` on goes back to where the ship started and waits there, neither firing nor
// shielded.
Player Dodger(int64_t giveUpAt);

}  // namespace orbiline::testing
