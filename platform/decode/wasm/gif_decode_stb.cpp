// GIF decoding in the browser build, where giflib is not at hand: stb_image's decoder.
// The checks in front of it (declared sizes, signature) are the desktop's. Unlike giflib it
// takes a file cut short as far as it goes, and it gives the first frame on the logical
// screen, with transparent pixels black.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <climits>
#include <utility>

#include "platform/decode/gif_decode.hpp"

namespace orbiline::media {

std::shared_ptr<const Image> DecodeGif(const std::vector<char>& bytes, std::string* error) {
    if (bytes.size() > INT_MAX) {
        *error = "the GIF picture is too large";
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                         static_cast<int>(bytes.size()), &w, &h, &channels, 3);
    if (!rgb) {
        const char* why = stbi_failure_reason();
        *error = std::string("cannot decode the GIF picture: ") + (why ? why : "unknown error");
        return nullptr;
    }
    Surface colors(w, h);
    const stbi_uc* p = rgb;
    for (int y = 0; y < h; ++y) {
        Color* row = colors.Row(y);
        for (int x = 0; x < w; ++x, p += 3) row[x] = RGB(p[0], p[1], p[2]);
    }
    stbi_image_free(rgb);
    // Indexed again: stb gives colours (transparent pixels black, possibly a 257th colour).
    return std::make_shared<Image>(std::move(colors));
}

}  // namespace orbiline::media
