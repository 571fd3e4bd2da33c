#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// One open, fstat and read: the title reads its pictures a hundred times a second.
bool ReadFile(const std::string& path, std::vector<char>& bytes, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        *error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *error = "not a regular file";
        ok = false;
    } else {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (ok && got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                *error = n < 0 ? std::strerror(errno) : "the file shrank while it was read";
                ok = false;
            } else {
                got += static_cast<size_t>(n);
            }
        }
    }
    close(fd);
    return ok;
}

std::shared_ptr<const Surface> Decode(const std::vector<char>& bytes, std::string* error) {
    if (bytes.empty()) {
        *error = "the file is empty";
        return nullptr;
    }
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
}  // namespace

std::shared_ptr<const Surface> LoadPictureFile(const std::string& path, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    std::vector<char> bytes;
    if (!ReadFile(path, bytes, error)) return nullptr;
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

}  // namespace orbiline::media
