// Choosing the window's whole-number scale; pure arithmetic, testable without a screen.
#pragma once

namespace orbiline {

struct PixelRect {
    int X = 0, Y = 0, W = 0, H = 0;
};

// The largest whole scale at which a picW x picH window fits within `fraction` of the
// usable area (at least 1, even when nothing fits).
int FittingScale(int picW, int picH, int areaW, int areaH, double fraction = 0.9);

// The scale to open at: `requested` (0: none) clamped to [1, fitting], else `fitting`.
int OpeningScale(int requested, int fitting);

// The whole scale the current client size shows (at least 1).
int ShownScale(int picW, int picH, int clientW, int clientH);

// A w x h window centred in `area`.
PixelRect CentredIn(const PixelRect& area, int w, int h);

}  // namespace orbiline
