// Captions in a build without a font engine (the replay tool in WebAssembly): measured as
// the desktop measures them when it finds no font, and never drawn. No measured size
// reaches the game state or the trace; only composed pictures would differ.
#include <cmath>

#include "platform/fonts/text.hpp"

namespace orbiline::media {

struct TextRenderer::Impl {};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}
TextRenderer::~TextRenderer() = default;

std::string TextRenderer::FontFile() const { return ""; }

TextSize TextRenderer::MeasureText(const Font& font, const std::string& utf8) {
    int px = static_cast<int>(std::lround(font.SizePt * 96 / 72));
    return TextSize{static_cast<int>(utf8.size()) * px / 2, px + 2};
}

void TextRenderer::DrawText(const PixelView&, int, int, const Font&, const std::string&, Color,
                            const PixelBox&) {}

}  // namespace orbiline::media
