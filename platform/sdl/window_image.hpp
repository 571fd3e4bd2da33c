// The composed image in the window's own surface: enlarged by the largest whole factor
// that fits, centred on black, and sent to the screen only where it changed.
#pragma once
#include <SDL2/SDL_rect.h>

#include <cstddef>

#include "platform/media/media.hpp"
#include "render/surface.hpp"

struct SDL_Surface;

namespace orbiline {

// Where an image lands in an output: each pixel a `factor` x `factor` block, its top-left
// corner at (x, y); negative when the output is smaller than the image.
struct Placement {
    int factor = 1;
    int x = 0, y = 0;
};
Placement PlaceImage(int imageW, int imageH, int outW, int outH);

// Rows of 0x00RRGGBB pixels `stride` pixels apart: an image or a surface of that layout.
struct ColorRows {
    const Color* pixels;
    std::ptrdiff_t stride;
    const Color* Row(int y) const { return pixels + y * stride; }
};
inline ColorRows RowsOf(const Surface& s) { return {s.Pixels().data(), s.Width()}; }
// True when the surface's pixels are laid out as Color (rows of ColorRows).
bool HoldsColors(const SDL_Surface* s);
ColorRows RowsOf(const SDL_Surface* s);

// The smallest rectangle holding every pixel of `area` in which two images of height h
// differ (empty when they are equal there; the area's full width when most rows differ).
SDL_Rect ChangedRect(ColorRows a, ColorRows b, int h, const PixelBox& area);

// Copies `rect` of `image` into `out` as `place` says, clipped to `out`, in out's pixel
// format; returns the part of `out` written (empty when none).
SDL_Rect CopyPlaced(const Surface& image, const SDL_Rect& rect, SDL_Surface* out, const Placement& place);

}  // namespace orbiline
