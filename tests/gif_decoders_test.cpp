// Decoding GIFs to palette indices, and the WebAssembly build's decoder (stb_image instead
// of giflib), which must give the game's own pictures pixel for pixel alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/decode/gif_decode.hpp"
#include "support/helpers.hpp"

#if __has_include(<stb_image.h>)
#define DecodeGif DecodeGifWithStb
#include "platform/decode/wasm/gif_decode_stb.cpp"
#undef DecodeGif
#define ORBILINE_HAVE_STB 1
#endif

namespace orbiline {
namespace {

std::string Le16(unsigned v) { return {static_cast<char>(v & 255), static_cast<char>(v >> 8)}; }

struct GifSpec {
    int w, h;
    std::vector<Color> table;  // a power of two entries, 2 to 256
    std::vector<uint8_t> indices;
    int transparent = -1;  // an index named transparent by a control block
    bool interlaced = false;
};

// A one-frame GIF89a. The pixels go out as literal 9-bit codes, a clear code before the
// table would grow to 10 bits, so any index 0..255 can be written whatever the table size.
std::vector<char> MakeGif(const GifSpec& g) {
    int bits = 1;
    while ((1 << bits) < static_cast<int>(g.table.size())) ++bits;
    std::string out = "GIF89a" + Le16(g.w) + Le16(g.h);
    out += static_cast<char>(0x80 | (bits - 1));
    out += std::string("\0\0", 2);
    for (Color c : g.table)
        out += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
    if (g.transparent >= 0)
        out +=
            std::string("\x21\xF9\x04\x01\0\0", 6) + static_cast<char>(g.transparent) + std::string(1, '\0');
    out += "," + Le16(0) + Le16(0) + Le16(g.w) + Le16(g.h) + static_cast<char>(g.interlaced ? 0x40 : 0);
    // Rows in the file's order: interlaced ones in four passes.
    std::vector<uint8_t> order;
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (g.interlaced ? 4 : 1); ++pass)
        for (int y = g.interlaced ? starts[pass] : 0; y < g.h; y += g.interlaced ? steps[pass] : 1)
            order.insert(order.end(), g.indices.begin() + y * g.w, g.indices.begin() + (y + 1) * g.w);
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int held = 0;
    auto put = [&](unsigned code) {
        acc |= code << held;
        for (held += 9; held >= 8; held -= 8, acc >>= 8) data.push_back(static_cast<uint8_t>(acc));
    };
    constexpr unsigned kClear = 256, kEnd = 257;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i % 200 == 0) put(kClear);
        put(order[i]);
    }
    put(kEnd);
    if (held > 0) data.push_back(static_cast<uint8_t>(acc));
    out += '\x08';
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        out += static_cast<char>(n);
        out.append(reinterpret_cast<const char*>(data.data() + i), n);
    }
    out += std::string("\0;", 2);
    return std::vector<char>(out.begin(), out.end());
}

// Pictures come out as their indices and palette; an index past the end of the colour
// table shows white, and a transparent index its own colour (the decoder draws every pixel:
// the game's pictures name none transparent).
TEST(GifDecode, IndicesAndPaletteAsInTheFile) {
    const Color red = RGB(200, 0, 0), green = RGB(0, 150, 0), blue = RGB(0, 0, 250), grey = RGB(9, 9, 9);
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        GifSpec g{23, 11, {red, green, blue, grey}, {}, 2, interlaced};
        for (int i = 0; i < g.w * g.h; ++i)
            g.indices.push_back(static_cast<uint8_t>(i * 7 % 5 == 4 ? 200 : i % 4));
        std::string error;
        const auto picture = media::DecodeGif(MakeGif(g), &error);
        ASSERT_TRUE(picture) << error;
        ASSERT_TRUE(picture->Indexed());
        ASSERT_EQ(picture->Width(), g.w);
        ASSERT_EQ(picture->Height(), g.h);
        int wrong = 0;
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                const uint8_t k = g.indices[y * g.w + x];
                wrong += picture->IndexRow(y)[x] != k;
                wrong += picture->Pixel(x, y) != (k < 4 ? g.table[k] : RGB(255, 255, 255));
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(GifDecoders, TheWebBuildsDecoderGivesTheGamesPicturesAlike) {
#ifndef ORBILINE_HAVE_STB
    GTEST_SKIP() << "stb_image.h is not installed (tools/install-deps.sh web)";
#else
    for (const char* name : {"wind.gif", "title.gif", "title2.gif"}) {
        const std::string text = testing::ReadBytes(std::string(ORBILINE_ASSETS_DIR) + "/" + name);
        const std::vector<char> bytes(text.begin(), text.end());
        std::string e1, e2;
        auto a = media::DecodeGif(bytes, &e1);
        auto b = media::DecodeGifWithStb(bytes, &e2);
        ASSERT_TRUE(a) << name << ": " << e1;
        ASSERT_TRUE(b) << name << ": " << e2;
        EXPECT_TRUE(a->Indexed()) << name;
        EXPECT_TRUE(b->Indexed()) << name;
        ASSERT_EQ(a->Width(), b->Width()) << name;
        ASSERT_EQ(a->Height(), b->Height()) << name;
        int differ = 0;
        for (int y = 0; y < a->Height(); ++y)
            for (int x = 0; x < a->Width(); ++x) differ += a->Pixel(x, y) != b->Pixel(x, y);
        EXPECT_EQ(differ, 0) << name;
    }
#endif
}

}  // namespace
}  // namespace orbiline
