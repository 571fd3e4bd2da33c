// The caption faces fontconfig chose, remembered between runs: asking fontconfig means
// parsing the whole system font configuration, the largest part of the game's start-up.
// The choice is asked again whenever anything fontconfig reads may have changed.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace orbiline::media {

struct FontFace {
    std::string file;
    int index = 0;
};

struct CaptionFaces {
    FontFace caption;
    FontFace number;
};

// The file holds four short lines and two paths.
constexpr size_t kMaxFontChoiceBytes = 8192;

// The file's text, and back: true only for exactly what FormatFontChoice writes.
std::string FormatFontChoice(const CaptionFaces& faces, const std::string& stamp);
bool ParseFontChoice(const std::string& text, CaptionFaces* faces, std::string* stamp);

// Where the game keeps its choice: $XDG_CACHE_HOME/orbiline/fonts (~/.cache/...), or ""
// when neither is set. Given to UseFontChoiceFile by the game; other programs ask each time.
std::string DefaultFontChoiceFile();
void UseFontChoiceFile(const std::string& path);
const std::string& FontChoiceFile();

// A digest of everything the choice depends on: the face files, fontconfig's version, the
// configuration files and folders, its cache folders and the font folders. Empty when the
// environment points fontconfig elsewhere (FONTCONFIG_FILE and the like): then no choice
// is remembered.
std::string FontStamp(const CaptionFaces& faces);

// The faces remembered in `file` when they are still what `lookup` would find; otherwise
// `lookup`'s answer, remembered in `file` when it found a caption face ("" = never remember).
CaptionFaces ChooseCaptionFaces(const std::string& file, const std::function<CaptionFaces()>& lookup);

}  // namespace orbiline::media
