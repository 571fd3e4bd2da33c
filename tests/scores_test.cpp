/*
 * Tests the high-score file at two levels: the pure parse, format and rank functions, then the
 * form's load (Form_Load) and save (SCORESAVE) in a real folder. The parse cases pin down that a
 * text yields all three scores or none, and the rank cases pin down where a new score goes. The
 * load and save tests put something at Dat.dat first: text, a FIFO, a link, a directory, changed
 * permissions or a held lock. They then inspect the score fields, label captions, message boxes,
 * captured stderr and the folder's listing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <optional>

#include "game/scores/scorefile.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

namespace fs = std::filesystem;
using testing::Game;
using testing::ReadBytes;
using testing::WriteBytes;

// ---- parsing ---------------------------------------------------------------------

struct ParseCase {
    // Printed for the parameter and also used as the gtest test name, so each must be unique and
    // made only of letters, digits and underscores.
    const char* name;
    std::string text;
    // nullopt means the whole text must be refused.
    std::optional<ScoreTable> expected;
};
// gtest names the parameter in its output; by default it dumps the object's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseScoreFileTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseScoreFileTest, ReadsOrRefusesWhole) {
    const ParseCase& c = GetParam();
    // Comparing optionals checks presence as well as value, so a table that parses in part cannot
    // pass a refused case.
    EXPECT_EQ(ParseScoreFile(c.text), c.expected) << c.name;
}

// Shared expectation for the many cases that must read as 1, 2, 3.
const ScoreTable k123{1, 2, 3};

// The last argument turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseScoreFileTest,
    ::testing::Values(
        // What the save writes, and the forms other editors leave behind.
        ParseCase{"written", "30,20,0\r\n", ScoreTable{30, 20, 0}}, ParseCase{"no_line_end", "1,2,3", k123},
        ParseCase{"lf_only", "1,2,3\n", k123}, ParseCase{"separate_lines", "1\r\n2\r\n3\r\n", k123},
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
        ParseCase{"empty", "", std::nullopt}, ParseCase{"only_blanks", " \r\n", std::nullopt},
        ParseCase{"short", "100,200\r\n", std::nullopt},
        ParseCase{"short_trailing_comma", "100,200,", std::nullopt},
        ParseCase{"empty_field", "1,,3\r\n", std::nullopt},
        ParseCase{"leading_comma", ",1,2,3", std::nullopt}, ParseCase{"garbage", "hello\r\n", std::nullopt},
        ParseCase{"garbage_third", "1,2,x\r\n", std::nullopt},
        ParseCase{"text_glued_to_number", "1,2,3abc\r\n", std::nullopt},
        ParseCase{"text_after_blank", "1,2,3 abc", std::nullopt},
        ParseCase{"fraction", "1.5,2,3", std::nullopt}, ParseCase{"exponent", "1e3,2,3", std::nullopt},
        ParseCase{"sign_alone", "-,2,3", std::nullopt},
        ParseCase{"blank_inside_number", "1 2,3,4", std::nullopt},
        ParseCase{"overflow_by_one", "2147483648,0,0", std::nullopt},
        ParseCase{"underflow_by_one", "0,-2147483649,0", std::nullopt},
        ParseCase{"huge", "0,0,99999999999999999999999999", std::nullopt},
        ParseCase{"nul_byte", std::string("1,2\0,3", 6), std::nullopt},
        ParseCase{"semicolons", "1;2;3", std::nullopt}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ScoreFileFormat, ExactBytesAndRoundTrip) {
    // Spelled as escaped bytes so the expected text is compared byte for byte.
    EXPECT_EQ(FormatScoreFile({30, 20, 0}), std::string("\x33\x30\x2C\x32\x30\x2C\x30\x0D\x0A"));
    EXPECT_EQ(FormatScoreFile({-7, 0, 2147483647}), "-7,0,2147483647\r\n");
    // A round trip through both functions must give back every table, including both int32 limits.
    for (ScoreTable t :
         {ScoreTable{0, 0, 0}, ScoreTable{INT32_MIN, -1, INT32_MAX}, ScoreTable{9999990, 1234, 5}})
        EXPECT_EQ(ParseScoreFile(FormatScoreFile(t)), t);
}

// ---- ranking ---------------------------------------------------------------------

struct RankCase {
    // Table handed to RankScore, score to place, and the table expected back.
    ScoreTable before;
    int32_t score;
    ScoreTable after;
};

// Traced from the cases, a score goes before the first entry it strictly exceeds, later entries
// move down and the last drops. For 300 into 500,300,100, 300 beats only 100, giving 500,300,300.
// For 250 into 100,200,300, 250 beats 100 at the front, giving 250,100,200.
TEST(ScoreRanking, StrictlyGreaterRanksAbove) {
    const RankCase cases[] = {
        {{500, 300, 100}, 300, {500, 300, 300}},  // equal ranks below
        {{500, 300, 100}, 500, {500, 500, 300}}, {{500, 300, 100}, 100, {500, 300, 100}},
        {{500, 300, 100}, 0, {500, 300, 100}},   {{500, 300, 100}, 501, {501, 500, 300}},
        {{500, 300, 100}, 301, {500, 301, 300}}, {{500, 300, 100}, 101, {500, 300, 101}},
        {{100, 200, 300}, 250, {250, 100, 200}},  // an unsorted table is not sorted
        {{0, 0, 0}, 1234, {1234, 0, 0}},
    };
    // The message repeats the table and score so a failing case can be found among the rest.
    for (const RankCase& c : cases)
        EXPECT_EQ(RankScore(c.before, c.score), c.after)
            << c.before[0] << "," << c.before[1] << "," << c.before[2] << " + " << c.score;
}

// ---- the game's load and save ----------------------------------------------------

// A game whose folder holds `content` as Dat.dat (or none) before start-up.
struct LoadedGame {
    // The file is written before Form_Load so the load sees it; nullopt leaves the folder without
    // one.
    explicit LoadedGame(const std::optional<std::string>& content) : g(false) {
        if (content) WriteBytes(g.folder.path() / "Dat.dat", *content);
        g.form.Form_Load();
    }
    Game g;
    // The captions of the three labels that show the scores after a load.
    std::vector<std::string> Labels() {
        return {g.form.Label3.Caption(), g.form.Label4.Caption(), g.form.Label5.Caption()};
    }
    // The table as held in the game state's three high-score fields.
    ScoreTable Table() { return {g.gs().HISCORE1, g.gs().HISCORE2, g.gs().HISCORE3}; }
    // Ranks SCORE and writes the file, as the end sequences do.
    std::string SaveWith(int32_t score) {
        // SCORESAVE ranks whatever is in SCORE, so it is set first; the file is then read back as
        // raw bytes.
        g.gs().SCORE = score;
        g.form.SCORESAVE();
        return ReadBytes(g.folder.path() / "Dat.dat");
    }
};

// A file out of order is shown as it stands; only a later save reorders entries.
TEST(ScoreLoad, FileShownInLabelsUnsorted) {
    LoadedGame lg(std::string("100,200,300\r\n"));
    EXPECT_EQ(lg.Table(), (ScoreTable{100, 200, 300}));
    EXPECT_EQ(lg.Labels(), (std::vector<std::string>{"100", "200", "300"}));
    EXPECT_EQ(lg.g.gs().FILENO, 1);
    // 250 first exceeds 100 at the front, so it goes first and 300 drops off the end.
    EXPECT_EQ(lg.SaveWith(250), "250,100,200\r\n");
    // The save does not refresh the labels.
    EXPECT_EQ(lg.Labels(), (std::vector<std::string>{"100", "200", "300"}));
}

TEST(ScoreLoad, SeparateLinesLoadLikeOneLine) {
    // Leading blanks and one number per line must load the same as one comma-separated line.
    LoadedGame lg(std::string("  500\r\n300\r\n 100\r\n"));
    EXPECT_EQ(lg.Table(), (ScoreTable{500, 300, 100}));
    EXPECT_EQ(lg.Labels(), (std::vector<std::string>{"500", "300", "100"}));
}

// Each case must load silently as zeros, with no message box, and the save then ranks against
// zeros: 1234 gives 1234,0,0.
TEST(ScoreLoad, UnreadableFilesLoadAsZerosAndSaveFromZeros) {
    const std::optional<std::string> files[] = {
        std::nullopt,                    // first run
        std::string("100,200"),          // short: the two numbers read are dropped too
        std::string("abc,def,ghi"),      // not numbers
        std::string("1,2,99999999999"),  // out of range
    };
    for (const auto& f : files) {
        LoadedGame lg(f);
        // Labels any failure with the file content, or with a marker when no file exists.
        SCOPED_TRACE(f.value_or("<missing>"));
        EXPECT_EQ(lg.Table(), (ScoreTable{0, 0, 0}));
        EXPECT_EQ(lg.Labels(), (std::vector<std::string>{"0", "0", "0"}));
        EXPECT_TRUE(lg.g.display.MsgBoxes().empty());
        EXPECT_EQ(lg.SaveWith(1234), "1234,0,0\r\n");
    }
}

// A directory at the file's name is treated like an unreadable file, not as an error shown to the
// player.
TEST(ScoreLoad, DirectoryInPlaceOfFileLoadsAsZeros) {
    Game g(false);
    fs::create_directory(g.folder.path() / "Dat.dat");
    g.form.Form_Load();
    EXPECT_EQ(g.gs().HISCORE1, 0);
    EXPECT_EQ(g.form.Label3.Caption(), "0");
}

// Under the last box at a game's end the panel shows the table the first box's OK saved;
// the game itself ends with its captions as they always were (a recording's end holds them).
TEST(ScoreSave, TheLastBoxShowsTheSavedTable) {
    // 700 beats every loaded score, so the saved table should be 700,500,300.
    LoadedGame lg(std::string("500,300,100\r\n"));
    lg.g.gs().SCORE = 700;
    std::vector<std::vector<std::string>> atBoxes;
    // Records the captions each time a message box appears, so the test sees them mid-sequence.
    lg.g.display.onMsgBox = [&] { atBoxes.push_back(lg.Labels()); };
    // SaveAndEnd must leave by throwing Terminated; the checks below run after that.
    EXPECT_THROW(lg.g.form.SaveAndEnd(), Terminated);
    ASSERT_EQ(atBoxes.size(), 2u);
    EXPECT_EQ(atBoxes[0], (std::vector<std::string>{"500", "300", "100"}));
    // By the second box the captions show the table the save wrote.
    EXPECT_EQ(atBoxes[1], (std::vector<std::string>{"700", "500", "300"}));
    // After the throw the captions are back to the loaded values.
    EXPECT_EQ(lg.Labels(), (std::vector<std::string>{"500", "300", "100"}));
}

TEST(ScoreSave, ScoreZeroStillRewritesTheFile) {
    // Score 0 ranks nowhere, yet the file is still rewritten in the written form: blanks and the
    // tab dropped, the bare line end replaced.
    LoadedGame lg(std::string("500 ,300,\t100\n"));
    EXPECT_EQ(lg.SaveWith(0), "500,300,100\r\n");
    EXPECT_TRUE(lg.g.display.MsgBoxes().empty());
    // No temporary file is left beside it.
    for (const auto& e : fs::directory_iterator(lg.g.folder.path()))
        EXPECT_EQ(e.path().filename().string().find("Dat.dat.tmp"), std::string::npos) << e.path();
}

// Names in the folder other than the pictures, sorted.
std::vector<std::string> OtherNames(const fs::path& folder) {
    // Directory order is unspecified, so names are collected and sorted before they are compared.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string n = e.path().filename().string();
        // The three pictures are expected in every folder and would clutter each comparison.
        if (n != "wind.gif" && n != "title.gif" && n != "title2.gif") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What stands at Dat.dat before start-up, made in the folder.
struct BadFile {
    const char* name;
    // Builds the object at the path given, before the game loads.
    std::function<void(const fs::path& dat)> make;
    const char* reason;  // in the stderr line
    bool regular;        // kept aside with its bytes
};
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

class ScoreBadFileTest : public ::testing::TestWithParam<BadFile> {};

// Anything but a missing file is reported and kept aside at the save, never lost; nothing
// blocks or reads without bound.
TEST_P(ScoreBadFileTest, LoadsAsZerosWithOneLineAndIsKeptAsideAtTheSave) {
    const BadFile& c = GetParam();
    Game g(false);
    const fs::path dat = g.folder.path() / "Dat.dat";
    c.make(dat);
    // Only regular files are read ahead, since reading the FIFO or the device link could block or
    // never end.
    const std::string before = c.regular ? ReadBytes(dat) : "";
    ::testing::internal::CaptureStderr();
    // Load must finish within a second whatever stands at the path, so it may not block on a FIFO
    // or read a device or huge file to its end.
    const auto start = std::chrono::steady_clock::now();
    g.form.Form_Load();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    std::string err = ::testing::internal::GetCapturedStderr();
    // The OR is zero only if all three scores are zero.
    EXPECT_EQ(g.gs().HISCORE1 | g.gs().HISCORE2 | g.gs().HISCORE3, 0);
    EXPECT_EQ(g.form.Label3.Caption(), "0");
    EXPECT_TRUE(g.display.MsgBoxes().empty());
    // Exactly one newline: the load reports the problem once, on a single line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // That line must name both the path and the reason the case expects.
    EXPECT_NE(err.find(dat.string()), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;

    ::testing::internal::CaptureStderr();
    g.gs().SCORE = 1234;
    g.form.SCORESAVE();
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g.display.MsgBoxes().empty());
    // The save writes a fresh file, ranking 1234 against zeros.
    EXPECT_EQ(ReadBytes(dat), "1234,0,0\r\n");
    // The bad object is moved to Dat.dat.bad; no temporary or other name may remain.
    EXPECT_EQ(OtherNames(g.folder.path()), (std::vector<std::string>{"Dat.dat", "Dat.dat.bad"}));
    EXPECT_NE(err.find("Dat.dat.bad"), std::string::npos) << err;
    // For regular files the kept copy must hold the original bytes unchanged.
    if (c.regular) {
        EXPECT_EQ(ReadBytes(g.folder.path() / "Dat.dat.bad"), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreBadFileTest,
    ::testing::Values(
        BadFile{"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "FIFO", false},
        BadFile{"link_to_dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "device",
                false},
        BadFile{"bom",
                [](const fs::path& p) {
                    // Extra bytes before the digits make the first field unreadable, so all three
                    // scores are refused.
                    WriteBytes(p,
                               "\xEF\xBB\xBF"
                               "300,200,100\r\n");
                },
                "three scores", true},
        BadFile{"out_of_range", [](const fs::path& p) { WriteBytes(p, "300,200,2147483648\r\n"); },
                "three scores", true},
        BadFile{"nul_after_third",
                [](const fs::path& p) { WriteBytes(p, std::string("300,200,100\0\r\n", 14)); },
                "three scores", true},
        BadFile{"sparse_100_mb",
                [](const fs::path& p) {
                    // Valid text followed by zeros, giving a file of 100u << 20 = 104,857,600
                    // bytes; the load must refuse it by size within the one-second bound.
                    WriteBytes(p, "300,200,100\r\n");
                    fs::resize_file(p, 100u << 20);
                },
                "too large", false}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// The kept-aside name takes the first free suffix: with .bad and .bad.1 taken, the file goes to
// .bad.2.
TEST(ScoreSave, KeepingAsideNeverOverwritesAnEarlierOne) {
    LoadedGame lg(std::string("garbage"));
    const fs::path folder = lg.g.folder.path();
    WriteBytes(folder / "Dat.dat.bad", "first");
    WriteBytes(folder / "Dat.dat.bad.1", "second");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(lg.SaveWith(7), "7,0,0\r\n");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadBytes(folder / "Dat.dat.bad"), "first");
    EXPECT_EQ(ReadBytes(folder / "Dat.dat.bad.1"), "second");
    EXPECT_EQ(ReadBytes(folder / "Dat.dat.bad.2"), "garbage");
}

// Names planted where the save once put its temporary file, links among them, and a
// temporary left by a game that was killed mid-save.
TEST(ScoreSave, NeverWritesThroughPlantedNamesAndRemovesStaleTemporaries) {
    LoadedGame lg(std::string("30,20,0\r\n"));
    const fs::path folder = lg.g.folder.path();
    const fs::path victim = folder / "victim.txt";
    WriteBytes(victim, "precious");
    // Names in this family are where a save once put its temporary file, so they are planted here.
    const std::string prefix = (folder / "Dat.dat.tmp.").string();
    // A link under the name that uses this process's own id, pointing at the victim file.
    fs::create_symlink(victim, prefix + std::to_string(::getpid()));
    fs::create_symlink(victim, prefix + "AAAAAA");
    // A regular leftover temporary with valid text; it must be removed and must not be read as the
    // table.
    WriteBytes(prefix + "Xy12Zz", "10,0,0\r\n");
    fs::create_directory(prefix + "dir");  // not a file of ours: left alone
    // 25 falls between 30 and 20, giving 30,25,20.
    EXPECT_EQ(lg.SaveWith(25), "30,25,20\r\n");
    EXPECT_TRUE(lg.g.display.MsgBoxes().empty());
    // The victim is unchanged, so the save never wrote through either link.
    EXPECT_EQ(ReadBytes(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(folder / "Dat.dat"));
    // Both links and the stale temporary are gone, while the planted directory and the victim
    // remain.
    EXPECT_EQ(OtherNames(folder), (std::vector<std::string>{"Dat.dat", "Dat.dat.tmp.dir", "victim.txt"}));
}

TEST(ScoreSave, KeepsTheModeOfTheFileItReplaces) {
    // A fixed mask makes the mode of a first-run file predictable whatever the runner's mask is.
    const mode_t oldMask = ::umask(022);
    // 0440 checks that a file the owner cannot write is still replaced and keeps its mode.
    for (const auto& [mode, expected] : {std::pair{fs::perms::owner_read | fs::perms::owner_write, 0600},
                                         std::pair{fs::perms::owner_read | fs::perms::group_read, 0440}}) {
        LoadedGame lg(std::string("30,20,0\r\n"));
        const fs::path dat = lg.g.folder.path() / "Dat.dat";
        fs::permissions(dat, mode);
        // 1 beats only the trailing 0, giving 30,20,1.
        EXPECT_EQ(lg.SaveWith(1), "30,20,1\r\n");
        EXPECT_EQ(static_cast<int>(fs::status(dat).permissions()), expected);
    }
    // First run: what the game always wrote.
    LoadedGame first(std::nullopt);
    EXPECT_EQ(first.SaveWith(1), "1,0,0\r\n");
    // With no earlier file, the new one gets mode 0644.
    EXPECT_EQ(static_cast<int>(fs::status(first.g.folder.path() / "Dat.dat").permissions()), 0644);
    ::umask(oldMask);
}

// As a player, whose permission bits count: a file left unreadable is reported and kept,
// and the save goes on.
TEST(ScoreSave, UnreadableFileIsKeptAsideByAPlayer) {
    Game g(false);
    const fs::path dat = g.folder.path() / "Dat.dat";
    WriteBytes(dat, "300,200,100\r\n");
    // With no permission bits the file cannot be opened by a user whose permission bits are
    // checked, which is why the load runs as another user.
    fs::permissions(dat, fs::perms::none);
    testing::GiveToNobody(g.folder.path());
    const std::string out = testing::RunAsNobody([&] {
        ::testing::internal::CaptureStderr();
        g.form.Form_Load();
        std::string r =
            g.form.Label3.Caption() + "," + g.form.Label4.Caption() + "," + g.form.Label5.Caption();
        g.gs().SCORE = 50;
        g.form.SCORESAVE();
        r += " boxes:" + std::to_string(g.display.MsgBoxes().size());
        // First line: the three captions and the box count; after it, everything written to
        // stderr.
        return r + "\n" + ::testing::internal::GetCapturedStderr();
    });
    // rfind at position 0 succeeds only if the output starts with that text: zeros loaded and no
    // box.
    EXPECT_EQ(out.rfind("0,0,0 boxes:0\n", 0), 0u) << out;
    EXPECT_NE(out.find("Permission denied"), std::string::npos) << out;
    EXPECT_EQ(ReadBytes(dat), "50,0,0\r\n");
    // The unreadable file is kept aside with its bytes intact.
    EXPECT_EQ(ReadBytes(g.folder.path() / "Dat.dat.bad"), "300,200,100\r\n");
}

TEST(ScoreSave, ReadOnlyFolderIsReportedAndTheFileKept) {
    LoadedGame lg(std::string("30,20,0\r\n"));
    const fs::path dat = lg.g.folder.path() / "Dat.dat";
    const std::string out = testing::RunAsNobody([&] {
        ::testing::internal::CaptureStderr();
        lg.g.gs().SCORE = 999;
        lg.g.form.SCORESAVE();
        std::string err = ::testing::internal::GetCapturedStderr();
        const auto& boxes = lg.g.display.MsgBoxes();
        // Returns the box text only when there is exactly one box and stderr repeats it; otherwise
        // returns stderr for diagnosis.
        return boxes.size() == 1 && err.find(boxes[0]) != std::string::npos ? boxes[0] : "boxes: " + err;
    });
    EXPECT_EQ(out, "Cannot save the high scores to the file \"" + dat.string() +
                       "\": cannot make files in the folder \"" + lg.g.folder.str() +
                       "\": Permission denied");
    // A failed save leaves the old file untouched.
    EXPECT_EQ(ReadBytes(dat), "30,20,0\r\n");
}

// Two games that end together in one folder: each re-reads under the lock, so both scores stay.
TEST(ScoreSave, TwoGamesSavingAtOnceKeepBothScores) {
    LoadedGame a(std::string("100,50,0\r\n"));
    const fs::path dat = a.g.folder.path() / "Dat.dat";
    // The second game runs in the same folder, started before the first one saved.
    HeadlessDisplay otherDisplay(a.g.folder.str());
    Form1 other(otherDisplay, 2);
    // Loads the same 100,50,0 before either game saves.
    other.Form_Load();
    // A third process holds the lock while both start saving, so neither finishes before the
    // other began (a process of its own: a forked saver would inherit a lock held here).
    int ready[2];
    // The holder writes one byte on this pipe once it has tried for the lock.
    ASSERT_EQ(::pipe(ready), 0);
    std::vector<pid_t> children;
    const pid_t holder = ::fork();
    if (holder == 0) {
        ScoreFileLock held(dat.string());
        const char c = held.Held() ? 'y' : 'n';
        // 'y' tells the parent the lock is held; a failed write makes the child exit with status
        // 1.
        if (::write(ready[1], &c, 1) != 1) _exit(1);
        // Holds the lock long enough for both savers to start and wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // _exit skips destructors, as for every forked child here.
        _exit(0);
    }
    children.push_back(holder);
    char c = 0;
    // Blocks until the holder has reported, so both savers start while the lock is taken.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // Each saver runs in its own forked process and must wait for the lock.
    for (auto [form, score] : {std::pair{&a.g.form, 300}, std::pair{&other, 200}}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            form->gs.SCORE = score;
            form->SCORESAVE();
            _exit(0);
        }
        children.push_back(pid);
    }
    // Every child, holder included, must exit with status 0.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // In either order, re-reading gives the same result: 300 first writes 300,100,50, then 200
    // writes 300,200,100. Without a re-read, the later save would rank against the stale 100,50,0.
    EXPECT_EQ(ReadBytes(dat), "300,200,100\r\n");
}

// The lock leaves no file behind, and still keeps out a game that waited on the one removed.
TEST(ScoreSave, TheLockFileGoesWithTheLockAndStillExcludes) {
    testing::AssetFolder folder;
    const std::string dat = (folder.path() / "Dat.dat").string();
    {
        LoadedGame lg(std::string("500,300,100\r\n"));
        lg.SaveWith(700);
        // A finished save leaves no lock file beside the scores.
        EXPECT_FALSE(fs::exists(lg.g.folder.path() / "Dat.dat.lock"));
    }
    auto first = std::make_unique<ScoreFileLock>(dat);
    ASSERT_TRUE(first->Held());
    // holders counts the current holders, starting with the first; most keeps the highest count
    // seen.
    std::atomic<int> holders{1}, most{1};
    auto take = [&] {
        ScoreFileLock lock(dat);
        if (!lock.Held()) return;
        most = std::max(most.load(), ++holders);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        --holders;
    };
    std::thread second(take), third(take);
    // Gives the second and third lock time to start waiting on the first holder's file.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // both wait on the first's file
    // Decremented before the release, so whoever takes the lock next raises the count only to 1.
    --holders;
    // Releasing removes the lock file; the two waiters must still not hold the lock at the same
    // time.
    first.reset();
    second.join();
    third.join();
    EXPECT_EQ(most.load(), 1) << "two games held the lock at once";
    EXPECT_FALSE(fs::exists(dat + ".lock"));
}

TEST(ScoreSave, RenameOverDirectoryFailsAndCleansUp) {
    Game g(false);
    fs::path dat = g.folder.path() / "Dat.dat";
    // A non-empty directory at the path, so the final rename onto it must fail.
    fs::create_directory(dat);
    WriteBytes(dat / "keep", "x");
    g.form.Form_Load();
    ::testing::internal::CaptureStderr();
    g.gs().SCORE = 5;
    g.form.SCORESAVE();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(dat));
    EXPECT_EQ(ReadBytes(dat / "keep"), "x");
    // The temporary is removed after the failed rename; nothing but the directory remains.
    EXPECT_EQ(OtherNames(g.folder.path()), std::vector<std::string>{"Dat.dat"});
    ASSERT_EQ(g.display.MsgBoxes().size(), 1u);
    // The player is told with a box whose text contains "cannot replace", and stderr also gets a
    // report.
    EXPECT_NE(g.display.MsgBoxes()[0].find("cannot replace"), std::string::npos) << g.display.MsgBoxes()[0];
    EXPECT_FALSE(err.empty());
}

TEST(ScoreSave, FolderGoneIsReported) {
    Game g;
    // With the folder gone, the save cannot create its temporary or the file.
    fs::remove_all(g.folder.path());
    ::testing::internal::CaptureStderr();
    g.form.SCORESAVE();
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(g.display.MsgBoxes().size(), 1u);
    EXPECT_NE(g.display.MsgBoxes()[0].find("Dat.dat"), std::string::npos);
    EXPECT_NE(g.display.MsgBoxes()[0].find("No such file or directory"), std::string::npos);
    EXPECT_NE(err.find("Dat.dat"), std::string::npos);
    // The save does not recreate the missing folder.
    EXPECT_FALSE(fs::exists(g.folder.path()));
}

}  // namespace
}  // namespace orbiline
