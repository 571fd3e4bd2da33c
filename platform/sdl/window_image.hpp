// The composed image in the window's own surface: enlarged to fit (by a whole factor, or
// sharply to the largest size in fullscreen when the player asks), centred on black, and
// sent to the screen only where it changed.
#pragma once
#include <SDL2/SDL_rect.h>

#include <cstddef>
#include <vector>

#include "game/render/surface.hpp"
#include "platform/compose/compose.hpp"

struct SDL_Surface;

namespace orbiline {

// How the image fills a larger output: enlarged by the largest whole factor that fits, or
// stretched to the largest size that fits keeping its proportions (sharp pixels of unequal
// widths). Either way it is centred on black.
enum class Fit { Whole, Sharp };

// Where an image lands in an output: shown w x h with its top-left corner at (x, y), negative
// when the output is smaller than the image. Output pixel (ox, oy) shows the image pixel
// (floor((ox - x) * imageW / w), floor((oy - y) * imageH / h)): image column i covers the
// output columns from EdgeX(i) to EdgeX(i + 1), whole output pixels, never a part of one.
struct Placement {
    int x = 0, y = 0;
    int w = 0, h = 0;            // the image's size on the output
    int imageW = 0, imageH = 0;  // its own size

    bool operator==(const Placement&) const = default;
    // The first output column (row) of image column i (row j), relative to x (y); i may be imageW.
    int EdgeX(int i) const { return Edge(i, w, imageW); }
    int EdgeY(int j) const { return Edge(j, h, imageH); }

private:
    static int Edge(int i, int shown, int own) {
        return own <= 0 ? 0 : static_cast<int>((static_cast<long long>(i) * shown + own - 1) / own);
    }
};
Placement PlaceImage(int imageW, int imageH, int outW, int outH, Fit fit = Fit::Whole);
// An image enlarged `factor` times with its top-left corner at (x, y).
Placement WholePlacement(int imageW, int imageH, int factor, int x, int y);

// The output pixels that show the image rectangle `r` (not clipped to the output).
SDL_Rect OnOutput(const Placement& place, const SDL_Rect& r);
// The image pixel an output point shows; false (and -1, -1) outside the image.
bool ImagePointAt(const Placement& place, int ox, int oy, int* ix, int* iy);

// Rows of 0x00RRGGBB pixels `stride` pixels apart, the first pixel held being (x0, y0): an
// image, a surface of that layout, or a band of one kept elsewhere.
struct ColorRows {
    const Color* pixels;
    std::ptrdiff_t stride;
    int x0 = 0, y0 = 0;
    const Color* At(int x, int y) const { return pixels + (y - y0) * stride + (x - x0); }
};
inline ColorRows RowsOf(const Surface& s) { return {s.Pixels().data(), s.Width()}; }
// True when the surface's pixels are laid out as Color (rows of ColorRows).
bool HoldsColors(const SDL_Surface* s);
ColorRows RowsOf(const SDL_Surface* s);

// The pixels [x0, x1) of row y.
struct RowSpan {
    int y, x0, x1;
    bool operator==(const RowSpan&) const = default;
};
// Every row of `r`, whole.
std::vector<RowSpan> SpansOf(const SDL_Rect& r);
// The rows of `area` in which two images differ, each from its first differing pixel to its
// last (none when they are equal there).
std::vector<RowSpan> ChangedSpans(const ColorRows& a, const ColorRows& b, const PixelBox& area);

// Copies the spans of `image` into `out` as `place` says, clipped to `out`, in out's pixel
// format; returns the smallest rectangle of `out` holding what was written (empty when
// nothing). A span drawn alone shows exactly as it does in the whole picture.
SDL_Rect CopyPlaced(const Surface& image, const std::vector<RowSpan>& spans, SDL_Surface* out,
                    const Placement& place);
inline SDL_Rect CopyPlaced(const Surface& image, const SDL_Rect& rect, SDL_Surface* out,
                           const Placement& place) {
    return CopyPlaced(image, SpansOf(rect), out, place);
}

}  // namespace orbiline
