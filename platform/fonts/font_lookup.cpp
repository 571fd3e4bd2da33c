// Which faces the captions are drawn in: asked of fontconfig once per process, and
// remembered between runs where the game asks for it (font_choice.cpp).
#include <fontconfig/fontconfig.h>
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fonts/fonts.hpp"

// Here, where fontconfig is asked: every program that draws captions links this file.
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

constexpr const char* kFirstFamily = "ＭＳ Ｐゴシック";

// *first tells whether the face is of the first family asked for.
FontFace LookUpCaptionFace(bool* first) {
    FontFace f;
    *first = false;
    if (!FcInit()) {
        std::fprintf(stderr, "orbiline: fontconfig could not be initialised; captions are not drawn\n");
        return f;
    }
    for (const char* family : {kFirstFamily, "IPAPGothic"}) {
        f = FindFamily(family);
        *first = family == kFirstFamily;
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
FontFace LookUpNumberFace(const FontFace& caption, bool captionOfFirstFamily) {
    if (caption.file.empty() || captionOfFirstFamily) return caption;
    FontFace f = FindFamily("IPAGothic");
    return f.file.empty() ? caption : f;
}

CaptionFaces LookUpFaces() {
    CaptionFaces found;
    bool first = false;
    found.caption = LookUpCaptionFace(&first);
    found.number = LookUpNumberFace(found.caption, first);
    // Nothing asks fontconfig again: its configuration and caches (about a megabyte)
    // are let go before the window's memory is taken.
    FcFini();
    malloc_trim(0);
    return found;
}

}  // namespace

// Chosen once per process, where first needed, and remembered between runs where the game
// asks for it.
const CaptionFaces& Faces() {
    static const CaptionFaces faces = ChooseCaptionFaces(FontChoiceFile(), LookUpFaces);
    return faces;
}

}  // namespace orbiline::media
