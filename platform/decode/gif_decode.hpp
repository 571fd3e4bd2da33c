// The GIF decoder behind LoadPictureFile: giflib in the desktop programs.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/render/surface.hpp"

namespace orbiline::media {

// The first image of a GIF whose declared sizes and signature were already checked, as
// indices into its palette (white past the end of the table). Reads the whole file: a file cut short
// anywhere is refused, but one that stops cleanly after a whole image, lacking only its
// trailer byte, is accepted. Null with *error set on failure.
std::shared_ptr<const Image> DecodeGif(const std::vector<char>& bytes, std::string* error);

}  // namespace orbiline::media
