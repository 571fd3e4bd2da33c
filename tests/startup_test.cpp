/*
 * Checks the state a new Game holds once set up: the ship at (80, 288) with 10 lives and no energy
 * or score, every own shot, enemy, enemy shot, boss shot and ring slot inactive, each star with
 * speed 2 to 4 inside the 192 by 320 field, and only Timer3 and Timer4 running.
 */
#include <gtest/gtest.h>

#include "support/fixture.hpp"

namespace orbiline {
namespace {

using testing::Game;

TEST(Startup, StateAfterSyoki) {
    Game g;
    const GameState& s = g.gs();
    EXPECT_EQ(s.OWNX, 80);
    EXPECT_EQ(s.OWNY, 288);
    EXPECT_EQ(s.LIFE, 10);
    EXPECT_EQ(s.ENERGY, 0);
    EXPECT_EQ(s.SCORE, 0);
    EXPECT_TRUE(s.OWNFLAG);
    EXPECT_FALSE(s.ENDLESS);
    for (const auto& t : s.OWNTAMA) EXPECT_FALSE(t.FLAG);
    for (const auto& e : s.ENE) EXPECT_FALSE(e.FLAG || e.BOMB);
    for (const auto& e : s.ENESHOT) EXPECT_FALSE(e.FLAG);
    for (const auto& b : s.BOSSTAMA) EXPECT_FALSE(b.FLAG);
    for (const auto& r : s.GLENTRA) EXPECT_FALSE(r.FLAG);
    for (const auto& star : s.HAIKEI) {
        EXPECT_GE(star.SPEED, 2);
        EXPECT_LE(star.SPEED, 4);
        EXPECT_GE(star.X, 0);
        EXPECT_LT(star.X, 192);
        EXPECT_GE(star.Y, 0);
        EXPECT_LT(star.Y, 320);
    }
    EXPECT_FALSE(g.form.Timer1.Enabled());
    EXPECT_FALSE(g.form.Timer2.Enabled());
    EXPECT_TRUE(g.form.Timer3.Enabled());
    EXPECT_TRUE(g.form.Timer4.Enabled());
}

}  // namespace
}  // namespace orbiline
