// The pictures the window lays over the game's, drawn on the composed image only, never on
// the game's surfaces: the pause (the frozen frame dimmed, "PAUSE" centred over the
// playfield) and the mute notice.
#pragma once
#include "game/render/controls.hpp"
#include "platform/fonts/text.hpp"

namespace orbiline {

// The playfield: the first visible picture box the game draws on; the whole image when none.
PixelBox PlayfieldRect(const Window& window);

void DrawPauseOverlay(const PixelView& image, const PixelBox& field, media::TextRenderer& text);

// The short notice after M: "SOUND OFF" or "SOUND ON" on a dark band at the top of the
// playfield, the rest of the picture as it is. Drawn into a part of the image, it gives that
// part of the whole; MuteOverlayBox is all it covers.
void DrawMuteOverlay(const PixelView& image, const PixelBox& field, media::TextRenderer& text, bool muted);
PixelBox MuteOverlayBox(int width, int height, const PixelBox& field, media::TextRenderer& text, bool muted);

}  // namespace orbiline
