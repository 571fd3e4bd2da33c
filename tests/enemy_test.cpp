// Enemy spawning, the eight flight patterns with their fire ages, and enemy volleys.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/fixture.hpp"

namespace orbiline {
namespace {

using testing::Game;

// Spawns an enemy of the given kind into the first free slot, as a spawn frame does.
void Spawn(Game& g, int kind) {
    // ENESET only spawns when the cycle counter is at zero (see OnlyWhenTheCycleIsAtZero), so the
    // counter is forced there first.
    g.gs().SPAWNCOUNT = 0;
    // The kind is the integer part of eight times the queued number. Queuing the middle of a
    // kind's eighth keeps it clear of the bucket edges: kind 3 queues 3.5 / 8 = 0.4375, and 8 ×
    // 0.4375 = 3.5 gives kind 3.
    g.form.random.Queue((kind + 0.5) / 8);
    g.form.ENESET();
}

// One recorded frame: enemy 1's COUNT and position after ENEDRAW, and whether it launched a volley
// that frame.
struct Step {
    int count, x, y;
    bool fired;
};

// Flies enemy 1 until it retires, recording every frame; volleys are seen through
// slot 0 of the shot table, cleared before each frame.
std::vector<Step> Fly(Game& g, int maxFrames = 400) {
    std::vector<Step> out;
    ENEDATA& e = g.gs().ENE[1];
    // The loop ends when the enemy retires (FLAG cleared) or after maxFrames, so a kind that never
    // leaves cannot loop forever.
    for (int f = 0; f < maxFrames && e.FLAG; ++f) {
        // A volley takes the first triple that starts at a free even slot. With every flag
        // cleared, a volley launched this frame lands in slot 0, so that flag alone tells whether
        // the enemy fired.
        for (SHOTDATA& s : g.gs().ENESHOT) s.FLAG = false;
        g.form.ENEDRAW();
        out.push_back({e.COUNT, e.X, e.Y, g.gs().ENESHOT[0].FLAG});
    }
    return out;
}

TEST(Enemy, KindZeroFrameTable) {
    Game g;
    Spawn(g, 0);
    ASSERT_EQ(g.gs().ENE[1].KIND, 0);
    std::map<int, std::pair<int, int>> volleys;  // count -> shot start
    std::map<int, Step> byCount;
    ENEDATA& e = g.gs().ENE[1];
    while (e.FLAG) {
        for (SHOTDATA& s : g.gs().ENESHOT) s.FLAG = false;
        g.form.ENEDRAW();
        byCount[e.COUNT] = {e.COUNT, e.X, e.Y, g.gs().ENESHOT[0].FLAG};
        // The shot's start is kept to check the launch offset. Each volley starts 8 right of and
        // 32 below the enemy: the enemy at (1, 55) on COUNT 1 fires from (9, 87).
        if (g.gs().ENESHOT[0].FLAG) volleys[e.COUNT] = {g.gs().ENESHOT[0].X, g.gs().ENESHOT[0].Y};
    }
    // The rows sample the path. X rises by one each frame with COUNT, while Y falls from 55 to 0
    // by COUNT 48 and climbs back past 320. Only COUNTs 1, 40 and 75 fire.
    const Step table[] = {
        {1, 1, 55, true},   {2, 2, 53, false}, {3, 3, 51, false},  {4, 4, 48, false},  {18, 18, 22, false},
        {38, 38, 2, false}, {40, 40, 2, true}, {48, 48, 0, false}, {75, 75, 18, true}, {162, 162, 325, false},
    };
    for (const Step& row : table) {
        const Step& got = byCount.at(row.count);
        EXPECT_EQ(got.x, row.x) << "COUNT " << row.count;
        EXPECT_EQ(got.y, row.y) << "COUNT " << row.count;
        EXPECT_EQ(got.fired, row.fired) << "COUNT " << row.count;
    }
    // The last COUNT recorded is the retiring frame, where Y is 325, past 320.
    EXPECT_EQ(byCount.rbegin()->first, 162);
    EXPECT_EQ(volleys, (std::map<int, std::pair<int, int>>{{1, {9, 87}}, {40, {48, 34}}, {75, {83, 50}}}));
}

TEST(Enemy, ParabolaTiesRoundToEven) {
    // wantY holds Y at eight X values 20 apart. Kind 1 mirrors kind 0, starting at X 160 instead
    // of 0, so its X 142 − 20n matches kind 0's X 18 + 20n.
    const int wantY[] = {22, 2, 2, 22, 62, 122, 202, 302};
    for (int kind : {0, 1}) {
        Game g;
        Spawn(g, kind);
        std::map<int, int> yAtX;
        for (const Step& s : Fly(g)) yAtX[s.x] = s.y;
        for (int n = 0; n < 8; ++n) {
            int x = kind == 0 ? 18 + 20 * n : 142 - 20 * n;
            EXPECT_EQ(yAtX.at(x), wantY[n]) << "kind " << kind << " X " << x;
        }
    }
}

TEST(Enemy, EveryKindFromFirstDrawToRetirement) {
    struct Case {
        int kind;
        int firstX, firstY;
        // When checkLastX is false, lastX is ignored and only the final Y is compared.
        bool checkLastX;
        int lastX, lastY, age;
        std::vector<int> fireAges;
    };
    const Case cases[] = {
        {0, 1, 55, true, 162, 325, 162, {1, 40, 75}},
        {1, 159, 55, true, -2, 325, 162, {1, 40, 75}},
        {2, 1, 2, true, 193, 322, 193, {1, 48, 72, 100}},
        {3, 159, 2, true, -19, 322, 179, {1, 48, 72, 100}},
        {4, 52, 1, false, 0, 321, 321, {1, 20, 52, 84, 116, 148}},
        {5, 107, 1, false, 0, 321, 321, {1, 20, 52, 84, 116, 148}},
        {6, 46, 1, false, 0, 321, 321, {1, 40, 85, 130}},
        {7, 110, 1, false, 0, 321, 321, {1, 40, 85, 130}},
    };
    for (const Case& c : cases) {
        Game g;
        Spawn(g, c.kind);
        ASSERT_EQ(g.gs().ENE[1].KIND, c.kind);
        std::vector<Step> path = Fly(g);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front().x, c.firstX) << "kind " << c.kind;
        EXPECT_EQ(path.front().y, c.firstY) << "kind " << c.kind;
        EXPECT_FALSE(g.gs().ENE[1].FLAG) << "kind " << c.kind;
        if (c.checkLastX) {
            EXPECT_EQ(path.back().x, c.lastX) << "kind " << c.kind;
        }
        EXPECT_EQ(path.back().y, c.lastY) << "kind " << c.kind;
        EXPECT_EQ(path.back().count, c.age) << "kind " << c.kind;
        // A path length equal to the age shows that COUNT is 1 on the first draw and rises by one
        // each frame, the retiring frame included.
        EXPECT_EQ(static_cast<int>(path.size()), c.age);
        std::vector<int> fired;
        for (const Step& s : path)
            if (s.fired) fired.push_back(s.count);
        // Every kind fires on its first draw, at COUNT 1, and then at its own later ages.
        EXPECT_EQ(fired, c.fireAges) << "kind " << c.kind;
        // Alive until the frame whose Y passes 320.
        for (size_t i = 0; i + 1 < path.size(); ++i) EXPECT_LE(path[i].y, 320) << "kind " << c.kind;
    }
}

TEST(Enemy, KindTwoReaches320AliveAndRetiresOneFrameLater) {
    Game g;
    Spawn(g, 2);
    std::vector<Step> path = Fly(g);
    ASSERT_GE(path.size(), 2u);
    // On the second-to-last frame kind 2 is still alive at Y exactly 320. It retires the next
    // frame at Y 322, so retirement needs Y > 320, not Y >= 320.
    const Step& before = path[path.size() - 2];
    EXPECT_EQ(before.x, 192);
    EXPECT_EQ(before.y, 320);
}

TEST(Enemy, KindSixAdvancesExactlyOnePerFrame) {
    Game g;
    Spawn(g, 6);
    std::vector<Step> path = Fly(g);
    // Spawn sets Y to 0 for kind 6, so Y equal to COUNT means one pixel a frame, starting at Y 1
    // on the first draw.
    for (const Step& s : path) ASSERT_EQ(s.y, s.count);
}

TEST(Enemy, SpriteByKindAndFlip) {
    // The column index is FLIP. Kinds 2, 3, 6 and 7 draw the same sprite either way.
    const Spr want[8][2] = {
        {Spr::ENESPR2, Spr::ENESPR3}, {Spr::ENESPR2, Spr::ENESPR3}, {Spr::ENESPR1, Spr::ENESPR1},
        {Spr::ENESPR1, Spr::ENESPR1}, {Spr::ENESPR4, Spr::ENESPR5}, {Spr::ENESPR4, Spr::ENESPR5},
        {Spr::ENESPR2, Spr::ENESPR2}, {Spr::ENESPR2, Spr::ENESPR2},
    };
    for (int kind = 0; kind < 8; ++kind) {
        for (int flip : {0, 1}) {
            Game g;
            Spawn(g, kind);
            g.gs().FLIP = static_cast<int16_t>(flip);
            std::vector<DrawCall>& log = g.RecordDraws();
            g.form.ENEDRAW();
            // With only enemy 1 alive, one ENEDRAW makes exactly one draw call, at the position it
            // has just computed.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].sprite, want[kind][flip]) << "kind " << kind << " flip " << flip;
            EXPECT_EQ(log[0].x, g.gs().ENE[1].X);
            EXPECT_EQ(log[0].y, g.gs().ENE[1].Y);
        }
    }
}

TEST(Enemy, DeadOrExplodingEnemiesAreNotMoved) {
    Game g;
    // Slot 4 has FLAG clear and BOMB set. ENEDRAW neither draws it nor changes its X or COUNT.
    ENEDATA& e = g.gs().ENE[4];
    e.X = 50;
    e.Y = 60;
    e.KIND = 2;
    e.BOMB = true;
    std::vector<DrawCall>& log = g.RecordDraws();
    g.form.ENEDRAW();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(e.X, 50);
    EXPECT_EQ(e.COUNT, 0);
}

TEST(Spawn, ReseedsOnEveryCallEvenWithoutSpawning) {
    Game g;
    // A nonzero counter means no spawn, so any effect on the generator comes from ENESET's reseed
    // alone.
    g.gs().SPAWNCOUNT = 5;
    // Advancing first makes sure that a match after ENESET is not just the generator's starting
    // state.
    g.form.random.Rnd();  // move the generator on
    g.form.ENESET();
    double afterEneset = g.form.random.Rnd();
    g.form.random.Randomize();  // same virtual clock: same seed
    EXPECT_EQ(g.form.random.Rnd(), afterEneset);
}

TEST(Spawn, OnlyWhenTheCycleIsAtZero) {
    Game g;
    // This discards the draws made while the game was set up, so the later log holds only
    // ENESET's.
    g.TakeRandLog();
    for (int c = 1; c <= 35; ++c) {
        g.gs().SPAWNCOUNT = c;
        g.form.ENESET();
    }
    // No kind was drawn for counters 1 to 35, and no slot was filled.
    EXPECT_TRUE(g.TakeRandLog().empty());
    for (const ENEDATA& e : g.gs().ENE) EXPECT_FALSE(e.FLAG);
}

TEST(Spawn, FirstEnemyOfTheGameInThe36thFrame) {
    Game g;
    int spawnedAt = 0;
    for (int frame = 1; frame <= 72 && !spawnedAt; ++frame) {
        // The loop ends at the first frame whose ENESET fills slot 1.
        g.form.CountCounters();
        g.form.ENESET();
        if (g.gs().ENE[1].FLAG) spawnedAt = frame;
    }
    EXPECT_EQ(spawnedAt, 36);
}

TEST(Spawn, TakesTheFirstSlotWithNeitherFlagNorBombAndLeavesTheOtherCoordinate) {
    Game g;
    GameState& s = g.gs();
    s.ENE[1].FLAG = true;
    s.ENE[2].BOMB = true;  // exploding: busy
    // Slot 3 is free but holds stale values, to show which fields a spawn resets and which it
    // leaves.
    s.ENE[3].X = 77;
    s.ENE[3].Y = 66;
    s.ENE[3].COUNT = 140;
    s.ENE[3].BOMBCOUNT = 4;
    s.ENE[3].HP = -1;
    Spawn(g, 3);
    const ENEDATA& e = s.ENE[3];
    EXPECT_TRUE(e.FLAG);
    EXPECT_EQ(e.KIND, 3);
    // A kind-3 enemy starts with HP 2, whatever the slot held before.
    EXPECT_EQ(e.HP, 2);
    EXPECT_EQ(e.COUNT, 0);
    EXPECT_EQ(e.BOMBCOUNT, 0);
    EXPECT_EQ(e.X, 160);
    EXPECT_EQ(e.Y, 66);  // stale until ENEDRAW computes it
    // Slot 0 is never taken, even though it was free.
    EXPECT_FALSE(s.ENE[0].FLAG);
}

TEST(Spawn, StartingCoordinateByKind) {
    for (int kind = 0; kind < 8; ++kind) {
        Game g;
        g.gs().ENE[1].X = 99;
        g.gs().ENE[1].Y = 98;
        Spawn(g, kind);
        const ENEDATA& e = g.gs().ENE[1];
        // Kinds 0 to 3 enter from a side edge, X 0 for kinds 0 and 2 and X 160 for kinds 1 and 3,
        // and keep the old Y. Kinds 4 to 7 enter at Y 0 and keep the old X.
        if (kind <= 3) {
            EXPECT_EQ(e.X, (kind == 0 || kind == 2) ? 0 : 160) << kind;
            EXPECT_EQ(e.Y, 98) << kind;
        } else {
            EXPECT_EQ(e.X, 99) << kind;
            EXPECT_EQ(e.Y, 0) << kind;
        }
    }
}

TEST(Spawn, KindIsTheIntegerPartOfEightR) {
    // These probe the bucket edges: 0.1249 × 8 = 0.9992 gives kind 0, 0.125 × 8 = 1 gives kind 1,
    // and 0.99999 × 8 = 7.99992 still gives 7.
    const std::pair<double, int> cases[] = {{0.0, 0}, {0.1249, 0}, {0.125, 1}, {0.5, 4}, {0.99999, 7}};
    for (auto [r, kind] : cases) {
        Game g;
        g.gs().SPAWNCOUNT = 0;
        g.form.random.Queue(r);
        g.form.ENESET();
        EXPECT_EQ(g.gs().ENE[1].KIND, kind) << r;
    }
}

TEST(Spawn, FullTableSpawnsNothingAndDrawsNoNumber) {
    Game g;
    // Slots 1 to 20 are all busy.
    for (int i = 1; i <= 20; ++i) g.gs().ENE[i].FLAG = true;
    g.gs().SPAWNCOUNT = 0;
    g.TakeRandLog();
    g.form.ENESET();
    // With no free slot, no random number is drawn for the kind, and slot 0 is not used as a
    // fallback.
    EXPECT_TRUE(g.TakeRandLog().empty());
    EXPECT_FALSE(g.gs().ENE[0].FLAG);
}

TEST(Volley, LaunchesThreeShotsFromTheMiddleOfTheLowerEdge) {
    Game g;
    // The launch point is the given point plus (8, 32): (40, 50) gives (48, 82).
    g.form.ENESHOTSET(40, 50);
    const SHOTDATA* s = g.gs().ENESHOT;
    const int vx[] = {0, 2, -2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(s[k].FLAG);
        EXPECT_EQ(s[k].X, 48);
        EXPECT_EQ(s[k].Y, 82);
        EXPECT_EQ(s[k].VX, vx[k]);
        EXPECT_EQ(s[k].VY, 4);
    }
    // Only slots 0 to 2 are written; slot 3 stays clear.
    EXPECT_FALSE(s[3].FLAG);
}

TEST(Volley, OverlappingTriplesOverwriteWhatTheyCover) {
    // marker is an active shot at X 1, so an overwritten slot shows X 18 (10 + 8) instead.
    const SHOTDATA marker{1, 2, 3, 4, true};
    {  // slot 0 active, slot 2 free: triple 2 overwrites active 3 and 4
        Game g;
        SHOTDATA* s = g.gs().ENESHOT;
        s[0] = marker;
        s[3] = marker;
        s[4] = marker;
        // Only the flag of the even slot that starts a triple is checked. Slot 0 is busy and slot
        // 2 is free, so triple 2 to 4 goes there even though slots 3 and 4 were active.
        g.form.ENESHOTSET(10, 10);
        EXPECT_EQ(s[0].X, 1);
        for (int k = 2; k <= 4; ++k) {
            EXPECT_TRUE(s[k].FLAG);
            EXPECT_EQ(s[k].X, 18) << k;
        }
        EXPECT_EQ(s[3].VX, 2);
        EXPECT_EQ(s[4].VX, -2);
    }
    {  // an active straight shot in slot 2 is lost to triple 0
        Game g;
        SHOTDATA* s = g.gs().ENESHOT;
        s[2] = marker;
        // Slot 0 is free, so triple 0 takes slots 0 to 2, and slot 2 becomes its VX −2 shot.
        g.form.ENESHOTSET(10, 10);
        EXPECT_EQ(s[2].X, 18);
        EXPECT_EQ(s[2].VX, -2);
        EXPECT_FALSE(s[3].FLAG);
    }
    {  // slot 30 is only ever the left-hand shot of triple 28
        Game g;
        SHOTDATA* s = g.gs().ENESHOT;
        // With evens 0 to 26 busy, slot 28 is the first free triple start, and its triple covers
        // slots 28 to 30.
        for (int i = 0; i <= 26; i += 2) s[i] = marker;
        g.form.ENESHOTSET(10, 10);
        EXPECT_EQ(s[28].VX, 0);
        EXPECT_EQ(s[30].VX, -2);
        EXPECT_TRUE(s[30].FLAG);
    }
    {  // every even slot active: nothing is launched
        Game g;
        SHOTDATA* s = g.gs().ENESHOT;
        for (int i = 0; i <= 28; i += 2) s[i] = marker;
        // Triples start only at even slots up to 28. With all of those busy, nothing launches,
        // even though slot 30 and the odd slots are free.
        g.form.ENESHOTSET(10, 10);
        for (int i = 0; i <= 30; ++i) EXPECT_EQ(s[i].FLAG, i % 2 == 0 && i <= 28) << i;
        // X 0 in slot 1 shows that nothing was written there.
        EXPECT_EQ(s[1].X, 0);
    }
}

TEST(Volley, ShotIsDrawnBeforeItsMoveAndLeavesOnlyRightOrBottom) {
    struct Case {
        int x, y, vx, vy;
        bool stays;
    };
    // Each shot is drawn where it stands, then moved by its velocity. It is cleared only if the
    // new X passes 192 or the new Y passes 320: 190 + 2 = 192 stays, 191 + 2 = 193 leaves.
    const Case cases[] = {
        {190, 100, 2, 4, true},   // X 192 stays
        {191, 100, 2, 4, false},  // X 193 leaves
        {50, 316, 0, 4, true},    // Y 320 stays
        {50, 317, 0, 4, false},   // Y 321 leaves
        {-8, 100, -2, 4, true},   // no left test
        {50, -40, 0, 4, true},    // no top test
    };
    for (const Case& c : cases) {
        Game g;
        std::vector<DrawCall>& log = g.RecordDraws();
        g.gs().ENESHOT[7] = {c.x, c.y, c.vx, c.vy, true};
        g.form.ENESHOTDRAW();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].sprite, Spr::ENESHOTSPR);
        EXPECT_EQ(log[0].x, c.x);
        EXPECT_EQ(log[0].y, c.y);
        EXPECT_EQ(g.gs().ENESHOT[7].X, c.x + c.vx);
        EXPECT_EQ(g.gs().ENESHOT[7].FLAG, c.stays) << c.x << "," << c.y;
    }
}

TEST(Volley, FiredInTheSpawnFrameIsDrawnAtItsLaunchPoint) {
    Game g;
    std::vector<DrawCall>& log = g.RecordDraws();
    // One ENEDRAW at COUNT 1 fires from the enemy at (1, 55). ENESHOTDRAW then draws the three
    // shots at the launch point (9, 87) before moving them.
    Spawn(g, 0);
    g.form.ENEDRAW();
    g.form.ENESHOTDRAW();
    int shots = 0;
    for (const DrawCall& d : log)
        if (d.sprite == Spr::ENESHOTSPR) {
            ++shots;
            EXPECT_EQ(d.x, 9);
            EXPECT_EQ(d.y, 87);
        }
    EXPECT_EQ(shots, 3);
}

}  // namespace
}  // namespace orbiline
