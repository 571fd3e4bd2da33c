// PNG files for the replay tool's pictures and the tests that read them back.
#pragma once
#include <string>

#include "game/render/surface.hpp"

namespace orbiline::media {

// Writes the image as a 24-bit PNG. False with *error set when it cannot.
bool SavePng(const Surface& image, const std::string& path, std::string* error);
// Reads a PNG into out. False with *error set when it cannot.
bool LoadPng(const std::string& path, Surface& out, std::string* error);

}  // namespace orbiline::media
