// Placeholder metrics until the font lookup lands: no glyphs are drawn.
#include "platform/media/media.hpp"

namespace orbiline::media {

struct TextRenderer::Impl {};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}
TextRenderer::~TextRenderer() = default;

TextSize TextRenderer::MeasureText(const Font& font, const std::string& utf8) {
    int px = static_cast<int>(font.SizePt * 96 / 72 + 0.5);
    return TextSize{static_cast<int>(utf8.size()) * px / 2, px + 2};
}

void TextRenderer::DrawText(Surface&, int, int, const Font&, const std::string&, Color) {}

}  // namespace orbiline::media
