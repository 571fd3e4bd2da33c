#include "game/core/random.hpp"

namespace orbiline {

namespace {

// A 64-bit finaliser: nearby inputs (frame numbers) give unrelated outputs.
uint64_t Mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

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
    if (frame_) {
        if (*frame_ != reseedFrame_) {
            reseedFrame_ = *frame_;
            reseedsInFrame_ = 0;
        }
        rng_.seed(RankedSeed(seed_, reseedFrame_, reseedsInFrame_++));
        return;
    }
    rng_.seed(seed_ ^ (static_cast<uint64_t>(clock_.NowMs()) * 0x9E3779B97F4A7C15ull));
}

void Random::Seed(uint64_t seed) {
    seed_ = seed;
    rng_.seed(seed);
}

void Random::Rank(uint64_t seed, const int64_t* frame) {
    frame_ = frame;
    reseedFrame_ = -1;
    reseedsInFrame_ = 0;
    Seed(seed);
}

uint64_t RankedSeed(uint64_t seed, int64_t frame, uint64_t n) {
    return Mix(seed ^ Mix(static_cast<uint64_t>(frame) ^ Mix(n)));
}

}  // namespace orbiline
