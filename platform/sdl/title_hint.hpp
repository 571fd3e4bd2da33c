// The line under the title's menu that names the key starting the game. The window draws it
// over the picture it shows, never into the game's own: recordings, replays and their frames
// do not have it.
#pragma once
#include <string>

#include "platform/fonts/text.hpp"
#include "platform/sdl/keymap.hpp"

namespace orbiline {

// "Zキーでスタート", or "Press Z to start" in English: the first of the player's fire keys,
// which start the game on the title, named as settings.ini names it.
std::string StartHintText(const KeyMap& keys, bool english);

// Where the hint goes in a title picture of this size: centred in the strip under the menu,
// at the foot of the picture, with a pixel to spare around the letters.
PixelBox StartHintBox(int width, int height, media::TextRenderer& text, const std::string& hint);

// Draws the hint in its box.
void DrawStartHint(const PixelView& image, media::TextRenderer& text, const std::string& hint);

}  // namespace orbiline
