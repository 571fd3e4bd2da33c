// Pictures: GIF files read afresh on every load and decoded when their bytes change.
#include <algorithm>
#include <map>
#include <new>
#include <vector>

#include "fileio/small_file.hpp"
#include "platform/media/gif_decode.hpp"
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

// The checks every decoder gets in front of it: the declared sizes, and a signature of
// one of the two GIF versions there are (giflib looks at "GIF" alone).
std::shared_ptr<const Surface> Decode(const std::vector<char>& bytes, std::string* error) {
    if (bytes.empty()) {
        *error = "the file is empty";
        return nullptr;
    }
    if (!CheckGifDimensions(bytes.data(), bytes.size(), error)) return nullptr;
    const std::string signature(bytes.data(), std::min<size_t>(bytes.size(), 6));
    if (signature != "GIF87a" && signature != "GIF89a") {
        *error = "not a GIF picture";
        return nullptr;
    }
    return DecodeGif(bytes, error);
}

// Decodes only when the bytes differ from the last ones decoded for that path.
// The game reads three pictures from one folder; a process that starts many games from
// other folders (the tests, the soak) must not keep every folder's pictures for good.
constexpr size_t kMaxCachedPictures = 8;

std::shared_ptr<const Surface> Remember(const std::string& path, std::vector<char> bytes,
                                        std::string* error) {
    if (Cache().size() >= kMaxCachedPictures && !Cache().count(path)) Cache().clear();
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
