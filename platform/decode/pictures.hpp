// Pictures read and decoded (giflib on the desktop, stb_image in the page).
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "game/render/surface.hpp"

namespace orbiline::media {

// Reads the file afresh on every call; decodes only when its bytes differ from the
// last ones decoded for that path. Null with *error set on failure, and for a file
// cut short anywhere (one lacking only the trailer byte after a whole image loads).
std::shared_ptr<const Image> LoadPictureFile(const std::string& path, std::string* error);

// The largest picture side accepted, in pixels; the game's own pictures are a few hundred.
constexpr unsigned kMaxPictureSide = 2048;
// The largest picture file read; the game's own are a few KB.
constexpr size_t kMaxPictureFileBytes = 1 << 20;

// Checks the screen and every frame a GIF declares against kMaxPictureSide, and that none is
// empty, before any decoder sees the bytes. False with *error set otherwise.
bool CheckGifDimensions(const void* data, size_t size, std::string* error);

}  // namespace orbiline::media
