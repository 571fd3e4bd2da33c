// The status half of COUNTCOUNT: captions, number formats and the energy gauge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/render/sheet.hpp"
#include "support/fixture.hpp"

namespace orbiline {
namespace {

using testing::Game;

// Builds n copies of the star character. A zero or negative n gives an empty string, which is why
// the Label6 check clamps LIFE at 0 first.
std::string Stars(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "★";
    return s;
}

TEST(StatusDisplay, Captions) {
    struct Case {
        const char* what;
        int32_t score, rensa, stagecount, energy;
        int16_t life, damagecount, flip;
        int32_t bossHp, bossCount;
        const char *text1, *text2, *label1, *label2;
    } cases[] = {
        {"start", 0, 0, 0, 0, 10, 0, 0, 0, 0, "0  0  0  10  0", "000  0  0", "0000000", "0連鎖"},
        {"padded", 1234, 12, 5, 135, 3, 7, 1, 100, 41, "7  12  1  3  100", "005  135  41", "0001234",
         "12連鎖"},
        {"wide", 12345678, 24, 100, 540, 10, 13, 0, 87, 0, "13  24  0  10  87", "100  540  0", "12345678",
         "24連鎖"},
        {"beyond padding", 9999999, 0, 1234, 1, 1, 0, 1, 0, 0, "0  0  1  1  0", "1234  1  0", "9999999",
         "0連鎖"},
        {"negative", -42, -1, -5, -3, 0, 0, 0, -7, -1, "0  -1  0  0  -7", "-005  -3  -1", "-0000042",
         "-1連鎖"},
    };
    // Each case sets only the fields the display reads. From "padded": Text1 lists DAMAGECOUNT,
    // RENSA, FLIP, LIFE and BOSS.HP (7  12  1  3  100). Text2 lists STAGECOUNT padded to three
    // digits, then ENERGY and BOSS.COUNT (005  135  41). Label1 is SCORE padded to seven digits
    // (0001234). Longer values keep every digit, and a minus sign goes before the padding
    // (-0000042).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        GameState& s = g.gs();
        s.SCORE = c.score;
        s.RENSA = c.rensa;
        s.STAGECOUNT = c.stagecount;
        s.ENERGY = c.energy;
        s.LIFE = c.life;
        s.DAMAGECOUNT = c.damagecount;
        s.FLIP = c.flip;
        s.BOSS.HP = c.bossHp;
        s.BOSS.COUNT = c.bossCount;
        // A whole copy taken before the call, so the byte compare at the end catches a write by
        // StatusDisplay to any field.
        GameState before = s;
        g.form.StatusDisplay();
        EXPECT_EQ(g.form.Text1.Caption(), c.text1);
        EXPECT_EQ(g.form.Text2.Caption(), c.text2);
        EXPECT_EQ(g.form.Label1.Caption(), c.label1);
        EXPECT_EQ(g.form.Label2.Caption(), c.label2);
        EXPECT_EQ(g.form.Label6.Caption(),
                  "ENERGY(" + std::to_string(c.life) + ") :" + Stars(std::max<int>(0, c.life)));
        EXPECT_FALSE(g.form.Text1.Visible);
        EXPECT_FALSE(g.form.Text2.Visible);
        EXPECT_EQ(std::memcmp(&before, &s, sizeof before), 0) << "the display writes no game state";
    }
}

TEST(StatusDisplay, LivesCaptionWithoutLives) {
    Game g;
    g.gs().LIFE = 0;
    g.form.StatusDisplay();
    EXPECT_EQ(g.form.Label6.Caption(), "ENERGY(0) :");
    g.gs().LIFE = 1;
    g.form.StatusDisplay();
    EXPECT_EQ(g.form.Label6.Caption(), "ENERGY(1) :★");
}

// The gauge width is ENERGY / 3 rounded to the nearest whole number: 2 gives 1, 5 gives 2, 539
// gives 180 and -2 gives -1. Every case runs with both FLIP values, which pick between the two
// fill sprites.
TEST(StatusDisplay, GaugeWidthsAndSprites) {
    struct Case {
        int energy, width;
    } cases[] = {{0, 0},    {1, 0},     {2, 1},     {3, 1},   {4, 1},  {5, 2},
                 {135, 45}, {539, 180}, {540, 180}, {-2, -1}, {-3, -1}};
    Game g;
    std::vector<DrawCall>& log = g.RecordDraws();
    for (const Case& c : cases) {
        for (int16_t flip : {0, 1}) {
            SCOPED_TRACE("ENERGY " + std::to_string(c.energy) + " FLIP " + std::to_string(flip));
            log.clear();
            g.gs().ENERGY = c.energy;
            g.gs().FLIP = flip;
            g.form.StatusDisplay();
            // There are always two calls, the frame and then the fill, even when the width is 0 or
            // -1.
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].kind, DrawCall::Sprite);
            EXPECT_EQ(log[0].sprite, Spr::GAUGEFRAMESPR);
            EXPECT_EQ(log[1].kind, DrawCall::Gauge);
            EXPECT_EQ(log[1].sprite, flip == 0 ? Spr::GAUGESPR1 : Spr::GAUGESPR2);
            EXPECT_EQ(log[1].w, c.width);
            for (const DrawCall& d : log) {
                EXPECT_EQ(d.x, 10);
                EXPECT_EQ(d.y, 326);  // inner height 316 + 10
            }
        }
    }
}

// What lands on the window's own surface: the frame, then `width` columns of the fill. The
// surface is the gauge's box, at the gauge's place in the client area.
TEST(StatusDisplay, GaugePixels) {
    Game g;
    const Image& sheet = g.form.Sheet();
    const SpriteDef& frame = SpriteOf(Spr::GAUGEFRAMESPR);
    const SpriteDef& fill = SpriteOf(Spr::GAUGESPR1);
    const Window& win = g.form.win;
    ASSERT_EQ(win.OwnX, 10);
    ASSERT_EQ(win.OwnY, 326);
    ASSERT_EQ(win.Own.Width(), 180);
    ASSERT_EQ(win.Own.Height(), 12);
    // Paints the gauge's surface with a marker colour first, so pixels left from the previous draw
    // cannot pass as drawn ones. It then returns a copy of the surface.
    auto drawWith = [&](int energy) {
        g.form.win.Own.Fill(RGB(1, 2, 3));
        g.gs().ENERGY = energy;
        g.gs().FLIP = 0;
        g.form.StatusDisplay();
        return g.form.win.Own;
    };
    // A pixel of the client area.
    auto at = [&](const Surface& own, int x, int y) { return own.Pixel(x - win.OwnX, y - win.OwnY); };
    const Surface empty = drawWith(0);
    EXPECT_TRUE(drawWith(1) == empty);   // width 0
    EXPECT_TRUE(drawWith(-3) == empty);  // width -1 draws nothing
    // At width 0 the box holds the frame sprite exactly, pixel for pixel from its place on the
    // sheet.
    for (int x = 0; x < 180; ++x)
        for (int y = 0; y < 12; ++y)
            ASSERT_EQ(at(empty, 10 + x, 326 + y), sheet.Pixel(frame.ImageX + x, frame.ImageY + y));

    const Surface one = drawWith(2);  // width 1: one column of the fill
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(at(one, 10, 326 + y), sheet.Pixel(fill.ImageX, fill.ImageY + y));
        // The next column still matches the bare frame, so width 1 covers one column and no more.
        EXPECT_EQ(at(one, 11, 326 + y), at(empty, 11, 326 + y));
    }
    // ENERGY 540 gives width 180, the whole box, so the fill covers every pixel of the frame.
    const Surface full = drawWith(540);
    for (int x = 0; x < 180; ++x)
        for (int y = 0; y < 12; ++y)
            ASSERT_EQ(at(full, 10 + x, 326 + y), sheet.Pixel(fill.ImageX + x, fill.ImageY + y));
}

// COUNTCOUNT shows the counters as they stand after this frame's advance.
TEST(StatusDisplay, CountCountShowsTheAdvancedCounters) {
    Game g;
    // A single call advances the counters before showing them: DAMAGECOUNT 1 and FLIP 1 appear in
    // Text1, while STAGECOUNT is still 000 in Text2.
    g.form.COUNTCOUNT();
    EXPECT_EQ(g.form.Text1.Caption(), "1  0  1  10  0");
    EXPECT_EQ(g.form.Text2.Caption(), "000  0  0");
    // Thirty-five more calls, 36 in all, bring STAGECOUNT to 1.
    for (int i = 1; i < 36; ++i) g.form.COUNTCOUNT();
    EXPECT_EQ(g.form.Text2.Caption(), "001  0  0");
}

}  // namespace
}  // namespace orbiline
