// Placing the composed image in the window's surface: the whole-factor and sharp placements,
// the changed areas and clicks between picture and screen, the enlarged copy in any pixel
// layout, and the narrowing to what changed.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "platform/compose/dialog.hpp"
#include "platform/compose/pause_overlay.hpp"
#include "platform/sdl/screen.hpp"
#include "platform/sdl/window_image.hpp"
#include "platform/sdl/x11_wait.hpp"

namespace orbiline {
namespace {

TEST(WindowImage, PlacementWholeOrSharpCentredOnBlack) {
    struct Case {
        int outW, outH;
        Fit fit;
        Placement want;  // x, y, w, h
    };
    const Case cases[] = {
        {292, 366, Fit::Whole, {0, 0, 292, 366}},
        {584, 732, Fit::Whole, {0, 0, 584, 732}},
        {1920, 1080, Fit::Whole, {668, 174, 584, 732}},
        {583, 1000, Fit::Whole, {145, 317, 292, 366}},
        {293, 367, Fit::Whole, {0, 0, 292, 366}},
        {876, 1098, Fit::Whole, {0, 0, 876, 1098}},
        {200, 300, Fit::Whole, {-46, -33, 292, 366}},
        // Sharp: the height runs out first on a wide screen and is filled; 292 * 1080 / 366
        // is 861.6, rounded down so the picture never spills.
        {1920, 1080, Fit::Sharp, {529, 0, 861, 1080}},
        {1920, 1200, Fit::Sharp, {481, 0, 957, 1200}},
        {600, 2000, Fit::Sharp, {0, 624, 600, 752}},  // a tall screen: the width fills
        {584, 732, Fit::Sharp, {0, 0, 584, 732}},     // exactly twice: as whole
        {292, 366, Fit::Sharp, {0, 0, 292, 366}},
        {200, 300, Fit::Sharp, {0, 25, 200, 250}},  // smaller than the picture: shrunk to fit
    };
    for (const Case& c : cases) {
        const Placement p = PlaceImage(292, 366, c.outW, c.outH, c.fit);
        const Placement want{c.want.x, c.want.y, c.want.w, c.want.h, 292, 366};
        EXPECT_EQ(p, want) << c.outW << "x" << c.outH << (c.fit == Fit::Sharp ? " sharp: " : " whole: ")
                           << p.x << "," << p.y << " " << p.w << "x" << p.h;
    }
}

// A changed area of the picture goes to the screen as the whole screen pixels that show it: at
// 861/292 most pixels are 3 wide and every 19th or 20th is 2, and neighbours meet exactly.
TEST(WindowImage, ChangedAreasOnTheScreen) {
    const Placement sharp = PlaceImage(292, 366, 1920, 1080, Fit::Sharp);
    const Placement twice = PlaceImage(292, 366, 1920, 1080, Fit::Whole);
    struct Case {
        const Placement& place;
        SDL_Rect area, want;
    };
    const Case cases[] = {
        {twice, {0, 0, 1, 1}, {668, 174, 2, 2}},
        {twice, {10, 20, 5, 3}, {688, 214, 10, 6}},
        {sharp, {0, 0, 1, 1}, {529, 0, 3, 3}},
        {sharp, {1, 1, 1, 1}, {532, 3, 3, 3}},
        {sharp, {19, 20, 1, 1}, {529 + 57, 60, 2, 2}},       // the narrow ones
        {sharp, {19, 0, 2, 1}, {529 + 57, 0, 5, 3}},         // and the next beside it
        {sharp, {291, 365, 1, 1}, {529 + 859, 1078, 2, 2}},  // the last ends at the edge
        {sharp, {0, 0, 292, 366}, {529, 0, 861, 1080}},
    };
    for (const Case& c : cases) {
        const SDL_Rect r = OnOutput(c.place, c.area);
        EXPECT_TRUE(r.x == c.want.x && r.y == c.want.y && r.w == c.want.w && r.h == c.want.h)
            << c.area.x << "," << c.area.y << " " << c.area.w << "x" << c.area.h << " -> " << r.x << ","
            << r.y << " " << r.w << "x" << r.h;
    }
    // Side by side areas tile the screen: no gap, no overlap, at any split.
    for (int split = 1; split < 292; ++split) {
        const SDL_Rect left = OnOutput(sharp, {0, 0, split, 1}),
                       right = OnOutput(sharp, {split, 0, 292 - split, 1});
        ASSERT_EQ(left.x + left.w, right.x) << split;
        ASSERT_EQ(right.x + right.w, 529 + 861) << split;
    }
}

// Clicks on the screen land on the picture pixel drawn there; the borders are outside it.
TEST(WindowImage, ClicksMapToThePicturePixelShown) {
    const Placement sharp = PlaceImage(292, 366, 1920, 1080, Fit::Sharp);
    const Placement twice = PlaceImage(292, 366, 1920, 1080, Fit::Whole);
    struct Case {
        const Placement& place;
        int ox, oy;
        bool inside;
        int ix, iy;
    };
    const Case cases[] = {
        {twice, 667, 500, false, -1, -1},    {twice, 668, 174, true, 0, 0},
        {twice, 669, 175, true, 0, 0},       {twice, 670, 176, true, 1, 1},
        {twice, 1251, 905, true, 291, 365},  {twice, 1252, 500, false, -1, -1},
        {twice, 700, 173, false, -1, -1},    {twice, 700, 906, false, -1, -1},
        {sharp, 528, 500, false, -1, -1},    {sharp, 529, 0, true, 0, 0},
        {sharp, 531, 2, true, 0, 0},         {sharp, 532, 3, true, 1, 1},
        {sharp, 529 + 58, 61, true, 19, 20}, {sharp, 529 + 59, 62, true, 20, 21},
        {sharp, 1389, 1079, true, 291, 365}, {sharp, 1390, 500, false, -1, -1},
        {sharp, 900, -1, false, -1, -1},
    };
    for (const Case& c : cases) {
        int ix = 7, iy = 7;
        EXPECT_EQ(ImagePointAt(c.place, c.ox, c.oy, &ix, &iy), c.inside) << c.ox << "," << c.oy;
        EXPECT_EQ(ix, c.ix) << c.ox << "," << c.oy;
        EXPECT_EQ(iy, c.iy) << c.ox << "," << c.oy;
    }
    // Every screen pixel maps back into the area that drew it.
    for (int i = 0; i < 292; ++i) {
        const SDL_Rect r = OnOutput(sharp, {i, 0, 1, 1});
        int ix = -1, iy = -1;
        ASSERT_TRUE(ImagePointAt(sharp, r.x, r.y, &ix, &iy));
        ASSERT_EQ(ix, i);
        ASSERT_TRUE(ImagePointAt(sharp, r.x + r.w - 1, r.y, &ix, &iy));
        ASSERT_EQ(ix, i);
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

int FloorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

TEST(WindowImage, CopyEnlargesClipsAndConvertsExactly) {
    const Surface image = RandomImage(7, 5, 1);
    auto whole = [](int factor, int x, int y) { return WholePlacement(7, 5, factor, x, y); };
    struct Case {
        const char* what;
        uint32_t format;
        int outW, outH, pitchPad;  // pitchPad: bytes beyond a packed row
        SDL_Rect rect;
        Placement place;
    };
    const Case cases[] = {
        {"unscaled, whole", SDL_PIXELFORMAT_RGB888, 7, 5, 0, {0, 0, 7, 5}, whole(1, 0, 0)},
        {"unscaled, padded rows, part", SDL_PIXELFORMAT_RGB888, 7, 5, 12, {2, 1, 3, 2}, whole(1, 0, 0)},
        {"factor 3, off centre, part", SDL_PIXELFORMAT_RGB888, 25, 17, 0, {1, 2, 4, 3}, whole(3, 2, 1)},
        {"factor 2, other layout", SDL_PIXELFORMAT_BGR888, 16, 11, 8, {0, 0, 7, 5}, whole(2, 1, 0)},
        {"factor 2, 16-bit", SDL_PIXELFORMAT_RGB565, 15, 12, 2, {3, 0, 4, 5}, whole(2, 0, 1)},
        {"output smaller than the image", SDL_PIXELFORMAT_RGB888, 4, 3, 0, {0, 0, 7, 5}, whole(1, -2, -1)},
        {"part off the output", SDL_PIXELFORMAT_RGB888, 4, 3, 0, {1, 2, 3, 3}, whole(1, -2, -1)},
        {"sharp, whole",
         SDL_PIXELFORMAT_RGB888,
         20,
         12,
         0,
         {0, 0, 7, 5},
         PlaceImage(7, 5, 20, 12, Fit::Sharp)},
        {"sharp, part",
         SDL_PIXELFORMAT_RGB888,
         20,
         12,
         4,
         {2, 1, 3, 3},
         PlaceImage(7, 5, 20, 12, Fit::Sharp)},
        {"sharp, other layout",
         SDL_PIXELFORMAT_BGR888,
         13,
         30,
         0,
         {1, 0, 5, 4},
         PlaceImage(7, 5, 13, 30, Fit::Sharp)},
        {"sharp, shrunk", SDL_PIXELFORMAT_RGB565, 5, 4, 0, {0, 0, 7, 5}, PlaceImage(7, 5, 5, 4, Fit::Sharp)},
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
                // Nearest: the image pixel whose span on the output starts at or before here.
                const bool onImage = x >= c.place.x && x < c.place.x + c.place.w && y >= c.place.y &&
                                     y < c.place.y + c.place.h;
                const int ix = FloorDiv((x - c.place.x) * 7, c.place.w);
                const int iy = FloorDiv((y - c.place.y) * 5, c.place.h);
                const bool inside = onImage && ix >= c.rect.x && ix < c.rect.x + c.rect.w && iy >= c.rect.y &&
                                    iy < c.rect.y + c.rect.h;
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

// Drawing only the changed parts, as rectangles or as the rows that differ, leaves the screen
// exactly as drawing the whole new picture: no stale strip, no seam, nothing changed unsent,
// at a factor that is not whole (2.65 screen pixels to one), a whole one, and shrunk.
TEST(WindowImage, PartsMatchTheWholePicture) {
    const int w = 29, h = 23;
    const Surface before = RandomImage(w, h, 4);
    Surface after = before;
    const std::vector<SDL_Rect> parts = {
        {0, 0, 1, 1}, {3, 5, 4, 2}, {7, 5, 1, 9}, {28, 22, 1, 1}, {12, 0, 5, 23}};
    for (const SDL_Rect& r : parts)
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) after.SetPixel(x, y, after.Pixel(x, y) ^ 0x808080);
    const std::vector<RowSpan> rows = ChangedSpans(RowsOf(before), RowsOf(after), {0, 0, w, h});
    struct Case {
        const char* what;
        int outW, outH;
        Placement place;
    };
    const Case cases[] = {
        {"sharp", 97, 61, PlaceImage(w, h, 97, 61, Fit::Sharp)},
        {"whole factor 2, off centre", 61, 50, PlaceImage(w, h, 61, 50)},
        {"sharp, shrunk", 17, 13, PlaceImage(w, h, 17, 13, Fit::Sharp)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto surface = [&](const Surface& image) {
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, c.outW, c.outH, 32, SDL_PIXELFORMAT_RGB888);
            SDL_FillRect(s, nullptr, 0);
            CopyPlaced(image, {0, 0, w, h}, s, c.place);
            return s;
        };
        SDL_Surface* old = surface(before);
        SDL_Surface* fresh = surface(after);
        SDL_Surface* byRects = surface(before);
        SDL_Surface* byRows = surface(before);
        std::vector<SDL_Rect> written;
        for (const SDL_Rect& r : parts) written.push_back(CopyPlaced(after, r, byRects, c.place));
        const SDL_Rect rowsWritten = CopyPlaced(after, rows, byRows, c.place);
        auto in = [](const SDL_Rect& r, int x, int y) {
            return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        };
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x) {
                ASSERT_EQ(ReadPixel(byRects, x, y), ReadPixel(fresh, x, y)) << "rects, at " << x << "," << y;
                ASSERT_EQ(ReadPixel(byRows, x, y), ReadPixel(fresh, x, y)) << "rows, at " << x << "," << y;
                // Where the two pictures differ on the screen, what was written covers it.
                if (ReadPixel(old, x, y) == ReadPixel(fresh, x, y)) continue;
                bool covered = false;
                for (const SDL_Rect& r : written) covered |= in(r, x, y);
                ASSERT_TRUE(covered) << "changed but not sent at " << x << "," << y;
                ASSERT_TRUE(in(rowsWritten, x, y)) << "changed but not sent at " << x << "," << y;
            }
        for (SDL_Surface* s : {old, fresh, byRects, byRows}) SDL_FreeSurface(s);
    }
}

TEST(WindowImage, CopyEntirelyOffTheOutputWritesNothing) {
    const Surface image = RandomImage(7, 5, 2);
    std::vector<Color> buffer(4 * 3, 0x123456);
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormatFrom(buffer.data(), 4, 3, 32, 16, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(out, nullptr);
    const SDL_Rect written = CopyPlaced(image, {6, 4, 1, 1}, out, WholePlacement(7, 5, 1, -2, -1));
    EXPECT_EQ(written.w * written.h, 0);
    EXPECT_EQ(buffer, std::vector<Color>(4 * 3, 0x123456));
    SDL_FreeSurface(out);
}

TEST(WindowImage, ChangedSpansInAPaddedSurface) {
    constexpr int w = 20, h = 16, stride = 24;  // the shown side is a surface with wider rows
    const Surface next = RandomImage(w, h, 3);
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changes;
        PixelBox area;
        std::vector<RowSpan> want;
    };
    const PixelBox all{0, 0, w, h};
    const Case cases[] = {
        {"equal", {}, all, {}},
        {"one pixel", {{5, 7}}, all, {{7, 5, 6}}},
        {"first to last differing pixel of a row", {{3, 2}, {11, 2}, {7, 2}}, all, {{2, 3, 12}}},
        {"rows apart, each its own width",
         {{3, 2}, {19, 4}, {0, 15}},
         all,
         {{2, 3, 4}, {4, 19, 20}, {15, 0, 1}}},
        {"alone beside a block of eight",
         {{8, 6}, {7, 9}, {11, 11}, {12, 13}},
         all,
         {{6, 8, 9}, {9, 7, 8}, {11, 11, 12}, {13, 12, 13}}},
        {"outside the area: not looked at", {{1, 1}, {10, 10}, {4, 10}}, {5, 5, 15, 15}, {{10, 10, 11}}},
        {"the area's edges", {{5, 5}, {14, 5}, {14, 14}}, {5, 5, 15, 15}, {{5, 5, 15}, {14, 14, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Color> shown(static_cast<size_t>(stride) * h, 0xDEAD);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) shown[static_cast<size_t>(y) * stride + x] = next.Pixel(x, y);
        for (auto [x, y] : c.changes) shown[static_cast<size_t>(y) * stride + x] ^= 0x010000;
        EXPECT_EQ(ChangedSpans(ColorRows{shown.data(), stride}, RowsOf(next), c.area), c.want);
    }
}

// The screen as a player sees it, on SDL's dummy video (whose fullscreen keeps the window's
// size: the window is made 1024 x 768 first): a window shows whole factors; fullscreen with
// the sharp fit fills the height, on black, every pixel the nearest picture pixel, also after
// a partial present; the box's OK button answers a click on its first screen pixel and not on
// the one before it.
class ScreenFit : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(StartVideo(&error)) << error;
    }
    void TearDown() override { StopVideo(); }

    // Checks every pixel of the window's surface against `image` placed as PlaceImage says.
    void ExpectShown(Screen& screen, const Surface& image, Fit fit, Placement* placed) {
        SDL_Surface* out = SDL_GetWindowSurface(screen.Handle());
        ASSERT_NE(out, nullptr) << SDL_GetError();
        const Placement p = PlaceImage(image.Width(), image.Height(), out->w, out->h, fit);
        for (int y = 0; y < out->h; ++y)
            for (int x = 0; x < out->w; ++x) {
                int ix = -1, iy = -1;
                const Color want = ImagePointAt(p, x, y, &ix, &iy) ? image.Pixel(ix, iy) : 0;
                const uint32_t px = ReadPixel(out, x, y);
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(px, out->format, &r, &g, &b);
                ASSERT_EQ(RGB(r, g, b), want) << "at " << x << "," << y;
            }
        *placed = p;
    }
};

TEST_F(ScreenFit, SharpFullscreenFillsTheScreenAndFollowsChanges) {
    media::TextRenderer text;
    Screen screen(text);
    screen.SetFullscreenFit(Fit::Sharp);
    std::string error;
    ASSERT_TRUE(screen.Open("t", 292, 366, 1, false, &error)) << error;
    SDL_SetWindowSize(screen.Handle(), 1024, 768);
    Surface image = RandomImage(292, 366, 5);
    Placement p;
    ASSERT_EQ(screen.Present(image, {}, true), Screen::Presented::Sent);
    ExpectShown(screen, image, Fit::Whole, &p);
    EXPECT_EQ(p.w, 584) << "a window keeps whole factors";

    screen.SetFullscreen(true);
    ASSERT_EQ(screen.Present(image, {}, false), Screen::Presented::Sent) << "a new place is drawn whole";
    ExpectShown(screen, image, Fit::Sharp, &p);
    EXPECT_EQ(p.h, 768);
    EXPECT_NE(p.w % 292, 0) << "not a whole factor";

    // A small change: the parts of the screen that show it, widened to whole screen pixels.
    for (int y = 100; y < 103; ++y)
        for (int x = 19; x < 22; ++x) image.SetPixel(x, y, image.Pixel(x, y) ^ 0xFFFFFF);
    ASSERT_EQ(screen.Present(image, {PixelBox{0, 90, 292, 110}}, false), Screen::Presented::Sent);
    ExpectShown(screen, image, Fit::Sharp, &p);

    // The player's whole fit in fullscreen: twice, with wider borders, nothing of the sharp
    // picture left in them.
    screen.SetFullscreenFit(Fit::Whole);
    ASSERT_EQ(screen.Present(image, {}, false), Screen::Presented::Sent);
    ExpectShown(screen, image, Fit::Whole, &p);
    EXPECT_EQ(p.w, 584);
}

TEST_F(ScreenFit, TheBoxButtonAnswersClicksWhereItIsShown) {
    media::TextRenderer text;
    Screen screen(text);
    screen.SetFullscreenFit(Fit::Sharp);
    std::string error;
    ASSERT_TRUE(screen.Open("t", 292, 366, 1, false, &error)) << error;
    SDL_SetWindowSize(screen.Handle(), 1024, 768);
    screen.SetFullscreen(true);
    const Surface image = RandomImage(292, 366, 6);
    const std::string message = "The game ends";
    const media::Dialog box = media::LayOutDialog("t", message, 292, 366, PixelBox{0, 0, 292, 366}, text);
    ASSERT_EQ(screen.Present(image, {}, true), Screen::Presented::Sent);
    SDL_Surface* out = SDL_GetWindowSurface(screen.Handle());
    const Placement p = PlaceImage(292, 366, out->w, out->h, Fit::Sharp);
    ASSERT_NE(p.w % 292, 0);
    const SDL_Rect button = OnOutput(
        p, {box.button.X0, box.button.Y0, box.button.X1 - box.button.X0, box.button.Y1 - box.button.Y0});
    auto click = [](int x, int y) {
        for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
        }
    };
    auto quit = [] {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    };
    struct Row {
        int x, y;
        Screen::BoxEnd end;
    };
    const int midY = button.y + button.h / 2, midX = button.x + button.w / 2;
    for (const Row& r :
         {Row{button.x, midY, Screen::BoxEnd::Dismissed}, Row{button.x - 1, midY, Screen::BoxEnd::Closed},
          Row{button.x + button.w - 1, midY, Screen::BoxEnd::Dismissed},
          Row{button.x + button.w, midY, Screen::BoxEnd::Closed},
          Row{midX, button.y + button.h - 1, Screen::BoxEnd::Dismissed},
          Row{midX, button.y + button.h, Screen::BoxEnd::Closed}}) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        click(r.x, r.y);
        quit();  // ends the box when the click missed
        EXPECT_EQ(screen.MessageBox("t", message, &image), r.end) << r.x << "," << r.y;
    }
}

// A part is drawn where it changed and the rest stays, at every scale. Whatever the window's
// image held before (a new surface after a resize, the pause, a message box) is drawn whole
// again, from a present that names only a small change.
TEST_F(ScreenFit, PartsWhereTheyChangedAndWholeAfterAnythingElse) {
    media::TextRenderer text;
    Screen screen(text);
    std::string error;
    ASSERT_TRUE(screen.Open("t", 292, 366, 1, false, &error)) << error;
    Surface image = RandomImage(292, 366, 9);
    std::vector<PixelBox> painted;
    const Screen::Painter paint = [&](const PixelView& out, const PixelBox& area) {
        const PixelBox& held = out.Held();
        painted.push_back(area);
        for (int y = std::max(area.Y0, held.Y0); y < std::min(area.Y1, held.Y1); ++y)
            for (int x = std::max(area.X0, held.X0); x < std::min(area.X1, held.X1); ++x)
                *out.At(x, y) = image.Pixel(x, y);
    };
    Placement p;
    auto present = [&](const std::vector<PixelBox>& areas) {
        painted.clear();
        return screen.Present(292, 366, areas, false, paint);
    };
    // Only what changed reaches the window's image: a pixel planted there far from the change
    // is left as it is by a present of the change, at every scale.
    auto presentOnly = [&](const std::vector<PixelBox>& areas) {
        SDL_Surface* out = SDL_GetWindowSurface(screen.Handle());
        Uint32* far = static_cast<Uint32*>(out->pixels) + (out->h - 1) * out->pitch / 4 + out->w - 1;
        const Uint32 was = *far;
        *far = was ^ 0x00FFFFFF;
        const Screen::Presented presented = present(areas);
        EXPECT_EQ(*far, was ^ 0x00FFFFFF) << "the window's image written beyond the change";
        *far = was;
        return presented;
    };
    auto flip = [&](int x0, int y0) {  // a 3 x 3 change; the area the tracker would name
        for (int y = y0; y < y0 + 3; ++y)
            for (int x = x0; x < x0 + 3; ++x) image.SetPixel(x, y, image.Pixel(x, y) ^ 0x0F0F0F);
        return std::vector<PixelBox>{PixelBox{x0 - 10, y0 - 10, x0 + 13, y0 + 13}};
    };
    ASSERT_EQ(present({}), Screen::Presented::Sent) << "the first picture is whole";
    ExpectShown(screen, image, Fit::Whole, &p);

    ASSERT_EQ(presentOnly(flip(40, 60)), Screen::Presented::Sent);
    ExpectShown(screen, image, Fit::Whole, &p);
    for (const PixelBox& a : painted) EXPECT_TRUE(a.X0 >= 30 && a.Y0 >= 50 && a.X1 <= 53 && a.Y1 <= 73);
    EXPECT_EQ(present({PixelBox{0, 0, 292, 366}}), Screen::Presented::Nothing)
        << "drawn, but nothing differs";
    // A change down many rows of a wide area.
    for (int y = 100; y < 230; ++y) image.SetPixel(7, y, image.Pixel(7, y) ^ 0x0F0F0F);
    ASSERT_EQ(present({PixelBox{0, 90, 292, 240}}), Screen::Presented::Sent);
    ExpectShown(screen, image, Fit::Whole, &p);

    SDL_SetWindowSize(screen.Handle(), 584, 732);  // scale 2: a new surface
    ASSERT_EQ(present(flip(100, 200)), Screen::Presented::Sent);
    ExpectShown(screen, image, Fit::Whole, &p);
    EXPECT_EQ(p.w, 584);
    ASSERT_EQ(presentOnly(flip(200, 300)), Screen::Presented::Sent);
    ExpectShown(screen, image, Fit::Whole, &p);
    for (const PixelBox& a : painted) EXPECT_TRUE(a.X0 >= 190 && a.Y0 >= 290 && a.X1 <= 213 && a.Y1 <= 313);

    SDL_SetWindowSize(screen.Handle(), 292, 366);  // back to scale 1
    ASSERT_EQ(present(flip(10, 10)), Screen::Presented::Sent);
    ExpectShown(screen, image, Fit::Whole, &p);

    screen.BeginPause();
    ASSERT_EQ(present({}), Screen::Presented::Sent);
    Surface dimmed = image;
    DrawPauseOverlay(dimmed, PixelBox{0, 0, 292, 366}, text);
    ExpectShown(screen, dimmed, Fit::Whole, &p);
    screen.EndPause();
    ASSERT_EQ(present(flip(150, 150)), Screen::Presented::Sent);
    ExpectShown(screen, image, Fit::Whole, &p);

    // A box over the picture, dismissed by Enter: the picture again without it.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&enter);
    EXPECT_EQ(screen.MessageBox("t", "The game ends", 292, 366, paint), Screen::BoxEnd::Dismissed);
    ExpectShown(screen, image, Fit::Whole, &p);
    ASSERT_EQ(present(flip(250, 20)), Screen::Presented::Sent);
    ExpectShown(screen, image, Fit::Whole, &p);
}

TEST(WindowImage, OnlyXrgbSurfacesAreWrittenAsTheyAre) {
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
