/*
 * Saves a Surface as a PNG file and loads one back as a Surface, both through SDL_image. Saving
 * encodes into memory first, then writes with stdio so that write and close errors reach the
 * caller with their errno text.
 */
#include "platform/media/png.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orbiline::media {

namespace {
// The encoder's output, gathered in memory: its own file writes do not report a full disk.
size_t AppendPng(SDL_RWops* rw, const void* p, size_t size, size_t n) {
    // data1 holds the std::string being filled; returning n tells the encoder every item was
    // taken.
    static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(p), size * n);
    return n;
}
}  // namespace

bool SavePng(const Surface& image, const std::string& path, std::string* error) {
    // Wraps the surface's own pixels without copying, 32 bits a pixel and a pitch of four bytes
    // per pixel.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Color*>(image.Pixels().data()), image.Width(), image.Height(), 32,
        image.Width() * static_cast<int>(sizeof(Color)), SDL_PIXELFORMAT_RGB888);
    if (!s) {
        *error = std::string("cannot prepare the picture: ") + SDL_GetError();
        return false;
    }
    std::string png;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(s);
        *error = std::string("cannot prepare the picture: ") + SDL_GetError();
        return false;
    }
    rw->write = AppendPng;
    // Passing 1 to IMG_SavePNG_RW closes the stream after saving, and this close frees it, so rw
    // is not freed again below.
    rw->close = [](SDL_RWops* r) {
        SDL_FreeRW(r);
        return 0;
    };
    rw->hidden.unknown.data1 = &png;
    int rc = IMG_SavePNG_RW(s, rw, 1);
    SDL_FreeSurface(s);
    if (rc != 0) {
        *error = IMG_GetError();
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // errno is kept before fclose can change it; when fopen failed it is fopen's error.
    int err = errno;
    // A close failure is reported only when the write succeeded, so the first error is the one
    // shown.
    if (f && std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) *error = std::strerror(err);
    return ok;
}

bool LoadPng(const std::string& path, Surface& out, std::string* error) {
    SDL_Surface* img = IMG_Load(path.c_str());
    if (!img) {
        *error = IMG_GetError();
        return false;
    }
    // Whatever format was loaded becomes 32-bit RGB888, so each row reads as Uint32 values.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(img);
    if (!rgb) {
        *error = SDL_GetError();
        return false;
    }
    out.Resize(rgb->w, rgb->h);
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
        // The mask drops the unused top byte.
        for (int x = 0; x < rgb->w; ++x) out.SetPixel(x, y, row[x] & 0xFFFFFF);
    }
    SDL_FreeSurface(rgb);
    return true;
}

}  // namespace orbiline::media
