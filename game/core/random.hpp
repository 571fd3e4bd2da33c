// The game's one random source, as the procedures call it: Rnd() and Randomize(). Every
// backend shares it; what decides the numbers is the start seed and the display's clock.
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
    // Reseeds the generator from the start seed and the clock's reading.
    void Randomize();
    void Seed(uint64_t seed);
    // A value Rnd() gives before the generator's (a demo's recorded values, a test's).
    void Queue(double r) { queue_.push_back(r); }

    // Hears every value drawn, in order (a recording, the replay's trace, a test).
    std::function<void(double)> tap;

private:
    const Clock& clock_;
    std::mt19937_64 rng_;
    uint64_t seed_ = 0;
    std::deque<double> queue_;
};

}  // namespace orbiline
