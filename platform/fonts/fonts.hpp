// The caption fonts' plumbing, for the caption renderer (text.cpp).
#pragma once
#include <string>

#include "platform/fonts/font_choice.hpp"

struct SDL_RWops;

namespace orbiline::media {

// The faces the captions are drawn in (font_lookup.cpp); a face's file is "" when none was
// found, and the captions are then not drawn.
// Asked on the calling thread unless LookUpFacesAhead began the lookup on its own thread,
// which is then waited for.
const CaptionFaces& Faces();
// Begins the lookup on a thread of its own, for a program that has other work before its
// first caption. Call it before that other work may change the environment (setenv).
void LookUpFacesAhead();

// The font file for the font library, read with positioned reads through a few cached
// blocks (font_file.cpp). Null only when SDL's own file stream cannot open the file
// either (its error is set).
SDL_RWops* PositionedFile(const std::string& file);

}  // namespace orbiline::media
