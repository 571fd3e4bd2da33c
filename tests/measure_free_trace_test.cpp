// Captions are measured by the font engine, which the WebAssembly build lacks: no measured
// size may reach the game state or the trace. Every committed demo replays to the very same
// trace whatever sizes the captions are given.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/replay/demo.hpp"
#include "app/replay/replay.hpp"
#include "platform/headless/headless_display.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

// Sizes unlike any a font gives: wide, tall, and different for each caption.
class OddlyMeasuring : public HeadlessDisplay {
public:
    using HeadlessDisplay::HeadlessDisplay;
    TextSize MeasureText(const Font& font, const std::string& utf8) override {
        ++calls;
        return TextSize{static_cast<int>(utf8.size()) * 23 + 101, static_cast<int>(font.SizePt) * 7 + 3};
    }
    static inline int calls = 0;
};

std::string Replay(const std::filesystem::path& demo, bool odd) {
    testing::AssetFolder folder;
    std::filesystem::path table = demo;
    table.replace_extension(".Dat.dat");
    if (std::filesystem::exists(table)) std::filesystem::copy_file(table, folder.path() / "Dat.dat");
    replay::Options options;
    options.folder = folder.str();
    if (odd)
        options.makeDisplay = [](const std::string& f) -> std::unique_ptr<HeadlessDisplay> {
            return std::make_unique<OddlyMeasuring>(f);
        };
    return replay::PlayToString(replay::LoadDemo(demo.string()), options);
}

TEST(MeasureFreeTrace, NoDemosTraceDependsOnCaptionSizes) {
    int demos = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ORBILINE_TESTS_DIR) + "/demos")) {
        if (entry.path().extension() != ".demo") continue;
        ++demos;
        const int before = OddlyMeasuring::calls;
        const std::string usual = Replay(entry.path(), false);
        const std::string odd = Replay(entry.path(), true);
        EXPECT_GT(OddlyMeasuring::calls, before) << entry.path();  // the odd sizes were asked for
        EXPECT_TRUE(usual == odd) << entry.path() << ": the trace depends on how captions measure";
    }
    EXPECT_GE(demos, 10);
}

}  // namespace
}  // namespace orbiline
