#include "platform/sdl/window_image.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orbiline {

Placement PlaceImage(int imageW, int imageH, int outW, int outH) {
    Placement p;
    if (imageW > 0 && imageH > 0) p.factor = std::max(1, std::min(outW / imageW, outH / imageH));
    // Rounded towards zero, as a centred viewport is.
    p.x = (outW - imageW * p.factor) / 2;
    p.y = (outH - imageH * p.factor) / 2;
    return p;
}

bool HoldsColors(const SDL_Surface* s) {
    return s && s->format->BytesPerPixel == 4 && s->format->Rmask == 0xFF0000u &&
           s->format->Gmask == 0xFF00u && s->format->Bmask == 0xFFu && s->pitch % 4 == 0;
}

ColorRows RowsOf(const SDL_Surface* s) { return {static_cast<const Color*>(s->pixels), s->pitch / 4}; }

SDL_Rect ChangedRect(ColorRows a, ColorRows b, int h, const PixelBox& area) {
    if (area.Empty()) return SDL_Rect{0, 0, 0, 0};
    const size_t rowBytes = static_cast<size_t>(area.X1 - area.X0) * sizeof(Color);
    auto same = [&](int y) { return std::memcmp(a.Row(y) + area.X0, b.Row(y) + area.X0, rowBytes) == 0; };
    int y0 = area.Y0, y1 = area.Y1;
    while (y0 < y1 && same(y0)) ++y0;
    if (y0 == y1) return SDL_Rect{0, 0, 0, 0};
    while (same(y1 - 1)) --y1;
    // Changes over most of the height (play: the stars scroll the whole field) take the
    // area's full width; narrowing them costs more than it saves.
    if ((y1 - y0) * 4 > h * 3) return SDL_Rect{area.X0, y0, area.X1 - area.X0, y1 - y0};
    int x0 = area.X1, x1 = area.X0;
    for (int y = y0; y < y1; ++y) {
        if (same(y)) continue;
        const Color *ra = a.Row(y), *rb = b.Row(y);
        for (int x = area.X0; x < x0; ++x)
            if (ra[x] != rb[x]) {
                x0 = x;
                break;
            }
        for (int x = area.X1 - 1; x >= x1; --x)
            if (ra[x] != rb[x]) {
                x1 = x + 1;
                break;
            }
    }
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

SDL_Rect CopyPlaced(const Surface& image, const SDL_Rect& rect, SDL_Surface* out, const Placement& place) {
    const int f = place.factor;
    // The target rectangle, clipped to the output.
    const int dx0 = std::max(0, place.x + rect.x * f), dy0 = std::max(0, place.y + rect.y * f);
    const int dx1 = std::min(out->w, place.x + (rect.x + rect.w) * f);
    const int dy1 = std::min(out->h, place.y + (rect.y + rect.h) * f);
    if (dx0 >= dx1 || dy0 >= dy1) return SDL_Rect{0, 0, 0, 0};
    const int w = dx1 - dx0;
    const bool same = HoldsColors(out);
    std::vector<Color> scratch(same ? 0 : static_cast<size_t>(w));
    const bool locked = SDL_MUSTLOCK(out) && SDL_LockSurface(out) == 0;
    const int bpp = out->format->BytesPerPixel;
    auto target = [&](int y) {
        return static_cast<uint8_t*>(out->pixels) + static_cast<ptrdiff_t>(y) * out->pitch + dx0 * bpp;
    };
    int builtFrom = -1;  // the image row the last written output row shows
    for (int y = dy0; y < dy1; ++y) {
        const int sy = (y - place.y) / f;
        if (sy == builtFrom) {  // the rest of a block: the row above again
            std::memcpy(target(y), target(y - 1), static_cast<size_t>(w) * bpp);
            continue;
        }
        builtFrom = sy;
        Color* row = same ? reinterpret_cast<Color*>(target(y)) : scratch.data();
        const Color* src = image.Row(sy);
        if (f == 1) {
            std::memcpy(row, src + (dx0 - place.x), static_cast<size_t>(w) * sizeof(Color));
        } else {
            int sx = (dx0 - place.x) / f, left = f - (dx0 - place.x) % f;
            for (int x = 0; x < w; ++x) {
                row[x] = src[sx];
                if (--left == 0) {
                    ++sx;
                    left = f;
                }
            }
        }
        if (!same)
            SDL_ConvertPixels(w, 1, SDL_PIXELFORMAT_RGB888, row, w * static_cast<int>(sizeof(Color)),
                              out->format->format, target(y), out->pitch);
    }
    if (locked) SDL_UnlockSurface(out);
    return SDL_Rect{dx0, dy0, w, dy1 - dy0};
}

}  // namespace orbiline
