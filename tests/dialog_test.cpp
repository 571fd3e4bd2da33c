// The message box drawn in the game's window: where it goes, how its text is broken, what it
// leaves of the frame under it, and the mouse on its button.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/compose/dialog.hpp"

namespace orbiline {
namespace {

// Six pixels an ASCII character, twelve any other; twelve high.
class FixedMeasure : public TextMeasurer {
public:
    TextSize MeasureText(const Font&, const std::string& s) override {
        int w = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x80)
                w += 6;
            else if ((c & 0xC0) == 0xC0)
                w += 12;
        }
        return {w, 12};
    }
};

constexpr int kW = 292, kH = 366;
const PixelBox kField{4, 4, 196, 324};

bool Inside(const PixelBox& inner, const PixelBox& outer) {
    return inner.X0 >= outer.X0 && inner.Y0 >= outer.Y0 && inner.X1 <= outer.X1 && inner.Y1 <= outer.Y1;
}

TEST(Dialog, LaysOutEveryTextInsideThePicture) {
    FixedMeasure measure;
    struct Case {
        const char* what;
        std::string text;
        size_t lines;
    };
    const std::string path(300, 'x');
    const Case cases[] = {
        {"the first end-of-game box", "ランキング処理後スコアをセーブします", 1},
        {"English", "The score is ranked and saved.", 1},
        {"lines of its own", "one\ntwo\nthree", 3},
        {"a long word is cut", path, 300 * 6 / (kW - 8 - 16) + 1},
        {"words move whole",
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const media::Dialog d = media::LayOutDialog("Orbiline", c.text, kW, kH, kField, measure);
        EXPECT_EQ(d.lines.size(), c.lines);
        for (const std::string& line : d.lines) {
            EXPECT_LE(measure.MeasureText({}, line).Width, d.box.X1 - d.box.X0 - 16) << line;
            EXPECT_NE(line.front(), ' ');
        }
        EXPECT_TRUE(Inside(d.box, {0, 0, kW, kH}));
        EXPECT_TRUE(Inside(d.button, d.box));
        EXPECT_TRUE(Inside(d.titleBar, d.box));
        EXPECT_LE(d.titleBar.Y1, d.button.Y0);
        EXPECT_EQ(d.title, "Orbiline");
    }
}

// The captions of the endings stand in the upper part of the playfield, the score line at 138
// to 158 and the bonus at 168 to 188: a short box stays below them.
TEST(Dialog, ShortBoxStaysBelowTheScoreCaptions) {
    FixedMeasure measure;
    const media::Dialog d = media::LayOutDialog("Orbiline", "ゲームを終了します", kW, kH, kField, measure);
    EXPECT_GE(d.box.Y0, kField.Y0 + 190);
    EXPECT_LE(d.box.Y1, kField.Y1);
    EXPECT_NEAR((d.box.X0 + d.box.X1) / 2, (kField.X0 + kField.X1) / 2, 1);
}

// A message naming a path of 4000 characters: the box keeps its button inside the picture, and
// the lines it keeps are the message's first and last (what is wrong), with "..." between.
TEST(Dialog, TextTallerThanThePictureKeepsItsStartItsEndAndItsButton) {
    FixedMeasure measure;
    const std::string text = "The picture \"wind.gif\" in the folder \"/" + std::string(4000, 'd') +
                             "\" is 1 x 1 pixels; the sprite sheet must be at least 64 x 64.";
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\n";
    for (const std::string& message : {text, lines}) {
        const media::Dialog d = media::LayOutDialog("Orbiline", message, kW, kH, kField, measure);
        ASSERT_GE(d.lines.size(), 3u);
        EXPECT_TRUE(Inside(d.box, {0, 0, kW, kH}));
        EXPECT_TRUE(Inside(d.button, d.box));
        EXPECT_LE(d.box.Y0 + 18 + static_cast<int>(d.lines.size()) * d.lineHeight, d.button.Y0);
        EXPECT_EQ(message.rfind(d.lines.front(), 0), 0u) << d.lines.front();
        EXPECT_EQ(std::count(d.lines.begin(), d.lines.end(), "..."), 1);
        for (const std::string& line : d.lines)
            EXPECT_LE(measure.MeasureText({}, line).Width, d.box.X1 - d.box.X0 - 16) << line;
    }
    const media::Dialog d = media::LayOutDialog("Orbiline", text, kW, kH, kField, measure);
    EXPECT_NE(d.lines.back().find("at least 64 x 64."), std::string::npos) << d.lines.back();
    const media::Dialog l = media::LayOutDialog("Orbiline", lines, kW, kH, kField, measure);
    EXPECT_EQ(l.lines.back(), "");  // the text's own last line end
    EXPECT_EQ(l.lines[l.lines.size() - 2], "line 99");
}

TEST(Dialog, PressAndReleaseOnTheButtonDismiss) {
    FixedMeasure measure;
    media::Dialog d = media::LayOutDialog("Orbiline", "text", kW, kH, kField, measure);
    const int bx = (d.button.X0 + d.button.X1) / 2, by = (d.button.Y0 + d.button.Y1) / 2;
    bool changed = false;
    struct Step {
        bool down;
        int x, y;
        bool dismissed, changed, pressed;
    };
    const Step press_release[] = {{true, bx, by, false, true, true}, {false, bx, by, true, true, false}};
    const Step release_elsewhere[] = {{true, bx, by, false, true, true}, {false, 0, 0, false, true, false}};
    const Step press_elsewhere[] = {{true, 0, 0, false, false, false}, {false, bx, by, false, false, false}};
    for (const auto* steps : {press_release, release_elsewhere, press_elsewhere}) {
        for (int i = 0; i < 2; ++i) {
            const Step& s = steps[i];
            const bool dismissed = s.down ? media::DialogMouseDown(d, s.x, s.y, &changed)
                                          : media::DialogMouseUp(d, s.x, s.y, &changed);
            EXPECT_EQ(dismissed, s.dismissed) << i;
            EXPECT_EQ(changed, s.changed) << i;
            EXPECT_EQ(d.pressed, s.pressed) << i;
        }
    }
}

// Drawn over a frame, the box changes its own pixels only: the frame's stay as they were.
TEST(Dialog, DrawsOnlyInsideItsBox) {
    media::TextRenderer text;
    const media::Dialog d = media::LayOutDialog("Orbiline", "ゲームを終了します", kW, kH, kField, text);
    Surface image;
    image.Resize(kW, kH, RGB(1, 2, 3));
    const Surface before = image;
    media::DrawDialog(image, d, text);
    int changedInside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= d.box.X0 && x < d.box.X1 && y >= d.box.Y0 && y < d.box.Y1;
            if (!inside) {
                ASSERT_EQ(image.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
            } else if (image.Pixel(x, y) != before.Pixel(x, y)) {
                ++changedInside;
            }
        }
    EXPECT_EQ(changedInside, (d.box.X1 - d.box.X0) * (d.box.Y1 - d.box.Y0));  // opaque
    // The text is drawn: dark pixels on the face between the title bar and the button.
    int dark = 0;
    for (int y = d.titleBar.Y1; y < d.button.Y0; ++y)
        for (int x = d.box.X0 + 3; x < d.box.X1 - 3; ++x) dark += (image.Pixel(x, y) & 0xFF) < 64 ? 1 : 0;
    EXPECT_GT(dark, 20);
}

}  // namespace
}  // namespace orbiline
