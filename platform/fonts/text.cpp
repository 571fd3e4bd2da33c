// Captions: rendered with SDL_ttf at 96 dpi in the faces fonts.hpp gives, cached, and
// blended onto the destination.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/compose/coverage.hpp"
#include "platform/fonts/fonts.hpp"
#include "platform/fonts/text.hpp"

namespace orbiline::media {

struct TextRenderer::Impl {
    // The faces are asked for when the first caption needs them, not when the renderer
    // is made: a program that draws no caption never asks fontconfig.
    FontFace face;
    FontFace numberFace;
    bool facesKnown = false;
    bool ttfReady = false;
    // One open font per face (caption, number), set to each caption's size and style as it
    // is rendered: every open font keeps its own copy of the face's tables, a few hundred
    // kilobytes, and rendered captions are cached, so switching is rare.
    struct OpenFont {
        TTF_Font* font = nullptr;
        bool tried = false;
        int quarterPoints = -1;
        int style = -1;
    };
    OpenFont fonts[2];
    std::map<std::tuple<int, int, std::string>, Coverage> runs;
    std::map<std::tuple<int, int, std::string>, TextSize> sizes;

    void KnowFaces() {
        if (facesKnown) return;
        facesKnown = true;
        face = Faces().caption;
        numberFace = Faces().number;
        if (face.file.empty()) return;
        if (TTF_Init() != 0) {
            std::fprintf(stderr, "orbiline: the font library could not be initialised: %s\n", TTF_GetError());
            return;
        }
        ttfReady = true;
    }

    ~Impl() {
        for (OpenFont& open : fonts)
            if (open.font) TTF_CloseFont(open.font);
        if (ttfReady) TTF_Quit();
    }

    static int Style(const Font& font) {
        return (font.Bold ? TTF_STYLE_BOLD : 0) | (font.Italic ? TTF_STYLE_ITALIC : 0);
    }

    TTF_Font* Open(const Font& font, bool number) {
        KnowFaces();
        if (!ttfReady) return nullptr;
        OpenFont& open = fonts[number ? 1 : 0];
        const int quarterPoints = QuarterPoints(font), style = Style(font);
        if (!open.tried) {
            open.tried = true;
            const FontFace& from = number ? numberFace : face;
            // Sizes come in quarter points (8.25, 15.75); a quarter point at 24 dpi is
            // exactly a point at 96 dpi, so 12 pt is 16 pixels.
            SDL_RWops* stream = PositionedFile(from.file);
            open.font =
                stream ? TTF_OpenFontIndexDPIRW(stream, 1, quarterPoints, from.index, 24, 24) : nullptr;
            if (!open.font) {
                std::fprintf(stderr, "orbiline: cannot open the font \"%s\": %s\n", from.file.c_str(),
                             TTF_GetError());
                return nullptr;
            }
            TTF_SetFontHinting(open.font, TTF_HINTING_LIGHT);
            open.quarterPoints = quarterPoints;
        }
        if (!open.font) return nullptr;
        if (open.quarterPoints != quarterPoints) {
            if (TTF_SetFontSizeDPI(open.font, quarterPoints, 24, 24) != 0) return nullptr;
            open.quarterPoints = quarterPoints;
        }
        if (open.style != style) {
            TTF_SetFontStyle(open.font, style);
            open.style = style;
        }
        return open.font;
    }

    // The size the caption has when drawn, without drawing it: hidden captions (and every
    // caption a layout sizes itself to) are measured each time their text changes.
    bool Measure(const Font& font, const std::string& utf8, TextSize* size) {
        auto key = std::make_tuple(QuarterPoints(font), Style(font), utf8);
        if (auto it = runs.find(key); it != runs.end()) {
            *size = TextSize{it->second.width, it->second.height};
            return true;
        }
        if (auto it = sizes.find(key); it != sizes.end()) {
            *size = it->second;
            return true;
        }
        TTF_Font* f = Open(font, IsNumber(utf8));
        if (!f) return false;
        int w = 0, h = 0;
        TextSize s{0, TTF_FontHeight(f)};  // what drawing gives an empty or zero-width caption
        if (!utf8.empty()) {
            if (TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) {
                const Coverage* run = Render(font, utf8);
                if (!run) return false;
                *size = TextSize{run->width, run->height};
                return true;
            }
            if (w > 0) s = TextSize{w, h};
        }
        if (sizes.size() >= kMaxCachedRuns) sizes.clear();
        sizes.emplace(std::move(key), s);
        *size = s;
        return true;
    }

    const Coverage* Render(const Font& font, const std::string& utf8) {
        auto key = std::make_tuple(QuarterPoints(font), Style(font), utf8);
        auto it = runs.find(key);
        if (it != runs.end()) return &it->second;
        TTF_Font* f = Open(font, IsNumber(utf8));
        if (!f) return nullptr;
        if (runs.size() >= kMaxCachedRuns) runs.clear();

        Coverage run;
        run.height = TTF_FontHeight(f);
        if (!utf8.empty()) {
            SDL_Surface* rendered = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
            SDL_Surface* argb =
                rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
            if (rendered) SDL_FreeSurface(rendered);
            if (argb) {
                run.width = argb->w;
                run.height = argb->h;
                run.alpha.resize(static_cast<size_t>(run.width) * run.height);
                SDL_LockSurface(argb);
                for (int y = 0; y < argb->h; ++y) {
                    const auto* row = reinterpret_cast<const uint32_t*>(
                        static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
                    for (int x = 0; x < argb->w; ++x)
                        run.alpha[static_cast<size_t>(y) * run.width + x] =
                            static_cast<uint8_t>(row[x] >> 24);
                }
                SDL_UnlockSurface(argb);
                SDL_FreeSurface(argb);
            }
        }
        return &runs.emplace(std::move(key), std::move(run)).first->second;
    }
};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}
TextRenderer::~TextRenderer() = default;

std::string TextRenderer::FontFile() const {
    impl_->KnowFaces();
    return impl_->face.file;
}

TextSize TextRenderer::MeasureText(const Font& font, const std::string& utf8) {
    TextSize size;
    if (impl_->Measure(font, utf8, &size)) return size;
    // No font at all: a rough box so that layouts stay sane.
    int px = static_cast<int>(std::lround(font.SizePt * 96 / 72));
    return TextSize{static_cast<int>(utf8.size()) * px / 2, px + 2};
}

void TextRenderer::DrawText(const PixelView& dst, int x, int y, const Font& font, const std::string& utf8,
                            Color color, const PixelBox& clip) {
    if (const Coverage* run = impl_->Render(font, utf8)) BlendCoverage(dst, x, y, *run, color, clip);
}

}  // namespace orbiline::media
