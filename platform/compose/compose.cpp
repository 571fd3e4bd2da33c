// The software compositor: the window's client area as one RGB image, built from the
// controls' plain data. Later controls lie over earlier ones, children over parents,
// and every child is clipped to its container's inner area.
#include <algorithm>
#include <cmath>

#include "platform/compose/compose.hpp"
#include "platform/fonts/text.hpp"

namespace orbiline::media {

namespace {

constexpr Color kShadow = RGB(128, 128, 128);
constexpr Color kHighlight = RGB(255, 255, 255);
constexpr Color kDarkShadow = RGB(64, 64, 64);
constexpr Color kLight = RGB(192, 192, 192);
// Where a frame's caption starts, from the frame's left edge.
constexpr int kFrameCaptionInset = 8;

PixelBox Intersect(const PixelBox& a, const PixelBox& b) {
    return PixelBox{std::max(a.X0, b.X0), std::max(a.Y0, b.Y0), std::min(a.X1, b.X1), std::min(a.Y1, b.Y1)};
}

PixelBox Box(int x, int y, int w, int h) { return PixelBox{x, y, x + std::max(0, w), y + std::max(0, h)}; }

// Whether `c`, placed from (ox, oy), is a shown picture box holding all of `area`: a picture
// box paints every pixel of its box, so nothing beneath it shows there.
bool HoldsArea(const Control& c, int ox, int oy, const PixelBox& area) {
    if (!c.Visible || c.Kind != ControlKind::PictureBox || c.WidthPx() <= 2 * c.BorderWidth() ||
        c.HeightPx() <= 2 * c.BorderWidth())
        return false;
    const int x = ox + c.LeftPx(), y = oy + c.TopPx();
    return x <= area.X0 && y <= area.Y0 && x + c.WidthPx() >= area.X1 && y + c.HeightPx() >= area.Y1;
}

void Fill(const PixelView& out, const PixelBox& clip, const PixelBox& box, Color c) {
    PixelBox r = Intersect(clip, box);
    if (!r.Empty()) out.FillBox(r.X0, r.Y0, r.X1 - r.X0, r.Y1 - r.Y0, c);
}

// n pixels of `src` from (sx, sy) on, indexed pictures read through their palette.
void CopyRow(Color* d, const Surface& src, int sx, int sy, int n) {
    const Color* s = src.Row(sy) + sx;
    std::copy(s, s + n, d);
}

void CopyRow(Color* d, const Image& src, int sx, int sy, int n) {
    if (!src.Indexed()) return CopyRow(d, src.Colors(), sx, sy, n);
    const uint8_t* s = src.IndexRow(sy) + sx;
    const Color* palette = src.Palette().data();
    for (int i = 0; i < n; ++i) d[i] = palette[s[i]];
}

// Copies `src` with its top-left corner at (x, y), only inside `clip`.
template <typename Source>
void Copy(const PixelView& out, const PixelBox& clip, int x, int y, const Source& src) {
    const PixelBox r = Intersect(Intersect(clip, out.Held()), Box(x, y, src.Width(), src.Height()));
    if (r.Empty()) return;
    for (int yy = r.Y0; yy < r.Y1; ++yy) CopyRow(out.At(r.X0, yy), src, r.X0 - x, yy - y, r.X1 - r.X0);
}

// One-pixel outline of the box, top-left and bottom-right sides in two colours.
void Outline(const PixelView& out, const PixelBox& clip, int x, int y, int w, int h, Color topLeft,
             Color bottomRight) {
    if (w <= 0 || h <= 0) return;
    Fill(out, clip, Box(x, y, w, 1), topLeft);
    Fill(out, clip, Box(x, y, 1, h), topLeft);
    Fill(out, clip, Box(x, y + h - 1, w, 1), bottomRight);
    Fill(out, clip, Box(x + w - 1, y, 1, h), bottomRight);
}

// Two-pixel sunken 3-D border inside the box.
void Sunken(const PixelView& out, const PixelBox& clip, int x, int y, int w, int h) {
    Outline(out, clip, x, y, w, h, kShadow, kHighlight);
    Outline(out, clip, x + 1, y + 1, w - 2, h - 2, kDarkShadow, kLight);
}

class Composer {
public:
    Composer(TextRenderer& text, const PixelView& out) : text_(text), out_(out) {}

    // (ox, oy): the container's inner origin in client pixels.
    void Draw(const Control& c, int ox, int oy, const PixelBox& clip) {
        if (!c.Visible) return;
        const int x = ox + c.LeftPx(), y = oy + c.TopPx(), w = c.WidthPx(), h = c.HeightPx();
        switch (c.Kind) {
            case ControlKind::Label: DrawLabel(c, x, y, w, h, clip); break;
            case ControlKind::Frame: DrawFrame(c, x, y, w, h, clip); break;
            case ControlKind::PictureBox: DrawPictureBox(c, x, y, w, h, clip); break;
            case ControlKind::TextBox: DrawTextBox(c, x, y, w, h, clip); break;
            case ControlKind::Shape: DrawShape(c, x, y, w, h, clip); break;
        }
    }

private:
    void DrawChildren(const Control& c, int ox, int oy, const PixelBox& clip) {
        if (clip.Empty()) return;
        for (const Control* child : c.Children) Draw(*child, ox, oy, clip);
    }

    void DrawLabel(const Control& c, int x, int y, int w, int h, const PixelBox& clip) {
        const PixelBox box = Intersect(clip, Box(x, y, w, h));
        if (box.Empty()) return;
        if (!c.BackTransparent) Fill(out_, box, box, c.BackColor);
        int tx = x;
        if (c.CenterText) tx += (w - text_.MeasureText(c.TextFont, c.Caption()).Width) / 2;
        text_.DrawText(out_, tx, y, c.TextFont, c.Caption(), c.ForeColor, box);
    }

    void DrawFrame(const Control& c, int x, int y, int w, int h, const PixelBox& clip) {
        const PixelBox box = Intersect(clip, Box(x, y, w, h));
        if (box.Empty()) return;
        Fill(out_, box, box, c.BackColor);
        const TextSize caption = text_.MeasureText(c.TextFont, c.Caption());
        // Etched line through the middle of the caption, broken where the caption stands.
        const int lineY = y + caption.Height / 2;
        Outline(out_, box, x + 1, lineY + 1, w - 1, y + h - lineY - 1, kHighlight, kHighlight);
        Outline(out_, box, x, lineY, w - 1, y + h - lineY - 1, kShadow, kShadow);
        if (!c.Caption().empty()) {
            const int tx = x + kFrameCaptionInset;
            Fill(out_, box, Box(tx - 2, y, caption.Width + 4, caption.Height), c.BackColor);
            text_.DrawText(out_, tx, y, c.TextFont, c.Caption(), c.ForeColor, box);
        }
        // Children stay inside the etched border: a caption too wide for the frame is
        // cut short rather than drawn over the border.
        DrawChildren(c, x, y, Intersect(box, Box(x + 2, y, w - 4, h - 2)));
    }

    void DrawPictureBox(const Control& c, int x, int y, int w, int h, const PixelBox& clip) {
        const int b = c.BorderWidth();
        const PixelBox inner = Intersect(clip, Box(x + b, y + b, w - 2 * b, h - 2 * b));
        // A picture box child holding all that is to be drawn here hides this box's inside
        // (the title's picture, a hundred times a second, over the white cover).
        const bool hidden = inner.Empty() || HiddenByChild(c, x + b, y + b, inner);
        if (hidden) {
            // nothing of its own shows
        } else if (const Image* pic = c.Picture().get()) {
            // The picture is opaque: only the back colour around it is filled.
            const PixelBox under = Intersect(inner, Box(x + b, y + b, pic->Width(), pic->Height()));
            if (under.Empty()) {
                Fill(out_, inner, inner, c.BackColor);
            } else {
                Fill(out_, inner, PixelBox{inner.X0, inner.Y0, inner.X1, under.Y0}, c.BackColor);
                Fill(out_, inner, PixelBox{inner.X0, under.Y1, inner.X1, inner.Y1}, c.BackColor);
                Fill(out_, inner, PixelBox{inner.X0, under.Y0, under.X0, under.Y1}, c.BackColor);
                Fill(out_, inner, PixelBox{under.X1, under.Y0, inner.X1, under.Y1}, c.BackColor);
            }
            Copy(out_, inner, x + b, y + b, *pic);
            if (!c.Canvas.Empty()) Copy(out_, inner, x + b, y + b, c.Canvas);
        } else {
            if (c.Canvas.Width() < w - 2 * b || c.Canvas.Height() < h - 2 * b)
                Fill(out_, inner, inner,
                     c.BackColor);  // a canvas as large as the box hides it (the playfield)
            if (!c.Canvas.Empty()) Copy(out_, inner, x + b, y + b, c.Canvas);
        }
        if (b > 0) Sunken(out_, clip, x, y, w, h);
        DrawChildren(c, x + b, y + b, inner);
    }

    static bool HiddenByChild(const Control& c, int ox, int oy, const PixelBox& area) {
        return std::any_of(c.Children.begin(), c.Children.end(),
                           [&](const Control* child) { return HoldsArea(*child, ox, oy, area); });
    }

    void DrawTextBox(const Control& c, int x, int y, int w, int h, const PixelBox& clip) {
        const PixelBox box = Intersect(clip, Box(x, y, w, h));
        if (box.Empty()) return;
        Fill(out_, box, box, c.BackColor);
        Sunken(out_, box, x, y, w, h);
        const PixelBox inner = Intersect(box, Box(x + 2, y + 2, w - 4, h - 4));
        text_.DrawText(out_, x + 3, y + 2, c.TextFont, c.Caption(), c.ForeColor, inner);
    }

    // A filled circle (an ellipse for a non-square box) inscribed in the box.
    void DrawShape(const Control& c, int x, int y, int w, int h, const PixelBox& clip) {
        if (w <= 0 || h <= 0) return;
        const PixelBox box = Intersect(clip, Box(x, y, w, h));
        const double rx = w / 2.0, ry = h / 2.0;
        for (int yy = box.Y0; yy < box.Y1; ++yy) {
            const double dy = (yy - y + 0.5 - ry) / ry;
            for (int xx = box.X0; xx < box.X1; ++xx) {
                const double dx = (xx - x + 0.5 - rx) / rx;
                if (dx * dx + dy * dy <= 1.0) out_.SetPixel(xx, yy, c.FillColor);
            }
        }
    }

    TextRenderer& text_;
    PixelView out_;
};

}  // namespace

// The title cover hides everything beneath it: drawing starts from the topmost visible
// picture box that fills the whole client area (it paints its background).
size_t CoverIndex(const Window& window) {
    size_t first = 0;
    for (size_t i = 0; i < window.Controls.size(); ++i) {
        const Control& c = *window.Controls[i];
        if (c.Visible && c.Kind == ControlKind::PictureBox && c.BorderWidth() == 0 && c.LeftPx() <= 0 &&
            c.TopPx() <= 0 && c.LeftPx() + c.WidthPx() >= window.ClientWidth &&
            c.TopPx() + c.HeightPx() >= window.ClientHeight)
            first = i;
    }
    return first;
}

void Compose(const Window& window, TextRenderer& text, Surface& out) {
    if (out.Width() != window.ClientWidth || out.Height() != window.ClientHeight)
        out.Resize(window.ClientWidth, window.ClientHeight, window.BackColor);
    ComposeArea(window, text, out, PixelBox{0, 0, window.ClientWidth, window.ClientHeight});
}

void ComposeArea(const Window& window, TextRenderer& text, const PixelView& out, const PixelBox& area) {
    // Every drawing step is clipped, so a part of the area comes out as it would whole.
    const PixelBox client =
        Intersect(Intersect(area, out.Held()), PixelBox{0, 0, std::min(window.ClientWidth, out.Width()),
                                                        std::min(window.ClientHeight, out.Height())});
    if (client.Empty()) return;
    // A picture box paints every pixel of its box: nothing beneath one that holds the whole
    // area is drawn (the playfield, thirty times a second).
    size_t first = CoverIndex(window);
    bool hidden = false;
    for (size_t i = window.Controls.size(); i-- > first;) {
        if (HoldsArea(*window.Controls[i], 0, 0, client)) {
            first = i;
            hidden = true;
            break;
        }
    }
    if (first == 0 && !hidden) {
        // The window's own surface hides its back colour where it lies.
        if (window.OwnX > client.X0 || window.OwnY > client.Y0 ||
            window.OwnX + window.Own.Width() < client.X1 || window.OwnY + window.Own.Height() < client.Y1)
            Fill(out, client, client, window.BackColor);
        if (!window.Own.Empty()) Copy(out, client, window.OwnX, window.OwnY, window.Own);
    }
    Composer composer(text, out.Part(client));
    for (size_t i = first; i < window.Controls.size(); ++i) composer.Draw(*window.Controls[i], 0, 0, client);
}

}  // namespace orbiline::media
