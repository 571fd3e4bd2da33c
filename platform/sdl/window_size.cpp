/*
 * Whole-number arithmetic for the window's scale: the largest scale that fits a share of the
 * usable area, the scale to open at, the scale a client size shows, and a centred position; each
 * scale it returns is at least 1.
 */
#include "platform/sdl/window_size.hpp"

#include <algorithm>

namespace orbiline {

int FittingScale(int picW, int picH, int areaW, int areaH, double fraction) {
    if (picW <= 0 || picH <= 0) return 1;
    // The fraction applies before the division: area 1920 wide at 0.9 gives 1728, and 1728 / 320
    // gives 5.
    const int byW = static_cast<int>(areaW * fraction) / picW;
    const int byH = static_cast<int>(areaH * fraction) / picH;
    return std::max(1, std::min(byW, byH));
}

int OpeningScale(int requested, int fitting) {
    if (requested <= 0) return std::max(1, fitting);
    return std::clamp(requested, 1, std::max(1, fitting));
}

int ShownScale(int picW, int picH, int clientW, int clientH) {
    if (picW <= 0 || picH <= 0) return 1;
    return std::max(1, std::min(clientW / picW, clientH / picH));
}

PixelRect CentredIn(const PixelRect& area, int w, int h) {
    return {area.X + (area.W - w) / 2, area.Y + (area.H - h) / 2, w, h};
}

}  // namespace orbiline
