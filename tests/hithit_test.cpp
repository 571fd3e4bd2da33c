// The common hit test: its box, damage by shot type, scoring, the chain count and the caps.
#include <gtest/gtest.h>

#include <vector>

#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

using testing::Game;
using testing::LiveEnemy;

// Enemy at (100,100): a point hits from just past 14 to the left to just short of 30 to the right,
// and from 29 above to 22 below, with a fractional x compared as it stands. Each case uses a fresh
// game, so a kill never carries over.
TEST(HitHit, BoxEdgesWithARealAX) {
    struct Case {
        double dx;
        int dy;
        bool hit;
    };
    const Case cases[] = {
        {-13.9, 0, true}, {-14.0, 0, false}, {29.0, 0, true},     {29.999, 0, true},
        {30.0, 0, false}, {0, 22, true},     {0, 23, false},      {0, -29, true},
        {0, -30, false},  {-13.9, 22, true}, {29.999, -29, true},
    };
    for (const Case& c : cases) {
        Game g;
        g.gs().ENE[5] = LiveEnemy(100, 100);
        g.form.HITHIT(100 + c.dx, 100 + c.dy, 3);
        // A ring hit destroys at once, so FLAG falls and BOMB rises together.
        EXPECT_EQ(!g.gs().ENE[5].FLAG, c.hit) << c.dx << "," << c.dy;
        EXPECT_EQ(g.gs().ENE[5].BOMB, c.hit);
    }
}

TEST(HitHit, NormalShotDamagesFirstAndDestroysOnTheSecondHit) {
    Game g;
    GameState& s = g.gs();
    std::vector<DrawCall>& log = g.RecordDraws();
    s.ENE[2] = LiveEnemy(40, 60);
    // The first normal shot only takes one HP off. The flash is drawn at the enemy's own corner
    // (40,60), not at the shot's point (50,70).
    g.form.HITHIT(50, 70, 1);
    EXPECT_TRUE(s.ENE[2].FLAG);
    EXPECT_EQ(s.ENE[2].HP, 1);
    EXPECT_TRUE(s.TAMAHIT);
    EXPECT_EQ(s.SCORE, 0);
    EXPECT_EQ(s.ENERGY, 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].sprite, Spr::HITSPR);
    EXPECT_EQ(log[0].x, 40);
    EXPECT_EQ(log[0].y, 60);

    // TAMAHIT is cleared so that the next call has to set it again.
    s.TAMAHIT = false;
    g.form.HITHIT(50, 70, 1);
    EXPECT_FALSE(s.ENE[2].FLAG);
    EXPECT_TRUE(s.ENE[2].BOMB);
    EXPECT_EQ(s.ENE[2].KILLTYPE, 1);
    // A normal-shot kill scores a flat 30 and 12 energy, and leaves the chain count at 0.
    EXPECT_EQ(s.SCORE, 30);
    EXPECT_EQ(s.ENERGY, 12);
    EXPECT_EQ(s.RENSA, 0);
    EXPECT_EQ(log.size(), 2u);  // flash again

    // Destroyed enemies are never hit again.
    s.TAMAHIT = false;
    g.form.HITHIT(50, 70, 1);
    EXPECT_FALSE(s.TAMAHIT);
    EXPECT_EQ(s.SCORE, 30);
}

TEST(HitHit, DustAndRingDestroyWhateverTheHp) {
    // Dust (2) and ring (3) destroy even an enemy with HP 2, start the chain at 1 and leave
    // TAMAHIT alone. Only dust marks DUST as having hit.
    for (int type : {2, 3}) {
        Game g;
        g.gs().ENE[1] = LiveEnemy(40, 60, 2);
        g.form.HITHIT(40, 60, type);
        EXPECT_FALSE(g.gs().ENE[1].FLAG);
        EXPECT_EQ(g.gs().ENE[1].KILLTYPE, type);
        EXPECT_EQ(g.gs().RENSA, 1);
        EXPECT_EQ(g.gs().DUST.HIT, type == 2);
        EXPECT_FALSE(g.gs().TAMAHIT);
    }
}

TEST(HitHit, RingKillScoresTenTimesTwoToTheNewCount) {
    struct Case {
        int rensaBefore;
        int64_t scoreAdded;
        int energyAdded;
        int rensaAfter;
    };
    // Worked case: RENSA 3 becomes 4, scoring 10 x 2^4 = 160 and 4 x 4 = 16 energy. From 24, the
    // new count 25 still scores 10 x 2^25 and gives 100 energy, and then RENSA is held at 24.
    const Case cases[] = {
        {1, 40, 8, 2},      {2, 80, 12, 3},         {3, 160, 16, 4},         {4, 320, 20, 5},
        {9, 10240, 40, 10}, {19, 10485760, 80, 20}, {23, 167772160, 96, 24}, {24, 335544320, 100, 24},
    };
    for (const Case& c : cases) {
        Game g;
        GameState& s = g.gs();
        s.RENSA = c.rensaBefore;
        s.SCORE = 1000;
        s.ENE[7] = LiveEnemy(40, 60);
        g.form.HITHIT(40, 60, 3);
        int64_t want = 1000 + c.scoreAdded;
        // Sums past 9999999 come down to 9999990, not to 9999999.
        EXPECT_EQ(s.SCORE, want > 9999999 ? 9999990 : want) << "RENSA " << c.rensaBefore;
        EXPECT_EQ(s.ENERGY, c.energyAdded) << "RENSA " << c.rensaBefore;
        EXPECT_EQ(s.RENSA, c.rensaAfter) << "RENSA " << c.rensaBefore;
    }
}

TEST(HitHit, CapsApplyOnEveryCallEvenWithoutAHit) {
    struct Case {
        int score, energy, wantScore, wantEnergy;
    };
    // A score above 9999999 drops to 9999990 and energy above 540 drops to 540. Values at or under
    // these limits stay, even negative energy.
    const Case cases[] = {
        {9999999, 540, 9999999, 540},
        {10000000, 552, 9999990, 540},
        {9999998, 539, 9999998, 539},
        {0, -3, 0, -3},
    };
    for (const Case& c : cases) {
        Game g;
        g.gs().SCORE = c.score;
        g.gs().ENERGY = c.energy;
        // The point is far from every enemy, so only the caps act.
        g.form.HITHIT(-500, -500, 1);
        EXPECT_EQ(g.gs().SCORE, c.wantScore);
        EXPECT_EQ(g.gs().ENERGY, c.wantEnergy);
    }
    // One point past the top through a kill is capped too.
    Game g;
    // A dust kill from here lands one point past the top, and the cap turns that into 9999990.
    g.gs().SCORE = 9999980;
    g.gs().ENE[1] = LiveEnemy(0, 0);
    g.form.HITHIT(0, 0, 2);
    EXPECT_EQ(g.gs().SCORE, 9999990);
}

TEST(HitHit, ManyRingKillsAtTheTopCountInOneCallStillCapCleanly) {
    // Twenty kills at 10 x 2^25 each is about 6.7e9, past the 32-bit range.
    Game g;
    GameState& s = g.gs();
    for (int i = 1; i <= 20; ++i) s.ENE[i] = LiveEnemy(60, 60);
    s.RENSA = 24;
    s.SCORE = 9999990;
    s.ENERGY = 540;
    // Each of the 20 kills keeps RENSA at 24 yet adds 10 x 2^25. The cap must still give 9999990
    // from a sum beyond the 32-bit range.
    g.form.HITHIT(60, 60, 3);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(s.ENE[i].KILLTYPE, 3);
    EXPECT_EQ(s.SCORE, 9999990);
    EXPECT_EQ(s.ENERGY, 540);
    EXPECT_EQ(s.RENSA, 24);
}

TEST(HitHit, OnePointCanDestroySeveralEnemiesEachScoring) {
    Game g;
    GameState& s = g.gs();
    s.ENE[3] = LiveEnemy(50, 50);
    s.ENE[8] = LiveEnemy(55, 55);
    s.RENSA = 1;
    // Both enemies lie in the box at (60,60). Each kill raises the count in turn, so one scores 40
    // at count 2 and the other 80 at count 3.
    g.form.HITHIT(60, 60, 3);
    EXPECT_EQ(s.RENSA, 3);
    EXPECT_EQ(s.SCORE, 40 + 80);
    EXPECT_EQ(s.ENERGY, 8 + 12);
}

}  // namespace
}  // namespace orbiline
