// orb_present (platform/web/page.hpp): the game's 0x00RRGGBB pixels become the canvas's RGBA
// bytes here, in one buffer the page draws from without a copy of its own (orb_canvas_put
// in platform/web/library_canvas.js).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/web/page.hpp"

extern "C" {
// Draws [x0, x1) x [y0, y1) of the w x h RGBA image at rgba into the canvas (all of it when
// the page has not drawn from this buffer before).
void orb_canvas_put(const uint8_t* rgba, int w, int h, int x0, int y0, int x1, int y1);
}

namespace {

// What the canvas shows, as the page reads it: R, G, B, A in memory.
std::vector<uint32_t> g_shown;
int g_width = 0;

}  // namespace

extern "C" void orb_present(const uint32_t* pixels, int w, int h, int x0, int y0, int x1, int y1) {
    if (w <= 0 || h <= 0) return;
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (g_shown.size() != size || g_width != w) {
        g_shown.assign(size, 0xFF000000u);
        g_width = w;
        x0 = y0 = 0;
        x1 = w;
        y1 = h;
    }
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(w, x1);
    y1 = std::min(h, y1);
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src = pixels + static_cast<size_t>(y) * w;
        uint32_t* dst = g_shown.data() + static_cast<size_t>(y) * w;
        for (int x = x0; x < x1; ++x) {
            const uint32_t c = src[x];
            dst[x] = 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
        }
    }
    orb_canvas_put(reinterpret_cast<const uint8_t*>(g_shown.data()), w, h, x0, y0, x1, y1);
}
