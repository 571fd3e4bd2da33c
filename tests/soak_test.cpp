// Long runs on random input, checking after every frame every range the game state
// promises, with the game's sounds played as in the window (SDL's dummy audio driver unless
// another is asked for). ORBILINE_SOAK_FRAMES overrides the number of frames per configuration.
#include <gtest/gtest.h>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's run-time (its header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "app/game_sound.hpp"
#include "platform/sdl/audio_out.hpp"
#include "support/fixture.hpp"

namespace orbiline {
namespace {

// Thrown out of OnFrame to leave display.Run once a game's frame budget is used up. Every Run in
// this file catches it.
struct StopSoak {};

// Records the first few broken promises of a run.
class InvariantChecker : public FrameObserver {
public:
    // Holds a reference to the game state, so it must not outlive its Game. frameLimit is the
    // number of frames this one game may run.
    InvariantChecker(const GameState& gs, long frameLimit) : gs_(gs), limit_(frameLimit) {}

    // The frame is counted before it is checked, so the frame that reaches the limit is still
    // checked. Only after that does the throw end the game.
    void OnFrame(bool) override {
        ++frames;
        Check();
        if (frames >= limit_) throw StopSoak{};
    }
    // The handover is checked like a frame. Its count tells whether a run reached the boss phase.
    void OnHandover() override {
        ++handovers;
        Check();
    }

    long frames = 0;
    int handovers = 0;
    std::vector<std::string> violations;

private:
    // Keeps only the first 10 broken promises, so a run that breaks one every frame cannot flood
    // the report.
    void Expect(bool ok, const char* what, long value) {
        if (ok || violations.size() >= 10) return;
        std::ostringstream s;
        s << "frame " << frames << ": " << what << " (value " << value << ")";
        violations.push_back(s.str());
    }
    // Both ends are inclusive.
    static bool In(long v, long lo, long hi) { return v >= lo && v <= hi; }

    void Check() {
        const GameState& s = gs_;
        Expect(In(s.SPAWNCOUNT, 0, 35), "SPAWNCOUNT in 0..35", s.SPAWNCOUNT);
        Expect(s.STAGECOUNT >= 0, "STAGECOUNT never negative", s.STAGECOUNT);
        Expect(In(s.FLIP, 0, 1), "FLIP in 0..1", s.FLIP);
        Expect(In(s.CYCLE3, 0, 2), "CYCLE3 in 0..2", s.CYCLE3);
        Expect(In(s.CYCLE4, 0, 3), "CYCLE4 in 0..3", s.CYCLE4);
        Expect(In(s.BOSSWAIT0, 0, 13), "BOSSWAIT0 in 0..13", s.BOSSWAIT0);
        Expect(In(s.BOSSWAIT1, 0, 24), "BOSSWAIT1 in 0..24", s.BOSSWAIT1);
        Expect(In(s.BOSSWAIT2, 0, 14), "BOSSWAIT2 in 0..14", s.BOSSWAIT2);
        Expect(In(s.DAMAGECOUNT, 0, 13), "DAMAGECOUNT in 0..13", s.DAMAGECOUNT);
        Expect(In(s.MUTEKICOUNT, 0, 20), "MUTEKICOUNT in 0..20", s.MUTEKICOUNT);
        Expect(In(s.TITLESTEP, 0, 2), "TITLESTEP in 0..2", s.TITLESTEP);
        Expect(In(s.FLASHFLIP, 0, 1), "FLASHFLIP in 0..1", s.FLASHFLIP);
        Expect(In(s.TAMAWAIT, 0, 4), "TAMAWAIT in 0..4", s.TAMAWAIT);
        Expect(In(s.OWNBOMBCOUNT, 0, 4), "OWNBOMBCOUNT in 0..4", s.OWNBOMBCOUNT);
        Expect(In(s.OWNBOMBLOOP, 0, 2), "OWNBOMBLOOP in 0..2", s.OWNBOMBLOOP);
        Expect(In(s.GAMEOVERCOUNT, 0, 70), "GAMEOVERCOUNT in 0..70", s.GAMEOVERCOUNT);
        Expect(In(s.LIFE, 0, 10), "LIFE in 0..10", s.LIFE);
        Expect(In(s.ENERGY, -3, 540), "ENERGY in -3..540", s.ENERGY);
        Expect(In(s.RENSA, 0, 24), "RENSA in 0..24", s.RENSA);
        Expect(s.SCORE >= 0, "SCORE never negative", s.SCORE);
        Expect(In(s.BOSSMODE, 0, 1), "BOSSMODE in 0..1", s.BOSSMODE);
        // C++ % keeps the sign of the left side, so a remainder of 0 still means a whole number of
        // steps below 80. For example, -15 = 80 - 19 × 5, and 48 = 288 - 40 × 6.
        Expect((s.OWNX - 80) % 5 == 0 && In(s.OWNX, -15, 170), "OWNX on its grid", s.OWNX);
        Expect((s.OWNY - 288) % 6 == 0 && In(s.OWNY, 48, 300), "OWNY on its grid", s.OWNY);
        for (int i = 0; i < ENE_SLOTS; ++i) {
            const ENEDATA& e = s.ENE[i];
            Expect(!(e.FLAG && e.BOMB), "ENE slot not alive and exploding at once", i);
            Expect(In(e.KIND, 0, 7), "ENE KIND in 0..7", e.KIND);
            Expect(In(e.KILLTYPE, 0, 3), "ENE KILLTYPE in 0..3", e.KILLTYPE);
            Expect(In(e.BOMBCOUNT, 0, 4), "ENE BOMBCOUNT in 0..4", e.BOMBCOUNT);
        }
        Expect(!s.ENE[0].FLAG && !s.ENE[0].BOMB, "ENE slot 0 never used", 0);
        Expect(!s.OWNTAMA[0].FLAG, "OWNTAMA slot 0 never used", 0);
        const BOSSDATA& b = s.BOSS;
        Expect(In(b.PATTERN, 0, 2), "BOSS PATTERN in 0..2", b.PATTERN);
        Expect(In(b.BOMBCOUNT1, 0, 3) && In(b.BOMBCOUNT2, 0, 3) && In(b.BOMBCOUNT3, 0, 3),
               "BOSS BOMBCOUNT1..3 in 0..3", b.BOMBCOUNT1 * 100 + b.BOMBCOUNT2 * 10 + b.BOMBCOUNT3);
        // Allowed are: no boss, alive (FLAG alone), destroyed (BOMB), and destroyed and cleared
        // (BOMB with CLEARFLAG).
        Expect(!(b.FLAG && (b.BOMB || b.CLEARFLAG)), "BOSS in one of its four states", b.FLAG);
        Expect(!(b.CLEARFLAG && !b.BOMB), "BOSS cleared only after destroyed", b.CLEARFLAG);
        Expect(s.BOSSMODE == 1 || !(b.FLAG || b.BOMB), "no boss in the stage phase", s.BOSSMODE);
    }

    const GameState& gs_;
    long limit_;
};

// Presses and releases keys at random between frames; Z is held most of the time.
class RandomPlayer {
public:
    RandomPlayer(Form1& form, uint32_t seed) : form_(form), rng_(seed) {}

    // Each call may flip each of the seven keys. Z flips with chance 0.01 while held and 0.3 while
    // up, so it is mostly held; the other keys flip with 0.08. A key that stays held gets another
    // KeyDown with chance 0.3.
    void Pump() {
        static const int keys[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_Z, VK_X, VK_C};
        for (int i = 0; i < 7; ++i) {
            double flipChance = keys[i] == VK_Z ? (held_[i] ? 0.01 : 0.3) : 0.08;
            if (Chance(flipChance)) {
                held_[i] = !held_[i];
                if (held_[i])
                    form_.Form_KeyDown(keys[i]);
                else
                    form_.Form_KeyUp(keys[i]);
            } else if (held_[i] && Chance(0.3)) {
                form_.Form_KeyDown(keys[i]);  // key auto-repeat
            }
        }
    }

private:
    // Draws one number from rng_ per call. The same seed therefore gives the same key sequence
    // only if Pump is called the same number of times.
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    Form1& form_;
    std::mt19937 rng_;
    bool held_[7] = {};
};

long SoakFrames() {
    const char* env = std::getenv("ORBILINE_SOAK_FRAMES");
    // atol gives 0 for text that is not a number. The soak then plays no game at all.
    return env ? std::atol(env) : 50000;
}

struct SoakConfig {
    const char* name;
    bool endless;
    bool keepAlive;  // tops lives up so long runs reach the boss and its bullets
};

void PrintTo(const SoakConfig& c, std::ostream* os) { *os << c.name; }

class Soak : public ::testing::TestWithParam<SoakConfig> {};

// The process's resident size in kB (VmRSS), 0 when unknown.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Games run one after another with seeds 1, 2, … until the frames add up to the total. Each
// checker gets only the frames still left, so the last game stops exactly at the total. The loop
// stops after the first game with violations, so its seed is the one reported.
TEST_P(Soak, RandomPlayKeepsEveryInvariant) {
    const SoakConfig cfg = GetParam();
    const long total = SoakFrames();
    long done = 0;
    // The last argument 0 keeps a driver already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // One audio output, opened once and shared by every game of the run.
    AudioOut audio(ORBILINE_ASSETS_DIR, {100, false});
    ASSERT_TRUE(audio.Open()) << "the soak plays with sound on";
    const long startKb = ResidentKb();
    uint32_t seed = 1;
    int games = 0, handovers = 0;
    while (done < total) {
        testing::Game g(true, seed);
        InvariantChecker checker(g.gs(), total - done);
        RandomPlayer player(g.form, seed * 7919u);
        // A raw pointer: the checker must stay alive until Run returns or throws.
        g.form.observer = &checker;
        GameSound sound(audio, nullptr);
        sound.Begin(g.form);
        // Runs between frames. With keepAlive, a live ship under 3 lives is topped up to 10, so
        // long runs reach the boss. A ship already destroyed (OWNFLAG false) is left to die.
        g.display.onPump = [&] {
            player.Pump();
            if (cfg.keepAlive && g.gs().LIFE < 3 && g.gs().OWNFLAG) g.gs().LIFE = 10;
        };
        // Down moves the title cursor before Z starts the game.
        if (cfg.endless) g.form.Form_KeyDown(VK_DOWN);
        g.form.Form_KeyDown(VK_Z);
        try {
            g.display.Run();
        } catch (const StopSoak&) {
        } catch (const Terminated& t) {
            // A game may end by itself instead of by the frame limit, but only with status 0.
            EXPECT_EQ(t.status, 0);
        }
        for (const std::string& v : checker.violations)
            ADD_FAILURE() << cfg.name << " seed " << seed << ": " << v;
        ASSERT_GT(checker.frames, 0) << "the game ran no frame";
        done += checker.frames;
        handovers += checker.handovers;
        ++games;
        ++seed;
        if (!checker.violations.empty()) break;
    }
    // An endless run must never hand over to a boss phase. A normal run without keepAlive may end
    // before the boss, so nothing is asserted for it.
    if (cfg.endless) {
        EXPECT_EQ(handovers, 0);
    } else if (cfg.keepAlive) {
        EXPECT_GT(handovers, 0) << "the boss phase was never reached";
    }
    // The game's sounds reached the shared output, not only the Load.
    EXPECT_GT(audio.ClipsHeld(), 3) << "the game's sounds were played";
    const long endKb = ResidentKb();
    std::printf("[ soak     ] %s: %ld frames, %d games, RSS %ld kB at the start, %ld kB at the end\n",
                cfg.name, done, games, startKb, endKb);
    RecordProperty("games", games);
    RecordProperty("frames", static_cast<int>(done));
    RecordProperty("rss_start_kb", static_cast<int>(startKb));
    RecordProperty("rss_end_kb", static_cast<int>(endKb));
}

// Four runs. The name generator makes each run's test name the config's name.
INSTANTIATE_TEST_SUITE_P(Modes, Soak,
                         ::testing::Values(SoakConfig{"normal", false, false},
                                           SoakConfig{"normal_to_boss", false, true},
                                           SoakConfig{"endless", true, false},
                                           SoakConfig{"endless_long", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Live heap bytes: the allocator's own count (the sanitizer's under AddressSanitizer, whose
// quarantine would hide the figure from the resident size).
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Nothing accumulates from one game to the next: a long soak starts thousands of games,
// each in a folder of its own.
TEST(SoakMemory, GamesOneAfterAnotherKeepTheHeapFlat) {
    // Each game runs 30 checked frames with Z held, then is destroyed with everything it
    // allocated.
    auto play = [](uint32_t seed) {
        testing::Game g(true, seed);
        InvariantChecker checker(g.gs(), 30);
        g.form.observer = &checker;
        g.form.Form_KeyDown(VK_Z);
        try {
            g.display.Run();
        } catch (const StopSoak&) {
        }
    };
    // The first 20 games fill one-time caches and are left out of the measure.
    for (uint32_t seed = 1; seed <= 20; ++seed) play(seed);  // caches fill up
    const size_t before = HeapInUse();
    for (uint32_t seed = 21; seed <= 220; ++seed) play(seed);
    const size_t after = HeapInUse();
    // 200 more games may add less than 4 MiB (4 << 20 = 4,194,304 bytes).
    EXPECT_LT(after, before + (4u << 20)) << "the heap grew from " << before << " to " << after << " bytes";
}

}  // namespace
}  // namespace orbiline
