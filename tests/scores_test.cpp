#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "scores/scorefile.hpp"
#include "support/fixture.hpp"

namespace orbiline {
namespace {

namespace fs = std::filesystem;
using testing::Game;

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// ---- parsing ---------------------------------------------------------------------

struct ParseCase {
    const char* name;
    std::string text;
    std::optional<ScoreTable> expected;
};

class ParseScoreFileTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseScoreFileTest, ReadsOrRefusesWhole) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParseScoreFile(c.text), c.expected) << c.name;
}

const ScoreTable k123{1, 2, 3};

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseScoreFileTest,
    ::testing::Values(
        // What the save writes, and the forms other editors leave behind.
        ParseCase{"written", "30,20,0\r\n", ScoreTable{30, 20, 0}},
        ParseCase{"no_line_end", "1,2,3", k123},
        ParseCase{"lf_only", "1,2,3\n", k123},
        ParseCase{"separate_lines", "1\r\n2\r\n3\r\n", k123},
        ParseCase{"separate_lines_lf", "1\n2\n3", k123},
        ParseCase{"blank_lines_between", "1\r\n\r\n2\n\n3", k123},
        ParseCase{"blanks_before", "  1,\t2,   3\r\n", k123},
        ParseCase{"blanks_after", "1 ,2\t,3  \r\n", k123},
        ParseCase{"negative_and_plus", "-5,+7,-0\r\n", ScoreTable{-5, 7, 0}},
        ParseCase{"leading_zeros", "007,0000000000000000000042,0", ScoreTable{7, 42, 0}},
        ParseCase{"int32_limits", "2147483647,-2147483648,0", ScoreTable{INT32_MAX, INT32_MIN, 0}},
        ParseCase{"fourth_field_ignored", "1,2,3,4\r\n", k123},
        ParseCase{"later_lines_ignored", "1,2,3\r\ngarbage\r\n", k123},
        ParseCase{"unsorted_kept", "100,200,300\r\n", ScoreTable{100, 200, 300}},
        // Refused: the whole table falls back, never a part of it.
        ParseCase{"empty", "", std::nullopt},
        ParseCase{"only_blanks", " \r\n", std::nullopt},
        ParseCase{"short", "100,200\r\n", std::nullopt},
        ParseCase{"short_trailing_comma", "100,200,", std::nullopt},
        ParseCase{"empty_field", "1,,3\r\n", std::nullopt},
        ParseCase{"leading_comma", ",1,2,3", std::nullopt},
        ParseCase{"garbage", "hello\r\n", std::nullopt},
        ParseCase{"garbage_third", "1,2,x\r\n", std::nullopt},
        ParseCase{"text_glued_to_number", "1,2,3abc\r\n", std::nullopt},
        ParseCase{"text_after_blank", "1,2,3 abc", std::nullopt},
        ParseCase{"fraction", "1.5,2,3", std::nullopt},
        ParseCase{"exponent", "1e3,2,3", std::nullopt},
        ParseCase{"sign_alone", "-,2,3", std::nullopt},
        ParseCase{"blank_inside_number", "1 2,3,4", std::nullopt},
        ParseCase{"overflow_by_one", "2147483648,0,0", std::nullopt},
        ParseCase{"underflow_by_one", "0,-2147483649,0", std::nullopt},
        ParseCase{"huge", "0,0,99999999999999999999999999", std::nullopt},
        ParseCase{"nul_byte", std::string("1,2\0,3", 6), std::nullopt},
        ParseCase{"semicolons", "1;2;3", std::nullopt}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ScoreFileFormat, ExactBytesAndRoundTrip) {
    EXPECT_EQ(FormatScoreFile({30, 20, 0}), std::string("\x33\x30\x2C\x32\x30\x2C\x30\x0D\x0A"));
    EXPECT_EQ(FormatScoreFile({-7, 0, 2147483647}), "-7,0,2147483647\r\n");
    for (ScoreTable t : {ScoreTable{0, 0, 0}, ScoreTable{INT32_MIN, -1, INT32_MAX}, ScoreTable{9999990, 1234, 5}})
        EXPECT_EQ(ParseScoreFile(FormatScoreFile(t)), t);
}

// ---- ranking ---------------------------------------------------------------------

struct RankCase {
    ScoreTable before;
    int32_t score;
    ScoreTable after;
};

TEST(ScoreRanking, StrictlyGreaterRanksAbove) {
    const RankCase cases[] = {
        {{500, 300, 100}, 300, {500, 300, 300}},  // equal ranks below
        {{500, 300, 100}, 500, {500, 500, 300}},
        {{500, 300, 100}, 100, {500, 300, 100}},
        {{500, 300, 100}, 0, {500, 300, 100}},
        {{500, 300, 100}, 501, {501, 500, 300}},
        {{500, 300, 100}, 301, {500, 301, 300}},
        {{500, 300, 100}, 101, {500, 300, 101}},
        {{100, 200, 300}, 250, {250, 100, 200}},  // an unsorted table is not sorted
        {{0, 0, 0}, 1234, {1234, 0, 0}},
    };
    for (const RankCase& c : cases)
        EXPECT_EQ(RankScore(c.before, c.score), c.after) << c.before[0] << "," << c.before[1] << ","
                                                         << c.before[2] << " + " << c.score;
}

// ---- the game's load and save ----------------------------------------------------

// A game whose folder holds `content` as Dat.dat (or none) before start-up.
struct LoadedGame {
    explicit LoadedGame(const std::optional<std::string>& content) : g(false) {
        if (content) WriteBytes(g.folder.path() / "Dat.dat", *content);
        g.form.Form_Load();
    }
    Game g;
    std::vector<std::string> Labels() {
        return {g.form.Label3.Caption(), g.form.Label4.Caption(), g.form.Label5.Caption()};
    }
    ScoreTable Table() { return {g.gs().HISCORE1, g.gs().HISCORE2, g.gs().HISCORE3}; }
    // Ranks SCORE and writes the file, as the end sequences do.
    std::string SaveWith(int32_t score) {
        g.gs().SCORE = score;
        g.form.SCORESAVE();
        return ReadBytes(g.folder.path() / "Dat.dat");
    }
};

TEST(ScoreLoad, FileShownInLabelsUnsorted) {
    LoadedGame lg(std::string("100,200,300\r\n"));
    EXPECT_EQ(lg.Table(), (ScoreTable{100, 200, 300}));
    EXPECT_EQ(lg.Labels(), (std::vector<std::string>{"100", "200", "300"}));
    EXPECT_EQ(lg.g.gs().FILENO, 1);
    EXPECT_EQ(lg.SaveWith(250), "250,100,200\r\n");
    // The save does not refresh the labels.
    EXPECT_EQ(lg.Labels(), (std::vector<std::string>{"100", "200", "300"}));
}

TEST(ScoreLoad, SeparateLinesLoadLikeOneLine) {
    LoadedGame lg(std::string("  500\r\n300\r\n 100\r\n"));
    EXPECT_EQ(lg.Table(), (ScoreTable{500, 300, 100}));
    EXPECT_EQ(lg.Labels(), (std::vector<std::string>{"500", "300", "100"}));
}

TEST(ScoreLoad, UnreadableFilesLoadAsZerosAndSaveFromZeros) {
    const std::optional<std::string> files[] = {
        std::nullopt,                // first run
        std::string("100,200"),      // short: the two numbers read are dropped too
        std::string("abc,def,ghi"),  // not numbers
        std::string("1,2,99999999999"),  // out of range
    };
    for (const auto& f : files) {
        LoadedGame lg(f);
        SCOPED_TRACE(f.value_or("<missing>"));
        EXPECT_EQ(lg.Table(), (ScoreTable{0, 0, 0}));
        EXPECT_EQ(lg.Labels(), (std::vector<std::string>{"0", "0", "0"}));
        EXPECT_TRUE(lg.g.display.MsgBoxes().empty());
        EXPECT_EQ(lg.SaveWith(1234), "1234,0,0\r\n");
    }
}

TEST(ScoreLoad, DirectoryInPlaceOfFileLoadsAsZeros) {
    Game g(false);
    fs::create_directory(g.folder.path() / "Dat.dat");
    g.form.Form_Load();
    EXPECT_EQ(g.gs().HISCORE1, 0);
    EXPECT_EQ(g.form.Label3.Caption(), "0");
}

TEST(ScoreSave, ScoreZeroStillRewritesTheFile) {
    LoadedGame lg(std::string("500 ,300,\t100\n"));
    EXPECT_EQ(lg.SaveWith(0), "500,300,100\r\n");
    EXPECT_TRUE(lg.g.display.MsgBoxes().empty());
    // No temporary file is left beside it.
    for (const auto& e : fs::directory_iterator(lg.g.folder.path()))
        EXPECT_EQ(e.path().filename().string().find("Dat.dat.tmp"), std::string::npos) << e.path();
}

// The tests run as root, for whom permission bits do not stop a write, so each case makes
// the save fail by what is in the folder instead.
TEST(ScoreSave, TempFileCannotBeCreatedLeavesOldFileIntact) {
    LoadedGame lg(std::string("30,20,0\r\n"));
    fs::path dat = lg.g.folder.path() / "Dat.dat";
    // A directory where the temporary file must go: the create fails.
    fs::create_directory(SaveTempPath(dat.string()));
    ::testing::internal::CaptureStderr();
    lg.g.gs().SCORE = 999;
    lg.g.form.SCORESAVE();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadBytes(dat), "30,20,0\r\n");
    ASSERT_EQ(lg.g.display.MsgBoxes().size(), 1u);
    const std::string& box = lg.g.display.MsgBoxes()[0];
    EXPECT_NE(box.find(dat.string()), std::string::npos) << box;
    EXPECT_NE(box.find("Is a directory"), std::string::npos) << box;
    EXPECT_NE(err.find(box), std::string::npos) << err;
}

TEST(ScoreSave, RenameOverDirectoryFailsAndCleansUp) {
    Game g(false);
    fs::path dat = g.folder.path() / "Dat.dat";
    fs::create_directory(dat);
    WriteBytes(dat / "keep", "x");
    g.form.Form_Load();
    ::testing::internal::CaptureStderr();
    g.gs().SCORE = 5;
    g.form.SCORESAVE();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(dat));
    EXPECT_EQ(ReadBytes(dat / "keep"), "x");
    EXPECT_FALSE(fs::exists(SaveTempPath(dat.string())));
    ASSERT_EQ(g.display.MsgBoxes().size(), 1u);
    EXPECT_NE(g.display.MsgBoxes()[0].find("cannot replace"), std::string::npos) << g.display.MsgBoxes()[0];
    EXPECT_FALSE(err.empty());
}

TEST(ScoreSave, FolderGoneIsReported) {
    Game g;
    fs::remove_all(g.folder.path());
    ::testing::internal::CaptureStderr();
    g.form.SCORESAVE();
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(g.display.MsgBoxes().size(), 1u);
    EXPECT_NE(g.display.MsgBoxes()[0].find("Dat.dat"), std::string::npos);
    EXPECT_NE(g.display.MsgBoxes()[0].find("No such file or directory"), std::string::npos);
    EXPECT_NE(err.find("Dat.dat"), std::string::npos);
    EXPECT_FALSE(fs::exists(g.folder.path()));
}

}  // namespace
}  // namespace orbiline
