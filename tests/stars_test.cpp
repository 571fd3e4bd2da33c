// The star field: placement from the random generator, falling, plotting and wrapping.
#include <gtest/gtest.h>

#include "support/fixture.hpp"

namespace orbiline {
namespace {

using testing::Game;

TEST(Stars, PlacedFromThreeFreshDrawsEach) {
    Game g(false);
    const double nearlyOne = 0.99999999999999989;  // the largest double below 1
    const double draws[][3] = {
        {0, 0, 0}, {nearlyOne, nearlyOne, nearlyOne}, {0.5, 0.5, 0.5}, {0.34, 0.9, 0.1}};
    for (const auto& d : draws)
        for (double r : d) g.form.random.Queue(r);
    g.form.Form_Load();
    const GameState& s = g.gs();
    struct Want {
        int speed, x, y;
    } want[] = {{2, 0, 0}, {4, 191, 319}, {3, 96, 160}, {3, 172, 32}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.HAIKEI[i].SPEED, want[i].speed);
        EXPECT_EQ(s.HAIKEI[i].X, want[i].x);
        EXPECT_EQ(s.HAIKEI[i].Y, want[i].y);
    }
    EXPECT_EQ(g.TakeRandLog().size(), 213u);  // 71 stars, three draws each, nothing else
}

// A star is plotted after its move and wrapped only after the plot.
TEST(Stars, PlottedBelowTheEdgeBeforeWrapping) {
    struct Case {
        int y, speed;
        std::vector<int> plots;  // Y of the plots over successive frames
    } cases[] = {
        {316, 4, {320, 324, 4, 8}},  // lands exactly on 320: plotted there, not wrapped yet
        {318, 2, {320, 322, 2}},    {317, 3, {320, 323, 3}}, {319, 2, {321, 2, 4}}, {0, 2, {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Y " + std::to_string(c.y) + " SPEED " + std::to_string(c.speed));
        Game g;
        for (HAIKEIDATA& s : g.gs().HAIKEI) s = {50, c.y, c.speed};
        std::vector<DrawCall>& log = g.RecordDraws();
        for (int expected : c.plots) {
            log.clear();
            g.form.HAIKEIDRAW();
            ASSERT_EQ(log.size(), 71u);
            EXPECT_EQ(log[0].kind, DrawCall::Pset);
            EXPECT_EQ(log[0].x, 50);
            EXPECT_EQ(log[0].y, expected);
            EXPECT_LE(g.gs().HAIKEI[0].Y, 320);
        }
    }
}

TEST(Stars, NeverPlottedAtRowsZeroOrOne) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        Game g(true, seed);
        std::vector<DrawCall>& log = g.RecordDraws();
        int wraps = 0;
        for (int frame = 0; frame < 1000; ++frame) {
            log.clear();
            g.form.HAIKEIDRAW();
            ASSERT_EQ(log.size(), 71u);
            for (int i = 0; i <= 70; ++i) {
                const DrawCall& d = log[static_cast<size_t>(i)];
                ASSERT_GE(d.y, 2);
                ASSERT_LE(d.y, 324);
                EXPECT_EQ(d.x, g.gs().HAIKEI[i].X);  // in index order
                if (d.y > 320) ++wraps;
            }
        }
        EXPECT_GT(wraps, 0);
    }
}

TEST(Stars, YellowPixelsOnlyInsideTheInnerArea) {
    Game g;
    HAIKEIDATA* s = g.gs().HAIKEI;
    for (int i = 0; i <= 70; ++i) s[i] = {0, 0, 2};
    s[0] = {10, 100, 3};  // lands at 103
    s[1] = {187, 0, 2};   // last inner column
    s[2] = {188, 50, 2};  // beyond the inner width: never shows
    s[3] = {20, 312, 3};  // 315: the last inner row
    s[4] = {30, 314, 4};  // 318: clipped
    g.form.SYOKYO();
    g.form.HAIKEIDRAW();
    const Surface& f = g.form.Field();
    const Color yellow = RGB(255, 255, 0);
    EXPECT_EQ(f.Pixel(10, 103), yellow);
    EXPECT_EQ(f.Pixel(187, 2), yellow);
    EXPECT_EQ(f.Pixel(20, 315), yellow);
    int count = 0;
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x)
            if (f.Pixel(x, y) == yellow) ++count;
    EXPECT_EQ(count, 4);  // the three above and (0, 2) shared by the rest
    EXPECT_EQ(f.Pixel(0, 2), yellow);
}

}  // namespace
}  // namespace orbiline
