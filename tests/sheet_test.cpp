// The committed pictures, checked pixel by pixel against the rules the masked draw
// depends on, so an edit of the artwork cannot silently break transparency.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/render/sheet.hpp"
#include "platform/decode/pictures.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

constexpr Color kBlack = RGB(0, 0, 0);
constexpr Color kWhite = RGB(255, 255, 255);

std::string AssetPath(const char* name) { return std::string(ORBILINE_ASSETS_DIR) + "/" + name; }

std::shared_ptr<const Image> LoadAsset(const char* name) {
    std::string error;
    auto picture = media::LoadPictureFile(AssetPath(name), &error);
    EXPECT_TRUE(picture) << name << ": " << error;
    return picture;
}

class SheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sheet_ = LoadAsset("wind.gif"); }
    static void TearDownTestSuite() { sheet_.reset(); }

    const orbiline::Image& Sheet() const { return *sheet_; }
    Color Image(const SpriteDef& d, int x, int y) const { return sheet_->Pixel(d.ImageX + x, d.ImageY + y); }
    Color Mask(const SpriteDef& d, int x, int y) const { return sheet_->Pixel(d.MaskX + x, d.MaskY + y); }

    // The sprite's image over its rectangle, as a list of pixels (for comparing two images).
    std::vector<Color> ImagePixels(Spr s) const {
        const SpriteDef& d = SpriteOf(s);
        std::vector<Color> out;
        for (int y = 0; y < d.H; ++y)
            for (int x = 0; x < d.W; ++x) out.push_back(Image(d, x, y));
        return out;
    }

    static std::shared_ptr<const orbiline::Image> sheet_;
};
std::shared_ptr<const orbiline::Image> SheetTest::sheet_;

TEST_F(SheetTest, CoversTheWholeLayout) {
    ASSERT_TRUE(sheet_);
    EXPECT_GE(Sheet().Width(), SHEET_MIN_W);
    EXPECT_GE(Sheet().Height(), SHEET_MIN_H);
    for (const SpriteDef& d : SHEET) {
        SCOPED_TRACE(d.Name);
        EXPECT_LE(d.ImageX + d.W, Sheet().Width());
        EXPECT_LE(d.ImageY + d.H, Sheet().Height());
        if (d.Masked) {
            EXPECT_LE(d.MaskX + d.W, Sheet().Width());
            EXPECT_LE(d.MaskY + d.H, Sheet().Height());
        }
    }
}

// Every masked sprite, shared masks included (each sprite that uses a shared mask is
// checked against it): the mask is pure black or pure white, the image is black where
// the mask is white, and the sprite shows something.
TEST_F(SheetTest, MaskedSpritesFollowTheImageAndMaskRules) {
    ASSERT_TRUE(sheet_);
    for (const SpriteDef& d : SHEET) {
        if (!d.Masked) continue;
        SCOPED_TRACE(d.Name);
        int badMask = 0, leaking = 0, visible = 0, transparent = 0;
        for (int y = 0; y < d.H; ++y) {
            for (int x = 0; x < d.W; ++x) {
                Color m = Mask(d, x, y), i = Image(d, x, y);
                if (m != kBlack && m != kWhite) {
                    if (++badMask <= 3)
                        ADD_FAILURE() << "mask pixel " << x << "," << y << " is " << std::hex << m;
                } else if (m == kWhite) {
                    ++transparent;
                    if (i != kBlack && ++leaking <= 3)
                        ADD_FAILURE()
                            << "image pixel " << x << "," << y << " under a white mask is " << std::hex << i;
                } else if (i != kBlack) {
                    ++visible;
                }
            }
        }
        EXPECT_EQ(badMask, 0);
        EXPECT_EQ(leaking, 0);
        EXPECT_GT(visible, 0) << "no coloured opaque pixel";
        EXPECT_GT(transparent, 0) << "the sprite is a solid block";
    }
}

// Two columns belong to two rectangles each: the last column of a mask and the first
// column of the next image. They are black: the image that starts there is transparent
// in that column, and the sprite whose mask ends there draws nothing but black in it.
TEST_F(SheetTest, SharedColumnsAreValidForBothRectangles) {
    ASSERT_TRUE(sheet_);
    struct Case {
        Spr maskOwner, imageOwner;
        int column, top, bottom;
    };
    for (const Case& c :
         {Case{Spr::TAMASPR, Spr::DUSTSPR1, 32, 33, 55}, Case{Spr::ENESPR1, Spr::ENESPR2, 64, 56, 87}}) {
        const SpriteDef& m = SpriteOf(c.maskOwner);
        const SpriteDef& i = SpriteOf(c.imageOwner);
        SCOPED_TRACE(std::string(m.Name) + " / " + i.Name);
        ASSERT_EQ(m.MaskX + m.W - 1, c.column);
        ASSERT_EQ(i.ImageX, c.column);
        for (int y = c.top; y <= c.bottom; ++y) {
            EXPECT_EQ(Sheet().Pixel(c.column, y), kBlack) << "row " << y;
            EXPECT_EQ(Mask(i, 0, y - i.ImageY), kWhite) << "row " << y;
            EXPECT_EQ(Image(m, m.W - 1, y - m.ImageY), kBlack) << "row " << y;
        }
    }
}

// Each animation or variant shows a different picture from its partner.
TEST_F(SheetTest, AnimationFramesDiffer) {
    ASSERT_TRUE(sheet_);
    const std::pair<Spr, Spr> pairs[] = {
        {Spr::OWNSPR, Spr::OWNMUTEKISPR},    {Spr::SHIELDSPR1, Spr::SHIELDSPR2},
        {Spr::DUSTSPR1, Spr::DUSTSPR2},      {Spr::ENESPR2, Spr::ENESPR3},
        {Spr::ENESPR4, Spr::ENESPR5},        {Spr::GLENTRASPR1, Spr::GLENTRASPR2},
        {Spr::GAUGESPR1, Spr::GAUGESPR2},    {Spr::GAUGESPR1, Spr::GAUGEFRAMESPR},
        {Spr::BOSSSPR1, Spr::BOSSSPR2},      {Spr::BOSSSPR1, Spr::BOSSFLASHSPR1},
        {Spr::BOSSSPR2, Spr::BOSSFLASHSPR2},
    };
    for (auto [a, b] : pairs)
        EXPECT_NE(ImagePixels(a), ImagePixels(b)) << SpriteOf(a).Name << " vs " << SpriteOf(b).Name;
    for (int k = 1; k < 5; ++k)
        EXPECT_NE(ImagePixels(BombFrame(k - 1)), ImagePixels(BombFrame(k))) << "explosion frame " << k;
}

// The opaque copies cover their whole rectangle, so each must hold a picture.
TEST_F(SheetTest, OpaqueSpritesArePresent) {
    ASSERT_TRUE(sheet_);
    for (Spr s : {Spr::HITSPR, Spr::GAUGESPR1, Spr::GAUGESPR2, Spr::GAUGEFRAMESPR}) {
        const SpriteDef& d = SpriteOf(s);
        ASSERT_FALSE(d.Masked);
        int coloured = 0;
        for (Color c : ImagePixels(s)) coloured += c != kBlack;
        EXPECT_GT(coloured, d.W * d.H / 10) << d.Name;
    }
    // The gauge pieces are opaque bars: no black hole in them.
    for (Spr s : {Spr::GAUGESPR1, Spr::GAUGESPR2, Spr::GAUGEFRAMESPR})
        for (Color c : ImagePixels(s)) ASSERT_NE(c, kBlack) << SpriteOf(s).Name;
}

// Nothing is left over between the rectangles.
TEST_F(SheetTest, UnusedAreasAreBlack) {
    ASSERT_TRUE(sheet_);
    std::vector<bool> used(static_cast<size_t>(Sheet().Width()) * Sheet().Height(), false);
    auto mark = [&](int ox, int oy, int w, int h) {
        for (int y = oy; y < oy + h; ++y)
            for (int x = ox; x < ox + w; ++x) used[static_cast<size_t>(y) * Sheet().Width() + x] = true;
    };
    for (const SpriteDef& d : SHEET) {
        mark(d.ImageX, d.ImageY, d.W, d.H);
        if (d.Masked) mark(d.MaskX, d.MaskY, d.W, d.H);
    }
    int stray = 0;
    for (int y = 0; y < Sheet().Height(); ++y)
        for (int x = 0; x < Sheet().Width(); ++x)
            if (!used[static_cast<size_t>(y) * Sheet().Width() + x] && Sheet().Pixel(x, y) != kBlack &&
                ++stray <= 3)
                ADD_FAILURE() << "stray pixel at " << x << "," << y;
    EXPECT_EQ(stray, 0);
}

// Walks the GIF's blocks and reports whether any graphic control extension sets a
// transparent colour index (which would make black or white pixels see-through).
bool GifHasTransparency(const std::vector<unsigned char>& b, std::string* problem) {
    auto fail = [&](const char* why) {
        *problem = why;
        return true;
    };
    if (b.size() < 13 || std::string(b.begin(), b.begin() + 3) != "GIF") return fail("not a GIF");
    size_t p = 13;
    if (b[10] & 0x80) p += 3u << ((b[10] & 7) + 1);
    auto skipSubBlocks = [&]() {
        while (p < b.size() && b[p] != 0) p += b[p] + 1u;
        ++p;
    };
    while (p < b.size()) {
        unsigned char kind = b[p++];
        if (kind == 0x3B) return false;
        if (kind == 0x21) {
            if (p + 1 >= b.size()) return fail("truncated extension");
            unsigned char label = b[p++];
            if (label == 0xF9 && p + 1 < b.size() && (b[p + 1] & 1)) return true;
            skipSubBlocks();
        } else if (kind == 0x2C) {
            if (p + 9 > b.size()) return fail("truncated image");
            unsigned char flags = b[p + 8];
            p += 9;
            if (flags & 0x80) p += 3u << ((flags & 7) + 1);
            ++p;  // LZW code size
            skipSubBlocks();
        } else {
            return fail("unknown block");
        }
    }
    return fail("no trailer");
}

TEST(Pictures, NoTransparentColourIndex) {
    for (const char* name : {"wind.gif", "title.gif", "title2.gif"}) {
        const std::string file = testing::ReadBytes(AssetPath(name));
        const std::vector<unsigned char> bytes(file.begin(), file.end());
        std::string problem;
        EXPECT_FALSE(GifHasTransparency(bytes, &problem)) << name << " " << problem;
        EXPECT_EQ(problem, "") << name;
    }
}

// The two title frames: one size, white around the logo, different from each other, and
// small enough to sit at (18, 30) on the cover without reaching the menu at y 240 or
// the window's right edge.
TEST(Pictures, TitleFramesFitTheCover) {
    testing::Game g;
    auto a = LoadAsset("title.gif");
    auto b = LoadAsset("title2.gif");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Width(), b->Width());
    EXPECT_EQ(a->Height(), b->Height());
    EXPECT_LE(30 + a->Height(), 240);
    EXPECT_LE(18 + a->Width(), g.form.win.ClientWidth);
    EXPECT_FALSE(*a == *b);
    for (const Image* t : {a.get(), b.get()}) {
        EXPECT_EQ(t->Pixel(0, 0), kWhite);
        EXPECT_EQ(t->Pixel(t->Width() - 1, t->Height() - 1), kWhite);
        std::set<Color> colours;
        for (int y = 0; y < t->Height(); ++y)
            for (int x = 0; x < t->Width(); ++x) colours.insert(t->Pixel(x, y));
        EXPECT_GT(colours.size(), 8u) << "a logo, not a blank";
    }
}

}  // namespace
}  // namespace orbiline
