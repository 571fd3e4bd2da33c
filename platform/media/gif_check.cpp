// A walk over a GIF's block structure, without decoding it. The decoder accepts a
// file cut short and fills the missing rows; a truncated picture is refused instead.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/media/media.hpp"

namespace orbiline::media {

namespace {
// Skips a chain of data sub-blocks ending with a zero-length one; false if cut short.
bool SkipSubBlocks(const uint8_t* p, size_t n, size_t& pos) {
    for (;;) {
        if (pos >= n) return false;
        const size_t len = p[pos++];
        if (len == 0) return true;
        pos += len;
    }
}

size_t ColourTableBytes(uint8_t flags) { return (flags & 0x80) ? 3u * (1u << ((flags & 7) + 1)) : 0; }
}  // namespace

bool CheckGifStructure(const void* data, size_t size, std::string* error) {
    const auto* p = static_cast<const uint8_t*>(data);
    const std::string signature(reinterpret_cast<const char*>(p), size < 6 ? size : 6);
    if (signature != "GIF87a" && signature != "GIF89a") {
        *error = "not a GIF picture";
        return false;
    }
    size_t pos = 13 + (size >= 13 ? ColourTableBytes(p[10]) : 0);
    int images = 0;
    for (;;) {
        // A file that stops cleanly after a whole image only lacks its trailer byte.
        if (pos == size && images > 0) return true;
        if (pos >= size) break;
        const uint8_t block = p[pos++];
        if (block == 0x3B) {
            if (images > 0) return true;
            *error = "the GIF picture holds no image";
            return false;
        }
        if (block == 0x21) {  // extension: label, then sub-blocks
            ++pos;
            if (!SkipSubBlocks(p, size, pos)) break;
        } else if (block == 0x2C) {  // image: descriptor, colour table, code size, data
            if (pos + 9 > size) break;
            pos += 9 + ColourTableBytes(p[pos + 8]);
            ++pos;
            if (!SkipSubBlocks(p, size, pos)) break;
            ++images;
        } else {
            *error = "the GIF picture is damaged (unknown block)";
            return false;
        }
    }
    *error = "the GIF picture is truncated";
    return false;
}

}  // namespace orbiline::media
