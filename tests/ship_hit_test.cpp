// What hits the ship: the enemies' shots (tested in OWNMOVE) and the boss's bullets (tested
// in BOSSTAMADRAW, where they move first). One table over both sources: their hit boxes and
// their handling of the last life differ on purpose (KEPT(ship-hit-boxes)).
#include <gtest/gtest.h>

#include <vector>

#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

using testing::Game;

struct Source {
    const char* name;
    // The hit box, strict on every side: a projectile at (OWNX + dx, OWNY + dy) hits when
    // x0 < dx < x1 and y0 < dy < y1.
    int x0, x1, y0, y1;
    // Puts a flying projectile in `slot` so that it is tested at (x, y).
    void (*place)(GameState& s, int slot, int x, int y);
    SHOTDATA& (*at)(GameState& s, int slot);
    // The procedure that tests it.
    void (*test)(Form1& f);
};

const Source kSources[] = {
    {"enemy shot", -7, 23, -8, 24,
     [](GameState& s, int i, int x, int y) {
         s.ENESHOT[i] = {x, y, 0, 4, true};
     },
     [](GameState& s, int i) -> SHOTDATA& { return s.ENESHOT[i]; }, [](Form1& f) { f.OWNMOVE(); }},
    // Tested where it moves to: one right and four down from where it is drawn.
    {"boss bullet", -9, 25, -8, 26,
     [](GameState& s, int i, int x, int y) {
         s.BOSSTAMA[i] = {x - 1, y - 4, 1, 4, true};
     },
     [](GameState& s, int i) -> SHOTDATA& { return s.BOSSTAMA[i]; }, [](Form1& f) { f.BOSSTAMADRAW(); }},
};

// A game with the ship at (80, 200), no key held, and FLIP 1 (the shield costs nothing).
struct ShipGame {
    ShipGame() {
        s.OWNX = 80;
        s.OWNY = 200;
        s.FLIP = 1;
    }
    Game g;
    GameState& s = g.gs();
};

TEST(ShipHit, BoxEdgesAreStrictOnAllFourSides) {
    for (const Source& src : kSources) {
        struct Case {
            int dx, dy;
            bool hits;
        };
        const Case cases[] = {
            {src.x0, 0, false},
            {src.x0 + 1, 0, true},
            {src.x1 - 1, 0, true},
            {src.x1, 0, false},
            {0, src.y0, false},
            {0, src.y0 + 1, true},
            {0, src.y1 - 1, true},
            {0, src.y1, false},
            {src.x0 + 1, src.y0 + 1, true},
            {src.x1 - 1, src.y1 - 1, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << src.name << " at " << c.dx << "," << c.dy);
            ShipGame sg;
            src.place(sg.s, 5, 80 + c.dx, 200 + c.dy);
            src.test(sg.g.form);
            EXPECT_EQ(src.at(sg.s, 5).FLAG, !c.hits);
            EXPECT_EQ(sg.s.LIFE, c.hits ? 9 : 10);
            EXPECT_EQ(sg.s.MUTEKI, c.hits);
        }
    }
}

TEST(ShipHit, TwoInOneFrameCostOneLifeAndTheSecondPassesThrough) {
    for (const Source& src : kSources) {
        SCOPED_TRACE(src.name);
        ShipGame sg;
        src.place(sg.s, 3, 80, 200);
        src.place(sg.s, 7, 81, 201);
        src.test(sg.g.form);
        EXPECT_FALSE(src.at(sg.s, 3).FLAG);
        EXPECT_TRUE(src.at(sg.s, 7).FLAG);
        EXPECT_EQ(sg.s.LIFE, 9);
        EXPECT_TRUE(sg.s.MUTEKI);
    }
}

TEST(ShipHit, ShieldSwallowsEveryTouchingOneWithoutCost) {
    for (const Source& src : kSources) {
        SCOPED_TRACE(src.name);
        ShipGame sg;
        sg.s.SHIELD = true;
        sg.s.ENERGY = 100;
        src.place(sg.s, 0, 80, 200);
        src.place(sg.s, 1, 85, 200);
        src.place(sg.s, 2, 120, 200);  // out of the box
        src.test(sg.g.form);
        EXPECT_FALSE(src.at(sg.s, 0).FLAG);
        EXPECT_FALSE(src.at(sg.s, 1).FLAG);
        EXPECT_TRUE(src.at(sg.s, 2).FLAG);
        EXPECT_EQ(sg.s.LIFE, 10);
        EXPECT_FALSE(sg.s.MUTEKI);
        EXPECT_EQ(sg.s.ENERGY, 100);
    }
}

TEST(ShipHit, WhileInvulnerableTheyPassWithOrWithoutShield) {
    for (const Source& src : kSources)
        for (bool shield : {false, true}) {
            SCOPED_TRACE(::testing::Message() << src.name << (shield ? ", shield" : ""));
            ShipGame sg;
            sg.s.MUTEKI = true;
            sg.s.SHIELD = shield;
            sg.s.ENERGY = 100;
            src.place(sg.s, 0, 80, 200);
            src.test(sg.g.form);
            EXPECT_TRUE(src.at(sg.s, 0).FLAG);
            EXPECT_EQ(sg.s.LIFE, 10);
        }
}

// The last life: the ship explodes, and what flies on finds no ship to hit. Below one life
// (never reached in play) the two sources part: an enemy shot kills only from 0 or 1 and
// OWNMOVE clamps the lives at 0 every frame, hit or not; a boss bullet clamps a negative
// count to 0 first and so always kills.
TEST(ShipHit, LastLifeAndTheLivesClamp) {
    struct Case {
        int lifeBefore;
        bool hit;
        int enemyLife;
        bool enemyKills;
        int bossLife;
        bool bossKills;
    };
    const Case cases[] = {
        {1, true, 0, true, 0, true},
        {0, true, 0, true, 0, true},
        {-1, true, 0, false, 0, true},
        {-3, false, 0, false, -3, false},
    };
    for (const Case& c : cases)
        for (const Source& src : kSources) {
            SCOPED_TRACE(::testing::Message() << src.name << ", " << c.lifeBefore << " lives");
            const bool boss = &src == &kSources[1];
            ShipGame sg;
            sg.s.LIFE = c.lifeBefore;
            sg.s.OWNBOMBCOUNT = 3;
            if (c.hit) {
                src.place(sg.s, 5, 80, 200);
                src.place(sg.s, 9, 84, 200);
            }
            src.test(sg.g.form);
            const bool kills = boss ? c.bossKills : c.enemyKills;
            EXPECT_EQ(sg.s.LIFE, boss ? c.bossLife : c.enemyLife);
            EXPECT_EQ(sg.s.OWNFLAG, !kills);
            EXPECT_EQ(sg.s.OWNBOMBFLAG, kills);
            EXPECT_EQ(sg.s.OWNBOMBCOUNT, kills ? 0 : 3);
            if (c.hit) {
                EXPECT_TRUE(src.at(sg.s, 9).FLAG) << "the second one passes";
            }
        }
}

}  // namespace
}  // namespace orbiline
