// The player ship: movement bounds, shield energy, its last frame, the dust shot key.
// What hits it: ship_hit_test.cpp.
#include <gtest/gtest.h>

#include <vector>

#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

using testing::Game;
using testing::SpritesDrawn;

// One OWNMOVE from (x, y) with the four arrow keys as given, and the position the ship must end
// at.
struct MoveCase {
    int x, y;
    bool up, down, left, right;
    int wantX, wantY;
};

// Each row is one frame from a fresh game. A step is 5 pixels across and 6 up or down, which keeps
// the ship on the grid the soak checks (OWNX = 80 + 5k, OWNY = 288 + 6k). Opposite keys cancel
// except where one side is refused: at y 300, down is refused and up moves to 294, while at 294
// both move and the ship stays put. Likewise at x 170, right is refused and left moves to 165.
TEST(Ship, MovementBoundsSeeThePreviousStep) {
    const MoveCase cases[] = {
        {80, 288, false, true, false, false, 80, 294},   {80, 294, false, true, false, false, 80, 300},
        {80, 300, false, true, false, false, 80, 300},  // 320 > 324 fails
        {80, 300, true, true, false, false, 80, 294},   // only at the bottom do both keys move
        {80, 294, true, true, false, false, 80, 294},    {80, 54, true, false, false, false, 80, 48},
        {80, 48, true, false, false, false, 80, 48},     {165, 100, false, false, false, true, 170, 100},
        {170, 100, false, false, false, true, 170, 100},  // 192 > 195 fails
        {170, 100, false, false, true, true, 165, 100},  {165, 100, false, false, true, true, 165, 100},
        {-10, 100, false, false, true, false, -15, 100}, {-15, 100, false, false, true, false, -15, 100},
    };
    // A new Game for each row, so nothing left over from an earlier row shapes the result.
    for (const MoveCase& c : cases) {
        Game g;
        GameState& s = g.gs();
        s.OWNX = c.x;
        s.OWNY = c.y;
        s.UPKEY = c.up;
        s.DOWNKEY = c.down;
        s.LEFTKEY = c.left;
        s.RIGHTKEY = c.right;
        g.form.OWNMOVE();
        EXPECT_EQ(s.OWNX, c.wantX) << "from " << c.x << "," << c.y;
        EXPECT_EQ(s.OWNY, c.wantY) << "from " << c.x << "," << c.y;
    }
}

// The shield charges 3 only on FLIP 0 frames (3 → 0), and a FLIP 1 frame is free. It stays on
// while the charge leaves the energy at zero or above. The next paid frame takes it to -3 and
// turns it off. That is where the soak's lower bound of -3 for ENERGY comes from.
TEST(Ship, ShieldPaysOnFlipZeroFramesAndGoesOffAfterTheTest) {
    Game g;
    GameState& s = g.gs();
    std::vector<DrawCall>& log = g.RecordDraws();

    s.SHIELD = true;
    s.ENERGY = 3;
    s.FLIP = 0;
    g.form.OWNMOVE();
    EXPECT_TRUE(s.SHIELD);
    EXPECT_EQ(s.ENERGY, 0);
    // Ship first, then the shield picture for this FLIP: SHIELDSPR1 on 0, SHIELDSPR2 on 1.
    EXPECT_EQ(SpritesDrawn(log), (std::vector<Spr>{Spr::OWNSPR, Spr::SHIELDSPR1}));

    log.clear();
    s.FLIP = 1;  // free frame
    g.form.OWNMOVE();
    EXPECT_TRUE(s.SHIELD);
    EXPECT_EQ(s.ENERGY, 0);
    EXPECT_EQ(SpritesDrawn(log), (std::vector<Spr>{Spr::OWNSPR, Spr::SHIELDSPR2}));

    s.FLIP = 0;
    g.form.OWNMOVE();
    EXPECT_FALSE(s.SHIELD);
    EXPECT_EQ(s.ENERGY, -3);

    // From 2 the charge leaves -1 and the shield goes off, yet it is still drawn in that last
    // frame, since the test comes after the drawing.
    Game g2;
    g2.gs().SHIELD = true;
    g2.gs().ENERGY = 2;
    g2.gs().FLIP = 0;
    std::vector<DrawCall>& log2 = g2.RecordDraws();
    g2.form.OWNMOVE();
    EXPECT_FALSE(g2.gs().SHIELD);
    EXPECT_EQ(g2.gs().ENERGY, -1);
    EXPECT_EQ(SpritesDrawn(log2), (std::vector<Spr>{Spr::OWNSPR, Spr::SHIELDSPR1}));
}

// A shot at dx, dy 0 lies inside the enemy-shot box. From one life it leaves 0 lives, takes the
// ship off, starts its explosion and resets OWNBOMBCOUNT. The ship's picture for that frame is
// drawn all the same.
TEST(Ship, LastLifeKillsTheShipWhichIsStillDrawnThatFrame) {
    for (int flip : {0, 1}) {
        Game g;
        GameState& s = g.gs();
        std::vector<DrawCall>& log = g.RecordDraws();
        s.LIFE = 1;
        s.FLIP = static_cast<int16_t>(flip);
        s.OWNBOMBCOUNT = 3;
        s.ENESHOT[0] = {s.OWNX, s.OWNY, 0, 4, true};
        g.form.OWNMOVE();
        EXPECT_EQ(s.LIFE, 0);
        EXPECT_FALSE(s.OWNFLAG);
        EXPECT_TRUE(s.OWNBOMBFLAG);
        EXPECT_EQ(s.OWNBOMBCOUNT, 0);
        EXPECT_EQ(SpritesDrawn(log),
                  (std::vector<Spr>{Spr::OWNSPR, flip == 0 ? Spr::OWNSPR : Spr::OWNMUTEKISPR}));

        // From now on the ship does nothing at all.
        log.clear();
        s.LEFTKEY = true;
        s.ZKEY = true;
        // With Z held and TAMAWAIT 4, a live ship would launch into OWNTAMA[1] this frame (see the
        // full-table test in shots_test), so an empty slot proves the dead ship fires nothing.
        s.TAMAWAIT = 4;
        g.form.OWNMOVE();
        EXPECT_TRUE(log.empty());
        // 80 is the X of a fresh game, so LEFT held moved nothing.
        EXPECT_EQ(s.OWNX, 80);
        EXPECT_FALSE(s.OWNTAMA[1].FLAG);
    }
}

TEST(Ship, InvulnerablePictureAlternatesWithFlip) {
    for (int flip : {0, 1}) {
        Game g;
        std::vector<DrawCall>& log = g.RecordDraws();
        g.gs().MUTEKI = true;
        g.gs().FLIP = static_cast<int16_t>(flip);
        g.form.OWNMOVE();
        EXPECT_EQ(SpritesDrawn(log),
                  (std::vector<Spr>{Spr::OWNSPR, flip == 0 ? Spr::OWNSPR : Spr::OWNMUTEKISPR}));
    }
}

// XREADY is the latch: a press takes it, and only releasing X sets it again. A press with 134
// energy, one short of the 135 a dust shot costs, still takes the latch. Frames that go on holding
// X then neither fire nor charge, even with 300.
TEST(Ship, AnXPressAsksForTheDustShotOnlyInItsFirstFrame) {
    Game g;
    GameState& s = g.gs();
    s.XREADY = true;  // X was up at the end of the previous frame
    s.XKEY = true;
    s.ENERGY = 134;
    g.form.OWNMOVE();  // too little energy: the press is used up
    EXPECT_FALSE(s.DUST.FLAG);
    EXPECT_FALSE(s.XREADY);
    s.ENERGY = 300;
    for (int i = 0; i < 3; ++i) g.form.OWNMOVE();  // still held
    EXPECT_FALSE(s.DUST.FLAG);
    EXPECT_EQ(s.ENERGY, 300);

    s.XKEY = false;
    g.form.OWNMOVE();
    EXPECT_TRUE(s.XREADY);
    s.XKEY = true;
    // The fresh press fires: 300 - 135 = 165.
    g.form.OWNMOVE();
    EXPECT_TRUE(s.DUST.FLAG);
    EXPECT_EQ(s.ENERGY, 165);
}

// 135 is the exact price and leaves 0. Launching also resets RENSA. The shot starts at (OWNX + 8,
// OWNY - 14), the same point a normal shot leaves from.
TEST(Ship, DustShotWithExactlyEnoughEnergyLeavesZero) {
    Game g;
    GameState& s = g.gs();
    s.XREADY = true;
    s.XKEY = true;
    s.ENERGY = 135;
    s.RENSA = 7;
    g.form.OWNMOVE();
    ASSERT_TRUE(s.DUST.FLAG);
    EXPECT_EQ(s.ENERGY, 0);
    EXPECT_EQ(s.RENSA, 0);
    EXPECT_EQ(s.DUST.X, s.OWNX + 8);
    EXPECT_EQ(s.DUST.Y, s.OWNY - 14);
}

}  // namespace
}  // namespace orbiline
