// The game's random source: queued values first, every value to the tap, reseeding from
// the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/core/random.hpp"

namespace orbiline {
namespace {

struct FixedClock : Clock {
    int64_t now = 0;
    int64_t NowMs() const override { return now; }
};

TEST(Random, QueuedValuesComeFirstAndTheTapHearsEveryValue) {
    FixedClock clock;
    Random queued(clock, 7), plain(clock, 7);
    std::vector<double> heard;
    queued.tap = [&](double r) { heard.push_back(r); };
    queued.Queue(0.25);
    queued.Queue(0.0);
    EXPECT_EQ(queued.Rnd(), 0.25);
    EXPECT_EQ(queued.Rnd(), 0.0);
    // The queue does not move the generator on.
    const double a = queued.Rnd(), b = queued.Rnd();
    EXPECT_EQ(a, plain.Rnd());
    EXPECT_EQ(b, plain.Rnd());
    EXPECT_EQ(heard, (std::vector<double>{0.25, 0.0, a, b}));
}

TEST(Random, ReseedsFromTheSeedAndTheClockReading) {
    FixedClock clock;
    Random r(clock, 1), other(clock, 2);
    clock.now = 1000;
    r.Randomize();
    const double first = r.Rnd();
    r.Rnd();
    r.Randomize();  // the same reading: the same sequence again
    EXPECT_EQ(r.Rnd(), first);
    other.Randomize();  // another seed at the same reading: another sequence
    EXPECT_NE(other.Rnd(), first);
    clock.now = 1001;
    r.Randomize();
    EXPECT_NE(r.Rnd(), first);
}

TEST(Random, UniformInTheUnitInterval) {
    FixedClock clock;
    Random r(clock, 3);
    double lo = 1, hi = 0, sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const double v = r.Rnd();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 0.99);
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

// Three draws after a reseed at each of the given (clock, frame) points.
std::vector<double> RankedDraws(uint64_t seed, const std::vector<std::pair<int64_t, int64_t>>& points) {
    FixedClock clock;
    int64_t frame = 0;
    Random r(clock, 99);
    r.Rank(seed, &frame);
    std::vector<double> out;
    for (auto [now, f] : points) {
        clock.now = now;
        frame = f;
        r.Randomize();
        for (int i = 0; i < 3; ++i) out.push_back(r.Rnd());
    }
    return out;
}

TEST(Random, RankedDrawsFollowTheSeedAndTheFrameNeverTheClock) {
    const auto base = RankedDraws(0x0123456789abcdefull, {{0, 0}, {50, 1}, {80, 2}, {80, 2}});
    // Another clock (the wall clock of another machine, a pause): the same numbers.
    EXPECT_EQ(RankedDraws(0x0123456789abcdefull, {{7, 0}, {123456, 1}, {9, 2}, {10, 2}}), base);
    // The second reseed of a frame does not repeat the first one's numbers.
    EXPECT_NE(std::vector<double>(base.begin() + 6, base.begin() + 9),
              std::vector<double>(base.begin() + 9, base.end()));
    // Another frame or another seed: other numbers.
    EXPECT_NE(RankedDraws(0x0123456789abcdefull, {{0, 0}, {50, 1}, {80, 3}, {80, 3}}), base);
    EXPECT_NE(RankedDraws(0x0123456789abcdeeull, {{0, 0}, {50, 1}, {80, 2}, {80, 2}}), base);
    // Pinned: a ranked recording made anywhere replays everywhere, so these never change.
    EXPECT_EQ(RankedSeed(0x0123456789abcdefull, 1, 0), 0x78d325149c3508f7ull);
}

}  // namespace
}  // namespace orbiline
