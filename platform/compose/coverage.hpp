// What the caption renderers share (text.cpp in the window, canvas_text.cpp in the page): a
// caption rendered once as coverage, how a caption's face and cache key are chosen, and the
// blend that puts it on the composed image, so that both builds draw the same pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/render/controls.hpp"
#include "game/render/surface.hpp"

namespace orbiline::media {

// A caption rendered once: its coverage, one byte a pixel.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
};

// Status captions change every frame; a renderer's cache is dropped whole when it grows
// past this.
inline constexpr size_t kMaxCachedRuns = 512;

// Numbers alone take the fixed-pitch face, whose digits are half-width.
bool IsNumber(const std::string& utf8);

// A font's size in quarter points (8.25, 15.75 are sizes the game uses).
int QuarterPoints(const Font& font);

// `run` in `color`, its top left at (x, y), blended onto `dst` within `clip`.
void BlendCoverage(const PixelView& dst, int x, int y, const Coverage& run, Color color,
                   const PixelBox& clip);

}  // namespace orbiline::media
