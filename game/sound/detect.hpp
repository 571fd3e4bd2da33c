// Which sounds a frame makes, read from what it left behind: the game state after its
// procedures (compared with the state after the previous frame) and its drawing calls.
// It only reads; the game and its traces are the same with or without it.
#pragma once
#include <cstdint>
#include <vector>

#include "game/core/form1.hpp"
#include "game/sound/sounds.hpp"

namespace orbiline::sound {

class Detector {
public:
    // The state play starts from (after start-up, or whenever watching begins).
    void Reset(const GameState& gs);
    // The title, after its key events: the cursor moved, play started.
    std::vector<Event> Title(const GameState& gs, bool playStarted);
    // After a frame's procedures, before its pump. `draws`: the frame's drawing calls.
    std::vector<Event> Frame(const GameState& gs, const std::vector<DrawCall>& draws);

    // Either of the above, for a frame hook: n = 0 the title, n >= 1 frame n.
    std::vector<Event> Observe(int64_t n, const Form1& form, const std::vector<DrawCall>& draws);

private:
    GameState prev_{};
    bool started_ = false;
    bool shieldShown_ = false;
};

}  // namespace orbiline::sound
