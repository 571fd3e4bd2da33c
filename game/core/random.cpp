#include "game/core/random.hpp"

namespace orbiline {

double Random::Rnd() {
    double r;
    if (!queue_.empty()) {
        r = queue_.front();
        queue_.pop_front();
    } else {
        r = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
    }
    if (tap) tap(r);
    return r;
}

// The same clock reading gives the same numbers: a headless run is reproducible.
void Random::Randomize() {
    rng_.seed(seed_ ^ (static_cast<uint64_t>(clock_.NowMs()) * 0x9E3779B97F4A7C15ull));
}

void Random::Seed(uint64_t seed) {
    seed_ = seed;
    rng_.seed(seed);
}

}  // namespace orbiline
