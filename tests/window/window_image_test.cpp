// Placing the composed image in the window's surface: the whole-factor placement, the
// enlarged copy in any pixel layout, and the narrowing to what changed.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "platform/sdl/window_image.hpp"
#include "platform/sdl/x11_wait.hpp"

namespace orbiline {
namespace {

TEST(WindowImage, LargestWholeFactorCentredOnBlack) {
    struct Case {
        int outW, outH, factor, x, y;
    };
    for (const Case& c : {Case{292, 366, 1, 0, 0}, Case{584, 732, 2, 0, 0}, Case{1920, 1080, 2, 668, 174},
                          Case{583, 1000, 1, 145, 317}, Case{293, 367, 1, 0, 0}, Case{876, 1098, 3, 0, 0},
                          Case{200, 300, 1, -46, -33}}) {
        const Placement p = PlaceImage(292, 366, c.outW, c.outH);
        EXPECT_EQ(p.factor, c.factor) << c.outW << "x" << c.outH;
        EXPECT_EQ(p.x, c.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(p.y, c.y) << c.outW << "x" << c.outH;
    }
}

Surface RandomImage(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, rng() & 0xFFFFFFu);
    return s;
}

uint32_t ReadPixel(const SDL_Surface* s, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    uint32_t v = 0;
    std::memcpy(&v, p, s->format->BytesPerPixel);
    return v;
}

TEST(WindowImage, CopyEnlargesClipsAndConvertsExactly) {
    const Surface image = RandomImage(7, 5, 1);
    struct Case {
        const char* what;
        uint32_t format;
        int outW, outH, pitchPad;  // pitchPad: bytes beyond a packed row
        SDL_Rect rect;
        Placement place;
    };
    const Case cases[] = {
        {"unscaled, whole", SDL_PIXELFORMAT_RGB888, 7, 5, 0, {0, 0, 7, 5}, {1, 0, 0}},
        {"unscaled, padded rows, part", SDL_PIXELFORMAT_RGB888, 7, 5, 12, {2, 1, 3, 2}, {1, 0, 0}},
        {"factor 3, off centre, part", SDL_PIXELFORMAT_RGB888, 25, 17, 0, {1, 2, 4, 3}, {3, 2, 1}},
        {"factor 2, other layout", SDL_PIXELFORMAT_BGR888, 16, 11, 8, {0, 0, 7, 5}, {2, 1, 0}},
        {"factor 2, 16-bit", SDL_PIXELFORMAT_RGB565, 15, 12, 2, {3, 0, 4, 5}, {2, 0, 1}},
        {"output smaller than the image", SDL_PIXELFORMAT_RGB888, 4, 3, 0, {0, 0, 7, 5}, {1, -2, -1}},
        {"part off the output", SDL_PIXELFORMAT_RGB888, 4, 3, 0, {1, 2, 3, 3}, {1, -2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int bpp = SDL_BYTESPERPIXEL(c.format);
        const int pitch = c.outW * bpp + c.pitchPad;
        std::vector<uint8_t> buffer(static_cast<size_t>(pitch) * c.outH, 0xA5);  // untouched marker
        SDL_Surface* out =
            SDL_CreateRGBSurfaceWithFormatFrom(buffer.data(), c.outW, c.outH, bpp * 8, pitch, c.format);
        ASSERT_NE(out, nullptr) << SDL_GetError();
        const SDL_Rect written = CopyPlaced(image, c.rect, out, c.place);

        int minX = c.outW, minY = c.outH, maxX = -1, maxY = -1;
        uint32_t untouched = 0;
        std::memset(&untouched, 0xA5, bpp);
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x) {
                const int ix = (x - c.place.x) / c.place.factor - (x < c.place.x);
                const int iy = (y - c.place.y) / c.place.factor - (y < c.place.y);
                const bool inside =
                    ix >= c.rect.x && ix < c.rect.x + c.rect.w && iy >= c.rect.y && iy < c.rect.y + c.rect.h;
                uint32_t want = untouched;
                if (inside) {
                    const Color col = image.Pixel(ix, iy);
                    want = SDL_MapRGB(out->format, col >> 16 & 0xFF, col >> 8 & 0xFF, col & 0xFF);
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
                // A padding byte (the X of XBGR) shows nothing: only the colour bits count.
                const uint32_t mask =
                    inside ? out->format->Rmask | out->format->Gmask | out->format->Bmask : ~0u;
                ASSERT_EQ(ReadPixel(out, x, y) & mask, want & mask) << "at " << x << "," << y;
            }
        for (int y = 0; y < c.outH; ++y)  // nothing written past a row's pixels
            for (int i = c.outW * bpp; i < pitch; ++i)
                ASSERT_EQ(buffer[static_cast<size_t>(y) * pitch + i], 0xA5);
        EXPECT_EQ(written.x, minX);
        EXPECT_EQ(written.y, minY);
        EXPECT_EQ(written.w, maxX - minX + 1);
        EXPECT_EQ(written.h, maxY - minY + 1);
        SDL_FreeSurface(out);
    }
}

TEST(WindowImage, CopyEntirelyOffTheOutputWritesNothing) {
    const Surface image = RandomImage(7, 5, 2);
    std::vector<Color> buffer(4 * 3, 0x123456);
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormatFrom(buffer.data(), 4, 3, 32, 16, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(out, nullptr);
    const SDL_Rect written = CopyPlaced(image, {6, 4, 1, 1}, out, {1, -2, -1});
    EXPECT_EQ(written.w * written.h, 0);
    EXPECT_EQ(buffer, std::vector<Color>(4 * 3, 0x123456));
    SDL_FreeSurface(out);
}

TEST(WindowImage, ChangedRectInAPaddedSurface) {
    constexpr int w = 20, h = 16, stride = 24;  // the shown side is a surface with wider rows
    const Surface next = RandomImage(w, h, 3);
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changes;
        PixelBox area;
        SDL_Rect want;
    };
    const PixelBox all{0, 0, w, h};
    const Case cases[] = {
        {"equal", {}, all, {0, 0, 0, 0}},
        {"one pixel", {{5, 7}}, all, {5, 7, 1, 1}},
        {"corners of a box", {{3, 2}, {11, 9}, {19, 4}}, all, {3, 2, 17, 8}},
        {"first and last column", {{0, 4}, {19, 5}}, all, {0, 4, 20, 2}},
        {"outside the area: not looked at", {{1, 1}, {10, 10}}, {5, 5, 15, 15}, {10, 10, 1, 1}},
        {"most rows: the area's width", {{4, 0}, {4, 12}}, all, {0, 0, w, 13}},
        {"most rows of a narrower area: its width only", {{6, 0}, {6, 12}}, {5, 0, 15, h}, {5, 0, 10, 13}},
        {"three quarters of the rows exactly: narrowed", {{4, 0}, {6, 11}}, all, {4, 0, 3, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Color> shown(static_cast<size_t>(stride) * h, 0xDEAD);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) shown[static_cast<size_t>(y) * stride + x] = next.Pixel(x, y);
        for (auto [x, y] : c.changes) shown[static_cast<size_t>(y) * stride + x] ^= 0x010000;
        const SDL_Rect r = ChangedRect(ColorRows{shown.data(), stride}, RowsOf(next), h, c.area);
        EXPECT_EQ(r.w * r.h == 0, c.want.w * c.want.h == 0);
        if (c.want.w * c.want.h == 0) continue;
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
    }
}

TEST(WindowImage, OnlyXrgbSurfacesAreComparedInPlace) {
    for (auto [format, holds] : {std::pair{SDL_PIXELFORMAT_RGB888, true},
                                 {SDL_PIXELFORMAT_ARGB8888, true},
                                 {SDL_PIXELFORMAT_BGR888, false},
                                 {SDL_PIXELFORMAT_RGB565, false},
                                 {SDL_PIXELFORMAT_RGB24, false}}) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, SDL_BITSPERPIXEL(format), format);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(HoldsColors(s), holds) << SDL_GetPixelFormatName(format);
        SDL_FreeSurface(s);
    }
}

}  // namespace
}  // namespace orbiline

// The idle wait on X: blocks until the next timer, never past the next pump, and pumps
// only for events or when the pump is due.
namespace orbiline {
namespace {

TEST(IdleWait, BlocksUntilTheTimerButNotPastThePump) {
    struct Case {
        int64_t timerDue, sincePump;
        int block;
    };
    for (const Case& c : {Case{10, 0, 10}, Case{10, 95, 5}, Case{0, 0, 0}, Case{-1, 0, 100}, Case{-1, 40, 60},
                          Case{-1, 100, 0}, Case{-1, 5000, 0}, Case{250, 20, 80}}) {
        EXPECT_EQ(idle::BlockMs(c.timerDue, c.sincePump), c.block) << c.timerDue << " " << c.sincePump;
    }
    for (auto [readable, queued, since, pump] : {std::tuple{false, false, 0, false},
                                                 {false, false, 99, false},
                                                 {false, false, 100, true},
                                                 {true, false, 0, true},
                                                 {false, true, 0, true}}) {
        EXPECT_EQ(idle::MustPump(readable, queued, since), pump) << readable << queued << since;
    }
}

TEST(IdleWait, NotOnAScreenWithoutX) {
    // The dummy driver has no X connection: the window keeps SDL's own wait.
    SDL_Window* w = SDL_CreateWindow("t", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    EXPECT_EQ(X11Wait::For(w), nullptr);
    EXPECT_EQ(X11Wait::For(nullptr), nullptr);
    SDL_DestroyWindow(w);
}

}  // namespace
}  // namespace orbiline
