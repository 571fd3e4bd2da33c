// The sizes a GIF declares, checked on the raw bytes before any decoder sees them: the
// decoder allocates what the header asks for, so a 35-byte file could otherwise claim
// gigabytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/decode/pictures.hpp"

namespace orbiline::media {

namespace {
unsigned Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

std::string Size(unsigned w, unsigned h) { return std::to_string(w) + " x " + std::to_string(h); }

size_t ColourTableBytes(uint8_t flags) { return (flags & 0x80) ? 3u * (1u << ((flags & 7) + 1)) : 0; }

bool SizeOk(const char* what, unsigned w, unsigned h, std::string* error) {
    if (w == 0 || h == 0) {
        *error = std::string("the GIF picture declares an empty ") + what + " (" + Size(w, h) + ")";
        return false;
    }
    if (w > kMaxPictureSide || h > kMaxPictureSide) {
        *error = std::string("the GIF picture declares a ") + what + " of " + Size(w, h) +
                 " pixels, more than " + Size(kMaxPictureSide, kMaxPictureSide);
        return false;
    }
    return true;
}
}  // namespace

bool CheckGifDimensions(const void* data, size_t size, std::string* error) {
    const auto* p = static_cast<const uint8_t*>(data);
    // Anything that is not a whole GIF header is for the decoder to refuse.
    if (size < 13 || (std::string(reinterpret_cast<const char*>(p), 6) != "GIF87a" &&
                      std::string(reinterpret_cast<const char*>(p), 6) != "GIF89a"))
        return true;
    if (!SizeOk("screen", Le16(p + 6), Le16(p + 8), error)) return false;
    // Every frame, placement included; all sums stay far below any overflow (16-bit terms).
    size_t pos = 13 + ColourTableBytes(p[10]);
    while (pos < size) {
        const uint8_t block = p[pos++];
        if (block == 0x2C) {
            if (size - pos < 9) return true;
            const unsigned left = Le16(p + pos), top = Le16(p + pos + 2);
            const unsigned w = Le16(p + pos + 4), h = Le16(p + pos + 6);
            if (!SizeOk("frame", w, h, error)) return false;
            if (left + w > kMaxPictureSide || top + h > kMaxPictureSide) {
                *error = "the GIF picture places a frame of " + Size(w, h) + " at " + std::to_string(left) +
                         ", " + std::to_string(top) + ", beyond " + Size(kMaxPictureSide, kMaxPictureSide);
                return false;
            }
            pos += 9 + ColourTableBytes(p[pos + 8]);
            ++pos;  // LZW code size
        } else if (block == 0x21) {
            ++pos;  // extension label
        } else {
            return true;  // trailer or damage: the walk ends here
        }
        // Data sub-blocks up to the zero-length one.
        while (pos < size && p[pos] != 0) pos += 1 + p[pos];
        ++pos;
    }
    return true;
}

}  // namespace orbiline::media
