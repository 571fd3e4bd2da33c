#include "platform/media/png.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

namespace orbiline::media {

bool SavePng(const Surface& image, const std::string& path, std::string* error) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Color*>(image.Pixels().data()), image.Width(), image.Height(), 32,
        image.Width() * static_cast<int>(sizeof(Color)), SDL_PIXELFORMAT_RGB888);
    if (!s) {
        *error = std::string("cannot prepare the picture: ") + SDL_GetError();
        return false;
    }
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        *error = IMG_GetError();
        return false;
    }
    return true;
}

bool LoadPng(const std::string& path, Surface& out, std::string* error) {
    SDL_Surface* img = IMG_Load(path.c_str());
    if (!img) {
        *error = IMG_GetError();
        return false;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(img);
    if (!rgb) {
        *error = SDL_GetError();
        return false;
    }
    out.Resize(rgb->w, rgb->h);
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
        for (int x = 0; x < rgb->w; ++x) out.SetPixel(x, y, row[x] & 0xFFFFFF);
    }
    SDL_FreeSurface(rgb);
    return true;
}

}  // namespace orbiline::media
