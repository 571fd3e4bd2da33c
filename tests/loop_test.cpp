// The stage and boss loops driven in-process: the exit test and the hand-over, virtual
// timing, and the counters' invulnerability and damage-flash windows.
#include <gtest/gtest.h>

#include <functional>

#include "support/fixture.hpp"

namespace orbiline {
namespace {

using testing::Game;

struct StopRun {};

// Drives the real loops through the display's idle handling and lets a test look at every
// frame. The ship is kept from running out of lives so that the loop, not the enemies,
// decides when the stage ends.
struct Driver : FrameObserver {
    explicit Driver(Game& game) : g(game) {
        g.form.observer = this;
        g.display.onPump = [this] { ++pumps; };
    }
    Game& g;
    int64_t frames = 0, pumps = 0;
    int64_t handoverAfter = -1, pumpsAtHandover = -1;
    int64_t handoverTime = -1;
    int64_t stopAfter = 0;
    bool keepAlive = true;
    std::function<void(int64_t n, bool boss)> onFrame;
    std::function<void()> onHandover;

    void OnFrame(bool boss) override {
        ++frames;
        if (keepAlive) g.gs().LIFE = 10;
        if (onFrame) onFrame(frames, boss);
        if (frames >= stopAfter) throw StopRun{};
    }
    void OnHandover() override {
        handoverAfter = frames;
        pumpsAtHandover = pumps;
        handoverTime = g.display.NowMs();
        if (onHandover) onHandover();
    }
    // Runs until frame `last` (or the game's own end).
    void Run(int64_t last) {
        stopAfter = last;
        try {
            g.display.Run();
        } catch (const StopRun&) {
        } catch (const Terminated&) {
        }
    }
};

TEST(StageLoop, HandsOverRightAfterFrame3600AndTheBossLoopCountsOn) {
    Game g;
    g.form.Form_KeyDown(VK_Z);
    g.form.Form_KeyUp(VK_Z);
    Driver d(g);
    int64_t frame3600Time = -1, frame3601Time = -1;
    d.onFrame = [&](int64_t n, bool boss) {
        const GameState& s = g.gs();
        if (n == 1) {
            EXPECT_EQ(g.display.NowMs(), 50);  // Timer1's first tick, 50 ms after Z
        }
        EXPECT_EQ(g.display.NowMs(), 50 + 30 * (n - 1) + (n > 3600 ? 2000 : 0)) << n;
        EXPECT_EQ(boss, n > 3600) << n;
        // 0 at the hand-over, counting on in the boss loop.
        EXPECT_EQ(s.STAGECOUNT, n <= 3600 ? n / 36 : (n - 3600) / 36) << n;
        EXPECT_EQ(s.BOSSMODE, n > 3600 ? 1 : 0);
        if (n == 3600) {
            frame3600Time = g.display.NowMs();
            // Things the hand-over must leave alone.
            GameState& w = g.gs();
            w.ENE[3].BOMB = true;
            w.ENE[3].BOMBCOUNT = 2;
            w.ENE[4].FLAG = true;
            w.ENE[20].FLAG = true;
            w.ENE[0].FLAG = true;
            w.ENESHOT[0].FLAG = w.ENESHOT[30].FLAG = true;
            w.OWNTAMA[2].FLAG = true;
            w.DUST.FLAG = true;
            w.GLENTRA[12].FLAG = true;
            w.SCORE = 777;
            w.ENERGY = 300;
            w.RENSA = 4;
            w.MUTEKI = true;
            w.OWNX = 10;
            w.OWNY = 100;
            w.BOSS.BOMB = w.BOSS.CLEARFLAG = true;
        }
        if (n == 3601) {
            frame3601Time = g.display.NowMs();
            // The counters but STAGECOUNT ran on across the hand-over.
            EXPECT_EQ(g.gs().SPAWNCOUNT, 1);
            EXPECT_EQ(g.gs().FLIP, 1);
        }
    };
    d.onHandover = [&] {
        const GameState& s = g.gs();
        EXPECT_FALSE(g.form.Timer1.Enabled());
        EXPECT_TRUE(g.form.Timer2.Enabled());
        EXPECT_EQ(s.STAGECOUNT, 0);
        EXPECT_EQ(s.BOSSMODE, 1);
        EXPECT_FALSE(s.BOSS.BOMB);
        EXPECT_FALSE(s.BOSS.CLEARFLAG);
        EXPECT_EQ(s.BOSS.HP, 100);
        EXPECT_FALSE(s.BOSS.FLAG);
        EXPECT_EQ(s.OWNX, 80);
        EXPECT_EQ(s.OWNY, 288);
        for (const ENEDATA& e : s.ENE) EXPECT_FALSE(e.FLAG);
        for (const SHOTDATA& e : s.ENESHOT) EXPECT_FALSE(e.FLAG);
        EXPECT_TRUE(s.ENE[3].BOMB);
        EXPECT_EQ(s.ENE[3].BOMBCOUNT, 2);
        EXPECT_TRUE(s.OWNTAMA[2].FLAG);
        EXPECT_TRUE(s.DUST.FLAG);
        EXPECT_TRUE(s.GLENTRA[12].FLAG);
        EXPECT_EQ(s.SCORE, 777);
        EXPECT_EQ(s.ENERGY, 300);
        EXPECT_EQ(s.RENSA, 4);
        EXPECT_TRUE(s.MUTEKI);
        EXPECT_EQ(s.SPAWNCOUNT, 0);  // the other counters are untouched
        EXPECT_EQ(s.BOSSWAIT1, 3600 % 25);
    };
    d.Run(3640);
    EXPECT_EQ(d.frames, 3640);
    EXPECT_EQ(d.handoverAfter, 3600);
    // One pump per frame; none during the 2-second pause, which follows frame 3600's sleep.
    EXPECT_EQ(d.pumpsAtHandover, 3600);
    EXPECT_EQ(d.handoverTime, frame3600Time + 30 + 2000);
    EXPECT_EQ(frame3601Time, d.handoverTime);
}

TEST(StageLoop, EndlessModeNeverHandsOver) {
    Game g;
    g.form.Form_KeyDown(VK_DOWN);
    g.form.Form_KeyDown(VK_Z);
    Driver d(g);
    d.onFrame = [&](int64_t n, bool boss) {
        ASSERT_FALSE(boss);
        EXPECT_EQ(g.gs().STAGECOUNT, n / 36);
    };
    d.Run(4000);
    EXPECT_EQ(d.frames, 4000);
    EXPECT_EQ(d.handoverAfter, -1);
    EXPECT_EQ(g.gs().STAGECOUNT, 111);
    EXPECT_TRUE(g.form.Timer1.Enabled());
}

TEST(StageLoop, NoHandOverWhileTheShipIsDownAtStageCount100) {
    // Down over the whole of STAGECOUNT 100 (frames 3600..3635): the equality never holds
    // again once the ship is back, because the count has moved on.
    Game g;
    g.form.Form_KeyDown(VK_Z);
    Driver d(g);
    d.onFrame = [&](int64_t n, bool) {
        if (n >= 3599 && n < 3636) g.gs().OWNFLAG = false;
        if (n == 3636) g.gs().OWNFLAG = true;
    };
    d.Run(3700);
    EXPECT_EQ(d.handoverAfter, -1);
    EXPECT_GT(g.gs().STAGECOUNT, 100);
}

TEST(StageLoop, ShipBackWhileStageCountIsStill100HandsOverThen) {
    Game g;
    g.form.Form_KeyDown(VK_Z);
    Driver d(g);
    d.onFrame = [&](int64_t n, bool) {
        if (n == 3599 || n == 3600) g.gs().OWNFLAG = false;
        if (n == 3601) g.gs().OWNFLAG = true;
    };
    d.Run(3610);
    EXPECT_EQ(d.handoverAfter, 3601);
}

// Frames of the stage loop: SYOKYO and the stars first, the gauge from COUNTCOUNT later.
TEST(StageLoop, EachFrameClearsFirstAndPumpsOnce) {
    Game g;
    std::vector<DrawCall>& log = g.RecordDraws();
    g.form.Form_KeyDown(VK_Z);
    Driver d(g);
    d.onFrame = [&](int64_t n, bool) {
        ASSERT_GE(log.size(), 74u);
        EXPECT_EQ(log[0].kind, DrawCall::Cls);
        for (size_t i = 1; i <= 71; ++i) EXPECT_EQ(log[i].kind, DrawCall::Pset);
        EXPECT_EQ(d.pumps, n - 1);  // the pump comes after the frame's procedures
        log.clear();
    };
    d.Run(40);
    EXPECT_EQ(d.frames, 40);
    EXPECT_EQ(d.pumps, 39);  // the run stops in frame 40, before its pump
}

// A hit in the ship update (before COUNTCOUNT) leaves MUTEKI on for the ship update of
// the 20 frames that follow; a boss-bullet hit (after COUNTCOUNT) one frame longer.
TEST(Counters, InvulnerabilityWindow) {
    for (bool afterCounters : {false, true}) {
        SCOPED_TRACE(afterCounters ? "boss bullet" : "ship update");
        Game g;
        GameState& s = g.gs();
        auto hit = [&] {
            ASSERT_EQ(s.MUTEKICOUNT, 0);
            s.MUTEKI = true;
        };
        if (!afterCounters) hit();
        g.form.CountCounters();
        if (afterCounters) hit();
        int seen = 0;
        for (int frame = 1; frame <= 40; ++frame) {
            if (s.MUTEKI) ++seen;  // what the next ship update sees
            g.form.CountCounters();
            EXPECT_LE(s.MUTEKICOUNT, 20);
        }
        EXPECT_EQ(seen, afterCounters ? 21 : 20);
        EXPECT_FALSE(s.MUTEKI);
        EXPECT_EQ(s.MUTEKICOUNT, 0);
    }
}

// MUTEKICOUNT stands still without MUTEKI.
TEST(Counters, MutekiCountOnlyCountsWhileInvulnerable) {
    Game g;
    for (int i = 0; i < 50; ++i) g.form.CountCounters();
    EXPECT_EQ(g.gs().MUTEKICOUNT, 0);
    EXPECT_FALSE(g.gs().MUTEKI);
}

// A non-fatal boss hit after COUNTCOUNT: the flash shows in the hit frame and the 13
// frames after it; the 14th COUNTCOUNT clears it.
TEST(Counters, DamageFlashWindow) {
    Game g;
    GameState& s = g.gs();
    for (int i = 0; i < 5; ++i) g.form.CountCounters();  // any phase of the cycle
    s.BOSS.DAMAGE = true;
    s.DAMAGECOUNT = 0;
    int shown = 1;  // the hit frame
    for (int frame = 1; frame <= 20; ++frame) {
        g.form.CountCounters();
        if (s.BOSS.DAMAGE) ++shown;
        EXPECT_EQ(s.BOSS.DAMAGE, frame < 14) << frame;
    }
    EXPECT_EQ(shown, 14);
}

TEST(Counters, PeriodsAndRanges) {
    Game g;
    const GameState& s = g.gs();
    for (int n = 1; n <= 36 * 25; ++n) {
        g.form.CountCounters();
        ASSERT_EQ(s.SPAWNCOUNT, n % 36) << n;
        ASSERT_EQ(s.STAGECOUNT, n / 36) << n;
        ASSERT_EQ(s.FLIP, n % 2) << n;
        ASSERT_EQ(s.CYCLE3, n % 3) << n;
        ASSERT_EQ(s.CYCLE4, n % 4) << n;
        ASSERT_EQ(s.BOSSWAIT0, n % 14) << n;
        ASSERT_EQ(s.BOSSWAIT1, n % 25) << n;
        ASSERT_EQ(s.BOSSWAIT2, n % 15) << n;
        ASSERT_EQ(s.DAMAGECOUNT, n % 14) << n;
    }
    // A boss turn resets the fire cycles mid-way; they count on from 0.
    GameState& w = g.gs();
    w.BOSSWAIT0 = w.BOSSWAIT1 = w.BOSSWAIT2 = 0;
    g.form.CountCounters();
    EXPECT_EQ(s.BOSSWAIT0, 1);
    EXPECT_EQ(s.BOSSWAIT1, 1);
    EXPECT_EQ(s.BOSSWAIT2, 1);
}

}  // namespace
}  // namespace orbiline
