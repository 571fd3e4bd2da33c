// PNG files in a build without libpng (the replay tool in WebAssembly): refused plainly.
#include "platform/decode/png.hpp"

namespace orbiline::media {

namespace {
constexpr const char* kNoPng = "this build of the program has no PNG support";
}

bool SavePng(const Surface&, const std::string&, std::string* error) {
    *error = kNoPng;
    return false;
}

bool LoadPng(const std::string&, Surface&, std::string* error) {
    *error = kNoPng;
    return false;
}

}  // namespace orbiline::media
