/*
 * Implements the pixel stores and blits. Surface holds a row-major buffer of width × height
 * colours. PixelView draws into a clipped box of a buffer owned elsewhere. Image packs a picture
 * into palette indices when it has at most 256 colours. Both BitBlt overloads share one clipping
 * routine that moves the destination and source origins together, then apply SRCCOPY, SRCAND or
 * SRCINVERT row by row; indexed pictures are read through their palette, and full-colour ones go
 * through the Surface overload.
 */
#include "game/render/surface.hpp"

#include <algorithm>
#include <cstring>

namespace orbiline {

// Negative sizes become 0, giving an empty surface with no pixels; every pixel is reset to fill,
// so old content is not kept.
void Surface::Resize(int width, int height, Color fill) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixels_.assign(static_cast<size_t>(width_) * height_, fill);
}

void Surface::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Surface::FillBox(int x, int y, int w, int h, Color c) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    // x + w and y + h are exclusive ends; a box partly off the left, e.g. x = -5 with w = 10,
    // fills columns 0 to 4.
    int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
    if (x0 >= x1 || y0 >= y1) return;
    // A Surface's rows lie exactly width_ apart, so full-width rows y0 to y1 form one block of (y1
    // - y0) * width_ pixels.
    if (x0 == 0 && x1 == width_) {  // whole rows: one contiguous run (the playfield clear, every frame)
        const size_t n = static_cast<size_t>(y1 - y0) * width_;
        // Colour 0 is all-zero bytes, so memset leaves the same pixels fill would.
        if (c == 0)
            std::memset(Row(y0), 0, n * sizeof(Color));  // black: the library's wide stores
        else
            std::fill(Row(y0), Row(y0) + n, c);
        return;
    }
    for (int yy = y0; yy < y1; ++yy) std::fill(Row(yy) + x0, Row(yy) + x1, c);
}

PixelView PixelView::Part(const PixelBox& box) const {
    // The new held box is the intersection of both boxes, and first_ moves to its top-left so At()
    // still maps image coordinates.
    const PixelBox held{std::max(held_.X0, box.X0), std::max(held_.Y0, box.Y0), std::min(held_.X1, box.X1),
                        std::min(held_.Y1, box.Y1)};
    // An empty intersection keeps a zero-size box at the old origin, so first_ still matches At()
    // and nothing is drawn through the view.
    if (held.Empty())
        return PixelView(first_, stride_, width_, height_, PixelBox{held_.X0, held_.Y0, held_.X0, held_.Y0});
    return PixelView(At(held.X0, held.Y0), stride_, width_, height_, held);
}

void PixelView::FillBox(int x, int y, int w, int h, Color c) const {
    // Clipped to held_ rather than to the image size, since only held_ has memory behind it.
    const int x0 = std::max(held_.X0, x), y0 = std::max(held_.Y0, y);
    const int x1 = std::min(held_.X1, x + w), y1 = std::min(held_.Y1, y + h);
    if (x0 >= x1 || y0 >= y1) return;
    for (int yy = y0; yy < y1; ++yy) std::fill(At(x0, yy), At(x0, yy) + (x1 - x0), c);
}

namespace {

// A blit's rectangle after clipping: destination origin, source origin, size.
struct Span {
    int x, y, w, h, sx, sy;
};

// Clips the rectangle against the source, then against the destination, moving both
// origins together. False when nothing is left.
bool Clip(Span& r, int srcW, int srcH, int dstW, int dstH) {
    // Source first: sx = -3 moves x right by 3, shortens w by 3 and sets sx to 0; the destination
    // steps below shift sx the same way.
    if (r.sx < 0) {
        r.x -= r.sx;
        r.w += r.sx;
        r.sx = 0;
    }
    if (r.sy < 0) {
        r.y -= r.sy;
        r.h += r.sy;
        r.sy = 0;
    }
    // The far edges are clipped after the origins moved, so a block whose start was cut is
    // measured from its new origin.
    r.w = std::min(r.w, srcW - r.sx);
    r.h = std::min(r.h, srcH - r.sy);
    if (r.x < 0) {
        r.sx -= r.x;
        r.w += r.x;
        r.x = 0;
    }
    if (r.y < 0) {
        r.sy -= r.y;
        r.h += r.y;
        r.y = 0;
    }
    r.w = std::min(r.w, dstW - r.x);
    r.h = std::min(r.h, dstH - r.y);
    // Widths can reach zero or below here, e.g. x = -40 with w = 32, and the caller then draws
    // nothing.
    return r.w > 0 && r.h > 0;
}

// One row from palette indices, four pixels a round: the sheet's sprites are drawn this
// way every frame.
template <typename Op>
void IndexedRow(Color* d, const uint8_t* s, int n, const Color* palette, Op op) {
    int i = 0;
    // Each pixel read and written in turn: merging the four writes into one vector write
    // costs more than it saves.
    for (; i + 4 <= n; i += 4) {
        op(d[i], palette[s[i]]);
        op(d[i + 1], palette[s[i + 1]]);
        op(d[i + 2], palette[s[i + 2]]);
        op(d[i + 3], palette[s[i + 3]]);
    }
    for (; i < n; ++i) op(d[i], palette[s[i]]);
}

}  // namespace

void BitBlt(Surface& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy, Rop op) {
    Span r{x, y, w, h, sx, sy};
    if (!Clip(r, src.Width(), src.Height(), dst.Width(), dst.Height())) return;
    for (int row = 0; row < r.h; ++row) {
        Color* d = dst.Row(r.y + row) + r.x;
        const Color* s = src.Row(r.sy + row) + r.sx;
        switch (op) {
            case Rop::SRCCOPY: std::copy(s, s + r.w, d); break;
            case Rop::SRCAND:
                for (int i = 0; i < r.w; ++i) d[i] &= s[i];
                break;
            case Rop::SRCINVERT:
                for (int i = 0; i < r.w; ++i) d[i] ^= s[i];
                break;
        }
    }
}

void BitBlt(Surface& dst, int x, int y, int w, int h, const Image& src, int sx, int sy, Rop op) {
    // Full-colour pictures blit through the Surface overload, and so do empty ones, whose Colors()
    // has size 0, so clipping leaves nothing.
    if (!src.Indexed()) {
        BitBlt(dst, x, y, w, h, src.Colors(), sx, sy, op);
        return;
    }
    Span r{x, y, w, h, sx, sy};
    if (!Clip(r, src.Width(), src.Height(), dst.Width(), dst.Height())) return;
    // Every source byte indexes this 256-entry palette, so no index read can fall outside it.
    const Color* palette = src.Palette().data();
    for (int row = 0; row < r.h; ++row) {
        Color* d = dst.Row(r.y + row) + r.x;
        const uint8_t* s = src.IndexRow(r.sy + row) + r.sx;
        switch (op) {
            case Rop::SRCCOPY: IndexedRow(d, s, r.w, palette, [](Color& o, Color c) { o = c; }); break;
            case Rop::SRCAND: IndexedRow(d, s, r.w, palette, [](Color& o, Color c) { o &= c; }); break;
            case Rop::SRCINVERT: IndexedRow(d, s, r.w, palette, [](Color& o, Color c) { o ^= c; }); break;
        }
    }
}

// Indices are all 0 and palette_ is zero-initialised, so every pixel reads as black.
Image::Image(int width, int height) : width_(std::max(0, width)), height_(std::max(0, height)) {
    indices_.assign(static_cast<size_t>(width_) * height_, 0);
}

// When the loop gives up, colors_ keeps the full-colour pixels and indices_ stays empty, which
// Indexed() then reports.
Image::Image(Surface colors) : width_(colors.Width()), height_(colors.Height()) {
    if (Empty()) return;
    // Colours to indices by open addressing; a 257th colour keeps the surface as it is.
    constexpr uint32_t kSlots = 1024;
    std::array<Color, kSlots> keys{};
    std::array<int16_t, kSlots> index;
    index.fill(-1);
    std::vector<uint8_t> indices(static_cast<size_t>(width_) * height_);
    int count = 0;
    const std::vector<Color>& pixels = colors.Pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Color c = pixels[i];
        // A pixel equal to the one before it (the left neighbour, or the end of the previous row)
        // reuses that index without a lookup.
        if (i > 0 && c == pixels[i - 1]) {  // runs of one colour are the rule
            indices[i] = indices[i - 1];
            continue;
        }
        // The product's top 10 bits pick one of 1024 slots; probing wraps with the mask, and with
        // at most 256 keys the table never fills, so the probe always ends.
        uint32_t slot = (c * 2654435761u) >> 22;
        while (index[slot] >= 0 && keys[slot] != c) slot = (slot + 1) & (kSlots - 1);
        if (index[slot] < 0) {
            // A new colour with 256 already in the palette: the picture stays full colour.
            if (count == 256) {
                colors_ = std::move(colors);
                return;
            }
            keys[slot] = c;
            index[slot] = static_cast<int16_t>(count);
            palette_[count++] = c;
        }
        indices[i] = static_cast<uint8_t>(index[slot]);
    }
    indices_ = std::move(indices);
}

// Compares through Pixel(), so an indexed picture and a full-colour one showing the same colours
// are equal.
bool Image::operator==(const Image& o) const {
    if (width_ != o.width_ || height_ != o.height_) return false;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (Pixel(x, y) != o.Pixel(x, y)) return false;
    return true;
}

}  // namespace orbiline
