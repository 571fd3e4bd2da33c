/*
 * Blends a caption's one-byte coverage onto the composed image with the text colour, clipped to
 * both the given box and the rows the view holds. Also picks a caption's face and size key, and
 * lets the unclipped DrawText forward to the clipped one.
 */
#include "platform/compose/coverage.hpp"

#include <algorithm>
#include <cmath>

#include "platform/fonts/text.hpp"

namespace orbiline::media {

// True only for a non-empty string made of digits and '-': "-" alone counts, while "1.5" or "12 "
// do not.
bool IsNumber(const std::string& utf8) {
    return !utf8.empty() &&
           std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// Rounds to the nearest quarter point, giving an integer cache key: 8.25 pt gives 33 and 15.75 pt
// gives 63.
int QuarterPoints(const Font& font) { return static_cast<int>(std::lround(font.SizePt * 4)); }

void BlendCoverage(const PixelView& dst, int x, int y, const Coverage& run, Color color,
                   const PixelBox& clip) {
    if (run.alpha.empty()) return;
    const PixelBox& held = dst.Held();
    // The drawn area is the intersection of the clip, the held part of the destination and the
    // run's own box; an empty intersection draws nothing.
    const int x0 = std::max({clip.X0, held.X0, x}), y0 = std::max({clip.Y0, held.Y0, y});
    const int x1 = std::min({clip.X1, held.X1, x + run.width});
    const int y1 = std::min({clip.Y1, held.Y1, y + run.height});
    const uint32_t fr = (color >> 16) & 255, fg = (color >> 8) & 255, fb = color & 255;
    for (int yy = y0; yy < y1; ++yy) {
        // Coverage is stored row by row, `width` bytes each, so row yy - y and column x0 - x
        // locate the first visible byte.
        const uint8_t* a = run.alpha.data() + static_cast<size_t>(yy - y) * run.width + (x0 - x);
        Color* d = dst.At(x0, yy);
        for (int i = 0; i < x1 - x0; ++i) {
            const uint32_t al = a[i];
            if (al == 0) continue;
            // Full coverage writes the colour as it is and zero coverage leaves the pixel alone,
            // sparing the arithmetic.
            if (al == 255) {
                d[i] = color;
                continue;
            }
            const uint32_t inv = 255 - al, c = d[i];
            // Adding 127 before dividing by 255 rounds to nearest: white at alpha 128 over black
            // gives (255*128 + 127) / 255 = 128.
            const uint32_t r = (fr * al + ((c >> 16) & 255) * inv + 127) / 255;
            const uint32_t g = (fg * al + ((c >> 8) & 255) * inv + 127) / 255;
            const uint32_t b = (fb * al + (c & 255) * inv + 127) / 255;
            d[i] = (r << 16) | (g << 8) | b;
        }
    }
}

// Every renderer draws unclipped captions as clipped to the whole destination.
void TextRenderer::DrawText(const PixelView& dst, int x, int y, const Font& font, const std::string& utf8,
                            Color color) {
    DrawText(dst, x, y, font, utf8, color, dst.Held());
}

}  // namespace orbiline::media
