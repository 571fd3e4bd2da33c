// The composed client area as a player sees it: the title cover, the layout beneath
// it, clipping, and start-up with a missing or broken picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/compose/compose.hpp"
#include "platform/compose/coverage.hpp"
#include "platform/compose/pause_overlay.hpp"
#include "platform/decode/pictures.hpp"
#include "platform/fonts/text.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"
#include "support/startup.hpp"

namespace orbiline {
namespace {

using testing::AssetFolder;
using testing::Game;
using testing::LoadCapturingStderr;
using testing::ReadBytes;
using testing::WriteBytes;
namespace fs = std::filesystem;

constexpr Color kWhite = RGB(255, 255, 255);
constexpr Color kBlack = RGB(0, 0, 0);
constexpr Color kRed = RGB(255, 0, 0);
constexpr Color kShadow = RGB(128, 128, 128);

struct Box {
    int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

Surface Composed(Game& g) {
    Surface out;
    g.display.Compose(out);
    return out;
}

// Bounding box of the pixels of one colour; empty (x0 >= x1) when there are none.
Box BoundsOf(const Surface& s, Color c) {
    Box b{s.Width(), s.Height(), 0, 0};
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.Pixel(x, y) == c)
                b = Box{std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
    return b;
}

int CountIn(const Surface& s, const Box& box, bool (*pred)(Color)) {
    int n = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
            if (pred(s.Pixel(x, y))) ++n;
    return n;
}

bool IsDark(Color c) { return ((c >> 16) & 255) < 96 && ((c >> 8) & 255) < 96 && (c & 255) < 96; }
bool IsGrey(Color c) { return ((c >> 16) & 255) == ((c >> 8) & 255) && ((c >> 8) & 255) == (c & 255); }
bool IsBright(Color c) { return ((c >> 16) & 255) > 160 && ((c >> 8) & 255) > 160 && (c & 255) > 160; }

TEST(Compose, StartUpShowsOnlyTheCover) {
    Game g;
    const Surface out = Composed(g);
    ASSERT_EQ(out.Width(), 292);
    ASSERT_EQ(out.Height(), 366);

    const Image& title = *g.form.Picture4.Picture();
    const Box picture{18, 30, 18 + title.Width(), 30 + title.Height()};
    const Box cursor{55, 245, 68, 258};
    auto labelBox = [](const Control& l) { return Box{l.Left, l.Top, l.Left + l.Width, l.Top + l.Height}; };
    const Box normal = labelBox(g.form.Label9), endless = labelBox(g.form.Label10);

    // The title picture, copied as it is.
    for (int y = 0; y < title.Height(); ++y)
        for (int x = 0; x < title.Width(); ++x)
            ASSERT_EQ(out.Pixel(18 + x, 30 + y), title.Pixel(x, y)) << x << "," << y;

    // The cursor: a red disc in its 13 x 13 box, centred on (61, 251).
    EXPECT_EQ(out.Pixel(61, 251), kRed);
    EXPECT_EQ(out.Pixel(55, 251), kRed);
    EXPECT_EQ(out.Pixel(67, 251), kRed);
    EXPECT_EQ(out.Pixel(61, 245), kRed);
    EXPECT_EQ(out.Pixel(55, 245), kWhite) << "the box's corner lies outside the disc";
    int red = CountIn(out, cursor, [](Color c) { return c == kRed; });
    EXPECT_GT(red, 115);
    EXPECT_LT(red, 150);

    // The menu: black text on white, nothing else in colour.
    for (const Box& item : {normal, endless}) {
        EXPECT_GT(CountIn(out, item, IsDark), 100);
        EXPECT_EQ(CountIn(out, item, [](Color c) { return !IsGrey(c); }), 0);
    }
    EXPECT_GT(normal.x1 - normal.x0, 80) << "the items size themselves to their text";

    // Everything else is the cover's white: the playfield, frames and labels lie beneath.
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            if (picture.Contains(x, y) || cursor.Contains(x, y) || normal.Contains(x, y) ||
                endless.Contains(x, y))
                continue;
            ASSERT_EQ(out.Pixel(x, y), kWhite) << x << "," << y;
        }
}

TEST(Compose, CursorFollowsTheMenu) {
    Game g;
    g.form.Form_KeyDown(VK_DOWN);
    const Surface out = Composed(g);
    EXPECT_EQ(out.Pixel(61, 291), kRed);
    EXPECT_EQ(out.Pixel(61, 251), kWhite);
}

// ---- redrawing only what changed --------------------------------------------------------

class ComposeChanges : public ::testing::Test {
protected:
    // Redraws what the tracker reports into `kept` and checks it against a whole
    // composition; returns the box around the areas redrawn.
    PixelBox Step(const char* what) {
        areas = tracker.ChangedAreas(win);
        PixelBox all{};
        for (const PixelBox& area : areas) {
            media::ComposeArea(win, text, kept, area);
            all = all.Empty() ? area
                              : PixelBox{std::min(all.X0, area.X0), std::min(all.Y0, area.Y0),
                                         std::max(all.X1, area.X1), std::max(all.Y1, area.Y1)};
        }
        Surface whole;
        media::Compose(win, text, whole);
        EXPECT_TRUE(kept == whole) << what;
        return all;
    }
    // Whether any area redrawn by the last step touches the pixel.
    bool Redrew(int x, int y) const {
        for (const PixelBox& a : areas)
            if (x >= a.X0 && x < a.X1 && y >= a.Y0 && y < a.Y1) return true;
        return false;
    }
    std::vector<PixelBox> areas;
    Game g;
    Window& win = *g.display.window();
    media::TextRenderer text;
    media::ChangeTracker tracker;
    Surface kept{win.ClientWidth, win.ClientHeight};
};

TEST_F(ComposeChanges, PartialRedrawsMatchWholeCompositions) {
    Step("start-up");
    for (int i = 0; i < 6; ++i) {
        g.form.Timer_Tick(4);
        Step("title tick");
    }
    g.form.Form_KeyDown(VK_DOWN);
    Step("menu cursor down");
    g.form.StartPlay();
    Step("start of play");
    g.form.Picture2.Canvas.SetPixel(5, 5, RGB(1, 2, 3));
    Step("drawn on the playfield canvas");
    g.form.Label11.SetCaption("ENDLESS!");
    Step("a longer caption");
    g.form.Label11.Visible = false;
    Step("a label hidden");
    // The window's own surface lies under the playfield, where the gauge goes.
    win.Own.SetPixel(150 - win.OwnX, 330 - win.OwnY, RGB(9, 9, 9));
    win.MarkOwn(150, 330, 1, 1);
    Step("drawn on the window's own surface, saying where");
    EXPECT_TRUE(Redrew(150, 330));
    EXPECT_FALSE(Redrew(20, 330)) << "only where it was drawn";
    win.Own.SetPixel(0, 0, RGB(9, 9, 8));
    ++win.OwnRevision;
    const PixelBox anywhere = Step("drawn on the window's own surface, not saying where");
    EXPECT_EQ(anywhere.X1 - anywhere.X0, win.ClientWidth);
    g.form.Label11.Visible = true;
    g.form.Label11.Left += 3;
    Step("a label shown again elsewhere");
}

// The window draws the picture straight into memory it does not own (its own image, or a
// strip it compares with what is shown): a part drawn through such a view, rows wider than
// the picture and its first row anywhere, is that part of the whole composition, and nothing
// outside the part is written.
TEST_F(ComposeChanges, StripsOfARowViewMatchTheWholeComposition) {
    constexpr Color kUntouched = 0xFF00FFu;  // never a composed colour: the top byte is 0 there
    constexpr Color kBorder = 0x01FF00FFu;
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        Surface whole;
        media::Compose(win, text, whole);
        const int w = whole.Width(), h = whole.Height();
        // The window's own surface (the gauge) and the field's caption cross strip edges.
        for (const PixelBox area :
             {PixelBox{0, 0, w, h}, PixelBox{3, 150, 200, 345}, PixelBox{150, 320, 151, 335}})
            for (int rows : {1, 7, 64}) {
                const int aw = area.X1 - area.X0, stride = aw + 5;
                for (int y0 = area.Y0; y0 < area.Y1; y0 += rows) {
                    const PixelBox part{area.X0, y0, area.X1, std::min(area.Y1, y0 + rows)};
                    // A row of kBorder above and below the part: writes outside it show there.
                    std::vector<Color> mem(static_cast<size_t>(stride) * (rows + 2), kBorder);
                    for (int y = 0; y < part.Y1 - part.Y0; ++y)
                        std::fill_n(mem.begin() + (y + 1) * stride, aw, kUntouched);
                    const PixelView view(mem.data() + stride, stride, w, h, part);
                    // Asked for more than it holds: the rest is not its to draw.
                    media::ComposeArea(win, text, view, PixelBox{0, 0, w, h});
                    for (int y = part.Y0; y < part.Y1; ++y)
                        for (int x = part.X0; x < part.X1; ++x)
                            ASSERT_EQ(*view.At(x, y), whole.Pixel(x, y))
                                << x << "," << y << " strips of " << rows;
                    for (size_t i = 0; i < mem.size(); ++i) {
                        const size_t row = i / stride, col = i % stride;
                        if (row >= 1 && row <= static_cast<size_t>(part.Y1 - part.Y0) &&
                            col < static_cast<size_t>(aw))
                            continue;
                        ASSERT_EQ(mem[i], kBorder) << "written outside the part, strips of " << rows;
                    }
                }
            }
    };
    check("title");
    g.form.StartPlay();
    g.form.Picture2.Canvas.SetPixel(5, 5, RGB(1, 2, 3));
    win.Own.SetPixel(150 - win.OwnX, 330 - win.OwnY, RGB(9, 9, 9));
    check("play");
}

// The mute notice drawn over parts of the picture (each part composed afresh beneath it)
// comes out as drawn over the whole, and covers nothing outside its box: the box is what the
// window draws again when the notice comes, changes or goes.
TEST_F(ComposeChanges, MuteNoticeInPartsIsTheWholeNoticeInsideItsBox) {
    g.form.StartPlay();
    Surface plain;
    media::Compose(win, text, plain);
    const PixelBox field = PlayfieldRect(win);
    for (bool muted : {true, false}) {
        SCOPED_TRACE(muted ? "muted" : "unmuted");
        Surface whole = plain;
        DrawMuteOverlay(whole, field, text, muted);
        const PixelBox box = MuteOverlayBox(whole.Width(), whole.Height(), field, text, muted);
        for (int y = 0; y < whole.Height(); ++y)
            for (int x = 0; x < whole.Width(); ++x)
                if (x < box.X0 || x >= box.X1 || y < box.Y0 || y >= box.Y1) {
                    ASSERT_EQ(whole.Pixel(x, y), plain.Pixel(x, y)) << "outside the box at " << x << "," << y;
                }
        EXPECT_FALSE(whole == plain);
        Surface parts = plain;
        for (int y0 = 0; y0 < parts.Height(); y0 += 5) {
            const PixelBox part{0, y0, parts.Width(), y0 + 5};
            const PixelView view = PixelView(parts).Part(part);
            media::ComposeArea(win, text, view, part);
            DrawMuteOverlay(view, field, text, muted);
        }
        EXPECT_TRUE(parts == whole);
    }
}

// The back colour shows only around a picture, never over it: picture boxes larger and
// smaller than their picture, bordered or not, composed whole and in parts.
TEST(ComposePictureBox, BackColourOnlyAroundThePicture) {
    struct Case {
        const char* what;
        int w, h, picW, picH;
        bool sunken, picture;
    };
    const Color back = RGB(0, 0, 200);
    media::TextRenderer text;
    for (const Case& c :
         {Case{"larger than its picture", 12, 10, 5, 4, false, true},
          Case{"bordered, larger", 12, 10, 5, 4, true, true}, Case{"picture clipped", 6, 5, 9, 8, true, true},
          Case{"no picture", 8, 6, 0, 0, false, false}, Case{"picture exactly fills", 9, 7, 5, 3, true, true},
          // 17 x 16 colours, more than a palette holds: kept in full colour.
          Case{"full-colour picture, clipped", 12, 10, 17, 16, true, true}}) {
        SCOPED_TRACE(c.what);
        Window win;
        win.ClientWidth = 20;
        win.ClientHeight = 16;
        win.BackColor = kWhite;
        Control box(ControlKind::PictureBox, "p");
        Surface colors(c.picW, c.picH);
        for (int y = 0; y < c.picH; ++y)
            for (int x = 0; x < c.picW; ++x) colors.SetPixel(x, y, RGB(10 + x, 20 + y, 30));
        auto pic = std::make_shared<const Image>(colors);
        if (c.picture) {
            EXPECT_EQ(pic->Indexed(), c.picW * c.picH <= 256);
            box.SetPicture(pic);
        }
        box.Left = 3;
        box.Top = 2;
        box.Width = c.w;
        box.Height = c.h;
        box.SunkenBorder = c.sunken;
        box.BackColor = back;
        win.Controls.push_back(&box);
        Surface whole(20, 16, kBlack);
        media::ComposeArea(win, text, whole, PixelBox{0, 0, 20, 16});
        const int b = box.BorderWidth();
        for (int y = 2 + b; y < 2 + c.h - b; ++y)
            for (int x = 3 + b; x < 3 + c.w - b; ++x) {
                const int px = x - 3 - b, py = y - 2 - b;
                const Color want = px < c.picW && py < c.picH ? pic->Pixel(px, py) : back;
                ASSERT_EQ(whole.Pixel(x, y), want) << x << "," << y;
            }
        // Any part composed alone gives the same pixels there.
        for (const PixelBox part : {PixelBox{4, 3, 7, 5}, PixelBox{0, 5, 20, 6}, PixelBox{9, 0, 20, 16}}) {
            Surface parts(20, 16, kBlack);
            media::ComposeArea(win, text, parts, part);
            for (int y = part.Y0; y < part.Y1; ++y)
                for (int x = part.X0; x < part.X1; ++x)
                    ASSERT_EQ(parts.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
        }
    }
}

// `got` holds `want` and lies within two pixels of it (a changed picture's spots are redrawn
// with a small margin).
void ExpectAround(const PixelBox& got, const PixelBox& want, const char* what) {
    EXPECT_TRUE(got.X0 <= want.X0 && got.Y0 <= want.Y0 && got.X1 >= want.X1 && got.Y1 >= want.Y1 &&
                got.X0 >= want.X0 - 2 && got.Y0 >= want.Y0 - 2 && got.X1 <= want.X1 + 2 &&
                got.Y1 <= want.Y1 + 2)
        << what << ": got " << got.X0 << "," << got.Y0 << " - " << got.X1 << "," << got.Y1 << ", want "
        << want.X0 << "," << want.Y0 << " - " << want.X1 << "," << want.Y1;
}

TEST_F(ComposeChanges, TitleTicksRedrawOnlyThePicture) {
    const PixelBox first = Step("start-up");
    EXPECT_EQ(first.X1 - first.X0, win.ClientWidth);
    EXPECT_EQ(first.Y1 - first.Y0, win.ClientHeight);
    const Control& p = g.form.Picture4;
    const int x = g.form.Picture3.LeftPx() + p.LeftPx(), y = g.form.Picture3.TopPx() + p.TopPx();
    // Ticks load title2, nothing, title: twice the box around the pixels in which the two
    // pictures differ, nothing in between.
    const auto title = p.Picture();
    g.form.Timer_Tick(4);
    const auto title2 = p.Picture();
    ASSERT_NE(title, title2);
    ASSERT_EQ(title->Width(), title2->Width());
    PixelBox differ{title->Width(), title->Height(), 0, 0};
    for (int py = 0; py < title->Height(); ++py)
        for (int px = 0; px < title->Width(); ++px)
            if (title->Pixel(px, py) != title2->Pixel(px, py))
                differ = PixelBox{std::min(differ.X0, px), std::min(differ.Y0, py),
                                  std::max(differ.X1, px + 1), std::max(differ.Y1, py + 1)};
    ASSERT_FALSE(differ.Empty());
    for (int tick = 0; tick < 3; ++tick) {
        if (tick > 0) g.form.Timer_Tick(4);
        const PixelBox r = Step("title tick");
        if (tick == 1) {  // loads nothing
            EXPECT_TRUE(r.Empty());
            continue;
        }
        ExpectAround(r, PixelBox{x + differ.X0, y + differ.Y0, x + differ.X1, y + differ.Y1}, "title tick");
        // A few spots, not the box around them all.
        int redrawn = 0;
        for (const PixelBox& a : areas) redrawn += (a.X1 - a.X0) * (a.Y1 - a.Y0);
        EXPECT_LT(redrawn, (differ.X1 - differ.X0) * (differ.Y1 - differ.Y0) / 4);
    }
    g.form.Form_KeyDown(VK_DOWN);
    const PixelBox cursor = Step("menu cursor down");
    EXPECT_EQ(cursor.Y1 - cursor.Y0, 40 + g.form.Shape1.HeightPx()) << "old and new cursor places only";
}

// A picture box given another picture of its size and palette is redrawn only where the
// two differ; given any other picture, wholly. Each step checks the redraw against a whole
// composition.
TEST_F(ComposeChanges, NewPictureRedrawnWhereItDiffers) {
    Control& p = g.form.Picture4;
    const int x = g.form.Picture3.LeftPx() + p.LeftPx(), y = g.form.Picture3.TopPx() + p.TopPx();
    // White with a box of colour `c`: white is index 0, `c` index 1.
    auto boxed = [](Color c) {
        Surface s(40, 30, kWhite);
        s.FillBox(10, 5, 20, 10, c);
        return s;
    };
    Surface many(40, 30);
    for (int i = 0; i < 40 * 30; ++i) many.SetPixel(i % 40, i / 40, RGB(i & 255, i >> 8, 1));
    Surface dotted = boxed(kRed);
    dotted.SetPixel(3, 20, kRed);
    Surface twoDots = boxed(kRed);  // far apart: redrawn as two areas
    twoDots.SetPixel(36, 2, kRed);
    twoDots.SetPixel(2, 25, kRed);
    const PixelBox whole{x, y, x + 40, y + 30};
    struct Case {
        const char* what;
        Surface colors;
        PixelBox want;  // around the areas redrawn
        size_t areas;
    };
    const Case cases[] = {
        {"a pixel more in a colour it has", dotted, PixelBox{x + 3, y + 20, x + 4, y + 21}, 1},
        {"back again", boxed(kRed), PixelBox{x + 3, y + 20, x + 4, y + 21}, 1},
        {"the same pixels anew", boxed(kRed), PixelBox{}, 0},
        {"two pixels apart", twoDots, PixelBox{x + 2, y + 2, x + 37, y + 26}, 2},
        {"the box recoloured: another palette", boxed(RGB(0, 0, 255)), whole, 1},
        {"more colours than a palette holds", many, whole, 1},
        {"and from it to a palette", boxed(kRed), whole, 1},
    };
    Step("start-up");
    p.SetPicture(std::make_shared<const Image>(boxed(kRed)));
    Step("a picture of its own");
    ASSERT_EQ(p.WidthPx(), 40);
    for (const Case& c : cases) {
        p.SetPicture(std::make_shared<const Image>(c.colors));
        const PixelBox r = Step(c.what);
        EXPECT_EQ(areas.size(), c.areas) << c.what;
        EXPECT_EQ(r.Empty(), c.want.Empty()) << c.what;
        if (!c.want.Empty()) ExpectAround(r, c.want, c.what);
    }
}

// The idle wait on the title composes only when the tracker says something shown changed:
// every property the compositor reads counts, what lies beneath the cover does not.
TEST_F(ComposeChanges, TitlePropertyChangesAreNoticed) {
    Form1& f = g.form;
    struct Case {
        const char* what;
        std::function<void()> change;
        bool shows;
    };
    const Case cases[] = {
        {"a mode entry's colour", [&] { f.Label9.ForeColor = RGB(0, 0, 255); }, true},
        {"a mode entry centred", [&] { f.Label10.CenterText = true; }, true},
        {"a mode entry's font", [&] { f.Label9.TextFont.Bold = false; }, true},
        {"a mode entry's caption", [&] { f.Label10.SetCaption("ENDLESS MODE"); }, true},
        {"the cursor's colour", [&] { f.Shape1.FillColor = RGB(0, 255, 0); }, true},
        {"the cursor moved", [&] { f.Shape1.Top += 40; }, true},
        {"the cover's colour", [&] { f.Picture3.BackColor = RGB(200, 200, 255); }, true},
        {"the title picture hidden", [&] { f.Picture4.Visible = false; }, true},
        {"the score beneath the cover", [&] { f.Label1.ForeColor = RGB(1, 2, 3); }, false},
        {"the window's surface beneath the cover", [&] { ++win.OwnRevision; }, false},
    };
    Step("start-up");
    EXPECT_FALSE(tracker.Changed(win)) << "nothing changed yet";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(tracker.Changed(win), c.shows);
        const PixelBox r = Step(c.what);  // also: the kept picture is the whole one
        EXPECT_EQ(!r.Empty(), c.shows);
        EXPECT_FALSE(tracker.Changed(win)) << "seen once";
    }
}

TEST_F(ComposeChanges, PlayFramesRedrawTheFieldAndGaugeNotTheUnchangedCaptions) {
    g.form.StartPlay();
    Step("start of play");
    const Control& score = g.form.Label1;
    const int sx = g.form.Frame1.LeftPx() + score.LeftPx() + 1,
              sy = g.form.Frame1.TopPx() + score.TopPx() + 1;
    for (int frame = 0; frame < 3; ++frame) {
        g.form.StageFrame();
        Step("a stage frame");
        EXPECT_TRUE(Redrew(5, 5)) << "the playfield, frame " << frame;
        EXPECT_FALSE(Redrew(sx, sy)) << "the unchanged score, frame " << frame;
    }
    g.form.gs.SCORE += 10;
    g.form.StageFrame();
    Step("a frame that scores");
    EXPECT_TRUE(Redrew(sx, sy)) << "the score caption beside the field";
}

class ComposePlay : public ::testing::Test {
protected:
    void SetUp() override { g.form.StartPlay(); }
    Game g;
};

TEST_F(ComposePlay, PlayfieldBorderAndCanvas) {
    // Something recognisable on the canvas, up to its edges.
    Surface& field = g.form.Picture2.Canvas;
    field.SetPixel(0, 0, RGB(1, 2, 3));
    field.SetPixel(187, 315, RGB(4, 5, 6));
    const Surface out = Composed(g);

    // The canvas sits inside a 2-pixel sunken border.
    for (int y = 0; y < 316; ++y)
        for (int x = 0; x < 188; ++x) ASSERT_EQ(out.Pixel(2 + x, 2 + y), field.Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(out.Pixel(2, 2), RGB(1, 2, 3));
    EXPECT_EQ(out.Pixel(189, 317), RGB(4, 5, 6));
    // Outer ring: dark at the top and left, light at the bottom and right; inner ring likewise.
    EXPECT_EQ(out.Pixel(0, 0), kShadow);
    EXPECT_EQ(out.Pixel(100, 0), kShadow);
    EXPECT_EQ(out.Pixel(0, 200), kShadow);
    EXPECT_EQ(out.Pixel(100, 319), kWhite);
    EXPECT_EQ(out.Pixel(191, 200), kWhite);
    EXPECT_EQ(out.Pixel(100, 1), RGB(64, 64, 64));
    EXPECT_EQ(out.Pixel(100, 318), RGB(192, 192, 192));
    // Nothing of the playfield beyond its outer size.
    EXPECT_EQ(out.Pixel(192, 100), kBlack);
    EXPECT_EQ(out.Pixel(100, 320), kBlack);
}

TEST_F(ComposePlay, FramesHaveCaptionsAndEtchedBorders) {
    const Surface out = Composed(g);
    struct Case {
        const Control* frame;
        Color text;
    };
    for (const Case& c : {Case{&g.form.Frame1, RGB(224, 224, 224)}, Case{&g.form.Frame2, kWhite},
                          Case{&g.form.Frame3, RGB(224, 224, 224)}}) {
        SCOPED_TRACE(c.frame->Name);
        const int x = c.frame->Left, y = c.frame->Top, w = c.frame->Width, h = c.frame->Height;
        EXPECT_EQ(x, 197);
        const int caption = g.display.MeasureText(c.frame->TextFont, c.frame->Caption()).Width;
        // Left, right and bottom edges: dark line with a light one beside it.
        EXPECT_EQ(out.Pixel(x, y + h / 2), kShadow);
        EXPECT_EQ(out.Pixel(x + 1, y + h / 2), kWhite);
        EXPECT_EQ(out.Pixel(x + w - 2, y + h / 2), kShadow);
        EXPECT_EQ(out.Pixel(x + w - 1, y + h / 2), kWhite);
        EXPECT_EQ(out.Pixel(x + w / 2, y + h - 2), kShadow);
        EXPECT_EQ(out.Pixel(x + w / 2, y + h - 1), kWhite);
        EXPECT_EQ(out.Pixel(x + w, y + h / 2), kBlack) << "nothing beyond the frame";
        // The caption in the frame's text colour at its top-left, breaking the top line.
        const Box captionBox{x + 8, y, x + 8 + caption, y + 14};
        // Antialiased: no pixel brighter than the text colour, plenty of ink.
        int inked = 0;
        Color brightest = kBlack;
        for (int yy = captionBox.y0; yy < captionBox.y1; ++yy)
            for (int xx = captionBox.x0; xx < captionBox.x1; ++xx) {
                const Color px = out.Pixel(xx, yy);
                ASSERT_TRUE(IsGrey(px)) << xx << "," << yy;
                if (px != kBlack) ++inked;
                brightest = std::max(brightest, px);
            }
        EXPECT_GT(inked, 20);
        EXPECT_LE(brightest, c.text);
        EXPECT_GE(brightest, c.text - RGB(48, 48, 48));
        int lineY = -1;
        for (int yy = y; yy < y + h && lineY < 0; ++yy)
            if (out.Pixel(x + 2, yy) == kShadow) lineY = yy;
        ASSERT_GT(lineY, y);
        EXPECT_EQ(out.Pixel(x + w - 4, lineY), kShadow) << "top line right of the caption";
        EXPECT_EQ(out.Pixel(x + 7, lineY), kBlack) << "top line broken under the caption";
    }
}

// Labels in frames are placed in 1/15 pixel: recolour their backgrounds to find them.
TEST_F(ComposePlay, LabelPositionsInFrames) {
    struct Case {
        Control* label;
        Control* frame;
        int x, y;  // expected, in client pixels
    };
    const std::vector<Case> cases = {
        {&g.form.Label1, &g.form.Frame1, 197 + 17, 24 + 24},   // 250, 360 twips: 16.67 rounds to 17
        {&g.form.Label2, &g.form.Frame2, 197 + 17, 96 + 16},   // 250, 240
        {&g.form.Label3, &g.form.Frame3, 197 + 16, 176 + 16},  // 240, 240
        {&g.form.Label4, &g.form.Frame3, 197 + 16, 176 + 40},  // 240, 600
        {&g.form.Label5, &g.form.Frame3, 197 + 16, 176 + 64},  // 240, 960
    };
    Color colour = RGB(10, 200, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label->Name);
        c.label->BackColor = colour;
        const Surface out = Composed(g);
        const Box b = BoundsOf(out, colour);
        EXPECT_EQ(b.x0, c.x);
        EXPECT_EQ(b.y0, c.y);
        // Sized in twips, drawn rounded, clipped inside the frame's right border.
        const int frameRight = c.frame->Left + c.frame->Width - 2;
        EXPECT_EQ(b.x1, std::min(c.x + c.label->WidthPx(), frameRight));
        EXPECT_EQ(b.y1, c.y + c.label->HeightPx());
        c.label->BackColor = kBlack;
    }
    EXPECT_EQ(g.form.Label2.WidthPx(), 57);
    EXPECT_EQ(g.form.Label2.HeightPx(), 17);
}

// Seven digits of score, and the widest high score, fit inside their frames unclipped.
TEST_F(ComposePlay, NumbersFitTheirFrames) {
    struct Case {
        Control* label;
        Control* frame;
        const char* caption;
    };
    for (const Case& c :
         {Case{&g.form.Label1, &g.form.Frame1, "9999990"}, Case{&g.form.Label3, &g.form.Frame3, "9999990"}}) {
        SCOPED_TRACE(c.label->Name);
        c.label->SetCaption(c.caption);
        EXPECT_LE(c.label->LeftPx() + c.label->WidthPx(), c.frame->Width - 2);
    }
}

TEST_F(ComposePlay, WindowLabelsAndOwnSurface) {
    // The window's own surface holds the gauge's box and lies there; black around it.
    Window& win = g.form.win;
    ASSERT_EQ(win.Own.Width(), 180);
    ASSERT_EQ(win.Own.Height(), 12);
    win.Own.Fill(RGB(0, 255, 255));
    const Surface out = Composed(g);
    const PixelBox own{win.OwnX, win.OwnY, win.OwnX + 180, win.OwnY + 12};
    EXPECT_EQ(own.X0, 10);
    EXPECT_EQ(own.Y0, 326);
    for (int y = own.Y0 - 1; y <= own.Y1; ++y)
        for (int x = own.X0 - 1; x <= own.X1; ++x) {
            const bool inside = x >= own.X0 && x < own.X1 && y >= own.Y0 && y < own.Y1;
            ASSERT_EQ(out.Pixel(x, y), inside ? RGB(0, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
        }

    // Lives: grey box at 10, 346 of the caption's size, yellow stars in it.
    const Control& l6 = g.form.Label6;
    EXPECT_EQ(BoundsOf(out, RGB(128, 128, 128)).y1, 346 + l6.Height);
    const Box lives{10, 346, 10 + l6.Width, 346 + l6.Height};
    EXPECT_EQ(out.Pixel(10, 346 + l6.Height - 1), RGB(128, 128, 128));
    EXPECT_GT(CountIn(out, lives, [](Color c) { return c == RGB(255, 255, 0); }), 50);

    // The mode: white text on a transparent background, nothing but black and white-ish there.
    const Control& l11 = g.form.Label11;
    const Box mode{224, 296, 224 + l11.Width, 296 + l11.Height};
    EXPECT_GT(CountIn(out, mode, IsBright), 20);
    EXPECT_EQ(CountIn(out, mode, [](Color c) { return !IsGrey(c); }), 0);
    EXPECT_EQ(out.Pixel(224, 296 + l11.Height - 1), kBlack);
}

TEST_F(ComposePlay, HiddenControlsAreNotDrawn) {
    const Surface before = Composed(g);
    g.form.Text2.SetCaption("000  0  0");
    EXPECT_EQ(Composed(g), before) << "the diagnostic fields stay hidden";
    g.form.Text2.Visible = true;
    EXPECT_EQ(Composed(g).Pixel(104 + 70, 208 + 9), kWhite) << "a shown text field would be drawn";
    g.form.Text2.Visible = false;

    // A hidden cover hides its children with it, even if they are marked shown.
    EXPECT_TRUE(g.form.Label9.Visible);
    EXPECT_EQ(CountIn(before, Box{0, 0, 292, 366}, [](Color c) { return c == kRed; }), 0);
}

// End captions inside the playfield are clipped to its inner area, not its border.
TEST_F(ComposePlay, PlayfieldLabelsClipToTheInnerArea) {
    const Surface before = Composed(g);
    g.form.ShowCaption(g.form.Label7, 150, 300, "GAME OVER");
    const Surface out = Composed(g);
    int changedInside = 0;
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            if (out.Pixel(x, y) == before.Pixel(x, y)) {
                continue;
            }
            ASSERT_TRUE(x >= 2 && x < 190 && y >= 2 && y < 318)
                << "drawn outside the inner area at " << x << "," << y;
            ++changedInside;
        }
    EXPECT_GT(changedInside, 20);
}

TEST(Text, MeasureMatchesWhatIsDrawn) {
    media::TextRenderer text;
    ASSERT_FALSE(text.FontFile().empty()) << "no font with Japanese characters";
    struct Case {
        Font font;
        std::string caption;
        int px;  // the size in pixels at 96 dpi
    };
    const std::vector<Case> cases = {
        {Font{12, true, true}, "0000000", 16},
        {Font{9, false, false}, "連鎖", 12},
        {Font{15.75, true, true}, "エンドレスモード", 21},
        {Font{12, false, false}, "ENERGY(10) :★★", 16},
        {Font{8.25, true, true}, "ENDLESS", 11},
        {Font{24, true, true}, "GAME", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const TextSize size = text.MeasureText(c.font, c.caption);
        EXPECT_GE(size.Height, c.px);
        EXPECT_LE(size.Height, c.px + c.px / 4);
        Surface s(size.Width + 40, size.Height + 40, kBlack);
        text.DrawText(s, 20, 20, c.font, c.caption, kWhite);
        Box ink{s.Width(), s.Height(), 0, 0};
        int inked = CountIn(s, Box{0, 0, s.Width(), s.Height()}, [](Color px) { return px != kBlack; });
        ASSERT_GT(inked, 10);
        // Every drawn pixel lies inside the measured box, and the ink reaches near its right end.
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                if (s.Pixel(x, y) != kBlack) {
                    ink = Box{std::min(ink.x0, x), std::min(ink.y0, y), std::max(ink.x1, x + 1),
                              std::max(ink.y1, y + 1)};
                    ASSERT_TRUE(x >= 20 && x < 20 + size.Width && y >= 20 && y < 20 + size.Height)
                        << x << "," << y;
                }
        EXPECT_GE(ink.x1, 20 + size.Width - 4);
    }
    // Bold is wider, italic leans: both change what is drawn.
    const std::string s = "Hi score";
    EXPECT_GT(text.MeasureText(Font{12, true, false}, s).Width,
              text.MeasureText(Font{12, false, false}, s).Width);
    Surface upright(120, 30, kBlack), italic(120, 30, kBlack);
    text.DrawText(upright, 0, 0, Font{12, false, false}, s, kWhite);
    text.DrawText(italic, 0, 0, Font{12, false, true}, s, kWhite);
    EXPECT_FALSE(upright == italic);
}

TEST(Text, BlendsOntoTheBackgroundAndClips) {
    media::TextRenderer text;
    const Font f{15.75, true, true};
    Surface s(200, 40, RGB(0, 0, 255));
    text.DrawText(s, 0, 0, f, "ノーマルモード", RGB(255, 0, 0), PixelBox{0, 0, 50, 40});
    bool blended = false;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const Color c = s.Pixel(x, y);
            if (x >= 50) {
                ASSERT_EQ(c, RGB(0, 0, 255)) << "drawn beyond the clip at " << x;
            }
            ASSERT_EQ((c >> 8) & 255, 0u) << "only red and blue mix";
            if (c != RGB(0, 0, 255) && c != RGB(255, 0, 0)) blended = true;
        }
    EXPECT_TRUE(blended) << "edges are antialiased";
    // Drawing off the surface is harmless.
    text.DrawText(s, -500, -500, f, "連鎖", RGB(255, 0, 0));
    text.DrawText(s, 190, 35, f, "連鎖", RGB(255, 0, 0));
    text.DrawText(s, 0, 0, f, "", RGB(255, 0, 0));
    EXPECT_EQ(text.MeasureText(f, "").Width, 0);
}

// The blend both caption renderers use, so the window and the page draw the same pixels:
// rounded to nearest, placed at any offset, clipped to the destination and to the clip.
TEST(Text, CoverageBlendRoundsAndClips) {
    const media::Coverage run{3, 2, {0, 128, 255, 1, 254, 64}};
    const Color red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    struct Case {
        const char* what;
        int x, y;
        PixelBox clip;
        std::vector<Color> row0, row1;  // the 4x2 destination afterwards
    };
    const Color mix128 = RGB(128, 0, 127), mix1 = RGB(1, 0, 254), mix254 = RGB(254, 0, 1),
                mix64 = RGB(64, 0, 191);
    const Case cases[] = {
        {"whole", 0, 0, {0, 0, 4, 2}, {blue, mix128, red, blue}, {mix1, mix254, mix64, blue}},
        {"one right", 1, 0, {0, 0, 4, 2}, {blue, blue, mix128, red}, {blue, mix1, mix254, mix64}},
        {"off the left and top", -1, -1, {0, 0, 4, 2}, {mix254, mix64, blue, blue}, {blue, blue, blue, blue}},
        {"past the right edge", 2, 1, {0, 0, 4, 2}, {blue, blue, blue, blue}, {blue, blue, blue, mix128}},
        {"clipped to a column", 0, 0, {1, 0, 2, 2}, {blue, mix128, blue, blue}, {blue, mix254, blue, blue}},
        {"clip beyond the surface",
         0,
         0,
         {-5, -5, 50, 50},
         {blue, mix128, red, blue},
         {mix1, mix254, mix64, blue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface s(4, 2, blue);
        media::BlendCoverage(s, c.x, c.y, run, red, c.clip);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(s.Pixel(x, 0), c.row0[x]) << "at " << x << ",0";
            EXPECT_EQ(s.Pixel(x, 1), c.row1[x]) << "at " << x << ",1";
        }
    }
}

// ---- start-up with a missing or unreadable picture -------------------------------

enum class Damage { Missing, Empty, Directory, Truncated, NotAGif };

void DamagePicture(const fs::path& file, Damage damage) {
    const std::string bytes = ReadBytes(file);
    fs::remove(file);
    switch (damage) {
        case Damage::Missing: break;
        case Damage::Empty: WriteBytes(file, ""); break;
        case Damage::Directory: fs::create_directory(file); break;
        case Damage::Truncated: WriteBytes(file, bytes.substr(0, bytes.size() / 2)); break;
        case Damage::NotAGif: WriteBytes(file, "GIF? no, a note\n"); break;
    }
}

TEST(StartupPictures, MissingOrBrokenPictureEndsWithStatusOne) {
    const char* damages[] = {"missing", "empty", "directory", "truncated", "not a GIF"};
    for (const char* name : {"wind.gif", "title.gif", "title2.gif"}) {
        for (Damage d :
             {Damage::Missing, Damage::Empty, Damage::Directory, Damage::Truncated, Damage::NotAGif}) {
            SCOPED_TRACE(std::string(name) + ", " + damages[static_cast<int>(d)]);
            Game g(false);
            DamagePicture(g.folder.path() / name, d);
            std::string err;
            EXPECT_EQ(LoadCapturingStderr(g, err), 1);
            const auto boxes = g.display.MsgBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            for (const std::string& text : {boxes[0], err}) {
                EXPECT_NE(text.find(name), std::string::npos) << text;
                EXPECT_NE(text.find(g.folder.str()), std::string::npos) << text;
            }
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
}

// A readable GIF too small for the sheet's layout is refused like a broken one.
TEST(StartupPictures, SheetSmallerThanItsLayoutEndsWithStatusOne) {
    Game g(false);
    std::filesystem::copy_file(g.folder.path() / "title.gif", g.folder.path() / "wind.gif",
                               std::filesystem::copy_options::overwrite_existing);
    std::string err;
    EXPECT_EQ(LoadCapturingStderr(g, err), 1);
    ASSERT_EQ(g.display.MsgBoxes().size(), 1u);
    for (const std::string& text : {g.display.MsgBoxes()[0], err}) {
        EXPECT_NE(text.find("wind.gif"), std::string::npos) << text;
        EXPECT_NE(text.find("448 x 320"), std::string::npos) << text;
    }
}

TEST(StartupPictures, PictureWithoutTrailerStillLoads) {
    // Some encoders leave out the final byte; the picture itself is whole.
    Game g(false);
    const fs::path file = g.folder.path() / "title.gif";
    const std::string bytes = ReadBytes(file);
    ASSERT_EQ(bytes.back(), ';');
    WriteBytes(file, bytes.substr(0, bytes.size() - 1));
    EXPECT_NO_THROW(g.form.Form_Load());
    EXPECT_TRUE(g.display.MsgBoxes().empty());
}

// ---- the decoder on damaged files ------------------------------------------------------

// Cut anywhere, a picture is refused; only the missing trailer byte is forgiven.
TEST(Pictures, EveryCutShortFileIsRefused) {
    AssetFolder folder;
    const std::string whole = ReadBytes(folder.path() / "title.gif");
    const fs::path cut = folder.path() / "cut.gif";
    std::string error;
    const auto full = media::LoadPictureFile((folder.path() / "title.gif").string(), &error);
    ASSERT_TRUE(full) << error;
    for (size_t n = 0; n + 1 < whole.size(); ++n) {
        WriteBytes(cut, whole.substr(0, n));
        error.clear();
        ASSERT_FALSE(media::LoadPictureFile(cut.string(), &error)) << "cut at " << n;
        ASSERT_FALSE(error.empty()) << "cut at " << n;
    }
    WriteBytes(cut, whole.substr(0, whole.size() - 1));
    const auto untrailed = media::LoadPictureFile(cut.string(), &error);
    ASSERT_TRUE(untrailed) << error;
    EXPECT_TRUE(*untrailed == *full);
}

// Read syscalls made by this process so far.
long ReadCalls() {
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        long n = 0;
        io >> n;
        if (key == "syscr:") return n;
    }
    return -1;
}

// A file rewritten in the same second, even to the same size, is read and decoded again; a
// file left alone for a while is not read again at all, until it is written.
TEST(Pictures, RewrittenFilesAreSeenSettledOnesNotReread) {
    AssetFolder folder;
    const std::string bytes = ReadBytes(folder.path() / "title.gif");
    ASSERT_GT(bytes.size(), 20u);
    ASSERT_TRUE(static_cast<uint8_t>(bytes[10]) & 0x80);  // a colour table right after the header
    std::string recoloured = bytes;
    recoloured[13] = static_cast<char>(recoloured[13] ^ 0x55);  // the first colour's red
    const fs::path file = folder.path() / "picture.gif";
    std::string error;
    auto load = [&] {
        auto p = media::LoadPictureFile(file.string(), &error);
        EXPECT_TRUE(p) << error;
        return p;
    };
    WriteBytes(file, bytes);
    const auto first = load();
    WriteBytes(file, recoloured);
    const auto second = load();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(*first == *second);
    WriteBytes(file, bytes);
    EXPECT_TRUE(*load() == *first);

    // Unchanged for longer than a file system's clock can be coarse.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    const auto settled = load();
    // Reading the count is a read itself.
    const long once = ReadCalls();
    const long counting = ReadCalls() - once;
    const long reads = ReadCalls();
    ASSERT_GE(reads, 0);
    EXPECT_EQ(load(), settled);
    EXPECT_EQ(ReadCalls() - reads, counting);
    WriteBytes(file, recoloured);
    const long before = ReadCalls();
    EXPECT_TRUE(*load() == *second);
    EXPECT_GT(ReadCalls() - before, counting);
}

TEST(Pictures, DamagedStructureIsRefusedWithItsReason) {
    AssetFolder folder;
    const std::string whole = ReadBytes(folder.path() / "title.gif");
    const fs::path file = folder.path() / "damaged.gif";
    // Header, screen descriptor and global colour table: where the first block starts.
    const uint8_t flags = static_cast<uint8_t>(whole[10]);
    const size_t blocks = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0u);
    ASSERT_LT(blocks, whole.size());
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"truncated mid-way", whole.substr(0, whole.size() / 2), "truncated"},
        {"no image before the trailer", whole.substr(0, blocks) + ";", "no image"},
        {"unknown block", whole.substr(0, blocks) + "\x7F" + whole.substr(blocks), "unknown block"},
        {"not a GIF", "GIF? no, a note\n", "not a GIF"},
        {"empty", "", "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.bytes);
        std::string error;
        EXPECT_FALSE(media::LoadPictureFile(file.string(), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace orbiline
