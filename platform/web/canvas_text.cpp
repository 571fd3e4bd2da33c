// Captions in the page: measured and drawn by the browser's text engine in the face the
// window uses (shipped with the page, cut down to the captions' characters), bold and slant
// made from the upright face as the window's font library makes them (library_canvas.js),
// then blended onto the composed image exactly as the window blends its own.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/compose/coverage.hpp"
#include "platform/fonts/text.hpp"
#include "platform/web/page.hpp"

namespace orbiline::media {

namespace {

using Key = std::tuple<int, int, std::string>;

int Style(const Font& font) { return (font.Bold ? 1 : 0) | (font.Italic ? 2 : 0); }
// A quarter point at 24 dpi is a pixel at 96: 12 pt is 16 pixels.
double Pixels(const Font& font) { return QuarterPoints(font) / 3.0; }

}  // namespace

struct TextRenderer::Impl {
    struct Metrics {
        int width, height, ascent;
    };
    std::map<Key, Metrics> sizes;
    std::map<Key, Coverage> runs;

    Metrics Measure(const Font& font, const std::string& utf8) {
        Key key{QuarterPoints(font), Style(font), utf8};
        if (auto it = sizes.find(key); it != sizes.end()) return it->second;
        int out[3] = {0, 0, 0};
        orb_text_measure(Pixels(font), font.Bold, font.Italic, IsNumber(utf8), utf8.c_str(), out);
        if (sizes.size() >= kMaxCachedRuns) sizes.clear();
        return sizes.emplace(std::move(key), Metrics{out[0], out[1], out[2]}).first->second;
    }

    const Coverage& Render(const Font& font, const std::string& utf8) {
        Key key{QuarterPoints(font), Style(font), utf8};
        if (auto it = runs.find(key); it != runs.end()) return it->second;
        const Metrics m = Measure(font, utf8);
        Coverage run;
        run.width = m.width;
        run.height = m.height;
        if (!utf8.empty() && m.width > 0 && m.height > 0) {
            run.alpha.resize(static_cast<size_t>(m.width) * m.height);
            orb_text_draw(Pixels(font), font.Bold, font.Italic, IsNumber(utf8), utf8.c_str(), m.width,
                          m.height, m.ascent, run.alpha.data());
        }
        if (runs.size() >= kMaxCachedRuns) runs.clear();
        return runs.emplace(std::move(key), std::move(run)).first->second;
    }
};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}
TextRenderer::~TextRenderer() = default;

std::string TextRenderer::FontFile() const { return "the page's caption face"; }

TextSize TextRenderer::MeasureText(const Font& font, const std::string& utf8) {
    const Impl::Metrics m = impl_->Measure(font, utf8);
    return TextSize{utf8.empty() ? 0 : m.width, m.height};
}

void TextRenderer::DrawText(const PixelView& dst, int x, int y, const Font& font, const std::string& utf8,
                            Color color, const PixelBox& clip) {
    BlendCoverage(dst, x, y, impl_->Render(font, utf8), color, clip);
}

}  // namespace orbiline::media
