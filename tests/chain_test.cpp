// The chain reaction: enemy explosions, particle rings and how the two carry a chain on.
#include <gtest/gtest.h>

#include <vector>

#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

using testing::Game;
using testing::LiveEnemy;

// The chain-carrying part of a stage frame, in loop order, with enemies standing still.
void ChainFrame(Game& g) {
    g.form.DUSTSHOTDRAW();
    g.form.CountCounters();
    g.form.BOMBOM();
    g.form.GLENTRADRAW();
}

TEST(Ring, TwelveParticlesAtRadiusFour) {
    Game g;
    std::vector<HitCall>& hits = g.RecordHits();
    std::vector<DrawCall>& draws = g.RecordDraws();
    g.gs().FLIP = 0;
    g.form.GLENTRASET(100, 100);
    g.form.GLENTRADRAW();

    const double x[] = {103.5103, 102.1612, 100.2829, 98.3354,  96.7954,  96.0400,
                        96.2542,  97.3854,  99.1568,  101.1346, 102.8347, 103.8407};
    const int y[] = {102, 103, 104, 104, 102, 101, 99, 97, 96, 96, 97, 99};
    const int drawnX[] = {104, 102, 100, 98, 97, 96, 96, 97, 99, 101, 103, 104};
    ASSERT_EQ(hits.size(), 12u);
    ASSERT_EQ(draws.size(), 12u);
    for (int k = 0; k < 12; ++k) {
        EXPECT_NEAR(hits[k].AX, x[k], 0.00005) << "particle " << k + 1;
        EXPECT_EQ(hits[k].AY, y[k]) << "particle " << k + 1;
        EXPECT_EQ(hits[k].shottype, 3);
        EXPECT_EQ(draws[k].sprite, Spr::GLENTRASPR2);
        EXPECT_EQ(draws[k].x, drawnX[k]) << "particle " << k + 1;
        EXPECT_EQ(draws[k].y, y[k]) << "particle " << k + 1;
    }
}

TEST(Ring, LivesFiftyCallsAndIsStillTestedInTheLast) {
    Game g;
    GameState& s = g.gs();
    s.FLIP = 1;
    g.form.GLENTRASET(100, 100);
    for (int call = 1; call <= 49; ++call) g.form.GLENTRADRAW();
    EXPECT_TRUE(s.GLENTRA[0].FLAG);
    EXPECT_EQ(s.GLENTRA[0].R, 196);

    std::vector<HitCall>& hits = g.RecordHits();
    std::vector<DrawCall>& draws = g.RecordDraws();
    g.form.GLENTRADRAW();
    EXPECT_FALSE(s.GLENTRA[0].FLAG);
    EXPECT_EQ(s.GLENTRA[0].COUNT, 50);
    EXPECT_EQ(s.GLENTRA[0].R, 200);
    ASSERT_EQ(hits.size(), 12u);
    EXPECT_NEAR(hits[0].AX, 275.5165, 0.00005);
    EXPECT_EQ(hits[0].AY, 196);
    EXPECT_NEAR(hits[5].AX, -97.9985, 0.00005);
    EXPECT_EQ(hits[5].AY, 128);
    EXPECT_EQ(draws[0].sprite, Spr::GLENTRASPR1);
    EXPECT_EQ(draws[0].x, 276);
    EXPECT_EQ(draws[5].x, -98);

    hits.clear();
    draws.clear();
    g.form.GLENTRADRAW();
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(draws.empty());

    // A freed head is taken again by the next request.
    g.form.GLENTRASET(10, 20);
    EXPECT_TRUE(s.GLENTRA[0].FLAG);
    EXPECT_EQ(s.GLENTRA[0].R, 0);
    EXPECT_EQ(s.GLENTRA[0].COUNT, 0);
}

TEST(Ring, LastRadiusCanStillDestroy) {
    Game g;
    GameState& s = g.gs();
    g.form.GLENTRASET(100, 100);
    for (int call = 1; call <= 49; ++call) g.form.GLENTRADRAW();
    s.ENE[4] = LiveEnemy(270, 190);  // under particle 1 at (275.5165, 196) only at R = 200
    s.RENSA = 3;
    g.form.GLENTRADRAW();
    EXPECT_TRUE(s.ENE[4].BOMB);
    EXPECT_EQ(s.ENE[4].KILLTYPE, 3);
    EXPECT_EQ(s.RENSA, 4);
    EXPECT_EQ(s.SCORE, 160);
}

TEST(Ring, OverlappingSlotsKeepTwoRingsApart) {
    Game g;
    GameState& s = g.gs();
    g.form.GLENTRASET(10, 10);
    g.form.GLENTRASET(150, 50);
    ASSERT_TRUE(s.GLENTRA[0].FLAG);
    ASSERT_TRUE(s.GLENTRA[12].FLAG);
    // Slot 12: particle 12 of ring 0 by X and Y, head of ring 1 by FLAG, COUNT and R.
    EXPECT_EQ(s.GLENTRA[12].X, 10);
    EXPECT_EQ(s.GLENTRA[12].Y, 10);
    EXPECT_EQ(s.GLENTRA[13].X, 150);
    EXPECT_EQ(s.GLENTRA[24].Y, 50);
    std::vector<DrawCall>& draws = g.RecordDraws();
    s.FLIP = 0;
    g.form.GLENTRADRAW();
    ASSERT_EQ(draws.size(), 24u);
    EXPECT_EQ(draws[11].x, 14);  // ring 0, particle 12: 10 + 4 cos 6
    EXPECT_EQ(draws[11].y, 9);
    EXPECT_EQ(draws[12].x, 154);  // ring 1, particle 1
    EXPECT_EQ(draws[12].y, 52);
    EXPECT_EQ(s.GLENTRA[12].R, 4);
    EXPECT_EQ(s.GLENTRA[12].X, 10);
}

TEST(Ring, EnemyUnderManyParticlesIsDestroyedOnce) {
    // Two fresh rings on top of one enemy: all 24 particles at R = 4 lie in its box.
    Game g;
    GameState& s = g.gs();
    s.ENE[2] = LiveEnemy(100, 100);
    s.RENSA = 1;
    g.form.GLENTRASET(100, 100);
    g.form.GLENTRASET(101, 99);
    g.form.GLENTRADRAW();
    EXPECT_TRUE(s.ENE[2].BOMB);
    EXPECT_EQ(s.RENSA, 2);
    EXPECT_EQ(s.SCORE, 40);
    EXPECT_EQ(s.ENERGY, 8);
}

TEST(Ring, TwelfthRequestIsDroppedAndCutsTheChain) {
    Game g;
    GameState& s = g.gs();
    for (int i = 0; i < 11; ++i) g.form.GLENTRASET(i, i);
    for (int i = 0; i <= 120; i += 12) ASSERT_TRUE(s.GLENTRA[i].FLAG);
    EXPECT_EQ(s.GLENTRA[132].X, 10);  // particle 12 of the last ring

    ENEDATA& e = s.ENE[6];
    e.X = 77;
    e.Y = 88;
    e.BOMB = true;
    e.BOMBCOUNT = 3;
    e.KILLTYPE = 3;
    s.FLIP = 1;
    g.form.BOMBOM();
    EXPECT_FALSE(e.BOMB);
    EXPECT_EQ(e.KILLTYPE, 0);
    for (int i = 1; i <= 132; ++i) EXPECT_NE(s.GLENTRA[i].X, 77) << i;
}

TEST(Explosion, FrameSequencesByStartingParity) {
    struct Case {
        int firstFlip;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {1, {0, 1, 1, 2, 2, 3, 3}},
        {0, {0, 0, 1, 1, 2, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        for (int killtype : {1, 2, 3}) {
            Game g;
            GameState& s = g.gs();
            std::vector<DrawCall>& draws = g.RecordDraws();
            ENEDATA& e = s.ENE[0];  // slot 0 takes part in explosions too
            e.X = 30;
            e.Y = 40;
            e.BOMB = true;
            e.KILLTYPE = static_cast<uint8_t>(killtype);
            s.FLIP = static_cast<int16_t>(c.firstFlip);
            int calls = 0;
            while (e.BOMB && calls < 20) {
                g.form.BOMBOM();
                s.FLIP = static_cast<int16_t>(1 - s.FLIP);
                ++calls;
            }
            std::vector<int> frames;
            for (const DrawCall& d : draws) {
                frames.push_back(static_cast<int>(d.sprite) - static_cast<int>(Spr::BOMBSPR0));
                EXPECT_EQ(d.x, 30);
                EXPECT_EQ(d.y, 40);
            }
            EXPECT_EQ(frames, c.frames) << "first FLIP " << c.firstFlip;
            EXPECT_EQ(e.KILLTYPE, 0);
            EXPECT_EQ(e.BOMBCOUNT, 4);
            // Only dust and ring kills pass the chain on, at the enemy's position.
            EXPECT_EQ(s.GLENTRA[0].FLAG, killtype != 1) << "kill type " << killtype;
            if (killtype != 1) {
                EXPECT_EQ(s.GLENTRA[1].X, 30);
                EXPECT_EQ(s.GLENTRA[12].Y, 40);
            }
        }
    }
}

TEST(Chain, NoDustShotWhileARingRunsAndThePressIsUsedUp) {
    Game g;
    GameState& s = g.gs();
    s.GLENTRA[60].FLAG = true;  // any ring, not only the first
    s.ENERGY = 300;
    s.RENSA = 9;
    s.XREADY = true;
    s.XKEY = true;
    g.form.OWNMOVE();
    EXPECT_FALSE(s.DUST.FLAG);
    EXPECT_EQ(s.ENERGY, 300);
    EXPECT_EQ(s.RENSA, 9);
    s.GLENTRA[60].FLAG = false;
    g.form.OWNMOVE();  // X still held: nothing
    EXPECT_FALSE(s.DUST.FLAG);
    s.XKEY = false;
    g.form.OWNMOVE();
    s.XKEY = true;
    g.form.OWNMOVE();
    EXPECT_TRUE(s.DUST.FLAG);
    EXPECT_EQ(s.ENERGY, 165);
    EXPECT_EQ(s.RENSA, 0);
}

TEST(Chain, DustDoubleKillThenFirstRingKillScoresEightyAtThree) {
    Game g;
    GameState& s = g.gs();
    s.ENE[1] = LiveEnemy(100, 100);
    s.ENE[2] = LiveEnemy(104, 100);
    s.ENE[3] = LiveEnemy(100, 160);  // below: only a ring reaches it
    s.DUST = {108, 107, 0, -7, 0, true, false};
    ChainFrame(g);
    EXPECT_EQ(s.RENSA, 2);
    EXPECT_EQ(s.SCORE, 40);
    EXPECT_EQ(s.ENERGY, 12);
    EXPECT_FALSE(s.DUST.FLAG);
    EXPECT_TRUE(s.ENE[3].FLAG);

    int frames = 1;
    while (s.ENE[3].FLAG && frames < 100) {
        ChainFrame(g);
        ++frames;
    }
    ASSERT_FALSE(s.ENE[3].FLAG);
    EXPECT_EQ(s.ENE[3].KILLTYPE, 3);
    EXPECT_EQ(s.RENSA, 3);
    EXPECT_EQ(s.SCORE, 40 + 80);
    EXPECT_EQ(s.ENERGY, 12 + 12);
    // Two rings were started, one per dust kill.
    EXPECT_TRUE(s.GLENTRA[0].FLAG);
    EXPECT_TRUE(s.GLENTRA[12].FLAG);
}

TEST(Chain, TimingOfOneLink) {
    // Dust kill in frame 1 (FLIP 1 after the counters): explosion 0,1,1,2,2,3,3 ends in
    // frame 7, whose ring pass already draws R = 4; a ring kill explodes from the next frame.
    Game g;
    GameState& s = g.gs();
    s.ENE[1] = LiveEnemy(100, 100);
    s.ENE[2] = LiveEnemy(100, 160);
    s.DUST = {108, 107, 0, -7, 0, true, false};
    int ringFrame = 0, killFrame = 0, explodeFrame = 0;
    for (int f = 1; f <= 40 && !explodeFrame; ++f) {
        std::vector<DrawCall>& draws = g.RecordDraws();
        ChainFrame(g);
        if (!ringFrame && s.GLENTRA[0].FLAG) {
            ringFrame = f;
            EXPECT_EQ(s.GLENTRA[0].R, 4);
        }
        if (killFrame && !explodeFrame) {
            for (const DrawCall& d : draws)
                if (d.sprite == Spr::BOMBSPR0 && d.y == 160) explodeFrame = f;
        }
        if (!killFrame && !s.ENE[2].FLAG) {
            killFrame = f;
            for (const DrawCall& d : draws) EXPECT_FALSE(d.sprite == Spr::BOMBSPR0 && d.y == 160);
        }
    }
    EXPECT_EQ(ringFrame, 7);
    EXPECT_GT(killFrame, ringFrame);
    EXPECT_EQ(explodeFrame, killFrame + 1);
}

TEST(Chain, LongChainDoublesEveryLinkUpToTheCap) {
    // Twenty enemies in a row 40 px apart: each ring catches the next one.
    Game g;
    GameState& s = g.gs();
    for (int i = 1; i <= 20; ++i) s.ENE[i] = LiveEnemy(40 * (i - 1), 100);
    s.DUST = {8, 107, 0, -7, 0, true, false};
    std::vector<int> rensaAtKill;
    std::vector<int64_t> scoreAtKill;
    int alive = 20;
    for (int f = 0; f < 2000 && alive > 0; ++f) {
        ChainFrame(g);
        int now = 0;
        for (int i = 1; i <= 20; ++i) now += s.ENE[i].FLAG;
        if (now < alive) {
            ASSERT_EQ(now, alive - 1) << "one link per kill";
            rensaAtKill.push_back(s.RENSA);
            scoreAtKill.push_back(s.SCORE);
        }
        alive = now;
    }
    ASSERT_EQ(alive, 0);
    ASSERT_EQ(rensaAtKill.size(), 20u);
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(rensaAtKill[n - 1], n);
        // 20 for the dust kill, then 10 x 2^n for link n: 10 x 2^(n+1) - 20 in all.
        int64_t want = (n == 1) ? 20 : (int64_t{10} << (n + 1)) - 20;
        EXPECT_EQ(scoreAtKill[n - 1], want > 9999999 ? 9999990 : want) << "link " << n;
    }
    EXPECT_EQ(s.SCORE, 9999990);
    EXPECT_EQ(s.ENERGY, 540);
}

}  // namespace
}  // namespace orbiline
