/*
 * Keeps row-major pixel grids and copies rectangles between them with a plain copy, AND or XOR.
 * Every write clips to the surface, so callers may pass boxes partly or wholly outside it.
 */
#include "render/surface.hpp"

#include <algorithm>
#include <cstring>

namespace orbiline {

void Surface::Resize(int width, int height, Color fill) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Every pixel is replaced by the fill, so nothing of the old picture survives; a negative size
    // gives an empty surface.
    pixels_.assign(static_cast<size_t>(width_) * height_, fill);
}

void Surface::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Surface::FillBox(int x, int y, int w, int h, Color c) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
    if (x0 >= x1 || y0 >= y1) return;
    if (x0 == 0 && x1 == width_) {  // whole rows: one contiguous run (the playfield clear, every frame)
        const size_t n = static_cast<size_t>(y1 - y0) * width_;
        // Colour 0 is all-zero bytes, so memset writes exactly what fill would.
        if (c == 0)
            std::memset(Row(y0), 0, n * sizeof(Color));  // black: the library's wide stores
        else
            std::fill(Row(y0), Row(y0) + n, c);
        return;
    }
    for (int yy = y0; yy < y1; ++yy) std::fill(Row(yy) + x0, Row(yy) + x1, c);
}

void BitBlt(Surface& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy, Rop op) {
    // Clip the rectangle against the source, then against the destination,
    // moving both origins together.
    if (sx < 0) {
        // Example: sx -3, x 10, w 20 becomes x 13, w 17, sx 0; the three columns left of the
        // source are dropped from both sides.
        x -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        h += sy;
        sy = 0;
    }
    w = std::min(w, src.Width() - sx);
    h = std::min(h, src.Height() - sy);
    if (x < 0) {
        sx -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    w = std::min(w, dst.Width() - x);
    h = std::min(h, dst.Height() - y);
    // Clipping can drive w or h to zero or below; nothing then overlaps, so nothing is drawn.
    if (w <= 0 || h <= 0) return;

    for (int row = 0; row < h; ++row) {
        Color* d = dst.Row(y + row) + x;
        const Color* s = src.Row(sy + row) + sx;
        switch (op) {
            case Rop::SRCCOPY: std::copy(s, s + w, d); break;
            case Rop::SRCAND:
                for (int i = 0; i < w; ++i) d[i] &= s[i];
                break;
            case Rop::SRCINVERT:
                for (int i = 0; i < w; ++i) d[i] ^= s[i];
                break;
        }
    }
}

}  // namespace orbiline
