/*
 * Lays out and paints the message box and tracks its OK button. LayOutDialog breaks the text with
 * the measurer, drops middle lines to fit the picture's height, and fixes every box that
 * DrawDialog later paints from. The mouse handlers only flip `pressed`, so a changed look needs
 * another DrawDialog. The renderer passed to DrawDialog has to measure as the layout's measurer
 * did, or lines may not fit the box.
 */
#include "platform/compose/dialog.hpp"
#include "platform/compose/compose.hpp"

#include <algorithm>

namespace orbiline::media {

namespace {

const Font kTextFont{9, false, false};
const Font kTitleFont{9, true, false};
constexpr int kPad = 8;
constexpr int kButtonW = 64, kButtonH = 22;
constexpr int kTitleH = 18;
constexpr Color kFace = RGB(212, 208, 200);
constexpr Color kLight = RGB(255, 255, 255);
constexpr Color kShadow = RGB(128, 128, 128);
constexpr Color kDark = RGB(64, 64, 64);
constexpr Color kTitleBack = RGB(10, 36, 106);

size_t CharLength(const std::string& s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; a stray continuation byte counts as one. The result
    // is clipped so a truncated sequence at the end never reads past the string.
    const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return std::min(n, s.size() - i);
}

// Breaks one paragraph into lines no wider than `maxWidth`: at the last blank that fits,
// else (a long word, Japanese text) before the first character that does not.
void Break(const std::string& paragraph, int maxWidth, TextMeasurer& measure, std::vector<std::string>& out) {
    std::string line;
    size_t lastBlank = std::string::npos;
    for (size_t i = 0; i < paragraph.size();) {
        const size_t n = CharLength(paragraph, i);
        std::string longer = line + paragraph.substr(i, n);
        // A break is tried only once the line holds something, so each line takes at least one
        // character even when that character alone is wider than `maxWidth`; otherwise the loop
        // would never advance.
        if (!line.empty() && measure.MeasureText(kTextFont, longer).Width > maxWidth) {
            // A blank at index 0 would leave an empty line, so that case falls back to a hard
            // break.
            if (lastBlank != std::string::npos && lastBlank > 0) {
                out.push_back(line.substr(0, lastBlank));
                line = line.substr(lastBlank + 1);
            } else {
                out.push_back(line);
                line.clear();
            }
            lastBlank = std::string::npos;
            // The carried-over tail may itself hold blanks, so the last one is found again.
            for (size_t b = 0; b < line.size(); ++b)
                if (line[b] == ' ') lastBlank = b;
            if (paragraph[i] == ' ' && line.empty()) {  // no blank at the start of a line
                i += n;
                continue;
            }
            longer = line + paragraph.substr(i, n);
        }
        // The blank's index is taken before the blank is appended, so it points at the blank
        // itself.
        if (paragraph[i] == ' ') lastBlank = line.size();
        line = std::move(longer);
        i += n;
    }
    // The last line is always pushed, so an empty paragraph (as between "\n\n") keeps its empty
    // line.
    out.push_back(line);
}

void Bevel(const PixelView& image, const PixelBox& r, Color topLeft, Color bottomRight) {
    const int w = r.X1 - r.X0, h = r.Y1 - r.Y0;
    image.FillBox(r.X0, r.Y0, w, 1, topLeft);
    image.FillBox(r.X0, r.Y0, 1, h, topLeft);
    image.FillBox(r.X0, r.Y1 - 1, w, 1, bottomRight);
    image.FillBox(r.X1 - 1, r.Y0, 1, h, bottomRight);
}

PixelBox Inset(const PixelBox& r, int by) { return {r.X0 + by, r.Y0 + by, r.X1 - by, r.Y1 - by}; }

}  // namespace

Dialog LayOutDialog(const std::string& title, const std::string& text, int width, int height,
                    const PixelBox& field, TextMeasurer& measure) {
    Dialog d;
    d.title = title;
    // The box is 8 px narrower than the picture but never narrower than the button with its
    // padding.
    const int maxBoxW = std::max(kButtonW + 2 * kPad, width - 8);
    const int maxTextW = maxBoxW - 2 * kPad;
    // Each '\n'-separated paragraph is broken on its own; a trailing '\n' adds an empty last line.
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        Break(text.substr(start, end == std::string::npos ? std::string::npos : end - start), maxTextW,
              measure, d.lines);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // "Ag" spans an ascender and a descender; the floor of 1 keeps the division below from
    // dividing by zero.
    d.lineHeight = std::max(1, measure.MeasureText(kTextFont, "Ag").Height);
    // As many lines as the picture has room for, its button included; those in the middle go.
    const int fixedH = kTitleH + 3 * kPad + kButtonH + 4;
    // With a 480 px picture, fixedH = 18 + 24 + 22 + 4 = 68; at 15 px a line, (480 - 68) / 15 = 27
    // lines are kept.
    ElideMiddle(d.lines, static_cast<size_t>(std::max(1, (height - fixedH) / d.lineHeight)));
    int textW = measure.MeasureText(kTitleFont, title).Width + 8;
    for (const std::string& line : d.lines)
        textW = std::max(textW, measure.MeasureText(kTextFont, line).Width);
    // The extra 4 px leave room for the two-pixel bevel on each side.
    const int boxW = std::min(maxBoxW, std::max(textW, kButtonW) + 2 * kPad + 4);
    const int boxH = fixedH + static_cast<int>(d.lines.size()) * d.lineHeight;
    const int fieldW = field.X1 - field.X0, fieldH = field.Y1 - field.Y0;
    int x = field.X0 + (fieldW - boxW) / 2;
    // Below the captions the game shows over the playfield (down to about 60 % of it).
    int y = field.Y0 + fieldH * 3 / 5;
    // If the box would pass the field's bottom less its padding, it is lifted so its bottom sits
    // there.
    if (y + boxH > field.Y1 - kPad) y = field.Y1 - kPad - boxH;
    // When the box is wider or taller than the picture, max(0, ...) pins it to the top left
    // corner.
    x = std::clamp(x, 0, std::max(0, width - boxW));
    y = std::clamp(y, 0, std::max(0, height - boxH));
    d.box = {x, y, x + boxW, y + boxH};
    d.titleBar = {x + 3, y + 3, x + boxW - 3, y + 3 + kTitleH};
    // The button is centred across the box and sits 2 px above the bottom padding, clear of the
    // bevel.
    const int bx = x + (boxW - kButtonW) / 2, by = y + boxH - kPad - kButtonH - 2;
    d.button = {bx, by, bx + kButtonW, by + kButtonH};
    return d;
}

void DrawDialog(const PixelView& image, const Dialog& d, TextRenderer& text) {
    const PixelBox& b = d.box;
    image.FillBox(b.X0, b.Y0, b.X1 - b.X0, b.Y1 - b.Y0, kFace);
    // An outer face-to-dark bevel and an inner light-to-shadow bevel give the raised frame.
    Bevel(image, b, kFace, kDark);
    Bevel(image, Inset(b, 1), kLight, kShadow);
    const PixelBox& t = d.titleBar;
    image.FillBox(t.X0, t.Y0, t.X1 - t.X0, t.Y1 - t.Y0, kTitleBack);
    const TextSize titleSize = text.MeasureText(kTitleFont, d.title);
    text.DrawText(image, t.X0 + 4, t.Y0 + (kTitleH - titleSize.Height) / 2, kTitleFont, d.title, kLight, t);
    // Text lines are clipped between the title bar and the button's top, so a line can never paint
    // over the button.
    const PixelBox body{b.X0 + 3, t.Y1, b.X1 - 3, d.button.Y0};
    int y = t.Y1 + kPad;
    for (const std::string& line : d.lines) {
        const int w = text.MeasureText(kTextFont, line).Width;
        text.DrawText(image, b.X0 + (b.X1 - b.X0 - w) / 2, y, kTextFont, line, RGB(0, 0, 0), body);
        y += d.lineHeight;
    }
    const PixelBox& k = d.button;
    image.FillBox(k.X0, k.Y0, k.X1 - k.X0, k.Y1 - k.Y0, kFace);
    // The default button: a dark outline around the raised (or, held down, sunken) face.
    Bevel(image, k, RGB(0, 0, 0), RGB(0, 0, 0));
    if (d.pressed) {
        Bevel(image, Inset(k, 1), kShadow, kShadow);
    } else {
        Bevel(image, Inset(k, 1), kLight, kDark);
        Bevel(image, Inset(k, 2), kFace, kShadow);
    }
    const TextSize ok = text.MeasureText(kTextFont, "OK");
    // The pressed caption moves one pixel right and down, so the button looks pushed in.
    const int shift = d.pressed ? 1 : 0;
    text.DrawText(image, k.X0 + (kButtonW - ok.Width) / 2 + shift, k.Y0 + (kButtonH - ok.Height) / 2 + shift,
                  kTextFont, "OK", RGB(0, 0, 0), k);
}

bool OnButton(const Dialog& d, int x, int y) {
    return x >= d.button.X0 && x < d.button.X1 && y >= d.button.Y0 && y < d.button.Y1;
}

// A press never dismisses; it arms the button only when it lands on it. `changed` is written only
// when a pointer is given.
bool DialogMouseDown(Dialog& d, int x, int y, bool* changed) {
    const bool was = d.pressed;
    d.pressed = OnButton(d, x, y);
    if (changed) *changed = was != d.pressed;
    return false;
}

// Dismisses only when the button was armed and the release is over it; a press elsewhere followed
// by a release on the button does nothing. `pressed` is cleared in every case.
bool DialogMouseUp(Dialog& d, int x, int y, bool* changed) {
    const bool was = d.pressed;
    d.pressed = false;
    if (changed) *changed = was;
    return was && OnButton(d, x, y);
}

}  // namespace orbiline::media
