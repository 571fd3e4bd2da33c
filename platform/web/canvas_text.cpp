// Captions in the page: measured and drawn by the browser's text engine in the face the
// window uses (shipped with the page, cut down to the captions' characters), then blended
// onto the composed image exactly as the window blends its own.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/media/media.hpp"
#include "platform/web/page.hpp"

namespace orbiline::media {

namespace {

// Numbers alone take the fixed-pitch face, whose digits are half-width, as in the window.
bool IsNumber(const std::string& utf8) {
    return !utf8.empty() &&
           std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

struct Run {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
};

constexpr size_t kMaxCachedRuns = 512;

using Key = std::tuple<int, int, std::string>;

int QuarterPoints(const Font& font) { return static_cast<int>(std::lround(font.SizePt * 4)); }
int Style(const Font& font) { return (font.Bold ? 1 : 0) | (font.Italic ? 2 : 0); }
// A quarter point at 24 dpi is a pixel at 96: 12 pt is 16 pixels.
double Pixels(const Font& font) { return QuarterPoints(font) / 3.0; }

}  // namespace

struct TextRenderer::Impl {
    struct Metrics {
        int width, height, ascent;
    };
    std::map<Key, Metrics> sizes;
    std::map<Key, Run> runs;

    Metrics Measure(const Font& font, const std::string& utf8) {
        Key key{QuarterPoints(font), Style(font), utf8};
        if (auto it = sizes.find(key); it != sizes.end()) return it->second;
        int out[3] = {0, 0, 0};
        orb_text_measure(Pixels(font), font.Bold, font.Italic, IsNumber(utf8), utf8.c_str(), out);
        if (sizes.size() >= kMaxCachedRuns) sizes.clear();
        return sizes.emplace(std::move(key), Metrics{out[0], out[1], out[2]}).first->second;
    }

    const Run& Render(const Font& font, const std::string& utf8) {
        Key key{QuarterPoints(font), Style(font), utf8};
        if (auto it = runs.find(key); it != runs.end()) return it->second;
        const Metrics m = Measure(font, utf8);
        Run run;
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

void TextRenderer::DrawText(Surface& dst, int x, int y, const Font& font, const std::string& utf8,
                            Color color) {
    DrawText(dst, x, y, font, utf8, color, Rect{0, 0, dst.Width(), dst.Height()});
}

void TextRenderer::DrawText(Surface& dst, int x, int y, const Font& font, const std::string& utf8,
                            Color color, const Rect& clip) {
    const Run& run = impl_->Render(font, utf8);
    if (run.alpha.empty()) return;
    const int x0 = std::max({clip.X0, 0, x}), y0 = std::max({clip.Y0, 0, y});
    const int x1 = std::min({clip.X1, dst.Width(), x + run.width});
    const int y1 = std::min({clip.Y1, dst.Height(), y + run.height});
    const uint32_t fr = (color >> 16) & 255, fg = (color >> 8) & 255, fb = color & 255;
    for (int yy = y0; yy < y1; ++yy) {
        const uint8_t* a = run.alpha.data() + static_cast<size_t>(yy - y) * run.width - x;
        Color* d = dst.Row(yy);
        for (int xx = x0; xx < x1; ++xx) {
            const uint32_t al = a[xx];
            if (al == 0) continue;
            if (al == 255) {
                d[xx] = color;
                continue;
            }
            const uint32_t inv = 255 - al, c = d[xx];
            const uint32_t r = (fr * al + ((c >> 16) & 255) * inv + 127) / 255;
            const uint32_t g = (fg * al + ((c >> 8) & 255) * inv + 127) / 255;
            const uint32_t b = (fb * al + (c & 255) * inv + 127) / 255;
            d[xx] = (r << 16) | (g << 8) | b;
        }
    }
}

}  // namespace orbiline::media
