// The caption fonts' plumbing, for the caption renderer (text.cpp).
#pragma once
#include <string>

#include "platform/fonts/font_choice.hpp"

struct SDL_RWops;

namespace orbiline::media {

// The faces the captions are drawn in (font_lookup.cpp); a face's file is "" when none was
// found, and the captions are then not drawn.
// Asked when first needed.
const CaptionFaces& Faces();

// The font file for the font library, read with positioned reads through a few cached
// blocks (font_file.cpp). Null only when SDL's own file stream cannot open the file
// either (its error is set).
SDL_RWops* PositionedFile(const std::string& file);

}  // namespace orbiline::media
