// BitBlt's three operations and its clipping, and the masked draw of the real sheet
// onto the playfield.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "game/render/surface.hpp"
#include "support/fixture.hpp"

namespace orbiline {
namespace {

constexpr Color kBlack = RGB(0, 0, 0);
constexpr Color kWhite = RGB(255, 255, 255);
constexpr Color kStar = RGB(255, 255, 0);

// A surface whose every pixel differs, so a misplaced copy shows.
Surface Pattern(int w, int h, uint32_t salt) {
    Surface s(w, h);
    uint32_t v = salt * 2654435761u + 12345u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            v = v * 1664525u + 1013904223u;
            s.SetPixel(x, y, (v >> 8) & 0xFFFFFFu);
        }
    return s;
}

// A picture of 256 colours (so it can be indexed) in which neighbours rarely repeat.
Surface FewColours(int w, int h, uint32_t salt) {
    Color palette[256];
    uint32_t v = salt * 2246822519u + 777u;
    for (Color& c : palette) {
        v = v * 1664525u + 1013904223u;
        c = (v >> 8) & 0xFFFFFFu;
    }
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            v = v * 1664525u + 1013904223u;
            s.SetPixel(x, y, palette[v >> 24]);
        }
    return s;
}

Color Apply(Color d, Color s, Rop op) {
    switch (op) {
        case Rop::SRCCOPY: return s;
        case Rop::SRCAND: return d & s;
        case Rop::SRCINVERT: return d ^ s;
    }
    return d;
}

// What BitBlt must produce, pixel by pixel: a destination pixel changes only when it
// lies inside the rectangle and inside the destination, and its source pixel lies
// inside the source.
Surface Expected(const Surface& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy, Rop op) {
    Surface out = dst;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            int dx = x + i, dy = y + j, px = sx + i, py = sy + j;
            if (dx < 0 || dy < 0 || dx >= dst.Width() || dy >= dst.Height()) continue;
            if (px < 0 || py < 0 || px >= src.Width() || py >= src.Height()) continue;
            out.SetPixel(dx, dy, Apply(dst.Pixel(dx, dy), src.Pixel(px, py), op));
        }
    return out;
}

int Differences(const Surface& a, const Surface& b) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

TEST(BitBlt, EachOperationOnChosenValues) {
    struct Case {
        Rop op;
        Color dst, src, want;
    };
    const Case cases[] = {
        {Rop::SRCCOPY, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0xF0, 0x0F), RGB(0xF0, 0xF0, 0x0F)},
        {Rop::SRCCOPY, kStar, kBlack, kBlack},
        {Rop::SRCAND, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0xF0, 0x0F), RGB(0x10, 0x30, 0x06)},
        {Rop::SRCAND, kStar, kWhite, kStar},   // a white mask keeps the destination
        {Rop::SRCAND, kStar, kBlack, kBlack},  // a black mask clears it
        {Rop::SRCINVERT, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0xF0, 0x0F), RGB(0xE2, 0xC4, 0x59)},
        {Rop::SRCINVERT, kBlack, RGB(0x40, 0x80, 0xC0), RGB(0x40, 0x80, 0xC0)},
        {Rop::SRCINVERT, kStar, kBlack, kStar},  // a black image keeps the destination
        {Rop::SRCINVERT, kStar, kWhite, RGB(0, 0, 255)},
    };
    for (const Case& c : cases) {
        Surface dst(3, 3, RGB(1, 2, 3));
        dst.SetPixel(1, 1, c.dst);
        Surface src(2, 2, RGB(9, 9, 9));
        src.SetPixel(1, 0, c.src);
        BitBlt(dst, 1, 1, 1, 1, src, 1, 0, c.op);
        EXPECT_EQ(dst.Pixel(1, 1), c.want)
            << std::hex << c.dst << " op " << static_cast<int>(c.op) << " " << c.src;
        // Only the one pixel of the rectangle changed.
        Surface untouched(3, 3, RGB(1, 2, 3));
        untouched.SetPixel(1, 1, c.want);
        EXPECT_EQ(dst, untouched);
    }
}

// A 16 x 23 block from the middle of a larger source onto a 188 x 316 destination,
// at positions inside, partly outside on each edge and wholly outside.
TEST(BitBlt, ClipsAgainstTheDestinationOnEveryEdge) {
    const Surface src = Pattern(64, 64, 1);
    struct Pos {
        const char* what;
        int x, y;
        int changed;  // pixels that must change (the pattern differs everywhere)
    };
    const Pos positions[] = {
        {"inside", 40, 50, 16 * 23},
        {"left, x = -15", -15, 50, 1 * 23},
        {"left, x = -5", -5, 50, 11 * 23},
        {"right", 180, 50, 8 * 23},
        {"top", 40, -10, 16 * 13},
        {"bottom", 40, 300, 16 * 16},
        {"top-left corner", -4, -20, 12 * 3},
        {"bottom-right corner", 185, 310, 3 * 6},
        {"wholly left", -16, 50, 0},
        {"wholly right", 188, 50, 0},
        {"wholly above", 40, -23, 0},
        {"wholly below, y = 316", 40, 316, 0},
    };
    for (Rop op : {Rop::SRCCOPY, Rop::SRCAND, Rop::SRCINVERT}) {
        for (const Pos& p : positions) {
            SCOPED_TRACE(std::string(p.what) + ", op " + std::to_string(static_cast<int>(op)));
            Surface dst = Pattern(188, 316, 2);
            const Surface want = Expected(dst, p.x, p.y, 16, 23, src, 20, 30, op);
            const Surface before = dst;
            BitBlt(dst, p.x, p.y, 16, 23, src, 20, 30, op);
            EXPECT_EQ(Differences(dst, want), 0);
            if (op != Rop::SRCAND) {
                EXPECT_EQ(Differences(dst, before), p.changed);
            }
        }
    }
}

TEST(BitBlt, ClipsAgainstTheSource) {
    const Surface src = Pattern(40, 30, 3);
    struct Rect {
        const char* what;
        int sx, sy, w, h;
    };
    const Rect rects[] = {
        {"past the right edge", 30, 5, 16, 16},     {"past the bottom edge", 5, 20, 16, 16},
        {"negative origin", -6, -3, 16, 16},        {"wholly outside", 40, 0, 16, 16},
        {"larger than the source", -5, -5, 60, 60},
    };
    for (const Rect& r : rects) {
        SCOPED_TRACE(r.what);
        Surface dst = Pattern(100, 100, 4);
        const Surface want = Expected(dst, 10, 10, r.w, r.h, src, r.sx, r.sy, Rop::SRCCOPY);
        BitBlt(dst, 10, 10, r.w, r.h, src, r.sx, r.sy, Rop::SRCCOPY);
        EXPECT_EQ(Differences(dst, want), 0);
    }
}

// Pictures are kept as palette indices when they have at most 256 colours, and in full
// colour otherwise; either way a picture shows the colours it was made from.
TEST(Image, IndexedUpTo256ColoursFullColourBeyond) {
    for (int colours : {1, 2, 255, 256, 257, 300 * 10}) {
        SCOPED_TRACE(std::to_string(colours) + " colours");
        // 300 x 10 pixels: colour k at pixel k, repeating; runs of one colour across rows.
        Surface colors(300, 10);
        for (int i = 0; i < 3000; ++i)
            colors.SetPixel(i % 300, i / 300, RGB(i % colours, 7, (i % colours) >> 8));
        const Image picture(colors);
        EXPECT_EQ(picture.Indexed(), colours <= 256);
        EXPECT_EQ(picture.Width(), 300);
        EXPECT_EQ(picture.Height(), 10);
        int differ = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 300; ++x) differ += picture.Pixel(x, y) != colors.Pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
    const Image none{Surface()};
    EXPECT_TRUE(none.Empty());
    EXPECT_FALSE(none.Indexed());
    // Compared by colour: one pixel apart is different.
    const Surface a = FewColours(20, 20, 1);
    Surface b = a;
    b.SetPixel(7, 19, RGB(1, 2, 3));
    EXPECT_EQ(Image(a), Image(a));
    EXPECT_FALSE(Image(a) == Image(b));
    EXPECT_FALSE(Image(a) == Image(Pattern(20, 20, 2)));
}

// Every operation from a picture, indexed or full colour, gives what a surface of its
// colours gives, clipped alike against both.
TEST(BitBlt, FromPicturesIndexedOrNotAsFromTheirColours) {
    const Surface few = FewColours(64, 48, 7);
    const Surface many = Pattern(64, 48, 8);
    const Image indexed(few), full(many);
    ASSERT_TRUE(indexed.Indexed());
    ASSERT_FALSE(full.Indexed());
    struct Rect {
        const char* what;
        int x, y, w, h, sx, sy;
    };
    const Rect rects[] = {
        {"inside", 10, 12, 32, 23, 16, 20},
        {"past the destination's left and top", -9, -4, 32, 32, 0, 0},
        {"past the destination's right and bottom", 90, 70, 32, 32, 5, 5},
        {"past the source's right and bottom", 20, 20, 32, 32, 40, 30},
        {"negative source origin", 20, 20, 16, 16, -6, -3},
        {"one pixel", 0, 0, 1, 1, 63, 47},
        {"wholly outside the source", 20, 20, 16, 16, 64, 0},
    };
    for (Rop op : {Rop::SRCCOPY, Rop::SRCAND, Rop::SRCINVERT}) {
        for (const Rect& r : rects) {
            SCOPED_TRACE(std::string(r.what) + ", op " + std::to_string(static_cast<int>(op)));
            const Surface before = Pattern(100, 80, 9);
            Surface a = before, b = before;
            BitBlt(a, r.x, r.y, r.w, r.h, indexed, r.sx, r.sy, op);
            EXPECT_EQ(Differences(a, Expected(before, r.x, r.y, r.w, r.h, few, r.sx, r.sy, op)), 0);
            BitBlt(b, r.x, r.y, r.w, r.h, full, r.sx, r.sy, op);
            EXPECT_EQ(Differences(b, Expected(before, r.x, r.y, r.w, r.h, many, r.sx, r.sy, op)), 0);
        }
    }
}

TEST(BitBlt, EmptyOrNegativeSizeDrawsNothing) {
    const Surface src = Pattern(8, 8, 5);
    const std::pair<int, int> sizes[] = {{0, 4}, {4, 0}, {-3, 4}, {4, -1}};
    for (auto [w, h] : sizes) {
        Surface dst = Pattern(8, 8, 6);
        const Surface before = dst;
        BitBlt(dst, 2, 2, w, h, src, 0, 0, Rop::SRCCOPY);
        EXPECT_EQ(dst, before) << w << " x " << h;
    }
}

// ---- the masked draw with the committed sheet ------------------------------------

class MaskedDraw : public ::testing::Test {
protected:
    testing::Game g;
    Surface& Field() { return g.form.Field(); }
    const Image& Sheet() { return g.form.Sheet(); }

    // (destination AND mask) XOR image for a masked sprite, a plain copy for an opaque
    // one, clipped to the playfield.
    Surface Predict(const Surface& before, Spr s, int x, int y) {
        const SpriteDef& d = SpriteOf(s);
        Surface out = before;
        for (int j = 0; j < d.H; ++j)
            for (int i = 0; i < d.W; ++i) {
                int fx = x + i, fy = y + j;
                if (fx < 0 || fy < 0 || fx >= out.Width() || fy >= out.Height()) continue;
                Color img = Sheet().Pixel(d.ImageX + i, d.ImageY + j);
                Color c =
                    d.Masked ? (before.Pixel(fx, fy) & Sheet().Pixel(d.MaskX + i, d.MaskY + j)) ^ img : img;
                out.SetPixel(fx, fy, c);
            }
        return out;
    }

    // Black playfield with a star on every third pixel of every other row.
    void Starfield() {
        Field().Fill(kBlack);
        for (int y = 0; y < Field().Height(); y += 2)
            for (int x = y % 3; x < Field().Width(); x += 3) Field().SetPixel(x, y, kStar);
    }
};

TEST_F(MaskedDraw, EveryPixelIsDestinationAndMaskXorImage) {
    ASSERT_TRUE(Sheet().Indexed());  // the loaded sheet is drawn through its palette
    for (int k = 0; k < SPRITE_COUNT; ++k) {
        Spr s = static_cast<Spr>(k);
        const SpriteDef& d = SpriteOf(s);
        if (d.W > 64) continue;  // the gauge goes to the window, not the playfield
        SCOPED_TRACE(d.Name);
        Field() = Pattern(Field().Width(), Field().Height(), 10 + k);
        const Surface before = Field();
        g.form.DrawSprite(s, 50, 60);
        EXPECT_EQ(Differences(Field(), Predict(before, s, 50, 60)), 0);
    }
}

TEST_F(MaskedDraw, PartlyOutsideSpritesAreClipped) {
    struct Case {
        Spr s;
        int x, y;
    };
    const Case cases[] = {
        {Spr::OWNSPR, -15, 288},  {Spr::OWNSPR, 170, 300},   {Spr::TAMASPR, 88, -10},
        {Spr::ENESPR1, -20, 100}, {Spr::BOSSSPR1, 150, -40}, {Spr::HITSPR, 170, 300},
        {Spr::ENESPR2, 40, 316},  {Spr::BOMBSPR2, -32, 40},  {Spr::GLENTRASPR2, 188, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SpriteOf(c.s).Name) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        Field() = Pattern(Field().Width(), Field().Height(), 77);
        const Surface before = Field();
        g.form.DrawSprite(c.s, c.x, c.y);
        EXPECT_EQ(Differences(Field(), Predict(before, c.s, c.x, c.y)), 0);
    }
    // Wholly outside: nothing at all changes.
    Field() = Pattern(Field().Width(), Field().Height(), 78);
    const Surface before = Field();
    g.form.DrawSprite(Spr::OWNSPR, 40, 316);
    g.form.DrawSprite(Spr::OWNSPR, -32, 40);
    g.form.DrawSprite(Spr::TAMASPR, 88, -23);
    g.form.DrawSprite(Spr::HITSPR, 188, 0);
    EXPECT_EQ(Field(), before);
}

// A star under the ship: hidden by the opaque part, kept by the transparent part.
TEST_F(MaskedDraw, StarsShowThroughTheTransparentPartOnly) {
    const SpriteDef& d = SpriteOf(Spr::OWNSPR);
    const int x = 80, y = 200;
    int kept = 0, hidden = 0;
    for (int j = 0; j < d.H; ++j)
        for (int i = 0; i < d.W; ++i) {
            Field().Fill(kBlack);
            Field().SetPixel(x + i, y + j, kStar);
            g.form.DrawSprite(Spr::OWNSPR, x, y);
            Color got = Field().Pixel(x + i, y + j);
            if (Sheet().Pixel(d.MaskX + i, d.MaskY + j) == kWhite) {
                EXPECT_EQ(got, kStar) << "transparent pixel " << i << "," << j;
                ++kept;
            } else {
                EXPECT_EQ(got, Sheet().Pixel(d.ImageX + i, d.ImageY + j)) << "opaque pixel " << i << "," << j;
                ++hidden;
            }
        }
    EXPECT_GT(kept, 0);
    EXPECT_GT(hidden, 0);
}

// Drawing a sprite twice at one place looks like drawing it once (the ship is drawn
// twice on some frames while invulnerable), for every sprite of the playfield.
TEST_F(MaskedDraw, DrawnTwiceLooksAsDrawnOnce) {
    for (int k = 0; k < SPRITE_COUNT; ++k) {
        Spr s = static_cast<Spr>(k);
        if (SpriteOf(s).W > 64) continue;
        SCOPED_TRACE(SpriteOf(s).Name);
        Starfield();
        g.form.DrawSprite(s, 30, 40);
        const Surface once = Field();
        g.form.DrawSprite(s, 30, 40);
        EXPECT_EQ(Differences(Field(), once), 0);
    }
    // The invulnerable ship's blink: the ship, then its variant, over the ship.
    Starfield();
    g.form.DrawSprite(Spr::OWNMUTEKISPR, 30, 40);
    const Surface variant = Field();
    Starfield();
    g.form.DrawSprite(Spr::OWNSPR, 30, 40);
    g.form.DrawSprite(Spr::OWNMUTEKISPR, 30, 40);
    EXPECT_EQ(Differences(Field(), variant), 0);
}

TEST_F(MaskedDraw, ClearBlackensTheWholePlayfield) {
    Field() = Pattern(Field().Width(), Field().Height(), 90);
    g.form.SYOKYO();
    EXPECT_EQ(Field(), Surface(Form1::FIELD_INNER_W, Form1::FIELD_INNER_H, kBlack));
}

}  // namespace
}  // namespace orbiline
