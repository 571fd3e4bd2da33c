/*
 * Small helpers for drawing text: a test for digits only, a font size in quarter points, and alpha
 * blending of a glyph coverage run into a surface within a clip box.
 */
#include "platform/media/coverage.hpp"

#include <algorithm>
#include <cmath>

#include "platform/media/media.hpp"

namespace orbiline::media {

bool IsNumber(const std::string& utf8) {
    return !utf8.empty() &&
           std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// The size is rounded to the nearest quarter: 10.5 pt gives 42, and 10.125 pt (40.5) rounds away
// from zero to 41.
int QuarterPoints(const Font& font) { return static_cast<int>(std::lround(font.SizePt * 4)); }

void BlendCoverage(Surface& dst, int x, int y, const Coverage& run, Color color, const PixelBox& clip) {
    if (run.alpha.empty()) return;
    // The drawn area is where the clip box, the surface and the run's own rectangle overlap; if
    // they do not overlap, nothing is drawn.
    const int x0 = std::max({clip.X0, 0, x}), y0 = std::max({clip.Y0, 0, y});
    const int x1 = std::min({clip.X1, dst.Width(), x + run.width});
    const int y1 = std::min({clip.Y1, dst.Height(), y + run.height});
    const uint32_t fr = (color >> 16) & 255, fg = (color >> 8) & 255, fb = color & 255;
    for (int yy = y0; yy < y1; ++yy) {
        // The pointer is offset by -x so that a[xx] is column xx - x of the run's row yy - y.
        const uint8_t* a = run.alpha.data() + static_cast<size_t>(yy - y) * run.width - x;
        Color* d = dst.Row(yy);
        for (int xx = x0; xx < x1; ++xx) {
            const uint32_t al = a[xx];
            if (al == 0) continue;
            if (al == 255) {
                d[xx] = color;
                continue;
            }
            const uint32_t inv = 255 - al, c = d[xx];
            // Each channel is mixed by alpha with rounding: alpha 128 of 255 over 0 gives (255*128
            // + 127) / 255 = 128.
            const uint32_t r = (fr * al + ((c >> 16) & 255) * inv + 127) / 255;
            const uint32_t g = (fg * al + ((c >> 8) & 255) * inv + 127) / 255;
            const uint32_t b = (fb * al + (c & 255) * inv + 127) / 255;
            d[xx] = (r << 16) | (g << 8) | b;
        }
    }
}

// Every renderer draws unclipped captions as clipped to the whole destination.
void TextRenderer::DrawText(Surface& dst, int x, int y, const Font& font, const std::string& utf8,
                            Color color) {
    DrawText(dst, x, y, font, utf8, color, PixelBox{0, 0, dst.Width(), dst.Height()});
}

}  // namespace orbiline::media
