// The game's arithmetic gives the same bits in every build: sines and cosines come from a
// table written from this build's C library, which must still agree with it, and must hold
// every angle play can reach; rounding and powers of two need no library at all.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <set>

#include "game/core/numeric.hpp"
#include "game/core/trig.hpp"
#include "support/fixture.hpp"

namespace orbiline {
namespace {

using testing::Game;

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// Regenerate with tools/gen_trig_table.py if the C library's answers ever move: the traces
// then tell whether the game moved with them.
TEST(Arithmetic, TableIsThisCLibrarysSinAndCos) {
    int n = 0;
    const TrigEntry* t = TrigTable(&n);
    ASSERT_GE(n, 321 + 12);  // at least a row per wave step and the ring's twelve
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            ASSERT_LT(t[i - 1].x, t[i].x) << "entry " << i;
        }
        EXPECT_EQ(Bits(t[i].sin), Bits(std::sin(t[i].x))) << "sin " << std::hexfloat << t[i].x;
        EXPECT_EQ(Bits(t[i].cos), Bits(std::cos(t[i].x))) << "cos " << std::hexfloat << t[i].x;
        EXPECT_EQ(Bits(GameSin(t[i].x)), Bits(t[i].sin));
        EXPECT_EQ(Bits(GameCos(t[i].x)), Bits(t[i].cos));
    }
}

TEST(Arithmetic, AnAngleOutsideTheTableIsCountedAndStillAnswered) {
    const uint64_t before = TrigMisses();
    EXPECT_EQ(Bits(GameSin(0.25)), Bits(std::sin(0.25)));
    EXPECT_EQ(Bits(GameCos(std::nextafter(0.5, 1.0))), Bits(std::cos(std::nextafter(0.5, 1.0))));
    EXPECT_EQ(TrigMisses(), before + 2);
}

// Every wave path (kinds 4 to 7) from its spawn at row 0 until it leaves below the
// playfield, and a ring over its whole life: every angle looked up is in the table.
TEST(Arithmetic, EveryAngleOfPlayIsInTheTable) {
    const uint64_t before = TrigMisses();
    for (int kind = 4; kind <= 7; ++kind) {
        Game g;
        g.gs().SPAWNCOUNT = 0;
        g.form.random.Queue((kind + 0.5) / 8);
        g.form.ENESET();
        ENEDATA& e = g.gs().ENE[1];
        ASSERT_EQ(e.KIND, kind);
        std::set<int> rows;
        for (int f = 0; f < 1000 && e.FLAG; ++f) {
            g.form.ENEDRAW();
            rows.insert(e.Y);
        }
        ASSERT_FALSE(e.FLAG) << "kind " << kind;
        // Rows 1 to one past the outer height, each once: the table's range.
        EXPECT_EQ(rows.size(), 321u) << "kind " << kind;
        EXPECT_EQ(*rows.begin(), 1) << "kind " << kind;
        EXPECT_EQ(*rows.rbegin(), Form1::FIELD_OUTER_H + 1) << "kind " << kind;
    }
    Game g;
    g.form.GLENTRASET(90, 150);
    for (int f = 0; f < 60; ++f) g.form.GLENTRADRAW();
    EXPECT_FALSE(g.gs().GLENTRA[0].FLAG);
    EXPECT_EQ(TrigMisses(), before);
}

// Reals to integers: nearest, ties to even, in every build; out of range (never in play)
// the same defined answer everywhere.
TEST(Arithmetic, RoundingNeedsNoLibrary) {
    const struct {
        double v;
        int32_t even, part;
    } cases[] = {
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-1.5, -2, -2},
        {-2.5, -2, -3},
        {0.49999999999999994, 0, 0},
        {1.3, 1, 1},
        {-0.5, 0, -1},
        {2147483647.0, INT32_MAX, INT32_MAX},
        {-2147483648.0, INT32_MIN, INT32_MIN},
        {2147483648.0, INT32_MIN, INT32_MIN},
        {-3e9, INT32_MIN, INT32_MIN},
        {NAN, INT32_MIN, INT32_MIN},
        {INFINITY, INT32_MIN, INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundEven(c.v), c.even) << c.v;
        EXPECT_EQ(IntPart(c.v), c.part) << c.v;
    }
}

// A ring kill scores 10 * 2^RENSA, RENSA 1 to 25 in play: the exact power, as the C
// library's pow gives it.
TEST(Arithmetic, PowersOfTwoAreExact) {
    for (int n = -1100; n <= 1100; ++n) EXPECT_EQ(Bits(std::ldexp(1.0, n)), Bits(std::pow(2.0, n))) << n;
}

}  // namespace
}  // namespace orbiline
