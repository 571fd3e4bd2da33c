// 24-bit colour drawing surfaces and the three raster operations the game uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbiline {

// 0x00RRGGBB; the top byte is always 0.
using Color = uint32_t;

constexpr Color RGB(int r, int g, int b) {
    return (static_cast<Color>(r & 255) << 16) | (static_cast<Color>(g & 255) << 8) |
           static_cast<Color>(b & 255);
}

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, Color fill = 0) { Resize(width, height, fill); }

    void Resize(int width, int height, Color fill = 0);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    Color Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // Out-of-range coordinates are ignored.
    void SetPixel(int x, int y, Color c);
    // Fills the box [x, x + w) x [y, y + h), clipped to the surface.
    void FillBox(int x, int y, int w, int h, Color c);
    void Fill(Color c) { FillBox(0, 0, width_, height_, c); }

    Color* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const Color* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const std::vector<Color>& Pixels() const { return pixels_; }

    bool operator==(const Surface& o) const {
        return width_ == o.width_ && height_ == o.height_ && pixels_ == o.pixels_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Color> pixels_;
};

enum class Rop { SRCCOPY, SRCAND, SRCINVERT };

// Copies a w x h block from src (sx, sy) to dst (x, y) with the given operation.
// Whatever falls outside either surface is clipped away.
void BitBlt(Surface& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy, Rop op);

}  // namespace orbiline
