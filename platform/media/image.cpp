#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <map>
#include <new>
#include <vector>

#include "fileio/small_file.hpp"
#include "platform/media/media.hpp"

namespace orbiline::media {

namespace {
struct CacheEntry {
    std::vector<char> bytes;
    std::shared_ptr<const Surface> picture;
};
std::map<std::string, CacheEntry>& Cache() {
    static std::map<std::string, CacheEntry> cache;
    return cache;
}

std::shared_ptr<const Surface> Decode(const std::vector<char>& bytes, std::string* error) {
    if (bytes.empty()) {
        *error = "the file is empty";
        return nullptr;
    }
    if (!CheckGifDimensions(bytes.data(), bytes.size(), error)) return nullptr;
    if (!CheckGifStructure(bytes.data(), bytes.size(), error)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        *error = SDL_GetError();
        return nullptr;
    }
    if (!IMG_isGIF(rw)) {
        SDL_RWclose(rw);
        *error = "not a GIF picture";
        return nullptr;
    }
    SDL_Surface* loaded = IMG_LoadGIF_RW(rw);
    SDL_RWclose(rw);
    if (!loaded) {
        *error = std::string("cannot decode the GIF picture: ") + IMG_GetError();
        return nullptr;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) {
        *error = SDL_GetError();
        return nullptr;
    }
    auto out = std::make_shared<Surface>(rgb->w, rgb->h);
    SDL_LockSurface(rgb);
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
        Color* dst = out->Row(y);
        for (int x = 0; x < rgb->w; ++x) dst[x] = row[x] & 0x00FFFFFFu;
    }
    SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    return out;
}

// Decodes only when the bytes differ from the last ones decoded for that path.
std::shared_ptr<const Surface> Remember(const std::string& path, std::vector<char> bytes, std::string* error) {
    CacheEntry& entry = Cache()[path];
    if (entry.picture && entry.bytes == bytes) return entry.picture;
    auto picture = Decode(bytes, error);
    if (!picture) {
        Cache().erase(path);
        return nullptr;
    }
    entry.bytes = std::move(bytes);
    entry.picture = picture;
    return picture;
}
}  // namespace

std::shared_ptr<const Surface> LoadPictureFile(const std::string& path, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    // The title reads its pictures a hundred times a second; only changed bytes are decoded.
    std::vector<char> bytes;
    const fileio::ReadResult read = fileio::ReadSmallFile(path, kMaxPictureFileBytes, &bytes);
    if (!read.ok) {
        *error = read.error;
        return nullptr;
    }
    try {
        return Remember(path, std::move(bytes), error);
    } catch (const std::bad_alloc&) {
        Cache().erase(path);
        *error = "out of memory";
        return nullptr;
    }
}

}  // namespace orbiline::media
