// GIF decoding with giflib.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/decode/gif_decode.hpp"

namespace orbiline::media {

namespace {

// A read cursor over the caller's bytes, handed to giflib as the file's user data.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buf, int wanted) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    // A negative request counts as zero, and no more than the bytes left is copied; a short count
    // tells giflib the data has ended.
    const size_t n = std::min(static_cast<size_t>(std::max(wanted, 0)), r->size - r->pos);
    std::memcpy(buf, r->data + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    // Passing nullptr discards the error code from closing.
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

std::string GifError(int code) {
    // A read that comes up short is the file ending early.
    if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON)
        return "the GIF picture is truncated";
    if (code == D_GIF_ERR_NOT_GIF_FILE) return "not a GIF picture";
    if (code == D_GIF_ERR_WRONG_RECORD) return "the GIF picture is damaged (unknown block)";
    const char* text = GifErrorString(code);
    return std::string("cannot decode the GIF picture: ") + (text ? text : "unknown error");
}

}  // namespace

// Decodes only the first non-empty image frame into an indexed picture with its palette.
// Extensions and later frames are read through and skipped. On failure it sets `*error` and
// returns nullptr.
std::shared_ptr<const Image> DecodeGif(const std::vector<char>& bytes, std::string* error) {
    MemoryReader reader{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
    int code = 0;
    // On failure DGifOpen returns null and puts the reason in `code`.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &code));
    if (!gif) {
        *error = GifError(code);
        return nullptr;
    }
    std::shared_ptr<Image> out;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            // Once an image is decoded and every byte has been consumed, a failed record read is
            // taken as the file's end, so a missing trailer is tolerated.
            if (out && reader.pos == reader.size) break;
            *error = GifError(gif->Error);
            return nullptr;
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int ext = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &ext, &block) == GIF_ERROR) {
                *error = GifError(gif->Error);
                return nullptr;
            }
            // Sub-blocks are read until giflib returns a null block.
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    *error = GifError(gif->Error);
                    return nullptr;
                }
            continue;
        }
        // Any record other than an extension, an image or the terminator is reported as damage.
        if (type != IMAGE_DESC_RECORD_TYPE) {
            *error = GifError(D_GIF_ERR_WRONG_RECORD);
            return nullptr;
        }
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            *error = GifError(gif->Error);
            return nullptr;
        }
        const GifImageDesc& desc = gif->Image;
        const int w = desc.Width, h = desc.Height;
        // An empty first frame yields a 0x0 image, and every frame after it is then skipped, so
        // such a file decodes to a 0x0 picture.
        if (out || w <= 0 || h <= 0) {  // later frames (and empty ones) are read through, not decoded
            int codeSize = 0;
            GifByteType* block = nullptr;
            bool ok = DGifGetCode(gif.get(), &codeSize, &block) != GIF_ERROR;
            while (ok && block) ok = DGifGetCodeNext(gif.get(), &block) != GIF_ERROR;
            if (!ok) {
                *error = GifError(gif->Error);
                return nullptr;
            }
            if (!out) out = std::make_shared<Image>(0, 0);
            continue;
        }
        // A frame's local colour map takes precedence over the global one; with neither, the
        // palette stays all white.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        auto picture = std::make_shared<Image>(w, h);
        // Indices past the end of the colour table show white.
        std::array<Color, 256>& palette = picture->Palette();
        palette.fill(RGB(255, 255, 255));
        for (int i = 0; map && i < std::min(map->ColorCount, 256); ++i)
            palette[i] = RGB(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
        // Interlaced rows arrive in four passes.
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        // For h = 10 the passes fill rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int step = desc.Interlace ? kStep[pass] : 1;
            for (int y = desc.Interlace ? kStart[pass] : 0; y < h; y += step) {
                // Each call writes `w` colour indices into row y of the picture.
                if (DGifGetLine(gif.get(), picture->IndexRow(y), w) == GIF_ERROR) {
                    *error = GifError(gif->Error);
                    return nullptr;
                }
            }
        }
        out = std::move(picture);
    }
    // Reached when the terminator arrives before any image record.
    if (!out) {
        *error = "the GIF picture holds no image";
        return nullptr;
    }
    return out;
}

}  // namespace orbiline::media
