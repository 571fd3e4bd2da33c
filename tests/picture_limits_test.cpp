// Hostile picture files: whatever stands at a picture's name, the loader answers promptly,
// with a reason, without reading or allocating beyond its bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <sys/stat.h>

#include "platform/decode/pictures.hpp"
#include "platform/headless/headless_display.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"
#include "support/startup.hpp"

namespace orbiline {
namespace {

namespace fs = std::filesystem;
using testing::Game;
using testing::WriteBytes;

std::string Le16(unsigned v) { return {static_cast<char>(v & 255), static_cast<char>(v >> 8)}; }

// A 35-byte GIF89a: a two-colour screen and one frame holding a single pixel's worth of data.
std::string TinyGif(unsigned screenW, unsigned screenH, unsigned left, unsigned top, unsigned w, unsigned h) {
    std::string g = "GIF89a" + Le16(screenW) + Le16(screenH) + std::string("\x80\x00\x00", 3);
    g += std::string("\x00\x00\x00\xff\xff\xff", 6);
    g += "," + Le16(left) + Le16(top) + Le16(w) + Le16(h) + std::string(1, '\0');
    g += std::string("\x02\x02\x44\x01\x00;", 6);
    return g;
}

struct Hostile {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
};
// gtest names the parameter in its output; by default it dumps the object's bytes.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

const Hostile kHostile[] = {
    {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "FIFO"},
    {"link_to_dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "device"},
    {"sparse_100_gb",
     [](const fs::path& p) {
         WriteBytes(p, "");
         fs::resize_file(p, 100ull << 30);
     },
     "too large"},
    {"sparse_3_gb_with_a_gif_header",
     [](const fs::path& p) {
         WriteBytes(p, TinyGif(250, 190, 0, 0, 250, 190));
         fs::resize_file(p, 3ull << 30);
     },
     "too large"},
    {"declares_20000_square",
     [](const fs::path& p) { WriteBytes(p, TinyGif(20000, 20000, 0, 0, 20000, 20000)); }, "20000 x 20000"},
    {"declares_24000_square",
     [](const fs::path& p) { WriteBytes(p, TinyGif(24000, 24000, 0, 0, 24000, 24000)); }, "24000 x 24000"},
    {"small_screen_huge_frame", [](const fs::path& p) { WriteBytes(p, TinyGif(16, 16, 0, 0, 30000, 16)); },
     "30000 x 16"},
    {"frame_placed_far_out", [](const fs::path& p) { WriteBytes(p, TinyGif(16, 16, 65535, 0, 16, 16)); },
     "65535"},
    {"zero_by_zero", [](const fs::path& p) { WriteBytes(p, TinyGif(0, 0, 0, 0, 0, 0)); },
     "empty screen (0 x 0)"},
    {"zero_sized_frame", [](const fs::path& p) { WriteBytes(p, TinyGif(16, 16, 0, 0, 16, 0)); },
     "empty frame"},
};

class HostilePictureTest : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostilePictureTest, RefusedPromptlyWithAReason) {
    const Hostile& c = GetParam();
    testing::AssetFolder folder;
    const fs::path file = folder.path() / "title.gif";
    fs::remove(file);
    c.make(file);
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(media::LoadPictureFile(file.string(), &error), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
}

// The same files at start-up: the usual message naming the picture, with the reason.
TEST_P(HostilePictureTest, AtStartUpEndsWithTheMessage) {
    const Hostile& c = GetParam();
    Game g(false);
    const fs::path file = g.folder.path() / "title2.gif";
    fs::remove(file);
    c.make(file);
    std::string err;
    EXPECT_EQ(testing::LoadCapturingStderr(g, err), 1);
    ASSERT_EQ(g.display.MsgBoxes().size(), 1u);
    EXPECT_NE(g.display.MsgBoxes()[0].find("title2.gif"), std::string::npos);
    EXPECT_NE(g.display.MsgBoxes()[0].find(c.reason), std::string::npos) << g.display.MsgBoxes()[0];
}

// Swapped in while the title animates: the picture shown stays.
TEST_P(HostilePictureTest, SwappedInDuringTheTitleKeepsThePictureShown) {
    const Hostile& c = GetParam();
    Game g;
    g.form.Timer4_Timer();  // step 1: title2.gif
    const auto shown = g.form.Picture4.Picture();
    ASSERT_NE(shown, nullptr);
    const fs::path file = g.folder.path() / "title.gif";
    const fs::path incoming = g.folder.path() / "title.gif.new";
    c.make(incoming);
    fs::rename(incoming, file);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) g.form.Timer4_Timer();  // title.gif twice, title2.gif in between
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(g.gs().TITLESTEP, 0);
    EXPECT_EQ(g.form.Picture4.Picture(), shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePictureTest, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                             return std::string(info.param.name);
                         });

// The bound itself: the largest side passes to the decoder, one more is refused.
TEST(GifDimensions, BoundIsInclusive) {
    struct Case {
        unsigned sw, sh, left, top, w, h;
        bool ok;
    };
    const unsigned m = media::kMaxPictureSide;
    const Case cases[] = {
        {250, 190, 0, 0, 250, 190, true}, {m, m, 0, 0, m, m, true},
        {m + 1, 1, 0, 0, 1, 1, false},    {1, m + 1, 0, 0, 1, 1, false},
        {m, m, m - 10, 0, 10, 10, true},  {m, m, m - 10, 0, 11, 10, false},
        {m, m, 0, m - 10, 10, 11, false}, {65535, 65535, 65535, 65535, 65535, 65535, false},
    };
    for (const Case& c : cases) {
        const std::string gif = TinyGif(c.sw, c.sh, c.left, c.top, c.w, c.h);
        std::string error;
        EXPECT_EQ(media::CheckGifDimensions(gif.data(), gif.size(), &error), c.ok)
            << c.sw << "x" << c.sh << " frame " << c.w << "x" << c.h << " at " << c.left << "," << c.top
            << ": " << error;
        EXPECT_EQ(error.empty(), c.ok) << error;
    }
    // A frame after an extension block is found too.
    std::string gif = TinyGif(16, 16, 0, 0, 16, 16);
    gif.insert(19, std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8));
    std::string error;
    EXPECT_TRUE(media::CheckGifDimensions(gif.data(), gif.size(), &error)) << error;
    gif.replace(19 + 8 + 5, 2, Le16(m + 1));
    EXPECT_FALSE(media::CheckGifDimensions(gif.data(), gif.size(), &error));
    // Cut short anywhere, the walk stays inside the bytes (the sanitizer build checks it).
    for (size_t n = 0; n < gif.size(); ++n) media::CheckGifDimensions(gif.data(), n, &error);
}

}  // namespace
}  // namespace orbiline
