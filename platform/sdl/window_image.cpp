#include "platform/sdl/window_image.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orbiline {

Placement WholePlacement(int imageW, int imageH, int factor, int x, int y) {
    return {x, y, imageW * factor, imageH * factor, imageW, imageH};
}

Placement PlaceImage(int imageW, int imageH, int outW, int outH, Fit fit) {
    Placement p{0, 0, imageW, imageH, imageW, imageH};
    if (imageW > 0 && imageH > 0) {
        if (fit == Fit::Sharp) {
            // The side that runs out first fills the output; the other keeps the proportions.
            if (static_cast<long long>(outW) * imageH <= static_cast<long long>(outH) * imageW) {
                p.w = outW;
                p.h = static_cast<int>(static_cast<long long>(imageH) * outW / imageW);
            } else {
                p.h = outH;
                p.w = static_cast<int>(static_cast<long long>(imageW) * outH / imageH);
            }
            p.w = std::max(1, p.w);
            p.h = std::max(1, p.h);
        } else {
            const int factor = std::max(1, std::min(outW / imageW, outH / imageH));
            p.w = imageW * factor;
            p.h = imageH * factor;
        }
    }
    // Rounded towards zero, as a centred viewport is.
    p.x = (outW - p.w) / 2;
    p.y = (outH - p.h) / 2;
    return p;
}

SDL_Rect OnOutput(const Placement& place, const SDL_Rect& r) {
    const int x0 = place.EdgeX(r.x), y0 = place.EdgeY(r.y);
    return SDL_Rect{place.x + x0, place.y + y0, place.EdgeX(r.x + r.w) - x0, place.EdgeY(r.y + r.h) - y0};
}

bool ImagePointAt(const Placement& place, int ox, int oy, int* ix, int* iy) {
    *ix = *iy = -1;
    const int dx = ox - place.x, dy = oy - place.y;
    if (dx < 0 || dy < 0 || dx >= place.w || dy >= place.h) return false;
    *ix = static_cast<int>(static_cast<long long>(dx) * place.imageW / place.w);
    *iy = static_cast<int>(static_cast<long long>(dy) * place.imageH / place.h);
    return true;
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
    // The output pixels that show `rect`, clipped to the output.
    const SDL_Rect on = OnOutput(place, rect);
    const int dx0 = std::max(0, on.x), dy0 = std::max(0, on.y);
    const int dx1 = std::min(out->w, on.x + on.w), dy1 = std::min(out->h, on.y + on.h);
    if (dx0 >= dx1 || dy0 >= dy1) return SDL_Rect{0, 0, 0, 0};
    const int w = dx1 - dx0;
    const bool unscaled = place.Unscaled();
    // The image column each output column shows: the same for a part as for the whole
    // image, so a part drawn alone leaves no seam beside its neighbours.
    std::vector<int> column(unscaled ? 0 : static_cast<size_t>(w));
    for (int x = 0; x < static_cast<int>(column.size()); ++x)
        column[x] = static_cast<int>(static_cast<long long>(dx0 + x - place.x) * place.imageW / place.w);
    const bool same = HoldsColors(out);
    std::vector<Color> scratch(same ? 0 : static_cast<size_t>(w));
    const bool locked = SDL_MUSTLOCK(out) && SDL_LockSurface(out) == 0;
    const int bpp = out->format->BytesPerPixel;
    auto target = [&](int y) {
        return static_cast<uint8_t*>(out->pixels) + static_cast<ptrdiff_t>(y) * out->pitch + dx0 * bpp;
    };
    int builtFrom = -1;  // the image row the last written output row shows
    for (int y = dy0; y < dy1; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y - place.y) * place.imageH / place.h);
        if (sy == builtFrom) {  // the rest of a tall pixel: the row above again
            std::memcpy(target(y), target(y - 1), static_cast<size_t>(w) * bpp);
            continue;
        }
        builtFrom = sy;
        Color* row = same ? reinterpret_cast<Color*>(target(y)) : scratch.data();
        const Color* src = image.Row(sy);
        if (unscaled) {
            std::memcpy(row, src + (dx0 - place.x), static_cast<size_t>(w) * sizeof(Color));
        } else {
            for (int x = 0; x < w; ++x) row[x] = src[column[x]];
        }
        if (!same)
            SDL_ConvertPixels(w, 1, SDL_PIXELFORMAT_RGB888, row, w * static_cast<int>(sizeof(Color)),
                              out->format->format, target(y), out->pitch);
    }
    if (locked) SDL_UnlockSurface(out);
    return SDL_Rect{dx0, dy0, w, dy1 - dy0};
}

}  // namespace orbiline
