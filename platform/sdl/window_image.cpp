#include "platform/sdl/window_image.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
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

std::vector<RowSpan> SpansOf(const SDL_Rect& r) {
    std::vector<RowSpan> spans;
    if (r.w <= 0 || r.h <= 0) return spans;
    spans.reserve(static_cast<size_t>(r.h));
    for (int y = r.y; y < r.y + r.h; ++y) spans.push_back({y, r.x, r.x + r.w});
    return spans;
}

std::vector<RowSpan> ChangedSpans(const ColorRows& a, const ColorRows& b, const PixelBox& area) {
    std::vector<RowSpan> spans;
    if (area.Empty()) return spans;
    const int w = area.X1 - area.X0;
    // Whole rows, then blocks of eight pixels from either end (each one compare the compiler
    // does at once), then pixels: three times faster than pixels alone.
    constexpr int kBlock = 8;
    auto differ = [](const Color* p, const Color* q) {
        return std::memcmp(p, q, kBlock * sizeof(Color)) != 0;
    };
    for (int y = area.Y0; y < area.Y1; ++y) {
        const Color *ra = a.At(area.X0, y), *rb = b.At(area.X0, y);  // from the area's left edge
        if (std::memcmp(ra, rb, static_cast<size_t>(w) * sizeof(Color)) == 0) continue;
        int x0 = 0, x1 = w;
        while (x0 + kBlock <= x1 && !differ(ra + x0, rb + x0)) x0 += kBlock;
        while (ra[x0] == rb[x0]) ++x0;
        while (x1 - kBlock >= x0 && !differ(ra + x1 - kBlock, rb + x1 - kBlock)) x1 -= kBlock;
        while (ra[x1 - 1] == rb[x1 - 1]) --x1;
        spans.push_back({y, area.X0 + x0, area.X0 + x1});
    }
    return spans;
}

// Only what changed is enlarged: in play the stars change most rows of the field, but only a
// fifth of each, so a span per row writes a sixth of the pixels the field's rectangle would.
SDL_Rect CopyPlaced(const Surface& image, const std::vector<RowSpan>& spans, SDL_Surface* out,
                    const Placement& place) {
    // The output columns any span can reach, clipped to the output.
    int left = INT_MAX, right = INT_MIN;
    for (const RowSpan& s : spans) {
        if (s.x0 >= s.x1) continue;
        left = std::min(left, place.x + place.EdgeX(s.x0));
        right = std::max(right, place.x + place.EdgeX(s.x1));
    }
    left = std::max(left, 0);
    right = std::min(right, out->w);
    if (left >= right) return SDL_Rect{0, 0, 0, 0};
    // The image column each output column shows: the same for a part as for the whole
    // image, so a part drawn alone leaves no seam beside its neighbours.
    std::vector<int> column(static_cast<size_t>(right - left));
    for (int x = left; x < right; ++x)
        column[x - left] = static_cast<int>(static_cast<long long>(x - place.x) * place.imageW / place.w);
    const bool same = HoldsColors(out);
    std::vector<Color> scratch(same ? 0 : column.size());
    const bool locked = SDL_MUSTLOCK(out) && SDL_LockSurface(out) == 0;
    const int bpp = out->format->BytesPerPixel;
    auto target = [&](int x, int y) {
        return static_cast<uint8_t*>(out->pixels) + static_cast<ptrdiff_t>(y) * out->pitch + x * bpp;
    };
    SDL_Rect written{right, out->h, 0, 0};
    int bottom = -1;
    for (const RowSpan& s : spans) {
        const int dx0 = std::max(left, place.x + place.EdgeX(s.x0));
        const int dx1 = std::min(right, place.x + place.EdgeX(s.x1));
        const int dy0 = std::max(0, place.y + place.EdgeY(s.y));
        const int dy1 = std::min(out->h, place.y + place.EdgeY(s.y + 1));
        if (dx0 >= dx1 || dy0 >= dy1) continue;  // off the output, or a row a shrunk image skips
        const int w = dx1 - dx0;
        Color* row = same ? reinterpret_cast<Color*>(target(dx0, dy0)) : scratch.data();
        const Color* src = image.Row(s.y);
        const int* col = column.data() + (dx0 - left);
        for (int x = 0; x < w; ++x) row[x] = src[col[x]];
        if (!same)
            SDL_ConvertPixels(w, 1, SDL_PIXELFORMAT_RGB888, row, w * static_cast<int>(sizeof(Color)),
                              out->format->format, target(dx0, dy0), out->pitch);
        // The rest of a tall pixel: the same row again.
        for (int y = dy0 + 1; y < dy1; ++y)
            std::memcpy(target(dx0, y), target(dx0, dy0), static_cast<size_t>(w) * bpp);
        written.x = std::min(written.x, dx0);
        written.w = std::max(written.w, dx1);  // the right edge until the end
        written.y = std::min(written.y, dy0);
        bottom = std::max(bottom, dy1);
    }
    if (locked) SDL_UnlockSurface(out);
    if (bottom < 0) return SDL_Rect{0, 0, 0, 0};
    written.w -= written.x;
    written.h = bottom - written.y;
    return written;
}

}  // namespace orbiline
