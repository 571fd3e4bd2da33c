// The picture shown while the game is paused: the frozen frame dimmed, "PAUSE" centred
// over the playfield. Drawn on the composed image only, never on the game's surfaces.
#pragma once
#include "platform/media/media.hpp"
#include "render/controls.hpp"

namespace orbiline {

// The playfield: the first visible picture box the game draws on; the whole image when none.
media::Rect PlayfieldRect(const Window& window);

void DrawPauseOverlay(Surface& image, const media::Rect& field, media::TextRenderer& text);

}  // namespace orbiline
