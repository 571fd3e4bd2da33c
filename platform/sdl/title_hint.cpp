#include "platform/sdl/title_hint.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

namespace orbiline {

std::string StartHintText(const KeyMap& keys, bool english) {
    const std::vector<int32_t>& fire = keys.Keys(Action::Fire);
    const std::string key = fire.empty() ? "Z" : SDL_GetKeyName(fire.front());
    return english ? "Press " + key + " to start" : key + "キーでスタート";
}

namespace {
const Font kHintFont{9, false, false};

// Where the letters start, and their size.
struct Placed {
    int x, y;
    TextSize size;
};
Placed Place(int width, int height, media::TextRenderer& text, const std::string& hint) {
    // The menu's second entry ends about 300 pixels down; the hint sits in the white below it.
    const TextSize size = text.MeasureText(kHintFont, hint);
    return Placed{(width - size.Width) / 2, height - 20 - size.Height, size};
}
}  // namespace

PixelBox StartHintBox(int width, int height, media::TextRenderer& text, const std::string& hint) {
    const Placed p = Place(width, height, text, hint);
    return PixelBox{std::max(0, p.x - 1), std::max(0, p.y - 1), std::min(width, p.x + p.size.Width + 1),
                    std::min(height, p.y + p.size.Height + 1)};
}

void DrawStartHint(const PixelView& image, media::TextRenderer& text, const std::string& hint) {
    const Placed p = Place(image.Width(), image.Height(), text, hint);
    text.DrawText(image, p.x, p.y, kHintFont, hint, RGB(96, 96, 96));
}

}  // namespace orbiline
