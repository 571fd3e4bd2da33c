#include <gtest/gtest.h>

#include <filesystem>

#include "app/replay/replay.hpp"
#include "platform/headless/headless_display.hpp"
#include "support/demo_run.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"
#include "support/json.hpp"

namespace orbiline {
namespace {

namespace fs = std::filesystem;
using testing::Game;

using testing::BombDraws;
using testing::FrameCounter;
using testing::ReadBytes;
using testing::WriteBytes;

// A boss destroyed at (x, y), its explosion not yet begun.
void Destroyed(Game& g, int x, int y) {
    g.gs().BOSSMODE = 1;
    g.gs().BOSS.X = x;
    g.gs().BOSS.Y = y;
    g.gs().BOSS.FLAG = false;
    g.gs().BOSS.BOMB = true;
}

// The random real that gives offset v: Int(r * 43) - 10 = v.
double RandFor(int v) { return (v + 10 + 0.5) / 43.0; }

TEST(BossExplosion, SixOffsetsInOrderPlaceThreeSprites) {
    Game g;
    std::vector<DrawCall>& log = g.RecordDraws();
    Destroyed(g, 100, 0);
    const int r[6] = {-10, 32, 0, 5, 20, -3};
    for (int v : r) g.form.random.Queue(RandFor(v));
    g.form.BOSSBOMB();
    auto d = BombDraws(log);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(std::make_pair(d[0].x, d[0].y), std::make_pair(100 - 10, 32));  // r1, r2
    EXPECT_EQ(std::make_pair(d[1].x, d[1].y), std::make_pair(100 + 5, 0));    // r4, r3
    EXPECT_EQ(std::make_pair(d[2].x, d[2].y), std::make_pair(100 + 20, -3));  // r5, r6: clipped above
    for (const DrawCall& c : d) EXPECT_EQ(c.sprite, Spr::BOMBSPR0);
    EXPECT_EQ(g.gs().BOSS.COUNT, 1);
}

TEST(BossExplosion, ReseedsFromTheClockOnEveryCall) {
    Game g;
    Destroyed(g, 60, 0);
    g.TakeRandLog();
    g.form.BOSSBOMB();
    auto first = g.TakeRandLog();
    g.form.BOSSBOMB();  // same clock reading: same draws only if reseeded
    auto second = g.TakeRandLog();
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first, second);
    for (double r : first) {
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
    }
}

TEST(BossExplosion, SpritesCycleAtTheirOwnPaceForSeventyCalls) {
    Game g;
    std::vector<DrawCall>& log = g.RecordDraws();
    Destroyed(g, 64, 0);
    g.gs().SCORE = 1234;
    std::vector<int> f1, f2, f3;
    for (int call = 1; call <= 70; ++call) {
        log.clear();
        g.form.CountCounters();
        g.form.BOSSBOMB();
        auto d = BombDraws(log);
        ASSERT_EQ(d.size(), 3u) << call;
        f1.push_back(static_cast<int>(d[0].sprite) - static_cast<int>(Spr::BOMBSPR0));
        f2.push_back(static_cast<int>(d[1].sprite) - static_cast<int>(Spr::BOMBSPR0));
        f3.push_back(static_cast<int>(d[2].sprite) - static_cast<int>(Spr::BOMBSPR0));
        for (const DrawCall& c : d) {
            EXPECT_GE(c.x, 54);
            EXPECT_LE(c.x, 96);
            EXPECT_GE(c.y, -10);
            EXPECT_LE(c.y, 32);
        }
        EXPECT_EQ(g.gs().BOSS.COUNT, call);
        EXPECT_EQ(g.gs().BOSS.CLEARFLAG, call == 70);
        EXPECT_EQ(g.gs().SCORE, call == 70 ? 11234 : 1234);
    }
    // Counters start at 0, so the calls see FLIP 1, 0, ...; CYCLE3 1, 2, 0, ...; CYCLE4 1, 2, 3, 0, ...
    EXPECT_EQ(std::vector<int>(f1.begin(), f1.begin() + 10),
              (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0, 0, 1}));
    EXPECT_EQ(std::vector<int>(f2.begin(), f2.begin() + 11),
              (std::vector<int>{0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0}));
    EXPECT_EQ(std::vector<int>(f3.begin(), f3.begin() + 10),
              (std::vector<int>{0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
    // Cleared: nothing more is drawn or counted by the explosion.
    log.clear();
    g.form.BOSSBOMB();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(g.gs().BOSS.COUNT, 70);
}

struct ClearCase {
    int16_t life;
    const char* bonusCaption;
    int32_t finalScore;  // from 1234 + 10000
};

TEST(StageClear, CaptionsBonusAndEnd) {
    const ClearCase cases[] = {
        {3, "ボーナス:残ライフ 3× 1000", 11234 + 3000},
        {10, "ボーナス:残ライフ 10× 1000", 11234 + 10000},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.life);
        Game g;
        Destroyed(g, 40, 0);
        g.gs().BOSS.CLEARFLAG = true;
        g.gs().BOSS.COUNT = 70;
        g.gs().SCORE = 11234;
        g.gs().LIFE = c.life;
        Control* captions[] = {&g.form.Label7, &g.form.Label8, &g.form.Label12, &g.form.Label13};
        const int appearsAt[] = {130, 160, 220, 260};
        int64_t before = 0;
        bool ended = false;
        for (int count = 71; count <= 340 && !ended; ++count) {
            if (count == 340) before = g.display.NowMs();
            try {
                g.form.CLEAR();
            } catch (const Terminated& t) {
                EXPECT_EQ(t.status, 0);
                EXPECT_EQ(count, 340);
                ended = true;
                break;
            }
            ASSERT_EQ(g.gs().BOSS.COUNT, count);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(captions[k]->Visible, count >= appearsAt[k]) << count << " " << k;
            if (count == 220 || count == 279) {
                EXPECT_EQ(g.form.Label12.Caption(), "SCORE :11234") << count;
            }
            EXPECT_EQ(g.gs().SCORE, count >= 280 ? c.finalScore : 11234) << count;
        }
        ASSERT_TRUE(ended);
        EXPECT_EQ(g.form.Label7.Caption(), "ＧＡＭＥ");
        EXPECT_EQ(std::make_pair(g.form.Label7.Left, g.form.Label7.Top), std::make_pair(10, 30));
        EXPECT_EQ(g.form.Label8.Caption(), "ＣＬＥＡＲ");
        EXPECT_EQ(std::make_pair(g.form.Label8.Left, g.form.Label8.Top), std::make_pair(60, 59));
        EXPECT_EQ(g.form.Label12.Caption(), "SCORE :" + std::to_string(c.finalScore));
        EXPECT_EQ(std::make_pair(g.form.Label12.Left, g.form.Label12.Top), std::make_pair(10, 138));
        EXPECT_EQ(g.form.Label13.Caption(), c.bonusCaption);
        EXPECT_EQ(std::make_pair(g.form.Label13.Left, g.form.Label13.Top), std::make_pair(5, 168));
        for (Control* l : captions) EXPECT_TRUE(l->AutoSize());
        EXPECT_EQ(g.display.MsgBoxes(),
                  (std::vector<std::string>{"ランキング処理後スコアをセーブします", "ゲームを終了します"}));
        EXPECT_EQ(g.display.NowMs() - before, 1000);
        EXPECT_FALSE(g.form.Timer3.Enabled());  // no focus requests over the message boxes
        EXPECT_EQ(ReadBytes(g.folder.path() / "Dat.dat"), std::to_string(c.finalScore) + ",0,0\r\n");
    }
}

// The boss loop from the boss's entry: a shot already in its box destroys it in the first
// frame, and the game ends 338 frames later through the clear sequence.
TEST(StageClear, BossLoopFromDestroyingHitToTheEnd) {
    Game g(false);
    WriteBytes(g.folder.path() / "Dat.dat", "50000,30000,100\r\n");
    g.form.Form_Load();
    FrameCounter counter;
    g.form.observer = &counter;
    g.gs().BOSSMODE = 1;
    g.gs().BOSS.HP = 1;
    g.gs().OWNTAMA[1] = {20, 40, 0, -8, true};
    g.gs().SCORE = 700;
    g.form.Timer2.SetEnabled(true);
    EXPECT_THROW(g.form.Timer2_Timer(), Terminated);
    EXPECT_EQ(counter.frames, 338);
    EXPECT_TRUE(g.gs().BOSS.CLEARFLAG);
    EXPECT_EQ(g.gs().BOSS.COUNT, 340);
    EXPECT_EQ(g.gs().ENERGY, 135);
    EXPECT_EQ(g.gs().BOSS.X, 2);
    // 700 + 10000 + 10 lives x 1000 ranks third; the old third drops out.
    EXPECT_EQ(g.gs().SCORE, 20700);
    EXPECT_EQ(ReadBytes(g.folder.path() / "Dat.dat"), "50000,30000,20700\r\n");
}

// The ship's last life went while its shots finished the boss: both end sequences run, the
// later write of a shared label in a frame shows, and the game-over sequence ends the game.
TEST(StageClear, GameOverAlongsideEndsFirst) {
    Game g;
    g.gs().BOSSMODE = 1;
    g.gs().BOSS.BOMB = true;
    g.gs().BOSS.CLEARFLAG = true;
    g.gs().BOSS.COUNT = 159;
    g.gs().OWNFLAG = false;
    g.gs().LIFE = 0;
    g.gs().GAMEOVERFLAG = true;
    g.gs().GAMEOVERCOUNT = 29;
    g.gs().SCORE = 4321;
    g.form.Timer2.SetEnabled(true);
    EXPECT_THROW(g.form.Timer2_Timer(), Terminated);
    // Both wrote Label8 in the first frame; the game-over sequence runs later in the frame.
    EXPECT_EQ(g.form.Label8.Caption(), "ＯＶＥＲ");
    EXPECT_EQ(g.form.Label8.Left, 70);
    EXPECT_FALSE(g.form.Label13.Visible);
    EXPECT_EQ(g.gs().GAMEOVERCOUNT, 70);
    EXPECT_EQ(g.gs().BOSS.COUNT, 200);
    EXPECT_EQ(g.display.MsgBoxes().size(), 2u);
    EXPECT_EQ(ReadBytes(g.folder.path() / "Dat.dat"), "4321,0,0\r\n");
}

// ---- replayed demos ------------------------------------------------------------------

using testing::DemoRun;
using testing::Strings;

// Z held through the stage; in the boss phase the ship follows the boss and steps aside
// from its bullets, and beats it without losing a life.
TEST(StageClearDemo, BeatsTheBossAndSavesTheRanking) {
    DemoRun run = testing::ReplayDemo("endings_clear");
    const testing::Json* entry = run.First([](const testing::Json& r) { return r["phase"].str == "boss"; });
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((*entry)["state"]["BOSS"][0].Int(), 2);  // drawn at 0, moved to 2
    EXPECT_EQ((*entry)["state"]["ENERGY"].Int(), 540);

    const testing::Json* hit = run.First([](const testing::Json& r) { return r["state"]["BOSS"][6].b; });
    ASSERT_NE(hit, nullptr);
    const int64_t d = (*hit)["n"].Int();
    EXPECT_EQ((*hit)["state"]["BOSSTAMA"].size(), 0u);
    EXPECT_EQ((*hit)["state"]["BOSS"][12].Int(), 1);  // the explosion's first call
    const int64_t before = (*hit)["state"]["SCORE"].Int();

    const testing::Json* cleared = run.First([](const testing::Json& r) { return r["state"]["BOSS"][13].b; });
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ((*cleared)["n"].Int(), d + 69);
    EXPECT_EQ((*cleared)["state"]["BOSS"][12].Int(), 71);
    EXPECT_EQ((*cleared)["state"]["SCORE"].Int(), before + 10000);

    const testing::Json& end = run.End();
    EXPECT_EQ(end["why"].str, "terminate");
    EXPECT_EQ(end["n"].Int(), d + 338);
    EXPECT_EQ(end["state"]["LIFE"].Int(), 10);
    EXPECT_EQ(end["state"]["BOSS"][12].Int(), 340);
    const int64_t score = before + 10000 + 10 * 1000;
    EXPECT_EQ(end["state"]["SCORE"].Int(), score);
    EXPECT_EQ(Strings(end["msgbox"]),
              (std::vector<std::string>{"ランキング処理後スコアをセーブします", "ゲームを終了します"}));
    EXPECT_EQ(run.Control("Label7")[3].str, "ＧＡＭＥ");
    EXPECT_EQ(run.Control("Label8")[3].str, "ＣＬＥＡＲ");
    EXPECT_EQ(run.Control("Label12")[3].str, "SCORE :" + std::to_string(score));
    EXPECT_EQ(run.Control("Label13")[3].str, "ボーナス:残ライフ 10× 1000");
    EXPECT_EQ(score, 22940);
    EXPECT_EQ(run.datDat, "30000,22940,20000\r\n");
}
}  // namespace
}  // namespace orbiline
