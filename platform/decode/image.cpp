// Pictures: GIF files read afresh on every load and decoded when their bytes change.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <new>
#include <vector>

#include "game/fileio/small_file.hpp"
#include "platform/decode/gif_decode.hpp"
#include "platform/decode/pictures.hpp"

namespace orbiline::media {

namespace {
// What identifies a file's contents without reading them: any write changes its change
// time, which only the kernel sets (to its clock).
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

bool StampOf(const std::string& path, Stamp* stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *stamp = Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

// A stamp says the bytes are the same only when the file had not changed for a while when
// it was taken: a file system's clock may tick coarsely, and a write in the same tick as
// the last one would leave the stamp as it was.
bool Settled(const Stamp& stamp) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return stamp.ctime.tv_sec + 2 < now.tv_sec && stamp.mtime.tv_sec + 2 < now.tv_sec;
}

struct CacheEntry {
    std::vector<char> bytes;
    std::shared_ptr<const Image> picture;
    Stamp stamp;
    bool settled = false;  // stamp taken of a settled file, before its bytes were read
};
std::map<std::string, CacheEntry>& Cache() {
    static std::map<std::string, CacheEntry> cache;
    return cache;
}

// The checks every decoder gets in front of it: the declared sizes, and a signature of
// one of the two GIF versions there are (giflib looks at "GIF" alone).
std::shared_ptr<const Image> Decode(const std::vector<char>& bytes, std::string* error) {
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

std::shared_ptr<const Image> Remember(const std::string& path, std::vector<char> bytes, const Stamp* stamp,
                                      std::string* error) {
    if (Cache().size() >= kMaxCachedPictures && !Cache().count(path)) Cache().clear();
    CacheEntry& entry = Cache()[path];
    entry.settled = stamp && Settled(*stamp);
    if (stamp) entry.stamp = *stamp;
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

std::shared_ptr<const Image> LoadPictureFile(const std::string& path, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    // The title loads its pictures sixty times a second: a file unchanged since it was
    // last read, and settled then, is not read again; only changed bytes are decoded.
    Stamp stamp;
    const bool stamped = StampOf(path, &stamp);
    if (stamped) {
        const auto it = Cache().find(path);
        if (it != Cache().end() && it->second.settled && it->second.stamp == stamp) return it->second.picture;
    }
    std::vector<char> bytes;
    const fileio::ReadResult read = fileio::ReadSmallFile(path, kMaxPictureFileBytes, &bytes);
    if (!read.ok) {
        *error = read.error;
        return nullptr;
    }
    try {
        return Remember(path, std::move(bytes), stamped ? &stamp : nullptr, error);
    } catch (const std::bad_alloc&) {
        Cache().erase(path);
        *error = "out of memory";
        return nullptr;
    }
}

}  // namespace orbiline::media
