// The stage demos in tests/demos, replayed from the current game, checked on the points
// they exist for: the ship's movement and fire, and a chain that runs into the score cap.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/replay/replay.hpp"
#include "support/fixture.hpp"
#include "support/json.hpp"

namespace orbiline {
namespace {

using testing::AssetFolder;
using testing::Json;

// Frame records of a demo, by frame number from 1.
std::vector<Json> FramesOf(const std::string& name) {
    AssetFolder folder;
    std::string path = std::string(ORBILINE_TESTS_DIR) + "/demos/" + name + ".demo";
    replay::Options options;
    options.folder = folder.str();
    std::string trace = replay::PlayToString(replay::LoadDemo(path), options);
    std::vector<Json> frames;
    for (Json& r : testing::ParseTrace(trace))
        if (r["t"].str == "frame") frames.push_back(std::move(r));
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i]["n"].Int() != static_cast<int64_t>(i + 1)) throw std::runtime_error("frame gap");
    return frames;
}

int64_t Num(const Json& f, const char* field) { return f["state"][field].Int(); }
bool Flag(const Json& f, const char* field) { return f["state"][field].b; }

TEST(StageDemo, FireAndMove) {
    const std::vector<Json> fr = FramesOf("stage_fire_move");
    ASSERT_EQ(fr.size(), 420u);
    auto at = [&](int n) -> const Json& { return fr[static_cast<size_t>(n - 1)]; };

    // Z held from the start: the first shot leaves in frame 5, then every fifth frame
    // while a slot is free.
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(at(n)["state"]["OWNTAMA"].size(), 0u);
    ASSERT_EQ(at(5)["state"]["OWNTAMA"].size(), 1u);
    EXPECT_EQ(at(5)["state"]["OWNTAMA"][0][0].Int(), 1);  // slot 1, never slot 0
    EXPECT_EQ(at(5)["state"]["OWNTAMA"][0][2].Int(), 288 - 14);
    EXPECT_EQ(at(6)["state"]["OWNTAMA"][0][2].Int(), 288 - 25);
    for (int n = 1; n <= 100; ++n) EXPECT_EQ(Num(at(n), "TAMAWAIT"), n % 5) << n;

    // Left from frame 101 reaches the edge in 19 frames; right from 151 the other edge.
    EXPECT_EQ(Num(at(101), "OWNX"), 75);
    EXPECT_EQ(Num(at(119), "OWNX"), -15);
    EXPECT_EQ(Num(at(150), "OWNX"), -15);
    EXPECT_EQ(Num(at(187), "OWNX"), 170);
    EXPECT_EQ(Num(at(200), "OWNX"), 170);
    EXPECT_EQ(Num(at(228), "OWNX"), 80);
    EXPECT_EQ(Num(at(260), "OWNY"), 168);
    EXPECT_EQ(Num(at(330), "OWNY"), 300);
    for (const Json& f : fr) {
        EXPECT_GE(Num(f, "OWNX"), -15);
        EXPECT_LE(Num(f, "OWNX"), 170);
        EXPECT_EQ((Num(f, "OWNX") - 80) % 5, 0);
        EXPECT_EQ((Num(f, "OWNY") - 288) % 6, 0);
    }

    // Kills by normal shots only: +30 score, +12 energy, no chain.
    int kills = 0, hits = 0;
    for (int n = 2; n <= 420; ++n) {
        const Json &p = at(n - 1), &f = at(n);
        int64_t dScore = Num(f, "SCORE") - Num(p, "SCORE");
        EXPECT_EQ(dScore % 30, 0) << n;
        kills += static_cast<int>(dScore / 30);
        EXPECT_EQ(Num(f, "RENSA"), 0);
        int64_t dLife = Num(f, "LIFE") - Num(p, "LIFE");
        if (dLife != 0) {
            ++hits;
            EXPECT_EQ(dLife, -1) << n;
            EXPECT_TRUE(Flag(f, "MUTEKI")) << n;
            EXPECT_FALSE(Flag(p, "MUTEKI")) << n;
        }
    }
    EXPECT_EQ(kills, 10);
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(Num(at(420), "LIFE"), 8);
    EXPECT_TRUE(Flag(at(420), "OWNFLAG"));

    // Shield up from frame 336 to 365: 3 energy on every frame whose ship update saw
    // FLIP 0 (recorded FLIP 1, after the counters), nothing on the others.
    for (int n = 336; n <= 365; ++n) {
        const Json &p = at(n - 1), &f = at(n);
        ASSERT_TRUE(Flag(f, "SHIELD")) << n;
        int64_t kill = (Num(f, "SCORE") - Num(p, "SCORE")) / 30 * 12;
        EXPECT_EQ(Num(f, "ENERGY") - Num(p, "ENERGY") - kill, Num(f, "FLIP") == 1 ? -3 : 0) << n;
    }
    EXPECT_FALSE(Flag(at(366), "SHIELD"));
}

TEST(StageDemo, ChainRunsIntoTheScoreCap) {
    const std::vector<Json> fr = FramesOf("stage_chain");
    ASSERT_EQ(fr.size(), 1400u);
    auto at = [&](int n) -> const Json& { return fr[static_cast<size_t>(n - 1)]; };

    // X pressed in the pump of frame 560: the dust shot leaves in frame 561.
    EXPECT_FALSE(at(560)["state"]["DUST"][5].b);
    ASSERT_TRUE(at(561)["state"]["DUST"][5].b);
    EXPECT_EQ(Num(at(561), "ENERGY"), Num(at(560), "ENERGY") - 135);
    EXPECT_EQ(Num(at(561), "RENSA"), 0);

    // From the dust shot's first kill to the end the count only climbs, one per link,
    // and each ring link n scores 10 x 2^n until the cap.
    int first = 0;
    for (int n = 562; n <= 1400 && !first; ++n)
        if (Num(at(n), "RENSA") == 1) first = n;
    ASSERT_GT(first, 0);
    EXPECT_EQ(Num(at(first), "SCORE") - Num(at(first - 1), "SCORE"), 20);  // the dust kill
    std::map<int64_t, int> linkFrame;
    int ringKillsAt24 = 0;
    int64_t prevGain = 0;
    for (int n = first + 1; n <= 1400; ++n) {
        const Json &p = at(n - 1), &f = at(n);
        int64_t r0 = Num(p, "RENSA"), r1 = Num(f, "RENSA");
        ASSERT_GE(r1, r0) << n;
        ASSERT_LE(r1 - r0, 1) << n;
        EXPECT_FALSE(f["state"]["DUST"][5].b);
        EXPECT_LE(f["state"]["GLENTRA"].size(), 11u);
        // The chain never breaks: a ring, or an explosion that will start one, is always running.
        bool carried = f["state"]["GLENTRA"].size() > 0;
        for (const Json& e : f["state"]["ENE"].arr) carried = carried || (e[7].b && e[9].Int() >= 2);
        EXPECT_TRUE(carried) << n;
        int64_t s0 = Num(p, "SCORE"), s1 = Num(f, "SCORE");
        if (r1 == r0 + 1) {
            linkFrame[r1] = n;
            int64_t want = s0 + (int64_t{10} << r1);
            EXPECT_EQ(s1, want > 9999999 ? 9999990 : want) << "link " << r1;
            // Each link is worth twice the one before.
            if (want <= 9999999 && prevGain > 0) {
                EXPECT_EQ(s1 - s0, 2 * prevGain) << "link " << r1;
            }
            prevGain = s1 - s0;
        } else if (r1 == 24 && r0 == 24) {
            // A link past 24 counts 25 and is set back: it shows only as a new ring kill
            // (an enemy newly exploding with kill type 3; often caught in its spawn frame).
            for (const Json& e : f["state"]["ENE"].arr) {
                if (!e[7].b || e[9].Int() != 3) continue;
                bool wasExploding = false;
                for (const Json& q : p["state"]["ENE"].arr)
                    if (q[0].Int() == e[0].Int() && q[7].b) wasExploding = true;
                if (!wasExploding) ++ringKillsAt24;
            }
        }
    }
    EXPECT_EQ(linkFrame.size(), 23u);  // links 2..24
    EXPECT_EQ(Num(at(1400), "RENSA"), 24);
    EXPECT_GE(ringKillsAt24, 1);
    EXPECT_EQ(Num(at(1400), "SCORE"), 9999990);
    EXPECT_EQ(Num(at(1400), "ENERGY"), 540);
    EXPECT_EQ(Num(at(1400), "LIFE"), 10);
}

}  // namespace
}  // namespace orbiline
