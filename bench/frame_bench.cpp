// Cost of the busiest frames and of a title tick, procedures plus composing the
// client image. Run a Release build: build-release/bench/orbiline_bench.
#include <benchmark/benchmark.h>

#include "support/fixture.hpp"

namespace orbiline {
namespace {

using testing::Game;

// Puts the fixture into play: Z goes through the form's own key handler, then ZKEY and ENERGY are
// set in the state directly, before any busy state is built on top.
void StartPlay(Game& g) {
    g.form.Form_KeyDown(VK_Z);
    g.gs().ZKEY = true;
    g.gs().ENERGY = 400;
}

// 20 enemies, 30 enemy shots, 10 shots, 11 full rings, 71 stars.
GameState BusiestStage(Game& g) {
    // Fills the slots in the live state and returns a copy of it. Positions are spread by products
    // taken modulo the field size; for example, enemy 3 lands at X 111, Y 159 with KIND 2.
    GameState& s = g.gs();
    for (int i = 1; i <= 20; ++i) {
        ENEDATA& e = s.ENE[i];
        e = ENEDATA{};
        e.FLAG = true;
        e.HP = 2;
        e.KIND = (i - 1) % 8;
        e.COUNT = 10 + i;
        e.X = (i * 37) % 160;
        e.Y = (i * 53) % 280;
    }
    for (int i = 0; i < 30; ++i)
        s.ENESHOT[i] = SHOTDATA{(i * 29) % 180, (i * 41) % 300, (i % 3) - 1, 4, true};
    for (int i = 1; i <= 10; ++i) s.OWNTAMA[i] = OWNTAMADATA{(i * 17) % 170, 20 + i * 25, 0, -11, true};
    // Heads 0, 12, …, 120 make 11 rings, each followed by its 12 members, so the indices written
    // reach 132.
    for (int head = 0; head <= 120; head += 12) {
        s.GLENTRA[head].FLAG = true;
        s.GLENTRA[head].COUNT = 5;
        s.GLENTRA[head].R = 20;
        for (int k = 1; k <= 12; ++k) {
            s.GLENTRA[head + k].X = 20 + head;
            s.GLENTRA[head + k].Y = 40 + head;
        }
    }
    return s;
}

GameState BusiestBoss(Game& g) {
    GameState& s = g.gs();
    s.BOSSMODE = 1;
    s.BOSS = BOSSDATA{};
    s.BOSS.FLAG = true;
    s.BOSS.HP = 100;
    s.BOSS.X = 64;
    s.BOSS.VX = 2;
    // Every boss-shot slot is filled, with values cycling by slot number: slot 7 gets 91, 113, 0
    // and 5.
    for (int i = 0; i < BOSSTAMA_SLOTS; ++i)
        s.BOSSTAMA[i] = SHOTDATA{(i * 13) % 180, 64 + (i * 7) % 240, (i % 5) - 2, 4 + i % 6, true};
    for (int i = 1; i <= 10; ++i) s.OWNTAMA[i] = OWNTAMADATA{(i * 17) % 170, 20 + i * 25, 0, -11, true};
    return s;
}

// One frame's procedures from the same busy state every iteration, plus composing.
void RunBusiestFrame(benchmark::State& state, GameState (*setUp)(Game&), void (Form1::*frame)()) {
    Game g;
    StartPlay(g);
    const GameState snapshot = setUp(g);
    Surface client;
    for (auto _ : state) {
        // Each iteration starts from the saved state, because the frame changes the state it runs
        // on; without this, later iterations would time whatever earlier frames left behind.
        g.form.gs = snapshot;
        (g.form.*frame)();
        g.display.Compose(client);
        // Keeps the composed pixels observable, so composing is not optimized out of the timed
        // loop.
        benchmark::DoNotOptimize(client.Pixels().data());
    }
}

void BM_BusiestStageFrame(benchmark::State& state) {
    RunBusiestFrame(state, BusiestStage, &Form1::StageFrame);
}
// Five runs, reported only as their aggregates, in microseconds.
BENCHMARK(BM_BusiestStageFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BusiestBossFrame(benchmark::State& state) { RunBusiestFrame(state, BusiestBoss, &Form1::BossFrame); }
BENCHMARK(BM_BusiestBossFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The title picture is read from disk on two ticks of three.
void BM_TitleTick(benchmark::State& state) {
    Game g;
    for (auto _ : state) {
        g.form.Timer4_Timer();
        // Uses the picture, so the tick's loading work cannot be optimized away.
        benchmark::DoNotOptimize(g.form.Picture4.Picture().get());
    }
}
BENCHMARK(BM_TitleTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same tick with composing added; its difference from BM_TitleTick is the cost of composing.
void BM_TitleTickAndCompose(benchmark::State& state) {
    Game g;
    Surface client;
    for (auto _ : state) {
        g.form.Timer4_Timer();
        g.display.Compose(client);
        benchmark::DoNotOptimize(client.Pixels().data());
    }
}
BENCHMARK(BM_TitleTickAndCompose)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace orbiline

BENCHMARK_MAIN();
