// Caption rendering: SDL2_ttf on the desktop, the browser's canvas in the page.
#pragma once
#include <memory>
#include <string>

#include "game/render/controls.hpp"
#include "game/render/surface.hpp"

namespace orbiline::media {

// Caption fonts: the Japanese UI face found through fontconfig, at 96 dpi.
class TextRenderer : public TextMeasurer {
public:
    TextRenderer();
    ~TextRenderer() override;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    TextSize MeasureText(const Font& font, const std::string& utf8) override;
    // Draws the caption with its top-left corner at (x, y), antialiased onto `dst`,
    // clipped to `dst` (and to `clip` where given).
    void DrawText(const PixelView& dst, int x, int y, const Font& font, const std::string& utf8, Color color);
    void DrawText(const PixelView& dst, int x, int y, const Font& font, const std::string& utf8, Color color,
                  const PixelBox& clip);
    // The font file in use ("" when none was found); for diagnostics.
    std::string FontFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orbiline::media
