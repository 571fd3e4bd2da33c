// The game's message box, drawn into its own picture: the frame it belongs to stays
// on the screen under it, and the window can repaint it at any time. Any backend lays it
// out and draws it here and only feeds it the player's clicks and keys.
#pragma once
#include <string>
#include <vector>

#include "game/render/controls.hpp"
#include "platform/fonts/text.hpp"

namespace orbiline::media {

struct Dialog {
    std::string title;
    std::vector<std::string> lines;  // the text broken to fit the box
    PixelBox box;                    // the whole box, title bar included, in image pixels
    PixelBox titleBar;
    PixelBox button;  // OK
    int lineHeight = 0;
    bool pressed = false;  // the button is held down with the mouse
};

// Lays the box out over a `width` x `height` picture: wide enough for its text (broken into
// lines where it would not fit), in the lower part of `field` (the playfield, whose captions
// stay readable above it) when it fits there, never outside the picture.
Dialog LayOutDialog(const std::string& title, const std::string& text, int width, int height,
                    const PixelBox& field, TextMeasurer& measure);

// Draws the box over what `image` holds.
void DrawDialog(const PixelView& image, const Dialog& dialog, TextRenderer& text);

bool OnButton(const Dialog& dialog, int x, int y);

// Mouse handling: a press on the button, then a release on it, dismisses. True when dismissed;
// `changed` tells that the button's look changed.
bool DialogMouseDown(Dialog& dialog, int x, int y, bool* changed);
bool DialogMouseUp(Dialog& dialog, int x, int y, bool* changed);

}  // namespace orbiline::media
