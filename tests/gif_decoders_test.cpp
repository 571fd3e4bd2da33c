// The WebAssembly build decodes pictures with stb_image instead of giflib: both must give
// the game's own pictures pixel for pixel alike.
#include <gtest/gtest.h>

#include "platform/media/gif_decode.hpp"
#include "support/helpers.hpp"

#if __has_include(<stb_image.h>)
#define DecodeGif DecodeGifWithStb
#include "platform/media/wasm/gif_decode_stb.cpp"
#undef DecodeGif
#define ORBILINE_HAVE_STB 1
#endif

namespace orbiline {
namespace {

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
