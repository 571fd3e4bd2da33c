// Captions: the Japanese UI face found through fontconfig, rendered with SDL_ttf at
// 96 dpi and blended onto the destination.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/media/font_choice.hpp"
#include "platform/media/media.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define ORBILINE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBILINE_ASAN 1
#endif
#endif
#ifdef ORBILINE_ASAN
// System libraries keep a few bytes for the life of the process: fontconfig its parsed
// configuration, D-Bus (which SDL's video opens) a connection buffer. Theirs, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
// Quietly: programs whose stderr is checked must not gain a report of the above.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace orbiline::media {

namespace {

// Every character the captions use must be in the face we pick.
constexpr const char* kNeededText = "0123456789ScoreHi ENDLESSNORMALGYOV連鎖ノーマルモードエンドレス★";

std::vector<FcChar32> Codepoints(const char* utf8) {
    std::vector<FcChar32> out;
    const auto* p = reinterpret_cast<const FcChar8*>(utf8);
    int left = static_cast<int>(std::char_traits<char>::length(utf8));
    while (left > 0) {
        FcChar32 c = 0;
        int n = FcUtf8ToUcs4(p, &c, left);
        if (n <= 0) break;
        out.push_back(c);
        p += n;
        left -= n;
    }
    return out;
}

bool Covers(FcPattern* font) {
    FcCharSet* set = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &set) != FcResultMatch || !set) return false;
    for (FcChar32 c : Codepoints(kNeededText))
        if (!FcCharSetHasChar(set, c)) return false;
    return true;
}

bool HasFamily(FcPattern* font, const std::string& family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
    return false;
}

FontFace FaceOf(FcPattern* font) {
    FontFace face;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file)
        face.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
    return face;
}

// The named family only, regular weight and upright: bold and italic are
// synthesised by SDL_ttf so that every size and style comes from one face.
FontFace FindFamily(const std::string& family) {
    FontFace face;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        if (HasFamily(match, family) && Covers(match)) face = FaceOf(match);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return face;
}

// Any face with Japanese glyphs, sans-serif first.
FontFace FindJapanese() {
    FontFace face;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < set->nfont && face.file.empty(); ++i) {
            FcPattern* font = FcFontRenderPrepare(nullptr, pattern, set->fonts[i]);
            if (!font) continue;
            if (Covers(font)) face = FaceOf(font);
            FcPatternDestroy(font);
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return face;
}

FontFace LookUpCaptionFace() {
    FontFace f;
    if (!FcInit()) {
        std::fprintf(stderr, "orbiline: fontconfig could not be initialised; captions are not drawn\n");
        return f;
    }
    for (const char* family : {"ＭＳ Ｐゴシック", "IPAPGothic"}) {
        f = FindFamily(family);
        if (!f.file.empty()) return f;
    }
    f = FindJapanese();
    if (f.file.empty())
        std::fprintf(stderr,
                     "orbiline: no font with Japanese characters was found (install fonts-ipafont-gothic); "
                     "captions are not drawn\n");
    return f;
}

// The stand-in face's digits are 0.625 em wide where the named face's are half-width, so
// the seven-digit score would not fit its frame as laid out. Captions that are numbers
// alone take the family's fixed-pitch face instead, whose digits are half-width.
FontFace LookUpNumberFace(const FontFace& caption) {
    if (caption.file.empty() || !FindFamily("ＭＳ Ｐゴシック").file.empty()) return caption;
    FontFace f = FindFamily("IPAGothic");
    return f.file.empty() ? caption : f;
}

// Chosen once per process, and remembered between runs where the game asks for it.
const CaptionFaces& Faces() {
    static const CaptionFaces faces = ChooseCaptionFaces(FontChoiceFile(), [] {
        CaptionFaces found;
        found.caption = LookUpCaptionFace();
        found.number = LookUpNumberFace(found.caption);
        // Nothing asks fontconfig again: its configuration and caches (about a megabyte)
        // are let go before the window's memory is taken.
        FcFini();
        malloc_trim(0);
        return found;
    });
    return faces;
}

bool IsNumber(const std::string& utf8) {
    return !utf8.empty() &&
           std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// A font file read with positioned reads: the font library reads a few thousand small
// pieces at start-up, and a buffered file stream turns each into a seek and a read.
// (Mapping the file instead would count every page the library touches as ours.)
// Most of its reads are two bytes long and fall in a few places of the file (lookups in
// the face's tables): they are served from the last few 4 KB blocks read.
constexpr size_t kFontBlock = 4096;
constexpr int kFontBlocks = 8;

struct FontBlock {
    Sint64 start = -1;
    size_t length = 0;
    uint64_t lastUse = 0;
    char bytes[kFontBlock];
};

struct PositionedFileData {
    PositionedFileData(int f, Sint64 s) : fd(f), size(s) {}
    int fd;
    Sint64 size;
    Sint64 pos = 0;
    uint64_t uses = 0;
    FontBlock blocks[kFontBlocks];

    // The block holding `at`, read in place of the least recently used one when needed.
    const FontBlock* BlockAt(Sint64 at) {
        FontBlock* oldest = &blocks[0];
        for (FontBlock& b : blocks) {
            if (at >= b.start && at < b.start + static_cast<Sint64>(b.length)) {
                b.lastUse = ++uses;
                return &b;
            }
            if (b.lastUse < oldest->lastUse) oldest = &b;
        }
        oldest->start = at - at % static_cast<Sint64>(kFontBlock);
        const ssize_t n = pread(fd, oldest->bytes, kFontBlock, oldest->start);
        oldest->length = n > 0 ? static_cast<size_t>(n) : 0;
        oldest->lastUse = ++uses;
        return at < oldest->start + static_cast<Sint64>(oldest->length) ? oldest : nullptr;
    }
};

PositionedFileData& DataOf(SDL_RWops* rw) {
    return *static_cast<PositionedFileData*>(rw->hidden.unknown.data1);
}

Sint64 PfSize(SDL_RWops* rw) { return DataOf(rw).size; }

Sint64 PfSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    PositionedFileData& d = DataOf(rw);
    const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? d.pos : d.size;
    if (base + offset < 0) return SDL_SetError("seek before the start of the font file");
    return d.pos = base + offset;
}

size_t PfRead(SDL_RWops* rw, void* out, size_t size, size_t count) {
    PositionedFileData& d = DataOf(rw);
    if (size == 0 || count == 0) return 0;
    const size_t want = size * count;
    char* to = static_cast<char*>(out);
    size_t got = 0;
    while (got < want) {
        const Sint64 at = d.pos + static_cast<Sint64>(got);
        if (want - got >= kFontBlock) {  // a whole table: straight into place
            const ssize_t n = pread(d.fd, to + got, want - got, at);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            continue;
        }
        const FontBlock* block = d.BlockAt(at);
        if (!block) break;  // the end of the file, or a failed read
        const size_t offset = static_cast<size_t>(at - block->start);
        const size_t take = std::min(want - got, block->length - offset);
        std::memcpy(to + got, block->bytes + offset, take);
        got += take;
    }
    d.pos += static_cast<Sint64>(got);
    return got / size;
}

size_t PfWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int PfClose(SDL_RWops* rw) {
    auto* d = static_cast<PositionedFileData*>(rw->hidden.unknown.data1);
    close(d->fd);
    delete d;
    SDL_FreeRW(rw);
    return 0;
}

// Null only when SDL's own file stream cannot open the file either (its error is set).
SDL_RWops* PositionedFile(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    SDL_RWops* rw = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? SDL_AllocRW() : nullptr;
    if (!rw) {
        if (fd >= 0) close(fd);
        return SDL_RWFromFile(file.c_str(), "rb");
    }
    rw->size = PfSize;
    rw->seek = PfSeek;
    rw->read = PfRead;
    rw->write = PfWrite;
    rw->close = PfClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new PositionedFileData(fd, static_cast<Sint64>(st.st_size));
    return rw;
}

// A caption rendered once: its coverage, one byte a pixel.
struct Run {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
};

// Status captions change every frame; the cache is dropped whole when it grows past this.
constexpr size_t kMaxCachedRuns = 512;

}  // namespace

struct TextRenderer::Impl {
    FontFace face = Faces().caption;
    FontFace numberFace = Faces().number;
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
    std::map<std::tuple<int, int, std::string>, Run> runs;
    std::map<std::tuple<int, int, std::string>, TextSize> sizes;

    Impl() {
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

    static int QuarterPoints(const Font& font) { return static_cast<int>(std::lround(font.SizePt * 4)); }
    static int Style(const Font& font) {
        return (font.Bold ? TTF_STYLE_BOLD : 0) | (font.Italic ? TTF_STYLE_ITALIC : 0);
    }

    TTF_Font* Open(const Font& font, bool number) {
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
                const Run* run = Render(font, utf8);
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

    const Run* Render(const Font& font, const std::string& utf8) {
        auto key = std::make_tuple(QuarterPoints(font), Style(font), utf8);
        auto it = runs.find(key);
        if (it != runs.end()) return &it->second;
        TTF_Font* f = Open(font, IsNumber(utf8));
        if (!f) return nullptr;
        if (runs.size() >= kMaxCachedRuns) runs.clear();

        Run run;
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

std::string TextRenderer::FontFile() const { return impl_->face.file; }

TextSize TextRenderer::MeasureText(const Font& font, const std::string& utf8) {
    TextSize size;
    if (impl_->Measure(font, utf8, &size)) return size;
    // No font at all: a rough box so that layouts stay sane.
    int px = static_cast<int>(std::lround(font.SizePt * 96 / 72));
    return TextSize{static_cast<int>(utf8.size()) * px / 2, px + 2};
}

void TextRenderer::DrawText(Surface& dst, int x, int y, const Font& font, const std::string& utf8,
                            Color color) {
    DrawText(dst, x, y, font, utf8, color, Rect{0, 0, dst.Width(), dst.Height()});
}

void TextRenderer::DrawText(Surface& dst, int x, int y, const Font& font, const std::string& utf8,
                            Color color, const Rect& clip) {
    const Run* run = impl_->Render(font, utf8);
    if (!run || run->alpha.empty()) return;
    const int x0 = std::max({clip.X0, 0, x}), y0 = std::max({clip.Y0, 0, y});
    const int x1 = std::min({clip.X1, dst.Width(), x + run->width});
    const int y1 = std::min({clip.Y1, dst.Height(), y + run->height});
    const uint32_t fr = (color >> 16) & 255, fg = (color >> 8) & 255, fb = color & 255;
    for (int yy = y0; yy < y1; ++yy) {
        const uint8_t* a = run->alpha.data() + static_cast<size_t>(yy - y) * run->width - x;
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
