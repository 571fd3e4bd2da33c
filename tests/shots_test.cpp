// The ship's normal shots and the dust shot: cooldown, flight, drawing and removal.
#include <gtest/gtest.h>

#include <vector>

#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

using testing::Game;
using testing::LiveEnemy;
using testing::SpriteDraws;

// The player's part of a stage frame, in loop order.
void PlayerFrame(Game& g) {
    // OWNSHOT and DUSTSHOTDRAW move and draw shots before OWNMOVE launches new ones. A shot is
    // therefore launched in one frame and first moved and drawn in the next.
    g.form.OWNSHOT();
    g.form.DUSTSHOTDRAW();
    g.form.OWNMOVE();
}

// From a fresh game, holding Z gives four frames without a shot and a launch on the fifth (see the
// cooldown table). The new shot sits in slot 1 at (80 + 8, 288 - 14) = (88, 274), and TAMAWAIT
// goes back to 0.
TEST(Shots, FirstShotLeavesOnTheFifthFrameAndIsFirstDrawnNextFrame) {
    Game g;
    GameState& s = g.gs();
    std::vector<DrawCall>& log = g.RecordDraws();
    s.ZKEY = true;
    for (int frame = 1; frame <= 4; ++frame) {
        PlayerFrame(g);
        EXPECT_FALSE(s.OWNTAMA[1].FLAG) << "frame " << frame;
    }
    PlayerFrame(g);
    ASSERT_TRUE(s.OWNTAMA[1].FLAG);
    EXPECT_FALSE(s.OWNTAMA[0].FLAG);  // slot 0 is never used
    EXPECT_EQ(s.OWNTAMA[1].X, 88);
    EXPECT_EQ(s.OWNTAMA[1].Y, 274);
    EXPECT_EQ(s.TAMAWAIT, 0);
    EXPECT_TRUE(SpriteDraws(log, Spr::TAMASPR).empty());

    PlayerFrame(g);
    auto shots = SpriteDraws(log, Spr::TAMASPR);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].x, s.OWNX + 8);
    // 288 - 25 = 263 = 274 - 11: the shot moved once by its speed of -11 before it was drawn.
    EXPECT_EQ(shots[0].y, s.OWNY - 25);
}

// The frames to the shot are 5 - TAMAWAIT. For example, 2 → 3 frames: the first held frame makes
// it 3, the second 4, and the third fires. Releasing Z neither resets nor advances the count.
TEST(Shots, CooldownKeepsItsValueWhileZIsUp) {
    // TAMAWAIT at release -> frames of the next press until the shot.
    const std::pair<int, int> cases[] = {{4, 1}, {2, 3}, {0, 5}};
    for (auto [wait, frames] : cases) {
        Game g;
        GameState& s = g.gs();
        s.TAMAWAIT = wait;
        s.ZKEY = false;
        PlayerFrame(g);
        EXPECT_EQ(s.TAMAWAIT, wait);
        s.ZKEY = true;
        int launchedAt = 0;
        // Stops at the first launch, so launchedAt stays 0 if six frames never fire.
        for (int f = 1; f <= 6 && !launchedAt; ++f) {
            PlayerFrame(g);
            if (s.OWNTAMA[1].FLAG) launchedAt = f;
        }
        EXPECT_EQ(launchedAt, frames) << "TAMAWAIT " << wait;
    }
}

// Slots 1..10 all flying (parked with zero speed, and OWNSHOT is never called here). With no free
// slot, TAMAWAIT holds at 4 instead of firing. Once slot 6 frees, the next frame fires there, not
// in slot 1 or at the end of the table, and TAMAWAIT resets.
TEST(Shots, FullTableWaitsReadyAndFiresOnTheFirstFreeSlot) {
    Game g;
    GameState& s = g.gs();
    for (int i = 1; i <= 10; ++i) s.OWNTAMA[i] = {50, 100 + i, 0, 0, true};
    s.TAMAWAIT = 4;
    s.ZKEY = true;
    g.form.OWNMOVE();
    EXPECT_EQ(s.TAMAWAIT, 4);
    s.OWNTAMA[6].FLAG = false;
    g.form.OWNMOVE();
    EXPECT_TRUE(s.OWNTAMA[6].FLAG);
    EXPECT_EQ(s.OWNTAMA[6].Y, s.OWNY - 14);
    EXPECT_EQ(s.TAMAWAIT, 0);
}

// A shot is freed only once its Y after the move is -24 or less; at -23 it still flies. In both
// cases it was drawn first.
TEST(Shots, ShotLeavesTheTopOnlyWhollyAbove) {
    // Y after the move -> still in flight.
    const std::pair<int, bool> cases[] = {{-24, false}, {-23, true}};
    for (auto [y, stays] : cases) {
        Game g;
        std::vector<DrawCall>& log = g.RecordDraws();
        // Placed 11 lower with speed -11, so the move lands it exactly on y.
        g.gs().OWNTAMA[2] = {40, y + 11, 0, -11, true};
        g.form.OWNSHOT();
        EXPECT_EQ(g.gs().OWNTAMA[2].FLAG, stays) << y;
        EXPECT_EQ(SpriteDraws(log, Spr::TAMASPR).size(), 1u);  // drawn either way
    }
}

// One shot moving to (70, 100) touches both enemies in the same frame. Each loses one HP, while
// the shot is freed once and drawn once, and TAMAHIT does not leak into shot 2, which is far away.
TEST(Shots, ShotOverTwoEnemiesDamagesBothAndIsRemovedOnce) {
    Game g;
    GameState& s = g.gs();
    std::vector<DrawCall>& log = g.RecordDraws();
    s.ENE[3] = LiveEnemy(50, 100);
    s.ENE[9] = LiveEnemy(60, 110);
    s.OWNTAMA[1] = {70, 111, 0, -11, true};  // moves to (70, 100)
    s.OWNTAMA[2] = {70, 211, 0, -11, true};  // far below: misses
    g.form.OWNSHOT();
    EXPECT_EQ(s.ENE[3].HP, 1);
    EXPECT_EQ(s.ENE[9].HP, 1);
    EXPECT_TRUE(s.ENE[3].FLAG);
    EXPECT_FALSE(s.OWNTAMA[1].FLAG);
    EXPECT_TRUE(s.OWNTAMA[2].FLAG);  // TAMAHIT was cleared after shot 1
    EXPECT_FALSE(s.TAMAHIT);
    EXPECT_EQ(s.SCORE, 0);
    // The striking shot is drawn before its flashes.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].sprite, Spr::TAMASPR);
    EXPECT_EQ(log[1].sprite, Spr::HITSPR);
    EXPECT_EQ(log[2].sprite, Spr::HITSPR);

    // A second hit destroys each of them and scores 30 and 12 energy apiece.
    s.OWNTAMA[1] = {70, 111, 0, -11, true};
    g.form.OWNSHOT();
    EXPECT_FALSE(s.ENE[3].FLAG);
    EXPECT_TRUE(s.ENE[3].BOMB);
    EXPECT_EQ(s.ENE[3].KILLTYPE, 1);
    EXPECT_EQ(s.SCORE, 60);
    EXPECT_EQ(s.ENERGY, 24);
    EXPECT_EQ(s.RENSA, 0);
}

// The dust shot is launched by OWNMOVE at (88, 274) and not drawn in that frame. The next
// DUSTSHOTDRAW moves it 7 up before drawing, so its first picture is at 274 - 7 = 267.
TEST(Dust, FirstDrawnSevenPixelsAboveItsLaunchPoint) {
    Game g;
    GameState& s = g.gs();
    std::vector<DrawCall>& log = g.RecordDraws();
    s.ENERGY = 200;
    s.XREADY = true;
    s.XKEY = true;
    PlayerFrame(g);
    ASSERT_TRUE(s.DUST.FLAG);
    EXPECT_TRUE(SpriteDraws(log, Spr::DUSTSPR1).empty());
    PlayerFrame(g);
    auto d = SpriteDraws(log, Spr::DUSTSPR1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].x, 80 + 8);
    EXPECT_EQ(d[0].y, 288 - 14 - 7);
}

// The picture alternates DUSTSPR1 and DUSTSPR2 from the fifth field of DUST. Starting at 0, the
// frames at -10, -17 and -24 show 1, 2, 1; the shot at -24 is drawn and then freed. The new shot's
// first frame shows 2, so the counter was not reset by DUSTSHOTSET.
TEST(Dust, AnimationCarriesOverToTheNextShot) {
    Game g;
    GameState& s = g.gs();
    std::vector<DrawCall>& log = g.RecordDraws();
    std::vector<Spr> seen;
    auto record = [&] {
        for (const DrawCall& c : log)
            if (c.sprite == Spr::DUSTSPR1 || c.sprite == Spr::DUSTSPR2) seen.push_back(c.sprite);
        log.clear();
    };
    // First shot: three frames in flight, then it leaves the top.
    s.DUST = {88, -3, 0, -7, 0, true, false};
    for (int i = 0; i < 3; ++i) {
        g.form.DUSTSHOTDRAW();
        record();
    }
    EXPECT_FALSE(s.DUST.FLAG);  // -24 is drawn, tested and freed
    // Called directly, so the X latch plays no part; 135 is just enough.
    s.ENERGY = 135;
    g.form.DUSTSHOTSET();
    g.form.DUSTSHOTDRAW();
    record();
    EXPECT_EQ(seen, (std::vector<Spr>{Spr::DUSTSPR1, Spr::DUSTSPR2, Spr::DUSTSPR1, Spr::DUSTSPR2}));
}

// -16 - 7 = -23 still flies: the same top limit as the normal shot.
TEST(Dust, StaysAtMinus23) {
    Game g;
    g.gs().DUST = {88, -16, 0, -7, 0, true, false};
    g.form.DUSTSHOTDRAW();
    EXPECT_EQ(g.gs().DUST.Y, -23);
    EXPECT_TRUE(g.gs().DUST.FLAG);
}

// DUSTSHOTSET while a dust shot flies changes nothing: the shot is not moved back, and neither
// energy nor RENSA is touched.
TEST(Dust, OneShotAtATimeAndRefusalsCostNothing) {
    Game g;
    GameState& s = g.gs();
    s.DUST = {88, 100, 0, -7, 0, true, false};
    s.ENERGY = 300;
    s.RENSA = 5;
    g.form.DUSTSHOTSET();
    EXPECT_EQ(s.DUST.Y, 100);
    EXPECT_EQ(s.ENERGY, 300);
    EXPECT_EQ(s.RENSA, 5);
}

// Moving from 107 to 100, the shot touches the enemies at (80, 100) and (85, 105) but not the one
// at x 150. Both are destroyed whatever their HP, with KILLTYPE 2. RENSA counts the two kills, the
// score rises by 40 and energy by 12 in all, and the strike ends the shot, clearing both FLAG and
// HIT.
TEST(Dust, StrikeDestroysEveryEnemyUnderItAndEndsTheShot) {
    Game g;
    GameState& s = g.gs();
    std::vector<DrawCall>& log = g.RecordDraws();
    s.ENE[1] = LiveEnemy(80, 100);
    s.ENE[2] = LiveEnemy(85, 105);
    s.ENE[2].HP = 1;
    s.ENE[4] = LiveEnemy(150, 100);
    s.DUST = {88, 107, 0, -7, 1, true, false};
    s.SCORE = 5;
    g.form.DUSTSHOTDRAW();
    EXPECT_EQ(SpriteDraws(log, Spr::DUSTSPR2).size(), 1u);  // drawn in its hit frame
    for (int i : {1, 2}) {
        EXPECT_FALSE(s.ENE[i].FLAG);
        EXPECT_TRUE(s.ENE[i].BOMB);
        EXPECT_EQ(s.ENE[i].KILLTYPE, 2);
    }
    EXPECT_TRUE(s.ENE[4].FLAG);
    EXPECT_EQ(s.RENSA, 2);
    EXPECT_EQ(s.SCORE, 45);
    EXPECT_EQ(s.ENERGY, 12);
    EXPECT_FALSE(s.DUST.FLAG);
    EXPECT_FALSE(s.DUST.HIT);
}

}  // namespace
}  // namespace orbiline
