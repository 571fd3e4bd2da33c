// The game's one random source, as the procedures call it: Rnd() and Randomize(). Every
// backend shares it; what decides the numbers is the start seed and the display's clock,
// or, in a ranked game, the ticket's seed and the frame number alone.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <random>

#include "game/render/controls.hpp"

namespace orbiline {

class Random {
public:
    explicit Random(const Clock& clock, uint64_t seed = 0) : clock_(clock) { Seed(seed); }

    // Uniform real in [0, 1): the next queued value, else the generator's.
    double Rnd();
    // Reseeds the generator from the start seed and the clock's reading; in a ranked game
    // from the ticket's seed, the frame being played and the reseeds before it in that frame.
    void Randomize();
    void Seed(uint64_t seed);
    // A value Rnd() gives before the generator's (a demo's recorded values, a test's).
    void Queue(double r) { queue_.push_back(r); }

    // From now on every reseed follows from `seed` and `*frame` (the frame being played,
    // 0 before play), never the clock: nothing the player's machine says steers the draws.
    // Reseeds the generator at once.
    void Rank(uint64_t seed, const int64_t* frame);
    bool Ranked() const { return frame_ != nullptr; }

    // Hears every value drawn, in order (a recording, the replay's trace, a test).
    std::function<void(double)> tap;

private:
    const Clock& clock_;
    std::mt19937_64 rng_;
    uint64_t seed_ = 0;
    std::deque<double> queue_;
    const int64_t* frame_ = nullptr;  // ranked: the frame being played
    int64_t reseedFrame_ = -1;        // ranked: the frame of the last reseed
    uint64_t reseedsInFrame_ = 0;     // ranked: reseeds so far in that frame
};

// The generator's seed for a ranked game's n-th reseed (from 0) in a frame.
uint64_t RankedSeed(uint64_t seed, int64_t frame, uint64_t n);

}  // namespace orbiline
