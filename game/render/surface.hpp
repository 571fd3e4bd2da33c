// 24-bit colour drawing surfaces, loaded pictures, and the three raster operations the
// game uses.
#pragma once
#include <array>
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

// A loaded picture, never drawn on: one byte a pixel naming a colour of a 256-entry palette
// (every GIF), or full colour where a picture holds more colours than a palette can.
class Image {
public:
    Image() = default;
    // Indexed, every pixel index 0, every palette entry black.
    Image(int width, int height);
    // The same pixels, indexed when they hold at most 256 colours.
    explicit Image(Surface colors);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    bool Indexed() const { return colors_.Empty() && !Empty(); }

    Color Pixel(int x, int y) const {
        return Indexed() ? palette_[indices_[static_cast<size_t>(y) * width_ + x]] : colors_.Pixel(x, y);
    }

    // Indexed form: rows of indices and the palette (all 256 entries valid).
    uint8_t* IndexRow(int y) { return indices_.data() + static_cast<size_t>(y) * width_; }
    const uint8_t* IndexRow(int y) const { return indices_.data() + static_cast<size_t>(y) * width_; }
    std::array<Color, 256>& Palette() { return palette_; }
    const std::array<Color, 256>& Palette() const { return palette_; }
    // Full-colour form (empty when indexed).
    const Surface& Colors() const { return colors_; }

    // Alike when every pixel shows the same colour, whatever the form.
    bool operator==(const Image& o) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> indices_;
    std::array<Color, 256> palette_{};
    Surface colors_;
};

// A box of pixels [X0, X1) x [Y0, Y1).
struct PixelBox {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
};

// Pixels of a width x height image drawn into where they lie: a surface, a window's own
// image (rows `stride` pixels apart), or a strip of one kept elsewhere. Only the `held`
// box has memory behind it; drawing through the view is clipped to it.
class PixelView {
public:
    PixelView(Surface& s)  // NOLINT(google-explicit-constructor): every surface is one
        : first_(s.Row(0)),
          stride_(s.Width()),
          width_(s.Width()),
          height_(s.Height()),
          held_{0, 0, s.Width(), s.Height()} {}
    // `first` is pixel (held.X0, held.Y0); `held` must lie inside the image.
    PixelView(Color* first, std::ptrdiff_t stride, int width, int height, const PixelBox& held)
        : first_(first), stride_(stride), width_(width), height_(height), held_(held) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    const PixelBox& Held() const { return held_; }
    std::ptrdiff_t Stride() const { return stride_; }
    // Pixel (x, y), inside Held().
    Color* At(int x, int y) const { return first_ + (y - held_.Y0) * stride_ + (x - held_.X0); }
    // The same image with only the part inside `box` drawn into.
    PixelView Part(const PixelBox& box) const;
    // Fills the box [x, x + w) x [y, y + h), clipped to Held().
    void FillBox(int x, int y, int w, int h, Color c) const;
    // Out-of-range coordinates are ignored.
    void SetPixel(int x, int y, Color c) const {
        if (x >= held_.X0 && y >= held_.Y0 && x < held_.X1 && y < held_.Y1) *At(x, y) = c;
    }

private:
    Color* first_;
    std::ptrdiff_t stride_;
    int width_, height_;
    PixelBox held_;
};

enum class Rop { SRCCOPY, SRCAND, SRCINVERT };

// Copies a w x h block from src (sx, sy) to dst (x, y) with the given operation.
// Whatever falls outside either surface is clipped away.
void BitBlt(Surface& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy, Rop op);
// The same from a picture, indexed ones read through their palette.
void BitBlt(Surface& dst, int x, int y, int w, int h, const Image& src, int sx, int sy, Rop op);

}  // namespace orbiline
