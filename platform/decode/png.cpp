/*
 * Moves Surface pictures to and from PNG files through libpng's simplified png_image interface,
 * always as 8-bit RGB without alpha; saving encodes the whole picture in memory before writing it
 * with one fwrite.
 */
#include "platform/decode/png.hpp"

#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orbiline::media {

bool SavePng(const Surface& image, const std::string& path, std::string* error) {
    // Three bytes a pixel, red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7:
    // 0x336699 becomes 0x33, 0x66, 0x99.
    std::vector<uint8_t> rgb(static_cast<size_t>(image.Width()) * image.Height() * 3);
    uint8_t* out = rgb.data();
    for (Color c : image.Pixels()) {
        *out++ = static_cast<uint8_t>(c >> 16);
        *out++ = static_cast<uint8_t>(c >> 8);
        *out++ = static_cast<uint8_t>(c);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width());
    png.height = static_cast<png_uint_32>(image.Height());
    png.format = PNG_FORMAT_RGB;
    // Encoded in memory first: written through stdio, a full disk would go unnoticed.
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the encoded size; the second call then fills a buffer
    // of exactly that size.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
        *error = png.message;
        return false;
    }
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, rgb.data(), 0, nullptr)) {
        *error = png.message;
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(encoded.data(), 1, size, f) == size;
    // errno is kept before fclose can change it; a close failure reports its own errno only when
    // the write had succeeded.
    int err = errno;
    if (f && std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) *error = std::strerror(err);
    return ok;
}

bool LoadPng(const std::string& path, Surface& out, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE is worked out from the header read above and the RGB format just set, so the
    // format has to be set first.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        *error = png.message;
        return false;
    }
    out.Resize(static_cast<int>(png.width), static_cast<int>(png.height));
    const uint8_t* px = rgb.data();
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x, px += 3)
            out.SetPixel(x, y, (Color{px[0]} << 16) | (Color{px[1]} << 8) | px[2]);
    return true;
}

}  // namespace orbiline::media
