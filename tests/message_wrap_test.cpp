// Message-box text broken into lines that fit the screen.
#include <gtest/gtest.h>

#include "platform/compose/compose.hpp"

namespace orbiline {
namespace {

TEST(WrapLines, BreaksAtBlanksAndAfterSlashes) {
    struct Case {
        std::string text;
        int columns;
        std::string expected;
    };
    const Case cases[] = {
        {"short", 10, "short"},
        {"", 10, ""},
        {"exactly ten", 11, "exactly ten"},
        {"one two three", 7, "one two\nthree"},
        {"one two three", 6, "one\ntwo\nthree"},
        {"a\nb c d", 3, "a\nb c\nd"},  // existing line ends stay
        {"\"/home/player/game/Dat.dat\"", 12, "\"/home/\nplayer/game/\nDat.dat\""},
        {"abcdefghij", 4, "abcd\nefgh\nij"},            // no break point: cut
        {"ランキング処理後", 8, "ランキン\nグ処理後"},  // two columns each, never cut inside one
    };
    for (const Case& c : cases) EXPECT_EQ(media::WrapLines(c.text, c.columns), c.expected) << c.text;
}

TEST(WrapLines, TheSaveFailureFitsAndKeepsEveryCharacter) {
    const std::string text =
        "Cannot save the high scores to the file \"/home/player/games/orbiline/lib/orbiline/Dat.dat\": "
        "cannot "
        "create the temporary file: Permission denied";
    const std::string wrapped = media::WrapLines(text, 72);
    std::string rejoined;
    size_t start = 0;
    while (start <= wrapped.size()) {
        size_t end = wrapped.find('\n', start);
        if (end == std::string::npos) end = wrapped.size();
        EXPECT_LE(end - start, 72u) << wrapped;
        rejoined += wrapped.substr(start, end - start);
        start = end + 1;
    }
    // Only the blanks where lines broke are gone.
    std::string compact = text;
    std::erase(compact, ' ');
    std::erase(rejoined, ' ');
    EXPECT_EQ(rejoined, compact);
    EXPECT_GE(std::count(wrapped.begin(), wrapped.end(), '\n'), 1);
}

// What a box too short for its message keeps: the first and the last lines, "..." between.
TEST(ElideMiddle, KeepsTheStartAndTheEnd) {
    using Lines = std::vector<std::string>;
    struct Case {
        Lines lines;
        size_t room;
        Lines expected;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, 3, {"a", "b", "c"}},  // room enough: nothing changes
        {{"a", "b", "c"}, 5, {"a", "b", "c"}},
        {{"a", "b", "c", "d", "e"}, 3, {"a", "...", "e"}},
        {{"a", "b", "c", "d", "e", "f"}, 4, {"a", "b", "...", "f"}},
        {{"a", "b", "c"}, 2, {"a", "..."}},
        {{"a", "b"}, 1, {"..."}},
        {{"a", "b"}, 0, {"..."}},  // never no line at all
    };
    for (const Case& c : cases) {
        Lines lines = c.lines;
        media::ElideMiddle(lines, c.room);
        EXPECT_EQ(lines, c.expected) << c.lines.size() << " lines in room for " << c.room;
    }
}

}  // namespace
}  // namespace orbiline
