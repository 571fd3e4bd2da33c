#include "platform/sdl/title_hint.hpp"

#include <SDL2/SDL.h>

namespace orbiline {

std::string StartHintText(const KeyMap& keys, bool english) {
    const std::vector<int32_t>& fire = keys.Keys(Action::Fire);
    const std::string key = fire.empty() ? "Z" : SDL_GetKeyName(fire.front());
    return english ? "Press " + key + " to start" : key + "キーでスタート";
}

void DrawStartHint(Surface& image, media::TextRenderer& text, const std::string& hint) {
    // The menu's second entry ends about 300 pixels down; the hint sits in the white below it.
    const Font font{9, false, false};
    const TextSize size = text.MeasureText(font, hint);
    const int y = image.Height() - 20 - size.Height;
    text.DrawText(image, (image.Width() - size.Width) / 2, y, font, hint, RGB(96, 96, 96));
}

}  // namespace orbiline
