#include <gtest/gtest.h>

#include <filesystem>

#include "app/replay/replay.hpp"
#include "game/scores/scorefile.hpp"
#include "platform/headless/headless_display.hpp"
#include "support/demo_run.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"
#include "support/json.hpp"

namespace orbiline {
namespace {

namespace fs = std::filesystem;
using testing::Game;

const char* const kSaveBox = "ランキング処理後スコアをセーブします";
const char* const kEndBox = "ゲームを終了します";

using testing::BombDraws;
using testing::FrameCounter;
using testing::ReadBytes;
using testing::WriteBytes;

// The part of a frame that matters here: the counters, then the explosion and game over.
void Frame(Game& g) {
    g.form.CountCounters();
    g.form.OWNBOMB();
}

void Kill(Game& g, int x, int y) {
    g.gs().OWNX = x;
    g.gs().OWNY = y;
    g.gs().OWNFLAG = false;
    g.gs().OWNBOMBFLAG = true;
    g.gs().OWNBOMBCOUNT = 0;
}

TEST(PlayerExplosion, TwoCyclesOnFlipZeroFramesThenGameOverCountsFromOne) {
    Game g;
    std::vector<DrawCall>& log = g.RecordDraws();
    Kill(g, 50, 200);
    // Died on a FLIP = 1 frame: nothing of the explosion is drawn until the next frame.
    g.gs().FLIP = 1;
    g.form.OWNBOMB();
    EXPECT_TRUE(BombDraws(log).empty());

    std::vector<int> drawnFrames;  // FLIP of each frame that drew
    std::vector<Spr> sprites;
    int frame = 0;
    while (!g.gs().GAMEOVERFLAG && frame < 100) {
        log.clear();
        Frame(g);
        ++frame;
        auto draws = BombDraws(log);
        ASSERT_LE(draws.size(), 1u);
        if (draws.empty()) continue;
        EXPECT_EQ(g.gs().FLIP, 0) << "frame " << frame;
        EXPECT_EQ(draws[0].x, 50);
        EXPECT_EQ(draws[0].y, 200);
        sprites.push_back(draws[0].sprite);
    }
    const std::vector<Spr> expected = {Spr::BOMBSPR0, Spr::BOMBSPR1, Spr::BOMBSPR2, Spr::BOMBSPR3,
                                       Spr::BOMBSPR4, Spr::BOMBSPR0, Spr::BOMBSPR1, Spr::BOMBSPR2,
                                       Spr::BOMBSPR3, Spr::BOMBSPR4};
    EXPECT_EQ(sprites, expected);
    EXPECT_EQ(frame, 19);  // ten FLIP = 0 frames, the first right after the death frame
    // The call that set the flag already counted once.
    EXPECT_FALSE(g.gs().OWNBOMBFLAG);
    EXPECT_EQ(g.gs().GAMEOVERCOUNT, 1);
    EXPECT_EQ(g.gs().OWNBOMBLOOP, 2);
    EXPECT_EQ(g.gs().OWNBOMBCOUNT, 0);
    // The explosion is not drawn again.
    log.clear();
    Frame(g);
    Frame(g);
    EXPECT_TRUE(BombDraws(log).empty());
}

struct CaptionExpect {
    Control* label;
    int at;  // GAMEOVERCOUNT at which it appears
    int left, top;
    std::string caption;
};

void CheckCaptions(Game& g, int32_t score, const std::string& scoreCaption) {
    g.gs().SCORE = score;
    g.gs().GAMEOVERFLAG = true;
    const CaptionExpect expects[] = {
        {&g.form.Label7, 10, 10, 30, "ＧＡＭＥ"},
        {&g.form.Label8, 30, 70, 59, "ＯＶＥＲ"},
        {&g.form.Label12, 50, 10, 138, scoreCaption},
    };
    for (int count = 1; count <= 69; ++count) {
        g.form.OWNBOMB();
        ASSERT_EQ(g.gs().GAMEOVERCOUNT, count);
        for (const CaptionExpect& e : expects) {
            SCOPED_TRACE(e.label->Name + " at count " + std::to_string(count));
            EXPECT_EQ(e.label->Visible, count >= e.at);
            if (count < e.at) continue;
            EXPECT_EQ(e.label->Left, e.left);
            EXPECT_EQ(e.label->Top, e.top);
            EXPECT_EQ(e.label->Caption(), e.caption);
            EXPECT_TRUE(e.label->AutoSize());
        }
    }
    EXPECT_FALSE(g.form.Label13.Visible);
    EXPECT_TRUE(g.display.MsgBoxes().empty());
    EXPECT_TRUE(g.form.Timer3.Enabled());
}

TEST(GameOver, CaptionsAppearAtTheirCounts) {
    {
        Game g;
        CheckCaptions(g, 0, "SCORE :0");
    }
    {
        Game g;
        CheckCaptions(g, 1234, "SCORE :1234");
    }
}

TEST(GameOver, EndAtSeventyRanksSavesAndTerminates) {
    Game g;  // no Dat.dat: a first run
    g.gs().SCORE = 1234;
    g.gs().GAMEOVERFLAG = true;
    g.gs().GAMEOVERCOUNT = 69;
    int64_t before = g.display.NowMs();
    try {
        g.form.OWNBOMB();
        FAIL() << "the game did not end";
    } catch (const Terminated& t) {
        EXPECT_EQ(t.status, 0);
    }
    EXPECT_EQ(g.display.MsgBoxes(), (std::vector<std::string>{kSaveBox, kEndBox}));
    EXPECT_FALSE(g.form.Timer3.Enabled());
    EXPECT_EQ(g.display.NowMs() - before, 1000);
    EXPECT_EQ(ReadBytes(g.folder.path() / "Dat.dat"), "1234,0,0\r\n");
    EXPECT_EQ(g.gs().HISCORE1, 1234);
    // The labels keep what was loaded.
    EXPECT_EQ(g.form.Label3.Caption(), "0");
}

TEST(GameOver, FailedSaveIsReportedBetweenTheBoxesAndTheGameStillEnds) {
    Game g(false);
    fs::path dat = g.folder.path() / "Dat.dat";
    WriteBytes(dat, "30,20,0\r\n");
    g.form.Form_Load();
    // A folder the player cannot write to.
    fs::permissions(g.folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    g.gs().SCORE = 999;
    g.gs().GAMEOVERFLAG = true;
    g.gs().GAMEOVERCOUNT = 69;
    const std::string out = testing::RunAsNobody([&] {
        ::testing::internal::CaptureStderr();
        bool ended = false;
        try {
            g.form.OWNBOMB();
        } catch (const Terminated&) {
            ended = true;
        }
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string r = ended ? "ended\n" : "went on\n";
        for (const std::string& box : g.display.MsgBoxes()) r += box + "\n";
        return r + "stderr:" + err;
    });
    const std::string saveFailed = "Cannot save the high scores to the file \"" + dat.string() + "\": ";
    EXPECT_EQ(out.rfind(std::string("ended\n") + kSaveBox + "\n" + saveFailed, 0), 0u) << out;
    EXPECT_NE(out.find(std::string("Permission denied\n") + kEndBox + "\nstderr:"), std::string::npos) << out;
    EXPECT_NE(out.find("orbiline: " + saveFailed), std::string::npos) << out;
    EXPECT_EQ(ReadBytes(dat), "30,20,0\r\n");
}

TEST(GameOver, StageLoopRunsTheWholeSequenceAfterADeath) {
    Game g;
    FrameCounter counter;
    g.form.observer = &counter;
    g.gs().SCORE = 1234;
    Kill(g, 80, 288);
    g.form.Timer1.SetEnabled(true);
    EXPECT_THROW(g.form.Timer1_Timer(), Terminated);
    // Explosion drawn in frames 2, 4, ..., 20; GAMEOVERCOUNT 1 in frame 20 and 70 in
    // frame 89, which ends inside its own procedures.
    EXPECT_EQ(counter.frames, 88);
    EXPECT_EQ(g.gs().GAMEOVERCOUNT, 70);
    EXPECT_EQ(g.display.MsgBoxes(), (std::vector<std::string>{kSaveBox, kEndBox}));
    EXPECT_EQ(ReadBytes(g.folder.path() / "Dat.dat"), FormatScoreFile({g.gs().SCORE, 0, 0}));
    EXPECT_EQ(g.form.Label12.Caption(), "SCORE :" + std::to_string(g.gs().SCORE));
}

// ---- replayed demos ------------------------------------------------------------------

using testing::DemoRun;
using testing::Strings;

// Z and Up held: the ship dies in the stage phase. The score equals the second entry of
// the loaded table, so it ranks below it and the old third entry drops out.
TEST(GameOverDemo, DiesInTheStageAndSavesTheRanking) {
    DemoRun run = testing::ReplayDemo("endings_gameover");
    const testing::Json& start = run.records.front();
    EXPECT_EQ(start["controls"]["Label3"][3].str, "1000");
    EXPECT_EQ(start["controls"]["Label4"][3].str, "540");
    EXPECT_EQ(start["controls"]["Label5"][3].str, "100");

    const testing::Json* over =
        run.First([](const testing::Json& r) { return r["state"]["GAMEOVERFLAG"].b; });
    ASSERT_NE(over, nullptr);
    EXPECT_EQ((*over)["phase"].str, "stage");
    EXPECT_EQ((*over)["state"]["GAMEOVERCOUNT"].Int(), 1);

    const testing::Json& end = run.End();
    EXPECT_EQ(end["why"].str, "terminate");
    EXPECT_EQ(end["n"].Int(), (*over)["n"].Int() + 69);
    EXPECT_EQ(Strings(end["msgbox"]), (std::vector<std::string>{kSaveBox, kEndBox}));
    EXPECT_EQ(end["state"]["SCORE"].Int(), 540);
    EXPECT_EQ(end["state"]["BOSSMODE"].Int(), 0);
    EXPECT_EQ(end["state"]["HISCORE2"].Int(), 540);
    EXPECT_EQ(end["state"]["HISCORE3"].Int(), 540);
    EXPECT_EQ(run.Control("Label7")[3].str, "ＧＡＭＥ");
    EXPECT_EQ(run.Control("Label8")[3].str, "ＯＶＥＲ");
    EXPECT_EQ(run.Control("Label12")[3].str, "SCORE :540");
    EXPECT_EQ(run.datDat, "1000,540,540\r\n");
}

// Z held and nothing else: the ship survives the stage and dies to the boss's bullets.
TEST(GameOverDemo, DiesToTheBoss) {
    DemoRun run = testing::ReplayDemo("endings_bossdeath");
    // The loaded file has its numbers on separate lines.
    EXPECT_EQ(run.records.front()["controls"]["Label4"][3].str, "2000");
    const testing::Json* handover = nullptr;
    for (const testing::Json& r : run.records)
        if (r["t"].str == "handover") handover = &r;
    ASSERT_NE(handover, nullptr);
    EXPECT_EQ((*handover)["state"]["LIFE"].Int(), 10);  // the stage cost no life

    const testing::Json& end = run.End();
    EXPECT_EQ(end["why"].str, "terminate");
    EXPECT_EQ(end["state"]["BOSSMODE"].Int(), 1);
    EXPECT_EQ(end["state"]["LIFE"].Int(), 0);
    EXPECT_TRUE(end["state"]["BOSS"][7].b);  // still alive
    EXPECT_EQ(Strings(end["msgbox"]), (std::vector<std::string>{kSaveBox, kEndBox}));
    const int64_t score = end["state"]["SCORE"].Int();
    EXPECT_EQ(score, 2940);
    EXPECT_EQ(run.Control("Label12")[3].str, "SCORE :" + std::to_string(score));
    EXPECT_EQ(run.datDat, "5000,2940,2000\r\n");
}
}  // namespace
}  // namespace orbiline
