/*
 * Checks the boss phase one step at a time: entry and its energy bonus, the march between X 0 and
 * 128 with a pattern change at each turn, damage from the ship's shots and the flash overlay, the
 * three volley patterns and their slot ranges in BOSSTAMA, and bullets freed at the bottom. Each
 * test builds a BossGame, which switches on the boss phase and records sprite draws, then calls
 * the game's methods directly. Counters advance only where a test calls CountCounters.
 */
#include <gtest/gtest.h>

#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

using testing::Game;

// A game in the boss phase, as the hand-over leaves it.
struct BossGame {
    // HP is set to 100, the value entry also leaves, so tests that skip BOSSSET still start from a
    // full boss; draw recording starts here, so log holds only what the test itself causes.
    BossGame() {
        g.gs().BOSSMODE = 1;
        g.gs().BOSS.HP = 100;
        g.RecordDraws();
    }
    Game g;
    // Binds into g, so g must stay declared before this member.
    std::vector<DrawCall>& log = g.draws;
    GameState& gs() { return g.gs(); }
    BOSSDATA& boss() { return g.gs().BOSS; }

    // The boss is alive at (x, 0) moving by vx.
    void Place(int x, int vx, int pattern = 0) {
        boss().FLAG = true;
        boss().X = x;
        boss().Y = 0;
        boss().VX = vx;
        boss().VY = 0;
        boss().PATTERN = static_cast<uint8_t>(pattern);
    }
    // Braced values follow SHOTDATA's order X, Y, VX, VY, FLAG (the tuple check in
    // SpreadAndFanGroups relies on it): a live shot rising 8 each frame.
    void Shot(int slot, int x, int y) { gs().OWNTAMA[slot] = {x, y, 0, -8, true}; }
    std::vector<DrawCall> Sprites(Spr s) const { return testing::SpriteDraws(log, s); }
    // Start slot of the volley launched in the last BOSSDRAW, or -1: a bullet launched this
    // frame has moved once from Y 64.
    int LaunchedStart() const {
        for (int i = 0; i <= 300; ++i) {
            const SHOTDATA& s = g.form.gs.BOSSTAMA[i];
            if (s.FLAG && s.Y == 64 + s.VY) return i;
        }
        return -1;
    }
};

TEST(BossEntry, EntersOnceWithAnEnergyBonusCappedAt540) {
    // Entry adds 135 and caps the result at 540: 404 becomes 539, 405 becomes exactly 540, 500 is
    // cut back to 540, and -3 still gets the full 135.
    const std::pair<int32_t, int32_t> cases[] = {{500, 540}, {-3, 132},  {0, 135},
                                                 {405, 540}, {404, 539}, {540, 540}};
    for (auto [before, after] : cases) {
        BossGame bg;
        bg.gs().ENERGY = before;
        bg.boss().X = 77;  // left from nowhere: entry places it
        bg.g.form.BOSSSET();
        EXPECT_EQ(bg.gs().ENERGY, after) << before;
        EXPECT_TRUE(bg.boss().FLAG);
        EXPECT_EQ(bg.boss().X, 0);
        EXPECT_EQ(bg.boss().Y, 0);
        EXPECT_EQ(bg.boss().VX, 2);
        EXPECT_EQ(bg.boss().PATTERN, 0);
        EXPECT_EQ(bg.boss().HP, 100);
        // Alive, destroyed or cleared: no second entry, no second bonus.
        bg.g.form.BOSSSET();
        EXPECT_EQ(bg.gs().ENERGY, after);
        bg.boss().FLAG = false;
        bg.boss().BOMB = true;
        bg.g.form.BOSSSET();
        EXPECT_FALSE(bg.boss().FLAG);
        EXPECT_EQ(bg.gs().ENERGY, after);
    }
}

TEST(BossEntry, NothingOutsideTheBossPhase) {
    BossGame bg;
    bg.gs().BOSSMODE = 0;
    bg.gs().ENERGY = 10;
    bg.g.form.BOSSSET();
    bg.g.form.BOSSDRAW();
    EXPECT_FALSE(bg.boss().FLAG);
    EXPECT_EQ(bg.gs().ENERGY, 10);
    EXPECT_TRUE(bg.log.empty());
}

TEST(BossMove, FirstFrameDrawnAtOriginThenMovedWithoutTurning) {
    BossGame bg;
    bg.gs().FLIP = 0;
    bg.gs().BOSSWAIT0 = 5;  // the first pass keeps whatever count it has
    bg.g.form.BOSSSET();
    bg.g.form.BOSSDRAW();
    // FLIP 0 selects BOSSSPR1; the body is drawn before the move, so the draw is at X 0 while X
    // becomes 2.
    auto body = bg.Sprites(Spr::BOSSSPR1);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0].x, 0);
    EXPECT_EQ(body[0].y, 0);
    EXPECT_EQ(bg.boss().X, 2);
    EXPECT_EQ(bg.boss().VX, 2);
    EXPECT_EQ(bg.boss().PATTERN, 0);
    EXPECT_EQ(bg.gs().BOSSWAIT0, 5);
    EXPECT_EQ(bg.LaunchedStart(), -1);
    // FLIP = 1 frames show the other body image.
    bg.log.clear();
    bg.gs().FLIP = 1;
    bg.g.form.BOSSDRAW();
    EXPECT_EQ(bg.Sprites(Spr::BOSSSPR1).size(), 0u);
    ASSERT_EQ(bg.Sprites(Spr::BOSSSPR2).size(), 1u);
    EXPECT_EQ(bg.Sprites(Spr::BOSSSPR2)[0].x, 2);
}

TEST(BossMove, TurnAdvancesPatternZeroesCountersAndFiresAtOnce) {
    // Each case puts the boss one step from a turning point (126 + 2 = 128, 2 - 2 = 0). The turn
    // reverses VX, steps PATTERN 0 to 1 to 2 and back to 0, and zeroes all three counters, so the
    // same call fires at that pattern's first start: 0, 101 or 201.
    struct Case {
        int x, vx, pattern, newPattern, newVX, start;
    } cases[] = {
        {126, 2, 0, 1, -2, 101},  // reaches 128: fan
        {2, -2, 1, 2, 2, 201},    // back at 0: aimed
        {126, 2, 2, 0, -2, 0},    // wraps to the spread
    };
    for (const Case& c : cases) {
        BossGame bg;
        bg.Place(c.x, c.vx, c.pattern);
        bg.gs().BOSSWAIT0 = 3;
        bg.gs().BOSSWAIT1 = 7;
        bg.gs().BOSSWAIT2 = 9;
        bg.g.form.BOSSDRAW();
        EXPECT_EQ(bg.boss().VX, c.newVX);
        EXPECT_EQ(bg.boss().PATTERN, c.newPattern);
        EXPECT_EQ(bg.gs().BOSSWAIT0 + bg.gs().BOSSWAIT1 + bg.gs().BOSSWAIT2, 0);
        EXPECT_EQ(bg.LaunchedStart(), c.start) << "pattern " << c.newPattern;
    }
}

TEST(BossDamage, ShotBoxEdgesWithTheBossAt40) {
    struct Case {
        int x, y;
        bool strikes;
    } cases[] = {
        {25, 30, true}, {103, 30, true}, {24, 30, false}, {104, 30, false},
        {60, 63, true}, {60, 64, false}, {60, -20, true},  // no top edge
    };
    // Hits count from X - 15 to X + 63 and for any Y below 64. With the boss at 40 that is 25 to
    // 103. A hit frees the shot, takes one HP, sets DAMAGE and zeroes DAMAGECOUNT.
    for (const Case& c : cases) {
        BossGame bg;
        bg.Place(38, 2);  // moves to 40 before the test
        bg.Shot(3, c.x, c.y);
        bg.gs().DAMAGECOUNT = 9;
        bg.g.form.BOSSDRAW();
        SCOPED_TRACE(::testing::Message() << "shot at " << c.x << "," << c.y);
        ASSERT_EQ(bg.boss().X, 40);
        EXPECT_EQ(bg.gs().OWNTAMA[3].FLAG, !c.strikes);
        EXPECT_EQ(bg.boss().HP, c.strikes ? 99 : 100);
        EXPECT_EQ(bg.boss().DAMAGE, c.strikes);
        EXPECT_EQ(bg.gs().DAMAGECOUNT, c.strikes ? 0 : 9);
    }
}

TEST(BossDamage, ThreeShotsInOneFrameCostThree) {
    BossGame bg;
    bg.Place(38, 2);
    for (int slot : {0, 4, 10}) bg.Shot(slot, 50, 10);
    bg.Shot(6, 150, 10);  // beside the boss
    bg.g.form.BOSSDRAW();
    // Each hit costs one HP, so 100 falls to 97; X 150 is past 40 + 63, so that shot flies on.
    EXPECT_EQ(bg.boss().HP, 97);
    for (int slot : {0, 4, 10}) EXPECT_FALSE(bg.gs().OWNTAMA[slot].FLAG);
    EXPECT_TRUE(bg.gs().OWNTAMA[6].FLAG);
    EXPECT_TRUE(bg.boss().FLAG);
}

TEST(BossDamage, DestroyingHitReturnsAtOnce) {
    BossGame bg;
    bg.Place(38, 2, 0);
    bg.boss().HP = 1;
    bg.Shot(2, 50, 10);
    bg.Shot(5, 60, 10);
    bg.gs().DAMAGECOUNT = 7;
    bg.gs().BOSSWAIT0 = 0;  // would fire
    for (int j : {0, 1, 2, 150, 300}) bg.gs().BOSSTAMA[j] = {10, 100, 0, 4, true};
    // The shot in slot 2 destroys the boss, and BOSSDRAW returns there: slot 5 goes untested,
    // DAMAGECOUNT keeps 7 where a plain hit would zero it, and every boss bullet is freed.
    bg.g.form.BOSSDRAW();
    EXPECT_TRUE(bg.boss().BOMB);
    EXPECT_FALSE(bg.boss().FLAG);
    EXPECT_EQ(bg.boss().HP, 0);
    EXPECT_FALSE(bg.gs().OWNTAMA[2].FLAG);
    EXPECT_TRUE(bg.gs().OWNTAMA[5].FLAG);  // not tested, flies on
    EXPECT_TRUE(bg.boss().DAMAGE);
    EXPECT_EQ(bg.gs().DAMAGECOUNT, 7);
    for (const SHOTDATA& s : bg.gs().BOSSTAMA) EXPECT_FALSE(s.FLAG);
    // Body drawn before the move; no overlay, no bullets drawn.
    EXPECT_EQ(bg.log.size(), 1u);
    EXPECT_EQ(bg.Sprites(Spr::GLENTRASPR2).size(), 0u);

    // Afterwards: no body and no shot test, but the overlay at the last position.
    bg.log.clear();
    // Once destroyed, a later BOSSDRAW draws only BOSSSPR1 at the last X, which is the sprite the
    // overlay uses on FLIP 1 frames.
    bg.gs().FLIP = 1;
    bg.g.form.BOSSDRAW();
    EXPECT_TRUE(bg.gs().OWNTAMA[5].FLAG);
    ASSERT_EQ(bg.log.size(), 1u);
    EXPECT_EQ(bg.log[0].sprite, Spr::BOSSSPR1);
    EXPECT_EQ(bg.log[0].x, 40);
}

TEST(BossDamage, OverlayAlternatesFlashImagesOnFlipZeroFrames) {
    BossGame bg;
    bg.Place(20, 2);
    bg.boss().DAMAGE = true;
    // On FLIP 0 the overlay is the flash named by FLASHFLIP, which then toggles: 0 gives FLASH1
    // and becomes 1, and 1 gives FLASH2 and becomes 0. On FLIP 1 the overlay is BOSSSPR1 and
    // FLASHFLIP is untouched, so the flashes alternate across FLIP 0 frames only.
    struct Step {
        int flip;
        Spr overlay;
        int flashflipAfter;
    } steps[] = {
        {0, Spr::BOSSFLASHSPR1, 1},
        {1, Spr::BOSSSPR1, 1},
        {0, Spr::BOSSFLASHSPR2, 0},
        {0, Spr::BOSSFLASHSPR1, 1},
    };
    for (const Step& s : steps) {
        bg.log.clear();
        bg.gs().FLIP = static_cast<int16_t>(s.flip);
        int before = bg.boss().X;
        bg.g.form.BOSSDRAW();
        ASSERT_GE(bg.log.size(), 2u);
        // The overlay is the second draw, at the moved position.
        EXPECT_EQ(bg.log[1].sprite, s.overlay);
        EXPECT_EQ(bg.log[1].x, before + 2);
        EXPECT_EQ(bg.log[0].x, before);
        EXPECT_EQ(bg.gs().FLASHFLIP, s.flashflipAfter);
    }
}

// One pass of 64 frames that begins at a turn into `pattern`, with the ship out of reach.
struct PassResult {
    std::vector<int> starts;  // start slot of each volley, in order
    int turns = 0;
};

PassResult RunPass(int pattern) {
    BossGame bg;
    bg.gs().OWNFLAG = false;
    // Starting at 2 and moving -2 with the previous pattern makes frame 0 a turn at X 0 into
    // `pattern`; the 63 later moves of 2 reach 126, one step short of the turn at 128. The
    // counters preset to 6 show that the turn zeroes them.
    bg.Place(2, -2, (pattern + 2) % 3);
    bg.gs().BOSSWAIT0 = 6;
    bg.gs().BOSSWAIT1 = 6;
    bg.gs().BOSSWAIT2 = 6;
    PassResult r;
    for (int frame = 0; frame < 64; ++frame) {
        bg.g.form.CountCounters();
        int vx = bg.boss().VX;
        bg.g.form.BOSSDRAW();
        if (bg.boss().VX != vx) ++r.turns;
        EXPECT_EQ(bg.boss().PATTERN, pattern);
        int start = bg.LaunchedStart();
        if (start >= 0) r.starts.push_back(start);
    }
    EXPECT_EQ(bg.boss().X, 126);
    return r;
}

TEST(BossBullets, VolleysPerPassAndTheirStartSlots) {
    // Spread fires on frames 0, 14, 28, 42 and 56, each volley three slots further on; aimed does
    // the same on 0, 15, 30, 45 and 60. Fan fires on 0, 25 and 50, at starts six apart, skipping
    // any start whose slot is still flying. The second volley passes the busy 107 and 113 and
    // lands at 119; the third gets 113, whose VY 6 bullet has left the field.
    const std::vector<int> expected[] = {
        {0, 3, 6, 9, 12},           // spread: every 14 frames
        {101, 119, 113},            // fan: every 25 frames, groups overlapping
        {201, 204, 207, 210, 213},  // aimed: every 15 frames
    };
    for (int p = 0; p < 3; ++p) {
        PassResult r = RunPass(p);
        EXPECT_EQ(r.turns, 1) << p;
        EXPECT_EQ(r.starts, expected[p]) << "pattern " << p;
    }
}

TEST(BossBullets, SpreadAndFanGroups) {
    BossGame bg;
    bg.Place(30, 2, 0);
    bg.g.form.BOSSTAMASET();
    // Spread bullets leave from X, X + 48 and X + 24 at Y 64.
    const SHOTDATA spread[] = {{30, 64, -2, 4, true}, {78, 64, 2, 4, true}, {54, 64, 0, 4, true}};
    for (int i = 0; i < 3; ++i) {
        const SHOTDATA& s = bg.gs().BOSSTAMA[i];
        EXPECT_EQ(std::tie(s.X, s.Y, s.VX, s.VY, s.FLAG),
                  std::tie(spread[i].X, spread[i].Y, spread[i].VX, spread[i].VY, spread[i].FLAG))
            << i;
    }
    EXPECT_FALSE(bg.gs().BOSSTAMA[3].FLAG);

    bg.boss().PATTERN = 1;
    bg.gs().BOSSTAMA[101].FLAG = true;           // first start busy: the next start is used
    bg.gs().BOSSTAMA[112] = {0, 0, 0, 0, true};  // in the group: overwritten anyway
    // Only the start slot is checked for being busy: with 101 taken, the group uses 107 to 122 and
    // overwrites the busy 112. Six bullets come from X with VY 4 to 9, five from X + 48 and five
    // from X + 24 with VY 5 to 9.
    bg.g.form.BOSSTAMASET();
    for (int k = 0; k < 16; ++k) {
        const SHOTDATA& s = bg.gs().BOSSTAMA[107 + k];
        int x = k <= 5 ? 30 : k <= 10 ? 78 : 54;
        int vx = k <= 5 ? -2 : k <= 10 ? 2 : 0;
        int vy = k <= 5 ? 4 + k : k <= 10 ? k - 1 : k - 6;
        EXPECT_TRUE(s.FLAG) << k;
        EXPECT_EQ(s.X, x) << k;
        EXPECT_EQ(s.Y, 64) << k;
        EXPECT_EQ(s.VX, vx) << k;
        EXPECT_EQ(s.VY, vy) << k;
    }
    EXPECT_FALSE(bg.gs().BOSSTAMA[123].FLAG);
}

TEST(BossBullets, AimedVelocities) {
    struct Case {
        int ownX, ownY, bossX;
        int vx[3];
    } cases[] = {
        {80, 288, 0, {2, 1, 2}},     // 1.68, 0.90, 1.61
        {15, 48, 30, {4, -20, -9}},  // 4.5 and -19.5 to even, -9.375
    };
    for (const Case& c : cases) {
        BossGame bg;
        bg.Place(c.bossX, 2, 2);
        bg.gs().OWNX = c.ownX;
        bg.gs().OWNY = c.ownY;
        bg.g.form.BOSSTAMASET();
        const int x[3] = {c.bossX, c.bossX + 48, c.bossX + 24}, vy[3] = {4, 4, 5};
        for (int k = 0; k < 3; ++k) {
            const SHOTDATA& s = bg.gs().BOSSTAMA[201 + k];
            EXPECT_TRUE(s.FLAG);
            EXPECT_EQ(s.X, x[k]);
            EXPECT_EQ(s.Y, 64);
            EXPECT_EQ(s.VY, vy[k]);
            // VX is computed as a real from the ship's position and rounded to the nearest
            // integer, with ties going to the even neighbour.
            EXPECT_EQ(s.VX, c.vx[k]) << "ship " << c.ownX << "," << c.ownY << " slot " << k;
        }
    }
}

TEST(BossBullets, NoVolleyWhenCounterRunsOrStartsAreTaken) {
    {
        BossGame bg;
        bg.Place(30, 2, 1);
        bg.gs().BOSSWAIT1 = 1;
        bg.g.form.BOSSTAMASET();
        for (const SHOTDATA& s : bg.gs().BOSSTAMA) EXPECT_FALSE(s.FLAG);
    }
    {
        // Every aimed start but the last is in flight; start 300 would need slots 301, 302.
        BossGame bg;
        bg.Place(30, 2, 2);
        // Aimed starts run 201, 204 and so on up to 300; the one free start would need slots 301
        // and 302, past index 300, so nothing is written.
        for (int i = 201; i <= 297; i += 3) bg.gs().BOSSTAMA[i].FLAG = true;
        bg.gs().BOSSTAMA[299] = {1, 2, 3, 4, false};
        bg.g.form.BOSSTAMASET();
        EXPECT_FALSE(bg.gs().BOSSTAMA[300].FLAG);
        EXPECT_FALSE(bg.gs().BOSSTAMA[298].FLAG);
        EXPECT_EQ(bg.gs().BOSSTAMA[299].X, 1);
    }
    {
        // Destroyed boss: no volley even with every counter at 0.
        BossGame bg;
        bg.Place(30, 2, 0);
        bg.boss().FLAG = false;
        bg.boss().BOMB = true;
        bg.g.form.BOSSTAMASET();
        EXPECT_FALSE(bg.gs().BOSSTAMA[0].FLAG);
    }
}

TEST(BossBullets, FreedAtTheBottomAfterTheirLastDraw) {
    // The bullet is drawn at its Y and then moved, and it is freed when the move reaches 316. With
    // VY 4 the last draw is the 63rd, at 64 + 62 * 4 = 312; with VY 9 it is the 28th, at 64 + 27 *
    // 9 = 307. OWNFLAG off keeps the bullet from hitting the ship.
    for (auto [vy, draws, lastY] : {std::tuple{4, 63, 312}, std::tuple{9, 28, 307}}) {
        BossGame bg;
        bg.gs().OWNFLAG = false;
        bg.gs().BOSSTAMA[40] = {300, 64, 0, vy, true};
        int frames = 0;
        while (bg.gs().BOSSTAMA[40].FLAG && frames < 100) {
            bg.g.form.BOSSTAMADRAW();
            ++frames;
        }
        auto d = bg.Sprites(Spr::GLENTRASPR2);
        EXPECT_EQ(static_cast<int>(d.size()), draws) << vy;
        EXPECT_EQ(frames, draws);
        EXPECT_EQ(d.back().y, lastY);
    }
}

}  // namespace
}  // namespace orbiline
