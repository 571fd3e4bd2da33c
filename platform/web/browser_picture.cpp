// Pictures in the page: the bytes are read (and their declared sizes checked) here, the
// browser decodes them. The title reloads its pictures a hundred times a second: bytes
// that did not change are not decoded again.
#include <map>
#include <string>
#include <utility>

#include "game/fileio/small_file.hpp"
#include "platform/decode/pictures.hpp"
#include "platform/web/page.hpp"

namespace orbiline::media {

std::shared_ptr<const Image> LoadPictureFile(const std::string& path, std::string* error) {
    struct Decoded {
        std::string bytes;
        std::shared_ptr<const Image> picture;
    };
    static std::map<std::string, Decoded> cache;
    std::string bytes;
    const fileio::ReadResult read = fileio::ReadSmallFile(path, kMaxPictureFileBytes, &bytes);
    if (!read.ok) {
        if (error) *error = read.error;
        return nullptr;
    }
    Decoded& cached = cache[path];
    if (cached.picture && cached.bytes == bytes) return cached.picture;
    std::string why;
    if (bytes.empty()) why = "the file is empty";
    if (why.empty() && !CheckGifDimensions(bytes.data(), bytes.size(), &why) && why.empty())
        why = "not a GIF picture";
    const std::string signature = bytes.substr(0, 6);
    if (why.empty() && signature != "GIF87a" && signature != "GIF89a") why = "not a GIF picture";
    const int size = why.empty() ? orb_picture_decode(bytes.data(), static_cast<int>(bytes.size())) : 0;
    if (why.empty() && size <= 0) why = "the GIF picture cannot be decoded";
    if (!why.empty()) {
        if (error) *error = why;
        return nullptr;
    }
    Surface colors(size >> 16, size & 0xFFFF);
    orb_picture_take(colors.Row(0));
    // Kept as palette indices when it has at most 256 colours (the game's pictures have).
    auto picture = std::make_shared<const Image>(std::move(colors));
    cached.bytes = std::move(bytes);
    cached.picture = picture;
    return picture;
}

}  // namespace orbiline::media
