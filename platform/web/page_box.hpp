// The game's message box in the page, drawn into the composed image by the same code as
// the window's (platform/media/dialog), so that both look the same. Enter, Space, a click
// on OK or a pad's south button closes it.
#pragma once
#include <string>
#include <vector>

#include "platform/fonts/text.hpp"

namespace orbiline::web {

// A page event the box did not take (a focus change, a pad unplugged): for the display.
struct PageEvent {
    int type, a, b, c;
};

// Shows `text` in a box over `under` (laid out in `field`, the playfield) and waits until it
// is closed; the image goes back to `under`. Keys and clicks meanwhile are the box's.
std::vector<PageEvent> ShowMessageBox(const Surface& under, const PixelBox& field, const std::string& title,
                                      const std::string& text, media::TextRenderer& renderer);

}  // namespace orbiline::web
