// libFuzzer target for the remembered font choice: any bytes are either refused or give
// faces whose written form reads back as the same faces and stamp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fonts/font_choice.hpp"

using orbiline::media::CaptionFaces;

namespace {
bool Same(const CaptionFaces& a, const CaptionFaces& b) {
    return a.caption.file == b.caption.file && a.caption.index == b.caption.index &&
           a.number.file == b.number.file && a.number.index == b.number.index;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CaptionFaces faces;
    std::string stamp;
    if (!orbiline::media::ParseFontChoice(text, &faces, &stamp)) return 0;
    for (const auto* face : {&faces.caption, &faces.number})
        if (face->file.empty() || face->file[0] != '/' || face->index < 0 || face->index > 9999) std::abort();
    CaptionFaces again;
    std::string againStamp;
    if (!orbiline::media::ParseFontChoice(orbiline::media::FormatFontChoice(faces, stamp), &again,
                                          &againStamp) ||
        !Same(again, faces) || againStamp != stamp)
        std::abort();
    return 0;
}
